#include "installer/ui/console/console_ui.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/text_utils.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/error_list.h"
#include "installer/core/installer_records.h"
#include "installer/ui/console/console_fields.h"
#include "installer/ui/console/unattended_reasons.h"
#include "installer/ui/markup/markdown_document.h"
#include "installer/ui/markup/plain_text_translator.h"
#include "installer/ui/markup/rtf_text_reader.h"
#include "platform/console.h"
#include "platform/console_input.h"
#include "platform/program_wait.h"
#include "platform/threads.h"

namespace {

constexpr const char* kNextPagePrompt = "\nPress Enter for the next page...";
// After the last page there is no next one: a person who keeps pressing
// Enter for pages would otherwise answer the question that follows.
constexpr const char* kLastPagePrompt = "\nEnd of the text: press Enter to go on...";
// The lines of a packaged text a page shows at least before it waits for
// Enter the first time, below the page's heading.
constexpr int kFirstLinesOfAText = 3;
constexpr int kDynamicTriggers = 2;
constexpr int kFieldsUseVariable = 2;

bool hasKey(const StringMap<RefString>& map, const char* key) { return map.contains(key); }

// Whether the rest of a paged text shows nothing (blanks and line ends).
bool nothingFollows(const char* rest) {
    for (; *rest; ++rest)
        if (*rest != '\n' && *rest != ' ' && *rest != '\t' && *rest != '\r') return false;
    return true;
}

}  // namespace

namespace {

// The dialog manager seen as the console's dialog sequence.
class DialogManagerSequence final : public ConsoleDialogSequence {
public:
    explicit DialogManagerSequence(DialogManager& manager) : manager_(manager) {}
    void showFirstDialog() override { manager_.showFirstDialog(); }
    int nextDialog(int n) override { return manager_.nextDialog(n); }
    int checkDialogCondition() override { return manager_.checkDialogCondition(); }
    ConsoleDialogPosition currentPosition() override {
        const DialogPosition* at = manager_.getCurrentPosition();
        return {at->dialog, at->subDialog};
    }
    // A failure stays a failure for the rest of the run, whatever later
    // dialogs reported; a run that ended before its work (a refused
    // licence) did not do what it was started for either, and an
    // unattended one must not say it was successful.
    int operationResult() override {
        const int result = manager_.getOperationResult();
        if (result != 0) return result;
        return manager_.hasOperationFailed() || manager_.endedBeforeItsWork() ? -1 : 0;
    }
    void evaluateTriggers(int bit, ConsoleDialogPosition position) override {
        manager_.evaluateTriggers(bit, DialogPosition{position.dialog, position.subDialog});
    }
    bool endedBeforeItsWork() override {
        return manager_.getOperationResult() == 0 && !manager_.hasOperationFailed() && manager_.endedBeforeItsWork();
    }
    bool isCancelled() override { return manager_.isCancelled() != 0; }
    bool isFinished() override { return manager_.isFinished() != 0; }
    void cancel(bool failed) override {
        if (failed) manager_.recordOperationResult(1);
        manager_.requestCancel();
    }

private:
    DialogManager& manager_;
};

}  // namespace

ConsoleUI::ConsoleUI(bool uninstall, int ignoreErrors, int quiet) : GenericUI(uninstall, ignoreErrors), quiet_(quiet) {
    colours_ = platform::consoleColoursEnabled() && io().outputIsTerminal();
}

ConsoleUI::~ConsoleUI() {
    // Detail lines are not flushed one by one; none may be lost at the end.
    io().flush();
}

void ConsoleUI::setConsole(ConsoleIO* io) {
    consoleIO_ = io;
    colours_ = platform::consoleColoursEnabled() && this->io().outputIsTerminal();
}

bool ConsoleUI::cancelled() { return sequence_ && sequence_->isCancelled(); }

int ConsoleUI::run(StartupRunCallback callback, StartupContext* context, DialogManager*) {
    int result = callback ? callback(context) : 0;
    if (exitCodeSet()) return forcedExitCode();
    // An unattended run whose operation failed must not end as a success:
    // nobody watched the dialogue, the exit code is all its caller sees.
    if (result == 0 && operationResult_ != 0 && dynamic_cast<Automated*>(getInputProvider())) result = operationResult_;
    return result;
}

