// Wini: the installer object that does the system's side of an
// installation. It is the Installer (description, variables, dialogs,
// action-log state) with the operating-system operations filled in:
// temporary names, child installers, the help page, program starts,
// running applications and USB devices.
//
// One Wini is the installation the program runs; each embedded
// installation is a further Wini owned by its host; a temporary Wini
// serves the uninstallation of an embedded installation's application.
// The option values of the command line (debug level, graphical,
// ignore-errors) are handed on to every child, each with its own elevated
// flag.
//
// Files by concern: wini.cpp (object, temporary names, children, help page,
// configuration-file path), wini_process.cpp (program starts),
// wini_running_apps.cpp (running applications, USB devices),
// wini_system_operations.cpp (uninstall registration, environment, INI,
// shortcuts, firewall), wini_install.cpp (the install run),
// wini_install_file.cpp (one file of the run), wini_post_install.cpp
// (post-installation step, embedded installations, files from aliases).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/thread_manager.h"
#include "installer/core/backup_file.h"
#include "installer/core/installer.h"
#include "installer/windows/run_program.h"
#include "installer/windows/system_operations.h"
#include "platform/process_list.h"
#include "platform/safe_path.h"

class PlacedFile;

class Wini : public Installer {
public:
    // The option values of the command line; elevated selects the machine's
    // registry hive for registrations. Installs the desktop's handler as the
    // opener of web addresses (links, help pages).
    Wini(int debugLevel, int graphical, int ignoreErrors, bool elevated);
    // Ends the pool of asynchronous programs first (a program still running
    // keeps its thread and its work; nothing it uses is freed under it).
    ~Wini() override;
    Wini(const Wini&) = delete;
    Wini& operator=(const Wini&) = delete;

    // A new empty file in the run's private folder ("tdi<counter>.tmp",
    // created exclusively, mode 0600); 0 with its path in the buffer, -1
    // when none could be made or the path does not fit (the buffer is then
    // left as it was). The folder and the file go when the run ends.
    int getTempFileName(char* buffer, int size) override;

    ErrorChain& createEmbeddedInstaller(ErrorChain& err, const InstallationEntry& entry, bool elevated) override;
    int runIntegratedUninstall(InstallerUI* ui, const char* applicationName, const char* actionLogPath,
                               bool ownProduct) override;
    // Opens the description's help address; false (with a warning) when
    // there is none or it is refused, false when it could not be opened.
    bool openHelpURL() override;

    // ---- running applications and USB devices (wini_running_apps.cpp) ----
    // A running process whose executable's file name is `processName`
    // (ignoring letter case) and, when a folder is given, lies in that
    // folder (whole path components, ignoring case).
    bool isAppRunning(const char* processName, const char* directory) override;
    bool isUsbDeviceAttached(uint16_t vendorId, uint16_t productId) override;
    // Stops the first such process (never this one): with asService its
    // own executable runs first with "-stop" and is awaited; then SIGTERM,
    // up to stopWaitMs, SIGKILL. 1 when a process was stopped, else 0.
    int stopApplication(const char* processName, bool asService, const char* directory) override;

