// The install-run tests' sandbox: a description whose paths lie under a
// temporary folder, the user's files a product replaces and adds to, a
// package written from it, the installer initialised on it, the
// uninstallation of what a run logged, and readers of the tree and of the
// stores a run changes (through the platform, not the installer).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/md5.h"
#include "common/secret_values.h"
#include "installer/core/backup_file.h"
#include "tests/installer_core/package_test_support.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/fault_injection.h"
#include "platform/firewall.h"
#include "platform/registry.h"
#include "platform/run_folder.h"
#include "platform/shortcuts.h"
#include "tests/platform/temp_state.h"
#include "tests/installer_windows/wini_support.h"

namespace install_run_test {

namespace fs = std::filesystem;
using package_test::text;
using wini_test::readText;
using wini_test::TestWini;

inline constexpr char kScript[] = "#!/bin/sh\necho tool\n";

// The user's files before any installation: the configuration the product
// replaces (and saves), and an INI file it adds a value to.
inline constexpr char kUserConf[] = "the user's own configuration\n";
inline constexpr char kUserIni[] = "; the user's settings\n[Other]\nx=1\n";

// A description whose Uninstall paths and file destinations lie under the
// sandbox ("@" in the texts); the description itself is one of the files,
// so that an uninstallation finds it.
inline std::string description(const std::string& sandbox, const std::string& fileSets,
                               const std::string& installationExtra = "") {
    std::string xml =
        "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname><Title>Demo</Title><MajorVersion>1</MajorVersion>"
        "<MinorVersion>0</MinorVersion></ProductDesc><DefValues><Value Name=\"EDITION\" DataType=\"value\">demo</Value>"
        "</DefValues>"
        "<Installation>" + installationExtra + "<Uninstall><InstallLogFile>@/app/uninstall/install.log</InstallLogFile>"
        "<InstallBackupFile>@/app/uninstall/backup.bin</InstallBackupFile>"
        "<UninstallXmlFile>@/app/uninstall/install.xml</UninstallXmlFile>"
        "<UninstallCmd>@/app/uninstall/installer</UninstallCmd></Uninstall></Installation>"
        "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"@/app/uninstall\">install.xml</FN>" +
        fileSets +
        "</FileSet><UninstallWildcards><Files Dest=\"@/app/uninstall\">*</Files></UninstallWildcards>"
        "<Dialogs/></NordaGroupInstallation>";
    for (size_t at = xml.find('@'); at != std::string::npos; at = xml.find('@', at + sandbox.size()))
        xml.replace(at, 1, sandbox);
    return xml;
}

// The description with the pages of an unattended run of the executable
// in place of its empty dialogs: the install run, the registration, the
// post-installation step; the removal and the registration's.
inline std::string withUnattendedDialogs(std::string xml) {
    const std::string noDialogs = "<Dialogs/>";
    xml.replace(xml.find(noDialogs), noDialogs.size(),
                "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/>"
                "<PostInstall Special=\"AutoNext\"/><Finish Special=\"Finish\"/></Dialogs>"
                "<UninstallDialogs><CopyProgress/><UnregisterApplication Special=\"AutoNext\"/>"
                "<Finish Special=\"Finish\"/></UninstallDialogs>");
    return xml;
}

// A run in a forked child: its wait status and the report it sent back.
struct ForkedRun {
    int status = 0;
    std::string report;
};

// Runs `child` in a forked process (so that a fault armed there, or a kill,
// stays in it); `child` returns its exit code and fills a report that comes
// back through a pipe (empty when the child was killed before sending it).
inline ForkedRun runForked(const std::function<int(std::string* report)>& child) {
    ForkedRun run;
    int channel[2];
    if (::pipe(channel) != 0) {
        run.status = -1;
        return run;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        std::string report;
        const int code = child(&report);
        for (size_t sent = 0; sent < report.size();) {
            const ssize_t put = ::write(channel[1], report.data() + sent, report.size() - sent);
            if (put <= 0) break;
            sent += size_t(put);
        }
        ::_exit(code == 0 ? 0 : 1);
    }
    ::close(channel[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) run.report.append(buffer, size_t(got));
    ::close(channel[0]);
    ::waitpid(pid, &run.status, 0);
    return run;
}

// A snapshot of a tree: every path with its content (folders as "<dir>").
// A log's text with each made folder's identity (its FOLDERID record's
// device and inode) as "<identity>": a folder made again by another run
// has another, and two runs' trees compare by what they hold.
inline std::string withoutFolderIdentities(std::string text) {
    const std::string key = "FOLDERID\t";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        if (at != 0 && text[at - 1] != '\n') continue;
        const size_t from = at + key.size();
        const size_t second = text.find('\t', text.find('\t', from) + 1);
        if (second == std::string::npos) break;
        text.replace(from, second - from, "<identity>");
    }
    return text;
}

inline std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        out[entry.path().string()] =
            entry.is_directory() ? "<dir>" : withoutFolderIdentities(readText(entry.path().string()));
    }
    return out;
}

