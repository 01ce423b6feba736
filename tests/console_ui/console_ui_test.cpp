// The console front end driven through whole dialogues: scripted input, an
// injected console size, every field kind, paged RTF and NordaMarkdown
// texts, questions, progress and status, attended and unattended runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "console_test_support.h"
#include "platform/environment.h"
#include "platform/program_wait.h"
#include "platform/threads.h"
#include "sample_dialogue.h"
#include "tests/common/temp_dir_fixture.h"

using console_test::ConsoleRig;
using console_test::countOf;
using console_test::describeProduct;
using console_test::installStep;
using console_test::TestInstaller;

namespace {

constexpr const char* kNextPage = "Press Enter for the next page...";
constexpr const char* kLastPage = "End of the text: press Enter to go on...";

std::string rtfLines(int count) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    for (int i = 1; i <= count; ++i) rtf += "Line " + std::to_string(i) + "\\par\n";
    return rtf + "}";
}

TEST(ConsoleDialogueTest, WholeInteractiveDialogue) {
    ConsoleRig rig;
    describeProduct(rig.installer);
    rig.sequence.onInstall = [&] { installStep(rig.ui); };
    rig.console.setSize(100, 40);
    rig.console.input =
        "  Jo Smith \n"   // name, trimmed
        "\n"              // Enter after the license text's page
        "yes\n"           // accept
        "\n"              // the same for the notes
        "2\n"             // kind: Custom
        "/srv//tools/\n"  // folder
        "s3cret\n";       // password, typed without echo
    ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
    rig.ui.setConsole(&rig.console);
    EXPECT_EQ(rig.ui.startUI(), 0);
    EXPECT_EQ(rig.ui.finishUI(), 0);
    const std::string& out = rig.console.output;

    EXPECT_EQ(rig.installer.value("NAME"), "Jo Smith");
    EXPECT_EQ(rig.installer.value("ACCEPT"), "1");
    EXPECT_EQ(rig.installer.value("KIND"), "1");
    EXPECT_EQ(rig.installer.value("INSTALLDIR"), "/srv/tools");
    EXPECT_EQ(rig.installer.value("PW"), "s3cret");
    EXPECT_EQ(rig.console.keySessions, 1);

    EXPECT_EQ(out.rfind("*******************************\n* Norda Group installer       *\n"
                        "*******************************\n",
                        0),
              0u);
    // Texts arrive expanded and without the terminal controls they held.
    EXPECT_NE(out.find("Welcome to Norda Tools!\nSecond line\n"), std::string::npos);
    EXPECT_NE(out.find("Your name [Admin]:"), std::string::npos);
    // A page's text comes before its prompt: no prompt for Enter before it;
    // a blank line sets it apart from the page before.
    EXPECT_NE(out.find("Your name [Admin]: \nTerms apply."), std::string::npos) << out;
    EXPECT_EQ(out.find("Press Enter to continue..."), std::string::npos);
    EXPECT_NE(out.find("Accept the license ([no] or yes): "), std::string::npos);
    EXPECT_NE(out.find("Notes"), std::string::npos);
    EXPECT_NE(out.find("- first point"), std::string::npos);
    EXPECT_EQ(out.find("never printed"), std::string::npos);
    EXPECT_NE(out.find("  1) Full: Everything\n  2) Custom: Pick\n"), std::string::npos);
    EXPECT_NE(out.find("Folder [/opt/norda]:"), std::string::npos);
    EXPECT_NE(out.find("Password: \n"), std::string::npos);
    EXPECT_EQ(out.find("s3cret"), std::string::npos);
    EXPECT_EQ(out.find("You declined."), std::string::npos);
    EXPECT_NE(out.find("Create /opt/norda/bin\n"), std::string::npos);
    EXPECT_EQ(out.find("Copying files"), std::string::npos);
    EXPECT_NE(out.find("\r" + std::string(78, ' ') + "\r\nInstallation finished\n"), std::string::npos);
    EXPECT_NE(out.find("Installed in /srv/tools for Jo Smith.\n"), std::string::npos);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    EXPECT_STREQ(rig.ui.statusLine(), "Installation finished");
    EXPECT_EQ(rig.ui.progress(), 100);
    EXPECT_EQ(rig.console.rest(), "");
}