    // ---- program starts (wini_process.cpp) ----
    // Opens a document or web address (ShellOpen) or starts the file with
    // the arguments: waited for, asynchronously on a pool thread while the
    // front end is kept alive, or with its output read into `output`
    // (PipeOutput). A waited-for program that ends with a non-zero code is
    // an error of that code, one that a signal ends an error that names
    // the signal. Only a program root may run is started
    // (platform::startTrustedProcess), from the descriptor that was
    // checked (a script by the path checked, its $0), found through the
    // checked PATH (platform/search_path.h); a program waited for leads its
    // own process group. A document or address is opened by xdg-open under
    // the same check.
    ErrorChain& runProgram(ErrorChain& err, const char* file, const char* arguments, int flags,
                           const char* workingFolder, InstallerUI* ui, int pollIntervalMs, RefString* output,
                           const RunProgramExDesc* extendedDescription) override;
    // Starts one command line (split by the Windows rules, never run by a
    // shell) in the working folder (the child's only); only the Wait flag
    // is read. Uses nothing of the object, so a pool thread may run it.
    // A program waited for dies with the run and is waited for as
    // platform/program_wait.h says; `ui` (may be null) is the front end
    // that shows what it holds as the wait begins and answers Ctrl+C
    // meanwhile.
    static ErrorChain& createProcess(ErrorChain& err, const char* commandLine, const char* workingDirectory,
                                     int flags, const RunProgramExDesc* description, InstallerUI* ui = nullptr);
    // Runs the command line and reads all of its standard output through a
    // pipe; its exit code is not reported.
    static ErrorChain& pipeProcess(ErrorChain& err, const char* commandLine, RefString& output,
                                   const char* workingDirectory);
    // The child's environment from the description's entries ("NAME=value"
    // in description order); false when the description has none (the
    // child then gets the installer's).
    static bool buildEnvironmentBlock(const RunProgramExDesc& description, std::vector<std::string>& block);
    // Names in the debug log, once each, the folders of PATH (the
    // installer's, and the description's PATH for the program) that are
    // not searched for programs nor handed on (platform/search_path.h).
    void sayDroppedSearchFolders(const RunProgramExDesc* description);
    // True when the chain is the report of a waited-for program that ran
    // and ended with a non-zero code (not a program that never started).
    static bool isExitCodeError(const ErrorChain& err);
    // True when the chain reports a waited-for program that ended by a
    // signal (a failure of its step whatever the signal).
    static bool isSignalEndError(const ErrorChain& err);
    // True when the program was not run because root may not run it (it
    // or a folder above it is not root's alone).
    static bool isRefusedProgramError(const ErrorChain& err);
    // What a failure line says after "FAILED to run <program>: " for
    // these two ("it ended by signal 2 (Interrupt)", the refusal's
    // reason); empty for other chains.
    static std::string programEndReason(const ErrorChain& err);

    // ---- action lists (wini_program_runs.cpp) ----
    // One action of a list (the child element `node` of the list `tag`):
    // 1 when a CreateFile action raised an error, else 0. A failed action
    // ends that action only; it is said as one "FAILED to ..." line with
    // its reason: listed with the run's errors when it fails the install
    // run, else a notice line (which a quiet run prints too), so that a
    // failure nobody watched is never only in the debug log.
    int runFileAction(InstallerUI* ui, const char* tag, int node);
    // Starts the program through runProgram and logs the start line.
    ErrorChain& runProgramAction(ErrorChain& err, const char* file, const char* arguments, const char* workingFolder,
                                 int flags, const RunProgramExDesc* description, InstallerUI* ui, int pollMs,
                                 const char* actionName, bool lessDebug);
    // The extended description from the children of a RunProgramEx element.
    ErrorChain& extractRunProgramExParams(ErrorChain& err, RunProgramExDesc& description, RefString& file, int node);
    ErrorChain& readRunProgramArgument(ErrorChain& err, RefString& entry, int node);
    ErrorChain& readRunProgramEnvironment(ErrorChain& err, RunProgramEnvironment& entry, int node);
    ErrorChain& readRunProgramPipe(ErrorChain& err, RunProgramPipe& entry, int node);
    // Why a path may not be deleted (empty, the root, relative, an
    // unexpanded "["); null when it may.
    static const char* refusedDestructivePath(const char* path);
    // The line of a program run that failed ("FAILED to start" with the
    // system's reason, or "FAILED to run" with the exit code); empty for
    // none.
    static std::string programFailure(const ErrorChain& err, const char* file);
    // The usual notation of a file mode; false when not a whole number.
    static bool parseFileMode(const char* text, uint32_t& mode);
    // Expands into buffer[size]; -1 (logged, buffer emptied, `why` given
    // the reason) when the result does not fit.
    int expandInto(const char* text, char* buffer, int size, const char* what, const char* element,
                   std::string* why = nullptr);
    // Asks the firewall store (wini_firewall_state.cpp).
    bool firewallExceptionExists(const char* fields) override;
    // A file from a packaged alias; throws GenericError on failure.
    virtual void createFileFromAlias(const char* alias, const char* destination, bool expandVariables,
                                     bool stripExeExtension, uint32_t mode);

