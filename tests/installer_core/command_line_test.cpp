// The option list, the typed options, the usage text and the debug log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "installer/core/command_line.h"
#include "platform/clock.h"
#include "recording_ui.h"
#include "tests/platform/temp_state.h"

namespace fs = std::filesystem;

namespace {

// Keeps order, spelling and duplicates. An option without a value appears with an empty text, as
// in {"auto", ""}.
std::vector<std::pair<std::string, std::string>> options(const ParamList& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int32_t i = 0; i < list.count(); ++i) out.emplace_back(list.at(i)->name, list.at(i)->valueText());
    return out;
}

using Options = std::vector<std::pair<std::string, std::string>>;

// Binary mode keeps the "\r\n" line ends that the log checks look for. A file that cannot be
// opened also gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// A value may follow its option as a separate argument, even after a trailing "=". The first "="
// separates name and value, so "-name=a=b" gives a=b. Quotes are removed only as a pair; a single
// one stays in the value. Empty arguments are skipped.
TEST(ParamList, FromArgumentsAcceptsEveryOptionForm) {
    struct Case {
        std::vector<const char*> arguments;
        int result;
        Options options;
    } cases[] = {
        {{"-bin", "pkg.bin"}, 0, {{"bin", "pkg.bin"}}},
        {{"-auto", "-gui=0"}, 0, {{"auto", ""}, {"gui", "0"}}},
        {{"--Quiet=0"}, 0, {{"Quiet", "0"}}},
        {{"-name=\"quoted value\""}, 0, {{"name", "quoted value"}}},
        {{"-name=\""}, 0, {{"name", "\""}}},
        {{"-name=a=b"}, 0, {{"name", "a=b"}}},
        {{"-a=", "value"}, 0, {{"a", "value"}}},
        {{"", "-a", "", "x"}, 0, {{"a", "x"}}},
        {{"-a", "x", "y"}, -1, {{"a", "x"}}},
        {{"word"}, -1, {}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        ParamList list;
        EXPECT_EQ(list.fromArguments(int(c.arguments.size()), c.arguments.data()), c.result);
        // The list is compared after failures too: for "-a x y" the result is -1 because y belongs
        // to no option, but a=x, read before it, stays.
        EXPECT_EQ(options(list), c.options);
    }
}

// Unlike separate arguments, one line has to be split by the parser, so quotes may enclose a value
// or the whole option, and blanks around "=" are dropped. A loose word gives -1 and keeps the
// options before it; an unclosed quote gives -2, here with nothing stored.
TEST(ParamList, ParseReadsOneLineOfOptions) {
    struct Case {
        const char* text;
        int result;
        Options options;
    } cases[] = {
        {"  -a=1 -b  --c = x", 0, {{"a", "1"}, {"b", ""}, {"c", "x"}}},
        {"-p=\"two words\" -q", 0, {{"p", "two words"}, {"q", ""}}},
        {"-p=\"say \xAC\"hi\xAC\"\"", 0, {{"p", "say \"hi\""}}},
        {"\"-whole=option here\"", 0, {{"whole", "option here"}}},
        {"\"-auto\" -b", 0, {{"auto", ""}, {"b", ""}}},
        {"-a=1 b", -1, {{"a", "1"}}},
        {"-a=\"open", -2, {}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParamList list;
        // The byte 0xAC is the escape character: placed before a quote, it makes the quote part of
        // the value and is itself removed, so the third case yields say "hi".
        EXPECT_EQ(list.parse(c.text, char(0xAC)), c.result);
        EXPECT_EQ(options(list), c.options);
    }
    ParamList list;
    // The quoted program path contains a blank and must be skipped as one word; otherwise
    // Files/setup.exe would be read as a loose word.
    EXPECT_EQ(list.parseSkippingProgram("\"C:/Program Files/setup.exe\" -auto", char(0xAC)), 0);
    EXPECT_EQ(options(list), (Options{{"auto", ""}}));
}

TEST(ParamList, FindIgnoresCaseAndSearchesAfterAnIndex) {
    const char* argv[] = {"-Debug", "-gui=1", "-DEBUG=3", "-gui=0"};
    ParamList list;
    ASSERT_EQ(list.fromArguments(4, argv), 0);
    EXPECT_EQ(list.find("debug"), 0);
    // The search begins after the given index, so passing the last hit finds the next one: 0 leads
    // to 2, and 2 leads to -1.
    EXPECT_EQ(list.find("debug", 0), 2);
    EXPECT_EQ(list.find("debug", 2), -1);
    // A start below -1 finds nothing, even though the name is in the list.
    EXPECT_EQ(list.find("debug", -2), -1);
    EXPECT_EQ(list.findLast("GUI"), 3);
    // The filler shows that a name that does not match leaves the buffer untouched.
    char buffer[4] = "zzz";
    EXPECT_FALSE(list.at(1)->copyValueIfNamed("other", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "zzz");
    // Size 2 is an exact fit for "3" and its terminator.
    EXPECT_TRUE(list.at(2)->copyValueIfNamed("debug", buffer, 2));
    EXPECT_STREQ(buffer, "3");
}

// An unknown name is accepted and changes nothing, which the rows reading gui show through its
// initial -1. A bad gui value is refused but still leaves gui at 1. The flag auto turns 7 into 1,
// while h keeps its number 2. Both backup and binaryOffset need a value, and numbers are not
// trimmed: " 1" is refused for gui.
TEST(CommandLineArguments, MatchOptionStoresEveryOption) {
    struct Case {
        const char* name;
        const char* value;
        bool result;
        // Each row brings its own reader, so one loop can check different members; the generic
        // lambdas accept the const reference, and the Given flags are turned into int.
        std::function<int(const CommandLineArguments&)> field;
        int expected;
    } cases[] = {
        {"gui", "", true, [](auto& a) { return a.gui; }, 1},
        {"GUI", "0", true, [](auto& a) { return a.gui; }, 0},
        {"gui", "x", false, [](auto& a) { return a.gui; }, 1},
        {"gui", " 1", false, [](auto& a) { return a.gui; }, 1},
        {"quiet", "", true, [](auto& a) { return a.quiet; }, 1},
        {"quiet", "0", true, [](auto& a) { return a.quiet; }, 0},
        {"auto", "7", true, [](auto& a) { return a.autoMode; }, 1},
        {"child", "", true, [](auto& a) { return a.child; }, 1},
        {"help", "", true, [](auto& a) { return a.help; }, 1},
        {"h", "2", true, [](auto& a) { return a.help; }, 2},
        {"binaryOffset", "", false, [](auto& a) { return a.binaryOffset; }, 0},
        {"binaryOffset", "-12", true, [](auto& a) { return a.binaryOffset; }, -12},
        {"backup", "0", true, [](auto& a) { return a.backup; }, 0},
        {"backup", "", false, [](auto& a) { return a.backup; }, 1},
        {"ignoreErrors", "", true, [](auto& a) { return a.ignoreErrors; }, 1},
        {"testRun", "x", true, [](auto& a) { return a.gui; }, -1},
        {"unknown", "x", true, [](auto& a) { return a.gui; }, -1},
        {"bin", "p", true, [](auto& a) { return int(a.binGiven); }, 1},
        {"configFile", "c", true, [](auto& a) { return int(a.configFileGiven); }, 1},
        {"uninstallApp", "u", true, [](auto& a) { return int(a.uninstallAppGiven); }, 1},
        {"log", "l", true, [](auto& a) { return int(a.uninstallLogGiven); }, 1},
        {"Uninstall", "l", true, [](auto& a) { return int(a.uninstallLogGiven); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        CommandLineArguments arguments;
        ParamList list;
        ASSERT_TRUE(list.append(c.name, c.value));
        EXPECT_EQ(arguments.matchOption(*list.at(0)), c.result);
        EXPECT_EQ(c.field(arguments), c.expected);
    }
}

// A path too long for its field is an invalid value, never cut: a cut
// path names another file.
TEST(CommandLineArguments, TextsTooLongAreRefusedNeverCutAndLaterOptionsWin) {
    CommandLineArguments arguments;
    std::string longPath(3000, 'p');
    ParamList list;
    list.append("bin", longPath.c_str());
    // The names log and uninstall fill the same field, so the later second.log replaces first.log.
    list.append("log", "first.log");
    list.append("uninstall", "second.log");
    PFileConsole console;
    ErrorChain err;
    // The result is true when a value was refused, yet the options after the long path are still
    // applied.
    EXPECT_TRUE(arguments.initArguments(err, list, console));
    EXPECT_STREQ(arguments.bin, "");
    EXPECT_STREQ(arguments.uninstallLog, "second.log");

    CommandLineArguments fitting;
    ParamList longest;
    // With its terminator this path needs 1560 bytes, and it must arrive whole.
    longest.append("bin", longPath.substr(0, 1559).c_str());
    // The chain still holds the error from the first call, so a false result also shows that the
    // old error does not count against this one.
    EXPECT_FALSE(fitting.initArguments(err, longest, console));
    EXPECT_EQ(std::string(fitting.bin), longPath.substr(0, 1559));
}

// The error code is the position of the option counted from 1: gui at index 0 gives 1 and backup
// at index 2 gives 3. Records are printed newest first, and code() reports the newest, hence 3.
TEST(CommandLineArguments, EveryInvalidValueAddsARecordAndTheLastPositionWins) {
    const char* argv[] = {"-gui=a", "-auto", "-backup", "-quiet=1"};
    ParamList list;
    ASSERT_EQ(list.fromArguments(4, argv), 0);
    CommandLineArguments arguments;
    PFileConsole console;
    ErrorChain err;
    arguments.initArguments(err, list, console);
    EXPECT_EQ(err.code(), 3);
    EXPECT_STREQ(err.toString().c_str(),
                 "[CommandLineArguments::initArguments] 3: Invalid value set to parameter 3 (backup) | "
                 "[CommandLineArguments::initArguments] 1: Invalid value set to parameter 1 (gui)");
    EXPECT_EQ(arguments.quiet, 1);  // parsing went on
}

// Level 2 only appends to level 1, so the basic text must be an exact prefix of the advanced one.
// Inserting an advanced option among the basic ones would break this.
TEST(CommandLineArguments, UsageTextByLevel) {
    RecordingUI ui;
    CommandLineArguments::printUsage(ui, 1);
    ASSERT_EQ(ui.journal->messages.size(), 1u);
    const std::string basic = ui.journal->messages[0].text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(basic.rfind("Usage:\r\n    <installation_file> {<option>}\r\nwhere option (case-insensitive) is one of "
                          "the following:\r\n\r\n    -help - prints this help and exit.\r\n\r\n",
                          0),
              0u);
    EXPECT_NE(basic.find("    -backup=0/1 - specifies whether the installer will perform backup on\r\n         "
                         "previous installations (defaults to 1)\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(basic.find("-bin="), std::string::npos);
    EXPECT_EQ(ui.journal->messages[0].kind, MessageInformation);
    EXPECT_EQ(ui.journal->messages[0].flags, 0);
    const std::string advanced = usageText(2).c_str();
    EXPECT_EQ(advanced.rfind(basic, 0), 0u);
    EXPECT_EQ(advanced.substr(basic.size()).rfind("    -bin=<filename> - binary image", 0), 0u);
    // Compares the length from the last "-ignoreErrors" to the end with the length of its full
    // entry, which shows that nothing follows it.
    EXPECT_EQ(advanced.size() - advanced.rfind("-ignoreErrors"), std::string("-ignoreErrors=0/1 - the installation process will ignore errors during\r\n         installation and behave as if the process completed successfully\r\n\r\n").size());
}

// The prefix variable_ is recognised in any case, and the value is replaced by asterisks of a
// fixed text. Other options, such as -gui=0, are logged as given.
TEST(CommandLineArguments, VariableValuesAreMaskedInTheLog) {
    TempState state;
    const char* argv[] = {"-VARIABLE_Password=s3cret", "-variable_empty", "-gui=0"};
    ParamList list;
    ASSERT_EQ(list.fromArguments(3, argv), 0);
    CommandLineArguments arguments;
    PFileConsole console;
    ErrorChain err;
    testing::internal::CaptureStdout();
    // The order matters: the debug options are read from an empty list, then the level is set and
    // the log opened, because initArguments writes the argument lines to a console that must be
    // open by then.
    arguments.initDebug(err, ParamList(), console);
    arguments.debugLevel = 1;
    CommandLineArguments::openDebugLog(console, 1);
    testing::internal::GetCapturedStdout();
    arguments.initArguments(err, list, console);
    // Closed before reading, so that buffered output is in the file.
    console.Close(err);
    std::string log = slurp(state.root() + "/tmp/installer_debug.log");
    EXPECT_NE(log.find("[ARG 00] -VARIABLE_Password=********"), std::string::npos) << log;
    // The line end directly after the name shows that an option without a value gets neither "="
    // nor a mask.
    EXPECT_NE(log.find("[ARG 01] -variable_empty\r\n"), std::string::npos);
    EXPECT_NE(log.find("[ARG 02] -gui=0"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

// Level 1 uses one fixed name, level 2 adds the time to the minute and level 3 the seconds; higher
// levels behave like 3. For 4 March 2026, 05:06:07, level 2 gives 2026_03040506.
TEST(DebugLog, NameAtAFixedClock) {
    platform::LocalTime fixed{2026, 3, 4, 5, 6, 7};
    platform::setLocalTimeForTesting(&fixed);
    EXPECT_STREQ(debugLogFileName(0).c_str(), "");
    EXPECT_STREQ(debugLogFileName(1).c_str(), "installer_debug.log");
    EXPECT_STREQ(debugLogFileName(2).c_str(), "installer_debug_2026_03040506.log");
    EXPECT_STREQ(debugLogFileName(3).c_str(), "installer_debug_2026_03040506_07.log");
    EXPECT_STREQ(debugLogFileName(9).c_str(), "installer_debug_2026_03040506_07.log");
    char stamp[64];
    formatLogTimestamp(stamp, sizeof stamp);
    EXPECT_STREQ(stamp, "[2026/Mar/4|05:06:07]");
    // Other tests need the real clock again. The checks above are EXPECTs, so a failure among them
    // still reaches this reset.
    platform::setLocalTimeForTesting(nullptr);
}

// The variable accepts TRUE and numbers with leading blanks, "2x" counts as 0, and 9 is limited to
// 4. A bare -debug means 1 but does not lower a level of 2 from the environment. With several
// -debug options the first decides, unlike most options, where the last wins. A bad value is an
// error but still leaves level 1.
TEST(DebugLog, LevelFromEnvironmentAndCommandLine) {
    struct Case {
        const char* environment;  // null: unset
        std::vector<const char*> arguments;
        int level;
        bool fails;
    } cases[] = {
        {nullptr, {}, 0, false},
        {"TRUE", {}, 1, false},
        {"2x", {}, 0, false},
        {" 3", {}, 3, false},
        {"9", {}, 4, false},
        {nullptr, {"-debug"}, 1, false},
        {nullptr, {"-debug", "-debug=3"}, 1, false},
        {"2", {"-debug"}, 2, false},
        {nullptr, {"-debug=x"}, 1, true},
        {nullptr, {"-debug=-3"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment ? c.environment : "<unset>");
        TempState state;
        // Both branches are needed, as a variable inherited from the shell would otherwise change
        // the rows that expect it unset.
        if (c.environment) ::setenv("NORDA_INSTALLER_DEBUG", c.environment, 1);
        else ::unsetenv("NORDA_INSTALLER_DEBUG");
        ParamList list;
        ASSERT_EQ(list.fromArguments(int(c.arguments.size()), c.arguments.data()), 0);
        CommandLineArguments arguments;
        PFileConsole console;
        ErrorChain err;
        testing::internal::CaptureStdout();
        arguments.initDebug(err, list, console);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(arguments.debugLevel, c.level);
        EXPECT_EQ(bool(err), c.fails);
        if (c.fails) {
            EXPECT_STREQ(err.toString().c_str(),
                         "[CommandLineArguments::initDebug] 1: Invalid value set to argument -debug parameter");
        }
        // The log is open exactly when the level is above 0, even in the failing row, whose level
        // is 1.
        EXPECT_EQ(console.IsOpen(), c.level > 0);
        ::unsetenv("NORDA_INSTALLER_DEBUG");
    }
}

TEST(DebugLog, IsCreatedPrivateAndReplacesAnOldLogWithoutWritingThroughIt) {
    TempState state;
    const std::string tmp = state.root() + "/tmp";
    const std::string log = tmp + "/installer_debug.log";
    const std::string victim = state.root() + "/victim";
    std::ofstream(victim) << "keep me";
    // The link leads from the log's name to a file with content. Opening the name for writing
    // would follow it and overwrite the target, so the link itself has to be replaced.
    fs::create_symlink(victim, log);

    PFileConsole console;
    testing::internal::CaptureStdout();
    EXPECT_EQ(CommandLineArguments::openDebugLog(console, 1), 1);
    std::string out = testing::internal::GetCapturedStdout();
    // The whole output is compared, so an additional message on stdout would fail the test.
    EXPECT_EQ(out, "Installer debug log file:\n\t" + log + "\n");
    console.Printf("hello");
    ErrorChain err;
    console.Close(err);

    EXPECT_EQ(slurp(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(log));
    EXPECT_NE(slurp(log).find("hello"), std::string::npos);
    struct stat st;
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // The mask removes the file type bits; what remains must be read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing else is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()), 1);

    // A second start empties the log.
    testing::internal::CaptureStdout();
    CommandLineArguments::openDebugLog(console, 1);
    testing::internal::GetCapturedStdout();
    console.Close(err);
    EXPECT_EQ(slurp(log), "");
}

TEST(DebugLog, AFolderInTheWayIsReported) {
    TempState state;
    const std::string log = state.root() + "/tmp/installer_debug.log";
    // The inner folder makes the obstacle non-empty, so it cannot be replaced by a file or removed
    // as an empty folder.
    fs::create_directories(log + "/inside");
    PFileConsole console;
    testing::internal::CaptureStdout();
    // The result is 1 here just as for a log that opened, so the printed text and IsOpen() tell
    // the two apart.
    EXPECT_EQ(CommandLineArguments::openDebugLog(console, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Failed to create installer debug log file:\n\t" + log + "\n");
    EXPECT_FALSE(console.IsOpen());
    // The one remaining entry is the obstructing folder itself; a failed attempt must leave no
    // temporary file next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(state.root() + "/tmp"), fs::directory_iterator()), 1);
}

TEST(InstallerUIInterface, InheritedBodies) {
    RecordingUI ui;
    InstallerUI& base = ui;
    EXPECT_EQ(base.beginProgress(), -1);
    EXPECT_EQ(base.endProgress(), -1);
    ErrorChain err;
    // Each call starts with an old error in the chain, so a false result cannot merely mean that
    // the chain was empty before.
    newError(err, "x", 1, "old");
    EXPECT_FALSE(base.setExitConfirmationDialog(err));
    newError(err, "x", 1, "old");
    EXPECT_FALSE(base.returnFromExitConfirmationDialog(err));
    // The qualified name calls the base body directly and bypasses any override in the recording
    // class.
    EXPECT_STREQ(base.InstallerUI::getName(), "Unknown");
    EXPECT_STREQ(defaultMessageCaption(MessageInformation), "Norda Group Installer Information");
    EXPECT_STREQ(defaultMessageCaption(MessageWarning), "Norda Group Installer Warning");
    EXPECT_STREQ(defaultMessageCaption(MessageError), "Norda Group Installer Error");
}
