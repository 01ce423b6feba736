// A failed upgrade reverted: version 1 (files and folders, environment
// variables, INI values, a modified file, a shortcut, firewall exceptions,
// registry keys and values, some of them changed since by the product or
// its user) is removed
// by version 2 with its backup; version 2 fails and its revert gives
// version 1 back whole (its tree, its protected copies and every store as
// they were before the upgrade); version 1's uninstallation then leaves
// nothing. Killed at any operation with the backup on, an upgrade still
// leaves nothing after the next run and the uninstallation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "common/ini_files.h"
#include "platform/run_folder.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;
namespace reg = platform::registry;

std::string hexOf(const std::vector<uint8_t>& data) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : data) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Every store as text: each registry key of both hives with its values
// (type and data) in their order, the firewall's programs and ports, the
// shortcut store's entries.
std::string allStores() {
    std::string out;
    for (reg::Root root : {reg::Root::LocalMachine, reg::Root::CurrentUser}) {
        std::vector<reg::TreeKey> tree;
        if (reg::readTree(reg::rootKey(root), &tree) != 0) return "<registry unreadable>";
        for (const reg::TreeKey& key : tree) {
            out += reg::rootName(root) + std::string("\\") + key.path + "\n";
            for (const reg::TreeValue& value : key.values)
                out += "  " + value.name + " " + std::to_string(uint32_t(value.type)) + " " + hexOf(value.data) + "\n";
        }
    }
    std::vector<platform::firewall::ApplicationRule> programs;
    std::vector<platform::firewall::PortRule> ports;
    if (platform::firewall::listApplications(&programs) != 0 || platform::firewall::listPorts(&ports) != 0)
        return "<firewall unreadable>";
    for (const auto& rule : programs) out += "program " + rule.imagePath + " " + rule.name + " " + (rule.enabled ? "on\n" : "off\n");
    for (const auto& rule : ports)
        out += "port " + std::to_string(rule.port) + "/" + std::to_string(rule.protocol) + " " + rule.name + "\n";
    std::vector<platform::shortcuts::Shortcut> shortcuts;
    if (platform::shortcuts::listShortcuts(&shortcuts) != 0) return "<shortcuts unreadable>";
    for (const auto& s : shortcuts)
        out += "shortcut " + s.path + " -> " + s.target + " " + s.arguments + " " + s.description + "\n";
    return out;
}

void setMachineValue(const std::string& path, const std::string& name, const std::string& text) {
    reg::KeyHandle* key = nullptr;
    ASSERT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), path, reg::access::Write, &key), 0u) << path;
    EXPECT_EQ(reg::setStringValue(key, name, text), 0u);
    reg::closeKey(key);
}

constexpr const char* kEnvironment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

class UpgradeRevertTest : public InstallRunTest {
protected:
    void SetUp() override {
        InstallRunTest::SetUp();
        std::string folder;
        ASSERT_EQ(platform::runFolder(&folder), 0);
    }

    // The machine before any installation: a list variable and an INI file
    // of the user's, another product's firewall exception.
    void prepare() {
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        fs::create_directories(at("user"));
        writeText(at("user/settings.ini"), "; the user's settings\n[Other]\nx=1\n[Demo]\nkept=1\n");
        // A file of the user's that each version modifies, and the
        // modification sources.
        writeText(at("user/profile.txt"), "[Demo]\nname=x\n");
        writeText(at("user/mod1.txt"), "1\n[Demo]\n1\nfrom=1\n");
        writeText(at("user/mod2.txt"), "1\n[Demo]\n1\nfrom=2\n");
        setMachineValue(kEnvironment, "NORDA_UP_LIST", "/usr/bin");
        ASSERT_EQ(platform::firewall::addPort({9000, platform::firewall::kProtocolTcp, "Other", true}), 0u);
    }

