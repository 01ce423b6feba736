#include "platform/console_input.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/program_wait.h"

namespace platform {

namespace {

std::atomic<bool> interrupted{false};
std::once_flag wakeOnce;
int wakePipe[2] = {-1, -1};

void makeWakePipe() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = -1;
        wakePipe[1] = -1;
    }
}

int wakeReadEnd() {
    std::call_once(wakeOnce, makeWakePipe);
    return wakePipe[0];
}

// Set by the SIGINT handler of a waiting read.
std::atomic<bool> cancelKeyPending{false};

void onCancelKey(int) {
    cancelKeyPending.store(true);
    if (wakePipe[1] >= 0) {
        const char byte = 2;
        ssize_t ignored = ::write(wakePipe[1], &byte, 1);
        (void)ignored;
    }
}

// Empties the wake-up pipe after a Ctrl+C, so that the next read waits
// again (an interruption stays: its flag is checked first).
void drainWakePipe() {
    char bytes[16];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

// For as long as a read waits, Ctrl+C ends the read instead of the process.
class CancelKeyCaught {
public:
    CancelKeyCaught() {
        struct sigaction action {};
        action.sa_handler = onCancelKey;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no restart: the waiting poll returns
        installed_ = sigaction(SIGINT, &action, &previous_) == 0;
    }
    ~CancelKeyCaught() {
        if (installed_) sigaction(SIGINT, &previous_, nullptr);
    }
    CancelKeyCaught(const CancelKeyCaught&) = delete;
    CancelKeyCaught& operator=(const CancelKeyCaught&) = delete;

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

// One byte from standard input, waiting also on the wake-up pipe.
ConsoleRead readByte(unsigned char& byte) {
    const int wake = wakeReadEnd();
    // A stop request (platform/program_wait.h) ends a question as Ctrl+C
    // does: the run is to end.
    const int stopWake = stopRequestWakeDescriptor();
    CancelKeyCaught caught;
    for (;;) {
        if (interrupted.load()) return ConsoleRead::Interrupted;
        if (cancelKeyPending.exchange(false)) {
            drainWakePipe();
            return ConsoleRead::CancelKey;
        }
        if (stopRequestSignal() != 0) return ConsoleRead::CancelKey;
        struct pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}, {stopWake, POLLIN, 0}};
        const int ready = poll(fds, 3, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return ConsoleRead::EndOfInput;
        }
        if (interrupted.load()) return ConsoleRead::Interrupted;
        if (cancelKeyPending.exchange(false)) {
            drainWakePipe();
            return ConsoleRead::CancelKey;
        }
        if (stopRequestSignal() != 0) return ConsoleRead::CancelKey;
        if (fds[0].revents & POLLNVAL) return ConsoleRead::EndOfInput;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1) return ConsoleRead::Ok;
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return ConsoleRead::EndOfInput;
    }
}

static_assert(sizeof(struct termios) <= 256, "terminal settings fit the saved buffer");

// The settings a key-read session replaced, for the signal handlers: a run
// ended by a signal while a password is read must not leave the terminal
// without echo.
struct termios sessionSaved;
std::atomic<bool> sessionActive{false};
constexpr int kRestoringSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction previousActions[sizeof kRestoringSignals / sizeof kRestoringSignals[0]];

void restoreAndReraise(int signal) {
    if (sessionActive.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &sessionSaved);
    // The default action (or the previous handler) ends the process as the
    // signal asked.
    for (size_t i = 0; i < sizeof kRestoringSignals / sizeof kRestoringSignals[0]; ++i)
        if (kRestoringSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    raise(signal);
}

}  // namespace

