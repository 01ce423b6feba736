#include "platform/process_spawn.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/program_wait.h"
#include "platform/terminal_handover.h"

namespace platform {

namespace {

// The test seam: how long the caller is held after a program's start has
// been confirmed (0: not at all).
std::atomic<unsigned> pauseAfterStartMs{0};

}  // namespace

void setPauseAfterProgramStart(unsigned ms) { pauseAfterStartMs.store(ms); }

namespace {

// The child's side: each step a plain system call. On a failure the
// child's errno goes to the parent through its end of the handshake. It
// execs only once the parent's word comes through it (the parent has
// listed and noted it by then); without the word (the parent died or gave
// up) it ends.
[[noreturn]] void failChild(int handshake) {
    const int code = errno;
    ssize_t ignored = ::write(handshake, &code, sizeof code);
    (void)ignored;
    ::_exit(127);
}

[[noreturn]] void becomeProgram(const SpawnPlan& plan, pid_t parent, int handshake) {
    auto fail = [handshake]() { failChild(handshake); };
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
        got = ::read(handshake, &word, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The handshake closes at the exec (close-on-exec): the parent reads
    // its end then.
    ::execve(plan.file.c_str(), plan.argv.data(), plan.environment.data());
    failChild(handshake);
}

// The parent's word to exec, never a SIGPIPE to the caller when the child
// has gone meanwhile; 0 or the errno.
int sendWord(int handshake) {
    const char word = 1;
    ssize_t sent;
    do {
        sent = ::send(handshake, &word, 1, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == 1 ? 0 : (sent < 0 ? errno : EPIPE);
}

// What the child said before its exec: its errno, or 0 when it said
// nothing (it ran its program, or it ended without a word).
int readChildError(int handshake, bool* said) {
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(handshake, &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    *said = got == ssize_t(sizeof childError);
    return *said ? childError : 0;
}

// Collects a child that never became the program (killed first when it
// may still wait for the word).
void collectFailedChild(pid_t pid, bool kill, bool watched) {
    if (kill) ::kill(pid, SIGKILL);
    siginfo_t info {};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    // Ended, not collected: it is no program of the run's any more.
    if (watched) forgetStartedProgram(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ErrorCode spawnEndingWithCaller(const SpawnPlan& plan, ProcessId* process, std::string* refusal) {
    *process = kNoProcess;
    if (refusal) refusal->clear();
    // One socket pair carries both ways: the parent's word to exec, and
    // the child's errno should its set-up or exec fail. A send to a child
    // that has gone fails with an error, not a signal.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return fromErrno(errno);
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pair[0]);
        becomeProgram(plan, parent, pair[1]);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(pair[1]);
    const int handshake = pair[0];
    if (pid < 0) {
        ::close(handshake);
        return fromErrno(forkError);
    }
    // The group is made on both sides, so that it is there for a signal to
    // it whichever side comes first; the child cannot have exec'd yet.
    if (plan.ownProcessGroup) (void)::setpgid(pid, pid);
    // Listed for the stop handler and noted beside the product's lock
    // before the program runs anything, and given the terminal: then the
    // word to exec.
    std::string why;
    if (!watchStartedProgram(pid, plan.ownProcessGroup, &why)) {
        ::close(handshake);
        collectFailedChild(pid, true, false);
        if (refusal) *refusal = why;
        return err::Busy;
    }
    // A failure is kept for the run's log; the program runs all the same,
    // as it would from the background.
    if (plan.takesTerminal) (void)handTerminalTo(pid);
    const int sendError = sendWord(handshake);
    bool said = false;
    const int childError = readChildError(handshake, &said);
    ::close(handshake);
    if (said || sendError != 0) {
        // The start failed: the child's own reason when it gave one.
        collectFailedChild(pid, !said, true);
        if (!said) return fromErrno(sendError);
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