    // ---- configuration-file path ----
    void setConfigFilePath(const char* path) override;
    bool getConfigFilePath(char* buffer, int size) override;

    // ---- registration, environment, INI, shortcuts, firewall
    // (wini_system_operations.cpp: the operations of system_operations.h
    // with this installer's elevated flag, texts, error list and log) ----
    bool isApplicationInstalled(const char* applicationName, int flags) override;
    int registrationFound(const char* applicationName) override;
    int findApplicationsByPublisher(Table<RefString>* names, const char* namePart, const char* publisher,
                                    int flags) override;
    bool runApplicationUninstaller(const char* applicationName, int flags, InstallerUI* ui,
                                   const char* arguments) override;
    ErrorChain& registerApplication(ErrorChain& err) override;
    int countMakerInstallations() override;
    [[nodiscard]] bool unregisterApplication(const char* applicationName) override;
    bool getApplicationActionLog(const char* applicationName, char* buffer, int size) override;
    [[nodiscard]] bool applyEnvironmentChange(const char* variable, const char* value, int type, RefString* entry,
                                              InstallerUI* ui, int flags) override;
    [[nodiscard]] bool undoEnvironmentChange(const char* entry, InstallerUI* ui) override;
    bool broadcastEnvironmentChange() override;
    [[nodiscard]] bool writeIniValue(const char* file, const char* section, const char* key, const char* value,
                                     int type, const char* beforeKey) override;
    [[nodiscard]] bool applyIniChange(const char* file, const char* section, const char* key, const char* value,
                                      int operation, char* entry, int entrySize, InstallerUI* ui, bool isPath,
                                      const char* beforeKey) override;
    [[nodiscard]] bool undoIniChange(const char* entry, InstallerUI* ui) override;
    [[nodiscard]] bool createShortcut(int type, const char* path, const char* target, const char* description,
                                      const char* arguments, const char* startFolder, const char* icon, char* entry,
                                      int entrySize, bool elevate, InstallerUI* ui) override;
    [[nodiscard]] bool removeShortcut(const char* entry, InstallerUI* ui) override;
    [[nodiscard]] bool forgetShortcut(const char* path, InstallerUI* ui) override;
    // The shortcut step's look at a launcher's path (SystemOperations::
    // saveReplaced): another user's file there is saved in the run's backup
    // (actionStepsBackup; none outside an install run: such a file is then
    // not replaced).
    bool saveReplacedLauncher(InstallerUI* ui, const std::string& path, const std::string& content,
                              std::string* whose, std::string* failure);
    [[nodiscard]] int addFirewallApplication(const char* applicationPath, const char* ruleName) override;
    [[nodiscard]] int removeFirewallApplication(const char* applicationPath) override;
    // The rule as text in the form of its undo entry: port, protocol list
    // ("TCP", "UDP" or "TCP;UDP"), name, separated by TAB.
    [[nodiscard]] int addFirewallPort(const char* portRule) override;
    [[nodiscard]] int removeFirewallPort(const char* entry) override;
    // The operations' state for one call.
    SystemOperations systemOperations();

    // ---- action lists and dialog conditions ----
    int runFiles(InstallerUI* ui, const char* tag) override;
    void initRunningAppsCondition(RunningAppsCondition& condition, DialogDescriptor& dialog,
                                  InstallerUI* ui) override;
    void initAttachedUsbCondition(AttachedUsbCondition& condition, DialogDescriptor& dialog) override;