// A quiet unattended run still says what whoever started it must learn: the
// wait for another run and whose it is, an interrupted run undone, each
// once; its ordinary detail lines stay unprinted.
TEST(ConsoleDialogueTest, AQuietRunPrintsItsStartupNotices) {
    ConsoleRig rig(1);
    ASSERT_EQ(rig.ui.selectInputProvider("autoInstall"), 0);
    const std::vector<std::pair<StartupNotice, std::string>> notices = {
        {StartupNotice::Waiting, "Another installation or uninstallation of Demo is running; waiting for it to finish"},
        {StartupNotice::Line, "The other run is process 4242 (/opt/demo/installer)"},
        {StartupNotice::Recovering, "An interrupted installation of Demo was found; rolling it back first"},
        {StartupNotice::Line, "The interrupted run of Demo was undone"},
    };
    std::string expected;
    for (const auto& [kind, line] : notices) {
        rig.ui.startupNotice(kind, line.c_str());
        expected += line + "\n";
    }
    rig.ui.endStartupNotice(true);
    rig.ui.addDetail("Copying file /opt/demo/bin/tool", true);
    EXPECT_EQ(rig.console.output, expected);
}

TEST(ConsoleDialogueTest, UnattendedRunTakesEveryDefault) {
    ConsoleRig rig(1);
    describeProduct(rig.installer);
    rig.installer.define("ACCEPT", "1");
    rig.installer.define("PW", "from-answers");
    rig.sequence.onInstall = [&] { installStep(rig.ui); };
    rig.console.setSize(100, 10);
    ASSERT_EQ(rig.ui.selectInputProvider("autoInstall"), 0);
    EXPECT_EQ(rig.ui.startUI(), 0);
    rig.ui.finishUI();
    EXPECT_EQ(rig.installer.value("NAME"), "");
    EXPECT_EQ(rig.installer.value("ACCEPT"), "1");
    EXPECT_EQ(rig.installer.value("KIND"), "0");
    EXPECT_EQ(rig.installer.value("INSTALLDIR"), "/opt/norda");
    EXPECT_EQ(rig.installer.value("PW"), "from-answers");
    EXPECT_TRUE(rig.console.prompts.empty());
    // Quiet: no banner, no status, no texts of dialogs without a condition
    // object; the outcome only.
    EXPECT_EQ(rig.console.output, "Automatic installation was successful!\n");
}

TEST(ConsoleDialogueTest, UnattendedRunThatFailedSaysSo) {
    ConsoleRig rig(1, true);
    rig.installer.addDialog("Install");
    rig.sequence.onInstall = [&] { rig.sequence.failed = 1; };
    ASSERT_EQ(rig.ui.selectInputProvider("autoUninstall"), 0);
    rig.ui.startUI();
    rig.ui.finishUI();
    EXPECT_EQ(rig.console.output, "The automatic uninstaller has encountered an ERROR!\n");
}

struct RunContext {
    ConsoleRig* rig;
    bool automated;
};

int dialogueThatFails(StartupContext* context) {
    auto* run = reinterpret_cast<RunContext*>(context);
    run->rig->installer.addDialog("Install");
    run->rig->sequence.onInstall = [run] { run->rig->sequence.failed = -1; };
    run->rig->ui.selectInputProvider(run->automated ? "autoInstall" : "");
    run->rig->ui.startUI();
    run->rig->ui.finishUI();
    return 0;
}

TEST(ConsoleDialogueTest, FailedUnattendedRunEndsWithTheFailure) {
    for (bool automated : {true, false}) {
        ConsoleRig rig(automated ? 1 : 0);
        RunContext run{&rig, automated};
        const int code = rig.ui.run(dialogueThatFails, reinterpret_cast<StartupContext*>(&run), nullptr);
        // Attended runs showed the failure on screen and keep the callback's code.
        EXPECT_EQ(code, automated ? -1 : 0);
    }
    ConsoleRig rig(1);
    RunContext run{&rig, true};
    rig.ui.setExitCode(5);
    EXPECT_EQ(rig.ui.run(dialogueThatFails, reinterpret_cast<StartupContext*>(&run), nullptr), 5);
}

class AnswerFileDialogueTest : public TempDirTest {};

