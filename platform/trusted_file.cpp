#include "platform/trusted_file.h"

#include "platform/file_owner.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/diagnostics.h"
#include "platform/directory_access.h"
#include "platform/fault_injection.h"
#include "platform/filesystem.h"
#include "platform/safe_path.h"
#include "platform/search_path.h"
#include "platform/status_calls.h"
#include "platform/trusted_file_checks.h"
#include "platform/unique_descriptor.h"

namespace platform {

namespace detail {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

void say(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

std::string sizeText(std::uint64_t bytes) {
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace detail

namespace {

using detail::checkStat;
using detail::say;
using detail::sizeText;

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

bool trustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::string ownerText(uid_t owner) {
    std::string text = "it belongs to user " + std::to_string(owner) + ", not to root";
    if (::geteuid() != 0) text += " or user " + std::to_string(::geteuid());
    return text;
}

// What the entry is when it is no plain file.
const char* kindText(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "no plain file";
}

// Root's (or the effective user's), and writable by its owner alone (a
// sticky bit changes nothing here).
ErrorCode checkOwnerAlone(const struct stat& st, std::string* reason) {
    if (!trustedOwner(st.st_uid)) {
        say(reason, ownerText(st.st_uid));
        return err::AccessDenied;
    }
    if (st.st_mode & 022) {
        say(reason, "it can be changed by users other than its owner (mode " + modeText(st.st_mode) + ")");
        return err::AccessDenied;
    }
    return err::Success;
}

// The checks of the file itself, on what was opened. `oneName`: a second
// name (hard link) is refused.

}  // namespace

namespace detail {

ErrorCode checkStat(const struct stat& st, std::uint64_t maxBytes, std::string* reason, bool oneName) {
    if (!S_ISREG(st.st_mode)) {
        say(reason, std::string("it is ") + kindText(st.st_mode) + ", not a plain file");
        return err::BadFileType;
    }
    if (ErrorCode code = checkOwnerAlone(st, reason); code != err::Success) return code;
    if (oneName && st.st_nlink > 1) {
        say(reason, "it has " + std::to_string(st.st_nlink) + " names (hard links), not one");
        return err::AccessDenied;
    }
    if (std::uint64_t(st.st_size) > maxBytes) {
        say(reason, "it is larger than " + sizeText(maxBytes) + " (" + std::to_string(st.st_size) + " bytes)");
        return err::FileTooLarge;
    }
    return err::Success;
}

}  // namespace detail

namespace {

// Why the walk to a file's folder failed, in one sentence.
void sayWalk(ErrorCode code, std::string* reason) {
    if (code == err::StoppedOnLink)
        say(reason, "a folder on its path is a symbolic link that is not trusted");
    else if (code == err::PathNotFound)
        say(reason, "its folder does not exist");
    else if (code == err::InvalidName)
        say(reason, "it names no file");
    else
        say(reason, "its folder cannot be opened (" + std::to_string(code.value()) + ")");
}

// Why openForRead refused the leaf, from what is at the name now.
ErrorCode sayLeaf(const SafePath& place, ErrorCode code, std::string* reason) {
    EntryStatus seen;
    // A status that cannot be read leaves the entry "missing", the reason given then.
    (void)place.status(&seen);
    switch (seen.type) {
    case EntryType::Missing: say(reason, "it does not exist"); return err::FileNotFound;
    case EntryType::Link: say(reason, "it is a symbolic link"); return err::StoppedOnLink;
    case EntryType::Fifo: say(reason, "it is a FIFO, not a plain file"); return err::BadFileType;
    case EntryType::Device: say(reason, "it is a device, not a plain file"); return err::BadFileType;
    case EntryType::Directory: say(reason, "it is a folder, not a plain file"); return err::BadFileType;
    case EntryType::Socket: say(reason, "it is a socket, not a plain file"); return err::BadFileType;
    case EntryType::Regular: break;
    }
    if (code == err::BadFileType) {
        say(reason, "it is no plain file");
        return code;
    }
    say(reason, "it cannot be opened (" + std::to_string(code.value()) + ")");
    return code;
}

// Checks `folder` (held open as `fd`, named `name` in messages) and every
// folder above it up to the root.
ErrorCode checkFolders(int fd, std::string name, std::string* reason) {
    int current = detail::duplicateDescriptor(fd);
    if (current < 0) return fromErrno(errno);
    ErrorCode result = err::Success;
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat st {};
        if (::fstat(current, &st) != 0) {
            result = fromErrno(errno);
            say(reason, "the folder " + name + " above it cannot be examined");
            break;
        }
        if (!trustedOwner(st.st_uid)) {
            say(reason, "the folder " + name + " above it " + ownerText(st.st_uid).substr(3));
            result = err::AccessDenied;
            break;
        }
        // A sticky folder lets others add names but not move or replace
        // the entries of root or of the effective user.
        if ((st.st_mode & 022) && !(st.st_mode & S_ISVTX)) {
            say(reason, "the folder " + name + " above it can be changed by users other than its owner (mode " +
                            modeText(st.st_mode) + ")");
            result = err::AccessDenied;
            break;
        }
        int parent = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (parent < 0) {
            result = fromErrno(errno);
            say(reason, "the folder above " + name + " cannot be opened");
            break;
        }
        struct stat up {};
        if (::fstat(parent, &up) != 0) {
            result = fromErrno(errno);
            ::close(parent);
            break;
        }
        ::close(current);
        current = parent;
        if (up.st_dev == st.st_dev && up.st_ino == st.st_ino) break;  // the root is its own parent
        const size_t slash = name.find_last_of('/');
        name = slash == std::string::npos || slash == 0 ? std::string("/") : name.substr(0, slash);
    }
    ::close(current);
    return result;
}

// What both openers below do first: the arguments checked, the folder
// reached by the no-follow walk, the name opened for reading without
// following it and without waiting (never opened when it is no plain
// file), and what was opened examined with fstat (*examined false, errno
// kept, when that failed; *fd is open either way on success).
ErrorCode openLeaf(const char* path, FileHandle* out, std::uint64_t* size, std::string* reason, SafePath& place,
                   int* fd, struct stat* st, bool* examined) {
    if (out) *out = kInvalidFile;
    if (size) *size = 0;
    if (reason) reason->clear();
    if (!out || !path || !*path) {
        say(reason, "no file was named");
        return err::InvalidParameter;
    }
    ErrorCode code = place.open(path, LeafLinks::Keep);
    if (code != err::Success) {
        sayWalk(code, reason);
        return code;
    }
    code = place.openForRead(fd);
    if (code != err::Success) return sayLeaf(place, code, reason);
    *examined = ::fstat(*fd, st) == 0;
    return err::Success;
}

}  // namespace

ErrorCode openTrustedFile(const char* path, std::uint64_t maxBytes, FileHandle* out, std::uint64_t* size,
                          std::string* reason) {
    SafePath place;
    int fd = kInvalidFile;
    struct stat st {};
    bool examined = false;
    ErrorCode code = openLeaf(path, out, size, reason, place, &fd, &st, &examined);
    if (code != err::Success) return code;
    if (!examined) {
        code = fromErrno(errno);
        say(reason, "it cannot be examined");
    } else {
        code = checkStat(st, maxBytes, reason);
    }
    if (code == err::Success) {
        const size_t slash = place.path().find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : place.path().substr(0, slash);
        code = checkFolders(DirectoryAccess::descriptor(place.folder()), folder, reason);
    }
    if (code != err::Success) {
        ::close(fd);
        return code;
    }
    *out = fd;
    if (size) *size = std::uint64_t(st.st_size);
    return err::Success;
}

std::FILE* openTrustedStream(const char* path, std::uint64_t maxBytes, std::string* reason) {
    FileHandle fd = kInvalidFile;
    if (openTrustedFile(path, maxBytes, &fd, nullptr, reason) != err::Success) return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        say(reason, "it cannot be read");
        ::close(fd);
    }
    return file;
}

ErrorCode openTrustedForAppend(const char* path, FileHandle* out, std::string* reason) {
    if (out) *out = kInvalidFile;
    if (reason) reason->clear();
    if (!out || !path || !*path) {
        say(reason, "no file was named");
        return err::InvalidParameter;
    }
    SafePath place;
    ErrorCode code = place.open(path, LeafLinks::Keep);
    if (code != err::Success) {
        sayWalk(code, reason);
        return code;
    }
    int fd;
    do {
        fd = ::openat(DirectoryAccess::descriptor(place.folder()), place.leaf().c_str(),
                      O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        return sayLeaf(place, e == ELOOP ? err::StoppedOnLink : e == ENXIO ? err::BadFileType : fromErrno(e),
                       reason);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        code = fromErrno(errno);
        say(reason, "it cannot be examined");
    } else {
        code = checkStat(st, ~std::uint64_t(0), reason);
    }
    const int status = code == err::Success ? ::fcntl(fd, F_GETFL) : -1;
    if (code == err::Success && (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)) {
        code = fromErrno(errno);
        say(reason, "it cannot be opened");
    }
    if (code != err::Success) {
        ::close(fd);
        return code;
    }
    *out = fd;
    return err::Success;
}

ErrorCode openPlainFile(const char* path, std::uint64_t maxBytes, FileHandle* out, std::uint64_t* size,
                        std::string* reason) {
    SafePath place;
    int fd = kInvalidFile;
    struct stat st {};
    bool examined = false;
    const ErrorCode code = openLeaf(path, out, size, reason, place, &fd, &st, &examined);
    if (code != err::Success) return code;
    if (!examined || !S_ISREG(st.st_mode)) {
        ::close(fd);
        say(reason, "it cannot be examined");
        return err::BadFileType;
    }
    if (std::uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        say(reason, "it is larger than " + sizeText(maxBytes) + " (" + std::to_string(st.st_size) + " bytes)");
        return err::FileTooLarge;
    }
    *out = fd;
    if (size) *size = std::uint64_t(st.st_size);
    return err::Success;
}

ErrorCode openPlainFileBy(HeldFolderWalk& walk, const char* path, std::uint64_t maxBytes, FileHandle* out,
                          FileAttributes* attributes, const SafePath** place, bool* walkedAgain,
                          std::string* reason) {
    *out = kInvalidFile;
    if (place) *place = nullptr;
    if (walkedAgain) *walkedAgain = false;
    if (reason) reason->clear();
    FileAttributes unasked;
    FileAttributes& seenOpen = attributes ? *attributes : unasked;
    if (!path || !*path) {
        say(reason, "no file was named");
        return err::InvalidParameter;
    }
    for (int attempt = 0;; ++attempt) {
        SafePath* at = nullptr;
        bool reused = false;
        ErrorCode code = walk.open(path, &at, &reused);
        // Nothing found through folders held from an earlier name: the
        // folders on the way may have been made anew since.
        const auto again = [&] {
            if (!reused || attempt > 0) return false;
            walk.forget();
            if (walkedAgain) *walkedAgain = true;
            return true;
        };
        if (code != err::Success) {
            if (code == err::PathNotFound && again()) continue;
            sayWalk(code, reason);
            return code;
        }
        const int dirFd = DirectoryAccess::descriptor(at->folder());
        const char* leaf = at->leaf().c_str();
        // The name is looked at first, so a device is never opened at all;
        // what is opened is looked at again, as the name may change between.
        struct stat seen {};
        if (detail::statAt(dirFd, leaf, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && again()) continue;
            return sayLeaf(*at, fromErrno(errno), reason);
        }
        if (!S_ISREG(seen.st_mode))
            return sayLeaf(*at, S_ISLNK(seen.st_mode) ? err::StoppedOnLink : err::BadFileType, reason);
        int fd;
        faults::countOpen();
        do {
            fd = ::openat(dirFd, leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            const int e = errno;
            return sayLeaf(*at, e == ELOOP ? err::StoppedOnLink : fromErrno(e), reason);
        }
        if (handleAttributes(fd, &seenOpen) != err::Success) {
            ::close(fd);
            say(reason, "it cannot be examined");
            return err::BadFileType;
        }
        if (!seenOpen.ownership.regular) {
            ::close(fd);
            return sayLeaf(*at, err::BadFileType, reason);
        }
        if (seenOpen.ownership.size > maxBytes) {
            ::close(fd);
            say(reason, "it is larger than " + sizeText(maxBytes) + " (" + std::to_string(seenOpen.ownership.size) +
                            " bytes)");
            return err::FileTooLarge;
        }
        *out = fd;
        if (place) *place = at;
        return err::Success;
    }
}

std::FILE* openPlainStream(const char* path, std::uint64_t maxBytes, std::string* reason) {
    FileHandle fd = kInvalidFile;
    if (openPlainFile(path, maxBytes, &fd, nullptr, reason) != err::Success) return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        say(reason, "it cannot be read");
        ::close(fd);
    }
    return file;
}

namespace {

constexpr int kMaxInterpreters = 4;

// The real path of an open folder, for messages (the folders of a file a
// link led to are not those of the name); `fallback` when it is unknown.
std::string folderPathOf(int fd, const std::string& fallback) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0 || target[0] != '/') return fallback;
    return std::string(target, size_t(length));
}

// The interpreter a script's "#!" line names and its argument, as the
// kernel reads the line: blanks after "#!", the name up to a blank or the
// line's end, then blanks, and the rest of the line without its trailing
// blanks as one argument. Both empty for a file that is no script.
ErrorCode scriptInterpreter(int fd, std::string* interpreter, std::string* argument) {
    interpreter->clear();
    argument->clear();
    char line[256];
    ssize_t length;
    do {
        length = ::pread(fd, line, sizeof line, 0);
    } while (length < 0 && errno == EINTR);
    if (length < 0) return fromErrno(errno);
    if (length < 2 || line[0] != '#' || line[1] != '!') return err::Success;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    ssize_t at = 2;
    while (at < length && blank(line[at])) ++at;
    const ssize_t start = at;
    while (at < length && !blank(line[at]) && line[at] != '\n' && line[at] != '\0') ++at;
    interpreter->assign(line + start, size_t(at - start));
    while (at < length && blank(line[at])) ++at;
    ssize_t end = at;
    while (end < length && line[end] != '\n' && line[end] != '\0') ++end;
    while (end > at && blank(line[end - 1])) --end;
    argument->assign(line + at, size_t(end - at));
    return err::Success;
}

ErrorCode openProgram(const char* path, int depth, const std::string& searchPath, FileHandle* out,
                      std::string* reason, ProgramCheck* check);

// Checks a program a script has run for it (its interpreter, the program
// of an "env" interpreter) one level below the script. The kernel and env
// open it by its name; a relative one would be looked for in whatever
// folder the program starts in.
ErrorCode checkRunProgram(const std::string& program, int depth, const std::string& searchPath, std::string* why) {
    if (program[0] != '/') {
        *why = "it is not named by a full path";
        return err::AccessDenied;
    }
    if (depth + 1 >= kMaxInterpreters) {
        *why = "scripts lead to scripts more than " + std::to_string(kMaxInterpreters) + " times";
        return err::AccessDenied;
    }
    FileHandle fd = kInvalidFile;
    const ErrorCode code = openProgram(program.c_str(), depth + 1, searchPath, &fd, why, nullptr);
    if (fd != kInvalidFile) ::close(fd);
    return code;
}

// Checks the program an "env" interpreter runs for a script: `argument`
// (the rest of the "#!" line) names it, by a full path or by a name looked
// up in `searchPath` as env looks it up.
ErrorCode checkEnvProgram(const std::string& env, const std::string& argument, int depth,
                          const std::string& searchPath, std::string* reason) {
    // Without a name env is handed the script's own path and runs it as a
    // program: the kernel starts env for it again, and again, for ever.
    if (argument.empty()) {
        say(reason, "its interpreter " + env + " is given no program to run, and would run the script itself "
                    "again without end");
        return err::AccessDenied;
    }
    if (argument[0] == '-' || argument.find_first_of(" \t=") != std::string::npos) {
        say(reason, "its interpreter " + env + " is given \"" + argument +
                        "\", not the name of a program alone, and what that runs is not known");
        return err::AccessDenied;
    }
    std::string program = argument;
    if (argument.find('/') == std::string::npos &&
        findInSearchPath(argument, searchPath, &program) != err::Success) {
        say(reason, "its interpreter " + env + " runs " + argument + ", which no folder of the checked PATH holds");
        return err::AccessDenied;
    }
    std::string why;
    ErrorCode code = checkRunProgram(program, depth, searchPath, &why);
    if (code != err::Success) {
        const std::string found = program == argument ? "" : " (" + program + ")";
        say(reason, "its interpreter " + env + " runs " + argument + found + ", which is refused: " + why);
        // A program that is not there is a refusal here: the script is there.
        if (code == err::FileNotFound || code == err::PathNotFound) code = err::AccessDenied;
    }
    return code;
}

// Checks a script's interpreter (and, for "env", the program it runs).
ErrorCode checkInterpreter(const std::string& interpreter, const std::string& argument, int depth,
                           const std::string& searchPath, std::string* reason) {
    std::string why;
    const ErrorCode code = checkRunProgram(interpreter, depth, searchPath, &why);
    if (code != err::Success) {
        say(reason, "its interpreter " + interpreter + " is refused: " + why);
        return code;
    }
    const size_t slash = interpreter.find_last_of('/');
    if (interpreter.compare(slash + 1, std::string::npos, "env") != 0) return err::Success;
    return checkEnvProgram(interpreter, argument, depth + 1, searchPath, reason);
}

ErrorCode openProgram(const char* path, int depth, const std::string& searchPath, FileHandle* out,
                      std::string* reason, ProgramCheck* check) {
    *out = kInvalidFile;
    if (!path || !*path) {
        say(reason, "no program was named");
        return err::InvalidParameter;
    }
    SafePath place;
    ErrorCode code = place.open(path, LeafLinks::FollowTrusted);
    if (code == err::StoppedOnLink) {
        say(reason, "it or a folder on its path is a symbolic link that is not trusted");
        return code;
    }
    if (code != err::Success) {
        sayWalk(code, reason);
        return code;
    }
    int fd = kInvalidFile;
    code = place.openForRead(&fd);
    if (code != err::Success) return sayLeaf(place, code, reason);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        code = fromErrno(errno);
        say(reason, "it cannot be examined");
    } else {
        code = checkStat(st, ~std::uint64_t(0), reason, false);
    }
    std::string folderPath;
    if (code == err::Success) {
        const int folderFd = DirectoryAccess::descriptor(place.folder());
        const size_t slash = place.path().find_last_of('/');
        const std::string named = slash == std::string::npos ? std::string(".")
                                  : slash == 0               ? std::string("/")
                                                             : place.path().substr(0, slash);
        folderPath = folderPathOf(folderFd, named);
        code = checkFolders(folderFd, folderPath, reason);
    }
    std::string interpreter, argument;
    if (code == err::Success && (code = scriptInterpreter(fd, &interpreter, &argument)) != err::Success)
        say(reason, "it cannot be read");
    if (code == err::Success && !interpreter.empty())
        code = checkInterpreter(interpreter, argument, depth, searchPath, reason);
    if (code != err::Success) {
        ::close(fd);
        return code;
    }
    if (check) {
        check->realPath = (folderPath == "/" ? std::string() : folderPath) + "/" + place.leaf();
        check->script = !interpreter.empty();
    }
    *out = fd;
    return err::Success;
}

}  // namespace