    // ---- the install run (wini_install.cpp) ----
    int install(InstallerUI* ui) override;
    // One action step of the run by its bit (1 environment, 2 INI files, 4
    // file modifications, 8 shortcuts, 16 firewall, 32 additional
    // installations); non-zero when it failed.
    virtual int runInstallStep(int bit, InstallerUI* ui);
    // Called once the folders of the install run's journal are made, before
    // its head is placed: where a test stands in for another user who
    // swaps one of them meanwhile. Does nothing.
    virtual void journalFoldersMade() {}
    // A path whose content an installation may replace or delete: absolute,
    // not the root, and free of a variable reference left unexpanded.
    static bool isChangeablePath(const std::string& path);
    // Keeps the run's backup file and saved description beside its
    // protected action log (installer/core/protected_copy.h); a failure
    // sets `result` to -1.
    void keepProtectedFiles(const char* tempBackup, const char* backupPath, const char* savedDescription, int& result);
    // Uninstalls previous installations once per object.
    void runPreviousUninstallation(InstallerUI* ui);
    // Counts a failure of the additional installations (a program that
    // could not be started: `err` not null and no exit-code report; a
    // registry value not written) with its error-list line; outside that
    // step nothing is counted, but a program root refused to run or one a
    // signal ended is still listed with the run's errors (a notice alone
    // would let the run read as a success), and said as a notice as well.
    // An action with an IgnoreErrors attribute (its presence alone counts,
    // as for INI entries) only logs it. True when the failure was counted
    // (and listed): the run's failure summary says it, no notice.
    bool noteProgramStart(const ErrorChain& err, const char* file, bool ignoreErrors);
    bool noteAdditionalInstallFailure(const std::string& text, bool ignoreErrors);

    // ---- the batches of the install run (wini_install_batch.cpp) ----
    // The file table is installed in batches: what the batch replaces is
    // saved in the backup, made durable once; the records of its new
    // folders and of its files are appended together and synced once; then
    // its folders are made and its files written. A batch ends at
    // batchOperations operations (a folder level made or a file written)
    // or kBatchBytes of content and saved content, whichever comes first.
    static constexpr int kBatchOperations = 1024;
    static constexpr int64_t kBatchBytes = int64_t(64) << 20;
    // One entry of the file table as its batch planned it.
    struct PlannedFile {
        bool install = false;       // its conditions hold and it names a destination
        bool expandFailed = false;  // its destination could not be expanded
        bool refused = false;       // its path is refused
        // Why the logs that record it cannot carry its path (null: they
        // can); such a file is refused before anything is made for it.
        const char* logFault = nullptr;
        // The batch's records cover its folder (made after their sync), or
        // its FILE record (a new file, written at its name after it).
        bool folderRecorded = false;
        bool recorded = false;
        // How many of its folder's deepest levels the batch recorded with
        // it: they are missing, and are made first when it is written.
        int newLevels = 0;
        // Something stood at its name when the batch was planned: it is
        // looked at (and saved, when it is replaced) before the batch's
        // records, and its record goes with them (saveTakenNames).
        bool taken = false;
        // What that look found, which the write then goes by.
        struct Taken {
            bool looked = false;    // looked at (and saved where it is replaced)
            bool refused = false;   // not to be changed: its failure is listed already
            bool recorded = false;  // its record went with the batch's
            bool existed = false;   // a regular file stood there
            bool differs = true;    // ... not the packaged content
            bool backedUp = false;  // ... saved in the backup
            int64_t foreignOwner = -1;
        } there;
        std::string records;  // the batch's records (whole lines) for it, DIR first
        std::string folder;   // ends with '/'
        std::string path;
    };
    // The last destination planned, as the description gives it, and its
    // expansion: the entries of a folder follow each other, and nothing
    // changes a variable while a batch is planned.
    struct PlannedDestination {
        std::string given;
        std::string folder;
        bool expandFailed = false;
        bool valid = false;
    };
    // The destination of the entry and whether it is installed at all
    // (with `last`, the destination planned before it, reused when equal).
    PlannedFile planFileEntry(int index, PlannedDestination* last = nullptr);
    // Plans the batch that starts at entry `first`: the index after its
    // last entry. Nothing is written yet (commitBatch).
    int planBatch(int first, int entryCount);
    // Makes the planned batch durable before any of its changes: what its
    // files replace saved in `backup` and synced once, then the records of
    // its folders and files, in the order of the entries, appended and
    // synced once. A failure is listed with the files it keeps unchanged.
    void commitBatch(InstallerUI* ui, BackupFile& backup);
    // The batch's records (whole lines), appended to the journal and put on
    // the disk in one call (PConsole::AppendDurably: the protected copy's
    // while it follows the journal, else the installed log's).
    platform::ErrorCode syncJournal(const std::string& records);

