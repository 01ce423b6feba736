// Files that root acts on only when nobody else could have written them:
// an action log, a saved installation description, a backup file, a file
// modification's source.
//
// Whoever can change such a file chooses what root deletes, restores or
// edits, so a file is trusted only when the original itself passes, opened
// once and checked on what was opened (never by name a second time):
// - opened without following a link at its name and without waiting (a
//   FIFO planted there must not block the reader);
// - a plain file, owned by root or by the effective user, that nobody but
//   its owner can write, with one name only (a second name, a hard link
//   another user made to a file of root's, would have root act on that
//   file);
// - no larger than the caller's cap (a log replaced by a huge file must not
//   fill the temporary folder with its copy);
// - every folder above it, up to the root, owned by root or the effective
//   user and writable by its owner alone (a sticky folder such as /tmp
//   counts as such: others can add names there but cannot move or replace
//   the trusted entry below it).
// The folder holding the file is reached by the no-follow walk of
// platform/safe_path.h (a link on the way only under its rule); the folders
// above are then checked by walking up from that folder's descriptor, so
// what is checked is where the opened file really lies.
// Whatever is read or copied afterwards comes from that same descriptor,
// and never more than the cap. A refusal says why in one sentence.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/files.h"

namespace platform {

struct EntryStatus;
struct FileAttributes;
class HeldFolderWalk;
class SafePath;

// Opens `path` for reading when it passes the checks above. On success the
// caller owns *out (close with closeFile) and *size is its size; on failure
// *out is kInvalidFile and *reason (may be null) says why, e.g. "it is a
// FIFO, not a plain file". Codes: FileNotFound / PathNotFound when it is not
// there, BadFileType for no plain file, StoppedOnLink for a link, FileTooLarge
// over the cap, AccessDenied for an owner or permission that is not trusted.
ErrorCode openTrustedFile(const char* path, std::uint64_t maxBytes, FileHandle* out, std::uint64_t* size,
                          std::string* reason);

// A C stream ("rb") over a trusted file (openTrustedFile's rules); null
// with *reason set when it is refused.
std::FILE* openTrustedStream(const char* path, std::uint64_t maxBytes, std::string* reason);

// The whole content of a trusted file (openTrustedFile's rules), at most
// maxBytes (a file that grew past it while read is refused too).
// `attributes` (may be null) receives its owner, group, mode and times,
// from the descriptor read.
ErrorCode readTrustedFile(const char* path, std::uint64_t maxBytes, std::string* content, std::string* reason,
                          FileAttributes* attributes = nullptr);

// The content of a trusted file (openTrustedFile's rules, at most maxBytes)
// handed to `piece` in the order it is read, never held whole: a pass over
// a log of megabytes that keeps only a few of its lines needs no copy of
// it in fresh memory. Nothing handed over counts until the call succeeds (a
// file that cannot be read to its end, or grows past the cap, is refused
// after some pieces were seen). Codes and reasons as readTrustedFile's.
ErrorCode readTrustedFilePieces(const char* path, std::uint64_t maxBytes,
                                const std::function<void(std::string_view)>& piece, std::string* reason);

// A trusted file's content seen where it lies: the file mapped read-only
// when the system allows it, otherwise read into memory the view owns. A
// run that goes over a log or a description of megabytes several times
// then neither copies it nor takes fresh memory for it (on a virtual
// machine the first touch of each fresh page can cost a trap into the
// host, more than the reading itself). Only root or the effective user can
// change a trusted file, and this system's runs never change one in place
// except by appending to it (a rewrite is a new file renamed over the
// name): the view holds the bytes the file had when the view was made.
class TrustedFileView {
public:
    TrustedFileView() = default;
    ~TrustedFileView();
    TrustedFileView(const TrustedFileView&) = delete;
    TrustedFileView& operator=(const TrustedFileView&) = delete;