    std::string extra(int version, const std::string& failing) const {
        const std::string v = std::to_string(version);
        std::string xml =
            "<Environment><Replace VarName=\"NORDA_UP_HOME\">/opt/up" + v + "</Replace>"
            "<Append VarName=\"NORDA_UP_LIST\" IsPath=\"1\">@/app/bin</Append>" +
            (version == 2 ? "<Replace VarName=\"NORDA_UP_NEW\">2</Replace>" : "") +
            "</Environment>"
            "<IniFiles><Add FileName=\"@/app/etc/up.ini\" Section=\"Paths\" Key=\"home\">/opt/up" + v + "</Add>"
            "<Add FileName=\"@/app/etc/up.ini\" Section=\"Paths\" Key=\"docs\">@/app/doc</Add>"
            "<Add FileName=\"@/user/settings.ini\" Section=\"Demo\" Key=\"home\" BeforeKey=\"kept\">/opt/up" + v +
            "</Add></IniFiles>"
            "<ModifyFiles><File Path=\"@/user/profile.txt\" Command=\"AddAfter\">@/user/mod" + v + ".txt</File>"
            "</ModifyFiles>"
            "<Shortcuts><Add Type=\"File\" Dest=\"@/menu/Demo\" Target=\"@/app/bin/tool\" Description=\"Tool " + v +
            "\">Tool.lnk</Add></Shortcuts>"
            "<Firewall><Port Port=\"8770\" Protocol=\"TCP;UDP\">Norda Up</Port>"
            "<Application Target=\"@/app/bin/tool\">Norda Up Tool</Application>" +
            (version == 2 ? "<Port Port=\"8771\" Protocol=\"UDP\">Norda Up 2</Port>" : "") +
            "</Firewall>"
            "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Up\\Settings\" "
            "Value=\"Version\">" + v + "</AddValue>"
            "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Up\" Value=\"Edition\">[EDITION]</AddValue>"
            "</Registry>" + failing + "</AdditionalInstall>"
            "<InstallerControlVariables><ShouldUninstall>SHOULD_UNINSTALL</ShouldUninstall>"
            "<InstallError>INSTALL_ERROR</InstallError></InstallerControlVariables>";
        for (size_t at = xml.find('@'); at != std::string::npos; at = xml.find('@', at + sandbox.size()))
            xml.replace(at, 1, sandbox);
        return xml;
    }
    std::string fileSets(int version, const std::string& failingFile) const {
        std::string sets =
            "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
            "<FN Alias=\"conf\" Dest=\"@/app/etc\">conf.txt</FN>"
            "<FN Alias=\"doc\" Dest=\"@/app/doc/en\">readme.txt</FN>";
        if (version == 2) sets += "<FN Alias=\"plugin\" Dest=\"@/app/lib/plugins/v2\">extra.txt</FN>" + failingFile;
        return sets;
    }
    std::vector<pkgwriter::PackageFile> packaged(int version) const {
        return {package_test::file("tool", text(kScript)),
                package_test::file("conf", text("configuration " + std::to_string(version))),
                package_test::file("doc", text("read me " + std::to_string(version))),
                package_test::file("plugin", text("a plug-in")), package_test::file("notes", text("notes"))};
    }

    // Installs a version as the dialogs do: with the backup option, a
    // failed installation reverted; a whole one registered and finished.
    int installVersion(int version, const std::string& failing = "", const std::string& failingFile = "",
                       std::string* said = nullptr) {
        installationExtra = extra(version, failing);
        TestWini wini;
        open(wini, fileSets(version, failingFile), packaged(version));
        if (::testing::Test::HasFatalFailure()) return -97;
        wini.modeFlags |= InstallerMode::BackupPrevious;
        int result = 0;
        if (wini.install(nullptr) != 0) {
            result = wini.revertInstallation(nullptr) == 0 ? -1 : -3;
        } else {
            ErrorChain err;
            if (wini.registerApplication(err)) return -2;
            wini.postInstall(nullptr);
        }
        wini.closeActionLog();
        if (said) *said = logText(wini);
        return result;
    }

    // The registered uninstallation: the installed log undone, then the
    // registration removed.
    int uninstallWhole() {
        TestWini u;
        ErrorChain err;
        if (u.init(err, at("app/uninstall/install.log").c_str(), 0, InstallerMode::Uninstall)) {
            ADD_FAILURE() << err.toString().c_str();
            return -99;
        }
        RecordingUI ui;
        int result = runUninstall(u, ui);
        if (result == 0 && !u.unregisterApplication("Demo")) result = -4;
        u.closeActionLog();
        if (result != 0) ADD_FAILURE() << logText(u);
        return result;
    }

    // The sandbox and the protected copies.
    std::map<std::string, std::string> files() const {
        auto out = snapshot(sandbox);
        for (const auto& [path, content] : snapshot(state.root() + "/state/protected")) out[path] = content;
        return out;
    }
};