// ---------------------------------------------------------------------------
// The dialogue

int ConsoleUI::startUI() {
    if (!sequence_) return -1;
    sequence_->showFirstDialog();
    int result = 0;
    while (!sequence_->isCancelled()) {
        if (sequence_->isFinished() || result != 0) break;
        // A stop request taken between two pages (an unattended run asks
        // nothing that a request could end) ends the run before the next.
        if (DialogManager* manager = getDialogManager();
            manager && platform::stopRequestSignal() != 0 && manager->answerStopRequestBetweenSteps())
            break;
        const ConsoleDialogPosition at = sequence_->currentPosition();
        Installer* installer = getInstaller();
        DialogDescriptor* dialog = installer ? installer->getDialog(at.dialog, at.subDialog) : nullptr;
        if (dialog && (dialog->flags & DialogFlags::Automated) && sequence_->checkDialogCondition() != 2) {
            while (sequence_->checkDialogCondition() == 0 && !sequence_->isCancelled()) platform::sleepMs(100);
        }
        result = sequence_->nextDialog(1);
    }
    return result;
}

int ConsoleUI::finishUI() {
    clearProgressLine();
    operationResult_ = sequence_ ? sequence_->operationResult() : 0;
    InputProvider* provider = getInputProvider();
    DialogManager* manager = getDialogManager();
    // Ended by a stop request: its ending (said by the run, last) is all
    // that follows, never "successful" nor the error block of a failure.
    if (manager && manager->stopAnswered()) return 0;
    // A success is the run's ending, as every other ending is: said as the
    // dialogue ends, where the unattended line always stood, and once (the
    // run's end does not say it again; the reasons of refused answers
    // follow it as the provider ends).
    const std::string success = successEnding();
    if (manager && provider && operationResult_ == 0 && !success.empty() && manager->runEnding() == success) {
        saidEnding_ = success;
        io().printf("%s\n", success.c_str());
        io().flush();
    } else if (provider) {
        provider->finish(operationResult_ != 0);
    }
    // Nobody watched an unattended run's detail lines: its fixed ending line
    // is followed by what failed and why, on the stream the details use.
    if (provider && operationResult_ != 0 && dynamic_cast<Automated*>(provider)) {
        printErrorSummary();
        printEndedBeforeWork();
    }
    return 0;
}

void ConsoleUI::showLastPageFailures(const ErrorList* errors, const char* title) {
    if (!errors) return;
    std::vector<const char*> unsaid;
    for (int i = 0; i < errors->count(); ++i)
        if (const char* line = errors->at(i); line && !saidLines_.count(std::hash<std::string>{}(line)))
            unsaid.push_back(line);
    if (unsaid.empty()) return;
    if (title) addDetail(title, false);
    for (const char* line : unsaid) addDetail(line, false);
    addDetail(nullptr, true);
}

void ConsoleUI::printEndedBeforeWork() {
    Installer* installer = getInstaller();
    if (!installer || !sequence_ || sequence_->isCancelled() || !sequence_->endedBeforeItsWork()) return;
    const ConsoleDialogPosition at = sequence_->currentPosition();
    const DialogDescriptor* page = installer->getDialog(at.dialog, at.subDialog);
    if (!page) return;
    const std::string line = endedBeforeWorkLine(*installer, *page, isUninstall());
    io().printf("%s\n", sanitizedConsoleText(line.c_str()).c_str());
    io().flush();
}

void ConsoleUI::printErrorSummary() {
    Installer* installer = getInstaller();
    const ErrorList* errors = installer ? installer->getErrorList() : nullptr;
    if (!errors || errors->count() == 0) return;
    for (int i = 0; i < errors->count(); ++i) {
        const char* text = errors->at(i);
        if (text && *text) io().printf("%s\n", sanitizedConsoleText(text).c_str());
    }
    io().flush();
}

int ConsoleUI::showDialog(int dialog) {
    if (dialog == 0 && !quiet_) {
        io().print("*******************************\n");
        io().print(isUninstall() ? "* Norda Group uninstaller     *\n" : "* Norda Group installer       *\n");
        io().print("*******************************\n");
        io().flush();
    }
    return showSubDialog(dialog, -1);
}

