// The product over its life, through the installer executable as an
// administrator runs it (console, unattended) in a sandbox: no run that
// ends leaves its action log marked in progress, so a later run never
// takes it for an interrupted one; two removals of one product take turns,
// and the second finds nothing to uninstall, which is success.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "common/md5.h"
#include "installer/core/dialog_manager.h"
#include "platform/fault_injection.h"
#include "platform/process.h"
#include "platform/process_list.h"
#include "platform/state_dir.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

constexpr const char* kRegistration = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Life";
constexpr const char* kInstallDialogs =
    "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/><PostInstall Special=\"AutoNext\"/>"
    "<Finish Special=\"Finish\"/></Dialogs>";
constexpr const char* kUninstallDialogs =
    "<UninstallDialogs><CopyProgress/><UnregisterApplication Special=\"AutoNext\"/><Finish Special=\"Finish\"/>"
    "</UninstallDialogs>";

// Waits (up to five minutes: a loaded machine starts an instrumented
// program slowly) until the file holds `text`.
bool waitForText(const std::string& path, const std::string& text) {
    for (int i = 0; i < 3000; ++i) {
        if (readText(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class ProductLife : public InstallRunTest {
protected:
    // The product "Life": its description and program in @/app/uninstall,
    // a tool in @/app/bin that replaces (and saves) one that is there, an
    // environment value; `installation` holds the Uninstall paths and more.
    std::string productXml(const std::string& installation, const std::string& dialogs,
                           const std::string& wildcards) const {
        std::string xml =
            "<NordaGroupInstallation><ProductDesc><Fullname>Life</Fullname><Title>Life</Title><MajorVersion>1"
            "</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>"
            "<InstallerControlVariables><ShouldUninstall>SHOULD</ShouldUninstall></InstallerControlVariables>"
            "<DefValues/><Installation>" +
            installation +
            "</Installation><Environment><Replace VarName=\"LIFE_HOME\">/opt/life</Replace></Environment>"
            "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"@/app/uninstall\">install.xml</FN>"
            "<FN Alias=\"installer\" Dest=\"@/app/uninstall\">installer</FN>"
            "<FN Alias=\"tool\" Dest=\"@/app/bin\" BackupExisting=\"1\">tool</FN>"
            "<FN Alias=\"slow\" Dest=\"@/app/bin\">slow</FN></FileSet>" +
            wildcards + dialogs + kUninstallDialogs + "</NordaGroupInstallation>";
        for (size_t at = xml.find('@'); at != std::string::npos; at = xml.find('@', at + sandbox.size()))
            xml.replace(at, 1, sandbox);
        return xml;
    }
    // The usual layout: log, backup, description and program in the
    // uninstall folder, which the wildcards empty.
    static std::string usualPaths() {
        return "<Uninstall><InstallLogFile>@/app/uninstall/install.log</InstallLogFile>"
               "<InstallBackupFile>@/app/uninstall/backup.bin</InstallBackupFile>"
               "<UninstallXmlFile>@/app/uninstall/install.xml</UninstallXmlFile>"
               "<UninstallCmd>@/app/uninstall/installer</UninstallCmd></Uninstall>";
    }
    // With `realProgram` the uninstaller installed is a copy of the
    // installer executable itself (as a product's is), not a script that
    // starts this build's.
    std::string writePackage(const std::string& xml, bool realProgram = false) {
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        // The registered uninstall command runs the installer executable.
        if (realProgram) {
            pkgwriter::Bytes program;
            EXPECT_TRUE(pkgwriter::readFile(INSTALLER_EXE, &program));
            layout.blob1.files.push_back(package_test::file("installer", program));
            layout.compressionLevel = 1;
        } else {
            layout.blob1.files.push_back(package_test::file(
                "installer", text(std::string("#!/bin/sh\nexec '") + INSTALLER_EXE + "' \"$@\"\n")));
        }
        layout.blob1.files.push_back(package_test::file("tool", text("the product's tool\n")));
        // "slow" leaves a mark as it starts, so a test knows its run is under
        // way, and then holds its run until the test gives the mark to go on
        // (letSlowGoOnceWaiting), or ten minutes have passed.
        const std::string root = state.root();
        layout.blob1.files.push_back(package_test::file(
            "slow", text("#!/bin/sh\n: > '" + root + "/slow-started'\ni=0\nwhile [ ! -e '" + root +
                         "/slow-go' ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i + 1)); done\n")));
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }
    int install(const std::string& package, std::string* printed = nullptr) {
        return runWithoutDisplay("'" + installerIn(state.root() + "/setup") + "' -gui=0 -auto -debug=1 '-bin=" + package + "'",
                          state.root() + "/install.out", printed);
    }
    std::string registeredCommand() const { return registryValue(kRegistration, "UninstallString"); }
    // Installs the product with the pre-uninstall program "slow" and its
    // wildcards emptying the uninstall folder; its registered command
    // ("<no key>" when the installation failed).
    std::string installWithSlowPreUninstall() {
        const std::string package = writePackage(
            productXml(usualPaths(), kInstallDialogs,
                       "<UninstallWildcards><Files Dest=\"@/app/uninstall\">*</Files></UninstallWildcards>"
                       "<PreUninstall><RunProgram Wait=\"1\">@/app/bin/slow</RunProgram></PreUninstall>"));
        std::string said;
        EXPECT_EQ(install(package, &said), 0) << said;
        return registeredCommand();
    }
    int uninstall(const std::string& command, std::string* printed = nullptr, const char* output = "uninstall.out") {
        return runWithoutDisplay(command + " -gui=0 -auto", state.root() + "/" + output, printed);
    }
    std::string debugLogs() const {
        std::string said;
        for (const auto& entry : fs::directory_iterator(state.root() + "/tmp"))
            if (entry.path().filename().string().rfind("installer_debug", 0) == 0) said += readText(entry.path());
        return said;
    }
    // Two registered removals at once, in this order however slowly the
    // machine runs them: the second starts once the first holds the
    // product (its pre-uninstall program "slow" runs), and "slow" lets the
    // first go on only once the second has said that it waits. Their exit
    // codes and outputs; a failure of the test when a mark never came.
    void removeTwiceAtOnce(const std::string& command, int codes[2], std::string printed[2]) {
        const std::string started = state.root() + "/slow-started", go = state.root() + "/slow-go";
        fs::remove(started);
        fs::remove(go);
        fs::remove(state.root() + "/second.out");
        std::thread first([&] { codes[0] = uninstall(command + " -debug=1", &printed[0], "first.out"); });
        for (int i = 0; i < 15000 && !fs::exists(started); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(started)) {
            first.join();
            ADD_FAILURE() << "the first removal never reached its pre-uninstall program: " << printed[0];
            return;
        }
        std::thread second([&] { codes[1] = uninstall(command + " -debug=1", &printed[1], "second.out"); });
        const bool waits = waitForText(state.root() + "/second.out", "waiting for it to finish");
        // Given whatever came: the first run ends either way.
        std::ofstream(go, std::ios::binary | std::ios::trunc).flush();
        first.join();
        second.join();
        EXPECT_TRUE(waits) << "the second removal never said that it waits: " << printed[1];
    }
};

// A complete removal whose log is left in place (no wildcard deletes it)
// leaves it without a mark: the next installation finds no interrupted
// run, so the file the user made since at a path the old log names, and
// the environment value the user set since, are the user's; the new
// installation saves them and its removal gives them back.
TEST_F(ProductLife, AReinstallAfterACompleteRemovalLeavesWhatTheUserMadeSinceAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    fs::create_directories(at("logs"));
    const std::string package = writePackage(productXml(
        "<Uninstall><InstallLogFile>@/logs/life.log</InstallLogFile>"
        "<InstallBackupFile>@/logs/life.bak</InstallBackupFile>"
        "<UninstallXmlFile>@/app/uninstall/install.xml</UninstallXmlFile>"
        "<UninstallCmd>@/app/uninstall/installer</UninstallCmd></Uninstall>",
        kInstallDialogs, ""));
    std::string said;
    ASSERT_EQ(install(package, &said), 0) << said;
    const std::string command = registeredCommand();
    ASSERT_NE(command, "<no key>");
    ASSERT_EQ(uninstall(command, &said), 0) << said << debugLogs();
    ASSERT_TRUE(fs::exists(at("logs/life.log"))) << "the log stays where no wildcard deletes it";
    EXPECT_EQ(readText(at("logs/life.log")).find("JOURNAL"), std::string::npos) << readText(at("logs/life.log"));
    EXPECT_FALSE(fs::exists(at("app"))) << "nothing else of the product is left";

    // The user's own tool at the old path, and a value of the variable.
    fs::create_directories(at("app/bin"));
    std::ofstream(at("app/bin/tool")) << "the user's tool\n";
    setMachineEnvironment("LIFE_HOME", "the user's home");

    ASSERT_EQ(install(package, &said), 0) << said;
    EXPECT_EQ(debugLogs().find("interrupted"), std::string::npos) << debugLogs();
    EXPECT_EQ(readText(at("app/bin/tool")), "the product's tool\n");
    EXPECT_EQ(machineEnvironment("LIFE_HOME"), "/opt/life");
    ASSERT_EQ(uninstall(registeredCommand(), &said), 0) << said;
    EXPECT_EQ(readText(at("app/bin/tool")), "the user's tool\n");
    EXPECT_EQ(machineEnvironment("LIFE_HOME"), "the user's home");
}

// A run that fails is rolled back; the log it leaves where no wildcard
// deletes it names a saved description that is gone. An uninstallation
// started from that log finds everything undone and ends as a success,
// not as a damaged log.
TEST_F(ProductLife, AnUninstallFromTheLogOfARolledBackRunSucceeds) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    fs::create_directories(at("logs"));
    std::string xml = productXml(
        "<Uninstall><InstallLogFile>@/logs/life.log</InstallLogFile>"
        "<InstallBackupFile>@/logs/life.bak</InstallBackupFile>"
        "<UninstallXmlFile>@/app/uninstall/install.xml</UninstallXmlFile>"
        "<UninstallCmd>@/app/uninstall/installer</UninstallCmd></Uninstall>"
        "<AdditionalInstall><RunProgram Wait=\"1\">@/app/bin/missing</RunProgram></AdditionalInstall>",
        "<Dialogs><CopyProgress/><RevertInstallation Condition=\"[INSTALL_ERROR] == 1\"/>"
        "<BadFinish Special=\"Finish\" Condition=\"[INSTALL_ERROR] == 1\"/>"
        "<RegisterApplication Special=\"AutoNext\"/><PostInstall Special=\"AutoNext\"/><Finish Special=\"Finish\"/>"
        "</Dialogs>",
        "");
    const std::string should = "<ShouldUninstall>SHOULD</ShouldUninstall>";
    xml.replace(xml.find(should), should.size(), should + "<InstallError>INSTALL_ERROR</InstallError>");
    const std::string package = writePackage(xml);
    std::string said;
    ASSERT_NE(install(package, &said), 0) << said;
    ASSERT_TRUE(fs::exists(at("logs/life.log"))) << said;
    ASSERT_FALSE(fs::exists(at("app/uninstall/install.xml")));
    ASSERT_EQ(registeredCommand(), "<no key>");
    // Unattended and at the console, the lines an uninstallation that
    // succeeded ends with.
    const struct {
        const char* mode;
        const char* line;
    } kRuns[] = {{" -auto", "Automatic uninstallation was successful!\n"},
                 {"", "The uninstall was successful.\n"}};
    for (const auto& run : kRuns) {
        SCOPED_TRACE(*run.mode ? run.mode : "console");
        const int code = runWithoutDisplay(std::string("'") + INSTALLER_EXE + "' -gui=0" + run.mode + " '-uninstall=" +
                                        at("logs/life.log") + "' -uninstallApp=Life",
                                    state.root() + "/uninstall.out", &said);
        EXPECT_EQ(code, 0) << said;
        EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
        EXPECT_EQ(said.find("nothing to uninstall"), std::string::npos) << said;
        EXPECT_NE(said.find(run.line), std::string::npos) << said;
    }
}

// A description without a registration and a post-installation step: the
// installation is complete when the run ends, its log carries no mark, and
// the next run rolls nothing back.
TEST_F(ProductLife, AnInstallationWithoutRegistrationLeavesNoMark) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package =
        writePackage(productXml(usualPaths(), "<Dialogs><CopyProgress/><Finish Special=\"Finish\"/></Dialogs>", ""));
    std::string said;
    ASSERT_EQ(install(package, &said), 0) << said;
    const std::string log = readText(at("app/uninstall/install.log"));
    EXPECT_EQ(log.find("JOURNAL"), std::string::npos) << log;
    const std::string kept = readText(state.root() + "/state/protected/Life/install.log");
    EXPECT_EQ(kept.find("JOURNAL"), std::string::npos) << kept;

    // The user changes the value since; a rerun must not roll it back.
    setMachineEnvironment("LIFE_HOME", "the user's home");
    ASSERT_EQ(install(package, &said), 0) << said;
    EXPECT_EQ(debugLogs().find("interrupted"), std::string::npos) << debugLogs();
    EXPECT_TRUE(fs::exists(at("app/bin/tool")));
    EXPECT_EQ(readText(at("app/uninstall/install.log")).find("JOURNAL"), std::string::npos);
}

// Two registered removals of one product at once: the second waits for
// the first (held by its pre-uninstall program until then), says so, then
// finds the product gone and ends with 0. Nothing of it is left.
TEST_F(ProductLife, TwoRemovalsAtOnceTakeTurnsAndTheSecondFindsNothingToUninstall) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string command = installWithSlowPreUninstall();
    ASSERT_NE(command, "<no key>");
    int codes[2] = {-1, -1};
    std::string printed[2];
    removeTwiceAtOnce(command, codes, printed);
    if (HasFailure()) return;
    EXPECT_EQ(codes[0], 0) << printed[0];
    EXPECT_EQ(codes[1], 0) << printed[1];
    EXPECT_NE(printed[1].find("Life is not installed (any more): there is nothing to uninstall."), std::string::npos)
        << printed[1];
    EXPECT_NE(debugLogs().find("Another installation or uninstallation of Life is running; waiting for it to finish"),
              std::string::npos)
        << debugLogs();
    EXPECT_FALSE(fs::exists(at("app")));
    EXPECT_EQ(registeredCommand(), "<no key>");
    EXPECT_EQ(machineEnvironment("LIFE_HOME"), "<none>");
}


// The product's lock file in the sandbox's state directory: named by the
// MD5 of the product's name in lower case.
std::string productLockFile(const std::string& state, const std::string& lowerName) {
    uint8_t digest[16];
    Md5(lowerName.data(), int(lowerName.size()), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    for (uint8_t b : digest) key += {kHex[b >> 4], kHex[b & 15]};
    return state + "/locks/" + key + ".lock";
}

// Something other than a lock file of root's at the product's lock file (a
// link to another file, a FIFO): the two removals still take turns, the
// second waits for the first and then finds nothing to uninstall; what the
// link led to is left alone.
TEST_F(ProductLife, ALinkOrAFifoAtTheLockFileNeverLetsTwoRunsInAtOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writePackage(
        productXml(usualPaths(), kInstallDialogs,
                   "<UninstallWildcards><Files Dest=\"@/app/uninstall\">*</Files></UninstallWildcards>"
                   "<PreUninstall><RunProgram Wait=\"1\">@/app/bin/slow</RunProgram></PreUninstall>"));
    const std::string lockFile = productLockFile(state.root() + "/state", "life");
    const std::string elsewhere = state.root() + "/elsewhere";
    for (const char* planted : {"link", "FIFO"}) {
        SCOPED_TRACE(planted);
        std::string said;
        ASSERT_EQ(install(package, &said), 0) << said;
        const std::string command = registeredCommand();
        ASSERT_NE(command, "<no key>");
        std::ofstream(elsewhere, std::ios::binary | std::ios::trunc) << "another file\n";
        fs::remove(lockFile);
        if (std::string(planted) == "link")
            fs::create_symlink(elsewhere, lockFile);
        else
            ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
        for (const auto& entry : fs::directory_iterator(state.root() + "/tmp"))
            if (entry.path().filename().string().rfind("installer_debug", 0) == 0) fs::remove(entry.path());
        int codes[2] = {-1, -1};
        std::string printed[2];
        removeTwiceAtOnce(command, codes, printed);
        if (HasFailure()) return;
        EXPECT_EQ(codes[0], 0) << printed[0];
        EXPECT_EQ(codes[1], 0) << printed[1];
        EXPECT_NE(printed[1].find("Life is not installed (any more): there is nothing to uninstall."),
                  std::string::npos)
            << printed[1];
        EXPECT_NE(
            debugLogs().find("Another installation or uninstallation of Life is running; waiting for it to finish"),
            std::string::npos)
            << debugLogs();
        EXPECT_EQ(debugLogs().find("Could not take the lock"), std::string::npos) << debugLogs();
        // Unattended and quiet, the second still says that it waits.
        EXPECT_NE(printed[1].find("Another installation or uninstallation of Life is running; waiting for it to finish"),
                  std::string::npos)
            << printed[1];
        EXPECT_FALSE(fs::exists(at("app")));
        EXPECT_EQ(registeredCommand(), "<no key>");
        EXPECT_EQ(readText(elsewhere), "another file\n");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lockFile)));
    }
}

