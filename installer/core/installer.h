// The installer object: one installation with its package reader, parsed
// description, variables, dialog records, theme, action-log state and
// per-run tables.
//
// It is the exchange interface the front ends read, extended by the
// operating-system operations that installing and uninstalling need
// (registrations, processes, environment, INI files, shortcuts, firewall).
// Those stay virtual here; the system-specific installer class implements
// the abstract ones, and tests use a recording stand-in.
//
// One class with many concerns, defined in several files by concern: the
// declaration below is grouped the same way, each group's line naming the
// files that define it. The names its users share with it are in
// installer_constants.h, the per-run records it holds in
// installer_records.h. Three groups are held in headers of their own,
// included in the class body where they stand: the operations of the
// system-specific installer (installer_operations.h), the earlier
// installations and their revert (installer_earlier_installations.h) and the protected
// copies (installer_protected_copies.h). The members are not locked: the main thread and the
// dialog manager's worker use the object in turn (the variables lock
// themselves).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/containers.h"
#include "common/error.h"
#include "common/log_console.h"
#include "common/memory.h"
#include "common/strings.h"
#include "common/xml_document.h"
#include "installer/core/colour_theme.h"
#include "installer/core/decompress_manager.h"
#include "installer/core/dialog_records.h"
#include "installer/core/disk_space_evaluator.h"
#include "installer/core/error_list.h"
#include "installer/core/held_log.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/installer_constants.h"
#include "installer/core/installer_records.h"
#include "installer/core/predefined_variables.h"
#include "installer/core/protected_copy.h"
#include "installer/core/removal_note.h"
#include "installer/core/variable_manager.h"
#include "platform/filesystem.h"
#include "platform/program_wait.h"
#include "platform/state_dir.h"

class AttachedUsbCondition;
namespace platform {
class HeldFolderWalk;  // platform/safe_path.h
}
class DurableBatch;  // files put in place unsynced, made durable together (placed_file.h)
class ExternalInstallationCondition;
class InstallerUI;
struct LogText;  // an action log's text held whole (action_log.h)
class ParamList;
class RunningAppsCondition;
struct RunProgramExDesc;  // the program-run actions' extended description

// The exchange interface is the primary base; the second answers the
// variable manager's questions about predefined variables.
class Installer : public InstallExchangeInfo, public PredefinedVariablesCallback {
public:
    static constexpr int kPathSize = 1560;
    static constexpr int kControlVariableSize = 200;

    Installer();
    ~Installer() override;

    // ---- exchange interface (installer_exchange.cpp, installer.cpp) ----
    int getFullname(char* buffer, int size) override;
    int getTitle(char* buffer, int size) override;
    int getMajorVersion(char* buffer, int size) override;
    int getVersion(char* buffer, int size) override;
    int getWebsite(char* buffer, int size) override;
    int getSupportEmail(char* buffer, int size) override;
    int getInstallLogFile(char* buffer, int size) override;
    int getInstallBackupFile(char* buffer, int size) override;
    int getUninstallCmd(char* buffer, int size) override;
    int getUninstallXmlFile(char* buffer, int size) override;
    int getInstallHelpURL(char* buffer, int size) override;
    int getPreviousInstallationType() override { return previousInstallationType; }
    bool isUninstallation() override { return (modeFlags & InstallerMode::Uninstall) != 0; }
    RefString& getAbortMessages(RefString& text, int state, int& skip) override;

    DialogDescriptor* getExitConfirmationDialog() override;
    DialogDescriptor* getDialog(int dialog, int subDialog) override;
    int getDialogCount() override { return dialogs.count; }
    int getDialogWidth(int dialog) override;
    int getDialogHeight(int dialog) override;
    int getSubDialogCount(int dialog) override;
    ElementDescriptor* getElement(int dialog, int index, int subDialog) override;
    int getElementCount(int dialog, int subDialog) override;
    ButtonDescriptor* getButton(int dialog, int index, int subDialog) override;
    int getButtonCount(int dialog, int subDialog) override;
    DialogFieldDescriptor* getField(int dialog, int index, int subDialog) override;
    int getTaskCount(int dialog) override;
    TaskDescriptor* getTask(int dialog, int index) override;
    int getFieldCount(int dialog, int subDialog) override;

