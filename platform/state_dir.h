// The state directory: where the stores that Linux lacks live (registry
// hives, persistent environment, firewall rules, shortcuts, settings).
//
// It is $NORDA_INSTALLER_PLATFORM_DIR when set, else
// /var/lib/norda-installer-platform for root, else
// $XDG_STATE_HOME/norda-installer-platform (~/.local/state when unset, with
// the home folder from $HOME or else the password database; never a shared
// folder such as /tmp, where another user could make it first).
// The stores in it are databases (platform/store_database.h). The folder and
// every folder in it must belong to the effective user or root and be
// writable by no one else: a state directory someone else can change is
// someone else's registry, so it is refused rather than used.
#pragma once

#include <memory>
#include <optional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

#include "platform/error_codes.h"

namespace platform {

// The state directory's path (created on first use, mode 0755 for root,
// 0700 otherwise). Read from the environment at each call, so tests can
// point it elsewhere. Empty when no home folder can be found.
std::string stateDirectory();

// The state directory's path without creating it (empty as above).
std::string stateDirectoryPath();

// The state directory with every link in its path resolved, checked as a
// private folder (checkPrivateFolder). With `create` a missing folder is
// made (mode as above, whatever the umask); without it a missing folder is
// FileNotFound. PathNotFound when there is no home folder to put it in.
ErrorCode openStateDirectory(bool create, std::string* path);

// Whether `path` (no link) is a folder the stores may live in: a folder, not
// a link, owned by the effective user or root, writable neither by others
// nor by a group other than the effective user's or root's. AccessDenied
// when not, FileNotFound when missing.
ErrorCode checkPrivateFolder(const std::string& path);

// Gives a folder (not a link) exactly `mode`, whatever the umask.
ErrorCode setFolderMode(const std::string& path, unsigned mode);

// A path inside the state directory; `relative` uses '/'.
std::string statePath(std::string_view relative);

// Creates a folder and its missing parents, each made given exactly `mode`
// (whatever the umask). Success when it exists already.
ErrorCode makeDirectories(const std::string& path, unsigned mode = 0755);

// Writes `data` to `path` through a temporary file in the same folder that is
// flushed to disk and renamed over `path`: a new file of the writer's with
// `mode`, whatever was there; a link at the path is rewritten at its
// target only under the rules of replaceFileAtPath (platform/file_replace.h).
// On failure the old file is untouched and the temporary file removed.
ErrorCode writeFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0644);

// The same for content given as pieces written one after the other (a large
// file edited in one place is written around the edit, not copied whole
// into a new text first). Without `syncFolder` the content is synced before
// the rename but the folder is not: a caller that puts several files in one
// folder syncs it once after the last (platform::syncFolderOf), and until
// then a power loss may find the old file at the name.
ErrorCode writeFileAtomic(const std::string& path, std::initializer_list<std::string_view> pieces,
                          unsigned mode = 0644, bool syncFolder = true);

// The same for an edit of the file at `path` (an INI file): the new content
// keeps the owner, group and mode of the file it replaces (`mode` is for a
// file not there yet), so that root editing a user's file leaves it the
// user's.
ErrorCode editFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0644);

// An advisory lock on a lock file (flock), exclusive or shared, held until
// destruction. Works between processes and between threads of one process.
// The lock file is opened without following a link (mode 0600 when made).
class FileLock {
public:
    FileLock(const std::string& lockPath, bool exclusive);
    // Without `wait`, a lock another holder has is not waited for: the
    // object is then not locked and error() is SharingViolation.
    FileLock(const std::string& lockPath, bool exclusive, bool wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }
    ErrorCode error() const { return error_; }
    // Writes who holds the lock (this process's id and executable) into
    // the held lock file, for a process that waits for it to name; the
    // note is emptied again before the lock goes.
    ErrorCode noteHolder();

    // Passing the lock to a process this one starts, without a moment in
    // which nobody holds it: the descriptor is passed to the new process
    // (StartInfo::inheritedHandle), whose copy shares the lock; once that
    // process has started, handedOver() lets this object go of its
    // descriptor without unlocking (the lock stays with the other copy) and
    // without emptying the note, which the new holder writes again.
    int handle() const { return fd_; }
    void handedOver();
    // The lock as the process that started this one handed it down: locked
    // when `handle` is open on the lock file at `lockPath` (the same file)
    // and holds it; then the descriptor is this object's and is passed on
    // no further. Otherwise not locked, and a descriptor that is not the
    // lock file's is left alone.
    static std::unique_ptr<FileLock> adopt(const std::string& lockPath, int handle);

private:
    FileLock() = default;
    int fd_ = -1;
    ErrorCode error_ = err::Success;
    bool noted_ = false;
};

// Who holds a lock file, as its holder noted (FileLock::noteHolder): false
// when nothing is noted, the note cannot be read (a link or anything but a
// regular file is not read; at most 4 KiB are), or the process it names
// has ended.
bool lockHolder(const std::string& lockPath, int* pid, std::string* program);

// Settings of the platform layer: names and values in the store
// "settings.db" of the state directory (names compared exactly; neither
// holds a line break, nor a name '='). Reading a setting that was never
// written creates nothing.
std::optional<std::string> setting(std::string_view name);
ErrorCode setSetting(std::string_view name, std::string_view value);
ErrorCode removeSetting(std::string_view name);
// Several settings in one change (all or none).
ErrorCode setSettings(const std::vector<std::pair<std::string, std::string>>& settings);
// Opens the settings' store as a change would and reads its structure
// (store::Store::check): a damaged one, which reads as holding no setting
// (every folder then at its default place), is found before a run's first
// change.
ErrorCode checkSettingsFile();

}  // namespace platform