// The copy of the action log a registered removal's first process makes in
// its private folder (under the sandbox's TMPDIR); "" while there is none.
std::string handOverLogCopy(const std::string& tmp) {
    std::error_code ec;
    for (const auto& folder : fs::directory_iterator(tmp, ec)) {
        if (folder.path().filename().string().rfind("norda-run-", 0) != 0) continue;
        for (const auto& entry : fs::directory_iterator(folder.path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("tindrauninst_", 0) == 0 && entry.path().extension() == ".log") return entry.path();
        }
    }
    return {};
}

// A reinstallation started while a registered removal hands over from its
// first process to its child cannot come in between: the process holding
// the product's lock is stopped the moment the log's copy is made, the
// reinstallation is started and says that it waits, and then the removal
// goes on. The removal ends with the product removed by the log it
// copied, never waits itself, and only then does the reinstallation
// install the product again.
TEST_F(ProductLife, AReinstallStartedWhileARegisteredUninstallHandsOverWaitsForTheChild) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writePackage(
        productXml(usualPaths(), kInstallDialogs,
                   "<UninstallWildcards><Files Dest=\"@/app/uninstall\">*</Files></UninstallWildcards>"));
    std::string said;
    ASSERT_EQ(install(package, &said), 0) << said;
    const std::string command = registeredCommand();
    ASSERT_NE(command, "<no key>");
    const std::string lockFile = productLockFile(state.root() + "/state", "life");
    const std::string tmp = state.root() + "/tmp";

    int codes[2] = {-1, -1};
    std::string printed[2];
    std::thread removal([&] { codes[0] = uninstall(command + " -debug=1", &printed[0], "removal.out"); });
    // The log's copy is the mark: its maker holds the lock (the first
    // process, or already its child) and is stopped there.
    int holder = 0;
    for (int i = 0; i < 60000 && handOverLogCopy(tmp).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool marked = !handOverLogCopy(tmp).empty() && platform::lockHolder(lockFile, &holder, nullptr);
    if (marked) ::kill(pid_t(holder), SIGSTOP);
    std::thread reinstall([&] {
        codes[1] = runWithoutDisplay("'" + installerIn(state.root() + "/setup") + "' -gui=0 -auto -debug=1 '-bin=" + package +
                                  "'",
                              state.root() + "/reinstall.out", &printed[1]);
    });
    const bool waiting =
        marked && waitForText(state.root() + "/reinstall.out", "Another installation or uninstallation of Life is "
                                                               "running; waiting for it to finish");
    if (marked) ::kill(pid_t(holder), SIGCONT);
    removal.join();
    reinstall.join();
    ASSERT_TRUE(marked) << "the removal's copy of its log or the lock's holder was not seen: " << printed[0];
    EXPECT_TRUE(waiting) << printed[1];
    EXPECT_EQ(codes[0], 0) << printed[0];
    EXPECT_EQ(codes[1], 0) << printed[1];
    EXPECT_EQ(printed[0].find("waiting for it to finish"), std::string::npos)
        << "the reinstallation came in between the removal's copies and its child:\n"
        << printed[0];
    EXPECT_NE(registeredCommand(), "<no key>") << "the reinstallation's product was removed by the older log";
    EXPECT_TRUE(fs::exists(at("app/bin/tool")));
    EXPECT_TRUE(fs::exists(at("app/uninstall/installer")));
}

