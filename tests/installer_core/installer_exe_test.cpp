// The installer executable of a real build, run as a separate process: as
// the administrator, as a normal user, and through both processes of an
// uninstallation.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installer/core/command_line.h"
#include "package_test_support.h"
#include "platform/registry.h"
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
// A run that has not ended after `limit` is killed with every process of
// its group (the uninstaller's child among them), and reported as 137.
Outcome runInstaller(const std::vector<std::string>& arguments, int uid = -1,
                     std::chrono::seconds limit = std::chrono::seconds(120)) {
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
        ::setpgid(0, 0);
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
    ::setpgid(pid, pid);
    std::mutex ending;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(ending);
        if (!ended.wait_for(lock, limit, [&] { return done; })) ::kill(-pid, SIGKILL);
    });
    Outcome o;
    std::thread errReader([&] { o.err = drain(err[0]); });
    o.out = drain(out[0]);
    errReader.join();
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    {
        std::lock_guard<std::mutex> lock(ending);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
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
    std::ofstream(tmp + "/product.xml") << "x";
    std::ofstream(log) << tmp << "/product.xml\r\n\r\n";
    Outcome o = runInstaller({"-uninstall=" + log, "-uninstallApp=Product", "-gui=0", "-debug=1"});
    // The child opened its copy of the log and its dialog manager went on
    // to the saved description the log names (this one is no description);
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
    EXPECT_NE(debugLog.find("Reading installation file\r\n"), std::string::npos) << debugLog;
    EXPECT_NE(debugLog.find("[ARG 02] -child"), std::string::npos) << debugLog;
    for (const auto& entry : fs::directory_iterator(tmp))
        EXPECT_EQ(entry.path().filename().string().rfind("norda-run-", 0), std::string::npos) << entry.path();
    EXPECT_TRUE(fs::exists(log));
}

// A log that is garbage, or whose first line names no saved description,
// is refused by the parent before it starts a child, and by a child run
// on it directly: a message naming the log, and a failing exit code.
TEST(InstallerExecutable, ADamagedActionLogIsAnErrorTheUserSees) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TempState state;
    const std::string tmp = state.root() + "/tmp";
    const std::string log = tmp + "/product.log";
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"garbage", "\x01\x7f\xfe garbage \x02\r\n\x03\r\n"},
        {"empty", ""},
        {"first line names a missing file", "/no/such/folder/product.xml\r\n/no/such/backup.bin\r\nNUMVARS\t0\r\n"},
        {"first line cut to a relative name", "product.xml\r\n\r\nNUMVARS\t0\r\n"},
    };
    for (const Case& c : cases) {
        for (bool child : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (child ? " (child)" : " (parent)"));
            std::ofstream(log, std::ios::binary | std::ios::trunc) << c.content;
            std::vector<std::string> arguments{"-uninstall=" + log, "-uninstallApp=Product", "-gui=0"};
            if (child) arguments.push_back("-child");
            Outcome o = runInstaller(arguments);
            EXPECT_EQ(o.status, 255) << o.out << o.err;
            EXPECT_NE(o.out.find("The action log " + log + " is damaged"), std::string::npos) << o.out;
            EXPECT_TRUE(fs::exists(log)) << "a log named from outside the run folder stays";
        }
    }
}

const char* const kWalkedDialogs =
    "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc>"
    "<Dialogs><Welcome><Text>Hello</Text></Welcome><Finish Special=\"Finish\"/></Dialogs><DefValues/></NordaGroupInstallation>";
const char* const kOperationDialogs =
    "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc>"
    "<Dialogs><Welcome/><CopyProgress/><Finish Special=\"Finish\"/></Dialogs><DefValues/></NordaGroupInstallation>";
