// Writes that fail midway, for tests of what a failed write leaves behind:
// a small tmpfs mounted over a folder that runs full (needs root and the
// right to mount), or else a file-size limit in a forked child, under which
// a write past the limit fails (SIGXFSZ is ignored there).
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class SmallFileSystem {
public:
    SmallFileSystem(const std::string& dir, unsigned kilobytes) : dir_(dir) {
        ::mkdir(dir.c_str(), 0755);
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

// Runs `body` in a forked child whose files may not grow past `bytes`; the
// child's exit code is body's result (-1 when the child did not end
// normally).
inline int runWithFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