// A registered removal started while a reinstallation of the product runs
// (the program it was started from is replaced by the reinstallation
// meanwhile) waits for the reinstallation, then removes the product and
// ends with 0. The reinstallation is held, with the product's lock, on a
// page that waits for a program to end.
TEST_F(ProductLife, ARegisteredUninstallStartedDuringAReinstallWaitsAndEndsWithZero) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string service = "norda-svc-" + std::to_string(::getpid());
    const std::string package = writePackage(
        productXml(usualPaths(),
                   "<Dialogs><RunningApps Special=\"Automated\"><TestApp>" + service +
                       "</TestApp></RunningApps><CopyProgress/><RegisterApplication Special=\"AutoNext\"/>"
                       "<PostInstall Special=\"AutoNext\"/><Finish Special=\"Finish\"/></Dialogs>",
                   "<UninstallWildcards><Files Dest=\"@/app/uninstall\">*</Files></UninstallWildcards>"),
        true);
    std::string said;
    ASSERT_EQ(install(package, &said), 0) << said << debugLogs();
    const std::string command = registeredCommand();
    ASSERT_NE(command, "<no key>");

    // The program the reinstallation waits for.
    fs::create_directories(at("svc"));
    fs::copy_file(FAKE_SERVICE, at("svc/" + service));
    platform::StartInfo info;
    info.arguments = {at("svc/" + service)};
    platform::ProcessId held = platform::kNoProcess;
    ASSERT_EQ(platform::startProcess(info, &held), platform::err::Success);
    struct Stop {
        platform::ProcessId id;
        void now() {
            if (id == platform::kNoProcess) return;
            uint32_t code = 0;
            // Clean-up of a test's child: one that already ended is fine.
            (void)platform::stopProcess(id, "", 0);
            (void)platform::waitProcessFor(id, 5000, &code);
            id = platform::kNoProcess;
        }
        ~Stop() { now(); }
    } stop{held};

    // Each run keeps its debug log in a temporary folder of its own.
    fs::create_directories(at("tmp-reinstall"));
    fs::create_directories(at("tmp-uninstall"));
    int codes[2] = {-1, -1};
    std::string printed[2];
    std::thread reinstall([&] {
        codes[0] = runWithoutDisplay("TMPDIR='" + at("tmp-reinstall") + "' '" + installerIn(state.root() + "/setup") +
                                  "' -gui=0 -auto -debug=1 '-bin=" + package + "'",
                              state.root() + "/reinstall.out", &printed[0]);
    });
    const bool reinstallWaits = waitForText(at("tmp-reinstall/installer_debug.log"), "Running applications found");
    std::thread removal([&] {
        codes[1] = runWithoutDisplay("TMPDIR='" + at("tmp-uninstall") + "' " + command + " -gui=0 -auto -debug=1",
                              state.root() + "/uninstall.out", &printed[1]);
    });
    const bool removalWaits = waitForText(at("tmp-uninstall/installer_debug.log"),
                                          "Another installation or uninstallation of Life is running; waiting");
    stop.now();
    reinstall.join();
    removal.join();
    EXPECT_TRUE(reinstallWaits) << readText(at("tmp-reinstall/installer_debug.log"));
    EXPECT_TRUE(removalWaits) << readText(at("tmp-uninstall/installer_debug.log"));
    EXPECT_EQ(codes[0], 0) << printed[0];
    EXPECT_EQ(codes[1], 0) << printed[1] << readText(at("tmp-uninstall/installer_debug.log"));
    EXPECT_FALSE(fs::exists(at("app"))) << "the removal after the reinstallation removed the product";
    EXPECT_EQ(registeredCommand(), "<no key>");
}

