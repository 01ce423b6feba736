#include "platform/process.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/environment.h"

namespace platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> splitCommandLine(const char* commandLine) {
    std::vector<std::string> arguments;
    if (!commandLine) return arguments;
    const char* p = commandLine;
    while (isBlank(*p)) ++p;
    if (!*p) return arguments;

    // The program name: no escapes, a quote only groups.
    std::string program;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') program += *p++;
        if (*p == '"') ++p;
    } else {
        while (*p && !isBlank(*p)) program += *p++;
    }
    arguments.push_back(program);

    for (;;) {
        while (isBlank(*p)) ++p;
        if (!*p) break;
        std::string argument;
        bool quoted = false;
        while (*p && (quoted || !isBlank(*p))) {
            if (*p == '\\') {
                size_t slashes = 0;
                while (*p == '\\') {
                    ++slashes;
                    ++p;
                }
                if (*p == '"') {
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        argument += '"';
                        ++p;
                    }
                } else {
                    argument.append(slashes, '\\');
                }
            } else if (*p == '"') {
                if (quoted && p[1] == '"') {
                    argument += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                argument += *p++;
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

ErrorCode startProcess(const StartInfo& info, ProcessId* process) {
    *process = kNoProcess;
    if (info.arguments.empty() || info.arguments[0].empty()) return err::InvalidParameter;
    // The program is a path: a backslash in it (a command written on
    // Windows) is a separator. The other arguments are passed untouched.
    std::string program = info.arguments[0];
    for (char& c : program)
        if (c == '\\') c = '/';
    std::vector<char*> argv;
    argv.reserve(info.arguments.size() + 1);
    argv.push_back(program.data());
    for (size_t i = 1; i < info.arguments.size(); ++i) argv.push_back(const_cast<char*>(info.arguments[i].c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int e = ::posix_spawn_file_actions_init(&actions)) return fromErrno(e);
    int failure = 0;
    const int redirect[3] = {info.standardInput, info.standardOutput, info.standardError};
    for (int target = 0; target < 3 && !failure; ++target) {
        if (redirect[target] >= 0) failure = ::posix_spawn_file_actions_adddup2(&actions, redirect[target], target);
    }
    if (!failure && !info.workingDirectory.empty())
        failure = ::posix_spawn_file_actions_addchdir_np(&actions, info.workingDirectory.c_str());

    posix_spawnattr_t attributes;
    bool haveAttributes = false;
    if (!failure) {
        failure = ::posix_spawnattr_init(&attributes);
        haveAttributes = failure == 0;
    }
    if (!failure) {
        // The child starts with default signal handling and no blocked signals.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        failure = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    // The child gets a copy taken under the environment's lock: another
    // thread may be setting a variable while this one starts a process.
    std::vector<std::string> environmentEntries = environment::snapshot();
    std::vector<char*> childEnvironment;
    childEnvironment.reserve(environmentEntries.size() + 1);
    for (std::string& entry : environmentEntries) childEnvironment.push_back(entry.data());
    childEnvironment.push_back(nullptr);
    pid_t pid = -1;
    if (!failure)
        failure = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), childEnvironment.data());
    if (haveAttributes) ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failure) {
        if (failure == ENOENT) return err::FileNotFound;
        return fromErrno(failure);
    }
    *process = pid;
    return err::Success;
}

ErrorCode waitProcess(ProcessId process, std::uint32_t* exitCode) {
    *exitCode = 0;
    if (process <= 0) return err::InvalidHandle;
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(process, &status, 0);
        if (r == process) break;
        if (r < 0 && errno == EINTR) continue;
        return r < 0 && errno == ECHILD ? err::InvalidHandle : fromErrno(errno);
    }
    if (WIFEXITED(status)) *exitCode = std::uint32_t(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) *exitCode = 128u + std::uint32_t(WTERMSIG(status));
    return err::Success;
}

ErrorCode createPipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) return fromErrno(errno);
    return err::Success;
}

ErrorCode closeDescriptor(int fd) {
    if (fd < 0) return err::InvalidHandle;
    if (::close(fd) != 0 && errno != EINTR) return fromErrno(errno);
    return err::Success;
}

}  // namespace platform