// Writes a file (its folder made first when missing).
inline void writeText(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

inline bool hasDetail(const RecordingUI& ui, const std::string& text) {
    const auto& d = ui.journal->details;
    return std::find(d.begin(), d.end(), text) != d.end();
}

// A detail line that starts with `text` (a failure line goes on with the
// system's reason).
inline bool hasDetailStarting(const RecordingUI& ui, const std::string& text) {
    for (const std::string& line : ui.journal->details)
        if (line.rfind(text, 0) == 0) return true;
    return false;
}

inline std::string logText(const TestWini& wini) {
    std::string out;
    for (const std::string& line : wini.console.lines) out += line + "\n";
    return out;
}

inline std::string md5Hex(const std::string& data) {
    uint8_t digest[16];
    Md5(data.data(), int(data.size()), digest);
    char out[33];
    for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
    return out;
}

// Prepares the uninstallation `u` was initialised on and runs it: its
// result, or -98 when it could not be prepared (the reason a failure of
// the test).
inline int runUninstall(TestWini& u, RecordingUI& ui) {
    try {
        u.initUninstall(&ui, &u.console);
    } catch (const GenericError& error) {
        ADD_FAILURE() << error.message();
        return -98;
    }
    return u.uninstall(&ui, nullptr);
}

class InstallRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        secret_values::clearForTesting();
        sandbox = state.root() + "/sandbox";
        fs::create_directories(sandbox);
    }
    std::string at(const std::string& relative) const { return sandbox + "/" + relative; }

    // The user's files before any installation, in an empty sandbox.
    void prepare() {
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        fs::create_directories(at("app/etc"));
        fs::create_directories(at("user"));
        writeText(at("app/etc/conf.txt"), kUserConf);
        writeText(at("user/settings.ini"), kUserIni);
        // Fixed times, as a backup file holds them: a test that prepares
        // the sandbox again compares backup files byte for byte. The
        // access time lies ahead, so that reading the file leaves it.
        const struct timespec times[2] = {{4000000000, 0}, {1000000000, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, at("app/etc/conf.txt").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // Writes the package (the description plus the files) and initialises
    // an installer on it. With `initialized` the start's result (its
    // recovery of an earlier run may fail) is given back, not asserted.
    void open(TestWini& wini, const std::string& fileSets, const std::vector<pkgwriter::PackageFile>& files,
              int* initialized = nullptr) {
        std::string xml = description(sandbox, fileSets, installationExtra);
        const std::string named = "<Fullname>Demo</Fullname>";
        if (!productName.empty()) xml.replace(xml.find(named), named.size(), "<Fullname>" + productName + "</Fullname>");
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        for (const auto& file : files) layout.blob1.files.push_back(file);
        const std::string path = state.root() + "/setup.bin";
        ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        ErrorChain err;
        ASSERT_FALSE(wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
        ASSERT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
        if (initialized) {
            *initialized = wini.initialize(nullptr);
            return;
        }
        ASSERT_EQ(wini.initialize(nullptr), 0);
    }

    // A whole installation on a fresh installer: the install run, the
    // registration (-2 when it fails) and the post-installation step; the
    // install run's result.
    int registeredRun(const std::string& fileSets, const std::vector<pkgwriter::PackageFile>& files) {
        TestWini wini;
        open(wini, fileSets, files);
        if (::testing::Test::HasFatalFailure()) return -97;
        const int result = wini.install(nullptr);
        ErrorChain err;
        if (wini.registerApplication(err)) return -2;
        wini.postInstall(nullptr);
        wini.closeActionLog();
        return result;
    }

    // Uninstalls with a fresh installer on the action log the run left: its
    // result, and the installer's record of the run in `log`.
    int uninstallRun(RecordingUI& ui, std::string* log = nullptr) {
        TestWini u;
        ErrorChain err;
        const std::string actionLog = at("app/uninstall/install.log");
        if (u.init(err, actionLog.c_str(), 0, InstallerMode::Uninstall)) {
            ADD_FAILURE() << err.toString().c_str();
            return -99;
        }
        const int result = runUninstall(u, ui);
        if (log) *log = logText(u);
        return result;
    }
    // The same, for an uninstallation that must succeed.
    int uninstall() {
        RecordingUI ui;
        std::string log;
        const int result = uninstallRun(ui, &log);
        if (result != 0) ADD_FAILURE() << log;
        return result;
    }

    std::string installationExtra;  // more elements of <Installation>
    std::string productName;        // the <Fullname> open writes (empty: "Demo")
    TempState state;
    // The run's private folder lives in this test's temporary folder.
    platform::RunFolderGuard runFolder;
    std::string sandbox;
};

// A run of the installer as root against another user's files or programs:
// skipped where the tests do not run as root.
class RootInstallRunTest : public InstallRunTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root against another user";
        InstallRunTest::SetUp();
    }
};

// Two folders that the seam's action (platform::faults::armAction with
// FolderExchange::act) exchanges, as the user who owns the folder above
// them may; `done` is the exchange's result (0: exchanged).
struct FolderExchange {
    std::string a, b;
    int done = -1;
    static void act(void* context) {
        auto* e = static_cast<FolderExchange*>(context);
        e->done = ::renameat2(AT_FDCWD, e->a.c_str(), AT_FDCWD, e->b.c_str(), RENAME_EXCHANGE);
    }
};

// What exchangeDuringCopy saw: the install run's result, the rollback's,
// and whether the folders were exchanged.
struct ExchangedCopy {
    int installed = 0;
    int rolledBack = 0;
    bool exchanged = false;
};

// The install run of `wini` with the folders `a` and `b` exchanged (as the
// user who owns the folder above may) just before its `exchangeAt`th file
// write, its `failAt`th failing; then its rollback.
inline ExchangedCopy exchangeDuringCopy(TestWini& wini, RecordingUI& ui, const std::string& a, const std::string& b,
                                        std::int64_t exchangeAt, std::int64_t failAt) {
    FolderExchange exchange{a, b};
    ExchangedCopy seen;
    platform::faults::armAction(platform::faults::FileWrite, exchangeAt, FolderExchange::act, &exchange, failAt);
    seen.installed = wini.install(&ui);
    platform::faults::disarm();
    seen.exchanged = exchange.done == 0;
    seen.rolledBack = wini.revertInstallation(&ui);
    return seen;
}

// Runs a command line (the installer executable's, as an administrator
// types it) without a display and without the leak checker; its exit
// status (128 + the signal for one a signal ended) and its output.
inline int runWithoutDisplay(const std::string& command, const std::string& outputFile, std::string* printed) {
    const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " + command +
                             " </dev/null >'" + outputFile + "' 2>&1";
    const int status = std::system(line.c_str());
    if (printed) *printed = readText(outputFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The installer executable as a test runs it: a link to this build's
// (`built`, the installer by default) in `folder`, a copy where no link can
// be made (a temporary folder on another file system than the build). A
// console installation writes its answer file ("config.xml") beside the
// program it runs, so a test that runs the build's program itself would
// write into the build folder.
inline std::string installerIn(const std::string& folder, const char* built = INSTALLER_EXE) {
    const fs::path program = fs::path(folder) / "installer";
    if (fs::exists(program)) return program.string();
    fs::create_directories(folder);
    std::error_code linkError;
    fs::create_hard_link(built, program, linkError);
    if (linkError) fs::copy_file(built, program);
    return program.string();
}

// Writes at `path` the package of a product installed by the installer
// executable: its description `xml`, "installer" (a script that starts
// this build's installer, for the product's registered uninstaller),
// "tool" (kScript) and `more`.
inline bool writeInstallerPackage(const std::string& path, const std::string& xml,
                                  const std::vector<pkgwriter::PackageFile>& more = {}) {
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
    layout.blob1.files.push_back(
        package_test::file("installer", text(std::string("#!/bin/sh\nexec '") + INSTALLER_EXE + "' \"$@\"\n")));
    layout.blob1.files.push_back(package_test::file("tool", text(kScript)));
    for (const pkgwriter::PackageFile& file : more) layout.blob1.files.push_back(file);
    return pkgwriter::writeFile(path, package_test::build(layout), 0);
}

// The environment the installer runs in under a test: this process's,
// without a display.
inline std::vector<std::string> installerEnvironment() {
    std::vector<std::string> environment;
    for (const std::string& entry : platform::environment::snapshot())
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("ASAN_OPTIONS=", 0) != 0)
            environment.push_back(entry);
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    return environment;
}

// Starts the installer executable in `folder` with `arguments` (after the
// program), as an administrator starts it without a display, its standard
// input the null device and its output (both streams) in the file
// `output`; with `ownGroup` as the leader of a process group of its own,
// as a shell's job is. `environmentChanges` ("NAME=value") are set by env
// as it starts the installer (a PATH given to the start itself would be
// checked by it).
inline platform::ProcessId startInstallerWithOutput(const std::string& folder,
                                                     const std::vector<std::string>& arguments,
                                                     const std::string& output, bool ownGroup,
                                                     const std::vector<std::string>& environmentChanges = {}) {
    platform::StartInfo info;
    if (!environmentChanges.empty()) {
        info.arguments = {"/usr/bin/env"};
        info.arguments.insert(info.arguments.end(), environmentChanges.begin(), environmentChanges.end());
    }
    info.arguments.push_back(installerIn(folder));
    info.arguments.insert(info.arguments.end(), arguments.begin(), arguments.end());
    info.ownEnvironment = true;
    info.environment = installerEnvironment();
    info.ownProcessGroup = ownGroup;
    platform::FileHandle file = platform::kInvalidFile;
    EXPECT_EQ(platform::openFile(output.c_str(), platform::file::GenericWrite, platform::file::ShareRead,
                                 platform::file::CreateAlways, platform::file::FlagAnyType, &file),
              platform::err::Success);
    info.standardInput = platform::kNullDevice;
    info.standardOutput = file;
    info.standardError = file;
    platform::ProcessId process = platform::kNoProcess;
    EXPECT_EQ(platform::startProcess(info, &process), platform::err::Success);
    // Only written through by the child.
    (void)platform::closeFile(file);
    return process;
}

inline constexpr const char* kMachineEnvironmentKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

inline std::string machineEnvironment(const char* name) {
    namespace reg = platform::registry;
    reg::KeyHandle* key = nullptr;
    if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), kMachineEnvironmentKey, reg::access::Read, &key) != 0)
        return "<no key>";
    reg::ValueType type;
    std::vector<uint8_t> data;
    std::string out = reg::queryValue(key, name, &type, &data) == 0 ? reg::fromUtf16Value(data) : "<none>";
    reg::closeKey(key);
    return out;
}

