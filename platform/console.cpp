/*
 * Emulates a console's text attributes and window size on a terminal descriptor. Setting
 * attributes turns them into an escape sequence, sends it through the same write loop as ordinary
 * text and then remembers the value, which the buffer query later hands back. The colour switch is
 * separate: nothing here consults it before writing a sequence, so callers ask it themselves.
 */
#include "platform/console.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/environment.h"

namespace platform {

namespace {

// Attributes last set on the process's terminal. One terminal per process is
// what the console front end uses; it prints from one thread.
ConsoleAttributes currentAttributes = kDefaultConsoleAttributes;

// Windows colour bits (blue 1, green 2, red 4) to the ANSI colour number
// (red 1, green 2, blue 4).
int ansiColour(unsigned bits) { return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0); }

}  // namespace

ConsoleHandle standardOutputHandle() { return consoleHandleFor(STDOUT_FILENO); }

ConsoleHandle consoleHandleFor(int fd) {
    ConsoleHandle handle;
    // F_GETFD only probes whether the descriptor is open; a closed one leaves the handle at -1, so
    // valid() is false.
    if (fd >= 0 && fcntl(fd, F_GETFD) != -1) handle.fd = fd;
    return handle;
}

bool isConsole(ConsoleHandle handle) { return handle.valid() && isatty(handle.fd) == 1; }

ErrorCode getConsoleScreenBufferInfo(ConsoleHandle handle, ConsoleScreenBufferInfo& info) {
    if (!isConsole(handle)) return err::InvalidHandle;
    struct winsize size {};
    if (ioctl(handle.fd, TIOCGWINSZ, &size) != 0) return err::InvalidHandle;
    info.attributes = currentAttributes;
    info.window.left = 0;
    info.window.top = 0;
    // The edges are inclusive, so 80 columns give right = 79; a terminal reporting size 0 gives 0
    // rather than -1.
    info.window.right = int16_t(size.ws_col > 0 ? size.ws_col - 1 : 0);
    info.window.bottom = int16_t(size.ws_row > 0 ? size.ws_row - 1 : 0);
    return err::Success;
}

ErrorCode setConsoleTextAttribute(ConsoleHandle handle, ConsoleAttributes attributes) {
    if (!isConsole(handle)) return err::InvalidHandle;
    const std::string sequence = ansiSequenceForAttributes(attributes);
    const ErrorCode result = writeConsoleText(handle, sequence.data(), sequence.size());
    // Remembered only once the whole sequence is written, so after a failure the query still
    // reports the earlier attributes.
    if (result == err::Success) currentAttributes = attributes;
    return result;
}

ErrorCode writeConsoleText(ConsoleHandle handle, const char* text, size_t length) {
    if (!handle.valid()) return err::InvalidHandle;
    while (length > 0) {
        const ssize_t written = ::write(handle.fd, text, length);
        if (written < 0) {
            // Nothing was written in this case, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return fromErrno(errno);
        }
        text += written;
        length -= size_t(written);
    }
    return err::Success;
}

std::string ansiSequenceForAttributes(ConsoleAttributes attributes) {
    if (attributes == kDefaultConsoleAttributes) return "\x1b[0m";
    // The leading 0 resets first, so a colour left out below falls back to the default instead of
    // keeping the previous one. Example: 0x1C has foreground 12 (90 + 1) and background 1 (40 +
    // 4), giving "\x1b[0;91;44m".
    std::string sequence = "\x1b[0";
    const unsigned foreground = attributes & 0x0F;
    const unsigned background = (attributes >> 4) & 0x0F;
    if (foreground != 0x07) {
        const int base = (foreground & 8) ? 90 : 30;
        sequence += ';';
        sequence += std::to_string(base + ansiColour(foreground));
    }
    if (background != 0) {
        const int base = (background & 8) ? 100 : 40;
        sequence += ';';
        sequence += std::to_string(base + ansiColour(background));
    }
    sequence += 'm';
    return sequence;
}

bool consoleColoursEnabled() {
    const auto variable = environment::get("NORDA_INSTALLER_COLOR_OUTPUT");
    if (!variable) return true;
    const char* value = variable->c_str();
    // "%i": optional blanks and sign, then decimal, octal after "0" or
    // hexadecimal after "0x"; what follows the number is ignored.
    char* end = nullptr;
    const long parsed = std::strtol(value, &end, 0);
    // Text without a leading number, such as "off" or an empty value, leaves end at value and
    // keeps colours on; "0x0" turns them off.
    return end == value || parsed != 0;
}

}  // namespace platform
