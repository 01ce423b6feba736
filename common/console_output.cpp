/*
 * Prints text that carries colour sequences to a console target, or strips the sequences when
 * colours are off. consolePrintf formats into one buffer and hands it to tutils_cprint, which
 * notes the current attributes, checks the handle and picks printPlain or printColoured.
 * printColoured cuts the text at its sequences and passes each piece with its sequence to
 * writeColoured, which writes first and changes the colour second. The saved attributes travel
 * along this path, so that colours are laid over the old background and the old look returns at
 * the end.
 */
#include "common/console_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/memory.h"
#include "platform/console.h"

namespace {

constexpr char kEscape = '\x1b';
// Cannot collide with a colour, since the colours in the table use only the low four bits.
// writeColoured swaps it for the saved attributes, so a target never receives it.
constexpr uint16_t kResetAttributes = 0xFFFF;  // marks the reset entry

struct ColourEntry {
    const char* sequence;
    uint16_t attributes;
};

// Looked up in this order; the first entry that is a prefix of a sequence
// decides.
const ColourEntry kColours[] = {
    {"\x1b[0;31m", 0x4},  // red
    {"\x1b[0;32m", 0x2},  // green
    {"\x1b[0;33m", 0x6},  // red and green
    {"\x1b[0;34m", 0x3},  // green and blue
    {"\x1b[1;34m", 0xB},  // intensity, green and blue
    {"\x1b[0;35m", 0x5},  // red and blue
    {"\x1b[0m", kResetAttributes},
};

class StandardOutput final : public ConsoleTarget {
public:
    bool valid() override { return platform::standardOutputHandle().valid(); }
    bool readAttributes(uint16_t& attributes) override {
        platform::ConsoleScreenBufferInfo info;
        if (platform::getConsoleScreenBufferInfo(platform::standardOutputHandle(), info) != platform::err::Success)
            return false;
        attributes = info.attributes;
        return true;
    }
    void write(const char* text, size_t length) override {
        // Text printed through the C runtime before must come first.
        std::fflush(stdout);
        // Console output reports no failures (common/log_console.h): there is nowhere else to say it.
        (void)platform::writeConsoleText(platform::standardOutputHandle(), text, length);
    }
    void setAttributes(uint16_t attributes) override {
        // Text still buffered in the C runtime would otherwise come out in the new colour.
        std::fflush(stdout);
        // A colour that does not take changes no text.
        (void)platform::setConsoleTextAttribute(platform::standardOutputHandle(), attributes);
    }
    void reportError(const char* message) override {
        std::fputs(message, stdout);
        std::fflush(stdout);
    }
};

// Collects the kept bytes in one buffer, so the target gets a single write. Bytes are only
// dropped, so length + 1 is enough room. When memory runs out nothing is printed.
void printPlain(ConsoleTarget& target, const char* text) {
    // Everything from an ESC up to and including the next "m" goes.
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(memAlloc(length + 1));
    if (!copy) return;
    size_t used = 0;
    for (const char* p = text; *p;) {
        if (*p == kEscape) {
            const char* m = std::strchr(p, 'm');
            // An ESC with no "m" after it drops the rest of the text.
            if (!m) break;
            p = m + 1;
            continue;
        }
        copy[used++] = *p++;
    }
    if (used) target.write(copy, used);
    memFree(copy);
}

// `pending` marks the first byte not yet written and `p` scans ahead of it. Plain text is not
// copied: it is written straight from `text` once a sequence completes or the scan ends.
void printColoured(ConsoleTarget& target, const char* text, const SavedConsoleState& saved) {
    char sequence[64];
    size_t sequenceLength = 0;
    bool inSequence = false;
    const char* pending = text;
    const char* p = text;
    for (; *p; ++p) {
        if (!inSequence) {
            if (*p == kEscape) {
                inSequence = true;
                sequence[0] = kEscape;
                sequenceLength = 1;
            }
            continue;
        }
        // One byte stays free for the terminator. The check runs before *p is stored, so after the
        // break p - sequenceLength still points at the ESC.
        if (sequenceLength >= sizeof(sequence) - 1) {
            target.reportError("tutils_cprint: Incorrect ESC length!\n");
            break;
        }
        sequence[sequenceLength++] = *p;
        if (*p == 'm') {
            sequence[sequenceLength] = '\0';
            // sequenceLength already counts the "m" at p: a 7-byte sequence whose "m" is at index
            // 9 starts at 10 - 7 = 3.
            const char* sequenceStart = p + 1 - sequenceLength;
            writeColoured(target, pending, size_t(sequenceStart - pending), sequence, saved);
            pending = p + 1;
            inSequence = false;
        }
    }
    // The pending text ends where an unfinished sequence began.
    const char* pendingEnd = inSequence ? p - sequenceLength : p;
    if (pendingEnd > pending) target.write(pending, size_t(pendingEnd - pending));
}

}  // namespace