    // ---- one file of the install run (wini_install_file.cpp) ----
    // One entry of the file table (of the batch planned last); true when
    // it failed.
    bool installFileEntry(InstallerUI* ui, int index, int entryCount, BackupFile& backup);
    // The same entry, while its batch is committed, up to the change: what
    // is at its taken name looked at, compared and saved in `backup` (not
    // synced yet), and noted in the entry's plan; nothing is changed.
    void saveTakenName(InstallerUI* ui, int index, int entryCount, BackupFile& backup);
    // Saves the file at `path` in the run's backup before it is replaced;
    // `checksum` is that of what replaces it (the restore gives the file
    // back only over that). `line` receives the detail to show: backed up,
    // nothing to back up and why, or the failure (also listed). True when
    // saved; *failed when it could not be (the file must then stay).
    // With `durableNow` false the caller syncs the backup (Flush) before
    // it replaces the file.
    bool backUpReplacedFile(BackupFile& backup, const std::string& path, uint32_t checksum, std::string* line,
                            bool* failed, bool durableNow = true);
    // What a line says of the file of user `owner` that the run replaced
    // (saved or not) with a file of its own.
    static std::string replacedOwnerNote(uint32_t owner, bool saved);
    // Warns (details and debug log) once per folder when a user other than
    // root could change the destination folder or one above it: that user
    // can replace the programs installed there.
    // `madeLevels`: the deepest levels of the folder that the run has just
    // made itself.
    void warnAboutChangeableDestination(InstallerUI* ui, const std::string& folder, int madeLevels = 0);
    // Makes the folder of `path` (`folder`), gone since the plan looked,
    // as the batch makes folders: each level by a descriptor of the one
    // above, what it is recorded before anything goes in it. False with
    // the reason when it cannot.
    bool makeFolderAgain(const std::string& path, const std::string& folder, std::string* reason);
    // Stops the program (a ".exe" name or an executable file) that may keep
    // the file busy, then deletes it; destructive paths are refused.
    [[nodiscard]] bool forceDeleteFile(InstallerUI* ui, const char* path, int timeoutMs) override;

    // ---- the uninstaller's protected copy (wini_uninstaller_copy.cpp) ----
    // At the start of an install run: the uninstaller's path (the expanded
    // UninstallCmd), which the file loop looks out for; the copy of an
    // earlier installation is forgotten.
    void planUninstallerCopy();
    // During the file loop: the uninstaller at `path` was installed (or was
    // there already) with content of MD5 `digest`.
    void noteInstalledFile(const std::string& path, const uint8_t digest[16]);
    // After the file loop: where the uninstaller's folder, or one above it,
    // can be changed by a user other than root, its protected copy is made
    // (and the details say so); false when it was needed and not made.
    [[nodiscard]] bool keepUninstallerCopy(InstallerUI* ui);
    // The program the registration and the uninstall shortcut start: the
    // protected copy when the installation keeps one, else the UninstallCmd;
    // -1 when a copy was needed and could not be made.
    int registeredUninstallCmd(char* buffer, int size);

    // ---- after the install run (wini_post_install.cpp) ----
    // The PostInstall actions, the final log's variables, the answer file
    // of a console installation; once per object; always 0.
    int postInstall(InstallerUI* ui) override;
    // Install run, registration, post-installation step and closing of the
    // embedded installation with that alias.
    ErrorChain& installEmbedded(ErrorChain& err, const char* alias, InstallerUI* ui) override;
    // "config.xml" in the installer's folder after a console installation
    // without an answer file, unless CreateConfigFile says no.
    void writePostInstallConfigFile(InstallerUI* ui);
    // The CreateFile action's file: the packaged alias written into an
    // existing folder under its packaged name (optionally without its last
    // extension, its content expanded when under 1 MiB), given `mode` when
    // not negative (an ELF program or a script gets execute bits anyway);
    // `path` receives the file's path. Throws InstallerError on failure.
    void writeFileFromAlias(RefString& path, const char* alias, const char* folder, bool expandVariables,
                            bool stripExtension, int mode);

