// ConsoleUI: the text-console front end.
//
// It has no event loop and no threads. run calls the installation callback
// on the main thread; the callback starts the dialog manager, whose start
// calls startUI, and startUI walks the dialogs one after another: for each
// it prints the dialog's texts (plain, NordaMarkdown or RTF, paged to the
// console height) and asks its input fields through the console fields,
// which put their questions to the input provider (the person at the
// console, or the automatic provider that takes every default).
//
// Every text from outside the program is printed without control bytes
// and escape sequences; the only colours on the terminal are the
// program's own message captions, shown when the output is a terminal and
// NORDA_INSTALLER_COLOR_OUTPUT (read once, when the front end is made)
// is not 0.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "common/string_builder.h"
#include "installer/ui/console/console_dialog_sequence.h"
#include "installer/ui/frontend/console_io.h"
#include "installer/ui/frontend/generic_ui.h"

class ConsoleUI final : public GenericUI {
public:
    ConsoleUI(bool uninstall, int ignoreErrors, int quiet);
    ~ConsoleUI() override;

    int startUI() override;
    int finishUI() override;
    int showDialog(int dialog) override;
    int showSubDialog(int dialog, int subDialog) override;
    void updateNavigation(int, int) override {}
    int refreshDialog(int, int, int, bool) override { return 0; }
    int updateFieldStates(int, int) override { return 0; }
    void updateElementVisibility() override {}
    void showElements(int, int, bool) override {}
    int leaveDialog(int) override { return 0; }
    int leaveSubDialog(int, int) override { return 0; }
    int storeDialogValues(int) override { return 0; }
    int storeSubDialogValues(int, int) override { return 0; }
    void clearTaskList() override {}
    void destroySubDialog() override {}
    void keepElement(const char*) override {}
    bool confirmCancel() override;
    void enableButtons(bool) override {}
    bool isThreaded() override { return false; }
    void setDialogManager(DialogManager* manager) override;
    // Also while the run waits for a program: every line said so far is
    // shown before the wait, and Ctrl+C is answered while the program
    // runs (within kCancelAnswerSettleMs).
    void processEvents() override {
        answerCancelKey();
        io().flush();
    }
    int setProgress(int percent) override {
        answerCancelKey();
        progress_ = percent;
        return 0;
    }
    int setStatus(const char* text) override;
    void keepAlive() override { answerCancelKey(); }
    int addDetail(const char* text, bool flush) override;
    // A notice starts a line of its own: after a question a signal ended,
    // the cursor is still on the question's line.
    void addNotice(const char* text) override;
    void programWroteToConsole() override { io().lineMayBeOpen(); }
    // Lists only the failures the run did not say already (the step's own
    // list said them as the step ended): each failure once.
    void showLastPageFailures(const ErrorList* errors, const char* title) override;
    // Once: the dialogue's end says a success, and the run's end would
    // say the same ending again.
    void sayRunEnding(const char* text) override {
        if (!text || saidEnding_ == text) return;
        saidEnding_ = text;
        addNotice(text);
    }
    std::string successEnding() override {
        InputProvider* provider = getInputProvider();
        return provider ? provider->successLine() : std::string();
    }
    // How a rollback after a cancel ended is what this machine now holds:
    // said also in a quiet run.
    void sayCancelRollback(const char* text, int stage) override {
        if (stage == 0)
            sayCancelLine(text);
        else
            addNotice(text);
    }
    void clearDetails() override {}
    bool askQuestion(const char* text, int kind) override;
    int beginProgress() override {
        statusSuppressed_ = true;
        return 0;
    }
    int endProgress() override {
        clearProgressLine();
        return 0;
    }
    int isGraphical() override { return 0; }
    int setTaskState(const char*, const char*, int) override { return 0; }
    void windowAction(int) override {}
    const char* getName() override { return "ConsoleUI"; }
    // Answered from the keyboard: a person is there (Ctrl+C ends a wait).
    bool attended() override { return dynamic_cast<User*>(getInputProvider()) != nullptr; }
    void showMessage(const char* text, const char* caption, int kind, int flags) override;
    // The callback's result, or the forced exit code when one was set; an
    // unattended run whose operation failed ends with that failure even
    // when the callback reported success.
    int run(StartupRunCallback callback, StartupContext* context, DialogManager* manager) override;

