#include "platform/console_input.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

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

// One byte from standard input, waiting also on the wake-up pipe.
ConsoleRead readByte(unsigned char& byte) {
    const int wake = wakeReadEnd();
    for (;;) {
        if (interrupted.load()) return ConsoleRead::Interrupted;
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = poll(fds, wake >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return ConsoleRead::EndOfInput;
        }
        if (interrupted.load()) return ConsoleRead::Interrupted;
        if (fds[0].revents & POLLNVAL) return ConsoleRead::EndOfInput;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1) return ConsoleRead::Ok;
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return ConsoleRead::EndOfInput;
    }
}

static_assert(sizeof(struct termios) <= 256, "terminal settings fit the saved buffer");

}  // namespace

ConsoleRead readConsoleLine(std::string& line, size_t maxBytes) {
    line.clear();
    bool any = false;
    for (;;) {
        unsigned char byte = 0;
        const ConsoleRead result = readByte(byte);
        if (result == ConsoleRead::Interrupted) return result;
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
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0) restore_ = true;
}

KeyReadSession::~KeyReadSession() {
    if (!restore_) return;
    struct termios settings {};
    std::memcpy(&settings, saved_, sizeof settings);
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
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