ConsoleTarget& standardOutputTarget() {
    static StandardOutput target;
    return target;
}

void writeColoured(ConsoleTarget& target, const char* text, size_t length, const char* sequence,
                   const SavedConsoleState& saved) {
    if (text && length) target.write(text, length);
    if (!sequence) return;
    for (const ColourEntry& entry : kColours) {
        // Each entry ends in "m", so the reset entry does not match the start of a longer sequence
        // such as ESC[0;31m.
        if (std::strncmp(sequence, entry.sequence, std::strlen(entry.sequence)) != 0) continue;
        if (entry.attributes == kResetAttributes)
            target.setAttributes(saved.attributes);
        else
            target.setAttributes(uint16_t(entry.attributes | saved.background));
        return;
    }
}

void tutils_cprint(bool useColours, const char* text) { tutils_cprint(standardOutputTarget(), useColours, text); }

void tutils_cprint(ConsoleTarget& target, bool useColours, const char* text) {
    if (!text || !*text) return;
    SavedConsoleState saved;
    uint16_t attributes = 0;
    // When the read fails, the defaults of SavedConsoleState stand in and the print goes on.
    if (target.readAttributes(attributes)) {
        saved.attributes = attributes;
        // Bits 4 to 7 are the background. With attributes 0x1F this keeps 0x10, red then becomes
        // 0x14, and the end of the print sets 0x1F again.
        saved.background = uint16_t(attributes & 0xF0);
    }
    if (!target.valid()) {
        target.reportError("tutils_cprint: Invalid handle!\n");
        return;
    }
    if (!useColours) {
        printPlain(target, text);
        return;
    }
    printColoured(target, text, saved);
    // Without this, a text that ends without a reset sequence would colour whatever is printed
    // next.
    target.setAttributes(saved.attributes);
}

namespace {

void consoleVPrintf(ConsoleTarget& target, bool useColours, const char* format, va_list arguments) {
    if (!format || !*format) return;
    va_list measure;
    // Measuring uses up an argument list, and the real formatting below needs it again from the
    // start.
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return;
    char stackBuffer[2048];
    char* buffer = stackBuffer;
    // 2047 characters and their terminator just fit on the stack; 2048 go to the heap.
    if (size_t(length) + 1 > sizeof(stackBuffer)) {
        buffer = static_cast<char*>(memAlloc(size_t(length) + 1));
        if (!buffer) return;
    }
    std::vsnprintf(buffer, size_t(length) + 1, format, arguments);
    tutils_cprint(target, useColours, buffer);
    if (buffer != stackBuffer) memFree(buffer);
}

}  // namespace

void consolePrintf(bool useColours, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    consoleVPrintf(standardOutputTarget(), useColours, format, arguments);
    va_end(arguments);
}

void consolePrintf(ConsoleTarget& target, bool useColours, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    consoleVPrintf(target, useColours, format, arguments);
    va_end(arguments);
}

bool consoleWindowSize(int& columns, int& rows) {
    const platform::ConsoleHandle handle = platform::standardOutputHandle();
    if (!handle.valid()) return false;
    platform::ConsoleScreenBufferInfo info;
    if (platform::getConsoleScreenBufferInfo(handle, info) != platform::err::Success) return false;
    // Both edges are inclusive: left 0 and right 79 make 80 columns.
    columns = info.window.right - info.window.left + 1;
    rows = info.window.bottom - info.window.top + 1;
    return true;
}
