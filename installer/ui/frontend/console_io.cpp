#include "installer/ui/frontend/console_io.h"

#include <cstdio>
#include <cstring>

#include "common/console_output.h"
#include "installer/ui/frontend/terminal_line_breaker.h"
#include "platform/console.h"

namespace {

class StandardConsoleIO final : public ConsoleIO {
public:
    void write(const char* text, size_t length) override { pending_.append(text, length); }
    void flush() override {
        // Text the C runtime buffered (usage texts, start-up messages)
        // comes first.
        std::fflush(stdout);
        if (pending_.empty()) return;
        brokenToWindow(pending_);
        lineOpen_ = pending_.back() != '\n';
        // Console output reports no failures (common/log_console.h): there is nowhere else to say it.
        (void)platform::writeConsoleText(platform::standardOutputHandle(), pending_.data(), pending_.size());
        pending_.clear();
    }
    void printColoured(bool colours, const char* text) override {
        flush();
        std::string shown = text ? text : "";
        brokenToWindow(shown);
        if (!shown.empty()) lineOpen_ = shown.back() != '\n';
        tutils_cprint(colours, shown.c_str());
    }
    bool windowSize(int& columns, int& rows) override { return consoleWindowSize(columns, rows); }
    bool outputIsTerminal() override { return platform::standardOutputIsTerminal(); }
    int rowsSinceInput() override {
        flush();
        return int(breaker_.rowsMoved() - rowsAtInput_);
    }
    platform::ConsoleRead readLine(std::string& line, size_t maxBytes) override {
        flush();
        const platform::ConsoleRead read = platform::readConsoleLine(line, maxBytes);
        // The person's Enter ended the line on the terminal; a read ended
        // by a key or a signal left the cursor after the prompt, where a
        // line broken as if it started there would be cut mid-word.
        if (read == platform::ConsoleRead::Ok) {
            breaker_.lineEnded();
            lineOpen_ = false;
        }
        rowsAtInput_ = breaker_.rowsMoved();
        return read;
    }
    void beginKeyInput() override {
        flush();
        if (!session_) session_ = new platform::KeyReadSession();
    }
    platform::ConsoleRead readKey(int& key) override {
        rowsAtInput_ = breaker_.rowsMoved();
        return platform::readConsoleKey(key);
    }
    void endKeyInput() override {
        delete session_;
        session_ = nullptr;
    }
    void interruptInput() override { platform::interruptConsoleInput(); }
    void lineMayBeOpen() override {
        flush();
        lineOpen_ = true;
    }
    bool atLineStart() override {
        flush();
        return !lineOpen_;
    }

private:
    // On a terminal, the text broken at words to its window (a file or a
    // pipe takes lines as they are).
    void brokenToWindow(std::string& text) {
        int columns = 0, rows = 0;
        if (consoleWindowSize(columns, rows) && columns >= 2) text = breaker_.broken(text, columns);
    }

    std::string pending_;
    TerminalLineBreaker breaker_;
    long rowsAtInput_ = 0;
    bool lineOpen_ = false;  // the last output did not end its line
    platform::KeyReadSession* session_ = nullptr;
};

}  // namespace

void ConsoleIO::print(const char* text) {
    if (text) write(text, std::strlen(text));
}

void ConsoleIO::printf(const char* format, ...) {
    char stackBuffer[1024];
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, measure);
    va_end(measure);
    if (length > 0 && size_t(length) < sizeof stackBuffer) {
        write(stackBuffer, size_t(length));
    } else if (length > 0) {
        std::string big(size_t(length) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, arguments);
        write(big.data(), size_t(length));
    }
    va_end(arguments);
}

ConsoleIO& standardConsoleIO() {
    static StandardConsoleIO io;
    return io;
}

void sanitizeConsoleText(StringBuilder& out, const char* text) {
    if (!text) return;
    std::string kept;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char c = *p;
        if (c == 0x1B) {
            ++p;
            if (*p == '[') {
                // CSI: parameters and intermediates up to a final byte.
                ++p;
                while (*p && !(*p >= 0x40 && *p <= 0x7E)) ++p;
                if (*p) ++p;
            } else if (*p == ']' || *p == 'P' || *p == '_' || *p == '^' || *p == 'X') {
                // A string up to BEL or ESC backslash.
                ++p;
                while (*p && *p != 0x07 && !(*p == 0x1B && p[1] == '\\')) ++p;
                if (*p == 0x07)
                    ++p;
                else if (*p == 0x1B)
                    p += 2;
            } else if (*p) {
                ++p;  // a two-byte escape
            }
            continue;
        }
        ++p;
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) continue;
        // A C1 control in UTF-8 (C2 80..C2 9F), also one that only came
        // together because something between its bytes was taken out.
        if (c >= 0x80 && c <= 0x9F && !kept.empty() && static_cast<unsigned char>(kept.back()) == 0xC2) {
            kept.pop_back();
            continue;
        }
        kept.push_back(char(c));
    }
    out.appendCount(kept.data(), int64_t(kept.size()));
}

std::string sanitizedConsoleText(const char* text) {
    StringBuilder out(256);
    sanitizeConsoleText(out, text);
    return std::string(out.c_str(), size_t(out.length()));
}

std::string withoutMnemonics(const char* text) {
    std::string shown;
    if (!text) return shown;
    for (const char* p = text; *p; ++p) {
        if (*p != '&') {
            shown += *p;
            continue;
        }
        if (p[1] == '&') {
            shown += '&';
            ++p;
        }
    }
    return shown;
}

// Lines longer than `width` broken at the last blank that fits (the blank
// goes); a word longer than the whole line stands on a line of its own.
std::string wrappedAtWords(const char* text, int width) {
    std::string out;
    if (!text) return out;
    if (width < 10) width = 10;
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        const size_t length = end ? size_t(end - p) : std::strlen(p);
        std::string line(p, length);
        while (line.size() > size_t(width)) {
            size_t cut = line.rfind(' ', size_t(width));
            if (cut == std::string::npos || cut == 0) {
                cut = line.find(' ', size_t(width));
                if (cut == std::string::npos) break;
            }
            out.append(line, 0, cut);
            out.push_back('\n');
            const size_t next = line.find_first_not_of(' ', cut);
            line.erase(0, next == std::string::npos ? line.size() : next);
        }
        out += line;
        if (!end) break;
        out.push_back('\n');
        p = end + 1;
    }
    return out;
}