    int setInstallerDirectory(const char* path) override;
    int getInstallerDirectory(char* buffer, int size) override;
    DiskSpaceEvaluator* getDiskSpaceEvaluator() override { return &diskSpaceEvaluator; }
    int setInstallerState(int state) override {
        installerState = state;
        return 0;
    }
    int getInstallerState() override { return installerState; }
    bool isColourThemeEnabled() override { return themeEnabled != 0; }
    Colour getThemeColour(int index) override;
    DialogColours& getDialogColours(DialogColours& colours, int dialog, int subDialog) override;
    UIConfiguration* getUIConfiguration() override { return &uiConfiguration; }
    VariableManager* getVariableManager() override { return &variables; }

    // Sets up the variable manager under the alias (the top installation's
    // is "HostInstallation"), answering predefined names through this
    // object and logging to the console.
    ErrorChain& initVariables(ErrorChain& err, const char* aliasName, PConsole* console);

    // ---- predefined variables (installer_variables.cpp) ----
    // 1 with the value in buffer[length], 2 when the name is not predefined.
    int getPredefinedVariable(const char* name, char* buffer, int length) override;

#include "installer/core/installer_operations.h"

    // ---- non-virtual members (installer.cpp) ----
    void setCommandLine(const ParamList* list) { commandLine = list; }
    const ParamList* getCommandLine() const { return commandLine; }
    void setLogging(PConsole* console, int level) {
        logConsole = console;
        debugLevel = level;
    }
    void setGraphical(int value) { graphical = value; }
    bool isElevated() const { return elevated != 0; }
    bool hasActionLog() const { return actionLogFile != nullptr; }
    ErrorList* getErrorList() const { return errorList; }
    // Makes the installer use `list` (not owned); its own list, when it
    // owned one, is deleted. A null list is refused: the installer always
    // has a list to report into.
    void setErrorList(ErrorList* list);
    // The role's name slot; null outside 0..kControlRoleCount-1.
    char* getControlVariableName(int role);
    // Releases the loaded package data and empties the file-set and file
    // tables (at the end of a run and by FreeMemory triggers).
    void clearFileSets();
    // The packaged file from the package reader; the caller frees the data.
    ErrorChain& decompressFile(ErrorChain& err, const char* alias, AliasData& data, uint8_t* digest);

    // ---- colour theme and UI configuration (installer_theme.cpp) ----
    // "Group:" references give the group's colour (unset when undefined),
    // anything else is parsed (null: unset).
    Colour findColourGroup(const char* value, const char* opacity);
    void readColourTheme();
    int readUIConfiguration();
    // Fills every unset colour of the record (and, with sub-dialogs, of
    // theirs) from the theme; set colours never change.
    void initColourTheme(DialogDescriptor& record);

    // ---- the description's command-line rules (installer_overrides.cpp) ----
    ErrorChain& executeCommandLineOverrides(ErrorChain& err, InstallerUI* ui);
    ErrorChain& runCommandLineOverride(ErrorChain& err, InstallerUI* ui, int element, StringSet* allowed);
    ErrorChain& showOverrideMessage(ErrorChain& err, InstallerUI* ui, const char* message, const char* title,
                                    const char* exitCode, int details, bool error);

