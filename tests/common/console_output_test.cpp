/*
 * Checks how text with embedded ESC sequences reaches a console, first in memory and then through
 * the real standard output. The in-memory tests pass a RecordingConsole to the printing functions
 * and compare one log in which text and attribute changes keep their order. The later tests cover
 * the translation of attributes to ANSI sequences, the environment switch for colours, and a
 * redirected stdout, where a terminal must get the sequences and a file plain text. The
 * environment and descriptor 1 belong to the whole process, so ColourSwitch and StdoutRedirect
 * restore them afterwards.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "common/console_output.h"
#include "platform/console.h"

namespace {

// A console that records what reaches it: text as written, every attribute
// change as "<XX>".
class RecordingConsole : public ConsoleTarget {
public:
    bool isValid = true;
    bool isConsole = true;
    uint16_t attributes = 0x07;
    std::string log;
    std::string errors;

    bool valid() override { return isValid; }
    bool readAttributes(uint16_t& a) override {
        // On failure the caller's variable stays untouched, as for output that is not a console.
        if (!isConsole) return false;
        a = attributes;
        return true;
    }
    void write(const char* text, size_t length) override { log.append(text, length); }
    void setAttributes(uint16_t a) override {
        // Stored so that a later readAttributes sees the change. The text buffer is large enough:
        // a 16-bit value takes at most four digits, so "<FFFF>" and its terminator need 7 of the 8
        // bytes.
        attributes = a;
        char text[8];
        std::snprintf(text, sizeof text, "<%02X>", a);
        log += text;
    }
    void reportError(const char* message) override { errors += message; }
};

// bytes counts the whole sequence and must be at least 3, or the subtraction wraps around. For 63
// the result is ESC, "[", 60 digits and "m".
std::string sequenceOfLength(size_t bytes) {  // ESC "[" digits "m"
    return "\x1b[" + std::string(bytes - 3, '1') + "m";
}

struct PrintCase {
    const char* name;
    bool colours;
    // Attributes the console has before the call, and those it must have again at the end.
    uint16_t saved;
    std::string text;
    std::string log;
    std::string errors;
};

// Makes gtest show the case name in failures instead of the raw bytes of the struct.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class ColouredPrint : public ::testing::TestWithParam<PrintCase> {};

TEST_P(ColouredPrint, WritesTextAndAttributes) {
    const PrintCase& c = GetParam();
    RecordingConsole console;
    // Has to be set before printing, because the starting attributes supply the background and the
    // value to restore.
    console.attributes = c.saved;
    tutils_cprint(console, c.colours, c.text.c_str());
    EXPECT_EQ(console.log, c.log);
    EXPECT_EQ(console.errors, c.errors);
}

// With colours on, a sequence changes the foreground and keeps the background: from 1F, green
// gives 12. ESC[0m brings back the saved value, and non-empty text ends with one more restore,
// hence the second <07> in wordInRed. A sequence of 63 bytes is skipped; one of 64 reports an
// error and drops the rest of the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColouredPrint,
    ::testing::Values(
        PrintCase{"wordInRed", true, 0x07, "before \x1b[0;31mword\x1b[0m after", "before <04>word<07> after<07>", ""},
        PrintCase{"wordWithoutColours", false, 0x07, "before \x1b[0;31mword\x1b[0m after", "before word after", ""},
        // The foreground changes over the background the console had.
        PrintCase{"keepsBackground", true, 0x1F, "\x1b[0;32mgo\x1b[0m!", "<12>go<1F>!<1F>", ""},
        PrintCase{"everyColour", true, 0x07,
                  "\x1b[0;31ma\x1b[0;32mb\x1b[0;33mc\x1b[0;34md\x1b[1;34me\x1b[0;35mf",
                  "<04>a<02>b<06>c<03>d<0B>e<05>f<07>", ""},
        PrintCase{"unknownSequence", true, 0x07, "\x1b[4mA", "A<07>", ""},
        PrintCase{"unknownWithoutColours", false, 0x07, "\x1b[4mA", "A", ""},
        PrintCase{"longestSequence", true, 0x07, "ab" + sequenceOfLength(63) + "cd", "abcd<07>", ""},
        PrintCase{"tooLongSequence", true, 0x07, "ab" + sequenceOfLength(64) + "cd", "ab<07>",
                  "tutils_cprint: Incorrect ESC length!\n"},
        PrintCase{"longSequenceWithoutColours", false, 0x07, "ab" + sequenceOfLength(200) + "cd", "abcd", ""},
        PrintCase{"unfinishedSequence", true, 0x07, "ab\x1b[0;3", "ab<07>", ""},
        PrintCase{"unfinishedWithoutColours", false, 0x07, "ab\x1b[0;3", "ab", ""},
        PrintCase{"onlySequences", true, 0x07, "\x1b[0;31m\x1b[0m", "<04><07><07>", ""},
        PrintCase{"emptyText", true, 0x07, "", "", ""}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

TEST(ConsoleOutput, NullTextDoesNothing) {
    RecordingConsole console;
    tutils_cprint(console, true, nullptr);
    consolePrintf(console, true, nullptr);
    EXPECT_EQ(console.log, "");
}

TEST(ConsoleOutput, InvalidHandleIsReportedAndNothingWritten) {
    RecordingConsole console;
    console.isValid = false;
    tutils_cprint(console, true, "text\x1b[0;31m");
    EXPECT_EQ(console.log, "");
    EXPECT_EQ(console.errors, "tutils_cprint: Invalid handle!\n");
}

TEST(ConsoleOutput, PrintfFormatsShortAndLongTexts) {
    // Lengths on both sides of 2048 bytes including the terminator, and one well above: 2047
    // characters need exactly 2048. A cut at a fixed size would shorten the log.
    for (size_t length : {2046, 2047, 2048, 3000}) {
        RecordingConsole console;
        const std::string text(length, 'x');
        consolePrintf(console, false, "%s", text.c_str());
        EXPECT_EQ(console.log, text) << length;
    }
    RecordingConsole console;
    // Formatting comes before colouring, so %% is already a single % and the sequences in the
    // format string take effect.
    consolePrintf(console, true, "%d%% \x1b[0;32m%s\x1b[0m", 50, "done");
    EXPECT_EQ(console.log, "50% <02>done<07><07>");
}

TEST(ConsoleOutput, WriteColouredWithoutSequenceOnlyWrites) {
    RecordingConsole console;
    // Left as constructed: with a null sequence no attributes are changed.
    SavedConsoleState saved;
    writeColoured(console, "abc", 3, nullptr, saved);
    EXPECT_EQ(console.log, "abc");
}

// ---------------------------------------------------------------------------
// Standard output as a terminal or a file.

struct AttributeCase {
    uint16_t attributes;
    const char* sequence;
};

TEST(ConsoleAttributes, BecomeAnsiSequences) {
    // The low four bits are the foreground, the next four the background. 0x14 is red on blue, 31
    // and 44; 0x17 has the default foreground, so 44 stands alone; 0xE9 has both bright bits and
    // gives 94 and 103.
    const AttributeCase cases[] = {
        {0x07, "\x1b[0m"},        {0x04, "\x1b[0;31m"},     {0x02, "\x1b[0;32m"},      {0x06, "\x1b[0;33m"},
        {0x03, "\x1b[0;36m"},     {0x0B, "\x1b[0;96m"},     {0x05, "\x1b[0;35m"},      {0x01, "\x1b[0;34m"},
        {0x00, "\x1b[0;30m"},     {0x0F, "\x1b[0;97m"},     {0x14, "\x1b[0;31;44m"},  {0x17, "\x1b[0;44m"},
        {0xE9, "\x1b[0;94;103m"},
    };
    for (const AttributeCase& c : cases)
        EXPECT_EQ(platform::ansiSequenceForAttributes(c.attributes), c.sequence) << std::hex << c.attributes;
}

class ColourSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string because setenv may invalidate the pointer from getenv. The optional
        // keeps "not set" apart from "set to empty".
        if (const char* v = std::getenv(kName)) saved_ = v;
    }
    void TearDown() override {
        if (saved_)
            setenv(kName, saved_->c_str(), 1);
        else
            unsetenv(kName);
    }
    static constexpr const char* kName = "NORDA_INSTALLER_COLOR_OUTPUT";
    std::optional<std::string> saved_;
};

TEST_F(ColourSwitch, ColoursStayOnUnlessTheVariableIsZero) {
    unsetenv(kName);
    EXPECT_TRUE(platform::consoleColoursEnabled());
    // Colours go off when the text starts with a number equal to zero, so " 0" and "0abc" count.
    // Text without a leading number, such as "" or "off", leaves them on.
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"0", false}, {" 0", false}, {"-0", false}, {"0x0", false}, {"00", false},
                 {"0abc", false}, {"1", true}, {"-1", true}, {"", true}, {"abc", true}, {"off", true}};
    for (const auto& c : cases) {
        setenv(kName, c.value, 1);
        EXPECT_EQ(platform::consoleColoursEnabled(), c.on) << '"' << c.value << '"';
    }
}

// Points standard output somewhere else for the life of the object.
class StdoutRedirect {
public:
    explicit StdoutRedirect(int fd) {
        // Text still buffered from before would otherwise come out at the new target.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(fd, STDOUT_FILENO);
    }
    ~StdoutRedirect() {
        // What was printed during the redirect must be flushed before the old descriptor returns,
        // or it would land there.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

std::string drain(int fd) {
    std::string out;
    pollfd p{fd, POLLIN, 0};
    char buffer[512];
    // Stops after 200 ms without data. A plain read would block, because the other end of the
    // terminal is still open.
    while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, size_t(n));
    }
    return out;
}

TEST(StandardOutput, TerminalGetsAnsiColoursAndItsWindowSize) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminals here";
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    // Raw mode turns off output processing, which would change "\n" to "\r\n" and break the
    // comparison below.
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    winsize size{};
    // Unusual numbers, so that a built-in fallback size would not pass by chance.
    size.ws_col = 132;
    size.ws_row = 43;
    ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &size), 0);

    int columns = 0, rows = 0;
    bool sized;
    {
        StdoutRedirect redirect(slave);
        tutils_cprint(true, "a\x1b[0;31mb\x1b[0mc\n");
        // Measured while stdout is the terminal but checked after the block, so that gtest's own
        // output does not go into the terminal.
        sized = consoleWindowSize(columns, rows);
    }
    EXPECT_EQ(drain(master), "a\x1b[0;31mb\x1b[0mc\n\x1b[0m");
    EXPECT_TRUE(sized);
    EXPECT_EQ(columns, 132);
    EXPECT_EQ(rows, 43);
    close(slave);
    close(master);
}

TEST(StandardOutput, FileGetsPlainTextAndNoWindowSize) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Values that no window has; they must survive the failed query unchanged.
    int columns = -1, rows = -1;
    bool sized;
    {
        StdoutRedirect redirect(fileno(file));
        tutils_cprint(true, "a\x1b[0;31mb\x1b[0mc");
        consolePrintf(false, "%s", "|d\x1b[0;32me");
        sized = consoleWindowSize(columns, rows);
    }
    EXPECT_FALSE(sized);
    EXPECT_EQ(columns, -1);
    EXPECT_EQ(rows, -1);
    // The writes went through a duplicate descriptor that shares the file position, so it now
    // stands at the end.
    std::rewind(file);
    char text[64] = "";
    const size_t n = std::fread(text, 1, sizeof text - 1, file);
    EXPECT_EQ(std::string(text, n), "abc|de");
    std::fclose(file);
}

}  // namespace
