// Root's installation into a folder another user owns, and what its
// uninstallation and revert go by: the protected copies the installation
// kept in the state directory. The user edits, replaces or re-owns the
// action log during the install run, during a PostInstall program or after
// the installation; the uninstallation and the revert then do exactly what
// root wrote. A failed upgrade's revert gives back the older version's
// files with their bytes, owner, mode and times, and the registered
// uninstall command of the version given back works.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <fstream>
#include <functional>

#include "installer/core/protected_copy.h"
#include "platform/fault_injection.h"
#include "platform/state_dir.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

constexpr uid_t kNobody = 65534;
constexpr const char* kProduct = "Demo";
constexpr const char* kRegistration = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";

// The product's description: its files under the sandbox ("@"), an
// uninstall program in its uninstall folder, uninstall dialogs the console
// front end runs unattended, and the control variables of an upgrade.
std::string productXml(const std::string& sandbox, int version, const std::string& files,
                       const std::string& extra = "") {
    std::string xml =
        "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname><Title>Demo</Title><MajorVersion>" +
        std::to_string(version) +
        "</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>"
        "<InstallerControlVariables><PreviousInstallation>PREVIOUS</PreviousInstallation>"
        "<ShouldUninstall>SHOULD</ShouldUninstall></InstallerControlVariables><DefValues/>"
        "<Installation><Uninstall><InstallLogFile>@/app/uninstall/install.log</InstallLogFile>"
        "<InstallBackupFile>@/app/uninstall/backup.bin</InstallBackupFile>"
        "<UninstallXmlFile>@/app/uninstall/install.xml</UninstallXmlFile>"
        "<UninstallCmd>@/app/uninstall/installer</UninstallCmd></Uninstall></Installation>"
        "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"@/app/uninstall\">install.xml</FN>"
        "<FN Alias=\"installer\" Dest=\"@/app/uninstall\">installer</FN>" +
        files +
        "</FileSet><UninstallWildcards><Files Dest=\"@/app/uninstall\">*</Files></UninstallWildcards>"
        "<Dialogs/><UninstallDialogs><CopyProgress/>"
        "<UnregisterApplication Special=\"AutoNext\"/><Finish Special=\"Finish\"/></UninstallDialogs>" +
        extra + "</NordaGroupInstallation>";
    for (size_t at = xml.find('@'); at != std::string::npos; at = xml.find('@', at + sandbox.size()))
        xml.replace(at, 1, sandbox);
    return xml;
}

// A Wini whose program steps also run a hook (what another user does
// while root's programs run).
class HookedWini : public TestWini {
public:
    std::function<void(const std::string& tag)> hook;
    int runFiles(InstallerUI* ui, const char* tag) override {
        if (hook && tag) hook(tag);
        return TestWini::runFiles(ui, tag);
    }
};

struct Attributes {
    std::string bytes;
    uid_t owner = 0;
    gid_t group = 0;
    unsigned mode = 0;
    long long modified = 0;
    bool operator==(const Attributes& o) const {
        return bytes == o.bytes && owner == o.owner && group == o.group && mode == o.mode && modified == o.modified;
    }
};

std::ostream& operator<<(std::ostream& out, const Attributes& a) {
    return out << a.bytes.size() << " bytes, " << a.owner << ":" << a.group << " " << std::oct << a.mode << std::dec
               << " modified " << a.modified;
}

