// The state directory: where the stores that Linux lacks live (registry
// hives, persistent environment, firewall rules, shortcuts, settings).
//
// It is $NORDA_INSTALLER_PLATFORM_DIR when set, else
// /var/lib/norda-installer-platform for root, else
// $XDG_STATE_HOME/norda-installer-platform (~/.local/state when unset).
// Every write is a temporary file renamed over the old one while a lock file
// is held, so concurrent installers see one consistent state and a crash in
// the middle of a write leaves the previous state readable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace platform {

// The state directory's path (created on first use, mode 0755 for root,
// 0700 otherwise). Read from the environment at each call, so tests can
// point it elsewhere.
std::string stateDirectory();

// The state directory's path without creating it.
std::string stateDirectoryPath();

// A path inside the state directory; `relative` uses '/'.
std::string statePath(std::string_view relative);

// Creates a folder and its missing parents. Success when it exists already.
ErrorCode makeDirectories(const std::string& path, unsigned mode = 0755);

// Writes `data` to `path` through a temporary file in the same folder that is
// flushed to disk and renamed over `path`. Keeps the owner, group and mode of
// an existing file (else `mode`); a link at the path is rewritten at its
// target only under the rules of replaceFileAtPath (platform/file_replace.h).
// On failure the old file is untouched and the temporary file removed.
ErrorCode writeFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0644);

// Reads a whole file. FileNotFound when it does not exist.
ErrorCode readWholeFile(const std::string& path, std::string* out);

// An advisory lock on a lock file (flock), exclusive or shared, held until
// destruction. Works between processes and between threads of one process.
class FileLock {
public:
    FileLock(const std::string& lockPath, bool exclusive);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }
    ErrorCode error() const { return error_; }

private:
    int fd_ = -1;
    ErrorCode error_ = err::Success;
};

// Settings of the platform layer, "name=value" lines in the file "settings"
// of the state directory (names compared exactly).
std::optional<std::string> setting(std::string_view name);
ErrorCode setSetting(std::string_view name, std::string_view value);
ErrorCode removeSetting(std::string_view name);

}  // namespace platform
