// Scratch space of a fuzz target in the temporary folder, removed again when
// the target ends.
//
// A fuzz run ends with exit() once its time is up (the sanitizers' reports
// end it too, with the artifact kept beside the corpus), so what a target
// made in the temporary folder goes in an exit handler; a folder left after
// every run would fill /tmp over many runs and could be mistaken for an
// installer's own leftovers.
//
// Targets whose inputs name files that the code under test deletes or
// restores (action logs, backups, journals) shut themselves into a fresh
// folder (chroot, which needs root, in a mount namespace of their own with
// the system's /proc bound in read-only for the sanitizers): every absolute
// path then lands in that folder. The working folder stays outside, so
// libFuzzer's corpus and artifacts still work when they are named by
// relative paths. From inside, the folder is "/" and its /proc is mounted
// until the process ends, so the process that made it forks the fuzzing
// child and removes the folder once the child has ended.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace fuzz_scratch {

inline std::string temporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

// A per-process input file below the temporary folder (`stem`_<pid>.bin),
// removed at exit.
inline const std::string& inputFile(const char* stem) {
    static const std::string path = [stem] {
        std::string made = temporaryFolder() + "/" + stem + "_" + std::to_string(::getpid()) + ".bin";
        static std::string removed;
        removed = made;
        std::atexit([] { ::unlink(removed.c_str()); });
        return made;
    }();
    return path;
}

// The fuzzer's input written whole to inputFile(`stem`); its path, or
// nullptr where it could not be written.
inline const std::string* writtenInput(const char* stem, const uint8_t* data, size_t size) {
    const std::string& path = inputFile(stem);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return nullptr;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written ? &path : nullptr;
}

// Removes everything below the folder open as `folder` (not following
// links), then closes it.
inline void removeContents(int folder) {
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (dirent* entry = ::readdir(listing)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        struct stat info;
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            const int child = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (child >= 0) removeContents(child);
            ::unlinkat(::dirfd(listing), entry->d_name, AT_REMOVEDIR);
        } else {
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

struct Confinement {
    bool confined = false;  // inside the folder (else only the folder exists)
    std::string folder;     // its path as seen from outside
};

namespace detail {
inline pid_t keptChild = 0;

inline void removeFolder(const std::string& path) {
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) removeContents(folder);
    ::rmdir(path.c_str());
}

inline void forwardSignal(int signal) {
    if (keptChild > 0) ::kill(keptChild, signal);
}

// The process that made the folder waits for the fuzzing child, removes the
// folder and ends as the child ended. The child alone enters the folder
// (in a mount namespace of its own), so nothing is mounted there for the
// parent, and the sanitizers' checks at the child's exit still find /proc.
inline void keepFolderUntilChildEnds(const std::string& path) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child <= 0) return;  // the child fuzzes (or no child could be made: fuzz here)
    keptChild = child;
    // Ctrl+C reaches the whole process group; the child ends its run on it.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, forwardSignal);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    removeFolder(path);
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The folder sees the system's /proc (read-only, in a mount namespace of
// this process only): the sanitizers read their own process there.
inline bool bindProc(const std::string& folder) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string proc = folder + "/proc";
    ::mkdir(proc.c_str(), 0555);
    if (::mount("/proc", proc.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
    return ::mount(nullptr, proc.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}
}  // namespace detail

// Makes a fresh folder `<temporary folder>/<prefix>-XXXXXX` with the given
// subfolders (0700), removed when the target ends; with `enter`, and as
// root, shuts the process into it.
inline Confinement makeFolder(const char* prefix, std::initializer_list<const char*> subfolders, bool enter) {
    Confinement result;
    std::string pattern = temporaryFolder() + "/" + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return result;
    result.folder = pattern;
    for (const char* sub : subfolders) ::mkdir((pattern + "/" + sub).c_str(), 0700);
    if (!enter || ::geteuid() != 0) {
        static std::string made;
        made = pattern;
        std::atexit([] { detail::removeFolder(made); });
        return result;
    }
    detail::keepFolderUntilChildEnds(pattern);
    // The working folder stays where it was (outside): see above.
    if (detail::bindProc(pattern) && ::chroot(pattern.c_str()) == 0) result.confined = true;
    return result;
}

}  // namespace fuzz_scratch
