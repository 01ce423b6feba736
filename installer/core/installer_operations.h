// Part of the declaration of class Installer (installer.h), included in
// its body and nowhere else: the operations of the system-specific
// installer (registrations, processes, environment, INI files, shortcuts,
// firewall, the installation actions), virtual with their defaults in
// installer_system.cpp and installer.cpp, and the steps of the core that
// call them. They are a room of their own in that one class: the
// system-specific installer overrides them, the tests' stand-in records
// them, and nothing else in the declaration depends on their order.
    // ---- operations of the system-specific installer, in this order (the
    // defaults in installer_system.cpp, installer.cpp) ----
    virtual ErrorChain& createEmbeddedInstaller(ErrorChain& err, const InstallationEntry& entry,
                                                bool elevated) = 0;
    // Uninstalls another installation in this process; 0 success.
    virtual int runIntegratedUninstall(InstallerUI* ui, const char* applicationName, const char* actionLogPath,
                                       bool ownProduct);
    virtual bool openHelpURL();
    virtual bool isApplicationInstalled(const char* applicationName, int flags);
    // Whether the product is registered as its store says it: 1 it is, 0 it
    // is not, -1 the store could not be read (a read that fails is no
    // answer: a removal that took it for "not there" would delete what the
    // registration's command needs).
    virtual int registrationFound(const char* applicationName);
    virtual int findApplicationsByPublisher(Table<RefString>* names, const char* namePart, const char* publisher,
                                            int flags);
    virtual bool runApplicationUninstaller(const char* applicationName, int flags, InstallerUI* ui,
                                           const char* arguments);
    virtual ErrorChain& registerApplication(ErrorChain& err);
    virtual int countMakerInstallations() = 0;
    [[nodiscard]] virtual bool unregisterApplication(const char* applicationName);
    virtual bool isAppRunning(const char* processName, const char* directory) = 0;
    virtual bool isUsbDeviceAttached(uint16_t vendorId, uint16_t productId) = 0;
    virtual int stopApplication(const char* processName, bool asService, const char* directory) = 0;
    // Type 4 removes the variable; entry (may be null) receives the action-log entry.
    [[nodiscard]] virtual bool applyEnvironmentChange(const char* variable, const char* value, int type,
                                                      RefString* entry, InstallerUI* ui, int flags) = 0;
    [[nodiscard]] virtual bool undoEnvironmentChange(const char* entry, InstallerUI* ui) = 0;
    virtual bool broadcastEnvironmentChange() = 0;
    [[nodiscard]] virtual bool writeIniValue(const char* file, const char* section, const char* key, const char* value,
                                             int type, const char* beforeKey) = 0;
    [[nodiscard]] virtual bool applyIniChange(const char* file, const char* section, const char* key, const char* value,
                                              int operation, char* entry, int entrySize, InstallerUI* ui, bool isPath,
                                              const char* beforeKey) = 0;
    [[nodiscard]] virtual bool undoIniChange(const char* entry, InstallerUI* ui) = 0;
    // The installer's own (installer_file_modifications.cpp): false only
    // when the modification or its undo failed outright.
    [[nodiscard]] virtual bool applyFileModification(const char* target, const char* sourceFile, int command,
                                                     char* entry, int entrySize, InstallerUI* ui);
    [[nodiscard]] virtual bool undoFileModification(const char* entry, InstallerUI* ui);
    [[nodiscard]] virtual bool createShortcut(int type, const char* path, const char* target, const char* description,
                                              const char* arguments, const char* startFolder, const char* icon,
                                              char* entry, int entrySize, bool elevate, InstallerUI* ui) = 0;
    [[nodiscard]] virtual bool removeShortcut(const char* entry, InstallerUI* ui) = 0;
    // The undo of a launcher written over a file that the backup has given
    // back: only the launcher's record goes, never the file at `path`.
    [[nodiscard]] virtual bool forgetShortcut(const char* path, InstallerUI* ui) {
        (void)path;
        (void)ui;
        return true;
    }
    // The extended run description is the program-run actions' record.
    virtual ErrorChain& runProgram(ErrorChain& err, const char* file, const char* arguments, int flags,
                                   const char* workingFolder, InstallerUI* ui, int pollIntervalMs,
                                   RefString* output, const RunProgramExDesc* extendedDescription) = 0;
    // Copies a file in blocks; false when either file cannot be opened or
    // any read, write, flush or close fails (a copy that did not reach the
    // disk is no copy). A missing source creates no destination. `why`,
    // when given, receives the first failure's code. Without `durable` the
    // copy is not synced: for a caller that makes it durable with others
    // (one DurableBatch) before anything relies on it.
    [[nodiscard]] virtual bool copyFile(const char* source, const char* destination,
                                        platform::ErrorCode* why = nullptr, bool durable = true);
    virtual void setConfigFilePath(const char* path) = 0;
    virtual bool getConfigFilePath(char* buffer, int size) = 0;
    virtual void afterFileWritten(const char* path, const FileDescriptor& file);
    virtual bool getApplicationActionLog(const char* applicationName, char* buffer, int size);
    [[nodiscard]] virtual int addFirewallApplication(const char* applicationPath, const char* ruleName) = 0;
    // 0 done, 1 a warning (nothing to do), 2 an error.
    [[nodiscard]] virtual int removeFirewallApplication(const char* applicationPath) = 0;
    [[nodiscard]] virtual int addFirewallPort(const char* portRule) = 0;
    [[nodiscard]] virtual int removeFirewallPort(const char* entry) = 0;
    // Why the last of the firewall operations, unregisterApplication or an
    // environment variable's removal that failed did (the system's reason,
    // set by the installer of the platform): the end of the caller's
    // "FAILED to ..." line. The caller empties it before the call.
    std::string systemFailure;

    // ---- file modifications (installer_file_modifications.cpp) ----
    // The ModifyFiles step: every applied modification is written to
    // `writer` (may be null) as a "MODIFYFILE" record; 1 when one failed.
    int modifyFiles(PConsole* writer, InstallerUI* ui);
    // The detail line of an outcome (0 done, 1 failed, 2 an anchor
    // missing) with the target, a failure's with ": " and `reason`;
    // failures also go to the error list.
    void reportModification(InstallerUI* ui, int outcome, const char* const words[3], const char* target,
                            const std::string& reason = {});

    // ---- environment, INI, shortcut and firewall steps
    // (installer_system_actions.cpp); records go to `writer` (may be null) ----
    // 1 when a change or the final broadcast failed.
    int updateEnvironment(PConsole* writer, InstallerUI* ui);
    // 1 when a change without IgnoreErrors failed.
    int updateIniFiles(PConsole* writer, InstallerUI* ui);
    // 1 when a shortcut or its folder failed.
    int createShortcuts(PConsole* writer, InstallerUI* ui);
    // -1 when an exception failed with an error, else 0.
    int updateFirewall(PConsole* writer, InstallerUI* ui);
    // True when the firewall exception of a "FIREWALL" record's fields is
    // there already (its undo must then keep it); false by default.
    virtual bool firewallExceptionExists(const char* fields);
    // The "FIREWALL" fields of the port's rules that are there already, one
    // protocol at a time ("PORT" TAB port TAB "TCP;UDP" or one of them TAB
    // name); empty when none is.
    std::string existingPortProtocols(uint32_t port, Table<RefString>& protocols, const std::string& name);
    // Expands into buffer[size]; false (logged, buffer emptied) when the
    // result does not fit.
    bool expandFitting(const char* text, char* buffer, int size, const char* what);

    // ---- the installation actions' operations the core calls (the
    // system-specific installer's) ----
    // The installation run: 0 success, -1 failure (failures also go to the
    // error list).
    virtual int install(InstallerUI* ui) = 0;
    // Installs the embedded installation with that alias; the newest code
    // of a returned chain is the operation's result.
    virtual ErrorChain& installEmbedded(ErrorChain& err, const char* alias, InstallerUI* ui) = 0;
    // Runs the RunFiles sections named by the tag: 1 when a CreateFile
    // action failed, 0 otherwise, -1 without a tag.
    virtual int runFiles(InstallerUI* ui, const char* tag) = 0;
    // The post-installation step; runs once; always 0.
    virtual int postInstall(InstallerUI* ui) = 0;
    // Fill a dialog's blocking condition from its description element.
    virtual void initRunningAppsCondition(RunningAppsCondition& condition, DialogDescriptor& dialog,
                                          InstallerUI* ui) = 0;
    virtual void initAttachedUsbCondition(AttachedUsbCondition& condition, DialogDescriptor& dialog) = 0;
    // Stops the program running from an ".exe" path (waiting up to the
    // time-out), then deletes the file; true when the file is gone.
    [[nodiscard]] virtual bool forceDeleteFile(InstallerUI* ui, const char* path, int timeoutMs) = 0;