// An unattended installation into a folder another user can change keeps
// root's copy of the uninstaller and says so, also without -quiet=0.
TEST_F(ProductLife, AnUnattendedInstallationSaysThatItsUninstallCommandStartsRootsCopy) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writePackage(
        productXml(usualPaths(), kInstallDialogs,
                   "<UninstallWildcards><Files Dest=\"@/app/uninstall\">*</Files></UninstallWildcards>"));
    fs::create_directories(at("app"));
    fs::permissions(at("app"), fs::perms(0777));
    std::string said;
    ASSERT_EQ(install(package, &said), 0) << said;
    EXPECT_NE(said.find("The uninstall command starts the copy of the uninstaller kept at "), std::string::npos)
        << said;
    ASSERT_EQ(uninstall(registeredCommand(), &said), 0) << said;
}

// A description with nothing to log (no action log, no files): values and a
// post-installation step only. The run ends as the run it was: a success,
// its program run with the value, its answer file written.
TEST_F(ProductLife, ARunWithNothingToLogEndsAsASuccess) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string mark = at("post-ran");
    const std::string xml =
        "<NordaGroupInstallation><ProductDesc><Fullname>Life</Fullname><Title>Life</Title><MajorVersion>1"
        "</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>"
        "<DefValues><Value Name=\"GREETING\" DataType=\"value\">hello</Value></DefValues>"
        "<PostInstall><RunProgram Wait=\"1\" Arguments='-c \"echo [GREETING] &gt; " +
        mark +
        "\"'>/bin/sh</RunProgram></PostInstall>"
        "<Dialogs><PostInstall Special=\"AutoNext\"/><Finish Special=\"Finish\"/></Dialogs>"
        "</NordaGroupInstallation>";
    const std::string package = writePackage(xml);
    // Unattended with its details shown, and as a console dialogue.
    for (const char* mode : {"-auto -quiet=0", ""}) {
        SCOPED_TRACE(*mode ? mode : "console");
        std::error_code ec;
        fs::remove(mark, ec);
        fs::remove(state.root() + "/setup/config.xml", ec);
        std::string said;
        const int code = runWithoutDisplay("'" + installerIn(state.root() + "/setup") + "' -gui=0 " + mode + " '-bin=" +
                                        package + "'",
                                    state.root() + "/install.out", &said);
        EXPECT_EQ(code, 0) << said << debugLogs();
        EXPECT_EQ(said.find("FAILED"), std::string::npos) << said;
        EXPECT_EQ(readText(mark), "hello\n") << said;
        EXPECT_TRUE(fs::exists(state.root() + "/setup/config.xml")) << said;
    }
}