    // ---- initialisation, product description, file sets, embedded
    // installations (installer_init.cpp, installer_files.cpp,
    // installer_embedded.cpp) ----
    // Binds the installer to a package (install mode: the description is
    // read from it) or to an action log (uninstall mode: only opened).
    ErrorChain& init(ErrorChain& err, const char* path, int32_t offset, uint8_t flags);
    // Fills the description once (from the package, or from the file the
    // open action log names).
    ErrorChain& unpackAndParseXML(ErrorChain& err);
    // The packaged files and the embedded installations' packages.
    ErrorChain& loadRemainingPackageData(ErrorChain& err);
    // Reads every description-dependent part in a fixed order; 0, or -1 or
    // the code of the failing step.
    int initialize(InstallerUI* ui);
    // 0 when the description has a ProductDesc, -1 otherwise.
    int readProductDesc();
    // "Normal" 1, "Light" 2, "Bold" 3, anything else 0.
    static int parseFontWeight(const char* text);
    // Appends every named file set and its files to the tables; always 0.
    int readFileSets();
    // -1 (with `loadRefusal`) when a text of the description that reaches
    // a record as written (a registry key or value name, a shortcut, a
    // firewall rule, a modified file, a variable name, an INI entry) is one
    // the logs cannot carry, or a launcher's text one its file cannot hold;
    // 0 otherwise and for an uninstallation.
    int refuseUnrecordableTexts();
    // Why the description was refused at load (a packaged file or another
    // text the logs cannot record), for the message of the failed start.
    std::string loadRefusal;
    // "Uninstall" (1) and "Cleanup" (2) of a Log attribute; 1 without one.
    static int parseUninstallFlags(const char* text);
    // "alias/file" reads from the embedded installation with that alias.
    ErrorChain& GetAliasData(ErrorChain& err, const char* alias, AliasData& data) override;
    // The installed path of a packaged file into the buffer; always -1
    // (callers test the buffer).
    int getAliasDestination(const char* alias, char* buffer, int size) override;
    // The folders (as the description writes them) that name `variable`
    // and that the install run writes files into, each with the longest
    // name written there: the package's files and the uninstallation's
    // own (log, backup, saved description, program).
    std::vector<PathUnderFolder> pathsWrittenUnder(const char* variable) const;
    // Index of the first embedded installer with that alias (null: the
    // first without one); -1 when none.
    int findEmbeddedInstaller(const char* alias) const;
    ErrorChain& initEmbeddedInstallations(ErrorChain& err);
    // Initialises `child` for the installation entry of this installer's
    // package; on success the table takes it and `child` becomes null.
    ErrorChain& commonInitEmbeddedInstaller(ErrorChain& err, Installer*& child, const InstallationEntry& entry);
    // Sets the variable that plays the role; a role without a name sets
    // nothing.
    void setControlVariable(int role, const char* value);
    // The text of a global setting; null for a missing one.
    RefString getGlobalSetting(const char* name) const;
    void readSplashScreen(InstallerUI* ui);

    // ---- steps of the initialisation that other parts of the core build
    // (installer_action_log.cpp, installer_answer_file.cpp,
    // installer_previous.cpp). Virtual so that tests can record the order
    // the initialisation calls them in. ----
    virtual void readExcludedVariables();
    // What a password field holds is a secret: its variable is marked
    // temporary (so that no later writer, the debug listing among them,
    // shows it) and a value it holds already is listed as a secret. Run
    // again once the default values and the command line are read, which
    // set the variables anew.
    void markPasswordVariables();
    // The default values, the answer file and the command-line variables;
    // 0 or -1.
    virtual int loadConfigurationFile();
    // The variables of the action log open in uninstall mode; 0 or -1.
    virtual int readOpenLogVariables();
    // The variables of a previous installation's action log (null: the
    // installed product's own); throws a GenericError on failure.
    virtual void readPreviousLogVariables(const char* path);
    // 1 when the product's own registration exists, 0 otherwise, -1 when
    // it cannot be told.
    virtual int findLegacyApplications(bool skip);
    // True when the previous installation type is 2.
    virtual bool findPreviousInstallation(bool skip);
    // The number of external legacy installations.
    virtual int findExternalLegacyApplications();
    // Ends the use of the action log at the end of a run: the package
    // data is released, the open action log closed and the run's temporary
    // files (saved previous installations, copies of backups) deleted;
    // always 0 (installer_uninstall_init.cpp).
    int closeActionLog();

