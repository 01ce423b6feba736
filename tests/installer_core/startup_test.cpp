// The entry and start-up: exit codes, front-end choice, the order of the
// start-up steps and the two processes of an uninstallation.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/folders.h"
#include "platform/run_folder.h"
#include "platform/threads.h"
#include <sys/stat.h>
#include <unistd.h>

#include "startup_fakes.h"

namespace fs = std::filesystem;

namespace {

// A 4096-byte override block: "ICO1", the rule count, then the given bytes.
std::string overrideBlock(int32_t rules, const std::string& body) {
    // Bytes that the body does not reach stay zero. The body is copied without a length check, so
    // it must fit in the 4088 bytes after the 8-byte head.
    std::string block(4096, '\0');
    std::memcpy(block.data(), "ICO1", 4);
    std::memcpy(block.data() + 4, &rules, 4);
    std::memcpy(block.data() + 8, body.data(), body.size());
    return block;
}

// Encodes one rule as two 4-byte counts followed by its texts, each closed by a zero byte. For
// example, rule(0, 1, {"help=zz"}) gives 8 + 7 + 1 = 16 bytes, and its text begins at byte 16 of
// the block, after 8 bytes of block head and 8 of counts.
std::string rule(int32_t conditions, int32_t implications, const std::vector<std::string>& texts) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &conditions, 4);
    std::memcpy(out.data() + 4, &implications, 4);
    // The explicit one-character string is needed because appending a literal would stop before
    // its zero byte.
    for (const std::string& t : texts) out += t + std::string(1, '\0');
    return out;
}

// An action log whose head names a saved description beside it (the
// parent and the child refuse a log that names none), then `records`.
std::string writeUninstallLog(const std::string& path, const std::string& records = "") {
    // Replaces the file name: "/t/a.log" leads to "/t/product.xml". The path must contain a slash,
    // and two logs in one folder share the description.
    const std::string description = path.substr(0, path.rfind('/')) + "/product.xml";
    // The temporary stream closes at the end of the statement, so the description is on disk
    // before the log that names it.
    std::ofstream(description) << "<NordaGroupInstallation/>";
    const std::string content = description + "\r\n\r\n" + records;
    // Truncating lets a test call this again for the same path to imitate a later run that rewrote
    // the log.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return content;
}

struct ExitCase {
    const char* name;
    std::vector<std::string> arguments;
    // Runs after the harness exists and before the entry. The string belongs to the test's loop,
    // because the services keep just a pointer into it and it has to outlive the run.
    std::function<void(StartupHarness&, std::string&)> setup;
    int exitCode;
    const char* shown;  // text of the first message shown by the front end, or null
};

}  // namespace

