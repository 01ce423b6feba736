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
#include "platform/signal_claims.h"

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

// For as long as a read waits, Ctrl+C ends the read instead of the process
// (the waiting poll returns: no restart).
SignalAnswer cancelKeyAnswer(bool restart) {
    SignalAnswer answer;
    answer.kind = SignalAnswer::Kind::Handle;
    answer.handler = onCancelKey;
    answer.restart = restart;
    return answer;
}

// One byte from standard input, waiting also on the wake-up pipe.
ConsoleRead readByte(unsigned char& byte) {
    const int wake = wakeReadEnd();
    // A stop request (platform/program_wait.h) ends a question as Ctrl+C
    // does: the run is to end.
    const int stopWake = stopRequestWakeDescriptor();
    const SignalClaim caught({SIGINT}, cancelKeyAnswer(false));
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

// The settings a key-read session replaced, for its guard: a run ended by
// a signal while a password is read must not leave the terminal without
// echo.
struct termios sessionSaved;
std::atomic<bool> sessionActive{false};

void restoreTerminal(int) {
    if (sessionActive.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &sessionSaved);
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
    SignalAnswer guard;
    guard.kind = SignalAnswer::Kind::GuardEnding;
    guard.handler = restoreTerminal;
    guard_ = std::make_unique<SignalClaim>(std::initializer_list<int>{SIGTERM, SIGHUP, SIGQUIT, SIGABRT}, guard);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0) {
        restore_ = true;
    } else {
        sessionActive.store(false);
        guard_.reset();
    }
}

KeyReadSession::~KeyReadSession() {
    if (!restore_) return;
    struct termios settings {};
    std::memcpy(&settings, saved_, sizeof settings);
    sessionActive.store(false);
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    guard_.reset();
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

CancelKeyHandling::CancelKeyHandling(const SignalAnswer& answer) : claim_({SIGINT}, answer) {}

CancelKeyHandling::~CancelKeyHandling() = default;

namespace {
SignalAnswer ignoredKey() {
    SignalAnswer answer;
    answer.kind = SignalAnswer::Kind::Ignore;
    return answer;
}

// The answer that notes the key, with the wake-up pipe it writes to made
// first.
SignalAnswer notedKey() {
    // Only made here: -1 (no pipe) leaves the key noted without a wake-up.
    (void)wakeReadEnd();
    // The step's own system calls go on after the key.
    return cancelKeyAnswer(true);
}
}  // namespace

CancelKeyIgnored::CancelKeyIgnored() : CancelKeyHandling(ignoredKey()) {}

CancelKeyNoted::CancelKeyNoted() : CancelKeyHandling(notedKey()) {}

bool takeCancelKey() {
    // Asked for every file a run handles: a plain look first, the exchange
    // (a locked instruction) only when a key is pending.
    if (!cancelKeyPending.load(std::memory_order_relaxed) || !cancelKeyPending.exchange(false)) return false;
    drainWakePipe();
    return true;
}

bool cancelKeyNoted() { return answeringSignalHandler(SIGINT) == onCancelKey; }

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
