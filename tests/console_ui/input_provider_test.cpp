// The input providers: how the person at the console is asked, and how an
// unattended run answers.
#include "installer/ui/frontend/input_provider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console_test_support.h"
#include "tests/common/temp_dir_fixture.h"

using console_test::ScriptedConsole;

namespace {

// One run of askYesNo: the input the console will deliver, the arguments in the order the call
// takes them, and what must come back. The result is the index of the chosen word, 0 for first and
// 1 for second, or -1 when the question ends unanswered.
struct YesNoCase {
    const char* input;
    int defaultIndex;
    const char* first;
    const char* second;
    int caseSensitive;
    int prefix;
    int expected;
    int pleaseLines;  // "Please, answer with" lines printed
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// YesNoCase; without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const YesNoCase& c, std::ostream* os) { *os << '"' << c.input << "\" default " << c.defaultIndex; }

class YesNoTest : public testing::TestWithParam<YesNoCase> {};

TEST_P(YesNoTest, AnswersByTheQuestionsRule) {
    const YesNoCase& c = GetParam();
    ScriptedConsole console;
    console.input = c.input;
    User user(false, &console);
    EXPECT_EQ(user.askYesNo("Go on?", c.defaultIndex, c.first, c.second, c.caseSensitive, c.prefix), c.expected)
        << c.input;
    EXPECT_EQ(console_test::countOf(console.output, "Please, answer with"), size_t(c.pleaseLines)) << console.output;
}

// A row reads: input, default, the two words, case flag, prefix flag, result, complaints. "Ca"
// with both flags set is a prefix of "Cancel" in the right case and gives 1; "ye" with the case
// flag off is refused although the prefix flag is set, so longer prefixes count only where case
// does.
INSTANTIATE_TEST_SUITE_P(
    Cases, YesNoTest,
    testing::Values(
        // OK / Cancel: case-sensitive prefixes.
        YesNoCase{"\n", 0, "OK", "Cancel", 1, 1, 0, 0}, YesNoCase{"O\n", 0, "OK", "Cancel", 1, 1, 0, 0},
        YesNoCase{"Ca\n", 0, "OK", "Cancel", 1, 1, 1, 0}, YesNoCase{"ok\nCancel\n", 0, "OK", "Cancel", 1, 1, 1, 1},
        // no / yes: whole words without regard to case.
        YesNoCase{"YES\n", -1, "no", "yes", 0, 1, 1, 0}, YesNoCase{"ye\nno\n", -1, "no", "yes", 0, 1, 0, 1},
        // ... and "y" or "n" in either case, whatever the rule says.
        YesNoCase{"y\n", -1, "no", "yes", 0, 1, 1, 0}, YesNoCase{"N\n", 1, "no", "yes", 0, 1, 0, 0},
        YesNoCase{"Y\n", -1, "yes", "no", 0, 0, 0, 0}, YesNoCase{"n\n", 0, "yes", "no", 1, 0, 1, 0},
        YesNoCase{"x\ny\n", -1, "no", "yes", 0, 1, 1, 1},
        // No default: an empty line asks again.
        YesNoCase{"\n\nyes\n", -1, "no", "yes", 0, 0, 1, 2},
        // The end of input (and an interruption) is never an answer.
        YesNoCase{"", 0, "yes", "no", 0, 0, -1, 0}, YesNoCase{"maybe\n", 0, "yes", "no", 0, 0, -1, 1},
        // Unknown flag values match nothing.
        YesNoCase{"yes\n", -1, "yes", "no", 7, 0, -1, 1}));

TEST(UserTest, YesNoPromptMarksTheDefault) {
    ScriptedConsole console;
    console.input = "\n\n";
    User user(false, &console);
    user.askYesNo("Install?", 1, "no", "yes", 0, 1);
    user.askYesNo("Again?", 0, "OK", "Cancel", 1, 1);
    EXPECT_EQ(console.output, "Install? (no or [yes]): Again? ([OK] or Cancel): ");
}

TEST(UserTest, OverlongLineIsDiscardedAndCannotAnswerTheNextQuestion) {
    ScriptedConsole console;
    // With -1 as the default and whole words required, the result 0 can only come from the "no" on
    // the second line.
    console.input = std::string(300, 'y') + "yes\n" + "no\n";
    User user(false, &console);
    // The long line is no word; its rest is gone, so "no" answers the repeat.
    EXPECT_EQ(user.askYesNo("Q?", -1, "no", "yes", 0, 0), 0);
    EXPECT_EQ(console.rest(), "");
}

// The person sees numbers from 1, the caller deals in indexes from 0: default index 2 is shown as
// 3, and the empty third line returns 2. "4" is beyond the three items and "abc" is no number, so
// each costs one complaint.
TEST(UserTest, ChoiceListsItemsAndChecksTheAnswer) {
    ScriptedConsole console;
    console.input = "4\nabc\n\n";
    User user(false, &console);
    Table<RefString> items(10);
    for (const char* item : {"Small", "Medium", "Large"}) items.append(RefString::fromCString(item));
    const uint8_t enabled[] = {1, 1, 1};
    EXPECT_EQ(user.askChoice("Size", 2, items, enabled), 2);
    EXPECT_NE(console.output.find("Size\n  1) Small\n  2) Medium\n  3) Large\n"), std::string::npos);
    EXPECT_NE(console.output.find("Enter your choice [1-3, default is 3]: "), std::string::npos);
    EXPECT_EQ(console_test::countOf(console.output, "Please, answer with a number (1 to 3)\n"), 2u);
}

// A disabled default may not be offered, or an empty line would choose what a typed number cannot.
// Here "2" is refused as disabled, the empty line finds no default and the question is repeated,
// and "1" returns index 0.
TEST(UserTest, ChoiceRefusesDisabledItemsAndDropsADisabledDefault) {
    ScriptedConsole console;
    console.input = "2\n\n1\n";
    User user(false, &console);
    Table<RefString> items(10);
    items.append(RefString::fromCString("A"));
    items.append(RefString::fromCString("B"));
    const uint8_t enabled[] = {1, 0};
    EXPECT_EQ(user.askChoice("Pick", 1, items, enabled), 0);
    EXPECT_NE(console.output.find("Choice 2 is disabled, choose something else!\n"), std::string::npos);
    EXPECT_EQ(console.output.find("default is"), std::string::npos);
}

TEST(UserTest, ChoiceEndsUnansweredAtEndOfInputOrWithoutItems) {
    ScriptedConsole console;
    User user(false, &console);
    Table<RefString> items(10);
    EXPECT_EQ(user.askChoice("None", -1, items, nullptr), -1);
    items.append(RefString::fromCString("A"));
    const uint8_t enabled[] = {1};
    // An enabled item, but no input and no default: the question has to give up with -1 instead of
    // repeating itself for good.
    EXPECT_EQ(user.askChoice("One", -1, items, enabled), -1);
}

// The first default wins unless it is empty, then the second is used; with both empty the answer
// is the empty text, which still counts as answered. The brackets in the prompt show the default
// that would apply.
TEST(UserTest, TextTakesTheLineOrTheDefaults) {
    ScriptedConsole console;
    console.input = "typed\n\n\n";
    User user(false, &console);
    char answer[64];
    EXPECT_TRUE(user.askText("Name", answer, sizeof answer, "current", "fallback", true));
    EXPECT_STREQ(answer, "typed");
    EXPECT_TRUE(user.askText("Name", answer, sizeof answer, "", "fallback", true));
    EXPECT_STREQ(answer, "fallback");
    EXPECT_TRUE(user.askText("Name", answer, sizeof answer, "", "", true));
    EXPECT_STREQ(answer, "");
    EXPECT_EQ(console.output, "Name [current]: Name [fallback]: Name: ");
    // The end of input is an empty answer: the defaults apply.
    EXPECT_TRUE(user.askText("Name", answer, sizeof answer, "current", "", true));
    // A yes/no or choice question returns -1 at this point; a text question succeeds.
    EXPECT_STREQ(answer, "current");
}

// A label written for a window may end in a colon of its own ("Licence
// key:"): the question then shows one colon, never two.
TEST(UserTest, ALabelEndingInAColonGetsNoSecondOne) {
    ScriptedConsole console;
    console.input = "a\nb\nc\n";
    User user(false, &console);
    char answer[64];
    EXPECT_TRUE(user.askText("Licence key:", answer, sizeof answer, "", "", true));
    EXPECT_TRUE(user.askText("Folder: ", answer, sizeof answer, "", "", true));
    EXPECT_TRUE(user.askText("Licence key:", answer, sizeof answer, "", "old", true));
    EXPECT_EQ(console.output, "Licence key: Folder: Licence key: [old]: ");
}

TEST(UserTest, TextLongerThanTheBufferIsCutAndItsRestDiscarded) {
    ScriptedConsole console;
    console.input = "abcdefghij\nnext\n";
    User user(false, &console);
    // Five bytes hold four characters and the closing NUL, so "abcdefghij" becomes "abcd". The six
    // characters left over go with their line, or they would answer the next question.
    char answer[5];
    EXPECT_TRUE(user.askText("T", answer, sizeof answer, "", "", true));
    EXPECT_STREQ(answer, "abcd");
    EXPECT_EQ(console.rest(), "next\n");
}

TEST(UserTest, PasswordReadsKeysWithoutEchoAndNeverShowsTheStoredValue) {
    ScriptedConsole console;
    // Both 0x7f and 0x08 rub out the last character: "se" becomes "s", "secre" becomes "secr", and
    // "et" completes "secret". The literal is split because the letter e is a hex digit and would
    // be drawn into the escape before it.
    console.input = std::string("se\x7f") + "ecre\x08" + "et\n";
    User user(false, &console);
    char answer[64];
    EXPECT_TRUE(user.askText("Password", answer, sizeof answer, "stored-secret", "", false));
    EXPECT_STREQ(answer, "secret");
    // Reading by keys is a mode the console enters once and has to leave again; otherwise it would
    // outlast the password.
    EXPECT_EQ(console.keySessions, 1);
    EXPECT_FALSE(console.inKeySession);
    EXPECT_EQ(console.output, std::string("Password [") + kPasswordMask + "]: \n");
    EXPECT_EQ(console.output.find("stored"), std::string::npos);
}

// Ctrl+C arrives as key 3 while a password is read: a cancel, as at every
// other question, never an answer.
TEST(UserTest, CtrlCAtAPasswordIsACancel) {
    ScriptedConsole console;
    console.input = std::string("ab\x03") + "cd\r";
    User user(false, &console);
    char answer[16];
    EXPECT_FALSE(user.askText("P", answer, sizeof answer, "", "", false));
    // The User remembers the cancel beyond this question, so a caller that repeats a question
    // until its answer is valid can look at canAskAgain and stop.
    EXPECT_TRUE(user.cancelKeyPressed());
    EXPECT_FALSE(user.canAskAgain());
}

TEST(UserTest, PasswordEndsOnEnterKeysAndAFullBuffer) {
    for (const char* end : {"\r", "\x1a", "\x1b"}) {
        ScriptedConsole console;
        console.input = std::string("ab") + end + "cd";
        User user(false, &console);
        char answer[16];
        EXPECT_TRUE(user.askText("P", answer, sizeof answer, "", "", false));
        EXPECT_STREQ(answer, "ab");
        EXPECT_EQ(console.rest(), "cd");
    }
    ScriptedConsole console;
    // Four bytes take three keys and the closing NUL, then the question ends without waiting for
    // Enter. The keys after that stay unread, whereas the surplus of a text line is thrown away.
    console.input = "abcdef";
    User user(false, &console);
    char answer[4];
    EXPECT_TRUE(user.askText("P", answer, sizeof answer, "", "", false));
    EXPECT_STREQ(answer, "abc");
    EXPECT_EQ(console.rest(), "def");
}

TEST(UserTest, InterruptEndsEveryQuestion) {
    ScriptedConsole console;
    console.input = "yes\n";
    User user(false, &console);
    user.interrupt();
    EXPECT_TRUE(console.interrupted);
    char answer[16];
    // At the end of input this call would take its default; after an interruption it must fail, or
    // the run would go on with a value nobody confirmed.
    EXPECT_FALSE(user.askText("T", answer, sizeof answer, "a", "b", true));
    EXPECT_EQ(user.askYesNo("Q", 0, "yes", "no", 0, 0), -1);
    Table<RefString> items(10);
    items.append(RefString::fromCString("A"));
    const uint8_t enabled[] = {1};
    EXPECT_EQ(user.askChoice("C", 0, items, enabled), -1);
}

TEST(UserTest, MessagesWaitForEnterAndPromptsAreSanitised) {
    ScriptedConsole console;
    console.input = "\n\n";
    User user(false, &console);
    // The escape sequence goes as a whole, up to its closing 0x07. Dropping only the first byte
    // would leave "]0;evil title" on the screen.
    user.showMessage("Done\x1b]0;evil title\x07 here");
    user.waitForEnter("More\x1b[2J...");
    EXPECT_EQ(console.output, "Done here\nPress Enter to continue...More...");
    EXPECT_EQ(console.prompts.size(), 2u);
}

// ---------------------------------------------------------------------------
// Automated

TEST(AutomatedTest, AnswersEveryQuestionWithItsDefault) {
    ScriptedConsole console;
    Automated automated(nullptr, false, &console);
    EXPECT_TRUE(automated.open());
    char answer[8];
    EXPECT_TRUE(automated.askText("T", answer, sizeof answer, "first-default", "second", true));
    EXPECT_STREQ(answer, "first-d");
    // Unlike User, an empty first default is taken as it is; the second is not consulted.
    EXPECT_TRUE(automated.askText("T", answer, sizeof answer, "", "second", true));
    EXPECT_STREQ(answer, "");
    EXPECT_EQ(automated.askYesNo("Q", 1, "no", "yes", 0, 1), 1);
    EXPECT_EQ(automated.askYesNo("Q", -1, "no", "yes", 0, 1), -1);
    Table<RefString> items(10);
    EXPECT_EQ(automated.askChoice("C", 2, items, nullptr), 2);
    automated.waitForEnter("never shown");
    EXPECT_EQ(console.output, "");
    EXPECT_TRUE(console.prompts.empty());
}

TEST(AutomatedTest, FinishReportsTheOutcome) {
    struct Case {
        bool uninstall, error;
        const char* text;
    } cases[] = {
        {false, false, "Automatic installation was successful!\n"},
        {true, false, "Automatic uninstallation was successful!\n"},
        {false, true, "The automatic installer has encountered an ERROR!\n"},
        {true, true, "The automatic uninstaller has encountered an ERROR!\n"},
    };
    for (const Case& c : cases) {
        ScriptedConsole console;
        Automated automated(nullptr, c.uninstall, &console);
        // True comes back for a failed run as well; here the text alone tells the outcome.
        EXPECT_TRUE(automated.finish(c.error));
        EXPECT_EQ(console.output, c.text);
    }
}

TEST(AutomatedTest, ShowMessagePrintsTheTextOnItsOwnLine) {
    ScriptedConsole console;
    Automated automated(nullptr, false, &console);
    automated.showMessage("/opt : Free space 1.0 GB");
    EXPECT_EQ(console.output, "/opt : Free space 1.0 GB\n");
}

class AnswerFileTest : public TempDirTest {};

TEST_F(AnswerFileTest, OpenChecksTheAnswerFile) {
    const std::string good = path("good.xml"), bare = path("bare.xml"), broken = path("broken.xml");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before open reads it.
    std::ofstream(good) << "<NordaGroupInstallation><DefValues><Var Name=\"A\">1</Var></DefValues>"
                           "</NordaGroupInstallation>";
    std::ofstream(bare) << "<Config><Other/></Config>";
    std::ofstream(broken) << "<Config><DefValues></Config";
    struct Case {
        std::string file;
        bool opens;
        const char* says;
    } cases[] = {
        {good, true, ""},
        {bare, false, "is not a propper XML installation config file. The installation can not continue!\n"},
        {broken, false, "Error parsing "},
        {path("missing.xml"), false, "does not exist! Please specify existing file!\n"},
        {std::string(2000, 'x'), false, "too long"},
    };
    for (const Case& c : cases) {
        ScriptedConsole console;
        Automated automated(c.file.c_str(), false, &console);
        EXPECT_EQ(automated.open(), c.opens) << c.file;
        // For the good file the expected text is empty, which is found in whatever was printed;
        // the check inside the if below is the one that counts for it.
        EXPECT_NE(console.output.find(c.says), std::string::npos) << console.output;
        if (c.opens) {
            EXPECT_EQ(console.output, "");
        }
    }
}

}  // namespace