// Drives the entry through a table of situations with a new harness for each. An invalid value on
// the command line ends with its position counted from 1, so "-gui=x" after "-auto" and "-quiet"
// gives 3, whereas an invalid value implied by an override block gives -2.
TEST(StartupExitCodes, EachSituationEndsWithItsCode) {
    const std::vector<ExitCase> cases = {
        {"processor check fails", {}, [](StartupHarness& h, std::string&) {
             // The check's own return value is expected back as the exit code, which is why this
             // double returns -2 and the table lists -2.
             h.services.cpuCheck = [](char* b, int n) {
                 std::snprintf(b, size_t(n), "Incompatible CPU detected! Missing instruction sets: SSE2");
                 return -2;
             };
         }, -2, nullptr},
        {"bare word", {"word"}, nullptr, -1, nullptr},
        {"testRun anywhere", {"-gui=zz", "-TESTRUN"}, nullptr, 0, nullptr},
        {"invalid debug value", {"-debug=x"}, nullptr, 0, nullptr},
        {"invalid value at position 3", {"-auto", "-quiet", "-gui=x"}, nullptr, 3, nullptr},
        {"unreadable override block", {"-gui=0"}, [](StartupHarness& h, std::string& block) {
             // The block has to be filled before its address is taken on the next line, since the
             // assignment can replace the string's buffer.
             block = overrideBlock(33, "");
             h.services.overrideBlock = block.data();
         }, -1, nullptr},
        {"override implies an invalid value", {"-gui=0"}, [](StartupHarness& h, std::string& block) {
             // A rule with no conditions and one implication, so nothing on the command line has
             // to match for "help=zz" to be added.
             block = overrideBlock(1, rule(0, 1, {"help=zz"}));
             h.services.overrideBlock = block.data();
         }, -2, nullptr},
        {"not an administrator", {"-gui=0"}, [](StartupHarness& h, std::string&) { h.administrator = false; }, -1,
         "This program requires administrator access.\nPlease restart with elevated rights."},
        {"child not an administrator", {"-gui=0", "-child"},
         [](StartupHarness& h, std::string&) { h.administrator = false; }, -1,
         "Could not start with administrator access.\n Please restart with elevated rights."},
        {"help without a package", {"-gui=0", "-help"}, nullptr, 0, nullptr},
        {"help in uninstall mode", {"-gui=0", "-h=2", "-uninstall=x.log"}, nullptr, 0, nullptr},
        {"no package", {"-gui=0"}, nullptr, -2,
         "The installer is missing the installer binary and has none specified on the command line."},
        {"options the description does not allow", {"-gui=0", "-bin=p.bin"},
         [](StartupHarness& h, std::string&) { h.installer->overridesExitCode = -2; }, -2,
         "Unrecognized command line arguments: "},
        {"a description message with an exit code", {"-gui=0", "-bin=p.bin"},
         [](StartupHarness& h, std::string&) { h.installer->overridesExitCode = 5; }, 5, nullptr},
        {"graphical asked for without a display", {"-gui=1"}, nullptr, -1, nullptr},
        {"variable manager fails", {"-gui=0"}, [](StartupHarness& h, std::string&) { h.installer->variablesCode = -7; },
         -7, nullptr},
        {"input provider fails", {"-auto", "-bin=p.bin"},
         [](StartupHarness& h, std::string&) { h.ui->providerResult = 3; }, 3, nullptr},
        {"dialogs fail", {"-auto", "-bin=p.bin"}, [](StartupHarness& h, std::string&) { h.dialogStartCode = -9; },
         -9, nullptr},
        {"a whole run", {"-auto", "-bin=p.bin"}, nullptr, 0, nullptr},
        {"uninstaller parent started its child", {"-gui=0", "-uninstallApp=X", "-uninstall=LOG"}, nullptr, 0,
         nullptr},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartupHarness h;
        std::string block;
        if (c.setup) c.setup(h, block);
        std::vector<std::string> arguments = c.arguments;
        // The table cannot name the log, because the temporary folder exists only once the harness
        // does. The placeholder is recognised as the last argument and replaced by a real path.
        if (!arguments.empty() && arguments.back() == "-uninstall=LOG") {
            writeUninstallLog(h.tmp() + "/a.log");
            arguments.back() = "-uninstall=" + h.tmp() + "/a.log";
        }
        testing::internal::CaptureStderr();
        int code = h.run(arguments);
        std::string err = testing::internal::GetCapturedStderr();
        // Compares the whole int first; the check after it covers the narrowed value, where -1
        // becomes 255, -2 becomes 254 and -7 becomes 249.
        EXPECT_EQ(code, c.exitCode);
        // Another process sees 8 bits of it.
        EXPECT_EQ(processExitStatus(code), c.exitCode & 0xFF);
        // A null text means that messages are not checked for this case, not that none was shown.
        if (c.shown) {
            // Stops the test before the first element of an empty list would be read.
            ASSERT_FALSE(h.ui->messages.empty());
            EXPECT_EQ(h.ui->messages[0].text, c.shown);
            EXPECT_EQ(h.ui->messages[0].kind, MessageError);
        }
        h.installer->calls.clear();
    }
}