    // The running processes that isAppRunning and stopApplication match.
    std::vector<platform::RunningProcess> matchingProcesses(const char* processName, const char* directory);

    // A child installer with this one's option values and its own elevated
    // flag (owned by the caller).
    Wini* makeChild(bool elevated) const;

    // ---- members, in order ----
    // The backup of the install run in progress, while its action steps
    // run (a launcher saves another user's file there).
    BackupFile* actionStepsBackup = nullptr;
    char configFilePath[kPathSize] = {};
    int debugOption = 0;         // the -debug value, 0..4
    int graphicalOption = 0;     // the effective -gui value
    int ignoreErrorsOption = 0;  // the -ignoreErrors value
    // Made at the first asynchronous program; owned.
    TUtils::WinThreadManager* threadManager = nullptr;
    // How long a process asked to stop may take before it is killed.
    uint32_t stopWaitMs = 5000;
    // ---- failures of the install run's additional installations ----
    // A program that cannot be started there, or a registry value that
    // cannot be written, fails the run: the installed product would lack
    // what it sets up, and a run reported as successful would hide that. A
    // waited-for program's exit code stays the list's own business
    // (ResultVariable), as elsewhere.
    bool countingInstallFailures = false;
    int additionalInstallFailures = 0;
    // Registry values and keys that a list run outside the install step
    // (PostInstall) failed to write: listed with the run's errors, and the
    // step that ran the list fails.
    int laterRegistryFailures = 0;
    // The INI files and sections this object's installation created
    // (emptied at the start of each install run).
    IniCreations iniCreations;
    // The earlier installation of the product this run goes over (found
    // false when none), and the paths of its files that it saved nothing
    // of: a file there now is its work, and this run saves nothing of it.
    EarlierInstallation earlier;
    std::unordered_set<std::string> carriedUnsaved;
    // The destination folders looked at by this run, and those warned about.
    // The folder of the file installed last, held for the next file of
    // the same folder (the install run's files come folder by folder).
    platform::HeldFolderWalk fileTargets;
    // During the file loop: the batch planned last (its entries from
    // batchFirst on), and why its records could not be synced (Success
    // when they were: none of its planned changes is then made).
    std::vector<PlannedFile> batch;
    int batchFirst = 0;
    // While commitBatch saves the batch's taken names: installFileEntry
    // stops before the change (saveTakenName).
    bool savingTakenNames = false;
    platform::ErrorCode batchUnsynced = platform::err::Success;
    // The folder the run made last (normalised, ending with '/'; empty for
    // none) and its identity then. A batch that ends amid its files leaves
    // the rest to the next, which finds the same folder by that identity
    // and so holds nothing the run did not put there: their names are
    // taken as free, not looked at one by one (root's new folder, 0755,
    // which only root can write in).
    std::string lastMadeFolder;
    platform::FileIdentity lastMadeIdentity;
    // How many operations a batch may plan (fewer in tests, to see several).
    int batchOperations = kBatchOperations;
    // The saved description's path (normalised) for the run: the one file
    // of the file sets that is never written in place.
    std::string savedDescriptionPath;
    std::set<std::string> checkedDestinations;
    std::set<std::string> changeableDestinations;
    // The folder looked at last, as its file gave it: the files come folder
    // by folder, so the next one of the same folder needs no look at all.
    std::string lastCheckedDestination;
    // The uninstaller of this run (normalised; empty when none is named),
    // the MD5 of the content the file loop gave it, and whether the run
    // needed a protected copy of it.
    std::string uninstallerPath;
    uint8_t uninstallerDigest[16] = {};
    bool uninstallerInstalled = false;
    bool uninstallerCopyNeeded = false;

private:
    // ---- the steps of the install run, in order (wini_install.cpp) ----
    // What the steps share (defined in wini_install.cpp). A step that
    // returns false has refused the run before anything was changed: the
    // reason is listed and shown, and install() returns -1. The steps after
    // the journal's head never stop the run; they set its result.
    struct InstallRun;
    // The front end's name in the debug log.
    void sayInstallerUi(InstallerUI* ui);
    // Lists the reason, marks the run failed and shows the errors; -1.
    int refuseInstall(InstallerUI* ui, const std::string& listed);
    // The description's log, backup and saved-description paths; refused
    // without a log, or with a log or backup path no run may write.
    [[nodiscard]] bool readInstallPaths(InstallRun&);
    // Refused when the log's head or its folders' records could not carry
    // one of those paths (a line break, a TAB).
    [[nodiscard]] bool refuseUnrecordableHead(InstallRun&);
    // Refused when a store (registry, environment, firewall) cannot be read.
    [[nodiscard]] bool checkStoresBeforeChange(InstallRun&);
    // The previous installation's removal, then the earlier installation
    // still there, read to be carried into this run's log and backup.
    [[nodiscard]] bool carryEarlierInstallation(InstallRun&);
    // The folders the log and the backup need: noted in the state
    // directory, then made.
    [[nodiscard]] bool makeJournalFolders(InstallRun&);
    // The backup file of replaced files (a failed one fails each backup).
    void openInstallBackup(InstallRun&);
    // The earlier installation's saved files into this run's backup.
    void carryEarlierBackup(InstallRun&);
    // The journal's head: header, variables, mark, carried records, folders.
    std::string journalHeadText(const InstallRun&);
    // The head in the protected copy, then at the log's path, opened for
    // the records; refused (everything it made undone) when either fails.
    [[nodiscard]] bool placeJournalHead(InstallRun&);
    void abandonJournalHead(InstallRun& run, PlacedFile& journal, bool replaced);
    // The file table, a batch at a time, and the uninstaller's copy.
    void installFileBatches(InstallRun&);
    // The action steps and the cleanup log.
    void runActionSteps(InstallRun&);
    // The journal closed, the backup ended; a journal the file did not
    // take whole saved again from memory (the fallback).
    void closeInstallJournal(InstallRun&);
    // The protected copy of the whole journal.
    void keepInstallJournal(InstallRun&);
    // The backup and saved description kept beside the protected log and
    // the backup put at its final path.
    void keepInstallBackup(InstallRun&);
    // One sync of the protected folder for the copies put there unsynced.
    void keepProtectedNames(InstallRun&);
    // The status line and the error list; the run's result.
    int reportInstallResult(InstallRun&);