ErrorCode openTrustedProgram(const char* path, FileHandle* out, std::string* reason, ProgramCheck* check) {
    if (reason) reason->clear();
    if (!out) {
        say(reason, "no program was named");
        return err::InvalidParameter;
    }
    const std::string searchPath = check && check->searchPath ? *check->searchPath : processSearchPath();
    return openProgram(path, 0, searchPath, out, reason, check);
}

ErrorCode checkTrustedFolder(const char* path, std::string* reason) {
    if (reason) reason->clear();
    if (!path || !*path) {
        say(reason, "no folder was named");
        return err::InvalidParameter;
    }
    DirectoryHandle folder;
    if (const ErrorCode code = openFolderSafely(path, &folder); code != err::Success) {
        if (code == err::StoppedOnLink)
            say(reason, "it or a folder on its path is a symbolic link that is not trusted");
        else if (code == err::PathNotFound || code == err::FileNotFound)
            say(reason, "it does not exist");
        else if (code == err::Directory)
            say(reason, "it is no folder");
        else
            say(reason, "it cannot be opened (" + std::to_string(code.value()) + ")");
        return code;
    }
    const int fd = DirectoryAccess::descriptor(folder);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        say(reason, "it cannot be examined");
        return fromErrno(errno);
    }
    // Sticky or not: others could add a name to it.
    if (ErrorCode code = checkOwnerAlone(st, reason); code != err::Success) return code;
    return checkFolders(fd, folderPathOf(fd, path), reason);
}

ErrorCode checkTrustedHandle(FileHandle handle, std::uint64_t maxBytes, std::string* reason) {
    if (reason) reason->clear();
    struct stat st {};
    if (handle < 0 || ::fstat(handle, &st) != 0) {
        say(reason, "it cannot be examined");
        return err::InvalidHandle;
    }
    return checkStat(st, maxBytes, reason);
}

ErrorCode openLookedAtFile(const SafePath& at, const EntryStatus& seen, FileHandle* out, FileAttributes* attributes) {
    *out = kInvalidFile;
    if (!at.isOpen()) return err::InvalidHandle;
    if (seen.type != EntryType::Regular) return err::BadFileType;
    int fd;
    faults::countOpen();
    do {
        fd = ::openat(DirectoryAccess::descriptor(at.folder()), at.leaf().c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ELOOP ? err::StoppedOnLink : fromErrno(errno);
    detail::Descriptor held(fd);
    std::uint64_t device = 0, inode = 0;
    if (const ErrorCode looked = handleAttributes(fd, attributes, &device, &inode); looked.failed()) return looked;
    if (!attributes->ownership.regular || device != seen.identity.device || inode != seen.identity.inode)
        return err::BadFileType;
    *out = held.release();
    return err::Success;
}

}  // namespace platform
