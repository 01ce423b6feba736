#include "platform/process_spawn.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/program_wait.h"

namespace platform {

namespace {

// The test seam: how long the caller is held after a program's start has
// been confirmed (0: not at all).
std::atomic<unsigned> pauseAfterStartMs{0};

}  // namespace

void setPauseAfterProgramStart(unsigned ms) { pauseAfterStartMs.store(ms); }

namespace {

// The child's side: each step a plain system call. On a failure the
// child's errno goes to the parent through the report pipe. It execs only
// once the parent's word comes through `go` (the parent has listed and
// noted it by then); without the word (the parent died or gave up) it
// ends.
[[noreturn]] void becomeProgram(const SpawnPlan& plan, pid_t parent, int report, int go) {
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
    // Every signal is still blocked: a stop request passed on meanwhile
    // stays pending and ends the child as the mask opens, before the
    // program's first instruction.
    char word = 0;
    ssize_t got;
    do {
        got = ::read(go, &word, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) ::_exit(127);
    ::close(go);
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
    int go[2];
    if (::pipe2(go, O_CLOEXEC) != 0) {
        const int code = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fromErrno(code);
    }
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::close(go[1]);
        becomeProgram(plan, parent, report[1], go[0]);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(report[1]);
    ::close(go[0]);
    if (pid < 0) {
        ::close(report[0]);
        ::close(go[1]);
        return fromErrno(forkError);
    }
    // The group is made on both sides, so that it is there for a signal to
    // it whichever side comes first; the child cannot have exec'd yet.
    if (plan.ownProcessGroup) (void)::setpgid(pid, pid);
    // Listed for the stop handler and noted beside the product's lock
    // before the program runs anything: then the word to exec.
    watchStartedProgram(pid, plan.ownProcessGroup);
    const char word = 1;
    ssize_t sent;
    do {
        sent = ::write(go[1], &word, 1);
    } while (sent < 0 && errno == EINTR);
    ::close(go[1]);
    // The pipe closes at the exec (close-on-exec): nothing read means the
    // program runs.
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == ssize_t(sizeof childError) || sent != 1) {
        // The start failed: it is no program of the run's any more once
        // collected.
        if (sent != 1) ::kill(pid, SIGKILL);
        int status = 0;
        siginfo_t info {};
        while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        forgetStartedProgram(pid);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (sent != 1) return fromErrno(EPIPE);
        if (childError == ENOENT) return err::FileNotFound;
        if (childError == ENOEXEC) return err::BadExeFormat;
        return fromErrno(childError);
    }
    *process = pid;
    if (const unsigned pause = pauseAfterStartMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    return err::Success;
}

}  // namespace platform