// A registry value or key that the post-installation list fails to write
// fails the run: its line is with the run's errors, and the exit code is
// not success, unattended and at the console; the rest of the list runs.
TEST_F(ProductLife, ARegistryWriteThatFailsAfterTheInstallationFailsTheRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string mark = at("post-ran");
    const std::string xml =
        "<NordaGroupInstallation><ProductDesc><Fullname>Life</Fullname><Title>Life</Title><MajorVersion>1"
        "</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc><DefValues/>"
        "<PostInstall><Registry><AddValue Place=\"HKLM\" Path=\"Software\\Life\" Value=\"V\">1</AddValue>"
        "<AddKey Place=\"HKLM\" Path=\"Software\\Life\"/></Registry>"
        "<RunProgram Wait=\"1\" Arguments='-c \"echo ran &gt; " +
        mark +
        "\"'>/bin/sh</RunProgram></PostInstall>"
        "<Dialogs><PostInstall Special=\"AutoNext\"/><Finish Special=\"Finish\"/></Dialogs>"
        "</NordaGroupInstallation>";
    const std::string package = writePackage(xml);
    for (const char* mode : {"-auto", ""}) {
        SCOPED_TRACE(*mode ? mode : "console");
        std::error_code ec;
        fs::remove(mark, ec);
        std::string said;
        const int code = runWithoutDisplay("'" + installerIn(state.root() + "/setup") + "' -gui=0 " + mode + " '-bin=" +
                                        package + "'",
                                    state.root() + "/install.out", &said);
        EXPECT_NE(code, 0) << said << debugLogs();
        EXPECT_NE(said.find("FAILED to write registry value HKLM\\Software\\Life\\V: the root key is unknown"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("FAILED to write registry key HKLM\\Software\\Life: the root key is unknown"),
                  std::string::npos)
            << said;
        EXPECT_EQ(readText(mark), "ran\n") << said;
    }
}

// The end of a run without a registration step marks its journal complete:
// the protected copy, which the next run goes by, then the installed log.
// Each write, sync and rename of that end failed in turn: the run says the
// next run rolls it back, and fails, only where the protected copy keeps its
// mark; where only the installed log keeps it, the run warns and succeeds.
// The next run does what was said.
TEST_F(InstallRunTest, TheEndOfARunPromisesARollbackOnlyWhereTheNextRunMakesIt) {
    namespace faults = platform::faults;
    const unsigned kinds = faults::FileWrite | faults::FileSync | faults::Rename;
    const std::string files = "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>";
    const std::vector<pkgwriter::PackageFile> packaged{package_test::file("tool", text(kScript))};
    const std::string kept = state.root() + "/state/protected/Demo/install.log";
    // The install run, then its end with the nth call failed (0: none).
    auto endOfRun = [&](std::int64_t n, std::string* said, std::int64_t* counted) {
        TestWini wini;
        open(wini, files, packaged);
        RecordingUI ui;
        DialogManager manager(&wini, &ui, &wini.console);
        EXPECT_EQ(manager.runOperation(1), 0) << logText(wini);
        faults::arm(kinds, n);
        const int code = manager.endRun(0);
        *counted = faults::counted();
        faults::disarm();
        for (const std::string& line : ui.journal->details) *said += line + "\n";
        return code;
    };
    std::int64_t total = 0;
    std::string said;
    ASSERT_EQ(endOfRun(0, &said, &total), 0) << said;
    ASSERT_EQ(uninstall(), 0);
    int warned = 0;
    for (std::int64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(total) + " failed");
        said.clear();
        std::int64_t counted = 0;
        const int code = endOfRun(n, &said, &counted);
        const bool markKept = readText(kept).find("JOURNAL\t") != std::string::npos;
        const bool installedMarked = readText(at("app/uninstall/install.log")).find("JOURNAL\t") != std::string::npos;
        EXPECT_EQ(said.find("rolls it back") != std::string::npos, markKept) << said;
        EXPECT_EQ(code, markKept ? -1 : 0) << said;
        if (!markKept && installedMarked) {
            ++warned;
            EXPECT_NE(said.find("WARNING: The action log " + at("app/uninstall/install.log") +
                                " could not be marked complete (There is not enough space on the disk"),
                      std::string::npos)
                << said;
        }
        {
            // The next run's start: it rolls back or keeps the installation.
            TestWini next;
            int started = 0;
            open(next, files, packaged, &started);
        }
        EXPECT_EQ(fs::exists(at("app/bin/tool")), !markKept) << said;
        if (!markKept) {
            EXPECT_EQ(uninstall(), 0);
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(warned, 0) << "no call failed the installed log's rewrite alone";
}

// A cancel confirmed after the installation step (the wizard's Cancel and
// Yes on the progress page, the console's) rolls the installation back at
// once, says so as the run's ending and ends the run with the cancel exit
// code; so does a
// confirmed exit. Nothing of the product is left, and the user's file is back.
TEST_F(InstallRunTest, ACancelAfterTheInstallationStepRollsItBack) {
    installationExtra = "<Environment><Replace VarName=\"LIFE_HOME\">/opt/life</Replace></Environment>";
    const std::string files = "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
                              "<FN Alias=\"conf\" Dest=\"@/etc\" BackupExisting=\"1\">conf</FN>";
    for (bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "ended by a confirmed exit" : "Cancel, Yes");
        fs::create_directories(at("etc"));
        std::ofstream(at("etc/conf")) << "the user's conf\n";
        const auto before = snapshot(sandbox);
        TestWini wini;
        open(wini, files, {package_test::file("tool", text(kScript)), package_test::file("conf", text("new\n"))});
        RecordingUI ui;
        DialogManager manager(&wini, &ui, &wini.console);
        ASSERT_EQ(manager.runOperation(1), 0) << logText(wini);
        ASSERT_EQ(readText(at("etc/conf")), "new\n");
        int code = 0;
        if (byExit) {
            manager.performButtonActions("ExitConfirmed");
            code = manager.endRun(ui.journal->exitCode);
        } else {
            EXPECT_TRUE(manager.requestCancel());
            code = manager.endRun(ui.journal->exitCode);
        }
        EXPECT_TRUE(manager.isCancelled());
        EXPECT_EQ(code, kCancelledExitCode);
        EXPECT_EQ(ui.journal->exitCode, kCancelledExitCode);
        // Said as the run's ending, its last line (commonMain says it).
        EXPECT_EQ(manager.runEnding().rfind("The installation of Demo was cancelled and rolled back", 0), 0u)
            << manager.runEnding() << "\n" << logText(wini);
        EXPECT_EQ(snapshot(sandbox), before) << logText(wini);
        EXPECT_EQ(readText(at("etc/conf")), "the user's conf\n");
        EXPECT_EQ(machineEnvironment("LIFE_HOME"), "<none>");
        EXPECT_FALSE(fs::exists(state.root() + "/state/protected/Demo"));
    }
}

// SIGTERM to the registered uninstall's first process while its copy runs
// the pre-uninstall program (the console: the first process waits for the
// copy): the request goes on to the copy, which ends as a cancel there
// would, and the first process ends with the copy's exit code, saying so
// on its last line; never "successful" beside a code that is not 0.
TEST_F(ProductLife, AStopRequestToTheUninstallsFirstProcessEndsItAsItsCopyEnded) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string command = installWithSlowPreUninstall();
    ASSERT_NE(command, "<no key>");
    // The registered program is a script that execs the installer: the
    // process started is the first process.
    platform::StartInfo info;
    info.arguments = platform::splitCommandLine(command.c_str());
    info.arguments.insert(info.arguments.end(), {"-gui=0", "-auto"});
    info.ownEnvironment = true;
    info.environment = installerEnvironment();
    const std::string output = state.root() + "/stopped-uninstall.out";
    platform::FileHandle file = platform::kInvalidFile;
    ASSERT_EQ(platform::openFile(output.c_str(), platform::file::GenericWrite, platform::file::ShareRead,
                                 platform::file::CreateAlways, platform::file::FlagAnyType, &file),
              platform::err::Success);
    info.standardInput = platform::kNullDevice;
    info.standardOutput = file;
    info.standardError = file;
    platform::ProcessId first = platform::kNoProcess;
    ASSERT_EQ(platform::startProcess(info, &first), platform::err::Success);
    (void)platform::closeFile(file);
    bool started = false;
    for (int i = 0; i < 3000 && !started; ++i) {
        started = fs::exists(state.root() + "/slow-started");
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(::kill(first, SIGTERM), 0);
    platform::ProcessEnd end;
    EXPECT_EQ(platform::waitProcessEnd(first, &end), platform::err::Success);
    writeText(state.root() + "/slow-go", "");
    const std::string printed = readText(output);
    ASSERT_TRUE(started) << printed;
    EXPECT_EQ(end.signal, 0) << "ended by the signal itself\n" << printed;
    std::string last = printed;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    last = last.substr(last.find_last_of('\n') + 1);
    const std::string passed = "Stopped by signal 15 (Terminated): passed on to the uninstallation (process ";
    EXPECT_EQ(last.rfind(passed, 0), 0u) << printed;
    EXPECT_NE(last.find("ended with exit code " + std::to_string(end.exitCode)), std::string::npos) << printed;
    EXPECT_EQ(printed.find("successful"), std::string::npos) << printed;
    // Stopped before its removal, the copy removed nothing.
    EXPECT_EQ(int(end.exitCode), 128 + SIGTERM) << printed;
    EXPECT_NE(printed.find("The uninstallation of Life ended early: it was stopped by signal 15 (Terminated)"),
              std::string::npos)
        << printed;
    EXPECT_NE(registeredCommand(), "<no key>") << printed;
    EXPECT_TRUE(fs::exists(sandbox + "/app/bin/tool")) << printed;
}

}  // namespace