// Compares the complete standard error of failures in the command line and in the front-end
// choice, so an additional line fails the test as much as a wrong text.
TEST(StartupExitCodes, StartUpFailuresGoToStandardErrorWithTheirTexts) {
    struct Case {
        std::vector<std::string> arguments;
        const char* text;
    } cases[] = {
        {{"word"}, "ERROR: Command line couldn't be parsed. Exiting!\n"},
        {{"-debug=x"}, "Invalid value set to argument -debug parameter\n"},
        {{"-gui=0", "-x", "-help=y"}, "Invalid value set to parameter 3 (help)\n"},
        {{"-gui=1"}, "ERROR: The graphical front end was asked for (-gui=1), but it cannot be shown: no display in "
                     "this test.\n"},
    };
    for (const Case& c : cases) {
        StartupHarness h;
        testing::internal::CaptureStderr();
        // The exit code is left out here, as the table of exit codes covers such situations.
        h.run(c.arguments);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
}

// With debug level 2 the text is preceded by the origin in brackets and the code. The code is 3
// because "-backup", given without a value, is the third argument.
TEST(StartupExitCodes, OriginsAreShownAboveDebugLevelOne) {
    StartupHarness h;
    // Level 2 may also print to standard output; capturing it keeps that apart from the text under
    // test.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    h.run({"-debug=2", "-gui=0", "-backup"});
    std::string err = testing::internal::GetCapturedStderr();
    // The text is dropped, but the capture must still be ended: the test library allows one
    // capture of a stream at a time, and a later test would fail to start its own.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "[CommandLineArguments::initArguments] (3): Invalid value set to parameter 3 (backup)\n");
}

TEST(StartupExitCodes, TestRunOpensNoLog) {
    StartupHarness h;
    // Debug level 3 asks for logging, so the empty folder checked next shows that "-testRun" wins
    // over it.
    EXPECT_EQ(h.run({"-debug=3", "-testRun"}), 0);
    EXPECT_TRUE(fs::is_empty(h.tmp()));
    EXPECT_TRUE(h.requests.empty());
}

// Pins down which option decides. "-auto" and "-configFile" lead to the console even with a
// display, and "-auto" does so against "-gui=1"; with no options the display decides. An explicit
// "-quiet=0" is kept for a run with an answer file, while "-auto" alone gives 1.
TEST(StartupFrontEndChoice, FollowsAnswerFileAutoDisplayAndGui) {
    struct Case {
        std::vector<std::string> arguments;
        bool display;
        bool graphical;
        int quiet;
    } cases[] = {
        {{"-auto"}, true, false, 1},
        {{"-auto", "-gui=1"}, true, false, 1},
        {{"-configFile=a.xml", "-quiet=0"}, true, false, 0},
        {{}, true, true, 0},
        {{}, false, false, 0},
        {{"-gui=0", "-quiet"}, true, false, 1},
    };
    for (const Case& c : cases) {
        StartupHarness h;
        // The harness starts without a display; null removes the reason for its absence.
        if (c.display) h.displayMissing = nullptr;
        // Most of these runs name no package and cannot succeed, so the result is ignored: the
        // request for the front end is recorded before that matters.
        h.run(c.arguments);
        // Exactly one request is expected, and the checks after it read the first element.
        ASSERT_EQ(h.requests.size(), 1u);
        EXPECT_EQ(h.requests[0].graphical, c.graphical);
        EXPECT_EQ(h.requests[0].quiet, c.quiet);
    }
}

// Relies on the harness's default reason for the missing display, which must appear inside the
// logged sentence.
TEST(StartupFrontEndChoice, TheDebugLogSaysWhyTheConsoleWasChosen) {
    StartupHarness h;
    testing::internal::CaptureStdout();
    h.run({"-debug"});
    testing::internal::GetCapturedStdout();
    std::ifstream in(h.tmp() + "/installer_debug.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searches instead of comparing, because the log may hold other lines as well.
    EXPECT_NE(log.find("No graphical display available (no display in this test): using the console front end"),
              std::string::npos);
}

// Compares the complete list of calls, so a step that is added, dropped or moved fails here. The
// end matters as much as the start: the action log is closed before the dialog manager is
// destroyed, and the installer goes last.
TEST(StartupOrder, InstallRunTakesItsStepsInOrder) {
    StartupHarness h;
    EXPECT_EQ(h.run({"-auto", "-configFile=answers.xml", "-bin=pkg.bin", "-binaryOffset=12", "-backup=0"}), 0);
    EXPECT_EQ(h.installer->calls,
              (std::vector<std::string>{"setLogging 0", "setConfigFilePath answers.xml", "setCommandLine",
                                        "initVariables HostInstallation", "init", "executeCommandLineOverrides",
                                        "readSplashScreen", "start", "closeActionLog", "dialogManagerDeleted",
                                        "deleted"}));
    EXPECT_EQ(h.installer->initPath, "pkg.bin");
    EXPECT_EQ(h.installer->initOffset, 12);
    // "-backup=0" has to arrive as false, and without "-uninstall" the uninstall flag stays false
    // too.
    EXPECT_FALSE(h.installer->initFlags.backup);
    EXPECT_FALSE(h.installer->initFlags.uninstall);
    // The answer file's name is what the front end is asked to take its input from.
    EXPECT_EQ(h.ui->providers, std::vector<std::string>{"answers.xml"});
    // Checked by itself because the fake keeps this choice outside the list of calls.
    EXPECT_EQ(h.installer->graphical, 0);
    EXPECT_NE(h.ui->manager, nullptr);
}

TEST(StartupOrder, QuietWithoutAutoWarnsAndAsksTheUser) {
    StartupHarness h;
    h.run({"-gui=0", "-quiet", "-bin=p"});
    // One message is the exact expectation, so the run must get past the warning without reporting
    // an error.
    ASSERT_EQ(h.ui->messages.size(), 1u);
    EXPECT_EQ(h.ui->messages[0].kind, MessageWarning);
    EXPECT_EQ(h.ui->messages[0].text,
              "Using '-quiet' option, without '-auto' or '-configFile'. Installation may block for input.");
    EXPECT_EQ(h.ui->providers, std::vector<std::string>{""});
}

TEST(StartupOrder, UsageLevelTwoShowsTheAdvancedOptions) {
    StartupHarness h;
    // Showing the help ends the run with 0 although no package was named; the same command line
    // without "-help=2" would end with -2.
    EXPECT_EQ(h.run({"-gui=0", "-help=2"}), 0);
    ASSERT_EQ(h.ui->messages.size(), 1u);
    EXPECT_EQ(h.ui->messages[0].text, usageText(2).c_str());
    EXPECT_EQ(h.ui->messages[0].caption, "<null>");
    EXPECT_EQ(h.ui->messages[0].kind, MessageInformation);
}

TEST(StartupErrors, FormatErrorChainWithAndWithoutOrigins) {
    ErrorChain chain;
    // The inner error is created first and the outer one pushed on top, the order in which a
    // failing call and its caller report. Formatting starts with the outer one.
    newError(chain, nullptr, 5, "inner");
    pushError(chain, "outer", -1, "outer text");
    // A null origin is printed as "<unknown>". The line break stands between the two errors and
    // not after the last.
    EXPECT_STREQ(formatErrorChain(chain, true).c_str(), "[outer] (-1): outer text\r\n[<unknown>] (5): inner");
    EXPECT_STREQ(formatErrorChain(chain, false).c_str(), "outer text\r\ninner");
}

// ---------------------------------------------------------------------------
// Uninstallation

namespace {

// Reads the bytes unchanged, which matters because the logs contain "\r\n". A file that cannot be
// opened gives an empty string, so a comparison with the expected text fails instead of throwing.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "-name="value"" → value
std::string quotedValue(const std::string& argument, const std::string& name) {
    std::string lead = "-" + name + "=\"";
    // An argument of another form comes back in angle brackets, so the failing comparison shows it
    // whole. The last character is looked at only after the lead matched, hence never on an empty
    // argument.
    if (argument.rfind(lead, 0) != 0 || argument.back() != '"') return "<" + argument + ">";
    // Cuts off the lead and the closing quote: for -uninstall="a" the lead has 12 characters and
    // the argument 14, which leaves 14 - 12 - 1 = 1 character, a.
    return argument.substr(lead.size(), argument.size() - lead.size() - 1);
}

}  // namespace

// Plays both processes of an uninstallation in one: the parent runs first, its recorded child
// arguments are checked, and the entry is then run again with them. The private folder must exist
// between the two runs and be gone after the second.
TEST(StartupUninstall, ParentHandsOverAndChildRemovesThePrivateFolder) {
    StartupHarness h;
    const std::string log = h.tmp() + "/product.log";
    const std::string logText = writeUninstallLog(log, "FILE\tC:/x\r\n");

    testing::internal::CaptureStdout();
    // The application name contains a text that looks like an option, with a debug level unlike
    // the real one, so a value that leaks out of its quotes would show up in the child's
    // arguments.
    int code = h.run({"-uninstall=" + log, "-uninstallApp=Tindra 7; -debug=4", "-gui=0", "-debug=2"});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(h.started.size(), 1u);
    const std::vector<std::string>& child = h.started[0];
    // Fixes the count before the elements are read by index: the program, two options with values,
    // "-child", the copied log, and the "-gui", "-quiet" and "-debug" options.
    ASSERT_EQ(child.size(), 8u);

    // The copies sit in the run's private folder, which the parent handed over.
    std::vector<std::string> folders = h.runFolders();
    ASSERT_EQ(folders.size(), 1u);
    const std::string folder = folders[0];
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask includes the special mode bits, so the folder must have exactly 0700: access for
    // its owner and nobody else.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // The first element is the program to start and also the child's own name for itself.
    const std::string exeCopy = child[0];
    const std::string logCopy = quotedValue(child[1], "uninstall");
    EXPECT_EQ(fs::path(exeCopy).parent_path().string(), folder);
    EXPECT_EQ(fs::path(logCopy).parent_path().string(), folder);
    EXPECT_EQ(fs::path(exeCopy).filename().string().rfind("tindrauninst_", 0), 0u);
    EXPECT_EQ(fs::path(exeCopy).extension(), ".dll");
    // The middle of the name varies from run to run, so just the length is compared: 12 letters,
    // an underscore, 7 characters and ".log" make 24.
    EXPECT_EQ(fs::path(logCopy).filename().string().size(), std::string("tindrauninst_1234567.log").size());
    EXPECT_EQ(slurp(logCopy), logText);
    ASSERT_EQ(::stat(exeCopy.c_str(), &st), 0);
    // The owner's execute bit is needed to start the copy.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The running program is the test binary, so that is what the parent is expected to have
    // copied.
    EXPECT_EQ(fs::file_size(exeCopy), fs::file_size("/proc/self/exe"));

    // The value stays one argument and cannot add options.
    EXPECT_EQ(child[2], "-uninstallApp=\"Tindra 7; -debug=4\"");
    // Skips the three elements checked above. "-quiet=0" is passed on although the parent was not
    // given it, and the debug level is still the parent's 2.
    EXPECT_EQ(std::vector<std::string>(child.begin() + 3, child.end()),
              (std::vector<std::string>{"-child", "-copiedLog=\"" + log + "\"", "-gui=0", "-quiet=0", "-debug=2"}));
    // Adds a slash where it is missing, so both spellings of the folder compare equal. The child
    // starts in the temporary folder, not in the private one that it has to remove.
    EXPECT_EQ(h.startFolders[0] + (h.startFolders[0].back() == '/' ? "" : "/"), h.tmp() + "/");

    // The child, started with exactly that vector.
    StartupHarness& childRun = h;
    // The same harness is kept because the child needs the parent's files, but new journals make
    // the records below the child's alone.
    childRun.ui = std::make_shared<RecordingUI::Journal>();
    childRun.installer = std::make_shared<FakeInstallerJournal>();
    // Builds the vector by hand because the harness's run would put its own program name in front,
    // and here the first element already is the program.
    std::vector<const char*> argv;
    for (const std::string& a : child) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    code = installerEntry(int(argv.size()), argv.data(), childRun.services);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    // The child works on the copy of the log, while the original is passed separately as
    // "-copiedLog".
    EXPECT_EQ(childRun.installer->initPath, logCopy);
    EXPECT_TRUE(childRun.installer->initFlags.uninstall);
    EXPECT_FALSE(childRun.installer->initFlags.backup);
    EXPECT_EQ(childRun.ui->providers, std::vector<std::string>{"uninstall"});
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(log));  // the original log is never touched
}

// A temporary folder that another user owns is not where root makes its
// run folder: that user could swap the folder or the uninstaller's copy
// between its creation and its start. The default is taken instead.
TEST(StartupUninstall, ATemporaryFolderOfAnotherUserIsNotUsed) {
    // Changing the owner of a folder needs root, so the test is skipped for other users instead of
    // failing.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    StartupHarness h;
    const std::string userTmp = h.state.root() + "/user-tmp";
    fs::create_directories(userTmp);
    ASSERT_EQ(::chown(userTmp.c_str(), 65534, 65534), 0);
    // Others cannot write to a folder with mode 0755, so the ownership alone must be the reason
    // for refusing it.
    ASSERT_EQ(::chmod(userTmp.c_str(), 0755), 0);
    ::setenv("TMPDIR", userTmp.c_str(), 1);
    // Points the fallback at the harness's folder, which keeps the run out of the machine's real
    // temporary folder and lets runFolders find the result.
    platform::setDefaultTempDirectoryForTesting(h.tmp().c_str());
    // Lies in neither of the two temporary folders, so the emptiness check on the user's folder is
    // not disturbed by the test's own files.
    const std::string log = h.state.root() + "/product.log";
    writeUninstallLog(log);
    testing::internal::CaptureStdout();
    const int code = h.run({"-uninstall=" + log, "-uninstallApp=X", "-gui=0", "-debug=1"});
    testing::internal::GetCapturedStdout();
    // Reset before the first assertion that can leave the test early; otherwise the replaced
    // default would carry over into later tests.
    platform::setDefaultTempDirectoryForTesting(nullptr);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(h.started.size(), 1u);
    EXPECT_TRUE(fs::is_empty(userTmp)) << "nothing of root's run goes into the user's folder";
    ASSERT_EQ(h.runFolders().size(), 1u);
    EXPECT_EQ(fs::path(h.started[0][0]).parent_path().string(), h.runFolders()[0]);
    // The debug log (in the default folder) says why.
    std::ifstream in(h.tmp() + "/installer_debug.log");
    const std::string debugLog((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(debugLog.find("WARNING: TMPDIR \"" + userTmp + "\" is not used for temporary files: it belongs to user "
                            "65534, not to root or this user; using " + h.tmp()),
              std::string::npos)
        << debugLog;
    // No child ran that could have removed the folder handed over to it, so the test does it.
    platform::removeRunFolder();
}

TEST(StartupUninstall, AutoVariantPassesAutoAndQuietToTheChild) {
    StartupHarness h;
    const std::string log = h.tmp() + "/product.log";
    writeUninstallLog(log);
    testing::internal::CaptureStdout();
    EXPECT_EQ(h.run({"-uninstall=" + log, "-uninstallApp=X", "-auto", "-debug=2"}), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(h.started.size(), 1u);
    // Leaves out the two paths of the copies, which differ for each run. Although "-gui" was not
    // given, the child gets "-gui=0", and "-auto" brings "-quiet=1" along.
    EXPECT_EQ(std::vector<std::string>(h.started[0].begin() + 2, h.started[0].end()),
              (std::vector<std::string>{"-uninstallApp=\"X\"", "-child", "-copiedLog=\"" + log + "\"", "-gui=0",
                                        "-quiet=1", "-auto", "-debug=2"}));
}

// The parent hands over before anything else is set up (no installer
// object, no front end), and holds the product's lock while its child
// starts: a run of the product that waits for the lock cannot come in
// between the copies and the child.
TEST(StartupUninstall, TheParentStartsItsChildUnderTheLockBeforeAnythingElseIsSetUp) {
    StartupHarness h;
    const std::string log = h.tmp() + "/product.log";
    writeUninstallLog(log);
    bool heldAtTheStart = false;
    // Replaces the harness's double so that the lock can be tried at the very moment the parent
    // starts its child; the arguments are still recorded for the check on the count.
    h.services.startChild = [&](const std::vector<std::string>& arguments, const std::string& folder) {
        h.started.push_back(arguments);
        h.startFolders.push_back(folder);
        // This attempt has to come back at once: the parent cannot release the lock before this
        // call returns, so waiting for it would never end.
        platform::FileLock other(productLockPath("X"), true, false);
        // Asks for the sharing error as well, because a lock that failed for some other reason
        // would not prove that the parent holds it.
        heldAtTheStart = !other.locked() && other.error() == platform::err::SharingViolation;
        return platform::err::Success;
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(h.run({"-uninstall=" + log, "-uninstallApp=X", "-gui=0"}), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(h.started.size(), 1u);
    EXPECT_TRUE(heldAtTheStart);
    EXPECT_TRUE(h.requests.empty()) << "a front end was made";
    // The first call is read for the message only when the assertion fails, which means the list
    // is not empty then.
    EXPECT_TRUE(h.installer->calls.empty()) << h.installer->calls.front();
    // The lock is free again once the parent has ended.
    EXPECT_TRUE(platform::FileLock(productLockPath("X"), true, false).locked());
}

// The child undoes its copy only while the log it was copied from is still
// the product's: when another run wrote the log in between, it refuses and
// changes nothing.
// Why the original cannot be read again is said too, however long its path.
TEST(StartupUninstall, AChildRefusesALogThatChangedSinceItsParentCopiedIt) {
    // Folders whose names fill most of an error record's text on their own.
    std::string deep;
    // Four folder names of 100 characters with their slashes add 4 * 101 = 404 characters to the
    // path, while each name stays short enough for the file system.
    for (char c : {'d', 'e', 'f', 'g'}) deep += "/" + std::string(100, c);
    struct Case {
        const char* name;
        std::string folder;  // below the harness's temporary folder, where the log is
        // Applied between the parent's run and the child's, where another run of the product could
        // interfere.
        std::function<void(const std::string& log)> change;
        const char* said;  // in the message
    } cases[] = {
        {"written by a later run", "", [](const std::string& log) { writeUninstallLog(log, "FILE\tC:/written-by-a-later-run\r\n"); },
         "(its content differs): another run of X came in between. Nothing was changed; start the uninstallation again."},
        {"others can write it now, by a long path", deep,
         [](const std::string& log) { ::chmod(log.c_str(), 0666); },
         "it can be changed by users other than its owner (mode 0666)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupHarness h;
        fs::create_directories(h.tmp() + c.folder);
        const std::string log = h.tmp() + c.folder + "/product.log";
        writeUninstallLog(log);
        testing::internal::CaptureStdout();
        ASSERT_EQ(h.run({"-uninstall=" + log, "-uninstallApp=X", "-gui=0"}), 0);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(h.started.size(), 1u);
        // The child is started with the parent's own arguments, so it knows both the copy and the
        // original it has to compare with.
        std::vector<std::string> child = h.started[0];
        c.change(log);
        // The installer's journal is replaced, so an empty path at the end speaks for the child.
        // The front end's journal stays, and the single message expected below also shows that the
        // parent had none.
        h.installer = std::make_shared<FakeInstallerJournal>();
        std::vector<const char*> argv;
        for (const std::string& a : child) argv.push_back(a.c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(installerEntry(int(argv.size()), argv.data(), h.services), -1);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(h.ui->messages.size(), 1u);
        const std::string& text = h.ui->messages[0].text;
        // A message that names a long path may be cut; its reason never is.
        const std::string start = c.folder.empty() ? "The action log " + log + " changed after this uninstallation copied it"
                                                   : "The action log " + h.tmp();
        // Finding the text at position 0 checks how the message begins; with the long path, only
        // the part that survives the cut is compared.
        EXPECT_EQ(text.rfind(start, 0), 0u) << text;
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_TRUE(h.installer->initPath.empty()) << "nothing was undone";
    }
}

TEST(StartupUninstall, ParentFailuresRemoveTheCopiesAndSayWhy) {
    // Folders whose names fill most of an error record's text on their own:
    // the message that names the log and its copy is cut, its reason is not.
    const std::string deep = "/" + std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
    struct Case {
        const char* name;
        std::function<void(StartupHarness&)> setup;
        bool withApp;
        // Also selects the preparation: -2 marks the cases whose log is made writable for others
        // before the run.
        int code;
        // Just the beginning is compared, because what follows contains paths or the system's own
        // text for the error.
        const char* textStart;
        std::string folder;  // below the harness's temporary folder, where the log is
    } cases[] = {
        {"no application name", nullptr, false, -1,
         "Action log and uninstall app name are required, but were not specified.", ""},
        {"log others can write", nullptr, true, -2, "Unable to copy uninstaller log file (", ""},
        {"log others can write, by a long path", nullptr, true, -2, "Unable to copy uninstaller log file (", deep},
        {"child cannot start", [](StartupHarness& h) { h.startResult = platform::err::FileNotFound; }, true, -5,
         "Unable to create uninstall process! ((2) ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupHarness h;
        if (c.setup) c.setup(h);
        // With no folder given this names the temporary folder itself, which does no harm if it
        // already exists.
        fs::create_directories(h.tmp() + c.folder);
        const std::string log = h.tmp() + c.folder + "/product.log";
        writeUninstallLog(log);
        // The original is checked before it is copied: a log others could
        // have written is refused, with the reason.
        if (c.code == -2) ::chmod(log.c_str(), 0666);
        std::vector<std::string> arguments{"-gui=0", "-uninstall=" + log};
        if (c.withApp) arguments.push_back("-uninstallApp=X");
        EXPECT_EQ(h.run(arguments), c.code);
        ASSERT_EQ(h.ui->messages.size(), 1u);
        EXPECT_EQ(h.ui->messages[0].text.rfind(c.textStart, 0), 0u) << h.ui->messages[0].text;
        if (c.code == -2) {
            // Beside the log's name when one record holds both; a record that
            // names a long path is cut, and the reason follows it whole.
            const std::string reason = "it can be changed by users other than its owner (mode 0666)";
            // A short path leaves room for the log's name and the reason in one sentence; with the
            // long one, the reason alone is looked for.
            const std::string said = c.folder.empty() ? "The action log " + log + " is refused: " + reason : reason;
            EXPECT_NE(h.ui->messages[0].text.find(said), std::string::npos) << h.ui->messages[0].text;
        }
        // Holds for each case, including the one where the copies had already been made and the
        // child then failed to start.
        EXPECT_TRUE(h.runFolders().empty());
        EXPECT_TRUE(fs::exists(log));
    }
}

// A log whose head is damaged: the parent says so and starts no child (and
// tells a waiting installer it has ended); a child run on it says so too,
// before its installer is initialised.
TEST(StartupUninstall, ADamagedLogIsRefusedByParentAndChild) {
    // The same damaged log goes through both roles, which differ only in "-child"; either way the
    // run ends with -1 and a message naming the log.
    for (bool child : {false, true}) {
        SCOPED_TRACE(child ? "child" : "parent");
        StartupHarness h;
        const std::string log = h.tmp() + "/product.log";
        // One short line without the name of a saved description, which is the head that both
        // roles look for.
        std::ofstream(log) << "x\r\n";
        std::vector<std::string> arguments{"-gui=0", "-uninstall=" + log, "-uninstallApp=X"};
        if (child) arguments.push_back("-child");
        EXPECT_EQ(h.run(arguments), -1);
        ASSERT_EQ(h.ui->messages.size(), 1u);
        EXPECT_EQ(h.ui->messages[0].text.rfind("The action log " + log + " is damaged: ", 0), 0u)
            << h.ui->messages[0].text;
        // The parent must find the damage before it starts a child, and the empty path below shows
        // that the child finds it before its installer is initialised.
        EXPECT_TRUE(h.started.empty());
        EXPECT_TRUE(h.installer->initPath.empty());
        EXPECT_TRUE(h.runFolders().empty());
        EXPECT_TRUE(fs::exists(log));
    }
}

TEST(StartupUninstall, ChildInitFailureIsWrapped) {
    StartupHarness h;
    // The code of the inner failure is 2, but the run is expected to end with -1, the code of the
    // error wrapped around it.
    h.installer->initCode = 2;
    const std::string log = h.tmp() + "/elsewhere.log";
    writeUninstallLog(log);
    EXPECT_EQ(h.run({"-gui=0", "-child", "-uninstall=" + log, "-uninstallApp=X"}), -1);
    ASSERT_EQ(h.ui->messages.size(), 1u);
    // The first line comes from start-up and the second from the fake's init, joined by the line
    // break that separates chained errors.
    EXPECT_EQ(h.ui->messages[0].text.rfind("Uninstallation initialization failed.\r\nCould not open", 0), 0u);
    // A log outside a private folder of ours is never deleted.
    EXPECT_TRUE(fs::exists(log));
}

TEST(StartupUninstall, NamedEventsTellAWaitingInstallerAboutStartAndEnd) {
    StartupHarness h;
    // The test holds both events open across all three runs, taking the place of the installer
    // that waits for the uninstaller.
    std::unique_ptr<platform::NamedEvent> started(platform::NamedEvent::open("TindraUninstallerStart", true));
    std::unique_ptr<platform::NamedEvent> ended(platform::NamedEvent::open("TindraUninstallerEnd", true));
    ASSERT_TRUE(started && ended);

    // A parent that fails before its child runs says it has ended.
    const std::string log = h.tmp() + "/product.log";
    writeUninstallLog(log);
    ::chmod(log.c_str(), 0666);
    EXPECT_EQ(h.run({"-gui=0", "-uninstall=" + log, "-uninstallApp=X"}), -2);
    // A wait of 0 only polls. The start must not be signalled, since no child ran, while the end
    // must be, or the waiting installer would go on waiting.
    EXPECT_EQ(started->wait(0), platform::WaitResult::Timeout);
    EXPECT_EQ(ended->wait(0), platform::WaitResult::Signalled);

    // A child says it has started, and at its end that it has ended.
    ::chmod(log.c_str(), 0644);
    // Uses the log again after its permissions were restored; with others still able to write it,
    // the run would be refused.
    EXPECT_EQ(h.run({"-gui=0", "-child", "-uninstall=" + log, "-uninstallApp=X"}), 0);
    EXPECT_EQ(started->wait(0), platform::WaitResult::Signalled);
    // This wait also has to use up the signal, because the last check expects a timeout on the
    // same event after a run that must not signal it.
    EXPECT_EQ(ended->wait(0), platform::WaitResult::Signalled);

    // Without -uninstallApp nothing is signalled.
    EXPECT_EQ(h.run({"-gui=0", "-bin=p"}), 0);
    EXPECT_EQ(ended->wait(0), platform::WaitResult::Timeout);
}
