// File handles: open, read, write, seek, size, flush, truncate, close.
//
// Opening takes the Windows access rights, creation disposition and flags
// so that callers keep their meaning; every failure is a Win32-style error
// code (platform/error_codes.h). A handle is a plain descriptor, closed on
// exec. Share modes are accepted and ignored: Linux has no mandatory
// sharing, and nothing of ours relies on being locked out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error_codes.h"

namespace platform {

using FileHandle = int;
inline constexpr FileHandle kInvalidFile = -1;

namespace file {
// Desired access.
inline constexpr std::uint32_t GenericRead = 0x80000000u;
inline constexpr std::uint32_t GenericWrite = 0x40000000u;
// Share modes (accepted, not enforced).
inline constexpr std::uint32_t ShareRead = 1;
inline constexpr std::uint32_t ShareWrite = 2;
inline constexpr std::uint32_t ShareDelete = 4;
// Creation dispositions.
inline constexpr int CreateNew = 1;         // fails with FileExists when present
inline constexpr int CreateAlways = 2;      // creates or empties
inline constexpr int OpenExisting = 3;      // fails when absent
inline constexpr int OpenAlways = 4;        // opens or creates
inline constexpr int TruncateExisting = 5;  // empties an existing file
// Flags.
inline constexpr std::uint32_t FlagWriteThrough = 0x80000000u;   // every write reaches the disk
inline constexpr std::uint32_t FlagSequentialScan = 0x08000000u;  // read-ahead hint
// A link in the last component is not followed: opening it fails with
// AccessDenied. Files we create where others can write (the temporary
// folder) are opened this way, so a planted link cannot redirect them.
inline constexpr std::uint32_t FlagNoFollow = 0x00200000u;
// Every write lands at the current end of the file, also when another
// writer appended meanwhile (records added to a finished log).
inline constexpr std::uint32_t FlagAppend = 0x00100000u;
// Also a FIFO, device or socket at the name is opened (still without
// waiting): only for a stream a described program is started with.
inline constexpr std::uint32_t FlagAnyType = 0x00080000u;
}  // namespace file

enum class SeekOrigin { Begin, Current, End };

// Opens or creates `path` (UTF-8; a backslash is read as a separator). A folder is refused with AccessDenied, as
// Windows does. New files get mode 0644 (less the umask). The open never waits: it is made non-blocking, and
// what was opened is checked with fstat before it is handed out; a FIFO, device or socket at the name is
// BadFileType (unless FlagAnyType), a plain file is then read and written blocking as usual.
ErrorCode openFile(const char* path, std::uint32_t access, std::uint32_t share, int disposition,
                   std::uint32_t flags, FileHandle* out);
// The same with the permission bits a new file gets (less the umask).
ErrorCode openFile(const char* path, std::uint32_t access, std::uint32_t share, int disposition,
                   std::uint32_t flags, unsigned mode, FileHandle* out);
// Sets a file's permission bits (e.g. 0700 to make a copied program
// runnable by its owner only).
ErrorCode setFileMode(const char* path, unsigned mode);
// Renames `from` to `to`, replacing a file (or link) of that name in one
// step; the old file is never written through.
ErrorCode replaceFileByRename(const char* from, const char* to);
// Puts the names of a folder on the disk, after a file whose loss a crash
// must not bring (a journal, a backup, a protected copy, a note for the
// next run) was created or renamed into place there: the name, not only
// the content, survives. Of the folder holding `path`, or of the open
// folder `folderDescriptor`. The fault seam counts and fails it as a sync.
ErrorCode syncFolderOf(const char* path);
ErrorCode syncFolderAt(int folderDescriptor);
// A second handle of the same open file, every write of either landing at
// the file's end from now on: for appending to a file the caller holds
// open, without naming it again.
ErrorCode duplicateForAppend(FileHandle handle, FileHandle* out);
// Closes the handle (also when the system reports an error).
ErrorCode closeFile(FileHandle handle);
// Reads up to n bytes; fewer only at the end of the file. *got is the count
// read, also on failure.
ErrorCode readFile(FileHandle handle, void* buffer, std::size_t n, std::size_t* got);
// The same at `offset`, without moving the file pointer: several threads
// may read one open file this way at once.
ErrorCode readFileAt(FileHandle handle, std::int64_t offset, void* buffer, std::size_t n, std::size_t* got);
// Writes all n bytes unless an error stops it; *put is the count written.
ErrorCode writeFile(FileHandle handle, const void* data, std::size_t n, std::size_t* put);
// Pushes written data to the disk.
ErrorCode flushFile(FileHandle handle);
// Puts everything written to the file system that holds the open file
// `handle` on the disk, names and contents (syncfs): the one sync of a run
// that put many files in place there unsynced and needs them all durable
// at one point, where a sync of each file and its folder would wait on the
// disk twice per file. The fault seam counts and fails it as a sync.
ErrorCode syncFileSystemOf(FileHandle handle);
// Asks the system to begin writing bytes [offset, offset + length) of the
// open file `handle` to the disk now, without waiting for them: a head
// start for a sync that comes later (flushFile), which it never replaces,
// so that the disk writes while the caller goes on. It makes nothing
// durable and is no sync; a file system that has no such request (a pipe)
// succeeds. A failure is one the later sync would report as well.
ErrorCode startWriteBack(FileHandle handle, std::int64_t offset, std::int64_t length);
// The device number of the file system holding the open file `handle`.
ErrorCode handleDevice(FileHandle handle, std::uint64_t* device);
// A second handle of the same open file (closed on exec).
ErrorCode duplicateHandle(FileHandle handle, FileHandle* out);
// Moves the file pointer; *position (may be null) receives the new offset.
// A resulting offset below 0 is InvalidParameter.
ErrorCode seekFile(FileHandle handle, std::int64_t distance, SeekOrigin origin, std::int64_t* position);
// Size of the open file.
ErrorCode fileSize(FileHandle handle, std::int64_t* size);
// Cuts the file at the current file pointer.
ErrorCode truncateFile(FileHandle handle);
// Size of a named file without opening it: FileNotFound/PathNotFound when it
// does not exist; 0 for a folder.
ErrorCode pathFileSize(const char* path, std::int64_t* size);

// True when the path names a program, where Windows knew one by its ".exe"
// name: a plain file that the effective user may execute, reached as
// execve reaches it (a link at the name followed, since what a link's name
// starts is the file it leads to, under the link's name). Otherwise
// *whyNot (may be null) is FileNotFound when nothing is there, AccessDenied
// for something that may not be executed.
bool isExecutableFile(const char* path, ErrorCode* whyNot = nullptr);

}  // namespace platform
