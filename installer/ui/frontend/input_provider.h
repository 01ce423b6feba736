// Input providers: where the console dialogue takes its answers.
//
// `User` asks the person at the console on standard input; `Automated`
// answers every question with its default and only prints, for unattended
// runs (an answer file, -auto, an automatic uninstallation). The console
// front end owns one and its fields put every question through it, so the
// same dialogue runs attended or unattended.
//
// Safety rules of the console: a password question never shows the stored
// value (a fixed mask stands for it) and nothing typed is logged; end of
// input or an interruption answers a yes/no or choice question with -1,
// never with consent; the rest of an over-long line is discarded; the
// interruption replaces standard input with the null device.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/containers.h"
#include "common/strings.h"
#include "installer/core/installer.h"
#include "platform/console_input.h"

class ConsoleIO;

// What a password prompt shows in place of a stored value.
inline constexpr const char* kPasswordMask = "********";

class InputProvider {
public:
    InputProvider() noexcept = default;
    InputProvider(const InputProvider&) = delete;
    InputProvider& operator=(const InputProvider&) = delete;

    // 0
    virtual ~InputProvider() = default;
    // 1: true when ready.
    virtual bool open() = 0;
    // 2: false when the question was interrupted. The answer is
    // NUL-terminated in answer[length] (length at least 1).
    virtual bool askText(const char* prompt, char* answer, int length, const char* firstDefault,
                         const char* secondDefault, bool echo) = 0;
    // 3: 0 first word, 1 second word, -1 interrupted.
    virtual int askYesNo(const char* prompt, int defaultIndex, const char* first, const char* second, int caseSensitive,
                         int prefix) = 0;
    // 4: the chosen index from 0, -1 interrupted; enabled holds one byte
    // per item.
    virtual int askChoice(const char* prompt, int defaultIndex, const Table<RefString>& items,
                          const uint8_t* enabled) = 0;
    // 5
    virtual void showMessage(const char* text) = 0;
    // 6
    virtual void waitForEnter(const char* prompt) { (void)prompt; }
    // 7
    virtual bool finish(bool error) = 0;
    // 8
    virtual void interrupt() {}

    // An answer was refused: `reason` is the line that says why.
    virtual void refuseAnswer(const char* reason) { (void)reason; }
    // Whether a refused answer can be asked for again: a person at the
    // console can give another; an answer file or an ended input cannot.
    virtual bool canAskAgain() const { return false; }
    // True once the person pressed Ctrl+C at a question: the run is to end
    // as Cancel ends it.
    virtual bool cancelKeyPressed() const { return false; }
    // The line a run that did what it was started for ends with ("": the
    // last page said it to the person who watched it).
    virtual std::string successLine() const { return {}; }
};

class User final : public InputProvider {
public:
    // The console is the process's unless a test gives its own.
    explicit User(bool uninstall, ConsoleIO* io = nullptr);

    bool open() override { return true; }
    bool askText(const char* prompt, char* answer, int length, const char* firstDefault, const char* secondDefault,
                 bool echo) override;
    int askYesNo(const char* prompt, int defaultIndex, const char* first, const char* second, int caseSensitive,
                 int prefix) override;
    int askChoice(const char* prompt, int defaultIndex, const Table<RefString>& items, const uint8_t* enabled) override;
    void showMessage(const char* text) override;
    void waitForEnter(const char* prompt) override;
    bool finish(bool error) override;
    void interrupt() override;
    void refuseAnswer(const char* reason) override;
    bool canAskAgain() const override { return !inputEnded_ && !isInterrupted() && !cancelKey_; }
    bool cancelKeyPressed() const override { return cancelKey_; }

    bool isInterrupted() const { return interrupted_.load() != 0; }
    // No more questions are answered: interrupted, Ctrl+C was pressed, or
    // the run took a stop request (looked at where the
    // signal's handler noted it, so that a request taken between two reads,
    // whatever the read then returned, still ends the question).
    bool stopped() const;

private:
    // The answer matches `word` under the question's rule; a one-letter
    // "y" or "n" (either case) matches "yes" or "no" whatever the rule.
    static bool matches(const char* answer, const char* word, int caseSensitive, int prefix);
    void readKeys(char* answer, int length);
    // A line from the console; notes Ctrl+C and the end of the input.
    platform::ConsoleRead readLine(std::string& line, size_t maxBytes);

    bool uninstall_;
    bool finished_ = false;
    bool inputEnded_ = false;
    bool cancelKey_ = false;
    std::atomic<int32_t> interrupted_{0};
    ConsoleIO& io_;
};

class Automated final : public InputProvider {
public:
    // An answer-file path (null or empty: none; a longer path than the
    // field holds is refused by open).
    Automated(const char* answerFile, bool uninstall, ConsoleIO* io = nullptr);
    ~Automated() override;

    bool open() override;
    bool askText(const char* prompt, char* answer, int length, const char* firstDefault, const char* secondDefault,
                 bool echo) override;
    int askYesNo(const char* prompt, int defaultIndex, const char*, const char*, int, int) override {
        return askDefault(prompt, defaultIndex);
    }
    int askChoice(const char* prompt, int defaultIndex, const Table<RefString>&, const uint8_t*) override {
        return askDefault(prompt, defaultIndex);
    }
    void showMessage(const char* text) override;
    bool finish(bool error) override;
    std::string successLine() const override;
    void refuseAnswer(const char* reason) override;

    const char* answerFile() const { return answerFile_; }

private:
    int askDefault(const char*, int defaultIndex) { return defaultIndex; }

    char answerFile_[Installer::kPathSize] = {};
    bool pathTooLong_ = false;
    bool uninstall_;
    ConsoleIO& io_;
    // Refused answers, said after the ending line.
    std::vector<std::string> refusals_;
};