// The licence refused (the unattended run takes the default, 0): the run
// ends on the refusal page, before its installation.
const char* const kRefusedLicence =
    "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc>"
    "<Dialogs><Welcome/><Refused Special=\"Finish\" Condition=\"[ACCEPT] != 1\"><Text>Nothing was installed.</Text>"
    "</Refused><CopyProgress/><Finish Special=\"Finish\"/></Dialogs>"
    "<DefValues><Value Name=\"ACCEPT\" DataType=\"value\">0</Value></DefValues></NordaGroupInstallation>";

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
        // Ended before its installation: nothing was installed.
        {"licence refused", kRefusedLicence, "-auto", "The automatic installer has encountered an ERROR!", 255},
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

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A package of the description alone, written into `dir` under `name`.
std::string descriptionPackage(const package_test::TempDir& dir, const std::string& name,
                               const std::string& description) {
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", package_test::text(description)));
    return package_test::writePackage(dir, name, layout);
}

// The largest file below a folder (0 for none).
uintmax_t largestFile(const std::string& folder) {
    uintmax_t largest = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) largest = std::max(largest, it->file_size(ec));
    }
    return largest;
}

}  // namespace

// The program carries its matcher of regular expressions as a module that
// it loads on the first pattern: a registry key and a value picked by a
// pattern (of wide characters for the key's name, of bytes for the value)
// reach the run's variables: the run walks past the pages shown when either
// is unset, and its debug log has no failed read (a matcher that did not
// load says so there; an unattended run does not stop on such a page).
TEST(InstallerExecutable, RegistryValuesPickedByAPatternReachTheRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TempState state;
    package_test::TempDir dir;
    namespace reg = platform::registry;
    const struct {
        const char* key;
        const char* name;
        const char* text;
    } values[] = {
        {"SOFTWARE\\Products\\Tool-7", "Edition", "pro"},
        {"SOFTWARE\\Products\\Tool-7", "Home", "/opt/tool7"},
        {"SOFTWARE\\Products\\Tool-8", "Edition", "home"},
        {"SOFTWARE\\Products\\Tool-8", "Home", "/opt/tool8"},
    };
    for (const auto& value : values) {
        reg::KeyHandle* handle = nullptr;
        ASSERT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), value.key, reg::access::AllAccess, &handle), 0u);
        ASSERT_EQ(reg::setStringValue(handle, value.name, value.text), 0u);
        reg::closeKey(handle);
    }
    const std::string description =
        "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc>"
        "<Dialogs><Welcome/>"
        "<KeyRefused Special=\"Finish\" Condition=\"'[KEYED]' != '/opt/tool7'\"><Text>key</Text></KeyRefused>"
        "<ValueRefused Special=\"Finish\" Condition=\"'[VALUED]' != '/opt/tool8'\"><Text>value</Text></ValueRefused>"
        "<Finish Special=\"Finish\"/></Dialogs><DefValues>"
        "<Value Name=\"KEYED\" DataType=\"registry_match\" RegPlace=\"HKEY_LOCAL_MACHINE\" "
        "RegKey=\"SOFTWARE\\Products\" MatchKey=\"Tool-[0-9]+\">Home</Value>"
        "<Value Name=\"VALUED\" DataType=\"registry_match\" RegPlace=\"HKEY_LOCAL_MACHINE\" "
        "RegKey=\"SOFTWARE\\Products\" MatchKey=\"Tool-.*\" MatchValueName=\"Edition\" MatchValue=\"ho.*\">Home</Value>"
        "</DefValues></NordaGroupInstallation>";
    const std::string path = descriptionPackage(dir, "patterns.bin", description);
    Outcome o = runInstaller({"-bin=" + path, "-auto", "-debug=1"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("Automatic installation was successful!"), std::string::npos) << o.out;
    const std::string debugLog = readAll(state.root() + "/tmp/installer_debug.log");
    EXPECT_NE(debugLog.find("Initializing default values"), std::string::npos) << debugLog;
    EXPECT_EQ(debugLog.find("registry_match value"), std::string::npos) << debugLog;
}

