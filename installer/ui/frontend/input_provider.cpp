#include "installer/ui/frontend/input_provider.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/paths.h"
#include "common/xml_document.h"
#include "installer/ui/frontend/console_io.h"
#include "platform/program_wait.h"

namespace {

ConsoleIO& chosen(ConsoleIO* io) { return io ? *io : standardConsoleIO(); }

// "%d" as sscanf reads it: blanks, a sign, digits; what follows is ignored.
bool scanInt(const char* text, int& value) { return std::sscanf(text, "%d", &value) == 1; }

// Whether the text's last character that is not a blank is a colon.
bool endsWithColon(const std::string& text) {
    const size_t last = text.find_last_not_of(" \t");
    return last != std::string::npos && text[last] == ':';
}

}  // namespace

// ---------------------------------------------------------------------------
// User

User::User(bool uninstall, ConsoleIO* io) : uninstall_(uninstall), io_(chosen(io)) {}

bool User::stopped() const {
    return isInterrupted() || cancelKey_ || platform::stopRequestSignal() != 0 || platform::consoleInputInterrupted();
}

bool User::askText(const char* prompt, char* answer, int length, const char* firstDefault, const char* secondDefault,
                   bool echo) {
    if (!answer || length < 1) return false;
    answer[0] = 0;
    const bool haveFirst = firstDefault && *firstDefault;
    const bool haveSecond = secondDefault && *secondDefault;
    const std::string question = sanitizedConsoleText(prompt);
    io_.print(question.c_str());
    if (haveFirst || haveSecond) {
        // A password's stored value is never shown: the mask says there is one.
        const std::string shown = echo ? sanitizedConsoleText(haveFirst ? firstDefault : secondDefault) : kPasswordMask;
        io_.printf(" [%s]: ", shown.c_str());
    } else if (!endsWithColon(question)) {
        // A label written for a window often ends in its own colon
        // ("Licence key:"): the question gets one colon, not two.
        io_.print(": ");
    } else if (question.back() != ' ') {
        // The answer is typed after a blank, as at the other questions.
        io_.print(" ");
    }
    io_.flush();

    bool interrupted = stopped();
    if (!interrupted) {
        if (echo) {
            std::string line;
            const platform::ConsoleRead read = readLine(line, size_t(length - 1));
            if (read == platform::ConsoleRead::Interrupted || read == platform::ConsoleRead::CancelKey)
                interrupted = true;
            else if (read == platform::ConsoleRead::Ok)
                copyBounded(answer, line.c_str(), length);
        } else {
            readKeys(answer, length);
            io_.print("\n");
            io_.flush();
        }
        interrupted = interrupted || stopped();
    }
    if (interrupted) return false;
    if (answer[0]) return true;
    if (haveFirst)
        copyBounded(answer, firstDefault, length);
    else if (haveSecond)
        copyBounded(answer, secondDefault, length);
    return true;
}

void User::readKeys(char* answer, int length) {
    int used = 0;
    io_.beginKeyInput();
    while (used < length - 1) {
        int key = 0;
        const platform::ConsoleRead read = io_.readKey(key);
        if (read == platform::ConsoleRead::CancelKey) cancelKey_ = true;
        if (read == platform::ConsoleRead::EndOfInput) inputEnded_ = true;
        if (read != platform::ConsoleRead::Ok) break;  // end of input ends the answer as Enter would
        // Ctrl+C arrives as a key while keys are read one by one: a cancel
        // as at every other question.
        if (key == 3) {
            cancelKey_ = true;
            break;
        }
        if (key == 8 || key == 127) {
            if (used > 0) --used;
            continue;
        }
        if (key == 10 || key == 13 || key == 26 || key == 27) break;
        answer[used++] = char(key);
    }
    answer[used] = 0;
    io_.endKeyInput();
}

