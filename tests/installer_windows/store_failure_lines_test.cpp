// The stores as the installer executable meets them, as an administrator
// runs it (console, unattended): a damaged registry stops the run before
// its first change, with a line that names the store and its file; a
// registry that another process is changing makes the run wait, and the
// wait is said once. The look before the first change names the settings'
// store as well.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/failure_reason.h"
#include "installer/core/store_failure.h"
#include "platform/fault_injection.h"
#include "platform/store_database.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

class StoreFailureLines : public InstallRunTest {
protected:
    // The product "Shelf": a tool in @/app/bin and an environment value,
    // which goes into the machine's registry.
    std::string writeShelfPackage() {
        std::string xml =
            "<NordaGroupInstallation><ProductDesc><Fullname>Shelf</Fullname><Title>Shelf</Title><MajorVersion>1"
            "</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc><DefValues/><Installation>"
            "<Uninstall><InstallLogFile>@/app/uninstall/install.log</InstallLogFile>"
            "<InstallBackupFile>@/app/uninstall/backup.bin</InstallBackupFile>"
            "<UninstallXmlFile>@/app/uninstall/install.xml</UninstallXmlFile>"
            "<UninstallCmd>@/app/uninstall/installer</UninstallCmd></Uninstall></Installation>"
            "<Environment><Replace VarName=\"SHELF_HOME\">/opt/shelf</Replace></Environment>"
            "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"@/app/uninstall\">install.xml</FN>"
            "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
            "<FN Alias=\"installer\" Dest=\"@/app/uninstall\">installer</FN></FileSet>"
            "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/><PostInstall Special=\"AutoNext\"/>"
            "<Finish Special=\"Finish\"/></Dialogs><UninstallDialogs><CopyProgress/>"
            "<UnregisterApplication Special=\"AutoNext\"/><Finish Special=\"Finish\"/></UninstallDialogs>"
            "</NordaGroupInstallation>";
        for (size_t at = xml.find('@'); at != std::string::npos; at = xml.find('@', at + sandbox.size()))
            xml.replace(at, 1, sandbox);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        layout.blob1.files.push_back(package_test::file("tool", text(kScript)));
        // The registered uninstall command runs the installer executable.
        layout.blob1.files.push_back(package_test::file(
            "installer", text(std::string("#!/bin/sh\nexec '") + INSTALLER_EXE + "' \"$@\"\n")));
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }
    std::string installLine(const std::string& package) {
        return "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 '" +
               installerIn(state.root() + "/setup") + "' -gui=0 -auto -debug=1 '-bin=" + package + "' </dev/null >'" +
               state.root() + "/install.out' 2>&1";
    }
    std::string machineHive() const { return state.root() + "/state/registry/machine.db"; }
    std::string debugLogs() const {
        std::string said;
        for (const auto& entry : fs::directory_iterator(state.root() + "/tmp"))
            if (entry.path().filename().string().rfind("installer_debug", 0) == 0) said += readText(entry.path());
        return said;
    }
};