    // ---- default values, the answer file, other installations' data
    // (installer_defaults.cpp, installer_answer_file.cpp,
    // installer_app_data.cpp) ----
    struct DefaultValueContext;
    // Reads a DefValues section; fromOutside for an answer file (values set
    // as outside input). 0, or -1 when the document has none.
    int readDefaultValues(PXML& source, bool fromOutside = false);
    void runDefaultValueSource(int kind, DefaultValueContext& value);
    int storeVariable(bool fromOutside, const char* name, const char* value, const char* expression, int32_t flags,
                      const char* defaultValue);
    // Applies the VARIABLE_ options: 0, or -1 (with `loadRefusal`) when a
    // value is longer than a variable holds; none is applied then.
    int setCommandLineVariables();
    // Empty when every value the answer file `answers` gives fits in a
    // variable, else the refusal that names the first that does not.
    static std::string overlongAnswer(PXML& answers, const char* path);
    // Writes the answer file: 0, -1 for a null path or a failed write, 1
    // when the document cannot be made.
    // `reason` (may be null) says why on failure.
    [[nodiscard]] int writeConfigFile(const char* path, std::string* reason = nullptr);
    // The text at xmlPath in the description another application saved
    // (no value and no error when it has no action log).
    ErrorChain& getAppXMLData(ErrorChain& err, const char* applicationName, const char* xmlPath, RefString& value);
    // The names of the variables bound to password fields of the dialogs
    // and their sub-dialogs. A pass over every variable gathers them once
    // at its start, from the dialogs as they are then, so that asking for
    // each variable is one lookup however many dialogs a description holds.
    std::unordered_set<std::string> passwordVariableNames() const;
    // The debug log's variable listing hides the value: a temporary
    // variable, one bound to a password field (`passwords`, from
    // passwordVariableNames) or one a VARIABLE_ option set.
    bool isMaskedInListing(const char* name, int32_t flags, const std::unordered_set<std::string>& passwords) const;
    // Variables the VARIABLE_ options set.
    std::unordered_set<std::string> commandLineVariableNames;

#include "installer/core/installer_earlier_installations.h"

    // ---- dialogs: the description reader, variable usage, triggers ----
    // (installer_dialogs.cpp, installer_triggers.cpp)
    // 0, or -1 when the section is missing or a sub-dialog section is
    // broken. Virtual (with readControlVariableNames), so that tests can
    // record the order the initialisation calls them in.
    virtual int readDialogs(bool uninstall);
    void readDialogAttributes(DialogDescriptor& record, int nodeIndex);
    // The buttons of all sub-dialogs, or -1.
    int readSubDialogs(DialogDescriptor& record);
    int readTaskList(DialogDescriptor& record, bool& fromTaskList);
    // The number of buttons the record now has.
    int readButtons(DialogDescriptor& record);
    void readElements(DialogDescriptor& record);
    void readFields(DialogDescriptor& record);
    // FontSize (a bad number is logged and leaves the size) and FontWeight
    // of a button, element or field node.
    void readFontAttributes(int node, ElementLayout& layout);
    // The number of triggers the record now has.
    int readTriggers(DialogDescriptor& record);
    // The children of a description node, from the index readDialogs
    // builds for the length of its reading (asking the document for the
    // children of every part of every dialog made many dialogs quadratic),
    // else from the document.
    void dialogNodeChildren(int node, Table<int>& out) const;
    // The first child of that name (as FindChild(node, name, -1)).
    int dialogNodeChild(int node, const char* name) const;
    const PXMLChildIndex* dialogChildIndex_ = nullptr;
    // 1 when the section is missing, else 0.
    virtual int readControlVariableNames();
    // Bits 1 elements, 2 fields, 4 tasks, 8 buttons: the parts of the
    // dialog that depend on the variable.
    int getVariableUsage(const char* name, int dialog, int subDialog) override;
    // Cleans the paths in the variables of every Directory field.
    void initFieldVariables();
    // Runs the triggers that share a bit with `bits`; returns bits. ui may
    // be null (no window actions).
    int evaluateTriggers(int bits, Table<TriggerDescriptor>& triggers, InstallerUI* ui);

