// The installer's system operations that change the machine outside the
// installed files and take the change back at uninstallation: the product's
// uninstall registration and the queries over other registrations, the
// persistent environment, INI values, shortcuts and firewall exceptions.
//
// They are the installer object's operations of the same names; this class
// holds what they need of it (the elevated flag that picks the machine or
// the user's registry, the texts of the product, the error list and the log
// console) so that each can be driven and tested against the platform
// stores on its own. Apply operations hand back the text of their action-log
// entry; the undo operations take that text back. Where an operation finds
// something already in place that the installation replaces, the entry (or
// the old-state record of installer/core/action_log.h) keeps what was there,
// so uninstalling puts it back rather than removing it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "common/containers.h"
#include "common/error.h"
#include "common/failure_reason.h"
#include "common/strings.h"

namespace platform {
class HeldFolderWalk;  // platform/safe_path.h
}

class ErrorList;
class InstallerUI;
class PConsole;

// Port, name and protocol bits (0x1 TCP, 0x2 UDP) of one port exception.
// The name is whole: its record and its undo find the rule by it.
struct FirewallPortRule {
    int32_t port = 0;
    std::string name;
    uint8_t protocols = 0;
};

// The INI files, sections and keys that the INI changes of one installation
// created (file paths as given; sections as file, LF, lower-case name; keys
// as that, LF, key), so that every entry of such a file or section says so,
// whichever of them is taken back last, and a second change of a key the
// installation created leaves nothing to undo of its own.
struct IniCreations {
    std::set<std::string> files;
    std::set<std::string> sections;
    std::set<std::string> keys;
};

// The registration key below the machine's or the user's root.
inline constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char* kMakerPublisher = "Norda Software Ltd";
inline constexpr const char* kMachineEnvironmentKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
inline constexpr const char* kUserEnvironmentKey = "Environment";

class SystemOperations {
public:
    // A product text into buffer[size]: 0 with the text, non-zero when
    // missing (the installer object's getters).
    using TextGetter = std::function<int(char* buffer, int size)>;

    bool elevated = true;  // machine (set) or current user (clear)
    int graphical = 1;     // 0: a console run
    ErrorList* errors = nullptr;
    PConsole* log = nullptr;
    // Receives why the firewall operations, the removal of a registration
    // or of an environment variable failed (may be null): what the caller's
    // "FAILED to ..." line ends with.
    std::string* failure = nullptr;
    TextGetter fullname, version, website, installLogFile, uninstallCmd;
    // Told the undo entry of an environment, INI or shortcut change once it
    // is known and before anything is changed (optional): the action log
    // records a change before it is made. A failure (the record did not
    // reach the disk) fails the operation with that reason, unchanged.
    std::function<platform::ErrorCode(const std::string& entry)> recordBefore;
    // Asked before a launcher is written (optional): saves another user's
    // file found at `path` in the run's backup, with the checksum of
    // `content` (what replaces it), so that the uninstallation gives it
    // back. `whose` receives what the launcher's line says of that file
    // (whose it was, whether it was saved; empty when no other user's file
    // is there); false, with `failure`, when it could not be saved: the
    // launcher is then not written.
    std::function<bool(const std::string& path, const std::string& content, std::string* whose, std::string* failure)>
        saveReplaced;

    // ---- uninstall registration and other installations ----
    bool getUninstallCommand(char* command, int commandSize, char* arguments, int argumentsSize, bool quote);
    ErrorChain& registerApplication(ErrorChain& err);
    bool isApplicationInstalled(const char* name, int viewFlag);
    // The same as an answer or a failure: Success with *found, or the
    // store's failure when it could not be read.
    platform::ErrorCode findRegistration(const char* name, bool* found);
    bool getUninstallString(const char* name, char* buffer, int size, int viewFlag);
    int findApplicationsByPublisher(Table<RefString>* names, const char* namePart, const char* publisher, int viewFlag);
    int countMakerInstallations();
    [[nodiscard]] bool unregisterApplication(const char* name);
    bool getApplicationActionLog(const char* name, char* buffer, int size);
    // Runs the uninstaller of a registered application (null: this
    // product). Flags bit 0: the 32-bit registry view; bit 1: another
    // maker's application (runOtherUninstaller). Without bit 1 it is an
    // uninstaller of this program: started with " -gui=0" added in a console
    // run, then awaited through the events "TindraUninstallerStart" and
    // "TindraUninstallerEnd"; true only when both came in time (a timeout
    // is a failure: the uninstallation is not known to have happened).
    // Either kind's failure puts its reason in *failure, for the line that
    // tells the person.
    bool runApplicationUninstaller(const char* name, int flags, InstallerUI* ui, const char* arguments);
    uint32_t uninstallerStartTimeoutMs = 60000;
    uint32_t uninstallerEndTimeoutMs = 300000;