int ConsoleUI::showSubDialog(int dialog, int subDialog) {
    Installer* installer = getInstaller();
    if (!installer) return 0;
    if (printed_.dialog != dialog || printed_.subDialog != subDialog) {
        const bool anotherPage = printed_.dialog != -1 && printed_.dialog != dialog;
        printed_ = {dialog, subDialog};
        printedCount_ = 0;
        if (anotherPage && !quiet_ && !pageEnded()) startPage(dialog, subDialog);
        rowsAtPageStart_ = io().rowsSinceInput();
    }
    DialogDescriptor* record = installer->getDialog(dialog, subDialog);
    conditioned_ = record && record->condition;

    const int count = installer->getElementCount(dialog, subDialog);
    for (int i = printedCount_; i < count && !pageEnded(); ++i) {
        const ElementDescriptor* element = installer->getElement(dialog, i, subDialog);
        printedCount_ = i + 1;
        if (!element) continue;
        // A progress line on the screen is ended before a text, and status
        // output stays suppressed after it.
        const bool suppressed = statusSuppressed_;
        if (suppressed) clearProgressLine();
        printElement(*element, conditioned_);
        if (suppressed) statusSuppressed_ = true;
        if (endedByAnswer()) break;
    }
    if (!pageEnded()) runDialogFields(dialog, subDialog);
    return 0;
}

bool ConsoleUI::pageEnded() {
    // Ctrl+C (or a stop request) at a prompt of the pager ends the run
    // there: nothing of a page after it is shown, not even its heading.
    return cancelled() || cancelKeyHandled_;
}

void ConsoleUI::startPage(int dialog, int subDialog) {
    Installer* installer = getInstaller();
    InputProvider* provider = getInputProvider();
    const DialogDescriptor* record = installer->getDialog(dialog, subDialog);
    const bool conditioned = record && record->condition;
    // What the page shows before it first waits: its texts up to its
    // first packaged one, and the first lines of that one.
    int needed = 1;  // the blank line before it
    const int count = installer->getElementCount(dialog, subDialog);
    for (int i = 0; i < count; ++i) {
        const ElementDescriptor* element = installer->getElement(dialog, i, subDialog);
        if (!element) continue;
        if (element->type != ElementType::Text) {
            if (element->type == ElementType::RichEditText || element->type == ElementType::HtmlEditText ||
                element->type == ElementType::PlainEditText) {
                needed += kFirstLinesOfAText;
                break;
            }
            continue;
        }
        const std::string text = shownText(*element, conditioned);
        needed += int(std::count(text.begin(), text.end(), '\n'));
    }
    // The page before is not pushed out of sight unread: when this one
    // does not fit below it, the person says when to go on. (A page whose
    // lines scrolled away already, as an operation's do while it runs, has
    // nothing left to keep.)
    int columns = 0, rows = 0;
    const int shown = io().rowsSinceInput();
    // An answer since the page before began started the count afresh.
    const int pageBefore = shown >= rowsAtPageStart_ ? shown - rowsAtPageStart_ : shown;
    if (provider && pageBefore > 0 && io().windowSize(columns, rows) && rows > 2 && pageBefore <= rows - 2 &&
        shown + needed > rows - 2) {
        provider->waitForEnter(kNextPagePrompt);
        if (endedByAnswer() || pageEnded()) return;
    }
    io().print("\n");
    io().flush();
}

std::string ConsoleUI::shownText(const ElementDescriptor& element, bool conditioned) {
    VariableManager& variables = *getInstaller()->getVariableManager();
    if ((quiet_ && !conditioned) || variables.evaluateCondition(element.condition) != 1) return "";
    if (!element.text || !*element.text) return "";
    RefString expanded;
    variables.expandToString(element.text, expanded, false);
    StringBuilder kept(256);
    sanitizeConsoleText(kept, expanded.c_str());
    return wrappedToWindow(kept.c_str()) + "\n";
}

