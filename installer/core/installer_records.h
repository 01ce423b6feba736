// The per-run records the installer object holds for other parts of the
// core: the file sets and packaged files, the previous installations found,
// the temporary files of uninstallations and backups, the variables kept
// out of the logs, the cache of other installations' descriptions and the
// installations cleanup log.
//
// They are declared here, as plain records, so that the installer object
// has its full shape; the readers and writers that fill them belong to the
// parts that own each concern (file sets, previous installations, the
// uninstallation, default values, the cleanup log).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/containers.h"
#include "common/error.h"
#include "common/strings.h"
#include "platform/file_owner.h"
#include "platform/registry.h"
#include "installer/core/cleanup_log.h"
#include "installer/core/record_texts.h"

class PXML;

// A packaged file handed over by alias: `size` bytes of content followed
// by a NUL, in a new[] buffer that the receiver frees.
struct AliasData {
    int64_t size = 0;
    char* data = nullptr;
};

// One accepted FileSet of the description.
struct FileSetDescriptor {
    char name[200];
    char desc[1024];
    char condition[512];
};

// One packaged file of a file set. The texts point into the installer's
// record texts (or at literals) and are never null.
struct FileDescriptor {
    // The bounds a record's texts are cut to.
    static constexpr size_t kDestLimit = 1560;
    static constexpr size_t kAliasLimit = 260;
    static constexpr size_t kNameLimit = 260;
    static constexpr size_t kConditionLimit = 512;

    int32_t fileSetIndex = 0;
    const char* dest = "";  // as written; expanded only when used
    const char* alias = "";
    const char* name = "";
    int32_t size = 0;
    uint8_t expandVarsInFile = 0;
    uint8_t executable = 0;
    uint8_t okIfMissing = 0;
    uint8_t stripExeExt = 0;
    uint8_t backupExisting = 0;
    uint8_t logFlags = 0;  // bit 0 "Uninstall", bit 1 "Cleanup"
    const char* condition = "";
};

// A previous or legacy action log found before installing.
struct PreviousInstallLog {
    RefString applicationName;  // null when no name was found
    RefString logOrTag;         // an action-log path, or a manual entry's RunFiles tag
    int32_t manual = 0;         // 1 for a ManualUninstall entry
};

// The temporary files of one saved previous installation.
struct UninstallTempFiles {
    RefString applicationName;
    RefString backupFile;
    RefString directoryListFile;
};

// A backup file met among an older installation's files, copied aside.
struct BackupTempFile {
    RefString sourcePath;
    RefString temporaryPath;
};

// A "DIR" record of an uninstallation: the folder path and how many of
// its last levels the installation created.
struct DirRecord {
    RefString path;
    int levels = 0;
};

// What an uninstall run could not undo, by kind.
struct UninstallCounts {
    int files = 0;
    int directories = 0;
    int registry = 0;
    int environment = 0;
    int ini = 0;
    int shortcuts = 0;
    int firewall = 0;
    int modifications = 0;
    int restores = 0;
    int unreadable = 0;  // records of the action log that could not be read
    // Folders the installation made whose name another folder has now (one
    // swapped in by someone who can change the folder above): the undo
    // entered none of them. Each with the count of the installation's
    // entries the undo could not reach, left in the folder it made, which
    // is no longer at that name.
    std::map<std::string, int> replacedFolders;
    int total() const {
        return files + directories + registry + environment + ini + shortcuts + firewall + modifications + restores +
               unreadable;
    }
};

// The failure line of a folder the installation made that another folder
// has replaced at its name, `left` of the installation's entries staying in
// the one it made (installer_replaced_folders.cpp).
std::string replacedFolderText(const std::string& folder, int left);

// What a saved previous installation needs beyond its files to be whole
// and uninstallable again after a revert: copies of its action log, saved
// description and backup file (or that there was none), the values of its
// uninstall registration, and what it set outside its files.
struct SavedInstallation {
    struct File {
        std::string original;
        std::string copy;  // empty when there was no file
        bool existed = false;
        // The original's owner, group, mode and times, given back with it.
        bool haveAttributes = false;
        platform::FileAttributes attributes{};
    };
    struct Value {
        std::string name;
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };
    std::vector<File> files;
    // Its action log's path, known to the run that saved it (not listed:
    // a later run finishing the revert makes no folder for it again).
    std::string logPath;
    // The registration whose protected copies are among the files (their
    // folder is made again, when missing, before they are put back).
    std::string protectedRegistration;
    platform::registry::Root root{};
    std::string registryKey;
    bool registered = false;
    std::vector<Value> values;
    // The owner, group, mode and times of each file of its backup file.
    std::map<std::string, platform::FileAttributes> fileAttributes;
    // The owner, group, mode and times of each of its folders, by path: the
    // folders its log made and those holding its saved files.
    std::map<std::string, platform::FileAttributes> folderAttributes;
    // The file of the run that holds what it set outside its files
    // (registry, environment, INI values, firewall, shortcut entries) as it
    // was before its removal; empty when none was saved.
    std::string stateFile;
};

// An earlier installation of the product that an install run goes over
// without removing it first (installer_carry.cpp): the records of its log
// and the backup file they go with, carried into the run's own, so that
// the uninstallation gives back what was there before the first.
struct EarlierInstallation {
    bool found = false;
    // The log's text as read, and whether it was the protected copy (put
    // back when the run fails before its own log stands).
    std::string text;
    bool fromProtectedCopy = false;
    // Its records, without the head, the variables and any in-progress
    // mark, each ending in CR LF.
    std::string records;
    // Its backup file (the unfinished one its mark names, else its
    // protected copy, else the one its head names); empty for none.
    std::string backupPath;
    // The paths of its "FILE" records and its launchers ("SHORTCUT"): with
    // no saved content carried over, the first run made the file (or
    // replaced it without saving it), and the uninstallation deletes it;
    // nothing a later run finds there is saved as if it were the user's.
    std::unordered_set<std::string> filePaths;
};

// The installed product an install run removes before it installs (its
// own earlier installation), as a person knows it: the version it
// registered and the folder it is in, beside the folder this run installs
// into. The folders are the values of the description's folder field (its
// first Directory field), "" when it has none or the log names none.
struct ReplacedInstallation {
    bool found = false;
    // Saved whole before its removal: a rollback of the run gives it back.
    bool saved = false;
    std::string version;
    std::string folder;
    std::string chosenFolder;
    // The product goes to another folder than the one it was in.
    bool moves() const { return !folder.empty() && !chosenFolder.empty() && folder != chosenFolder; }
};

// Other installations' parsed descriptions by application name; the cache
// owns its documents.
class XMLDocumentCache {
public:
    XMLDocumentCache() : documents(10, 0.8f) {}
    XMLDocumentCache(const XMLDocumentCache&) = delete;
    XMLDocumentCache& operator=(const XMLDocumentCache&) = delete;
    ~XMLDocumentCache() { clear(); }

    // Deletes every document and frees the keys.
    void clear() noexcept;
    // The cached document of the application; null when none.
    PXML* find(const char* applicationName);
    // Parses the description's text and caches it under the name,
    // replacing an earlier one; a parse failure caches nothing and returns
    // the parser's error (installer_app_data.cpp).
    ErrorChain& load(ErrorChain& err, const char* applicationName, const std::string& text);

    StringMap<PXML*> documents;
};