TEST_F(AnswerFileDialogueTest, AnswerFileRunAsksNothing) {
    const std::string answers = path("config.xml");
    writeFile(answers, "<NordaGroupInstallation><DefValues><NAME>Ops</NAME></DefValues></NordaGroupInstallation>");
    ConsoleRig rig(0);
    describeProduct(rig.installer);
    // The values the answer file's reader sets.
    rig.installer.define("NAME", "Ops", "Ops");
    rig.installer.define("ACCEPT", "1");
    rig.console.setSize(80, 25);
    ASSERT_EQ(rig.ui.selectInputProvider(answers.c_str()), 0);
    ASSERT_NE(dynamic_cast<Automated*>(rig.ui.getInputProvider()), nullptr);
    EXPECT_EQ(rig.ui.startUI(), 0);
    rig.ui.finishUI();
    EXPECT_TRUE(rig.console.prompts.empty());
    EXPECT_EQ(rig.installer.value("NAME"), "Ops");
    EXPECT_EQ(rig.installer.value("ACCEPT"), "1");
    EXPECT_NE(rig.console.output.find("Installed in /opt/norda for Ops."), std::string::npos);
    EXPECT_NE(rig.console.output.find("Automatic installation was successful!\n"), std::string::npos);
}

struct PagingCase {
    int lines;
    int rows;
    std::vector<int> promptsAfter;  // lines printed before each "next page" prompt
    int lastPageAfter;              // lines printed before the end-of-text prompt; 0: none
};

bool endsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, std::string::npos, tail) == 0;
}

// The last page waits for Enter too, but never promises a next page: the
// question after the text would take the Enter meant for it. The first page
// leaves the banner's three lines above it on the screen.
TEST(ConsoleDialogueTest, RtfTextIsPagedToTheConsoleHeight) {
    const PagingCase cases[] = {
        {60, 26, {21, 45}, 60},  // the last page waits too
        {45, 26, {21}, 45},      // ... once, also when it ends on a page's end
        {10, 26, {}, 10},
        {60, 2, {}, 0},  // too small to page
    };
    for (const PagingCase& c : cases) {
        ConsoleRig rig;
        DialogDescriptor& dialog = rig.installer.addDialog("Readme");
        TestInstaller::addText(dialog, ElementType::RichEditText, "readme.rtf");
        rig.installer.packaged["readme.rtf"] = rtfLines(c.lines);
        rig.console.setSize(80, c.rows);
        rig.console.input = std::string(10, '\n');
        ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
        rig.ui.startUI();
        std::vector<int> seen;
        int lastPage = 0;
        for (const std::string& prompt : rig.console.prompts) {
            const bool next = endsWith(prompt, kNextPage), last = endsWith(prompt, kLastPage);
            if (!next && !last) continue;
            int shown = 0;
            while (prompt.find("Line " + std::to_string(shown + 1) + "\n") != std::string::npos) ++shown;
            if (next) seen.push_back(shown);
            if (last) lastPage = shown;
        }
        EXPECT_EQ(seen, c.promptsAfter) << c.lines << " lines, " << c.rows << " rows";
        EXPECT_EQ(lastPage, c.lastPageAfter) << c.lines << " lines, " << c.rows << " rows";
        EXPECT_NE(rig.console.output.find("Line " + std::to_string(c.lines) + "\n"), std::string::npos);
    }
}