int ConsoleUI::printElement(const ElementDescriptor& element, bool conditioned) {
    Installer& installer = *getInstaller();
    VariableManager& variables = *installer.getVariableManager();
    StringMap<RefString> details(10, 0.8f);
    parseKeyValueMap(element.details, details, ";", '=', 0);
    const bool ignoreQuiet = hasKey(details, "IgnoreQuiet");
    const bool markdown = hasKey(details, "NordaMarkdown");

    switch (element.type) {
        case ElementType::Text: {
            const std::string text = shownText(element, conditioned);
            if (!text.empty()) {
                io().print(text.c_str());
                io().flush();
            }
            return 1;
        }
        case ElementType::RichEditText:
            // The text comes first; its pages then wait for Enter.
            if ((!quiet_ || ignoreQuiet || conditioned) && variables.evaluateCondition(element.condition) == 1)
                printPackagedText(element, markdown, ignoreQuiet);
            return 1;
        case ElementType::HtmlEditText:
        case ElementType::PlainEditText:
            if (variables.evaluateCondition(element.condition) != 1) return 0;
            if ((!quiet_ || ignoreQuiet || conditioned) && markdown) printPackagedText(element, true, ignoreQuiet);
            return 1;
        default:
            return 0;
    }
}

void ConsoleUI::printPackagedText(const ElementDescriptor& element, bool markdown, bool ignoreQuiet) {
    AliasData data;
    ErrorChain err;
    getInstaller()->GetAliasData(err, element.text ? element.text : "", data);
    if (err || !data.data) {
        delete[] data.data;
        return;
    }
    if (markdown)
        printMarkdown(data.data, ignoreQuiet);
    else
        printRtf(data.data, ignoreQuiet);
    delete[] data.data;
}

std::string ConsoleUI::wrappedToWindow(const char* text) {
    int columns = 0, rows = 0;
    // Without a window the text goes as it is: a file or a pipe wraps
    // nothing. The last column is left free: a line that fills it would
    // make some terminals start an empty line.
    if (!io().windowSize(columns, rows) || columns < 2) return text ? text : "";
    return wrappedAtWords(text, columns - 1);
}

void ConsoleUI::printRtf(const char* text, bool ignoreQuiet) {
    // Broken at words, never justified: blanks stretched to fill a line
    // read as gaps in the text.
    RtfTextReader reader;
    const char* plain = reader.convert(text, 2, 0);
    if (!plain) return;
    printPaged(wrappedAtWords(sanitizedConsoleText(plain).c_str(), textWidth()).c_str(), ignoreQuiet);
}

int ConsoleUI::textWidth() {
    int columns = 0, rows = 0;
    // The last column is left free (see wrappedToWindow); without a window
    // the lines are kept to 80 columns.
    return io().windowSize(columns, rows) && columns >= 2 ? columns - 1 : 79;
}

void ConsoleUI::printMarkdown(const char* text, bool ignoreQuiet) {
    if (!text) return;
    MarkdownOptions options;
    options.flags = kMdListJoinsParagraph | kMdLetteredLists;
    options.indentWidth = 4;
    options.joinChar = ' ';
    MarkdownDocument document(options);
    MarkdownResult result;
    document.parse(result, text);
    if (result.flags != 0) return;

    TextTranslatorOptions textOptions;
    textOptions.flags = TextTranslatorOptions::ListIndent | TextTranslatorOptions::WordWrap |
                        TextTranslatorOptions::CompoundCollection | TextTranslatorOptions::Ragged;
    textOptions.indentChar = ' ';
    textOptions.bulletChar = '-';
    textOptions.indentWidth = 2;
    textOptions.width = textWidth();
    InstallerPlainTextTranslator translator(textOptions);
    document.translate(translator);
    printPaged(sanitizedConsoleText(translator.getResultText()).c_str(), ignoreQuiet);
}

