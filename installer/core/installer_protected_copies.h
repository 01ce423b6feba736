// Part of the declaration of class Installer (installer.h), included in
// its body and nowhere else: the protected copies of the action log, the
// description and the backup (installer_protected.cpp), the door every
// write of the final action log goes through to reach the copy that only
// root can change, and what an uninstallation or a revert reads from it.
    // ---- protected copies (installer/core/installer_protected.cpp) ----
    // The name the product registers under (its full name); "" when none.
    std::string registrationName();
    // The one door by which every write of the final action log reaches
    // its protected copy: `content` is the whole log as written. False
    // (said in the debug log, and why in *failure when given) when the
    // copy could not be kept. Without `syncFolder` its name is left for the
    // caller's one sync of the registration's folder (protected_copy::keepLog).
    [[nodiscard]] bool keepProtectedLog(const std::string& content, std::string* failure = nullptr,
                                        bool syncFolder = true);
    [[nodiscard]] bool keepProtectedLog(std::string&& content, std::string* failure = nullptr,
                                        bool syncFolder = true);
    // The same for a log given as pieces (an edit in one place of a large
    // log, written around it); nothing of it is kept in memory.
    [[nodiscard]] bool keepProtectedLog(std::initializer_list<std::string_view> pieces,
                                        std::string* failure = nullptr);
    // What became of a write of the protected copy: true on success; else
    // said in the debug log, and why in *failure.
    [[nodiscard]] bool keptProtectedLog(const std::string& registration, platform::ErrorCode code,
                                        std::string* failure);
    // The run's own description, as packaged, made the registration's
    // protected description (before the run's first change); without a
    // packaged one, any earlier copy goes. Success, or why not.
    platform::ErrorCode keepOwnDescription(const std::string& registration);
    // Copies the action log an uninstallation or revert of `registration`
    // goes by to `copy`: the protected copy when there is one, the
    // installed copy at `installedLog` (where it differs) being named in
    // the debug log and the details; else `installedLog` under the trust
    // rules. The refusal is in `refused`; *usedProtected tells which was
    // taken; *attributes (may be null) receives the source's owner, group,
    // mode and times. Without `durable` the copy is not synced: one in the
    // run's private folder, read by this process alone, which a power loss
    // takes with the run (the next run goes by the protected copy).
    ErrorChain& copyLogToUse(ErrorChain& refused, const std::string& registration, const char* installedLog,
                             const char* copy, InstallerUI* ui, bool* usedProtected,
                             platform::FileAttributes* attributes, bool durable = true);
    // The file an uninstallation reads for `named` (the description or
    // backup file its log names): the protected copy of `kind` when this
    // installer goes by protected copies and one is there, else `named`.
    std::string protectedOr(protected_copy::Kind kind, const std::string& named);
    // Says in the debug log and the details that the installed copy of the
    // log at `installedLog` is not `content` (the protected copy at
    // `kept`, which is gone by); nothing when they are the same.
    void noteInstalledLogDifference(const char* installedLog, const std::string& content, const std::string& kept,
                                    InstallerUI* ui);
    // The saying itself, `why` being how they differ.
    void noteDifferentInstalledLog(const char* installedLog, const std::string& why, const std::string& kept,
                                   InstallerUI* ui);
    // The journal's in-progress mark taken out of the protected copy,
    // before the installed log is marked complete (the registration).
    // False (why in *failure) when the copy could not be rewritten.
    [[nodiscard]] bool markProtectedLogComplete(std::string* failure = nullptr);
    // The journal's UNINSTALL mark put into the protected copy (keeping the
    // unfinished backup its mark names), before the installed log gets it.
    // True when there is no protected copy or it is marked; false (why in
    // *failure) when it could not be rewritten. `held` as for
    // markJournalUninstalling.
    [[nodiscard]] bool markProtectedLogUninstalling(std::string* failure = nullptr, std::string_view held = {});
    // Once an uninstallation has undone the records and removed the
    // registration: the protected copy keeps only what is left to do (the
    // header without its backup file, the variables, the UNINSTALL mark and
    // the folders), so that a run killed from here on is finished without
    // undoing anything twice. The system's reason when the copy could not
    // be rewritten (it then keeps every record, undone again by such a
    // run, which finds them undone); empty otherwise.
    std::string reduceProtectedLogToCleanup();
    // From now on every line the action log writer writes reaches the
    // protected copy first, appended and synced (the copy must already
    // hold what the writer's file holds). False (said in the debug log,
    // and why in *failure when given) when the copy cannot be opened for
    // appending.
    bool followProtectedLog(std::string* failure = nullptr);
    // Ends that; the copy is closed.
    void stopFollowingProtectedLog();
    // The protected copy failed to take a record (`why`): the installed
    // journal stands for the run from here on, once what it holds is on
    // the disk, and the copy goes; the run goes on and says so once.
    // Success when the record can go to the installed journal instead.
    platform::ErrorCode leaveProtectedLog(const std::string& registration, platform::ErrorCode why);
    // The same for the registered uninstallation's child, whose open log
    // is a copy of the protected one: compared with the log its
    // registration names, once.
    void noteRegisteredLogDifference(InstallerUI* ui);
    // Set when this installer uninstalls by the protected copies of that
    // registration.
    std::string protectedRegistration;
    // The difference of the installed log was said already.
    bool protectedNoted = false;
    // The final action log as last kept (what later appends extend).
    std::string protectedLogText;
    // The protected copy as the uninstallation's mark wrote it from the
    // log the run holds (the text around the mark, which live as long as
    // the run's log, and the mark): the copy is cut down from these rather
    // than read back whole (megabytes for a large installation). Any other
    // keeping of the copy, and the end of the uninstallation, forget it.
    struct MarkedProtectedLog {
        std::string registration;
        std::string_view before, after;
        std::string mark;
    };
    std::optional<MarkedProtectedLog> protectedLogMarked;
    // The protected copy opened for appending while it follows the writer.
    PFileConsole protectedLogWriter;
    // Set by the recovery of a killed run around the integrated
    // uninstallation it runs on a copy of the protected log: the
    // uninstaller goes by the protected copies of that registration.
    bool customLogIsProtected = false;
    // Set by the recovery of a killed run around its integrated
    // uninstallation: that uninstaller keeps a folder found at a logged
    // file's path, as a revert does.
    bool undoingInterruptedRun = false;