// Nothing said since the person's last answer scrolls out of sight before
// the next prompt: a page of text after the welcome page waits for Enter
// first where both do not fit, and the long text's first page leaves its
// heading on the screen. A blank line sets each page apart.
TEST(ConsoleDialogueTest, NothingSaidScrollsAwayBeforeThePrompt) {
    for (const int rows : {10, 12, 40}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        ConsoleRig rig;
        DialogDescriptor& welcome = rig.installer.addDialog("Welcome");
        TestInstaller::addText(welcome, ElementType::Text, "Welcome to Norda Tools");
        TestInstaller::addText(welcome, ElementType::Text, "First line\nSecond line\n\nThird line\nFourth line");
        DialogDescriptor& licence = rig.installer.addDialog("Licence");
        TestInstaller::addText(licence, ElementType::Text, "Licence agreement");
        TestInstaller::addText(licence, ElementType::RichEditText, "licence.rtf");
        rig.installer.packaged["licence.rtf"] = rtfLines(30);
        DialogDescriptor& done = rig.installer.addDialog("Done");
        TestInstaller::addText(done, ElementType::Text, "All done");
        rig.console.setSize(60, rows);
        rig.console.input = std::string(20, '\n');
        ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
        rig.ui.startUI();
        const std::string& out = rig.console.output;
        std::string before;
        for (const std::string& prompt : rig.console.prompts) {
            // The prompt's own row is the window's last; the banner and the
            // blank line after the last answer may go.
            std::string since = prompt.substr(std::min(before.size(), prompt.size()));
            if (since.rfind("\n", 0) == 0) since.erase(0, 1);
            const size_t welcome = since.find("Welcome to Norda Tools");
            if (welcome != std::string::npos) since.erase(0, welcome);
            EXPECT_LE(countOf(since, "\n"), size_t(rows - 1)) << "scrolled away before the prompt:\n" << since;
            before = prompt;
        }
        EXPECT_NE(out.find("Fourth line\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\nLicence agreement\nLine 1\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Line 30\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\n\nAll done\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("\n\n\nAll done"), std::string::npos) << out;
        EXPECT_EQ(out.find("Fourth line\nLicence"), std::string::npos) << "no blank line between the pages\n" << out;
    }
}

TEST(ConsoleDialogueTest, PagingStopsWhenTheWindowGoesAway) {
    ConsoleRig rig;
    DialogDescriptor& dialog = rig.installer.addDialog("Readme");
    TestInstaller::addText(dialog, ElementType::RichEditText, "readme.rtf");
    rig.installer.packaged["readme.rtf"] = rtfLines(60);
    rig.console.hasWindow = true;
    rig.console.sizes = {{80, 26}, {80, 26}, {80, 2}};
    rig.console.input = std::string(10, '\n');
    ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
    rig.ui.startUI();
    EXPECT_EQ(countOf(rig.console.output, kNextPage), 1u);
    EXPECT_NE(rig.console.output.find("Line 25\n"), std::string::npos);
    EXPECT_NE(rig.console.output.find("Line 60\n"), std::string::npos);
}

TEST(ConsoleDialogueTest, MarkdownIsWrappedAndBadMarkupShowsNothing) {
    ConsoleRig rig;
    DialogDescriptor& dialog = rig.installer.addDialog("Notes");
    TestInstaller::addText(dialog, ElementType::PlainEditText, "good.md", "NordaMarkdown");
    TestInstaller::addText(dialog, ElementType::RichEditText, "empty.md", "NordaMarkdown");
    TestInstaller::addText(dialog, ElementType::RichEditText, "missing.md", "NordaMarkdown");
    TestInstaller::addText(dialog, ElementType::HtmlEditText, "good.md", "NordaMarkdown", "0 == 1");
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    rig.installer.packaged["good.md"] = "Intro **bold** text\n\n1. " + words + "\n";
    rig.installer.packaged["empty.md"] = "";
    rig.console.setSize(60, 50);
    rig.console.input = std::string(10, '\n');
    ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
    rig.ui.startUI();
    const std::string& out = rig.console.output;
    EXPECT_NE(out.find("Intro bold text"), std::string::npos);
    EXPECT_EQ(countOf(out, "word0 "), 1u);  // the false condition printed nothing
    // Wrapped to the console's 60 columns, the last one left free (it used
    // to be 80 whatever the console, and the terminal cut the words).
    size_t longest = 0, start = 0;
    for (size_t at = out.find('\n'); at != std::string::npos; start = at + 1, at = out.find('\n', start))
        if (out.compare(start, 4, "word") == 0 || out.compare(start, 2, "1.") == 0 || out.compare(start, 3, "   ") == 0)
            longest = std::max(longest, at - start);
    EXPECT_LE(longest, 59u);
    EXPECT_GT(longest, 50u);
    // Ragged lines: one blank between words, never stretched (a list's
    // indentation at a line's start is no gap).
    for (size_t at = out.find("  ", out.find("Intro")); at != std::string::npos; at = out.find("  ", at + 1))
        EXPECT_TRUE(at == 0 || out[at - 1] == ' ' || out[at - 1] == '\n') << "stretched at " << at << ":\n" << out;
    // One wait, after good.md's one page; the two RichEditText elements
    // that have nothing to show (empty markup, missing alias) wait for
    // nothing, and nothing waits before a text.
    EXPECT_EQ(countOf(out, "Press Enter to continue..."), 0u);
    EXPECT_EQ(countOf(out, "End of the text: press Enter to go on..."), 1u);
    EXPECT_LT(out.find("Intro bold text"), out.find("End of the text"));
}

TEST(ConsoleDialogueTest, QuietModeKeepsOnlyWhatMustBeSeen) {
    ConsoleRig rig(1);
    DialogDescriptor& plain = rig.installer.addDialog("Plain");
    TestInstaller::addText(plain, ElementType::Text, "unconditioned text");
    TestInstaller::addText(plain, ElementType::RichEditText, "a.rtf");
    TestInstaller::addText(plain, ElementType::RichEditText, "b.rtf", "IgnoreQuiet");
    rig.installer.packaged["a.rtf"] = "{\\rtf1 hidden\\par}";
    rig.installer.packaged["b.rtf"] = "{\\rtf1 shown anyway\\par}";
    rig.console.input = "\n\n";
    ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
    rig.ui.startUI();
    rig.ui.setStatus("status");
    rig.ui.addDetail("detail", false);
    EXPECT_TRUE(rig.ui.askQuestion("Really?", 2));
    EXPECT_EQ(rig.console.output, "shown anyway\n");
}

class AlwaysBlocks : public DlgCondition {
public:
    int answers[3] = {0, 0, 1};
    int calls = 0;
    int check(Installer*, InstallerUI*) override { return answers[std::min(calls++, 2)]; }
};

TEST(ConsoleDialogueTest, AutomatedDialogWaitsForItsCondition) {
    ConsoleRig rig;
    DialogDescriptor& waiting = rig.installer.addDialog("Waiting", DialogFlags::Automated);
    auto* condition = new AlwaysBlocks();
    waiting.condition = SharedPtr<DlgCondition>(condition);
    rig.installer.addDialog("After");
    ASSERT_EQ(rig.ui.selectInputProvider("autoInstall"), 0);
    EXPECT_EQ(rig.ui.startUI(), 0);
    // The first look refuses, so it polls until the object lets go.
    EXPECT_EQ(rig.sequence.conditionChecks, 3);
    EXPECT_TRUE(rig.sequence.finished);
}

TEST(ConsoleDialogueTest, FieldsUsedByOtherFieldsRunTheDynamicTriggers) {
    ConsoleRig rig;
    DialogDescriptor& dialog = rig.installer.addDialog("Options");
    TestInstaller::addField(dialog, FieldType::CheckBox, "A", "A");
    TestInstaller::addField(dialog, FieldType::CheckBox, "B", "B");
    TestInstaller::addField(dialog, FieldType::CheckBox, "C", "C", "", "0 == 1");
    rig.installer.define("A", "1");
    rig.installer.define("B", "1");
    rig.installer.define("C", "1");
    rig.installer.usage["A@0/-1"] = 2;
    rig.installer.usage["B@0/-1"] = 1;
    rig.installer.usage["C@0/-1"] = 2;  // not asked: no triggers
    rig.console.input = "\n\n";
    ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
    rig.ui.startUI();
    EXPECT_EQ(rig.sequence.triggers, std::vector<std::string>{"2@0/-1"});
}

TEST(ConsoleDialogueTest, CancelledDialogueStopsAsking) {
    ConsoleRig rig;
    DialogDescriptor& dialog = rig.installer.addDialog("Options");
    TestInstaller::addField(dialog, FieldType::EditBox, "A", "A");
    rig.installer.addDialog("Never");
    rig.sequence.cancelled = true;
    ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
    EXPECT_EQ(rig.ui.startUI(), 0);
    EXPECT_TRUE(rig.console.prompts.empty());
    EXPECT_EQ(rig.sequence.nextCalls, 0);
    EXPECT_EQ(rig.ui.runDialogFields(0, -1), 0);
    ConsoleUI bare(false, 0, 0);
    EXPECT_EQ(bare.runDialogFields(0, -1), -1);
}

TEST(ConsoleQuestionTest, KindsAndInterruptions) {
    struct Case {
        int kind;
        const char* typed;
        bool expected;
    } cases[] = {
        {0, "\n", true},    {0, "C\n", false}, {0, "ok\nO\n", true}, {0, "", false}, {2, "YES\n", true},
        {2, "no\n", false}, {2, "", false},    {1, "\n", false},     {9, "", true},
    };
    for (const Case& c : cases) {
        ConsoleRig rig;
        rig.console.input = c.typed;
        ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
        EXPECT_EQ(rig.ui.askQuestion("Proceed?", c.kind), c.expected) << c.kind << " " << c.typed;
    }
    ConsoleRig rig;
    ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
    EXPECT_FALSE(rig.ui.askQuestion("", 2));
    EXPECT_FALSE(rig.ui.askQuestion(nullptr, 2));
}

TEST(ConsoleStatusTest, StatusLinesAndProgress) {
    ConsoleRig rig;
    rig.ui.setStatus("Working\n");
    rig.ui.setStatus(std::string(400, 's').c_str());
    EXPECT_EQ(std::strlen(rig.ui.statusLine()), 303u);
    rig.ui.beginProgress();
    rig.ui.setStatus("hidden");
    rig.ui.setProgress(42);
    rig.ui.endProgress();
    rig.ui.setStatus("after\x1b]0;x\x07");
    EXPECT_EQ(rig.console.output, "Working\n" + std::string(303, 's') + "\n\r" + std::string(78, ' ') + "\r\nafter\n");
    EXPECT_EQ(rig.ui.progress(), 42);
}

struct ColourCase {
    const char* variable;  // null: unset
    bool terminal;
    bool coloured;
};

TEST(ConsoleMessageTest, CaptionsAreColouredOnlyOnATerminalWithColoursOn) {
    const ColourCase cases[] = {{nullptr, true, true}, {"1", true, true},    {"abc", true, true},
                                {"0", true, false},    {"0x0", true, false}, {nullptr, false, false}};
    for (const ColourCase& c : cases) {
        // Test set-up: a failure shows in what the test checks next.
        (void)platform::environment::set("NORDA_INSTALLER_COLOR_OUTPUT", c.variable);
        ConsoleRig rig;
        rig.console.terminal = c.terminal;
        rig.ui.setConsole(&rig.console);  // the switch is read here, once
        // Test set-up: a failure shows in what the test checks next.
        (void)platform::environment::set("NORDA_INSTALLER_COLOR_OUTPUT", "0");
        rig.ui.showMessage("Disk full", nullptr, MessageError, 0);
        const std::string expected = c.coloured ? "\x1b[0;31m[Norda Group Installer Error]\x1b[0m\nDisk full\n"
                                                : "[Norda Group Installer Error]\nDisk full\n";
        EXPECT_EQ(rig.console.output, expected) << (c.variable ? c.variable : "unset") << c.terminal;
    }
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::environment::set("NORDA_INSTALLER_COLOR_OUTPUT", nullptr);
}

TEST(ConsoleMessageTest, CaptionsTextsAndSeverities) {
    struct Case {
        const char* text;
        const char* caption;
        int kind;
        int flags;
        const char* expected;
    } cases[] = {
        {"Hello", nullptr, MessageInformation, 0, "\x1b[0;32m[Norda Group Installer Information]\x1b[0m\nHello\n"},
        {"Careful", "", MessageWarning, 0, "\x1b[0;33m[Norda Group Installer Warning]\x1b[0m\nCareful\n"},
        {"Bare", nullptr, MessageError, kMessageUntitled, "Bare\n"},
        {"Odd", "Own", 7, 0, "\x1b[0m[Own]\x1b[0m\nOdd\n"},
        {"", "Nothing", MessageError, 0, ""},
        {nullptr, "Nothing", MessageError, 0, ""},
        // Outside texts cannot bring their own colours or controls.
        {"a\x1b[0;32mb\x1b]2;t\x07"
         "c\r\nd\te",
         "C\x1b[1m", MessageInformation, 0, "\x1b[0;32m[C]\x1b[0m\nabc\nd\te\n"},
    };
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::environment::set("NORDA_INSTALLER_COLOR_OUTPUT", nullptr);
    for (const Case& c : cases) {
        ConsoleRig rig;
        rig.console.terminal = true;
        rig.ui.setConsole(&rig.console);
        rig.ui.showMessage(c.text, c.caption, c.kind, c.flags);
        EXPECT_EQ(rig.console.output, c.expected);
    }
}

TEST(ConsoleCancelTest, ConfirmCancelByInstallerState) {
    struct Case {
        int state;
        bool expected;
        const char* says;
    } cases[] = {
        {InstallerState::Idle, true, "\n[CTRL-C] Aborting installation...\n"},
        {InstallerState::Running, false, "\n[CTRL-C] The installation is running and can not be aborted!\n"},
        {InstallerState::Busy, false, "\n[CTRL-C] The installer is busy and cannot be interrupted\n"},
    };
    for (const Case& c : cases) {
        ConsoleRig rig;
        ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
        rig.installer.setInstallerState(c.state);
        EXPECT_EQ(rig.ui.confirmCancel(), c.expected);
        EXPECT_EQ(rig.console.output, c.says);
        EXPECT_EQ(rig.console.interrupted, c.expected);
    }
    ConsoleUI bare(false, 0, 0);
    EXPECT_FALSE(bare.confirmCancel());
}

// Whether the thread `id` of this process sleeps (waits for something).
bool threadSleeps(pid_t id) {
    std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// Ctrl+C during a step, and a stop request after the key is handled (a
// burst of signals on a loaded machine): the request ends the run after
// the step, so no refusal is said. (Without a request it is said: above.)
TEST(ConsoleCancelTest, NoRefusalWhenAStopRequestFollowsTheKey) {
    for (const int state : {int(InstallerState::Running), int(InstallerState::Busy)}) {
        SCOPED_TRACE(state);
        ConsoleRig rig;
        ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
        rig.installer.setInstallerState(state);
        // However late the request comes on a loaded machine, it is within.
        rig.ui.setCancelAnswerSettle(60000);
        platform::StopRequestHandling handling;
        const pid_t answering = ::gettid();
        // The request comes once the key's answer is under way: the
        // answering thread waits (for the request, or, having answered,
        // for this thread's end).
        std::thread sender([answering] {
            while (!threadSleeps(answering)) platform::sleepMs(1);
            EXPECT_EQ(::kill(::getpid(), SIGTERM), 0);
        });
        EXPECT_FALSE(rig.ui.confirmCancel());
        sender.join();
        EXPECT_EQ(rig.console.output, "");
        EXPECT_EQ(platform::stopRequestSignal(), SIGTERM);
    }
}

TEST(ConsoleCancelTest, AbortMessageOfTheDescriptionIsPrinted) {
    ConsoleRig rig;
    rig.installer.load(
        "<NordaGroupInstallation><Desc><ProductDesc><AbortMessages><Cancel>Stopping [PRODUCT] now</Cancel>"
        "</AbortMessages></ProductDesc></Desc></NordaGroupInstallation>");
    rig.installer.define("PRODUCT", "Tools");
    ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
    EXPECT_TRUE(rig.ui.confirmCancel());
    EXPECT_EQ(rig.console.output, "Stopping Tools now\n");
    EXPECT_TRUE(rig.console.interrupted);
}

}  // namespace

namespace {

TEST(ConsoleTextTest, OutsideTextsLoseTheirTerminalControls) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain\ttext\nnext", "plain\ttext\nnext"},
        {"a\x1b[0;31mred\x1b[0m b", "ared b"},
        {"t\x1b]0;window title\x07x", "tx"},
        {"t\x1b]8;;http://x\x1b\\link", "tlink"},
        {"d\x1bPq#0\x1b\\cs", "dcs"},
        {"two\x1b"
         "cbyte",
         "twobyte"},
        {"crlf\r\nover\rwrite", "crlf\noverwrite"},
        {"bell\x07 del\x7f bs\x08", "bell del bs"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 31m"},
        {"joined \xc2\x1b"
         "7\x9b"
         "2J",
         "joined 2J"},
        {"utf8 \xc3\xa9 \xc2\xa0", "utf8 \xc3\xa9 \xc2\xa0"},
        {"cut\x1b[", "cut"},
        {"cut\x1b", "cut"},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitizedConsoleText(c.text), c.shown) << c.text;
    EXPECT_EQ(sanitizedConsoleText(nullptr), "");
}

}  // namespace