// The upgrade fails on a program that cannot be started (after every
// change of version 2) or on a file that cannot be written (a folder of
// the user's stands at its name).
TEST_F(UpgradeRevertTest, AFailedUpgradeGivesThePreviousVersionBackWholeAndItsUninstallLeavesNothing) {
    struct Case {
        const char* label;
        std::string failing;      // more of AdditionalInstall
        std::string failingFile;  // one more file of version 2
        bool userFolder;          // the user's folder where that file goes
        int result;               // -1: reverted; -3: the revert could not undo all
    } cases[] = {
        {"a program that cannot be started", "<RunProgram Wait=\"1\">" + sandbox + "/app/bin/missing</RunProgram>", "",
         false, -1},
        // The file record's path holds the user's folder, not a file of
        // version 2: the revert leaves it alone and counts nothing failed.
        {"a file that cannot be written", "", "<FN Alias=\"notes\" Dest=\"" + sandbox + "/app/doc\">notes.txt</FN>",
         true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prepare();
        const auto nothing = files();
        const std::string storesBefore = allStores();
        std::string said;
        ASSERT_EQ(installVersion(1, "", "", &said), 0) << said;
        // Changed since by the product and its user: the revert gives back
        // what was there, not what version 1's log wrote.
        setMachineValue(kEnvironment, "NORDA_UP_HOME", "/custom/up");
        setMachineValue("Software\\Norda\\Up\\Settings", "Theme", "dark");
        setMachineValue("Software\\Norda\\Up", "Edition", "pro");
        ASSERT_EQ(::writeIniValue(at("app/etc/up.ini").c_str(), "Paths", "home", "/custom/up", nullptr), 1);
        ASSERT_EQ(readText(at("user/profile.txt")), "[Demo]\nfrom=1\nname=x\n");
        writeText(at("user/profile.txt"), "[Demo]\nfrom=1\nname=x\nmine=1\n");
        if (c.userFolder) {
            fs::create_directories(at("app/doc/notes.txt"));
            writeText(at("app/doc/notes.txt/mine"), "the user's note");
        }
        const auto versionOne = files();
        const std::string storesOne = allStores();
        ASSERT_NE(storesOne, storesBefore);

        EXPECT_EQ(installVersion(2, c.failing, c.failingFile, &said), c.result) << said;
        EXPECT_EQ(files(), versionOne) << said;
        EXPECT_EQ(allStores(), storesOne) << said;
        EXPECT_EQ(registryValue("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo", "DisplayName"), "Demo");

        if (c.userFolder) fs::remove_all(at("app/doc/notes.txt"));
        EXPECT_EQ(uninstallWhole(), 0);
        // Version 1's line goes; the line its user added stays.
        auto left = nothing;
        left[at("user/profile.txt")] = "[Demo]\nname=x\nmine=1\n";
        EXPECT_EQ(files(), left);
        EXPECT_EQ(allStores(), storesBefore);
    }
}

// An INI file the old log names, replaced by a vast sparse one before the
// upgrade: the previous installation's state is saved before anything of
// it is removed, and a file over the INI bound is refused before a byte of
// it is read (the run's memory stays small). The upgrade stops with a line
// that says why, and version 1 stays as it was.
TEST_F(UpgradeRevertTest, AVastIniFileNamedByTheOldLogStopsTheUpgradeWithItsReason) {
    prepare();
    std::string said;
    ASSERT_EQ(installVersion(1, "", "", &said), 0) << said;
    const std::string ini = at("app/etc/up.ini");
    {
        const int fd = ::open(ini.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0) << ini;
        ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);
        ::close(fd);
    }
    const std::string storesOne = allStores();

    EXPECT_NE(installVersion(2, "", "", &said), 0) << said;
    EXPECT_NE(said.find("ERROR: Could not save what the previous installation set outside its files (the INI file " +
                        ini + " cannot be read: "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("could not be backed up; it was left as it was"), std::string::npos) << said;
    // Version 1 is still installed and registered, its file untouched.
    EXPECT_EQ(fs::file_size(ini), std::uintmax_t(3) << 30);
    EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration 1");
    EXPECT_EQ(registryValue("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo", "DisplayName"), "Demo");
    EXPECT_EQ(allStores(), storesOne);
}

}  // namespace