// The registered uninstall command run as root on an installation whose
// folder (or log) another user controls: that user adds a line to the
// action log that deletes a file of root's, or puts a link or FIFO in its
// place. The uninstaller refuses the log, says which and why, deletes
// nothing and ends at once with a failure code.
TEST(InstallerExecutable, RegisteredUninstallRefusesALogAnotherUserControls) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char* name;
        std::function<void(const std::string& app)> plant;
        int status;          // as the caller sees it
        const char* reason;  // in the output or the debug log; null: the uninstall runs
    } cases[] = {
        {"root's own log in root's folder", nullptr, 0, nullptr},
        {"a log of another user", [](const std::string& app) { (void)::chown((app + "/install.log").c_str(), kNobody, kNobody); },
         254, "belongs to user 65534"},
        {"a log anyone can write", [](const std::string& app) { ::chmod((app + "/install.log").c_str(), 0666); }, 254,
         "(mode 0666)"},
        {"an installation folder of another user", [](const std::string& app) { (void)::chown(app.c_str(), kNobody, kNobody); },
         254, "above it belongs to user 65534"},
        {"a link to /dev/zero as the log",
         [](const std::string& app) {
             fs::remove(app + "/install.log");
             (void)::symlink("/dev/zero", (app + "/install.log").c_str());
         },
         254, "it is a symbolic link"},
        {"a FIFO as the log",
         [](const std::string& app) {
             fs::remove(app + "/install.log");
             (void)::mkfifo((app + "/install.log").c_str(), 0600);
         },
         254, "it is a FIFO"},
        {"a FIFO as the saved description",
         [](const std::string& app) {
             fs::remove(app + "/install.xml");
             (void)::mkfifo((app + "/install.xml").c_str(), 0600);
         },
         // The child refuses it; in the console the parent ends with the
         // child's code.
         255, "it is a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempState state;
        const std::string app = state.root() + "/opt/app";
        const std::string victim = state.root() + "/victim.conf";
        fs::create_directories(app);
        std::ofstream(victim) << "root's file";
        std::ofstream(app + "/install.xml")
            << "<NordaGroupInstallation><ProductDesc><Fullname>Product</Fullname></ProductDesc><DefValues/>"
               "<Dialogs/><UninstallDialogs><CopyProgress/><Finish Special=\"Finish\"/></UninstallDialogs>"
               "</NordaGroupInstallation>";
        std::ofstream(app + "/install.log") << app << "/install.xml\r\n"
                                            << app << "/backup.bin\r\nNUMVARS\t0\r\nFILE\tCREATE\t" << victim << "\r\n";
        if (c.plant) c.plant(app);
        const auto start = std::chrono::steady_clock::now();
        Outcome o = runInstaller({"-uninstall=" + app + "/install.log", "-uninstallApp=Product", "-gui=0", "-auto",
                                  "-debug=1"},
                                 -1, std::chrono::seconds(20));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "refused at once";
        EXPECT_EQ(o.status, c.status) << o.out;
        // What the parent and its child said, on screen and in their debug logs.
        std::string said = o.out;
        for (const auto& entry : fs::directory_iterator(state.root() + "/tmp"))
            if (entry.path().filename().string().rfind("installer_debug", 0) == 0) said += readAll(entry.path());
        if (!c.reason) {
            EXPECT_FALSE(fs::exists(victim)) << "a trusted log is carried out: " << said;
            continue;
        }
        EXPECT_EQ(readAll(victim), "root's file");
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_NE(said.find(app + "/install."), std::string::npos) << said;
        EXPECT_LT(largestFile(state.root() + "/tmp"), uintmax_t(1) << 20) << "nothing filled the temporary folder";
    }
}

