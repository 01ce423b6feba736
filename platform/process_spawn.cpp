#include "platform/process_spawn.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// The child's side: each step a plain system call. On a failure the
// child's errno goes to the parent through the report pipe.
[[noreturn]] void becomeProgram(const SpawnPlan& plan, pid_t parent, int report) {
    auto fail = [report]() {
        const int code = errno;
        ssize_t ignored = ::write(report, &code, sizeof code);
        (void)ignored;
        ::_exit(127);
    };
    // Default handling for every signal, then nothing blocked (the parent
    // blocked all around the fork, so no handler of its ran here).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &fallback, nullptr);
    if (plan.ownProcessGroup && ::setpgid(0, 0) != 0) fail();
    // Killed when the thread that started it ends: a run killed at once
    // (kill -9) takes its program with it. A parent that died before the
    // call left this child to another parent already, which the call cannot
    // tell: the parent's id says it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
    if (::getppid() != parent) ::_exit(127);
    for (int target = 0; target < 3; ++target) {
        const int from = plan.redirect[target];
        if (from >= 0) {
            if (from == target) {
                if (::fcntl(target, F_SETFD, 0) != 0) fail();
            } else if (::dup2(from, target) < 0) {
                fail();
            }
        } else if (from == kNullDevice) {
            const int null = ::open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
            if (null < 0) fail();
            if (null != target) {
                if (::dup2(null, target) < 0) fail();
                ::close(null);
            }
        }
    }
    for (int kept : plan.keptHandles)
        if (kept >= 0 && ::fcntl(kept, F_SETFD, 0) != 0) fail();
    if (!plan.workingDirectory.empty() && ::chdir(plan.workingDirectory.c_str()) != 0) fail();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.file.c_str(), plan.argv.data(), plan.environment.data());
    fail();
    ::_exit(127);
}

}  // namespace

ErrorCode spawnEndingWithCaller(const SpawnPlan& plan, ProcessId* process) {
    *process = kNoProcess;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return fromErrno(errno);
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        becomeProgram(plan, parent, report[1]);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return fromErrno(forkError);
    }
    // The pipe closes at the exec (close-on-exec): nothing read means the
    // program runs.
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == ssize_t(sizeof childError)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (childError == ENOENT) return err::FileNotFound;
        if (childError == ENOEXEC) return err::BadExeFormat;
        return fromErrno(childError);
    }
    *process = pid;
    return err::Success;
}

}  // namespace platform