    // ---- action log, backup, cleanup log and uninstallation ----
    // (installer_action_log.cpp, installer_backup.cpp, installer_cleanup.cpp,
    // installer_uninstall_init.cpp, installer_uninstall.cpp,
    // installer_uninstall_records.cpp, installer_uninstall_removal.cpp)
    int writeLogVariables(PConsole* console);
    void rewriteLogVariables();                  // throws InstallerError
    bool readLogVariables(FILE* log);            // throws InstallerError
    bool readLogVariable(const char* logPath, const char* name, char* buffer, int length);
    bool isVariableIncluded(const char* name, int target);
    // `attributes` (may be null) receives each saved file's owner, group,
    // mode and times; `failure` (may be null) the first failure's line.
    [[nodiscard]] bool backupOldFiles(InstallerUI* ui, const char* backupPath, const char* dirListPath,
                                      const char* actionLogPath,
                                      std::map<std::string, platform::FileAttributes>* attributes = nullptr,
                                      std::string* failure = nullptr);
    int processCleanupLog(InstallerUI* ui);
    [[nodiscard]] int updateCleanupLog();
    void showCleanupDetails(InstallerUI* ui);
    void initUninstall(InstallerUI* ui, PConsole* console);  // throws InstallerError
    // `held`: the whole log's text when the caller has read it already (its
    // reading position is kept), read in place of the log's stream.
    int prepareUninstall(InstallerUI* ui, const char* backupPath, LogText* held = nullptr);
    int uninstall(InstallerUI* ui, const char* backupPath);
    // Its stages, sharing the run's record (uninstall_run.h): the log's
    // records undone, then the wildcards, the folders the installation
    // created and the registration removed.
    struct UninstallRun;
    void undoLogRecords(UninstallRun& run, InstallerUI* ui);
    struct UndoSteps;  // its steps (installer_uninstall_records.cpp)
    void removeFoldersAndRegistration(UninstallRun& run, InstallerUI* ui);
    struct RemovalSteps;  // its steps (installer_uninstall_removal.cpp)
    int removeDirectories(DirRecord& record, PConsole* detail, InstallerUI* ui, ErrorList* errors);
    int removeDirectory(DirRecord& record, const char* path, PConsole* detail, InstallerUI* ui, ErrorList* errors);
    // While an undo removes the folders of its log: its walk, which knows
    // the identities the folders had when made (their records), so a
    // folder another has replaced is kept with what it holds.
    platform::HeldFolderWalk* madeFolderWalk = nullptr;
    // What the undo left in folders of the installation that another
    // folder has replaced at their names (UninstallCounts::replacedFolders),
    // said where a run's last line says what stays; empty when nothing.
    std::string whatStays() const;
    // What a revert that could not finish leaves, where, and what removes
    // it (the registered uninstall or the next run), for whatStays; empty
    // when the revert did not stop short.
    std::string revertRemainder;
    // Set by restoreSavedInstallations when a saved installation's log,
    // description or protected copies, or its registration, are not back:
    // it is then left unregistered, and the saving stays with the revert's
    // mark, as a kill there leaves it, for the next run to put it back.
    bool savingNeededAgain = false;
    // removeDirectory's answer to a folder that is not the one made: kept
    // with its detail line, counted where the last line finds it; 1.
    int keepReplacedFolder(const char* path, InstallerUI* ui);
    [[nodiscard]] bool removeFirewallEntry(const char* entry, InstallerUI* ui);
    // The counts of the last uninstall run.
    UninstallCounts uninstallCounts;
    // Set for the rest of the run once an uninstall failed: what another
    // try needs (the registration among it) is kept, whatever dialog
    // comes later.
    bool removalKeptForAnotherTry = false;