bool User::matches(const char* answer, const char* word, int caseSensitive, int prefix) {
    if (!word) return false;
    // "y" and "n", in either case, answer a question put as yes or no.
    if (answer[0] && !answer[1] && (strcasecmp(word, "yes") == 0 || strcasecmp(word, "no") == 0))
        return (answer[0] | 0x20) == (word[0] | 0x20);
    if (caseSensitive == 0) return strcasecmp(answer, word) == 0;
    if (caseSensitive != 1) return false;
    if (prefix == 0) return std::strcmp(answer, word) == 0;
    const size_t n = std::strlen(answer);
    return n <= std::strlen(word) && std::strncmp(answer, word, n) == 0;
}

int User::askYesNo(const char* prompt, int defaultIndex, const char* first, const char* second, int caseSensitive,
                   int prefix) {
    const std::string a = sanitizedConsoleText(first), b = sanitizedConsoleText(second);
    io_.print(sanitizedConsoleText(prompt).c_str());
    io_.print(" (");
    if (defaultIndex == 0)
        io_.printf("[%s] or %s", a.c_str(), b.c_str());
    else if (defaultIndex == 1)
        io_.printf("%s or [%s]", a.c_str(), b.c_str());
    else
        io_.printf("%s or %s", a.c_str(), b.c_str());
    io_.print("): ");
    io_.flush();
    for (;;) {
        if (stopped()) return -1;
        std::string line;
        if (readLine(line, 127) != platform::ConsoleRead::Ok || stopped()) return -1;
        if (line.empty()) {
            if (defaultIndex == 0 || defaultIndex == 1) return defaultIndex;
        } else {
            const bool firstMatches = matches(line.c_str(), first, caseSensitive, prefix);
            const bool secondMatches = matches(line.c_str(), second, caseSensitive, prefix);
            if (firstMatches != secondMatches) return firstMatches ? 0 : 1;
        }
        io_.printf("Please, answer with %s or %s: ", a.c_str(), b.c_str());
        io_.flush();
    }
}

int User::askChoice(const char* prompt, int defaultIndex, const Table<RefString>& items, const uint8_t* enabled) {
    const int count = items.count;
    // A choice without items cannot be answered: it ends unanswered.
    if (count <= 0) return -1;
    if (defaultIndex < 0 || defaultIndex >= count || (enabled && !enabled[defaultIndex])) defaultIndex = -1;
    io_.printf("%s\n", sanitizedConsoleText(prompt).c_str());
    for (int i = 0; i < count; ++i)
        io_.printf("  %d) %s\n", i + 1, sanitizedConsoleText(items.data[i].c_str()).c_str());
    for (;;) {
        io_.flush();
        io_.printf("Enter your choice [1-%d", count);
        if (defaultIndex >= 0) io_.printf(", default is %d", defaultIndex + 1);
        io_.print("]: ");
        io_.flush();
        if (stopped()) return -1;
        std::string line;
        if (readLine(line, 15) != platform::ConsoleRead::Ok || stopped()) return -1;
        if (line.empty()) {
            if (defaultIndex >= 0) return defaultIndex;
            continue;
        }
        int number = 0;
        if (!scanInt(line.c_str(), number) || number < 1 || number > count) {
            io_.printf("Please, answer with a number (1 to %d)\n", count);
            continue;
        }
        if (enabled && !enabled[number - 1]) {
            io_.printf("Choice %d is disabled, choose something else!\n", number);
            continue;
        }
        return number - 1;
    }
}

void User::showMessage(const char* text) {
    io_.printf("%s\nPress Enter to continue...", sanitizedConsoleText(text).c_str());
    io_.flush();
    if (stopped()) return;
    std::string line;
    readLine(line, 4);
}

void User::waitForEnter(const char* prompt) {
    io_.print(sanitizedConsoleText(prompt).c_str());
    io_.flush();
    if (stopped()) {
        // A stop request that came before the read ends the prompt as one
        // that came during it does (the read's cancel key): the pager shows
        // nothing after it.
        if (platform::stopRequestSignal() != 0) cancelKey_ = true;
        return;
    }
    std::string line;
    readLine(line, 4);
}