// Sets (or, for null, removes) a variable of the machine's environment,
// as the user had it before a test's runs.
inline void setMachineEnvironment(const char* name, const char* value) {
    namespace reg = platform::registry;
    reg::KeyHandle* key = nullptr;
    ASSERT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), kMachineEnvironmentKey,
                             reg::access::Read | reg::access::Write, &key),
              0);
    // Test set-up: a failure shows in what the test checks next.
    if (value) {
        (void)reg::setStringValue(key, name, value);
    } else {
        (void)reg::deleteValue(key, name);
    }
    reg::closeKey(key);
}

inline bool registryKeyExists(const char* path) {
    namespace reg = platform::registry;
    reg::KeyHandle* key = nullptr;
    if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), path, reg::access::Read, &key) != 0) return false;
    reg::closeKey(key);
    return true;
}

inline std::string registryValue(const char* path, const char* name) {
    namespace reg = platform::registry;
    reg::KeyHandle* key = nullptr;
    if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), path, reg::access::Read, &key) != 0) return "<no key>";
    reg::ValueType type;
    std::vector<uint8_t> data;
    std::string out = reg::queryValue(key, name, &type, &data) == 0 ? reg::fromUtf16Value(data) : "<none>";
    reg::closeKey(key);
    return out;
}

inline std::string firewallPorts() {
    std::vector<platform::firewall::PortRule> rules;
    if (platform::firewall::listPorts(&rules) != 0) return "<unreadable>";
    std::string out;
    for (const auto& r : rules) out += std::to_string(r.port) + "/" + std::to_string(r.protocol) + " " + r.name + ";";
    return out;
}