// Every file below a folder (not the folders) with its bytes, owner, group,
// mode and modification time.
std::map<std::string, Attributes> files(const std::string& root) {
    std::map<std::string, Attributes> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st{};
        if (::lstat(e.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        out[e.path().string()] = Attributes{readText(e.path().string()), st.st_uid, st.st_gid,
                                            unsigned(st.st_mode & 07777), (long long)st.st_mtime};
    }
    return out;
}

// Runs a shell command line without a display; its exit status and what it
// printed.
int runCommand(const std::string& command, const std::string& outputFile, std::string* printed) {
    const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY " + command + " </dev/null >'" + outputFile + "' 2>&1";
    const int status = std::system(line.c_str());
    if (printed) *printed = readText(outputFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

class ProtectedCopies : public InstallRunTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "runs as root against another user";
        InstallRunTest::SetUp();
        // The whole installation folder is the other user's.
        fs::create_directories(at("app/uninstall"));
        ASSERT_EQ(::chown(at("app").c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(at("app/uninstall").c_str(), kNobody, kNobody), 0);
        std::ofstream(victim()) << "root's file";
    }
    std::string victim() const { return state.root() + "/victim.conf"; }
    // Version 1 installed, a failed upgrade to version 2 reverted, then
    // version 1's registered uninstall (see the test).
    void upgradeAndRevert(bool userFolder);
    std::string installedLog() const { return at("app/uninstall/install.log"); }
    // Where the installation keeps its protected copies (see docs/security.md).
    std::string protectedFolder() const { return state.root() + "/state/protected/" + kProduct; }
    std::string protectedLog() const { return protectedFolder() + "/install.log"; }
    // Each tampering at each moment in turn: version 1 installed while the
    // user tampers, then `check(wini, moment)`; the victim and the
    // registration start afresh for the next case.
    template <class Check>
    void eachTamperedInstallation(Check check);

    // Writes the package of `version` and initialises `wini` on it.
    void openVersion(TestWini& wini, int version, const std::string& fileSets,
                     std::vector<pkgwriter::PackageFile> packaged, uint8_t extraFlags = 0) {
        const std::string xml = productXml(sandbox, version, fileSets, extraXml);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        // The registered uninstall command runs the installer executable.
        layout.blob1.files.push_back(
            package_test::file("installer", text(std::string("#!/bin/sh\nexec '") + INSTALLER_EXE + "' \"$@\"\n")));
        for (auto& file : packaged) layout.blob1.files.push_back(std::move(file));
        const std::string path = state.root() + "/setup" + std::to_string(version) + ".bin";
        ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        ErrorChain err;
        ASSERT_FALSE(wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles | extraFlags)) << err.toString().c_str();
        ASSERT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
        ASSERT_EQ(wini.initialize(nullptr), 0);
    }
    // Installs, registers and finishes the product as the wizard does.
    void installWhole(TestWini& wini, RecordingUI& ui) {
        ASSERT_EQ(wini.install(&ui), 0) << logText(wini);
        ErrorChain err;
        ASSERT_FALSE(wini.registerApplication(err)) << err.toString().c_str();
        wini.postInstall(&ui);
    }
    // Top-level sections the description also holds.
    std::string extraXml;
    // Where the installation keeps root's copy of its uninstaller.
    std::string protectedUninstaller() const { return protectedFolder() + "/uninstaller"; }
    // The program the registration must start: root's copy where another
    // user can change the installation folder, else the installed one.
    std::string registeredProgram() const {
        struct stat st{};
        const bool foreign = ::stat(at("app").c_str(), &st) == 0 && st.st_uid != 0;
        return foreign ? protectedUninstaller() : at("app/uninstall/installer");
    }
    // The registered uninstall command, unattended in the console.
    int registeredUninstall(std::string* printed) {
        const std::string command = registryValue(kRegistration, "UninstallString");
        EXPECT_EQ(command.rfind("\"" + registeredProgram() + "\" ", 0), 0u) << command;
        return runCommand(command + " -gui=0 -auto -debug=1", state.root() + "/uninstall.out", printed);
    }
    // What the debug logs of the uninstallation's processes say.
    std::string debugLogs() const {
        std::string said;
        for (const auto& entry : fs::directory_iterator(state.root() + "/tmp"))
            if (entry.path().filename().string().rfind("installer_debug", 0) == 0) said += readText(entry.path());
        return said;
    }
};

// What the other user does to the installed action log: each adds a
// record that would delete root's victim file.
struct Tampering {
    const char* name;
    void (*apply)(const std::string& log, const std::string& victim);
};

void appendVictim(const std::string& log, const std::string& victim) {
    std::ofstream(log, std::ios::app | std::ios::binary) << "FILE\tCREATE\t" << victim << "\r\n";
}

const Tampering kTamperings[] = {
    {"edited in place", [](const std::string& log, const std::string& victim) { appendVictim(log, victim); }},
    {"replaced by the user's own file",
     [](const std::string& log, const std::string& victim) {
         const std::string own = log + ".mine";
         fs::copy_file(log, own);
         appendVictim(own, victim);
         ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
         fs::rename(own, log);
     }},
    {"re-owned by the user",
     [](const std::string& log, const std::string& victim) {
         ASSERT_EQ(::chown(log.c_str(), kNobody, kNobody), 0);
         appendVictim(log, victim);
     }},
};

// The moments at which the user acts: during the install run (an
// additional-installation program runs), during a PostInstall program,
// and after the installation.
enum class Moment { DuringInstallRun, DuringPostInstall, AfterInstall };

const struct {
    const char* name;
    Moment moment;
} kMoments[] = {{"during the install run", Moment::DuringInstallRun},
                {"during a PostInstall program", Moment::DuringPostInstall},
                {"after the installation", Moment::AfterInstall}};

const char* kTool = "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>";

// Installs with the user acting at `moment`; false when it could not act.
void installTampered(ProtectedCopies& test, HookedWini& wini, RecordingUI& ui, Moment moment,
                     const Tampering& tampering, const std::string& log, const std::string& victim) {
    wini.hook = [&](const std::string& tag) {
        // During the install run the final log is not there yet: the user
        // plants one of its own at its name (root's is put over it).
        if (moment == Moment::DuringInstallRun && tag == "AdditionalInstall") {
            std::ofstream(log, std::ios::binary) << "forged\r\n";
            tampering.apply(log, victim);
        }
        if (moment == Moment::DuringPostInstall && tag == "PostInstall") tampering.apply(log, victim);
    };
    (void)test;
    ASSERT_EQ(wini.install(&ui), 0) << logText(wini);
    ErrorChain err;
    ASSERT_FALSE(wini.registerApplication(err)) << err.toString().c_str();
    wini.postInstall(&ui);
    if (moment == Moment::AfterInstall) tampering.apply(log, victim);
}

template <class Check>
void ProtectedCopies::eachTamperedInstallation(Check check) {
    for (const auto& moment : kMoments) {
        for (const Tampering& tampering : kTamperings) {
            SCOPED_TRACE(std::string(moment.name) + ", " + tampering.name);
            HookedWini wini;
            openVersion(wini, 1, kTool, {package_test::file("tool", text(kScript))});
            RecordingUI ui;
            installTampered(*this, wini, ui, moment.moment, tampering, installedLog(), victim());
            // The user's hook refers to that call's arguments: it ends with it.
            wini.hook = nullptr;
            check(wini, moment.moment);
            std::ofstream(victim()) << "root's file";
            namespace reg = platform::registry;
            // Test set-up: a failure shows in what the test checks next.
            (void)reg::deleteKey(reg::rootKey(reg::Root::LocalMachine), kRegistration);
        }
    }
}

// The registered uninstall command on an installation the user tampered
// with: the protected copy is carried out (the product's files go, the
// victim stays), the difference is said, and the protected copy goes with
// the product.
TEST_F(ProtectedCopies, TheRegisteredUninstallDoesWhatTheProtectedCopySays) {
    eachTamperedInstallation([&](HookedWini&, Moment moment) {
        ASSERT_TRUE(fs::exists(at("app/bin/tool")));
        if (moment == Moment::DuringPostInstall) {
            // The variables' rewrite wrote root's log again, never the
            // user's as root's.
            EXPECT_EQ(readText(installedLog()), readText(protectedLog()));
            EXPECT_EQ(readText(installedLog()).find(victim()), std::string::npos);
        }
        std::string printed;
        EXPECT_EQ(registeredUninstall(&printed), 0) << printed << debugLogs();
        EXPECT_EQ(readText(victim()), "root's file");
        EXPECT_FALSE(fs::exists(at("app/bin/tool"))) << printed << debugLogs();
        if (moment == Moment::AfterInstall) {
            EXPECT_NE(debugLogs().find("is not the one the installation wrote"), std::string::npos) << debugLogs();
        }
        EXPECT_EQ(registryValue(kRegistration, "UninstallString"), "<no key>");
        EXPECT_FALSE(fs::exists(protectedFolder())) << "the protected copies go with the product";
        // The next case starts afresh.
        fs::remove_all(at("app/bin"));
        fs::remove_all(protectedFolder());
    });
}

// The revert after the installation, on a log the user tampered with: it
// undoes what root wrote and nothing the user added, and says so.
TEST_F(ProtectedCopies, TheRevertDoesWhatTheProtectedCopySays) {
    eachTamperedInstallation([&](HookedWini& wini, Moment moment) {
        RecordingUI revertUi;
        EXPECT_EQ(wini.revertInstallation(&revertUi), 0) << logText(wini);
        EXPECT_EQ(readText(victim()), "root's file");
        EXPECT_FALSE(fs::exists(at("app/bin/tool"))) << logText(wini);
        if (moment == Moment::AfterInstall) {
            bool said = false;
            for (const std::string& d : revertUi.journal->details)
                said = said || d.find("is not the one the installation wrote") != std::string::npos;
            EXPECT_TRUE(said) << logText(wini);
        }
        EXPECT_FALSE(fs::exists(protectedLog())) << "the reverted installation's copy goes";
    });
}

// A failed upgrade with the backup of the previous version: the revert
// gives back version 1 with every file's bytes, owner, group, mode and
// modification time, and version 1's registered uninstall command works.
void ProtectedCopies::upgradeAndRevert(bool userFolder) {
    {
        TestWini one;
        openVersion(one, 1, kTool + std::string("<FN Alias=\"conf\" Dest=\"@/app/etc\">conf.txt</FN>"),
                    {package_test::file("tool", text(kScript)), package_test::file("conf", text("conf 1\n"))});
        RecordingUI ui;
        installWhole(one, ui);
    }
    // The user's configuration: its own file, mode and an old time.
    ASSERT_EQ(::chown(at("app/etc/conf.txt").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(at("app/etc/conf.txt").c_str(), 0640), 0);
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at("app/bin/tool").c_str(), old, 0), 0);
    const auto before = files(at("app"));
    ASSERT_EQ(before.at(at("app/uninstall/installer")).mode & 0111, 0111u);
    const std::string registered = registryValue(kRegistration, "UninstallString");
    // The user puts a log of its own in place of version 1's: the upgrade's
    // removal of version 1 goes by root's copy.
    if (userFolder) kTamperings[1].apply(installedLog(), victim());

    {
        // Version 2 cannot put a file below a plain file: the run fails.
        std::ofstream(at("app/blocked")) << "a file";
        TestWini two;
        openVersion(two, 2, kTool + std::string("<FN Alias=\"more\" Dest=\"@/app/blocked/sub\">more</FN>"),
                    {package_test::file("tool", text("#!/bin/sh\necho two\n")), package_test::file("more", text("more"))},
                    InstallerMode::BackupPrevious);
        RecordingUI ui;
        ASSERT_NE(two.install(&ui), 0) << logText(two);
        ASSERT_EQ(readText(at("app/bin/tool")), "#!/bin/sh\necho two\n") << "version 2 was installed";
        EXPECT_EQ(two.revertInstallation(&ui), 0) << logText(two);
        two.closeActionLog();

        EXPECT_EQ(readText(victim()), "root's file");
        bool said = false;
        for (const std::string& d : ui.journal->details)
            said = said || d.find(installedLog() + " is not the one the installation wrote") != std::string::npos;
        EXPECT_EQ(said, userFolder) << logText(two);

        auto after = files(at("app"));
        after.erase(at("app/blocked"));
        // The log comes back as root wrote it; its time is its protected
        // copy's, and in the user's folder the records of the folders the
        // revert made again say what they are now.
        after[installedLog()].modified = before.at(installedLog()).modified;
        if (userFolder) {
            EXPECT_EQ(withoutFolderIdentities(after[installedLog()].bytes),
                      withoutFolderIdentities(before.at(installedLog()).bytes));
            EXPECT_NE(after[installedLog()].bytes, before.at(installedLog()).bytes);
            after[installedLog()].bytes = before.at(installedLog()).bytes;
        }
        for (const auto& [path, attributes] : before) {
            ASSERT_TRUE(after.count(path)) << path;
            EXPECT_EQ(after.at(path), attributes) << path;
        }
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(registryValue(kRegistration, "UninstallString"), registered);
    }  // the run ends and frees the product for its registered command

    std::string printed;
    EXPECT_EQ(registeredUninstall(&printed), 0) << printed << debugLogs();
    EXPECT_FALSE(fs::exists(at("app/bin/tool"))) << printed << debugLogs();
    EXPECT_FALSE(fs::exists(at("app/etc/conf.txt")));
    EXPECT_FALSE(fs::exists(protectedFolder()));
}

