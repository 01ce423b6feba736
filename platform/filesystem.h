// Names in the file system: attributes, folders, deletion, renaming,
// wildcard listings, free space and the file system a path lives on.
//
// Paths are UTF-8; a backslash is read as a separator, as on Windows. Every
// failure is a Win32-style error code (platform/error_codes.h). None of these
// functions follows a symbolic link in the last component of a path unless
// it says so: a link is reported as a link (attribute ReparsePoint) and
// deleted as a link.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/error_codes.h"

namespace platform {

// File attributes with their Windows numbers. On Linux: ReadOnly when the
// owner may not write, Hidden for a name that begins with '.', Directory for
// a folder (also for a link to one), Device for character and block
// devices, FIFOs and sockets, ReparsePoint for a symbolic link, Normal for a
// plain file with none of the others.
namespace attr {
inline constexpr std::uint32_t ReadOnly = 0x1;
inline constexpr std::uint32_t Hidden = 0x2;
inline constexpr std::uint32_t System = 0x4;
inline constexpr std::uint32_t Directory = 0x10;
inline constexpr std::uint32_t Archive = 0x20;
inline constexpr std::uint32_t Device = 0x40;
inline constexpr std::uint32_t Normal = 0x80;
inline constexpr std::uint32_t ReparsePoint = 0x400;
inline constexpr std::uint32_t Invalid = 0xFFFFFFFFu;
}  // namespace attr

// The path with every backslash turned into '/'.
std::string nativePath(const char* path);

// Attributes of the named entry itself (a link is not followed). Invalid
// (and FileNotFound / PathNotFound) when it does not exist.
ErrorCode fileAttributes(const char* path, std::uint32_t* attributes);

// True when the entry exists (a dangling link exists).
bool pathExists(const char* path);

// True when the path names a folder, following links.
bool isDirectory(const char* path);

// One entry of a folder listing.
struct DirEntry {
    std::string name;
    std::uint32_t attributes = 0;
};

// The entries of `directory` whose names match `mask`, in the order the
// file system gives them, without "." and "..". The mask takes '*' (any run
// of characters) and '?' (one character) and compares letters ASCII
// case-insensitively, as on Windows; "*.*" matches every name. An empty
// directory text means the current folder. FileNotFound when nothing
// matches; PathNotFound / AccessDenied / ... when the folder cannot be read.
ErrorCode findFiles(const char* directory, const char* mask, std::vector<DirEntry>* out);

// The identity of a file-system object: two names or handles with equal
// identities are the same folder or file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity& other) const noexcept {
        return device == other.device && inode == other.inode;
    }
    bool operator!=(const FileIdentity& other) const noexcept { return !(*this == other); }
};

