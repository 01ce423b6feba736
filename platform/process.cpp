#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/fault_injection.h"
#include "platform/process_spawn.h"
#include "platform/terminal_handover.h"
#include "platform/program_wait.h"
#include "platform/search_path.h"
#include "platform/trusted_file.h"
#include "platform/status_calls.h"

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

    // The program name: no escapes; a quote only opens or closes a quoted
    // part, which may sit anywhere in the name ("a b"c is `a bc`).
    std::string program;
    bool quotedName = false;
    while (*p && (quotedName || !isBlank(*p))) {
        if (*p == '"') quotedName = !quotedName;
        else program += *p;
        ++p;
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

namespace {

// The file to run: a name with a separator as given, a bare name from the
// caller's PATH as platform/search_path.h checks it.
ErrorCode resolveProgram(const std::string& program, std::string* path) {
    if (program.find('/') != std::string::npos) {
        *path = program;
        return err::Success;
    }
    return findInSearchPath(program, processSearchPath(), path);
}

// The fork-and-exec start of a program that dies with its caller: the
// same streams, handles, folder, group and environment as the spawn below.
ErrorCode startEndingWithCaller(const StartInfo& info, const std::string& file, const std::vector<char*>& argv,
                                const std::vector<char*>& environment, int input, bool keepHandle,
                                ProcessId* process, std::string* refusal) {
    SpawnPlan plan;
    plan.file = file;
    plan.argv = argv;
    plan.redirect[0] = input;
    plan.redirect[1] = info.standardOutput;
    plan.redirect[2] = info.standardError;
    plan.keptHandles[0] = keepHandle ? info.programHandle : -1;
    plan.keptHandles[1] = info.inheritedHandle;
    plan.workingDirectory = info.workingDirectory;
    plan.ownProcessGroup = info.ownProcessGroup;
    plan.takesTerminal = info.takesTerminal && info.ownProcessGroup;
    plan.environment = environment;
    return spawnEndingWithCaller(plan, process, refusal);
}

}  // namespace

ErrorCode startProcess(const StartInfo& info, ProcessId* process, std::string* refusal) {
    *process = kNoProcess;
    if (refusal) refusal->clear();
    if (info.arguments.empty() || info.arguments[0].empty()) return err::InvalidParameter;
    if (ErrorCode injected = 0; faults::shouldFail(faults::ProcessStart, &injected)) return injected;
    // The program is a path: a backslash in it (a command written on
    // Windows) is a separator. The other arguments are passed untouched.
    std::string program = info.arguments[0];
    for (char& c : program)
        if (c == '\\') c = '/';
    std::string file;
    // A script's interpreter opens the script by the descriptor's name
    // after the exec, when a close-on-exec descriptor is gone already.
    bool keepHandle = false;
    if (info.programHandle >= 0) {
        // The kernel runs the file the handle is open on; the spawned child
        // has its own copy of the handle until the program replaces it.
        struct stat st;
        if (::fstat(info.programHandle, &st) != 0) return err::InvalidHandle;
        if (!S_ISREG(st.st_mode)) return err::AccessDenied;
        file = "/proc/self/fd/" + std::to_string(info.programHandle);
        char start[2] = {};
        ssize_t got;
        do {
            got = ::pread(info.programHandle, start, sizeof start, 0);
        } while (got < 0 && errno == EINTR);
        keepHandle = got == 2 && start[0] == '#' && start[1] == '!';
    } else if (ErrorCode found = resolveProgram(program, &file); found != err::Success) {
        return found;
    }
    if (!info.workingDirectory.empty()) {
        struct stat st;
        if (detail::statPath(info.workingDirectory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return err::Directory;
    }
    std::vector<char*> argv;
    argv.reserve(info.arguments.size() + 1);
    argv.push_back(program.data());
    for (size_t i = 1; i < info.arguments.size(); ++i) argv.push_back(const_cast<char*>(info.arguments[i].c_str()));
    argv.push_back(nullptr);
    int input = info.standardInput;
    // The terminal stays the program's input only when the program gets
    // the terminal.
    if (info.ownProcessGroup && input == -1 && ::isatty(STDIN_FILENO) &&
        !(info.takesTerminal && info.endsWithCaller && callerHasTerminal()))
        input = kNullDevice;
    // The child gets a copy taken under the environment's lock: another
    // thread may be setting a variable while this one starts a process.
    std::vector<std::string> environmentEntries = info.ownEnvironment ? info.environment : environment::snapshot();
    checkSearchPathEntry(environmentEntries);
    std::vector<char*> childEnvironment;
    childEnvironment.reserve(environmentEntries.size() + 1);
    for (std::string& entry : environmentEntries) childEnvironment.push_back(entry.data());
    childEnvironment.push_back(nullptr);
    if (info.endsWithCaller)
        return startEndingWithCaller(info, file, argv, childEnvironment, input, keepHandle, process, refusal);

    posix_spawn_file_actions_t actions;
    if (int e = ::posix_spawn_file_actions_init(&actions)) return fromErrno(e);
    int failure = 0;
    const int redirect[3] = {input, info.standardOutput, info.standardError};
    for (int target = 0; target < 3 && !failure; ++target) {
        if (redirect[target] >= 0) {
            failure = ::posix_spawn_file_actions_adddup2(&actions, redirect[target], target);
        } else if (redirect[target] == kNullDevice) {
            const int mode = target == 0 ? O_RDONLY : O_WRONLY;
            failure = ::posix_spawn_file_actions_addopen(&actions, target, "/dev/null", mode, 0);
        }
    }
    // A dup onto itself clears close-on-exec in the child only.
    if (!failure && keepHandle)
        failure = ::posix_spawn_file_actions_adddup2(&actions, info.programHandle, info.programHandle);
    // Duplicated onto itself, a descriptor loses its close-on-exec flag in
    // the new program only.
    if (!failure && info.inheritedHandle >= 0)
        failure = ::posix_spawn_file_actions_adddup2(&actions, info.inheritedHandle, info.inheritedHandle);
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
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (info.ownProcessGroup) {
            // Group 0: a new group led by the child, made before it runs.
            flags |= POSIX_SPAWN_SETPGROUP;
            failure = ::posix_spawnattr_setpgroup(&attributes, 0);
        }
        if (!failure) failure = ::posix_spawnattr_setflags(&attributes, flags);
    }
    pid_t pid = -1;
    // posix_spawn, never a variant that hands a file without a "#!" line to
    // a shell: such a file fails to start.
    if (!failure)
        failure = ::posix_spawn(&pid, file.c_str(), &actions, &attributes, argv.data(), childEnvironment.data());
    if (haveAttributes) ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failure) {
        if (failure == ENOENT) return err::FileNotFound;
        if (failure == ENOEXEC) return err::BadExeFormat;
        return fromErrno(failure);
    }
    *process = pid;
    return err::Success;
}

ErrorCode startTrustedProcess(const StartInfo& info, ProcessId* process, std::string* refusal) {
    *process = kNoProcess;
    if (refusal) refusal->clear();
    if (info.arguments.empty() || info.arguments[0].empty()) return err::InvalidParameter;
    std::string program = info.arguments[0];
    for (char& c : program)
        if (c == '\\') c = '/';
    std::string path;
    // A program that is not there is the start's failure, as startProcess
    // reports it; *refusal is for a program that is there and is refused.
    if (ErrorCode found = resolveProgram(program, &path); found != err::Success) return found;
    FileHandle checked = kInvalidFile;
    std::string why;
    // "#!/usr/bin/env NAME" finds NAME in the PATH the program gets.
    const std::string searchPath = info.ownEnvironment ? searchPathOf(info.environment) : processSearchPath();
    ProgramCheck check;
    check.searchPath = &searchPath;
    ErrorCode code = openTrustedProgram(path.c_str(), &checked, &why, &check);
    if (code == err::Success && info.programHandle >= 0) {
        struct stat given {}, opened {};
        if (::fstat(info.programHandle, &given) != 0 || ::fstat(checked, &opened) != 0 ||
            given.st_dev != opened.st_dev || given.st_ino != opened.st_ino) {
            why = "its name no longer leads to the file that was made";
            code = err::AccessDenied;
        }
    }
    if (code != err::Success) {
        if (checked != kInvalidFile) ::close(checked);
        // A missing program (or folder on its way) is FileNotFound, as the
        // start itself reports it.
        if (code == err::FileNotFound || code == err::PathNotFound) return err::FileNotFound;
        if (refusal) *refusal = why;
        return code;
    }
    StartInfo fromChecked = info;
    fromChecked.programHandle = checked;
    if (check.script) {
        // A script runs by the path where the check found it: nobody but
        // root can change what stands there, and its interpreter gets that
        // path as $0 (from the descriptor it would get "/proc/self/fd/N"),
        // so the script finds the files beside it.
        fromChecked.programHandle = -1;
        fromChecked.arguments[0] = check.realPath;
    }
    code = startProcess(fromChecked, process, refusal);
    ::close(checked);
    return code;
}

namespace {

// Collects the process once it has ended (`block`: waits for that): 1
// collected, 0 still running, -1 with errno set. A program watched from its
// start (platform/program_wait.h) is let go between its end and its
// collection, while its id is still its own.
int collect(ProcessId process, int* status, bool block) {
    siginfo_t info {};
    if (::waitid(P_PID, id_t(process), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) != 0) return -1;
    if (info.si_pid != process) return 0;
    forgetStartedProgram(process);
    for (;;) {
        const pid_t r = ::waitpid(process, status, 0);
        if (r == process) return 1;
        if (r < 0 && errno != EINTR) return -1;
    }
}

}  // namespace

ErrorCode waitProcessEnd(ProcessId process, ProcessEnd* end) {
    *end = ProcessEnd{};
    if (process <= 0) return err::InvalidHandle;
    int status = 0;
    for (;;) {
        if (collect(process, &status, true) == 1) break;
        if (errno == EINTR) continue;
        return errno == ECHILD ? err::InvalidHandle : fromErrno(errno);
    }
    if (WIFEXITED(status)) {
        end->exitCode = std::uint32_t(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        end->signal = WTERMSIG(status);
        end->exitCode = 128u + std::uint32_t(end->signal);
    }
    return err::Success;
}

std::string signalText(int signal) {
    const char* description = ::sigdescr_np(signal);
    return "signal " + std::to_string(signal) + " (" + (description ? description : "unknown signal") + ")";
}

ErrorCode waitProcess(ProcessId process, std::uint32_t* exitCode) {
    ProcessEnd end;
    const ErrorCode code = waitProcessEnd(process, &end);
    *exitCode = end.exitCode;
    return code;
}

ErrorCode waitProcessFor(ProcessId process, std::uint32_t timeoutMs, std::uint32_t* exitCode) {
    *exitCode = 0;
    if (process <= 0) return err::InvalidHandle;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // Short naps first: most waits here are for programs that are just
    // ending.
    std::uint32_t napMs = 1;
    for (;;) {
        const int r = collect(process, &status, false);
        if (r == 1) break;
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno == ECHILD ? err::InvalidHandle : fromErrno(errno);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return err::WaitTimeout;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(napMs, left + 1)));
        if (napMs < 10) ++napMs;
    }
    if (WIFEXITED(status)) *exitCode = std::uint32_t(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) *exitCode = 128u + std::uint32_t(WTERMSIG(status));
    return err::Success;
}

void releaseProcess(ProcessId process) {
    if (process <= 0) return;
    try {
        std::thread([process] {
            int status = 0;
            while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread to spare: the process is collected when ours ends.
    }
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