// A variable given on the command line is the value as given: "-NAME="
// is the empty value, only "-NAME" without "=" is "1"; a value that is
// none of a check box's choices is named as given by the refusal that
// follows, never as a "-1" nobody typed.
TEST(InstallerExecutable, AVariableGivenOnTheCommandLineIsTheValueAsGiven) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    package_test::TempDir dir;
    // Accepted, the product's one file is installed.
    const std::string product = dir.path() + "/product";
    const std::string licence =
        "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc>"
        "<Installation><Uninstall><InstallLogFile>" + product + "/install.log</InstallLogFile>"
        "<UninstallXmlFile>" + product + "/install.xml</UninstallXmlFile></Uninstall></Installation>"
        "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"" + product + "\">install.xml</FN></FileSet>"
        "<Dialogs><Welcome/><Licence><Field Type=\"CheckBox\" Label=\"I accept the licence\">ACCEPT</Field></Licence>"
        "<Refused Special=\"Finish\" Condition=\"[ACCEPT] != 1\"><Text>Nothing was installed.</Text></Refused>"
        "<CopyProgress/><Finish Special=\"Finish\"/></Dialogs>"
        "<DefValues><Value Name=\"ACCEPT\" DataType=\"value\">0</Value></DefValues></NordaGroupInstallation>";
    const std::string path = descriptionPackage(dir, "licence.bin", licence);
    struct Case {
        const char* option;
        const char* given;  // null: accepted
    } cases[] = {
        {"-VARIABLE_ACCEPT", nullptr}, {"-VARIABLE_ACCEPT=1", nullptr}, {"-VARIABLE_ACCEPT=", ""},
        {"-VARIABLE_ACCEPT=yes", "yes"}, {"-VARIABLE_ACCEPT=true", "true"}, {"-VARIABLE_ACCEPT=YES", "YES"},
        {"-VARIABLE_ACCEPT=2", "2"},     {"-VARIABLE_ACCEPT=no", "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        TempState state;
        std::error_code ec;
        fs::remove_all(product, ec);
        Outcome o = runInstaller({"-bin=" + path, "-gui=0", "-auto", c.option});
        if (!c.given) {
            EXPECT_EQ(o.status, 0) << o.out;
            EXPECT_NE(o.out.find("Automatic installation was successful!"), std::string::npos) << o.out;
            EXPECT_TRUE(fs::exists(product + "/install.xml")) << o.out;
            continue;
        }
        EXPECT_EQ(o.status, 255) << o.out;
        EXPECT_FALSE(fs::exists(product)) << o.out;
        const std::string said = "\"I accept the licence\" is not answered yes (ACCEPT is \"" + std::string(c.given) +
                                 "\"). To answer yes, pass -VARIABLE_ACCEPT=1 on the command line.\n";
        EXPECT_NE(o.out.find(said), std::string::npos) << o.out;
    }
}

