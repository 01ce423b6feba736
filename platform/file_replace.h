// Replacing a file as one step, safe in folders that other users can write.
//
// The installer runs as root and writes into folders that others may be
// able to write. The new content therefore goes to a fresh temporary file,
// created exclusively next to the target, that is renamed over the name:
// a reader sees the old file or the new one, a failed write (a full disk)
// leaves the old file as it was and removes the temporary file, and a link
// or FIFO planted at the name can neither steer the write nor block it.
// What is written is a new file, the writer's with the mode asked for,
// whatever it replaces: another user's file at the name must not make
// root's file that user's (nor a hard link to root's private file give it
// that file's mode). Only an edit of an existing file (an INI file, a
// modified file) asks by name to keep the replaced file's owner, group and
// mode, so that root editing a user's file leaves it the user's.
//
// Names are resolved inside folders held open, never again through the path.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"
#include "platform/filesystem.h"

namespace platform {

class DeferredNames;
struct FileAttributes;

// What a new file (one that replaces nothing, or replaces a link) gets.
struct ReplaceOptions {
    unsigned newMode = 0644;
    // True: newMode exactly; false: newMode less the process's umask.
    bool exactMode = true;
    // Flush the content to disk before the rename, so a crash leaves the
    // old file or the whole new one.
    bool flushToDisk = true;
    // Sync the folder after the rename as well, so that a crash leaves the
    // new name (a file a later run goes by); a failure is the call's.
    bool syncFolder = false;
    // Give the written file an execute bit for each read bit it has (a
    // program or script), whatever mode it got otherwise.
    bool addExecuteBits = false;
    // When not negative, the mode the written file gets, whether it
    // replaces a file or not (the owner and group are still kept).
    int forcedMode = -1;
    // When set, the written file gets exactly this owner, group, mode and
    // (when held) these times, on its descriptor before it takes the name,
    // whatever it replaces and whatever the fields above say: a restore
    // gives back what it saved.
    const FileAttributes* attributes = nullptr;
    // False (the default): a regular file at the name is replaced by a
    // file like a new one, the writer's with newMode (and forcedMode),
    // never with the owner, group or mode of what it replaces. True only
    // for an edit of the file found there: the new content keeps its
    // owner, group and mode.
    bool keepReplacedAttributes = false;
    // When set, asked once the content is written: true adds the execute
    // bits as addExecuteBits does (content streamed from elsewhere shows
    // whether it is a program only as it passes).
    std::function<bool()> addExecuteBitsAfterWrite;
    // A name that nothing holds (no file, link or anything else) is
    // created there exclusively and written in place instead of through a
    // temporary file renamed over it: two system calls less per new file.
    // A write that fails removes it again, but a process killed mid-write
    // leaves part of the file at the name, so only a caller that has made
    // the name's record durable beforehand (the install run's journal,
    // whose undo deletes what it names; a revert's saving, whose next
    // revert replaces what it names) may ask for it.
    bool newFileInPlace = false;
    // With newFileInPlace (and no nameLater): a name already taken is
    // FileExists and left as it is, nothing written or read, so that the
    // caller, which created first, looks at what is there only then.
    bool onlyIfFree = false;
    // With newFileInPlace: the new file is written unnamed and given its
    // name later, with the others `nameLater` holds (platform/deferred_names.h),
    // so that one sync of their records serves many files. `nameLaterLabel`
    // is the path its failures are reported under.
    DeferredNames* nameLater = nullptr;
    const char* nameLaterLabel = nullptr;
    // With nameLater: the caller has just looked at the name (without
    // following a link) and found nothing there, so the write does not
    // look again. Whatever takes the name meanwhile is replaced when the
    // file gets its name, as it would be after the write's own look.
    bool nameSeenFree = false;
};

// Content handed to a replacing write piece by piece, so that a file of any
// size passes through a bounded buffer. `produce` calls `write` with each
// piece in order and returns the first error, `write`'s or its own; any
// error leaves the old file as it was.
class ContentSource {
public:
    virtual ~ContentSource();
    virtual ErrorCode produce(const std::function<ErrorCode(const char* data, size_t size)>& write) = 0;
};

// Writes `data` as the file `name` of the open folder. A regular file there
// is replaced by a new file (keeping its owner, group and mode only when
// options.keepReplacedAttributes asks for it); a link there is replaced
// by the file (never written through); a folder, FIFO, device or socket is
// refused (BadFileType). When the owner or group cannot be kept (a caller
// without the right to give files away), nothing is replaced
// (AccessDenied).
ErrorCode replaceFileIn(const DirectoryHandle& folder, const char* name, std::string_view data,
                        const ReplaceOptions& options);

// The same with the content taken from `source` as it is written.
ErrorCode replaceFileIn(const DirectoryHandle& folder, const char* name, ContentSource& source,
                        const ReplaceOptions& options);

// The same for a path, for files that other programs read by that path
// (INI files, the state directory). A path that is a link is rewritten at
// its target and the link stays, but only when each link on the way is
// owned by root or by the owner of the final file and lies in a folder that
// neither its group nor others can write; otherwise the edit is refused
// (StoppedOnLink): a link planted in a shared folder must not steer a root
// write. A dangling link is followed only when root owns every link on the
// way. At most 8 links are followed.
ErrorCode replaceFileAtPath(const std::string& path, std::string_view data, const ReplaceOptions& options);

// The same with the content taken from `source` as it is written.
ErrorCode replaceFileAtPath(const std::string& path, ContentSource& source, const ReplaceOptions& options);

// A fresh name for a temporary file beside `name` in its folder: "." and
// the name's first 32 bytes, ".tmp-" and twelve random characters (short
// whatever the name's length, and random, so nobody can plant something
// there in advance). removeStaleSiblings knows it.
ErrorCode temporarySiblingName(const char* name, std::string* out);

// Removes what a killed writer of the file at `path` left beside it: the
// temporary files of replaceFileIn/replaceFileAtPath (".name.tmp-" and
// twelve random characters) and of files placed beside their final path
// (".name." and eight random characters), and an INI writer's lock file
// ("name.lock") that nobody holds and that is empty. Only regular files of
// the effective user go, opened and unlinked inside the folder held open,
// never through a link. The number removed.
int removeStaleSiblings(const std::string& path);
// The same for many paths: each folder is walked and listed once, however
// many of the paths lie in it.
int removeStaleSiblings(const std::vector<std::string>& paths);

// An exclusive lock that serialises the read-modify-write of one file
// between threads and processes: the lock file `path` + ".lock" beside it,
// opened without following links (a link or anything but a regular file
// there is refused), in its folder reached by the safe path's rule. The lock file is removed again by the holder that
// created it; a lock file that was there before stays.
class RewriteLock {
public:
    explicit RewriteLock(const std::string& path);
    // The same for the file `name` in a folder the caller holds (reached
    // and vetted by its own walk): the lock file goes beside it there, and
    // no path is walked again.
    RewriteLock(const DirectoryHandle& folder, const std::string& name);
    ~RewriteLock();
    RewriteLock(const RewriteLock&) = delete;
    RewriteLock& operator=(const RewriteLock&) = delete;
    bool locked() const noexcept { return fd_ >= 0; }
    ErrorCode error() const noexcept { return error_; }

private:
    void take();

    std::string lockPath_;
    std::string lockName_;  // the lock file's name in its folder
    int dirFd_ = -1;        // the folder holding the lock file
    int fd_ = -1;
    bool created_ = false;
    ErrorCode error_ = err::Success;
};

}  // namespace platform