    // ---- the steps of one action of a list (wini_program_runs.cpp) ----
    // What the steps share (defined in wini_program_runs.cpp). A step that
    // fails sets the action's failure line (and code) itself.
    struct FileAction;
    // The element's name, condition, Details, Log line, flags and text;
    // false when the action does nothing (no name, its condition false,
    // unknown, no text where it needs one).
    [[nodiscard]] bool readFileAction(FileAction&);
    // The Details words as bits; an unknown word is logged.
    int actionDetails(const char* text, const char* name);
    // Wait, AsRoot, Asynchronous, ProgressUpdate and ErrorOutput.
    void readActionFlags(FileAction&);
    // The text (path corrected, case converted), WorkDir and Arguments;
    // false with the failure set when one does not fit.
    [[nodiscard]] bool expandFileAction(FileAction&);
    // The ResultVariable and the failure's notice; the list's result.
    int finishFileAction(FileAction&);
    void openDocumentStep(FileAction&);
    void runProgramStep(FileAction&);
    void runProgramExStep(FileAction&);
    // A program step's failure line, code and listing.
    void noteProgramOutcome(FileAction&, const ErrorChain& err, const char* shown);
    void copyFileStep(FileAction&);
    void registryStep(FileAction&);
    // True, with the failure set, when the path to remove is refused
    // (refusedDestructivePath): a variable never set must not turn into a
    // deletion elsewhere. `kind` names it in the debug log.
    [[nodiscard]] bool refuseRemoval(FileAction&, const char* kind, const std::string& failed);
    void removeFileStep(FileAction&);
    void removeFolderStep(FileAction&);
    void createFileStep(FileAction&);
};
