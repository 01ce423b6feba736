// The file operations of the installer proper: clearing away folders an
// uninstallation leaves empty, deleting files by mask, making the folders in
// front of a destination, whole-file reads, free space and the common root
// of destinations, size texts, hex conversion, thin wrappers of the C
// runtime's file functions and the path of the running installer.
//
// Paths are UTF-8, either separator is read, '/' is written. Path buffers
// are 1560 bytes, the path size used throughout the installer: a path of
// 1560 bytes or more is refused by every function here (its failure
// result), never shortened, since a shortened path names another file or
// folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/strings.h"
#include "platform/error_codes.h"

class PStream;

namespace InstallerFileUtils {

inline constexpr int kPathBufferSize = 1560;

// True when the path is not null and fits a path buffer with its NUL
// (at most 1559 bytes).
bool fitsPathBuffer(const char* path);

// Removes the empty folder `dir` together with the ancestors that it alone
// kept from being empty, bottom-up, each only while it is empty: a file
// that appears meanwhile is never deleted and stops the removal. A folder
// qualifies when it is a plain folder (not hidden, read-only or a link) and
// holds nothing (its parent: nothing but the folder examined before it); the
// climb never reaches the root. Returns the number of folders removed, 0
// when none (also for a null or too long path).
int removeDirectoryTree(const char* dir);

// Deletes the files whose names match the wildcard mask in `dir` and every
// folder below it (links are deleted as links, never followed; folders are
// never deleted by the mask); with removeEmptyDirs, every folder of the
// tree, `dir` included, that is left empty is removed afterwards. Returns
// the matches counted over the whole tree (a match that could not be
// deleted counts too); -1 for a null argument, a too long path, a `dir`
// that is not a folder (or is a link), a mask holding a separator or "..",
// and when a part of the tree could not be walked (a sub-folder that cannot
// be opened, or a folder moved away during the walk): the removal may then
// be partial, and is never reported as a count. The walk holds only the
// folder it is in open, so tree depth is not limited by open files. The
// files whose paths (`dir` and the names below it joined by '/') `keep`
// lists stay, and so do the folders holding them. *failure (may be null)
// gets the first reason the removal is not whole: the walk's (with -1), or
// a match or an emptied folder that could not be deleted (their walk goes
// on); Success when it is whole.
[[nodiscard]] int removeMatchingFiles(const char* dir, const char* mask, bool removeEmptyDirs,
                                      const std::vector<std::string>* keep = nullptr,
                                      platform::ErrorCode* failure = nullptr);

// Creates the missing folders in front of the path's last component, from
// its fourth character on (never the file name itself). *made (may be null)
// counts the folders made. 0, or -1 on failure or a null or too long path.
[[nodiscard]] int createParentDirectories(const char* path, int* made);
[[nodiscard]] int createParentDirectoriesQuiet(const char* path);
// The folders createParentDirectories would make for the path now (0 for a
// null or too long path): a record of them can be written before they are.
int countMissingDirectories(const char* path);

// The largest file readFileBuf reads.
inline constexpr uint64_t kMaxFileBufBytes = uint64_t(64) << 20;

// Reads a whole file into a new memAlloc'ed buffer with a NUL after the
// content; on success *size is the byte count and the block *buffer pointed
// to before is freed. The file is read by platform::readRegularFile (a
// regular file only, never waited on, refused before it is read when it is
// over kMaxFileBufBytes). Errors (origin "InstallerFileUtils::readFileBuf"):
// -1 "Invalid input arguments - empty file name!", the reader's system
// code (FileTooLarge over the bound); an empty file is "Empty output
// buffer" (origin "InstallerFileUtils::readStream").
ErrorChain& readFileBuf(ErrorChain& err, const char* path, int64_t* size, char** buffer);

// Reads exactly `size` bytes from an open stream. Errors (origin
// "InstallerFileUtils::readStream"): -1 "Empty output buffer" for null data
// or a size below 1; -1 "Data stream is not opened (%d)!"; the stream's
// read errors; -1 "Expected %lld bytes, got %lld" when the stream ends
// early.
ErrorChain& readStream(ErrorChain& err, PStream* stream, int64_t size, char* data);

// Free bytes of the file system holding `dir` or its nearest existing
// ancestor (all free bytes, not only the caller's share). Errors (origin
// "InstallerFileUtils::getDiskFreeSpace") with code -1, also for a too long
// path.
ErrorChain& getDiskFreeSpace(ErrorChain& err, const char* dir, int64_t* freeBytes);

// The path itself when it exists, else its nearest existing ancestor ("/"
// for an absolute path); empty when none exists or the path is null or too
// long.
RefString nearestExistingParent(const char* path);

// The common leading folder of two paths, compared by whole components
// after normalising: "/a" for "/a/b" and "/a/c", "/" for "/a" and "/b", "/"
// for "/ab" and "/a/x". Null when either is null or empty, when nothing is
// common, or when the two lie on different file systems.
RefString commonRoot(const RefString& a, const RefString& b);

// "%.1lf GB" / "MB" / "KB" for the largest unit (2^30, 2^20, 2^10) the count
// reaches; "%lld B" otherwise (also for negative counts).
RefString formatSize(int64_t bytes);

// The temporary folder without trailing separators into buffer[size]; 0 on
// success, 1 when it cannot be told or does not fit.
int getTempPath(char* buffer, int size);

// Lower-case hexadecimal of dataLength bytes, NUL-terminated; -1 for null
// pointers, a negative length or a buffer below 2 * dataLength + 1 bytes.
int hexEncode(char* out, int outSize, const void* data, int dataLength);
// Up to `length` bytes from pairs of hexadecimal digits (either case),
// stopping at a NUL in place of a pair; -1 for a null argument or a pair cut
// after its first digit.
int hexDecode(char* out, int length, const char* hex);

// A C stream of the file (C runtime mode; "t" is accepted and means
// nothing here). Null on failure.
FILE* openFile(const char* path, const char* mode);
// Starts the command line as a program, without a shell (the line is split
// into arguments by the Windows rules), with a pipe to its standard output
// (mode "r") or standard input (mode "w"). Null when the mode is neither or
// the program cannot be started.
FILE* openPipe(const char* command, const char* mode);
// Closes a stream of openPipe and waits for its program: the program's exit
// code, -1 for a stream that openPipe did not make.
int closePipe(FILE* pipe);
// Deletes a file (never a folder): 0 or -1.
[[nodiscard]] int deleteFile(const char* path);
// Moves a file or folder, never over an existing target: 0 or -1.
[[nodiscard]] int renameFile(const char* from, const char* to);
// Removes an empty folder: 0 or -1.
[[nodiscard]] int removeDirectory(const char* dir);

// ASCII lower case in place; null is ignored.
void toLower(char* text);
// Cuts the extension of the file-name part in place; false when there is
// none, the dot starts the name or follows another dot.
bool stripExtension(char* text);
// Appends text to the text in buffer[size], cut to fit, always terminated;
// the characters appended plus 1, or 0 when the buffer holds no NUL.
int appendBounded(char* buffer, const char* text, int size);

// The running installer's own path, stored once at start-up. A path that
// does not fit is not stored (the stored path becomes empty): false.
const char* getInstallerPath();
bool setInstallerPath(const char* path);

// "5dd3c3f4".
const char* getBuildId();

}  // namespace InstallerFileUtils
