// The installer executable of a real build, run as a separate process: as
// the administrator, as a normal user, and through both processes of an
// uninstallation.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installer/core/command_line.h"
#include "package_test_support.h"
#include "tests/platform/temp_state.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;  // exit status as another process sees it
    std::string out;
    std::string err;
};

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    return text;
}

// The environment without a display: the test script provides one for the
// graphical tests, and a graphical installer run would wait on its message
// boxes. Built before the fork (the child only calls exec).
std::vector<std::string> environmentWithoutDisplay() {
    std::vector<std::string> kept;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("DISPLAY=", 0) == 0 || variable.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        kept.push_back(variable);
    }
    return kept;
}

// Runs the installer with the arguments, without a display; with `uid` >= 0
// the child drops to that user first. Reads both streams to their end, so
// every process that inherited them (an uninstaller's child) has ended too.
Outcome runInstaller(const std::vector<std::string>& arguments, int uid = -1) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    std::vector<std::string> all{INSTALLER_EXE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = environmentWithoutDisplay();
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        // No answers come from the test's own standard input.
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing >= 0) ::dup2(nothing, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        if (uid >= 0 && (::setgid(gid_t(uid)) != 0 || ::setuid(uid_t(uid)) != 0)) ::_exit(99);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(98);
    }
    ::close(out[1]);
    ::close(err[1]);
    Outcome o;
    std::thread errReader([&] { o.err = drain(err[0]); });
    o.out = drain(out[0]);
    errReader.join();
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return o;
}

// The usage text as the console front end prints it: the caption in
// brackets (no colours: the output is a pipe), the text without CR.
std::string printedUsage(int level) {
    std::string text = usageText(level).c_str();
    std::string plain;
    for (char c : text)
        if (c != '\r') plain += c;
    return "[Norda Group Installer Information]\n" + plain + "\n";
}

}  // namespace

TEST(InstallerExecutable, HelpAsAdministratorPrintsTheUsage) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TempState state;
    Outcome o = runInstaller({"-gui=0", "-help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, printedUsage(1));
    EXPECT_EQ(o.err, "");
}

TEST(InstallerExecutable, AsANormalUserItNeedsAdministratorRights) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    TempState state;
    // The user must be able to reach the program and its temporary folder.
    fs::permissions(state.root(), fs::perms::others_exec, fs::perm_options::add);
    Outcome o = runInstaller({"-gui=0", "-help"}, 65534);
    EXPECT_EQ(o.status, 255);  // -1 in 8 bits
    EXPECT_EQ(o.out, "[Norda Group Installer Error]\nThis program requires administrator access.\n"
                     "Please restart with elevated rights.\n");
    EXPECT_EQ(o.err, "");
}

TEST(InstallerExecutable, ExitCodesArriveInEightBits) {
    TempState state;
    struct Case {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"word"}, 255},
        {{"-gui=0"}, 254},
        {{"-gui=0", "-x", "-binaryOffset"}, 3},
        {{"-gui=1"}, 255},
        {{"-testRun"}, 0},
    };
    for (const Case& c : cases) {
        Outcome o = runInstaller(c.arguments);
        EXPECT_EQ(o.status, c.status) << o.err;
    }
}

TEST(InstallerExecutable, UninstallRunsTheChildCopyWhichRemovesThePrivateFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TempState state;
    const std::string tmp = state.root() + "/tmp";
    const std::string log = tmp + "/product.log";
    std::ofstream(log) << "x";
    Outcome o = runInstaller({"-uninstall=" + log, "-uninstallApp=Product", "-gui=0", "-debug=1"});
    // The child opened its copy of the log and its dialog manager went on
    // to the saved description the log names (this one names none);
    // reading its streams to the end waited for it.
    EXPECT_EQ(o.out.find("Uninstallation initialization failed."), std::string::npos) << o.out;
    std::string debugLog;
    {
        std::ifstream in(tmp + "/installer_debug.log");
        debugLog.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // In the console the parent waits for the child and ends with its code
    // (the child logs its result; the parent's log is closed by then).
    const std::string finished = "(Un)Installation finished (res=";
    const size_t at = debugLog.rfind(finished);
    ASSERT_NE(at, std::string::npos) << debugLog;
    const int childResult = std::atoi(debugLog.c_str() + at + finished.size());
    EXPECT_EQ(o.status, childResult & 0xFF) << debugLog;
    EXPECT_NE(debugLog.find("Reading installation file name from action log"), std::string::npos) << debugLog;
    EXPECT_NE(debugLog.find("ERROR: Failed parsing the XML installation file"), std::string::npos) << debugLog;
    EXPECT_NE(debugLog.find("[ARG 02] -child"), std::string::npos) << debugLog;
    for (const auto& entry : fs::directory_iterator(tmp))
        EXPECT_EQ(entry.path().filename().string().rfind("norda-run-", 0), std::string::npos) << entry.path();
    EXPECT_TRUE(fs::exists(log));
}

const char* const kWalkedDialogs =
    "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc>"
    "<Dialogs><Welcome><Text>Hello</Text></Welcome><Finish Special=\"Finish\"/></Dialogs><DefValues/></NordaGroupInstallation>";
const char* const kOperationDialogs =
    "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc>"
    "<Dialogs><Welcome/><CopyProgress/><Finish Special=\"Finish\"/></Dialogs><DefValues/></NordaGroupInstallation>";

TEST(InstallerExecutable, ReadsThePackagesDescriptionThenRunsTheDialogs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TempState state;
    package_test::TempDir dir;
    struct Case {
        const char* name;
        const char* description;  // null: no install.xml in the package
        const char* mode;         // -gui=0 (a console run) or -auto
        const char* expected;     // printed by the console front end
        int status;               // the code of the newest error record, or the run's
    };
    const Case cases[] = {
        {"dialogs walked", kWalkedDialogs, "-auto", "Automatic installation was successful!", 0},
        // The operations are not part of this build: the run says it failed.
        {"operation", kOperationDialogs, "-auto", "The automatic installer has encountered an ERROR!", 255},
        {"no dialogs", "<NordaGroupInstallation><ProductDesc/></NordaGroupInstallation>", "-gui=0",
         "Exctacting information for installation failed.", 255},
        {"no description", nullptr, "-gui=0", "install.xml", 249},
        {"unparsable", "<NordaGroupInstallation><A></B>", "-gui=0", "Failed parsing the installation file!", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pkgwriter::PackageLayout layout;
        if (c.description) layout.blob1.files.push_back(package_test::file("install.xml", package_test::text(c.description)));
        layout.blob1.files.push_back(package_test::file("readme.txt", package_test::text("x")));
        const std::string path = package_test::writePackage(dir, std::string(c.name) + ".bin", layout);
        Outcome o = runInstaller({"-bin=" + path, c.mode});
        EXPECT_EQ(o.status, c.status) << o.out;
        EXPECT_NE(o.out.find(c.expected), std::string::npos) << o.out;
    }
}