    // ---- the run's journal and the product's lock (installer_journal.cpp) ----
    // One run per product: an exclusive lock in the state directory, taken
    // before the previous installations are looked for and held until the
    // post-installation step (the registration marks the log complete, the
    // step still rewrites it) or the end of the object. While another run holds it
    // this run waits, saying so and naming the holder; an attended run as
    // long as the person lets it (false when they cancel: nothing was
    // changed), an unattended one up to productLockWaitMs; then it refuses.
    bool lockProduct(InstallerUI* ui);
    // The same for the product registered as `name` (before its
    // description is read).
    bool lockProductNamed(const char* name, InstallerUI* ui);
    // Once the lock is held: ends what still runs of the programs a killed
    // run of the product waited for, and notes this run's programs beside
    // the lock (platform/program_wait.h); what was ended, and a note not
    // believed, are said to `ui` (may be null) too.
    void endProgramsOfKilledRun(const char* name, InstallerUI* ui);
    // Why the lock could not be taken at all (not a wait that ended: the
    // lock file could not be made or opened); empty otherwise.
    std::string productLockFailure;
    // The uninstallation's turn (StartupInstaller::takeTurnToUninstall).
    int takeTurnToUninstall(const char* name, const char* logPath, InstallerUI* ui);
    void releaseProductLock();
    std::unique_ptr<platform::FileLock> takeProductLock();
    void adoptProductLock(std::unique_ptr<platform::FileLock> lock);
    // A run of this product that was killed leaves its action log marked in
    // progress (a "JOURNAL" record): it is rolled back (an interrupted
    // installation) or finished (an interrupted uninstallation) before
    // anything else, and the user is told. Folders made for a log that was
    // never written, temporary files beside what the run wrote and dead run
    // folders go too. The log gone by is the protected copy where the
    // product has one (the installed log differing from it is said), else
    // the installed log under the trust rules. Called with the product
    // lock held. False when the person, told of the undone run, chose to
    // end this one, when the undoing could not finish, and when the
    // protected copy cannot be read (`loadRefusal` says why).
    bool recoverInterruptedRun(InstallerUI* ui);
    struct RecoverySteps;  // its steps (installer_recovery.cpp)
    // Drops the in-progress mark from the action log at `logPath` (this
    // installation's when null): the run is complete. The protected copy
    // first: should it fail, both stay marked and the next run rolls the
    // installation back. False (and journalUnfinished set, for this
    // installation's log) when either could not be rewritten while the
    // log the next run goes by keeps its mark: the run must not end as a
    // success. Once that log has none, a failure is a warning
    // (journalMarkLeft) and the run complete. True when the description
    // names no action log (nothing was journalled).
    [[nodiscard]] bool finishJournal(const char* logPath = nullptr);
    // Why this installation's journal could not be finished (empty: it
    // could, or nothing tried). A run with a reason here ends failed.
    std::string journalUnfinished;
    // The warning owed when the installed log kept its mark although the
    // log the next run goes by (the protected copy) was finished: the run
    // is complete. Said, and emptied, by whoever ends the run.
    std::string journalMarkLeft;
    // True when the log the next run goes by (the protected copy where the
    // product keeps one, else the installed log) still carries an
    // in-progress mark, so that the next run rolls the installation back;
    // also when that copy cannot be read.
    [[nodiscard]] bool journalMarkRemains();
    // Says journalMarkLeft in the details once, when there is one.
    void sayJournalMarkLeft(InstallerUI* ui);
    // True while this installation's log carries its installation's
    // in-progress mark.
    bool installationInProgress();
    // Marks the log at `logPath` as being uninstalled, keeping the name of
    // an unfinished backup it names; the protected copy first (one that
    // cannot be marked leaves the installed log as it was), unless the
    // caller has just marked it (`protectedMarked`: it is not read again).
    // `held`: the log's text as the run already holds it; a log on the disk
    // that is the same is written from it, not read whole a second time.
    // False (why in *failure) when either could not be rewritten.
    [[nodiscard]] bool markJournalUninstalling(const char* logPath, std::string* failure = nullptr,
                                               bool protectedMarked = false, std::string_view held = {});
    // The in-progress mark of the log at `path`: false when it has none;
    // else its kind ("INSTALL" or "UNINSTALL") and the unfinished backup
    // file it names (empty for none).
    static bool readJournalMark(const char* path, std::string* kind, std::string* backupTemporary);
    // The file where the folders about to be made for a new journal are
    // noted until the journal records them.
    std::string pendingFoldersPath();
    // The last part of an uninstallation and what carrying it out left
    // (removal_note.h).
    using RemovalNote = ::RemovalNote;
    using RemovalFailures = ::RemovalFailures;
    std::string removalNotePath();
    [[nodiscard]] bool writeRemovalNote(const std::string& path, const RemovalNote& note);
    // Why the last note could not be written (the system's reason).
    std::string removalNoteFailure;
    // False when the note cannot be read (*why, when given, says why).
    static bool readRemovalNote(const std::string& path, RemovalNote* note, platform::ErrorCode* why = nullptr);
    // What an earlier removal of the product left unfinished (its note at
    // `path`, kept while an installation went over it) joins `note`, so
    // that this removal takes it too instead of writing over its note.
    // False (why in *unreadable) when a note is there that cannot be read:
    // it must not be written over.
    [[nodiscard]] bool takeOverEarlierNote(const std::string& path, RemovalNote* note, std::string* unreadable);
    // Carries the note out (the protected copies of this product last);
    // what could not be removed is counted, reported to `ui` when given.
    RemovalFailures finishRemoval(const RemovalNote& note, InstallerUI* ui);
    // The walk of one wildcard entry, for the uninstallation and for its
    // note alike: the matching files below its folder (those `keep` lists
    // stay), with DeleteDirs the folders left empty, with DeleteParentDirs
    // the empty ones above. Nothing for a folder that is not a full path
    // below the root, or an empty mask. Success when nothing of it is
    // left (a folder that is not there holds nothing); else the first
    // reason what matched could not all go.
    static platform::ErrorCode removeWildcardMatches(const RemovalNote::Wildcard& wildcard,
                                                     const std::vector<std::string>* keep = nullptr);
    // What a removal killed after its registration went left: finished
    // when the product is not registered (again). False when there is none.
    // A note that cannot be read is kept, and said to be (to `ui` too).
    bool finishInterruptedRemoval(const char* name, InstallerUI* ui = nullptr);
    std::unique_ptr<platform::FileLock> productLock;
    // The run's handling of stop requests, from the lock (before its first
    // change) to the end of the run: kept when the lock goes, since the run
    // still answers a request after its post-install step.
    std::unique_ptr<platform::StopRequestHandling> stopRequests;
    int productLockWaitMs = 300000;
    // Set once the lock was held by another run and waited for.
    bool productLockWaited = false;
    // Set when the run ended before its work at a person's or a stop
    // request's word (the wait for another run cancelled, a stop request
    // before the lock, while waiting for it or after the recovery): its
    // ending (the run's last line) and exit code.
    bool runEndedByRequest = false;
    std::string requestEnding;
    int requestExitCode = -1;
    // The recovery found a killed run of the product and undid or finished it.
    bool recoveredInterruptedRun = false;
    // Ends the run before its first change at a stop request taken so far:
    // true (its ending set) when there was one.
    bool endedForStopBeforeChanges(const char* name);
    // Set around a store change whose log record must be written before
    // the change is made: the operation calls it with the record's entry
    // once it knows it, just before it changes anything.
    std::function<platform::ErrorCode(const std::string&)> writeAheadRecord;
    // Appends `record` (one line, without its line end) to the run's
    // journal through `writer` and puts it on the disk (PConsole::
    // AppendDurably, with the protected copy first): what a change waits
    // for. Null writer: nothing to record.
    [[nodiscard]] platform::ErrorCode journalRecord(PConsole* writer, const std::string& record);
    // The identities of the folders the walk's last openMaking made, one
    // record each (ActionLogFormat::kFolderIdentityKey), written through
    // `writer` before anything is put in them and made durable with the
    // next batch's records (PConsole::AppendUnsynced).
    [[nodiscard]] platform::ErrorCode recordMadeFolders(PConsole* writer, const platform::HeldFolderWalk& walk);
    // Makes the `missing` deepest levels of a shortcut's folder `dest` and
    // records what each is (as the files' folders); false, said in the
    // debug log, when it cannot.
    bool makeShortcutFolder(PConsole* writer, const char* dest, int missing);
    // The run's front end, for what the journal's writers have to say while
    // the install run goes on (may be null).
    InstallerUI* journalUi = nullptr;