bool User::finish(bool) {
    if (!uninstall_ && !finished_) {
        io_.flush();
        finished_ = true;
    }
    return true;
}

platform::ConsoleRead User::readLine(std::string& line, size_t maxBytes) {
    const platform::ConsoleRead read = io_.readLine(line, maxBytes);
    if (read == platform::ConsoleRead::CancelKey) cancelKey_ = true;
    if (read == platform::ConsoleRead::EndOfInput) inputEnded_ = true;
    return read;
}

void User::refuseAnswer(const char* reason) {
    // Broken at words to the window, as the pages' texts are: the
    // terminal would cut a long refusal mid-word at its edge.
    std::string line = sanitizedConsoleText(reason);
    int columns = 0, rows = 0;
    if (io_.windowSize(columns, rows) && columns >= 2) line = wrappedAtWords(line.c_str(), columns - 1);
    io_.printf("%s\n", line.c_str());
    io_.flush();
}

void User::interrupt() {
    interrupted_.exchange(1);
    io_.interruptInput();
}

// ---------------------------------------------------------------------------
// Automated

Automated::Automated(const char* answerFile, bool uninstall, ConsoleIO* io) : uninstall_(uninstall), io_(chosen(io)) {
    if (answerFile && std::strlen(answerFile) >= sizeof answerFile_)
        pathTooLong_ = true;
    else
        copyBounded(answerFile_, answerFile, sizeof answerFile_);
}

bool Automated::open() {
    if (pathTooLong_) {
        io_.print("The answer file's path is too long. The installation can not continue!\n");
        io_.flush();
        return false;
    }
    if (!answerFile_[0]) return true;
    const std::string path = sanitizedConsoleText(answerFile_);
    if (!pathExists(answerFile_)) {
        io_.printf("The file \"%s\" does not exist! Please specify existing file!\n", path.c_str());
        io_.flush();
        return false;
    }
    PXML document;
    ErrorChain err;
    document.ParseFileStrict(err, answerFile_, 127);
    if (err) {
        RefString reason = err.toString();
        io_.printf("Error parsing %s: %s\n", path.c_str(),
                   reason.empty() ? "unknown" : sanitizedConsoleText(reason.c_str()).c_str());
    }
    if (err || document.FindNode("DefValues", -1) < 0) {
        io_.printf(
            "The file \"%s\" is not a propper XML installation config file. The installation can not continue!\n",
            path.c_str());
        io_.flush();
        return false;
    }
    return true;
}

bool Automated::askText(const char*, char* answer, int length, const char* firstDefault, const char*, bool) {
    if (!answer || length < 1) return false;
    copyBounded(answer, firstDefault, length);
    return true;
}

void Automated::showMessage(const char* text) {
    const std::string shown = sanitizedConsoleText(text);
    io_.print(shown.c_str());
    // The next line of an unattended log starts on its own line.
    if (!shown.empty() && shown.back() != '\n') io_.print("\n");
    io_.flush();
}

void Automated::refuseAnswer(const char* reason) {
    // Said after the run's ending line, where an unattended run gives
    // every reason why it ended (the licence not accepted as well).
    refusals_.push_back(sanitizedConsoleText(reason));
}

std::string Automated::successLine() const {
    return std::string("Automatic ") + (uninstall_ ? "un" : "") + "installation was successful!";
}

bool Automated::finish(bool error) {
    if (error)
        io_.printf("The automatic %sinstaller has encountered an ERROR!\n", uninstall_ ? "un" : "");
    else
        io_.printf("%s\n", successLine().c_str());
    for (const std::string& refusal : refusals_) io_.printf("%s\n", refusal.c_str());
    refusals_.clear();
    io_.flush();
    return true;
}

Automated::~Automated() {
    // A run that ended before its ending line still says why.
    for (const std::string& refusal : refusals_) io_.printf("%s\n", refusal.c_str());
    if (!refusals_.empty()) io_.flush();
}