// How often the details of a run say that the uninstall command starts
// root's copy of the uninstaller.
long copySaid(const RecordingUI& ui, const std::string& copy) {
    const std::string said = "The uninstall command starts the copy of the uninstaller kept at " + copy + ": ";
    const auto& d = ui.journal->details;
    return std::count_if(d.begin(), d.end(), [&](const std::string& line) { return line.rfind(said, 0) == 0; });
}

// The user who owns the installation folder renames the uninstaller's
// folder away and puts a program of its own at the uninstaller's name:
// the registered uninstall command starts root's copy of the uninstaller,
// never the user's program, and still removes the product.
TEST_F(ProtectedCopies, TheRegisteredUninstallNeverRunsAProgramPutAtTheUninstallersName) {
    {
        TestWini wini;
        openVersion(wini, 1, kTool, {package_test::file("tool", text(kScript))});
        RecordingUI ui;
        installWhole(wini, ui);
        EXPECT_EQ(copySaid(ui, protectedUninstaller()), 1);
    }
    struct stat st{};
    ASSERT_EQ(::lstat(protectedUninstaller().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(readText(protectedUninstaller()), readText(at("app/uninstall/installer")));

    const std::string marker = state.root() + "/ran-as-root";
    fs::rename(at("app/uninstall"), at("app/uninstall.away"));
    fs::create_directories(at("app/uninstall"));
    const std::string planted = at("app/uninstall/installer");
    std::ofstream(planted) << "#!/bin/sh\ntouch '" << marker << "'\nexec '" << INSTALLER_EXE << "' \"$@\"\n";
    ASSERT_EQ(::chmod(planted.c_str(), 0755), 0);
    for (const std::string& path : {at("app/uninstall"), planted})
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);

    std::string printed;
    EXPECT_EQ(registeredUninstall(&printed), 0) << printed << debugLogs();
    EXPECT_FALSE(fs::exists(marker)) << "the user's program ran as root";
    EXPECT_FALSE(fs::exists(at("app/bin/tool"))) << printed << debugLogs();
    EXPECT_EQ(registryValue(kRegistration, "UninstallString"), "<no key>");
    EXPECT_FALSE(fs::exists(protectedFolder())) << "root's copy of the uninstaller goes with the product";
}

// The user who owns the installation folder puts a description of its own
// at the saved description's name while the run copies: the registered
// uninstall still reads the run's own (root's protected copy, kept before
// the run's first change) and removes the product. With that copy gone as
// well, the uninstall refuses and says why on its standard output, not only
// in its debug log.
TEST_F(ProtectedCopies, TheRegisteredUninstallReadsTheRunsOwnDescription) {
    const std::string description = at("app/uninstall/install.xml");
    const std::string protectedDescription = protectedFolder() + "/install.xml";
    auto installWithUsersDescription = [&] {
        HookedWini wini;
        openVersion(wini, 1, kTool, {package_test::file("tool", text(kScript))});
        wini.hook = [&](const std::string& tag) {
            if (tag != "AdditionalInstall") return;
            const std::string own = description + ".mine";
            fs::copy_file(description, own);
            ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
            fs::rename(own, description);
        };
        RecordingUI ui;
        installWhole(wini, ui);
        wini.hook = nullptr;
    };
    installWithUsersDescription();
    ASSERT_TRUE(fs::exists(protectedDescription));
    std::string printed;
    EXPECT_EQ(registeredUninstall(&printed), 0) << printed << debugLogs();
    EXPECT_FALSE(fs::exists(at("app/bin/tool"))) << printed << debugLogs();
    EXPECT_EQ(registryValue(kRegistration, "UninstallString"), "<no key>");

    installWithUsersDescription();
    fs::remove(protectedDescription);
    EXPECT_NE(registeredUninstall(&printed), 0) << printed;
    EXPECT_NE(printed.find("installation file " + description + " is refused"), std::string::npos) << printed;
    EXPECT_TRUE(fs::exists(at("app/bin/tool")));
}

// Which program the registration and the uninstall shortcut start: the
// installed uninstaller where only root can change the installation
// folder, root's protected copy of it where another user can; either way
// the command removes the product and the copy with it.
TEST_F(ProtectedCopies, TheUninstallCommandStartsTheInstalledUninstallerOnlyInFoldersOfRoot) {
    extraXml = "<Shortcuts><Add Type='Uninstall' Dest='" + at("menu") + "'>Uninstall.lnk</Add></Shortcuts>";
    for (const uid_t folderOwner : {uid_t(0), kNobody}) {
        SCOPED_TRACE(folderOwner == 0 ? "root's folder" : "another user's folder");
        fs::remove_all(at("app"));
        fs::create_directories(at("app/uninstall"));
        ASSERT_EQ(::chown(at("app").c_str(), folderOwner, folderOwner), 0);
        ASSERT_EQ(::chown(at("app/uninstall").c_str(), folderOwner, folderOwner), 0);
        const std::string program = folderOwner == 0 ? at("app/uninstall/installer") : protectedUninstaller();
        {
            TestWini wini;
            openVersion(wini, 1, kTool, {package_test::file("tool", text(kScript))});
            RecordingUI ui;
            installWhole(wini, ui);
            EXPECT_EQ(copySaid(ui, protectedUninstaller()), folderOwner == 0 ? 0 : 1);
        }
        EXPECT_EQ(registryValue(kRegistration, "UninstallString").rfind("\"" + program + "\" -uninstall=", 0), 0u)
            << registryValue(kRegistration, "UninstallString");
        EXPECT_EQ(registryValue(kRegistration, "DisplayIcon"), "\"" + program + "\"");
        EXPECT_EQ(fs::exists(protectedUninstaller()), folderOwner != 0);
        const std::string shortcut = readText(at("menu/Uninstall.desktop"));
        EXPECT_NE(shortcut.find(program), std::string::npos) << shortcut;
        if (folderOwner == 0) {
            EXPECT_EQ(shortcut.find(protectedFolder()), std::string::npos) << shortcut;
        }

        std::string printed;
        EXPECT_EQ(registeredUninstall(&printed), 0) << printed << debugLogs();
        EXPECT_FALSE(fs::exists(at("app/bin/tool"))) << printed << debugLogs();
        EXPECT_FALSE(fs::exists(at("menu/Uninstall.desktop")));
        EXPECT_FALSE(fs::exists(protectedFolder()));
    }
}

TEST_F(ProtectedCopies, AFailedUpgradeGivesBackTheOldVersionWhoseUninstallCommandWorks) {
    // In a folder of root's and in one of another user's.
    for (const uid_t folderOwner : {uid_t(0), kNobody}) {
        SCOPED_TRACE(folderOwner == 0 ? "root's folder" : "another user's folder");
        fs::remove_all(at("app"));
        fs::create_directories(at("app/uninstall"));
        ASSERT_EQ(::chown(at("app").c_str(), folderOwner, folderOwner), 0);
        ASSERT_EQ(::chown(at("app/uninstall").c_str(), folderOwner, folderOwner), 0);
        upgradeAndRevert(folderOwner != 0);
    }
}

// Whether another run could take the product's lock now.
bool productLockIsFree() {
    platform::FileLock lock(platform::statePath("locks/" + md5Hex("demo") + ".lock"), true, false);
    return lock.locked();
}

// Lets every reader blocked on the FIFO at `path` go (a writer comes and
// leaves), so that a run that waited on it ends.
void releaseFifoReaders(const std::string& path) {
    for (int i = 0; i < 20; ++i) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        ::usleep(10000);
    }
}