    // ---- registry action (installer/windows/installer_registry_action.cpp) ----
    // Carries out the `Registry` element at that node; records go to the
    // open action log, or to the final one opened for appending.
    void processRegistryAction(InstallerUI* ui, int node);
    // The registry values the `Registry` elements of the lists named `tag`
    // would replace whose old value no record can carry (processRegistryAction
    // with RegistryActionContext::checkOnly), each "value PLACE\\KEY\\NAME: why";
    // looked at before the run changes anything.
    std::vector<std::string> unrecordableRegistryValues(const char* tag);
    // The registry values the Registry actions failed to write (place, key
    // path and value name joined by '\\', then ": " and why), for the
    // caller to report; the
    // caller empties it.
    std::vector<std::string> failedRegistryWrites;

    // ---- an install over an installed product (installer_carry.cpp) ----
    // Reads the earlier installation of this product that is still there
    // when an install run starts (registered, or with a protected log; its
    // log the protected copy, else the one its registration names, else
    // the one at `logPath`). Nothing found is no error; false, with *why,
    // when one is there but its log cannot be read under the trust rules.
    bool readEarlierInstallation(const char* logPath, EarlierInstallation* earlier, std::string* why);

#include "installer/core/installer_protected_copies.h"

    // ---- members, in declaration order (read and written by every file above) ----
    DecompressManager decompressManager;
    DiskSpaceEvaluator diskSpaceEvaluator{this};
    PXML document;
    VariableManager variables;
    Table<FileSetDescriptor> fileSets{-1};
    Table<FileDescriptor> files{-1};
    RecordTexts fileTexts;  // what the records of `files` point at
    char controlVariableNames[kControlRoleCount][kControlVariableSize] = {};
    int graphical = 0;
    uint8_t modeFlags = InstallerMode::BackupPrevious;
    const ParamList* commandLine = nullptr;  // not owned
    uint8_t elevated = 0;
    SharedPtr<XMLDocumentCache> appXmlCache;
    char installerDirectory[kPathSize] = {};
    char packageFile[kPathSize] = {};
    int64_t packageOffset = 0;
    RefString alias;  // null for the top installer
    Table<Installer*> embeddedInstallers{100};  // owned
    // Grown by doubling, each record moved in: a fixed step made reading
    // many dialogs quadratic.
    Table<DialogDescriptor> dialogs{-1};
    UIConfiguration uiConfiguration;
    uint8_t hasExitConfirmationDialog = 0;
    DialogDescriptor exitConfirmationDialog;
    PFileConsole actionLogWriter;
    // The installed log this run put in place (or opened once and
    // checked): every append goes through it, never through its name.
    HeldLog installedLog;
    FILE* actionLogFile = nullptr;
    char backupFilePath[kPathSize] = {};
    InstallsCleanupLog cleanupLog;
    ErrorList* errorList = nullptr;
    uint8_t ownsErrorList = 1;
    // Written by the window thread, read by the install thread.
    std::atomic<int> installerState{InstallerState::Idle};
    uint8_t installErrors = 0;
    int previousInstallationType = 0;
    int legacyApplicationCount = 0;
    int legacyLogCount = 0;
    int externalLegacyCount = 0;
    Table<PreviousInstallLog> previousLogs{100};
    int previousUninstalled = 0;
    // The integrated uninstallation of this product's own earlier
    // installation undid all of it: an install run then carries nothing of
    // it over (installer_carry.cpp). One that kept something is carried.
    bool ownRemovalRan = false;
    ReplacedInstallation replaced;
    // Set on the installer object that removes an earlier installation for
    // an install run: how its end is said ("the earlier installation of
    // ..."), not as the product's own uninstallation.
    std::string removalAsEarlier;
    // The variable of the description's folder field (its first Directory
    // field), "" when it has none.
    std::string folderFieldVariable();
    // The folder the installed product `name` is in, by its action log's
    // value of the folder field's variable; "" when unknown.
    std::string installedFolder(const char* name);
    int postInstallDone = 0;
    int preUninstallDone = 0;
    int uninstallInitialised = 0;
    Table<UninstallTempFiles> uninstallTempFiles{100};
    Table<BackupTempFile> backupTempFiles{100};
    // The variables kept out of the action log (bit 0) or the answer file
    // (bit 1): by name, the targets of every exclusion of that name
    // together. Looked up once for every variable written, so a map and
    // not a list (a long command line made writing the log quadratic).
    StringMap<int32_t> excludedVariables{10, 0.8f};
    void excludeVariable(const char* name, int32_t targets);
    Colour themeColours[kThemeColourCount];
    ColourGroupMap colourGroups{10, 0.8f};
    uint8_t themeEnabled = 0;
    PConsole* logConsole = nullptr;  // not owned; null: no logging
    int debugLevel = 0;

protected:
    // ---- helpers of the files above (installer.cpp, installer_variables.cpp,
    // installer_action_log.cpp) ----
    // One log line when a console is set.
    void log(const char* format, ...) NORDA_PRINTF(2, 3);
    // The description's text at a path (the path rule that passes over
    // components matching nothing); null when the element or its text is
    // missing.
    const char* documentText(const char* path) const;
    // The expanded text at a path into buffer[size]: 0 with text, 1 when
    // the expansion gave nothing, -1 when the element or text is missing.
    int expandedDocumentText(const char* path, char* buffer, int size);
    // The text expanded by the variable manager into buffer[size]; the
    // bytes the whole expansion needs, terminator included.
    int expandText(const char* text, char* buffer, int size);
    RefString expandToString(const char* text);
    // 1 true, 0 false, -1 an error; a null or empty text is true.
    int evaluateCondition(const char* text);
    // The variables the action log receives, in the table's slot order.
    void collectLogVariables(std::vector<std::pair<std::string, std::string>>& out);
    // A record of the dialog (or its sub-dialog); null when out of range.
    DialogDescriptor* dialogRecord(int dialog, int subDialog);
};
