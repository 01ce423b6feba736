/*
 * Checks how log lines are formatted, masked and delivered, first through a console that records
 * its Write calls in memory, then through log files in a temporary directory. The recording tests
 * set flags, lineCounter, maskSecrets or enabled before printing and compare the recorded strings.
 * The masking tests fill lists in secret_values that outlive a test, so they clear them before
 * filling and again at the end. The file tests read the log back, some while it is still open,
 * which shows what has reached the file and what is still held.
 */
#include <gtest/gtest.h>

#include "temp_dir_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/log_console.h"
#include "common/secret_values.h"
#include "platform/threads.h"

namespace {

// Keeps every Write call apart so that tests can see how a line was written.
class RecordingConsole : public PConsole {
public:
    // Copies exactly length bytes, so the size of writes is the number of Write calls. There is no
    // lock here, so a RecordingConsole is for lines printed from one thread.
    void Write(const char* data, unsigned length) override { writes.emplace_back(data, length); }
    std::vector<std::string> writes;
};

TEST(LogConsole, BareLinesAreTheTextAndCrLfInOneWrite) {
    RecordingConsole console;
    console.flags = 0;
    console.Printf("value %d and %s", 42, "text");
    // A line of 5003 characters shows that Printf neither cuts long text nor splits it: the count
    // of three writes below allows one write per call, with the CR LF already in it.
    std::string longText(5000, 'x');
    longText += "end";
    console.Printf("%s", longText.c_str());
    console.WriteLine("");
    ASSERT_EQ(console.writes.size(), 3u);
    EXPECT_EQ(console.writes[0], "value 42 and text\r\n");
    EXPECT_EQ(console.writes[1], longText + "\r\n");
    EXPECT_EQ(console.writes[2], "\r\n");
    EXPECT_EQ(console.lineCounter.load(), 0);  // not shown, not counted
}

// The debug log writes every secret of the run as "********", wherever a
// line carries it (the longer of two overlapping values goes whole); the
// action log masks a value field that holds a secret, never a value given
// on the command line only.
TEST(LogConsole, SecretsAreMaskedInAMaskingConsoleOnly) {
    secret_values::clearForTesting();
    secret_values::addSecret("hunter2");
    secret_values::addSecret("hunter2-extended");
    secret_values::addCommandLineValue("/opt/given");
    // The printed line holds "(1)", and the expected text keeps it; masking this one-character
    // value would turn it into "(********)".
    secret_values::addCommandLineValue("1");  // too short to be a secret of its own
    secret_values::addSecret("");
    RecordingConsole masking;
    masking.flags = 0;
    masking.maskSecrets = true;
    masking.Printf("RunProgram was started: (1) \"/bin/tool --pw=%s -x %s\" in %s", "hunter2", "hunter2-extended",
                   "/opt/given/bin");
    RecordingConsole plain;
    plain.flags = 0;
    // This console leaves maskSecrets at its default, so the same secret passes through unchanged.
    plain.WriteLine("INI\tCREATE\tf\ts\tk\thunter2");
    ASSERT_EQ(masking.writes.size(), 1u);
    EXPECT_EQ(masking.writes[0], "RunProgram was started: (1) \"/bin/tool --pw=******** -x ********\" in ********/bin\r\n");
    EXPECT_EQ(plain.writes[0], "INI\tCREATE\tf\ts\tk\thunter2\r\n");
    // The whole field is replaced, not just the seven characters of the secret, so the result
    // gives away neither the words around it nor its length.
    EXPECT_EQ(secret_values::forActionLog("the hunter2 key"), "********");
    EXPECT_EQ(secret_values::forActionLog("/opt/given/bin"), "/opt/given/bin");
    // An empty field stays empty although an empty secret was added above; if that one counted, it
    // would be found in any text.
    EXPECT_EQ(secret_values::forActionLog(""), "");
    secret_values::clearForTesting();
}

// Masking replaces the values longest first, each in the text as the longer
// ones left it: a value holding a '*' can match across a mask already put
// in, a value within a longer one goes with it, and among many listed values
// the few the line holds are found.
TEST(LogConsole, MaskedValuesGoLongestFirst) {
    // Two rows turn on the order of replacement. For "abcx", "abc" goes first and leaves
    // "********x"; then "*x" takes the last star and the x, giving 7 + 8 = 15 stars. For "abcx
    // **x" both secrets have three characters, and the expected text needs "**x" replaced before
    // "abc" makes its mask, or the new stars followed by x would match as well. In "aaaaa", "aa"
    // is found twice from the left, giving 16 stars and one leftover a.
    struct Case {
        const char* label;
        std::vector<std::string> secrets;
        std::vector<std::string> given;  // command-line values
        std::string text;
        std::string expected;
    } cases[] = {
        {"within a longer one", {"hunter2", "hunter2-extended"}, {}, "a hunter2-extended b hunter2",
         "a ******** b ********"},
        {"repeated, overlapping", {"aa"}, {}, "aaaaa", "****************a"},
        {"star across a mask", {"abc", "*x"}, {}, "abcx", std::string(7, '*') + "********"},
        {"star before a longer one", {"**x", "abc"}, {}, "abcx **x", "********x ********"},
        {"none held", {"hunter2"}, {"/opt/given"}, "nothing here", "nothing here"},
        {"longer than the text", {"a-long-secret"}, {}, "a-long", "a-long"},
        {"one of many", {}, {}, "-x value1234 -y value99", "-x ******** -y ********"},
    };
    // Index 6 is the "one of many" row, so it must follow that row if the table changes. The 5000
    // values include prefixes of each other: "value1234" must win over "value123", "value12" and
    // "value1", or digits would be left behind the mask.
    for (int i = 0; i < 5000; ++i) cases[6].given.push_back("value" + std::to_string(i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        secret_values::clearForTesting();
        for (const std::string& value : c.secrets) secret_values::addSecret(value);
        for (const std::string& value : c.given) secret_values::addCommandLineValue(value);
        EXPECT_EQ(secret_values::mask(c.text), c.expected);
    }
    secret_values::clearForTesting();
}

TEST(LogConsole, PrefixesFollowTheFlags) {
    char tid[32];
    // The expected prefix is built from the id of the thread running the test, which is also the
    // one that prints the lines below.
    std::snprintf(tid, sizeof tid, "[TID:0x%08X] ", unsigned(platform::currentThreadId()));
    // Flag 1 puts the counter in front, 4 the thread id, and 5 both, with the counter first. The
    // counter is padded to four characters but not cut to them: starting at 9999, the next line
    // shows 10000 and is one character longer.
    struct Case {
        int flags;
        int counterStart;
        std::vector<std::string> expected;
    } cases[] = {
        {1, 0, {"   0:  a\r\n", "   1:  b\r\n", "   2:  c\r\n"}},
        {1, 9999, {"9999:  a\r\n", "10000:  b\r\n", "10001:  c\r\n"}},
        {5, 7, {"   7:  " + std::string(tid) + "a\r\n", "   8:  " + std::string(tid) + "b\r\n",
                "   9:  " + std::string(tid) + "c\r\n"}},
        {4, 0, {std::string(tid) + "a\r\n", std::string(tid) + "b\r\n", std::string(tid) + "c\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        RecordingConsole console;
        console.flags = c.flags;
        console.lineCounter = c.counterStart;
        console.WriteLine("a");
        // Printf between two WriteLine calls shows that both draw on the same counter.
        console.Printf("%s", "b");
        console.WriteLine("c");
        EXPECT_EQ(console.writes, c.expected);
    }
}

TEST(LogConsole, DefaultLineCarriesCounterAndLocalTime) {
    // The flags are left as the constructor sets them, since the default prefix is what is tested
    // here.
    RecordingConsole console;
    console.lineCounter = 7;
    console.Alert("disk %s", "full");
    ASSERT_EQ(console.writes.size(), 1u);
    const std::string& line = console.writes[0];
    // The scan fills six fields and %n stores the offset just after the closing bracket in rest;
    // %n does not add to the return value, hence the 6. If the bracket were missing, rest would
    // stay 0 and the comparison of the remaining text would fail.
    int year = 0, day = 0, hour = -1, minute = -1, second = -1, rest = 0;
    char month[4] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "   7:  [%4d/%3[A-Za-z]/%d|%2d:%2d:%2d]%n", &year, month, &day, &hour, &minute,
                          &second, &rest),
              6)
        << line;
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(month), std::string::npos);
    EXPECT_TRUE(year >= 2000 && day >= 1 && day <= 31 && hour >= 0 && hour < 24 && minute < 60 && second < 61);
    EXPECT_EQ(line.substr(size_t(rest)), "    *** ALERT! disk full\r\n");
    EXPECT_EQ(line[line.find('|') + 3], ':');  // two-digit fields
    // "hh:mm:ss" is eight characters long, so the bracket must stand at offset 8 after the bar.
    EXPECT_EQ(line.substr(line.find('|') + 1).find(']'), 8u);
    char stamp[64];
    formatLogTimestamp(stamp, sizeof stamp);
    // The counter prefix "   7:  " takes seven characters, so the stamp starts at offset 7. Just
    // its first ten characters, "[yyyy/Mon/", are compared, because the time may move on between
    // the two stamps.
    EXPECT_EQ(console.writes[0].find(std::string(stamp).substr(0, 10)), 7u);
    // A buffer too small for the stamp holds a cut, terminated text.
    char small[5];
    formatLogTimestamp(small, sizeof small);
    EXPECT_EQ(std::string(small).size(), 4u);
}

TEST(LogConsole, DisabledConsoleWritesNothingAndKeepsItsCounter) {
    RecordingConsole console;
    console.enabled = false;
    console.WriteLine("a");
    console.Printf("b %d", 1);
    console.Alert("c");
    EXPECT_TRUE(console.writes.empty());
    // Dropped lines do not use up numbers, so the numbering has no gap once the console is enabled
    // again.
    EXPECT_EQ(console.lineCounter.load(), 0);
}

class FileConsoleTest : public TempDirTest {};

TEST_F(FileConsoleTest, OpenEmptiesOrAppendsAndSwitchesFiles) {
    std::string first = path("first.log");
    std::ofstream(first) << "old\r\n";
    PFileConsole console;
    console.flags = 0;
    ErrorChain err;
    EXPECT_FALSE(console.IsOpen());
    // Open returns a false value on success, as Close and Flush do, so ASSERT_FALSE is the success
    // check. The last argument 1 keeps what the file holds, while 0 empties it.
    ASSERT_FALSE(console.Open(err, first.c_str(), 1));
    EXPECT_TRUE(console.IsOpen());
    console.WriteLine("appended");
    std::string second = path("second.log");
    // Opens the second file without a Close in between; the contents checked below show that later
    // lines go to the new file alone.
    ASSERT_FALSE(console.Open(err, second.c_str(), 0));
    console.WriteLine("other");
    ASSERT_FALSE(console.Close(err));
    EXPECT_FALSE(console.IsOpen());
    // Written after Close, this line must turn up in neither file.
    console.WriteLine("swallowed");
    EXPECT_EQ(readFile(first), "old\r\nappended\r\n");
    EXPECT_EQ(readFile(second), "other\r\n");

    ASSERT_FALSE(console.Open(err, first.c_str(), 0));
    console.WriteLine("fresh");
    console.Close(err);
    EXPECT_EQ(readFile(first), "fresh\r\n");
}

// Held lines reach the file in order, before the next line written and at
// Flush or Close; the hook that keeps a copy gets each at once.
TEST_F(FileConsoleTest, HeldLinesAreWrittenInOrderBeforeTheNextOne) {
    const std::string file = path("held.log");
    // Each round uses the same file, which Open with 0 empties, and a new console, so no held line
    // carries over from the round before.
    for (const char* end : {"write", "flush", "close"}) {
        SCOPED_TRACE(end);
        PFileConsole console;
        console.flags = 0;
        ErrorChain err;
        ASSERT_FALSE(console.Open(err, file.c_str(), 0));
        std::string copy;
        // The hook gets the finished bytes of a line, CR LF included, and returns Success.
        console.beforeWrite = [&copy](const char* data, unsigned length) {
            copy.append(data, length);
            return platform::err::Success;
        };
        console.WriteLine("first");
        console.holdWrites = true;
        console.WriteLine("held 1");
        console.WriteLine("held 2");
        // Clearing holdWrites does not write the held lines by itself: the file still has just
        // "first", while the copy already has all three lines.
        console.holdWrites = false;
        EXPECT_EQ(readFile(file), "first\r\n");
        EXPECT_EQ(copy, "first\r\nheld 1\r\nheld 2\r\n");
        if (std::string(end) == "write") {
            console.WriteLine("next");
            EXPECT_EQ(readFile(file), "first\r\nheld 1\r\nheld 2\r\nnext\r\n");
        } else if (std::string(end) == "flush") {
            EXPECT_FALSE(console.Flush(err));
            EXPECT_EQ(readFile(file), "first\r\nheld 1\r\nheld 2\r\n");
        } else {
            console.Close(err);
            EXPECT_EQ(readFile(file), "first\r\nheld 1\r\nheld 2\r\n");
        }
        EXPECT_FALSE(console.writeFailed);
    }
}

TEST_F(FileConsoleTest, FailedOpenLeavesAConsoleThatSwallowsLines) {
    PFileConsole console;
    ErrorChain err;
    // The parent folders do not exist. The return value is not used here, as the failure is read
    // from the error chain; the check at the end shows that Open did not create the folders
    // either.
    console.Open(err, path("no/such/folder/x.log").c_str(), 0);
    EXPECT_EQ(err.code(), 3);
    EXPECT_EQ(std::string(err.newest()->origin), "PFileStream::Create");
    EXPECT_FALSE(console.IsOpen());
    console.WriteLine("lost");  // no crash, no file
    EXPECT_NE(access(path("no").c_str(), F_OK), 0);
}

TEST_F(FileConsoleTest, LinesFromManyThreadsStayWholeAndNumberedOnce) {
    std::string file = path("threads.log");
    PFileConsole console;
    console.flags = 5;
    ErrorChain err;
    ASSERT_FALSE(console.Open(err, file.c_str(), 0));
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&console, t] {
            // Each thread fills its payload with its own letter, so a piece of another thread's
            // line would show up as a wrong letter or a wrong length.
            std::string payload(300, char('a' + t));
            for (int i = 0; i < kLines; ++i) console.Printf("%d %s", t, payload.c_str());
        });
    }
    // The threads must be done before Close, or late lines would be dropped and the count would
    // fall short.
    for (std::thread& t : threads) t.join();
    console.Close(err);

    std::string content = readFile(file);
    std::set<int> numbers;
    std::istringstream in(content);
    std::string text;
    int count = 0;
    while (std::getline(in, text)) {
        int number = -1, thread = -1, rest = 0;
        unsigned tid = 0;
        char hex[9] = {};
        // The leading %d skips the padding of the counter, the set of upper-case digits rejects
        // lower-case hex, and %n gives the offset where the payload starts.
        ASSERT_EQ(std::sscanf(text.c_str(), "%d:  [TID:0x%8[0-9A-F]] %d %n", &number, hex, &thread, &rest), 3)
            << text.substr(0, 80);
        EXPECT_EQ(std::strlen(hex), 8u);
        EXPECT_EQ(std::sscanf(hex, "%X", &tid), 1);
        ASSERT_TRUE(thread >= 0 && thread < kThreads);
        // getline removes just the LF, so the CR is still at the end of the text.
        EXPECT_EQ(text.substr(size_t(rest)), std::string(300, char('a' + thread)) + "\r");
        numbers.insert(number);
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
    // 800 distinct numbers with 0 as the lowest and 799 as the highest leave no room for a gap or
    // a repeat.
    ASSERT_EQ(numbers.size(), size_t(kThreads * kLines));
    EXPECT_EQ(*numbers.begin(), 0);
    EXPECT_EQ(*numbers.rbegin(), kThreads * kLines - 1);
}

}  // namespace