// A FIFO the user puts in place of the installed log, of the saved
// description, or of a previous version's installed file that an upgrade
// backs up: the run never waits on it, it ends within seconds and leaves
// the product's lock free, and the uninstallation still removes the product
// by its protected copies.
TEST_F(ProtectedCopies, AFifoNeverHoldsARunOrTheProductLock) {
    const struct {
        const char* name;
        const char* fifo;     // below the sandbox
        bool upgrade;         // else the registered uninstall
    } cases[] = {
        {"at the installed log", "app/uninstall/install.log", false},
        {"at the saved description", "app/uninstall/install.xml", false},
        {"at a previous version's file an upgrade backs up", "app/etc/conf.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TestWini one;
            openVersion(one, 1, kTool + std::string("<FN Alias=\"conf\" Dest=\"@/app/etc\">conf.txt</FN>"),
                        {package_test::file("tool", text(kScript)), package_test::file("conf", text("conf 1\n"))});
            RecordingUI ui;
            installWhole(one, ui);
        }
        const std::string fifo = at(c.fifo);
        ASSERT_EQ(::unlink(fifo.c_str()), 0);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
        ASSERT_EQ(::lchown(fifo.c_str(), kNobody, kNobody), 0);
        const auto start = std::chrono::steady_clock::now();
        if (c.upgrade) {
            TestWini two;
            openVersion(two, 2, kTool, {package_test::file("tool", text("#!/bin/sh\necho two\n"))},
                        InstallerMode::BackupPrevious);
            RecordingUI ui;
            auto run = std::async(std::launch::async, [&] {
                const int result = two.install(&ui);
                ErrorChain err;
                if (result == 0) two.registerApplication(err);
                two.postInstall(&ui);
                return result;
            });
            if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
                ADD_FAILURE() << "the upgrade waited on the FIFO";
                while (run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
                    releaseFifoReaders(fifo);
            }
            EXPECT_EQ(run.get(), 0) << logText(two);
            bool said = false;
            for (const std::string& d : ui.journal->details) said = said || d.find(fifo) != std::string::npos;
            EXPECT_TRUE(said) << "a detail names what was passed over\n" << logText(two);
            two.closeActionLog();
        } else {
            std::string printed;
            const std::string command = registryValue(kRegistration, "UninstallString");
            const int status = runCommand("timeout -s KILL 60 " + command + " -gui=0 -auto -debug=1",
                                          state.root() + "/uninstall.out", &printed);
            releaseFifoReaders(fifo);
            EXPECT_NE(status, 137) << "the uninstallation waited on the FIFO";
            EXPECT_EQ(status, 0) << printed << debugLogs();
            EXPECT_FALSE(fs::exists(at("app/bin/tool"))) << printed << debugLogs();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_TRUE(productLockIsFree());
        EXPECT_EQ(readText(victim()), "root's file");
        // The next case starts afresh.
        if (c.upgrade) {
            std::string printed;
            registeredUninstall(&printed);
        }
        ::unlink(fifo.c_str());
        fs::remove_all(at("app/bin"));
        fs::remove_all(at("app/etc"));
        fs::remove_all(protectedFolder());
        namespace reg = platform::registry;
        // Test set-up: a failure shows in what the test checks next.
        (void)reg::deleteKey(reg::rootKey(reg::Root::LocalMachine), kRegistration);
    }
}

}  // namespace

