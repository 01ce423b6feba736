// The installations cleanup log: one machine-wide list of leftovers
// (files, folders, environment variables) that installations of the
// maker's products mark for a final cleanup, which no ordinary
// uninstallation removes.
//
// The file is "norda_installs_cleanup.log" in the maker's folder below the
// common program files folder: text lines ending in LF, "FILE", "DIR" or
// "ENV", a TAB and the entry, then the lines with no known key, as read.
// Every writer rewrites it whole: under a lock file beside it (installers
// of several products may run at once), through a fresh file beside it
// that is renamed over the name. A later run deletes as root what it
// lists, so a log that others could have written is not read.
#pragma once
#include <string>

#include "platform/error_codes.h"

#include "common/containers.h"
#include "common/strings.h"

class InstallsCleanupLog {
public:
    static constexpr const char* kFileName = "norda_installs_cleanup.log";
    static constexpr int kUnknown = 0, kFiles = 1, kDirectories = 2, kEnvironment = 3;

    InstallsCleanupLog() = default;

    void addFile(const char* path) { add(files, path); }
    void addDirectory(const char* path) { add(directories, path); }
    void addEnvironmentVariable(const char* name) { add(environment, name); }
    void addUnknown(const char* line) { add(unknown, line); }
    void removeFile(const char* path) { remove(files, path); }
    void removeDirectory(const char* path) { remove(directories, path); }
    void removeEnvironmentVariable(const char* name) { remove(environment, name); }

    // The table of that number (0 unknown, 1 files, 2 directories, 3
    // environment); null outside 0..3.
    Table<RefString>* getTable(int number);
    void clear();
    // Sorts each table (bytes compared as signed values, a prefix first)
    // and drops duplicates.
    void sortAndUnique();
    // Each table becomes the sorted union of both logs' tables.
    void merge(InstallsCleanupLog& other);

    // The machine-wide file's path; null when the common program files
    // folder cannot be told.
    static RefString getPath();
    // The file this log reads and writes: the one set with setPath (tests,
    // other locations), else getPath.
    RefString filePath() const { return pathOverride.isNull() ? getPath() : pathOverride; }
    void setPath(const char* path) { pathOverride.assign(path); }

    // Appends the file's lines; -1 without a path or when the file cannot
    // be opened or is not trusted (see the file comment), with the reason
    // in *why when given.
    int read(std::string* why = nullptr);
    // Rewrites the file: -1 without a path, when its folder cannot be made,
    // the lock cannot be had or the new file cannot be written.
    [[nodiscard]] int write();
    // The same for a caller that holds the file's RewriteLock already; the
    // failure's reason is returned.
    [[nodiscard]] platform::ErrorCode writeLocked();

    Table<RefString> unknown{100};
    Table<RefString> files{100};
    Table<RefString> directories{100};
    Table<RefString> environment{100};
    bool sorted = false;

private:
    void add(Table<RefString>& table, const char* text);
    void remove(Table<RefString>& table, const char* text);

    RefString pathOverride;
};

// The order of the cleanup log: bytes compared as signed values, a prefix
// before the longer text; null texts first.
int compareCleanupEntries(const RefString& a, const RefString& b);