ConsoleRead readConsoleLine(std::string& line, size_t maxBytes) {
    line.clear();
    bool any = false;
    for (;;) {
        unsigned char byte = 0;
        const ConsoleRead result = readByte(byte);
        if (result == ConsoleRead::Interrupted || result == ConsoleRead::CancelKey) return result;
        if (result == ConsoleRead::EndOfInput) return any ? ConsoleRead::Ok : ConsoleRead::EndOfInput;
        any = true;
        if (byte == '\n') break;
        if (line.size() < maxBytes) line.push_back(char(byte));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ConsoleRead::Ok;
}

ConsoleRead readConsoleKey(int& key) {
    unsigned char byte = 0;
    const ConsoleRead result = readByte(byte);
    if (result == ConsoleRead::Ok) key = byte;
    return result;
}

KeyReadSession::KeyReadSession() {
    struct termios settings {};
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &settings) != 0) return;
    std::memcpy(saved_, &settings, sizeof settings);
    settings.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    std::memcpy(&sessionSaved, saved_, sizeof sessionSaved);
    sessionActive.store(true);
    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kRestoringSignals / sizeof kRestoringSignals[0]; ++i)
        sigaction(kRestoringSignals[i], &action, &previousActions[i]);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0) {
        restore_ = true;
    } else {
        sessionActive.store(false);
        for (size_t i = 0; i < sizeof kRestoringSignals / sizeof kRestoringSignals[0]; ++i)
            sigaction(kRestoringSignals[i], &previousActions[i], nullptr);
    }
}

KeyReadSession::~KeyReadSession() {
    if (!restore_) return;
    struct termios settings {};
    std::memcpy(&settings, saved_, sizeof settings);
    sessionActive.store(false);
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    for (size_t i = 0; i < sizeof kRestoringSignals / sizeof kRestoringSignals[0]; ++i)
        sigaction(kRestoringSignals[i], &previousActions[i], nullptr);
}

void interruptConsoleInput() {
    const int readEnd = wakeReadEnd();
    (void)readEnd;
    if (interrupted.exchange(true)) return;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        ssize_t ignored = ::write(wakePipe[1], &byte, 1);
        (void)ignored;
    }
    closeStandardInput();
}

bool consoleInputInterrupted() { return interrupted.load(); }

static_assert(sizeof(struct sigaction) <= 256, "a signal action fits the saved buffer");

CancelKeyHandling::CancelKeyHandling(void (*handler)(int), bool restart) {
    struct sigaction action {}, previous {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restart ? SA_RESTART : 0;
    if (sigaction(SIGINT, &action, &previous) != 0) return;
    std::memcpy(saved_, &previous, sizeof previous);
    restore_ = true;
}

CancelKeyHandling::~CancelKeyHandling() {
    if (!restore_) return;
    struct sigaction previous {};
    std::memcpy(&previous, saved_, sizeof previous);
    sigaction(SIGINT, &previous, nullptr);
}

CancelKeyIgnored::CancelKeyIgnored() : CancelKeyHandling(SIG_IGN, false) {}

namespace {
// The handler that notes the key, with the wake-up pipe it writes to made
// first.
void (*notingHandler())(int) {
    // Only made here: -1 (no pipe) leaves the key noted without a wake-up.
    (void)wakeReadEnd();
    return onCancelKey;
}
}  // namespace

// The step's own system calls go on after the key.
CancelKeyNoted::CancelKeyNoted() : CancelKeyHandling(notingHandler(), true) {}

bool takeCancelKey() {
    // Asked for every file a run handles: a plain look first, the exchange
    // (a locked instruction) only when a key is pending.
    if (!cancelKeyPending.load(std::memory_order_relaxed) || !cancelKeyPending.exchange(false)) return false;
    drainWakePipe();
    return true;
}

bool cancelKeyNoted() {
    struct sigaction current {};
    return sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == onCancelKey;
}

int cancelKeyWakeDescriptor() { return wakeReadEnd(); }

// The flags say what the bytes meant (a pending key, an interruption):
// emptying the pipe loses nothing a read looks for.
void settleCancelKeyWake() { drainWakePipe(); }

void closeStandardInput() {
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0) {
        ::close(STDIN_FILENO);
        return;
    }
    if (null == STDIN_FILENO) {
        ::fcntl(STDIN_FILENO, F_SETFD, 0);
    } else {
        // dup2 clears close-on-exec on the copy: children get the null
        // device as their standard input, as they would have the console.
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
}

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