    // Another maker's uninstaller (flags bit 1): its uninstall string names
    // the program, `arguments` are passed as separate arguments (split by
    // the command-line rules), never spliced into a command text. The
    // uninstaller is awaited; true when it ended with code 0.
    bool runOtherUninstaller(const char* name, int viewFlag, const char* arguments);

    // ---- environment ----
    [[nodiscard]] bool applyEnvironmentChange(const char* variable, const char* value, int type, RefString* entry,
                                              InstallerUI* ui, int flags);
    [[nodiscard]] bool undoEnvironmentChange(const char* entry, InstallerUI* ui);
    bool broadcastEnvironmentChange();

    // ---- INI files ----
    // A created key's entry starts "CREATE" (the key only), "CREATE_NEWSECTION"
    // (its section came with this installation) or "CREATE_NEWFILE" (the
    // file did); readers that know only "CREATE" read all three by their
    // first letters. Undoing a marked entry removes the section once it is
    // empty, and the file once nothing but blank lines is left, so that a
    // file the installation brought goes with it and a file that was there
    // before is left as it was.
    IniCreations* iniCreations = nullptr;  // null: nothing is marked
    [[nodiscard]] int writeIniValue(const char* file, const char* section, const char* key, const char* value, int type,
                                    const char* beforeKey);
    [[nodiscard]] bool applyIniChange(const char* file, const char* section, const char* key, const char* value,
                                      int operation, char* entry, int entrySize, InstallerUI* ui, bool isPath,
                                      const char* beforeKey);
    // The undo of an entry reaches the file by descriptor through `walk`
    // (an undo's own, which knows the folders its run made; null: one of
    // its own): a folder the run made that another has replaced at its
    // name is never entered, the entry stays and the call fails (the
    // walk's replacedFolder() names the folder). A change that is not
    // there (never made, or gone since) is undone without a line.
    [[nodiscard]] bool undoIniChange(const char* entry, InstallerUI* ui, platform::HeldFolderWalk* walk);
    [[nodiscard]] bool undoIniChange(const char* entry, InstallerUI* ui) { return undoIniChange(entry, ui, nullptr); }

    // ---- shortcuts ----
    [[nodiscard]] bool createShortcut(int type, const char* path, const char* target, const char* description,
                                      const char* arguments, const char* folder, const char* icon, char* entry,
                                      int entrySize, bool runAs, InstallerUI* ui);
    // The launcher is reached as an INI file's undo reaches its file (the
    // undo's walk; null: one of its own); one that is not there is
    // forgotten without a line, another user's entry there is kept.
    [[nodiscard]] bool removeShortcut(const char* entry, InstallerUI* ui, platform::HeldFolderWalk* walk);
    [[nodiscard]] bool removeShortcut(const char* entry, InstallerUI* ui) { return removeShortcut(entry, ui, nullptr); }
    // The undo of a launcher written over a file that the backup gave back:
    // the launcher's record goes, the file at the path stays.
    [[nodiscard]] bool forgetShortcut(const char* path, InstallerUI* ui);

    // ---- firewall: 0 done, 1 warning (service off), 2 error ----
    // `existed` (optional) tells whether an exception of that program (of
    // that port and one of the protocols) was there before: the action then
    // records it as old state, and the uninstallation leaves it in place.
    // A removal that finds the exception gone is done (0), nothing logged.
    [[nodiscard]] int addFirewallApplication(const char* imagePath, const char* ruleName, bool* existed = nullptr);
    [[nodiscard]] int removeFirewallApplication(const char* imagePath);
    [[nodiscard]] int addFirewallPort(const FirewallPortRule& rule, bool* existed = nullptr);
    [[nodiscard]] int removeFirewallPort(const char* entry);

private:
    void detail(InstallerUI* ui, bool ok, const std::string& line);
    void logLine(const char* format, const char* text);
};