    std::string_view bytes() const {
        return mapped_ ? std::string_view(static_cast<const char*>(mapped_), size_) : std::string_view(owned_);
    }
    // True when the bytes are the file's own pages, not a copy.
    bool mapped() const { return mapped_ != nullptr; }
    void reset();

private:
    friend ErrorCode viewTrustedFile(const char*, std::uint64_t, TrustedFileView*, std::string*);
    friend ErrorCode viewTrustedHandle(FileHandle, std::uint64_t, TrustedFileView*, std::string*);
    ErrorCode take(FileHandle handle, std::uint64_t size, std::uint64_t maxBytes, std::string* reason);

    void* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::string owned_;
};

// The content of a trusted file (openTrustedFile's rules, at most maxBytes)
// as a view. Codes and reasons as readTrustedFile's; on failure the view is
// empty.
ErrorCode viewTrustedFile(const char* path, std::uint64_t maxBytes, TrustedFileView* view, std::string* reason);
// The same for a handle opened earlier from a trusted file
// (checkTrustedHandle's rules), from its first byte; the handle's position
// is left as it was.
ErrorCode viewTrustedHandle(FileHandle handle, std::uint64_t maxBytes, TrustedFileView* view, std::string* reason);
// The same for a stream over such a handle (its buffer and position are
// left alone).
ErrorCode viewTrustedStream(std::FILE* stream, std::uint64_t maxBytes, TrustedFileView* view, std::string* reason);

// Whether a trusted file (openTrustedFile's rules, at most maxBytes) holds
// exactly `expected`, compared piece by piece as it is read and never held
// whole: a run that already holds a log's text checks the file on the disk
// without a second copy of megabytes in fresh memory. *same is false on any
// difference (a file that ends early or goes on past `expected` too).
// `attributes` as readTrustedFile's; codes and reasons as readTrustedFile's.
ErrorCode trustedFileEquals(const char* path, std::uint64_t maxBytes, std::string_view expected, bool* same,
                            std::string* reason, FileAttributes* attributes = nullptr);

// Copies a trusted file (openTrustedFile's rules) to `destination`, a new
// file (or an empty one of the effective user reserved for it, such as a
// unique temporary name) opened without following a link, mode 0600; at most
// maxBytes are copied, and a source that grew past that is refused. A
// destination this call made and could not fill is removed. `attributes`
// (may be null) receives the source's owner, group, mode and times, from
// the descriptor copied.
// `durable`: the copy is synced before the call returns. A copy that only a
// process of this run reads, in the run's own folder, which a power loss
// takes with it, needs no sync (`false`): the original is still there.
ErrorCode copyTrustedFile(const char* path, std::uint64_t maxBytes, const char* destination, std::string* reason,
                          FileAttributes* attributes = nullptr, bool durable = true);

// The same rules for an already open handle (owner, mode, type, names and
// size, not the folders): for a stream opened earlier from a trusted file.
ErrorCode checkTrustedHandle(FileHandle handle, std::uint64_t maxBytes, std::string* reason);

// The installed action log, opened once by a run for appending its records
// (never through a link at its name, never waiting): only a plain file of
// root or of the effective user that nobody else can write, with one name.
// Its folders are not judged: the log may lie in a folder another user can
// change, which is why the run keeps appending through this descriptor and
// never opens the name again. Codes and reasons as openTrustedFile's.
ErrorCode openTrustedForAppend(const char* path, FileHandle* out, std::string* reason);

// A program root runs (a description's program, a registered uninstaller,
// the uninstaller's copy of itself): whoever can change the file, or a
// folder above it, chooses what runs as root. It passes when the opened
// file is a plain file of root or of the effective user that nobody else
// can write, and every folder above where it really lies passes the rule
// for trusted files' folders (a sticky folder such as /tmp counts when the
// entry below it is root's). A link at its name is followed only under the
// walk's rule (platform/safe_path.h: "/usr/bin/python3" -> "python3.11" is,
// a link another user made is not), and the folders checked are those of
// the file it leads to. Unlike a trusted file read for its content, a
// program may have more than one name (system programs do): another name
// changes nothing of what the file holds, and its folders are not ours to
// judge. A script ("#!" line) passes only when its interpreter passes too
// (by the same rules, through at most 4 interpreters), since the kernel runs
// that file as well. An interpreter named "env" runs a program it looks up
// in the PATH it is given ("#!/usr/bin/env sh"): that program's name
// (a name alone: options and settings for it are refused, since what they
// make it run is not known here) is looked up in the same PATH and the
// file found must pass too. *out is open for reading on what was checked,
// to be run through StartInfo::programHandle; on failure *reason says why
// in one sentence. Codes as openTrustedFile's.
struct ProgramCheck {
    // The PATH the program will be given ("env" looks its program up
    // there); null: this process's own, as it hands it on
    // (platform/search_path.h).
    const std::string* searchPath = nullptr;
    // On success: where the checked file lies (the real path of its folder
    // and its name), and whether it is a script. Nobody but root (or the
    // effective user) can change what stands at that path.
    std::string realPath;
    bool script = false;
};
ErrorCode openTrustedProgram(const char* path, FileHandle* out, std::string* reason, ProgramCheck* check = nullptr);

// A folder root looks programs up in (a folder of PATH): whoever can add a
// name to it chooses what a bare name runs. It passes when, reached by the
// walk of platform/safe_path.h (a link followed only under its rule), it
// is a folder of root or of the effective user that nobody else can write
// (a sticky folder too: others could add names to it), and every folder
// above it passes the rule for trusted files' folders. On failure *reason
// says why in one sentence ("it belongs to user 65534, not to root").
ErrorCode checkTrustedFolder(const char* path, std::string* reason);

// Files inside an installation or a temporary folder that are read for
// their content only (a previous version's file an upgrade saves, the
// folder list of a saved installation, the checksum of a file to be
// restored): whoever wrote them, each is opened without following a link
// at its name and without waiting, checked with fstat on what was opened
// (a plain file only: a FIFO, device or socket is BadFileType with a
// reason such as "it is a FIFO, not a plain file"), and read no further
// than maxBytes (FileTooLarge when larger). *size (may be null) is its size.
ErrorCode openPlainFile(const char* path, std::uint64_t maxBytes, FileHandle* out, std::uint64_t* size,
                        std::string* reason);

// A C stream ("rb") over such a file; null with *reason set when refused.
std::FILE* openPlainStream(const char* path, std::uint64_t maxBytes, std::string* reason);

// openPlainFile for one file after another, each reached by `walk`
// (platform/safe_path.h): a file in the folder of the one before is opened
// in the folder held for it, a file elsewhere from the deepest held folder
// on its way, so a run through the files of many folders opens each folder
// once. A name its held folders no longer lead to (a folder on the way
// removed and made again meanwhile) is looked for again by a fresh walk.
// One look at the name (a device is never opened, a link never followed),
// one open that never waits, and one fstat of what was opened, whose owner,
// group, mode, names, size and times *attributes receives. The handle is
// left non-blocking: a plain file is read without waiting either way.
// *place (may be null) receives the walk's path of the file on success,
// good until the walk's next open; *walkedAgain (may be null) tells that
// the held folders were let go and the file looked for by a fresh walk.
// Codes and reasons as openPlainFile's.
ErrorCode openPlainFileBy(HeldFolderWalk& walk, const char* path, std::uint64_t maxBytes, FileHandle* out,
                          FileAttributes* attributes, const SafePath** place, bool* walkedAgain,
                          std::string* reason);

// For a caller that looked at the name `at` holds already (SafePath::status
// showed `seen`, a plain file: a device is never opened): opens it for
// reading without following a link and without waiting, and looks once at
// what was opened, whose owner, group, mode, names, size and times
// *attributes receives. BadFileType when what was opened is not a plain
// file or not the one looked at (the name changed in between). The handle
// is left non-blocking: a plain file is read without waiting either way.
ErrorCode openLookedAtFile(const SafePath& at, const EntryStatus& seen, FileHandle* out, FileAttributes* attributes);

}  // namespace platform