// An unattended run that ends before its work says why for the person who
// started it, on the line right after its ending line (the licence and the
// folder alike): what happened in the pages' words and what to pass on the
// command line instead, never the description's condition or an "enter"
// where nothing can be entered. (The licence's line used to read 'The run
// ended on the page "LicenceRefused" before installing anything: it is
// shown when [ACCEPT] != 1, and ACCEPT is ""', after the ending line; the
// folder's came before it and said "enter the full path".)
TEST(InstallerExecutable, AnUnattendedRunThatEndsBeforeItsWorkSaysWhatToPassInstead) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    package_test::TempDir dir;
    const std::string product = dir.path() + "/product";
    const std::string xml =
        "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc>"
        "<Installation><Uninstall><InstallLogFile>[FOLDER]/install.log</InstallLogFile>"
        "<UninstallXmlFile>[FOLDER]/install.xml</UninstallXmlFile></Uninstall></Installation>"
        "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"[FOLDER]\">install.xml</FN></FileSet>"
        "<Dialogs><Welcome/><Licence><Field Type=\"CheckBox\" Label=\"I &amp;accept the licence\">ACCEPT</Field>"
        "</Licence><Refused Special=\"Finish\" Condition=\"[ACCEPT] != 1\"><Text>Licence not accepted</Text>"
        "<Text>Nothing was installed.</Text></Refused>"
        "<Options><Field Type=\"Directory\" Label=\"Install into:\">FOLDER</Field></Options>"
        "<Kept Special=\"Finish\" Condition=\"[MODE] == 2, [ACCEPT] == 1\"><Text>Kept as it is</Text></Kept>"
        "<CopyProgress/><Finish Special=\"Finish\"/></Dialogs>"
        "<DefValues><Value Name=\"ACCEPT\" DataType=\"value\">0</Value><Value Name=\"MODE\" DataType=\"value\">1"
        "</Value><Value Name=\"FOLDER\" DataType=\"value\">" + product + "</Value></DefValues></NordaGroupInstallation>";
    const std::string path = descriptionPackage(dir, "reasons.bin", xml);
    const std::string pass = " To install into another folder, pass its full path on the command line: "
                             "-VARIABLE_FOLDER=/path/of/the/folder.";
    struct Case {
        std::vector<std::string> options;
        std::string reason;  // the line after the ending line
    } cases[] = {
        {{},
         "Nothing was installed: the run ended on the page \"Licence not accepted\", because \"I accept the licence\" "
         "is not answered yes (ACCEPT is \"0\"). To answer yes, pass -VARIABLE_ACCEPT=1 on the command line."},
        {{"-VARIABLE_ACCEPT="},
         "Nothing was installed: the run ended on the page \"Licence not accepted\", because \"I accept the licence\" "
         "is not answered yes (ACCEPT is \"\"). To answer yes, pass -VARIABLE_ACCEPT=1 on the command line."},
        {{"-VARIABLE_ACCEPT=1", "-VARIABLE_FOLDER="},
         "No folder is given: the installation needs the full path of a folder, starting with \"/\"." + pass},
        {{"-VARIABLE_ACCEPT=1", "-VARIABLE_FOLDER=rel"},
         "\"rel\" is not a full path: a folder is given from the root, starting with \"/\"." + pass},
        // A page shown by two tests: its condition, with the values read.
        {{"-VARIABLE_ACCEPT=1", "-VARIABLE_MODE=2"},
         "Nothing was installed: the run ended on the page \"Kept as it is\", which is shown when [MODE] == 2, "
         "[ACCEPT] == 1 (MODE is \"2\"; ACCEPT is \"1\"). To go past it, pass other values on the command line "
         "(-VARIABLE_MODE=...)."},
    };
    const std::string ending = "The automatic installer has encountered an ERROR!\n";
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-bin=" + path, "-gui=0", "-auto"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(c.reason);
        TempState state;
        const Outcome o = runInstaller(arguments);
        EXPECT_EQ(o.status, 255) << o.out;
        EXPECT_FALSE(fs::exists(product)) << o.out;
        EXPECT_NE(o.out.find(ending + c.reason + "\n"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("enter the"), std::string::npos) << o.out;
    }
}

// A package that cannot be opened is said once, first, with its path and
// the reason, by both console runs: the system's, or for a folder given as
// the package that it is one (the system's "access denied" would send the
// person after a permission).
TEST(InstallerExecutable, APackageThatCannotBeOpenedIsSaidOnceWithItsReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TempState state;
    const std::string folder = state.root() + "/tmp";
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder + "/none.bin", "The file could not be found (2)"},
        {folder + "/no-folder/none.bin", "The path could not be found (3)"},
        {folder, "it is a folder, not a package file; give the package file itself"},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"-auto", "-quiet=0"}) {
            SCOPED_TRACE(c.path + " " + mode);
            Outcome o = runInstaller({"-bin=" + c.path, "-gui=0", mode});
            EXPECT_EQ(o.status, 255) << o.out;
            const std::string line = "Failed reading input file: " + c.path + ": " + c.reason + "\n";
            const std::string heading = "[Norda Group Installer Error]\n";
            EXPECT_NE(o.out.find(heading + line), std::string::npos) << o.out;
            EXPECT_EQ(o.out.find("Failed reading input file"), o.out.rfind("Failed reading input file")) << o.out;
            EXPECT_EQ(o.out.find("decompression"), std::string::npos) << o.out;
        }
    }
}