void ConsoleUI::printPaged(const char* text, bool ignoreQuiet) {
    if (cancelled() || !text) return;
    text_.clear();
    int columns = 0, rows = 0;
    if (!io().windowSize(columns, rows) || rows <= 2) {
        io().print(text);
        io().flush();
        return;
    }
    const int page = rows - 2;
    const bool prompts = !quiet_ || ignoreQuiet;
    InputProvider* provider = getInputProvider();
    // The first page takes what is left below the lines said since the
    // person's last answer (the page's heading among them), so that none
    // of them scrolls away before the prompt.
    int room = std::max(1, page - io().rowsSinceInput());
    int lines = 0;
    bool stoppedPaging = false;
    for (const char* p = text; *p; ++p) {
        text_.appendChar(*p);
        if (*p != '\n') continue;
        ++lines;
        if (lines < room || !prompts) continue;
        io().print(text_.c_str());
        text_.clear();
        if (provider) provider->waitForEnter(nothingFollows(p + 1) ? kLastPagePrompt : kNextPagePrompt);
        // Enter ended the prompt's line: one blank line sets the next page
        // (or the question) apart.
        io().print("\n");
        io().flush();
        if (endedByAnswer() || pageEnded()) return;
        if (!io().windowSize(columns, rows) || rows <= 2) {
            text_.append(p + 1);
            stoppedPaging = true;
            break;
        }
        lines = 0;
        room = rows - 2;
    }
    // The last page waits for Enter as the others do, unless it was just
    // asked for: the fields that follow would scroll it away.
    const bool restShown = !nothingFollows(text_.c_str());
    io().print(text_.c_str());
    text_.clear();
    if (!stoppedPaging && restShown && prompts) {
        if (provider) provider->waitForEnter(kLastPagePrompt);
        io().print("\n");
    }
    io().flush();
}

void ConsoleUI::clearProgressLine() {
    if (quiet_) return;
    statusSuppressed_ = false;
    io().print("\r");
    io().printf("%78s", "");
    io().print("\r");
    io().flush();
    io().print("\n");
}

