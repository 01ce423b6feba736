// Part of the declaration of class Installer (installer.h), included in
// its body and nowhere else: the product's earlier installations, the
// makers' legacy ones, the integrated uninstallation that removes them
// before a run installs, and the revert that puts a saved earlier
// installation back when the run fails (installer_previous.cpp,
// installer_revert.cpp, installer_saved_previous.cpp, installer_saved_state.cpp,
// installer_restore_folders.cpp).
    // ---- previous and legacy installations, integrated uninstallation and
    // revert (installer_previous.cpp, installer_revert.cpp) ----
    // 0 when nothing failed; throws InstallerError when the product's name
    // cannot be read.
    int uninstallPreviousInstallation(InstallerUI* ui);
    // Says, also in a quiet unattended run, that the installed product
    // `name` (with the version it registered) is removed before this one,
    // and from where to where the product moves when another folder was
    // chosen. For the product itself it notes `replaced`.
    void sayRemovedFirst(InstallerUI* ui, const char* name);
    // The product's own earlier installation this run removed first
    // (sayRemovedFirst), when the rollback of this run gives it back: it
    // was saved whole before its removal. Null when a rollback restores
    // nothing (a first installation).
    const ReplacedInstallation* restoredByRollback() const;
    // "Norda Demo Tools 1.2 in /opt/x": the earlier installation `replaced`
    // names, as the texts about it say it (without " in ..." for a short
    // text such as a heading).
    std::string replacedInstallationText(bool withFolder = true);
    // The "Uninstall" operation: 0, or non-zero on failure.
    int uninstallLegacyApplications(InstallerUI* ui);
    // The "ExternalUninstall" dialog: attaches the condition (taken over) to
    // the dialog, fills it and runs the other makers' uninstallers.
    void uninstallExternalLegacyApplications(ExternalInstallationCondition* condition, DialogDescriptor* dialog,
                                             InstallerUI* ui);
    void applyUninstallOverrides(Installer* uninstaller, const char* applicationName);
    // Uninstalls another installation with a fresh uninstaller object; 0,
    // non-zero on failure, -1 for a null name; throws InstallerError.
    int integratedUninstall(Installer* uninstaller, InstallerUI* ui, const char* applicationName,
                            const char* actionLogPath, bool ownProduct);
    // 0, or non-zero when something could not be given back.
    int revertInstallation(InstallerUI* ui);
    int revertUninstallation(InstallerUI* ui);
    // With `batch`, the files are put in place unsynced, for its one sync.
    // `madeAgain` (when given) gets what each folder it made again is, by
    // path, for the installation's log.
    using FolderIdentities = std::map<std::string, platform::FileIdentity>;
    [[nodiscard]] bool unpackApplicationBackup(
        InstallerUI* ui, const UninstallTempFiles& entry,
        const std::map<std::string, platform::FileAttributes>* attributes = nullptr, DurableBatch* batch = nullptr,
        FolderIdentities* madeAgain = nullptr);
    // Makes the folder of the name `inside` by `folders` (each missing
    // level in the one above it) and adds what each level made is to
    // `madeAgain` (when given); false when it cannot be made.
    bool makeSavedFolder(platform::HeldFolderWalk& folders, const std::string& inside, FolderIdentities* madeAgain);
    // The elements at a path below the description's root, in order.
    void findElements(const char* path, Table<int>& out);
    // The saving of an installation before its removal (its copies, what
    // it set outside its files, its registration). The saving's steps give
    // `failure` (may be null) what could not be saved and the system's
    // reason: the end of the line that tells the person why the previous
    // installation was left as it was. With `batch`, its copies and files
    // are written unsynced and noted there: the caller makes them durable
    // together before the saving's list names them.
    [[nodiscard]] bool saveInstallationState(SavedInstallation& saved, const char* applicationName, const char* logPath,
                                             const char* logCopy,
                                             const platform::FileAttributes* logAttributes = nullptr,
                                             std::string* failure = nullptr, DurableBatch* batch = nullptr);
    // Puts the saved installation's files and what it set outside them
    // back; its registration comes last (restoreRegistration).
    // `madeAgain`: what the folders the revert made again for it are now,
    // written into their records in its log (and the log's protected copy)
    // as they are put back.
    [[nodiscard]] bool restoreInstallationState(const SavedInstallation& saved, InstallerUI* ui = nullptr,
                                                DurableBatch* batch = nullptr, const FolderIdentities& madeAgain = {});
    // The times of the saved installation's folders (those its log, the
    // copy at `logCopy`, made, and those that held its saved files), read
    // before its removal (installer_restore_folders.cpp).
    void saveFolderAttributes(SavedInstallation& saved, const char* logCopy);
    // Gives each of those folders its times back, the deepest first, once
    // everything in them is back; false when one could not be.
    [[nodiscard]] bool restoreFolderTimes(const SavedInstallation& saved);
    // The saved registration written whole, in one store transaction.
    [[nodiscard]] bool restoreRegistration(const SavedInstallation& saved);
    // What the log (the copy at `logCopy`) says the installation set
    // outside its files, as it is now, saved to a file of the run
    // (installer_saved_state.cpp); false (with `failure`) when it could not
    // be saved. With `batch`, the file is put in place unsynced for it.
    [[nodiscard]] bool saveSystemState(SavedInstallation& saved, const char* logCopy, std::string* failure = nullptr,
                                       DurableBatch* batch = nullptr);
    // Puts that back, with a line in `ui` for each variable, INI value,
    // firewall exception and modified file restored; false when something
    // could not be.
    [[nodiscard]] bool restoreSystemState(const SavedInstallation& saved, InstallerUI* ui = nullptr);
    [[nodiscard]] int restoreSavedInstallations(InstallerUI* ui);
    // Its first step: the saved installations' files, what they set outside
    // them and the backup files taken aside, put in place unsynced for
    // `batch`; 0, or 1 when something could not be given back.
    [[nodiscard]] int restoreSavedFiles(InstallerUI* ui, DurableBatch* batch);
    bool nothingToRestore() const;
    // Deletes the copies of the saved installations (closeActionLog), and
    // the state directory's folder that held them: its list and the
    // revert's mark first. Where either cannot be removed, nothing else
    // is: the saving stays whole for the next run (this run lets go of it).
    void deleteSavedInstallations();
    // The saved previous installation kept in the state directory
    // (installer_saved_previous.cpp): its folder for this run's upgrade
    // (empty before one is made), a fresh file name in it (the run's
    // temporary folder when there is none), the list of what it holds
    // written as its commit point, the revert's mark written before the
    // revert's first change, and a folder left by a killed run read back.
    // The folder, a file in it and the list give `failure` as the saving's
    // steps do.
    std::string savedPreviousFolder;
    [[nodiscard]] bool beginSavedPrevious(const char* registration, std::string* failure = nullptr);
    int savedFileName(char* buffer, int size, std::string* failure = nullptr);
    [[nodiscard]] bool writeSavedPreviousList(std::string* failure = nullptr);
    // The sync of the saving's copies noted in `batch`, before its list; a
    // failed one fails the saving (*failure says why) as a failed copy does.
    [[nodiscard]] bool makeSavingDurable(DurableBatch& batch, std::string* failure);
    [[nodiscard]] bool markRevertStarted();
    // A revert that stops before the saved installation is back, its
    // remainder about to be registered: the mark goes first (or, where it
    // cannot, the saving's list), so that no later run puts the saved
    // installation back over that remainder, whose registration and log it
    // would replace, leaving the remainder to nothing that removes it.
    void abandonRevert();
    bool loadSavedPrevious(const std::string& folder);
    // The list and the revert's mark go first, then the rest: the system's
    // reason when the list or the mark stays (the saving then stays whole;
    // what stays after them is an unfinished saving, which no run puts
    // back and the next one removes).
    static platform::ErrorCode removeSavedPreviousFolder(const std::string& folder);
    static platform::ErrorCode dropSavedPreviousList(const std::string& folder);
    // A saving whose revert had ended (its mark there, the product `name`
    // registered, no run of it marked in progress: `journalMarked` false)
    // is removed, said, and the removal made durable. True when there was
    // one; where its list or mark stays, *failure says why (logged too).
    bool dropSavingOfEndedRevert(const char* name, bool journalMarked, std::string* failure = nullptr);
    // The saving an earlier run of the product left (recoverInterruptedRun):
    // true when it is read back for this run to put back (the killed run's
    // journal was marked, `journalMarked`, or its revert had begun); any
    // other goes.
    bool takeSavedPrevious(const char* name, bool journalMarked);
    // Lets go of a saving read back without removing it (a recovery that
    // stops keeps it for the next run).
    void keepSavedPreviousForNextRun();
    // The saved previous installation left by a killed run whose revert
    // had begun: put back (the undone run's log already undone), and
    // registered last. False (said) when it could not be put back whole.
    [[nodiscard]] bool finishInterruptedRevert(InstallerUI* ui, const char* name);
    // A failed revert keeps the product removable: it is registered, so
    // that its registered uninstall finishes what the revert could not.
    void keepRemovable(InstallerUI* ui);
    // What a revert that stopped short leaves, said (revertRemainder, the
    // log, the details, the error list): nothing undone, the run's journal
    // and the saving left to the next run (`logPath`, the run's log); the
    // earlier installation not back whole and not registered, its saving
    // kept for the next run; or back in part and registered.
    void sayLeftToNextRun(InstallerUI* ui, const char* logPath);
    void sayRestoreLeftToNextRun(InstallerUI* ui);
    void sayRestoredInPart(InstallerUI* ui);
    void sayRevertRemainder(InstallerUI* ui, const std::string& text);
    // replacedInstallationText, or "the earlier installation".
    std::string savedInstallationText();
    // One per uninstallTempFiles entry, in the same order.
    std::vector<SavedInstallation> savedInstallations;
    // The backup of the product's previous installation could not be made:
    // it was left in place and this run's installation must not go on.
    bool uninstallBackupFailed = false;
    // Set while the revert undoes a failed installation: nothing of it is
    // kept for another try (the saved previous installation, or nothing,
    // takes its place), so its empty folders go even when an undo failed.
    bool revertingInstallation = false;
    // While a revert undoes its run ahead of putting a saved installation
    // back: the files that saving holds (cleaned paths) and every folder
    // above them. The undo leaves a file the run made at such a name, as
    // the restore that follows puts the saved file there (keeping the
    // run's file where it holds the saved bytes), and keeps such a folder.
    struct NamesForRestore {
        std::unordered_set<std::string> files, folders;
    };
    const NamesForRestore* namesForRestore = nullptr;
    // What a wildcard deletion in `folder` leaves: `own` (may be null) and,
    // while such an undo runs, the names below `folder` that the restore
    // gives back (an installed program of megabytes, the same bytes as the
    // saved one, is then kept, not deleted and written again). A kill or
    // power loss before the restore leaves the revert's mark and the
    // saving: the next run undoes and restores again over what is there.
    std::vector<std::string> leftByWildcard(const std::string& folder, const std::vector<std::string>* own) const;
    // The run's own folders the undo kept for those names, by what each is:
    // the log the revert puts back knows them as these, not as the folders
    // the earlier installation had there.
    FolderIdentities foldersKeptForRestore;
    // Those of the saved installations this run's revert puts back (none
    // when there is nothing to put back).
    NamesForRestore namesTheRestoreGivesBack() const;
    // True (logged) when uninstallBackupFailed: a revert has nothing to undo.
    bool previousLeftInPlace();
    // True when uninstallBackupFailed; then reports the stop to the user
    // (error list shown, InstallError set) so the installation can end
    // without changing anything.
    bool stopWhenPreviousNotSaved(InstallerUI* ui);
