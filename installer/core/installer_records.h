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
#include <string>
#include <vector>

#include "common/containers.h"
#include "common/error.h"
#include "common/strings.h"
#include "platform/registry.h"
#include "installer/core/cleanup_log.h"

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

// One packaged file of a file set.
struct FileDescriptor {
    int32_t fileSetIndex;
    char dest[1560];  // as written; expanded only when used
    char alias[260];
    char name[260];
    int32_t size;
    uint8_t expandVarsInFile;
    uint8_t executable;
    uint8_t okIfMissing;
    uint8_t stripExeExt;
    uint8_t backupExisting;
    uint8_t logFlags;  // bit 0 "Uninstall", bit 1 "Cleanup"
    char condition[512];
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
    int total() const {
        return files + directories + registry + environment + ini + shortcuts + firewall + modifications + restores +
               unreadable;
    }
};

// What a saved previous installation needs beyond its files to be
// uninstallable again after a revert: copies of its action log, saved
// description and backup file (or that there was none), and the values of
// its uninstall registration.
struct SavedInstallation {
    struct File {
        std::string original;
        std::string copy;  // empty when there was no file
        bool existed = false;
    };
    struct Value {
        std::string name;
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };
    std::vector<File> files;
    platform::registry::Root root{};
    std::string registryKey;
    bool registered = false;
    std::vector<Value> values;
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
    // Parses the file and caches it under the name, replacing an earlier
    // one; a parse failure caches nothing and returns the parser's error
    // (installer_app_data.cpp).
    ErrorChain& load(ErrorChain& err, const char* applicationName, const char* path);

    StringMap<PXML*> documents;
};