TEST_F(StoreFailureLines, ADamagedRegistryStopsTheRunBeforeItsFirstChangeAndIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writeShelfPackage();
    fs::create_directories(state.root() + "/state/registry");
    writeText(machineHive(), std::string(8192, '\x5a'));
    const int status = std::system(installLine(package).c_str());
    const std::string said = readText(state.root() + "/install.out");
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_NE(WEXITSTATUS(status), 0) << said;
    EXPECT_NE(said.find("the machine's registry, " + machineHive()), std::string::npos) << said;
    EXPECT_NE(said.find("The data is not valid (13)"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(at("app"))) << "nothing was installed\n" << said;
    EXPECT_EQ(readText(machineHive()), std::string(8192, '\x5a')) << "the damaged file is left as it was";
}

// The same before an uninstallation's first change, whether it starts from
// the registered command or from the log: nothing of the product is
// removed, and the line names the store.
TEST_F(StoreFailureLines, ADamagedRegistryStopsAnUninstallationBeforeItsFirstChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writeShelfPackage();
    const std::string damage(8192, '\x5a');
    const struct {
        const char* label;
        bool registered;
    } starts[] = {{"the registered command", true}, {"the log", false}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.label);
        fs::remove_all(state.root() + "/state/registry");
        ASSERT_EQ(std::system(installLine(package).c_str()), 0) << readText(state.root() + "/install.out");
        const std::string command =
            registryValue("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Shelf", "UninstallString");
        ASSERT_NE(command.find("installer"), std::string::npos) << command;
        const std::string log = readText(at("app/uninstall/install.log"));
        platform::store::closeAllStores();
        for (const char* extra : {"-wal", "-shm"}) fs::remove(machineHive() + extra);
        writeText(machineHive(), damage);
        const std::string line =
            "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " +
            (start.registered ? command
                              : "'" + std::string(INSTALLER_EXE) + "' '-uninstall=" + at("app/uninstall/install.log") +
                                    "' -uninstallApp=Shelf") +
            " -gui=0 -auto -debug=1 </dev/null >'" + state.root() + "/uninstall.out' 2>&1";
        const int status = std::system(line.c_str());
        const std::string said = readText(state.root() + "/uninstall.out");
        ASSERT_TRUE(WIFEXITED(status)) << said;
        EXPECT_NE(WEXITSTATUS(status), 0) << said;
        EXPECT_NE(said.find("FAILED to read the machine's registry, " + machineHive() + ": The data is not valid (13)"),
                  std::string::npos)
            << said << debugLogs();
        EXPECT_TRUE(fs::exists(at("app/bin/tool"))) << "nothing was removed\n" << said;
        EXPECT_EQ(readText(at("app/uninstall/install.log")), log) << said;
        EXPECT_EQ(readText(machineHive()), damage) << "the damaged file is left as it was";
        fs::remove_all(at("app"));
    }
}

TEST_F(StoreFailureLines, AWaitForARegistryAnotherProcessChangesIsSaidOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writeShelfPackage();
    // The hive made as a change makes it, then held by a transaction of
    // another connection (as another process's change holds it).
    setMachineEnvironment("SHELF_OTHER", "x");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(machineHive().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    int status = -1;
    std::thread run([&] { status = std::system(installLine(package).c_str()); });
    // Held until the run says it waits (the wait lasts a minute at most).
    const std::string waiting = "Waiting for another process to finish its change of the machine's registry, " +
                                machineHive();
    bool seen = false;
    for (int i = 0; i < 2500 && !seen; ++i) {
        seen = readText(state.root() + "/install.out").find(waiting) != std::string::npos ||
               debugLogs().find(waiting) != std::string::npos;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    run.join();
    const std::string said = readText(state.root() + "/install.out");
    EXPECT_TRUE(seen) << said;
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    const size_t first = said.find(waiting);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(waiting, first + 1), std::string::npos) << "said once\n" << said;
    EXPECT_EQ(machineEnvironment("SHELF_HOME"), "/opt/shelf");
}

}  // namespace

namespace {

// The look at the stores before a run's first change, in this process: with
// the settings unreadable every folder is at its default place, outside any
// test's sandbox, so no run is started on them. A damaged settings store,
// and a store whose first open fails on the disk (its log's index cannot be
// made), each stop the run with a line that names that store and its file,
// once, and the system's reason.
TEST_F(StoreFailureLines, AStoreThatCannotBeReadIsNamedBeforeTheFirstChange) {
    namespace faults = platform::faults;
    const std::string settings = state.root() + "/state/settings.db";
    const std::string ioError = systemReason(platform::fromErrno(EIO));
    const struct {
        const char* label;
        bool damaged;
        std::string reason;
    } cases[] = {{"a disk that fails the first write of the settings' index", false, ioError},
                 {"a damaged settings store", true, "The data is not valid (13)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        platform::store::closeAllStores();
        if (c.damaged) {
            for (const char* extra : {"-wal", "-shm"}) fs::remove(settings + extra);
            writeText(settings, std::string(8192, '\x5a'));
        }
        std::string line;
        {
            faults::ScopedFault fault(c.damaged ? 0u : unsigned(faults::StoreFileWrite), 1, platform::fromErrno(EIO));
            line = storeFailureBeforeChange();
        }
        EXPECT_EQ(line, "FAILED to read the settings, " + settings + ": " + c.reason);
    }
}

}  // namespace