// A folder held open, for walking a tree that others may change meanwhile:
// names inside it are resolved against the folder itself, never again
// through the path that led to it, and a link is never entered.
class DirectoryHandle {
public:
    DirectoryHandle() noexcept = default;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    DirectoryHandle(DirectoryHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    ~DirectoryHandle();

    // Opens a folder; a link in the last component is refused (Directory
    // error 267), as is anything but a folder. The folders on the way are
    // walked by descriptors, following a link only under the rule of
    // platform/safe_path.h.
    ErrorCode open(const char* path);
    // Opens a folder by a path that may lead through links, each followed
    // only under the rule of platform/safe_path.h (openFolderSafely); what
    // lies below it is then walked without following links.
    ErrorCode openFollowingLinks(const char* path);
    // Opens the sub-folder `name` of `parent` under the same rules.
    ErrorCode openChild(const DirectoryHandle& parent, const char* name);
    // Opens the sub-folder `name` of `parent`, creating it first (mode 0755,
    // whatever the umask) when it is missing; a link or file of that name is
    // refused (Directory error 267), never followed.
    ErrorCode openOrCreateChild(const DirectoryHandle& parent, const char* name);
    // Makes the new sub-folder `name` of `parent` with exactly `mode` and
    // holds it; AlreadyExists when the name is taken (by anything), never
    // followed. `identity` gets the identity the folder had when it was
    // made: a run that must take it away again finds it by that, wherever
    // another user moved it meanwhile. Consults the fault seam as
    // createDirectory does.
    ErrorCode createChild(const DirectoryHandle& parent, const char* name, unsigned mode, FileIdentity* identity);
    // Opens the folder that holds `child` (its ".."). The caller compares
    // identities to tell whether it is still the folder it came from.
    ErrorCode openParent(const DirectoryHandle& child);
    // The identity of the open folder.
    ErrorCode identity(FileIdentity* out) const;
    bool isOpen() const noexcept { return fd_ >= 0; }
    void close() noexcept;

    // findFiles inside this folder.
    ErrorCode find(const char* mask, std::vector<DirEntry>* out) const;
    // Deletes the file or link `name` in this folder, never a folder
    // (AccessDenied).
    ErrorCode deleteFile(const char* name) const;
    // Removes the empty sub-folder `name` (DirNotEmpty when it holds
    // anything; Directory error 267 for a link or file).
    ErrorCode removeDirectory(const char* name) const;
    // Removes the empty sub-folder that was `identity` when createChild
    // made it: the one at `name` when that is it, else the entry of this
    // folder that is it now (another user who can write this folder may
    // have renamed it, and put a folder of theirs at `name`, which stays).
    // FileNotFound when no entry of this folder is it; DirNotEmpty when it
    // holds anything. Judged and removed by detail::removeFolderKnownBy
    // (platform/directory_access.h); where another folder was exchanged in
    // at the name between the look and the removal (and went instead: no
    // removal by name can prevent it), the made folder is looked for once
    // more wherever it is now.
    ErrorCode removeMadeChild(const char* name, const FileIdentity& identity) const;

private:
    friend class DirectoryAccess;  // the platform layer's own file writers
    int fd_ = -1;
};

// True when `name` matches the wildcard mask (rules of findFiles).
bool matchesMask(const char* name, const char* mask);

// The path-based calls below (and openFile, setFileMode,
// replaceFileByRename, replaceFileAtPath) reach the folder that holds the
// last component by the walk of platform/safe_path.h: a link on the way is
// followed only when root or its target's owner made it in a folder others
// cannot write (StoppedOnLink otherwise). Where a call follows a link at the
// name itself, it does so under the same rule.

// Creates one folder with exactly `mode`, whatever the umask (a folder the
// installer makes must not become writable by others because the caller's
// umask allowed it). AlreadyExists when something of that name is there
// already.
ErrorCode createDirectory(const char* path, unsigned mode = 0755);

// Removes an empty folder. DirNotEmpty when it holds anything; a link to a
// folder is not a folder here (Directory error 267).
ErrorCode removeDirectory(const char* path);
// The same for an undo, which removes only the folders a run made: another
// user's folder in a folder that user can change is left alone
// (InvalidOwner, SafePath::checkOwnEntry).
ErrorCode removeOwnDirectory(const char* path);

// Deletes a file or link, never a folder (AccessDenied for a folder, as on
// Windows).
ErrorCode deleteFile(const char* path);

// Moves `from` to `to` without ever replacing an existing `to` (FileExists,
// or AlreadyExists for a folder). Across file systems a file is copied to a
// new file with its mode, owner, group and access and modification times,
// and the source deleted once the copy is complete (when the owner or group
// cannot be kept, the move fails and the source stays); a folder cannot
// cross file systems (NotSameDevice).
ErrorCode renameNoReplace(const char* from, const char* to);

// Creates a new empty file with the given mode; FileExists when the name is
// taken (also by a link or folder). Nothing is left open.
ErrorCode createNewFile(const char* path, unsigned mode);

// The free bytes of the file system holding `path` (all of them, not only
// those the calling user may use). `path` must exist.
ErrorCode diskFreeSpace(const char* path, std::uint64_t* freeBytes);

// The device of the file system holding the path, or of its nearest
// existing ancestor (a relative path is looked at from the current folder).
// FileNotFound when not even the first component exists.
ErrorCode fileSystemId(const char* path, std::uint64_t* device);

// The mount point of the file system holding the path (or its nearest
// existing ancestor), from /proc/self/mountinfo; "/" when it cannot be told.
ErrorCode mountPointOf(const char* path, std::string* mountPoint);

// The one reader of a whole file that someone else may have put or replaced
// at `path` (an INI file, a modification's target, a note, a saved state):
// walked to as a SafePath (platform/safe_path.h; a link only under its
// rule, StoppedOnLink otherwise), opened without waiting, and read only when
// what was opened is a regular file (a FIFO, device or folder: BadFileType,
// never waited on) of at most `maxBytes` by its fstat: a larger one is
// FileTooLarge before a byte is read, so a vast (or sparse) file costs no
// memory; one that grows past the bound while it is read is FileTooLarge
// too. FileNotFound / PathNotFound when it does not exist. `out` is empty on
// any failure.
ErrorCode readRegularFile(const char* path, std::uint64_t maxBytes, std::string* out);

// Opens a C stream with a C runtime mode ("r", "wt", "a+b", ...), following
// links like any open; the descriptor is closed on exec. The open never
// waits (non-blocking, then checked with fstat): only a plain file is
// handed out, anything else is null with errno EINVAL (EISDIR for a
// folder). Null on failure (errno set).
std::FILE* openCFile(const char* path, const char* mode);

}  // namespace platform