namespace {

// The fallback from the protected copy to the installed journal deletes
// the copy; its folder is synced after that, as after the copy's creation
// (a copy that came back after a power loss would be trusted, and would
// lack every later record). A failed sync means the record that fell back
// is not made.
TEST_F(ProtectedCopies, LeavingTheProtectedCopySyncsItsFolder) {
    for (const bool syncFails : {false, true}) {
        SCOPED_TRACE(syncFails ? "the folder's sync fails" : "the folder's sync succeeds");
        ASSERT_EQ(protected_copy::keepLog(kProduct, "a\r\nb\r\nNUMVARS\t0\r\n"), platform::err::Success);
        ASSERT_TRUE(protected_copy::hasLog(kProduct));
        TestWini wini;
        platform::ErrorCode code;
        {
            platform::faults::ScopedFault fault(platform::faults::FileSync, syncFails ? 1 : 0);
            code = wini.leaveProtectedLog(kProduct, platform::err::DiskFull);
            EXPECT_GE(platform::faults::counted(), 1) << "the deletion is synced";
            EXPECT_EQ(platform::faults::fired(), syncFails);
        }
        EXPECT_EQ(code, syncFails ? platform::err::DiskFull : platform::err::Success);
        EXPECT_FALSE(protected_copy::hasLog(kProduct));
    }
}

}  // namespace