inline std::string shortcutList() {
    std::vector<platform::shortcuts::Shortcut> list;
    if (platform::shortcuts::listShortcuts(&list) != 0) return "<unreadable>";
    std::string out;
    for (const auto& s : list) out += s.path + " -> " + s.target + ";";
    return out;
}

// The stores a product named by `word` ("Kill") changes besides its files
// (as storeChanges of killed_run_support.h makes them), as text: the
// environment value NORDA_KILL_HOME, the registry value V of
// Software\Norda\Kill, the shortcuts and the firewall ports.
inline std::string storesText(const std::string& word) {
    std::string upper = word;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return "env=" + machineEnvironment(("NORDA_" + upper + "_HOME").c_str()) +
           "\nreg=" + registryValue(("Software\\Norda\\" + word).c_str(), "V") + "\nshortcuts=" + shortcutList() +
           "\nfirewall=" + firewallPorts() + "\n";
}

// Whether the product "Demo" is registered (its uninstall key is there).
inline bool registered() {
    return registryValue("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo", "UninstallString") !=
           "<no key>";
}

// Nothing of the product named by `word` is left in `sandbox`: its tree and
// the stores as `before` and `storesBefore`, no registration, the user's
// files (kUserConf, kUserIni) as they were.
inline void expectNothingOfTheProduct(const std::string& sandbox, const std::string& word,
                                      const std::map<std::string, std::string>& before,
                                      const std::string& storesBefore, const std::string& context) {
    EXPECT_EQ(snapshot(sandbox), before) << context;
    EXPECT_EQ(storesText(word), storesBefore) << context;
    EXPECT_FALSE(registered()) << context;
    EXPECT_EQ(readText(sandbox + "/app/etc/conf.txt"), kUserConf) << context;
    EXPECT_EQ(readText(sandbox + "/user/settings.ini"), kUserIni) << context;
}

}  // namespace install_run_test