    // Asks every input field of the dialog (sub-dialog -1) or sub-dialog;
    // -1 without input provider or installer, else 0.
    virtual int runDialogFields(int dialog, int subDialog);
    virtual int runMainDialogFields(int dialog) { return runDialogFields(dialog, -1); }

    // The sequence the front end walks (not owned); the dialog manager's
    // when one is set.
    void setDialogSequence(ConsoleDialogSequence* sequence) { sequence_ = sequence; }
    // The console (not owned; null: the process's); for tests.
    void setConsole(ConsoleIO* io);
    // How long the answer to Ctrl+C during a step waits for a stop request
    // that came with the key (kCancelAnswerSettleMs); for tests.
    void setCancelAnswerSettle(unsigned ms) { cancelAnswerSettleMs_ = ms; }

    // Signals sent together (INT, TERM and HUP, one after another) arrive
    // one by one, and on a loaded machine the key may be handled before
    // the stop request of the same burst arrives: the key's refusal waits
    // this long for it.
    static constexpr unsigned kCancelAnswerSettleMs = 500;

    int progress() const { return progress_; }
    const char* statusLine() const { return statusLine_; }
    bool coloursOn() const { return colours_; }

private:
    void printPaged(const char* text, bool ignoreQuiet);
    void printMarkdown(const char* text, bool ignoreQuiet);
    void printRtf(const char* text, bool ignoreQuiet);
    void clearProgressLine();
    bool cancelled();
    // The run ends at the page: cancelled, or a key or a stop request
    // ended a prompt of it (nothing more of any page is shown).
    bool pageEnded();
    // After a question: when Ctrl+C was pressed at it, cancels the run (once)
    // and says so.
    bool endedByAnswer();
    // While an operation runs: a Ctrl+C noted since the last report is
    // answered (the operation cannot be aborted, and the line says so).
    void answerCancelKey();
    // Whether a stop request stands now or comes within the settle after
    // the key (the run waits for it here, at most the settle).
    bool stopRequestFollows();
    // The installer's error list, one line each, unfiltered by quiet.
    void printErrorSummary();
    // An unattended run that ended on a page before its work: which page
    // and the condition that led there, with the values it read.
    void printEndedBeforeWork();
    // The text broken at blanks to fit the console window's width.
    std::string wrappedToWindow(const char* text);
    // The columns a packaged text's lines may take.
    int textWidth();
    // The alias data of a packaged text, printed as RTF or NordaMarkdown.
    void printPackagedText(const ElementDescriptor& element, bool markdown, bool ignoreQuiet);
    int printElement(const ElementDescriptor& element, bool conditioned);
    // A Text element as it is printed (broken to the window, with its line
    // end); empty when it is not shown.
    std::string shownText(const ElementDescriptor& element, bool conditioned);
    // A page after another: a blank line sets it apart, and when its
    // heading and first lines would push what was said since the person's
    // last answer out of sight, the person is asked to go on first.
    void startPage(int dialog, int subDialog);
    ConsoleIO& io() { return consoleIO_ ? *consoleIO_ : standardConsoleIO(); }

    bool statusSuppressed_ = false;
    int32_t quiet_;
    int32_t progress_ = 0;
    char statusLine_[304] = {};
    StringBuilder text_{1024};

    bool colours_ = true;
    ConsoleDialogSequence* sequence_ = nullptr;
    std::unique_ptr<ConsoleDialogSequence> managerSequence_;
    // The last position printed and how many of its elements are done.
    ConsoleDialogPosition printed_{-1, -2};
    int printedCount_ = 0;
    // The rows said since the last answer when the page printed now began.
    int rowsAtPageStart_ = 0;
    bool conditioned_ = false;
    // The dialogue's operation result, taken when it finished.
    int operationResult_ = 0;
    bool cancelKeyHandled_ = false;
    unsigned cancelAnswerSettleMs_ = kCancelAnswerSettleMs;
    // The front end ends the run itself (a refused answer): Cancel needs no
    // confirmation then.
    bool endingItself_ = false;
    // What the run said as detail and notice lines, by hash: the last
    // page's summary leaves out what was said already.
    std::unordered_set<size_t> saidLines_;
    std::string saidEnding_;  // the run's ending, once said
};