int ConsoleUI::runDialogFields(int dialog, int subDialog) {
    Installer* installer = getInstaller();
    InputProvider* provider = getInputProvider();
    if (!installer || !provider) return -1;
    const int count = installer->getFieldCount(dialog, subDialog);
    for (int i = 0; i < count && !cancelled(); ++i) {
        const DialogFieldDescriptor* field = installer->getField(dialog, i, subDialog);
        if (!field) continue;
        std::unique_ptr<ConsoleInterface::ConsoleField> console(ConsoleInterface::makeConsoleField(field->type));
        if (!console) continue;
        const int asked = console->run(*field, *provider, *installer);
        if (endedByAnswer()) break;
        if (asked < 0 && sequence_) {
            // Refused where no other answer can be had: the run ends as
            // failed, having done nothing with the refused value.
            endingItself_ = true;
            sequence_->cancel(true);
            break;
        }
        if (asked && sequence_ && (installer->getVariableUsage(field->name, dialog, subDialog) & kFieldsUseVariable))
            sequence_->evaluateTriggers(kDynamicTriggers, {dialog, subDialog});
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Status, questions and messages

void ConsoleUI::answerCancelKey() {
    // A "yes" interrupts the input itself; nothing here depends on the answer.
    if (platform::takeCancelKey()) (void)confirmCancel();
}

int ConsoleUI::setStatus(const char* text) {
    answerCancelKey();
    if (quiet_) return 0;
    copyBounded(statusLine_, text, sizeof statusLine_);
    const size_t length = std::strlen(statusLine_);
    if (length && statusLine_[length - 1] == '\n') statusLine_[length - 1] = 0;
    if (!statusSuppressed_) {
        io().printf("%s\n", sanitizedConsoleText(statusLine_).c_str());
        io().flush();
    }
    return 0;
}

int ConsoleUI::addDetail(const char* text, bool flush) {
    answerCancelKey();
    if (quiet_ || !text) return 0;
    saidLines_.insert(std::hash<std::string>{}(text));
    io().printf("%s\n", sanitizedConsoleText(text).c_str());
    // A line the run waits after (another run holds the product) is seen
    // at once, also when the output goes to a file or a pipe.
    if (flush) io().flush();
    return 0;
}

void ConsoleUI::addNotice(const char* text) {
    if (!text) return;
    saidLines_.insert(std::hash<std::string>{}(text));
    // Printed also in a quiet run, and seen at once.
    if (!io().atLineStart()) io().print("\n");
    io().printf("%s\n", sanitizedConsoleText(text).c_str());
    io().flush();
}

bool ConsoleUI::askQuestion(const char* text, int kind) {
    if (!text || !*text) return false;
    if (quiet_) return true;
    io().print("\n");
    InputProvider* provider = getInputProvider();
    if (!provider) return false;
    switch (kind) {
        case 0:
            // An interrupted question (or the end of input) is never consent.
            return provider->askYesNo(text, 0, "OK", "Cancel", 1, 1) == 0;
        case 2:
            return provider->askYesNo(text, 0, "yes", "no", 0, 0) == 0;
        case 1:
            provider->showMessage(text);
            return false;
        default:
            return true;
    }
}

void ConsoleUI::showMessage(const char* text, const char* caption, int kind, int flags) {
    if (!text || !*text) return;
    if ((!caption || !*caption) && !(flags & kMessageUntitled)) caption = defaultMessageCaption(kind);
    char stackBuffer[512];
    StringBuilder out(stackBuffer, sizeof stackBuffer);
    if (caption && *caption) {
        switch (kind) {
            case MessageInformation:
                out.append("\033[0;32m");
                break;
            case MessageWarning:
                out.append("\033[0;33m");
                break;
            case MessageError:
                out.append("\033[0;31m");
                break;
            default:
                out.append("\033[0m");
                break;
        }
        out.append("[");
        sanitizeConsoleText(out, caption);
        out.append("]\033[0m\n");
    }
    sanitizeConsoleText(out, text);
    out.append("\n");
    io().printColoured(colours_, out.c_str());
    io().flush();
}

bool ConsoleUI::endedByAnswer() {
    InputProvider* provider = getInputProvider();
    if (!provider || !provider->cancelKeyPressed() || cancelKeyHandled_) return false;
    // Ctrl+C at a question: the run ends as Cancel ends it; a stop request
    // that ended the question, as the request says.
    cancelKeyHandled_ = true;
    if (DialogManager* manager = getDialogManager();
        manager && platform::stopRequestSignal() != 0 && manager->answerStopRequestBetweenSteps())
        return true;
    if (sequence_) sequence_->cancel(false);
    return true;
}

bool ConsoleUI::confirmCancel() {
    Installer* installer = getInstaller();
    InputProvider* provider = getInputProvider();
    if (!installer || !provider) return false;
    if (endingItself_) {
        provider->interrupt();
        return true;
    }
    const int state = installer->getInstallerState();
    const bool busy = state == InstallerState::Running || state == InstallerState::Busy;
    RefString text;
    int skip = 0;
    installer->getAbortMessages(text, state, skip);
    bool result;
    if (skip > 0 || !text.empty()) {
        if (!text.empty()) io().printf("%s\n", sanitizedConsoleText(text.c_str()).c_str());
        result = !busy;
    } else if (busy) {
        // The key cannot end the step, but a stop request that came with it
        // (a burst of signals) ends the run after the step, and the
        // request's lines say so: the refusal would be untrue then. It is
        // said once the settle has passed without one, before anything
        // else is said, so that it still stands where the key was pressed.
        if (!stopRequestFollows())
            io().print(state == InstallerState::Running
                           ? "\n[CTRL-C] The installation is running and can not be aborted!\n"
                           : "\n[CTRL-C] The installer is busy and cannot be interrupted\n");
        result = false;
    } else {
        // After the installation step the rollback's own lines say what a
        // cancel does (and after its registration, that it is kept);
        // before it, nothing was changed yet.
        const DialogManager* manager = getDialogManager();
        if (manager && (manager->cancelRemovesInstallation() || manager->installationComplete()))
            io().print("\n");  // the key's line ends; the rollback's lines follow
        else
            io().print(isUninstall() ? "\n[CTRL-C] Aborting uninstallation...\n"
                                     : "\n[CTRL-C] Aborting installation...\n");
        result = true;
    }
    if (result) provider->interrupt();
    io().flush();
    return result;
}

bool ConsoleUI::stopRequestFollows() {
    // Counted in sleeps: a loaded machine only lengthens the settle.
    constexpr unsigned kLookMs = 10;
    for (unsigned waited = 0; platform::stopRequestSignal() == 0; waited += kLookMs) {
        if (waited >= cancelAnswerSettleMs_) return false;
        platform::sleepMs(kLookMs);
    }
    return true;
}

void ConsoleUI::setDialogManager(DialogManager* manager) {
    GenericUI::setDialogManager(manager);
    managerSequence_.reset(manager ? new DialogManagerSequence(*manager) : nullptr);
    sequence_ = managerSequence_.get();
}
