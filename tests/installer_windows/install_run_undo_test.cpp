// What an install run promises its uninstallation: a file written with its
// variables expanded over a user's file comes back as the user's file; an
// INI key keeps its place; a firewall port keeps the protocol rules that
// were there before; a shortcut that names no real folder is refused; a
// file that cannot be written says why; names are the packaged ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;
namespace fw = platform::firewall;

// The user's file under a file written with ExpandVarsInFile: the backup
// record carries the checksum of the expanded bytes, so the uninstallation
// knows the file as the one it wrote and puts the user's content back.
TEST_F(InstallRunTest, AnExpandedFileOverAUsersFileIsGivenBackAtUninstall) {
    fs::create_directories(at("app/etc"));
    {
        std::FILE* f = std::fopen(at("app/etc/conf.txt").c_str(), "wb");
        std::fputs("the user's own settings\n", f);
        std::fclose(f);
    }
    const auto before = snapshot(sandbox);
    TestWini wini;
    open(wini, "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\" ExpandVarsInFile=\"1\">conf.txt</FN>",
         {package_test::file("conf", text("edition=[EDITION]\n"))});
    ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
    EXPECT_EQ(readText(at("app/etc/conf.txt")), "edition=demo\n");
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(readText(at("app/etc/conf.txt")), "the user's own settings\n");
    EXPECT_EQ(snapshot(sandbox), before);
}

// A file entry's StripExeExt changes no name: the file is installed, logged
// and removed under its packaged name.
TEST_F(InstallRunTest, FilesKeepTheirPackagedNames) {
    TestWini wini;
    open(wini, "<FN Alias=\"tool\" Dest=\"@/app/bin\" Executable=\"1\" StripExeExt=\"1\">tool.exe</FN>",
         {package_test::file("tool", text(kScript))});
    ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
    EXPECT_EQ(readText(at("app/bin/tool.exe")), kScript);
    EXPECT_FALSE(fs::exists(at("app/bin/tool")));
    EXPECT_EQ(uninstall(), 0);
    EXPECT_FALSE(fs::exists(at("app/bin/tool.exe")));
}

// A full disk at the write of an installed file: the log names the file
// and the system's reason at every debug level, not only the run's error
// flag.
TEST_F(InstallRunTest, AFileThatCannotBeWrittenIsLoggedWithTheSystemsReason) {
    bool seen = false;
    for (int n = 1; n < 40 && !seen; ++n) {
        fs::remove_all(sandbox);
        fs::create_directories(sandbox);
        TestWini wini;
        open(wini, "<FN Alias=\"data\" Dest=\"@/app\">data.txt</FN>", {package_test::file("data", text("data"))});
        {
            platform::faults::ScopedFault fault(platform::faults::FileWrite, n, platform::err::DiskFull);
            wini.install(nullptr);
        }
        if (!wini.console.contains("Main installation complete, error=1")) continue;
        seen = true;
        EXPECT_TRUE(wini.console.contains("ERROR: Writing file \"" + at("app/data.txt") + "\" failed:"))
            << logText(wini);
        EXPECT_TRUE(wini.console.contains("There is not enough space on the disk (112)")) << logText(wini);
    }
    EXPECT_TRUE(seen) << "no write of the file was failed";
}

// An INI Add without BeforeKey, or with an empty one, replaces the key
// where it stands; install plus uninstall gives the file back byte for
// byte.
TEST_F(InstallRunTest, AnIniKeyIsReplacedInPlaceAndGivenBack) {
    const std::string original = "[S]\na=1\nk=old\nz=2\n[T]\nm=old\nn=3\n";
    fs::create_directories(at("etc"));
    {
        std::FILE* f = std::fopen(at("etc/app.ini").c_str(), "wb");
        std::fputs(original.c_str(), f);
        std::fclose(f);
    }
    installationExtra = "<IniFiles>"
                        "<Add FileName=\"@/etc/app.ini\" Section=\"S\" Key=\"k\">new</Add>"
                        "<Add FileName=\"@/etc/app.ini\" Section=\"T\" Key=\"m\" BeforeKey=\"\">new</Add>"
                        "</IniFiles>";
    TestWini wini;
    open(wini, "", {});
    ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
    EXPECT_EQ(readText(at("etc/app.ini")), "[S]\na=1\nk=new\nz=2\n[T]\nm=new\nn=3\n");
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(readText(at("etc/app.ini")), original);
}

// A TCP;UDP port whose TCP rule was there before: the uninstallation
// removes the UDP rule the installation added and keeps the TCP one.
TEST_F(InstallRunTest, AFirewallPortKeepsOnlyTheProtocolsThatWereThereBefore) {
    ASSERT_EQ(fw::addPort({8080, fw::kProtocolTcp, "Theirs", true}), 0u);
    installationExtra = "<Firewall><Port Port=\"8080\" Protocol=\"TCP;UDP\">Render</Port>"
                        "<Port Port=\"9090\" Protocol=\"TCP;UDP\">Both new</Port></Firewall>";
    TestWini wini;
    open(wini, "", {});
    ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
    EXPECT_EQ(fw::findPort(8080, fw::kProtocolUdp, nullptr), 0u);
    EXPECT_EQ(fw::findPort(9090, fw::kProtocolTcp, nullptr), 0u);
    const std::string log = readText(at("app/uninstall/install.log"));
    EXPECT_NE(log.find("OLDSTATE\tFIREWALL\tPORT\t8080\tTCP\tRender\r\n"), std::string::npos) << log;
    RecordingUI ui;
    std::string said;
    EXPECT_EQ(uninstallRun(ui, &said), 0) << said;
    // The line shows the exception as the action log records it.
    const auto& details = ui.journal->details;
    EXPECT_NE(std::find(details.begin(), details.end(),
                        "Kept firewall exception that existed before: PORT\t8080\tTCP;UDP\tRender"),
              details.end())
        << said;
    EXPECT_EQ(fw::findPort(8080, fw::kProtocolTcp, nullptr), 0u) << "the rule that was there stays";
    EXPECT_NE(fw::findPort(8080, fw::kProtocolUdp, nullptr), 0u) << "the installation's own rule goes";
    EXPECT_NE(fw::findPort(9090, fw::kProtocolTcp, nullptr), 0u);
    EXPECT_NE(fw::findPort(9090, fw::kProtocolUdp, nullptr), 0u);
}

// A port's rule name is recorded and added whole, however long: the
// uninstallation removes that rule and leaves the user's rule that bears
// the name the record was once cut to.
TEST_F(InstallRunTest, AFirewallPortsLongRuleNameIsRecordedWhole) {
    const std::string name(600, 'r');
    const std::string cutName = name.substr(0, 511);
    ASSERT_EQ(fw::addPort({7070, fw::kProtocolTcp, cutName + " TCP", true}), 0u);
    installationExtra = "<Firewall><Port Port=\"7070\" Protocol=\"TCP;UDP\">" + name + "</Port></Firewall>";
    TestWini wini;
    open(wini, "", {});
    ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
    EXPECT_NE(firewallPorts().find("7070/" + std::to_string(fw::kProtocolUdp) + " " + name + " UDP;"),
              std::string::npos)
        << firewallPorts();
    EXPECT_NE(readText(at("app/uninstall/install.log")).find("FIREWALL\tPORT\t7070\tTCP;UDP\t" + name + "\r\n"),
              std::string::npos);
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(firewallPorts(), "7070/" + std::to_string(fw::kProtocolTcp) + " " + cutName + " TCP;");
}

// A shortcut whose folder still holds an unexpanded variable is refused
// like a file destination: nothing is made relative to the working folder.
TEST_F(InstallRunTest, AShortcutWithAnUnexpandedVariableIsRefused) {
    char previous[PATH_MAX] = {};
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    fs::create_directories(at("work"));
    ASSERT_EQ(::chdir(at("work").c_str()), 0);
    installationExtra = "<Shortcuts>"
                        "<Add Type=\"File\" Dest=\"[NEVER_SET]/menu\" Target=\"/opt/x\">App.lnk</Add>"
                        "<Add Type=\"File\" Dest=\"@/menu\" Target=\"/opt/x\">[NEVER_SET].lnk</Add>"
                        "<Add Type=\"File\" Dest=\"@/menu\" Target=\"/opt/x\">Good.lnk</Add>"
                        "</Shortcuts>";
    TestWini wini;
    open(wini, "", {});
    RecordingUI ui;
    EXPECT_EQ(wini.install(&ui), -1);
    EXPECT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(fs::is_empty(at("work"))) << "nothing relative to the working folder";
    EXPECT_TRUE(wini.console.contains("ERROR: Refusing to create the shortcut \"[NEVER_SET]/menu/App.lnk\""))
        << logText(wini);
    EXPECT_TRUE(
        hasDetail(ui, "FAILED to create shortcut [NEVER_SET]/menu/App.lnk: the path holds an unexpanded variable"));
    EXPECT_FALSE(fs::exists(at("menu/[NEVER_SET].desktop")));
    EXPECT_TRUE(fs::exists(at("menu/Good.desktop")));
}

}  // namespace

namespace {

using namespace install_run_test;

// A change whose record would hold a TAB or a line break once its
// variables are expanded (a registry value or key name, a shortcut name, a
// firewall program, a modified file) fails before anything is changed for
// it: a split record would make the uninstallation act on something else
// or on nothing, and leave the change behind for good. The rest of the
// installation comes and goes as usual.
TEST_F(InstallRunTest, AChangeWhoseRecordTheLogCannotCarryFailsBeforeItIsMade) {
    const std::string conf = at("etc/a\nb.conf");
    struct Case {
        const char* label;
        const char* odd;          // the value of [ODD]
        const char* elements;     // more elements of <Installation>
        std::function<bool()> made;  // whether the change is there
    } cases[] = {
        {"registry value name with a TAB", "a\tb",
         "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Odd\" "
         "Value=\"[ODD]\" Expand=\"1\">1</AddValue></Registry></AdditionalInstall>",
         [] { return registryKeyExists("Software\\Norda\\Odd"); }},
        {"registry key path that expands to nothing", "",
         "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"[ODD]\" "
         "Value=\"Software\\Norda\\Odd\" Expand=\"1\">1</AddValue></Registry></AdditionalInstall>",
         [] {
             namespace reg = platform::registry;
             reg::ValueType type{};
             std::vector<uint8_t> data;
             return registryKeyExists("Software\\Norda\\Odd") ||
                    reg::queryValue(reg::rootKey(reg::Root::LocalMachine), "Software\\Norda\\Odd", &type, &data) == 0;
         }},
        {"registry key name with a line break", "a\nb",
         "<AdditionalInstall><Registry><AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Odd\\[ODD]\" "
         "Expand=\"1\"/></Registry></AdditionalInstall>",
         [] { return registryKeyExists("Software\\Norda\\Odd"); }},
        {"shortcut name with a line break", "a\nb",
         "<Shortcuts><Add Type=\"File\" Dest=\"@/menu\" Target=\"/opt/x\">[ODD].lnk</Add></Shortcuts>",
         [this] { return !shortcutList().empty() || fs::exists(at("menu")); }},
        {"firewall program with a TAB", "a\tb",
         "<Firewall><Application Target=\"/opt/[ODD]\">Odd</Application></Firewall>",
         [] { return platform::firewall::findApplication("/opt/a\tb", nullptr) == 0; }},
        {"modified file with a line break", "a\nb",
         "<ModifyFiles><File Path=\"@/etc/[ODD].conf\" Command=\"AddAfter\">@/mod.txt</File></ModifyFiles>",
         [&conf] { return readText(conf) != "[x]\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        writeText(conf, "[x]\n");
        writeText(at("mod.txt"), "1\n[x]\n1\nadded=1\n");
        const auto before = snapshot(sandbox);
        installationExtra = c.elements;
        TestWini wini;
        open(wini, "", {});
        wini.variables.setValue("ODD", c.odd);
        RecordingUI ui;
        EXPECT_NE(wini.install(&ui), 0) << logText(wini);
        EXPECT_NE(logText(wini).find("cannot be recorded in the action log"), std::string::npos) << logText(wini);
        EXPECT_FALSE(c.made()) << "changed although its record could not be written";
        EXPECT_EQ(uninstall(), 0);
        EXPECT_FALSE(c.made()) << "left behind by the uninstallation";
        EXPECT_EQ(snapshot(sandbox), before);
        EXPECT_EQ(shortcutList(), "");
        EXPECT_EQ(firewallPorts(), "");
    }
}

// The same texts written into the description without a variable are
// known before anything is installed: the description is refused at load,
// with the text quoted as a line shows it.
TEST_F(InstallRunTest, ADescriptionTextTheLogsCannotCarryIsRefusedAtLoad) {
    struct Case {
        const char* label;
        const char* elements;
        const char* refusal;  // the start of the refusal
    } cases[] = {
        {"registry value name with a TAB",
         "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Odd\" "
         "Value=\"a\tb\">1</AddValue></Registry></AdditionalInstall>",
         "The AddValue element's Value \"a<TAB>b\" cannot be recorded in the logs: it holds a TAB"},
        {"firewall rule name with a TAB", "<Firewall><Port Port=\"8766\" Protocol=\"TCP\">Odd\trule</Port></Firewall>",
         "The Port element's rule name \"Odd<TAB>rule\" cannot be recorded in the logs: it holds a TAB"},
        {"shortcut name with a line break",
         "<Shortcuts><Add Type=\"File\" Dest=\"@/menu\" Target=\"/opt/x\">a\nb.lnk</Add></Shortcuts>",
         "The Add element's name \"a<LF>b.lnk\" cannot be recorded in the logs: it holds a line break"},
        {"modification source with a line break",
         "<ModifyFiles><File Path=\"@/etc/a.conf\" Command=\"AddAfter\">@/mod\n.txt</File></ModifyFiles>",
         "The File element's source \"@/mod<LF>.txt\" cannot be recorded in the logs: it holds a line break"},
        {"variable name for the cleanup log with a TAB",
         "<Environment><Replace VarName=\"ODD\tNAME\" Log=\"Cleanup\">1</Replace></Environment>",
         "The Replace element's VarName \"ODD<TAB>NAME\" cannot be recorded in the logs: it holds a TAB"},
        // An empty field before a record's last: read by a reader that took
        // a run of TABs for one, the uninstallation would act on another
        // product's value.
        {"empty registry key path",
         "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"\" Value=\"Software\\Other\">x"
         "</AddValue></Registry></AdditionalInstall>",
         "The AddValue element's Path \"\" cannot be recorded in the logs: it is empty"},
        {"empty registry place",
         "<AdditionalInstall><Registry><AddKey Place=\"\" Path=\"Software\\Other\"/></Registry></AdditionalInstall>",
         "The AddKey element's Place \"\" cannot be recorded in the logs: it is empty"},
        {"empty firewall protocol list", "<Firewall><Port Port=\"8766\" Protocol=\"\">Odd</Port></Firewall>",
         "The Port element's Protocol \"\" cannot be recorded in the logs: it is empty"},
        // The rule name ends the port's record, and the undo finds the rule
        // by it: a record without one could never be undone.
        {"empty firewall rule name", "<Firewall><Port Port=\"8765\" Protocol=\"TCP\"></Port></Firewall>",
         "The Port element's rule name \"\" cannot be recorded in the logs: it is empty"},
        {"firewall rule without a name", "<Firewall><Port Port=\"8765\" Protocol=\"TCP\"/></Firewall>",
         "The Port element's rule name \"\" cannot be recorded in the logs: it is empty"},
        {"empty modified file", "<ModifyFiles><File Path=\"\" Command=\"AddAfter\">@/mod.txt</File></ModifyFiles>",
         "The File element's Path \"\" cannot be recorded in the logs: it is empty"},
        {"empty variable name", "<Environment><Replace VarName=\"\" Log=\"Uninstall\">1</Replace></Environment>",
         "The Replace element's VarName \"\" cannot be recorded in the logs: it is empty"},
        {"empty INI key", "<IniFiles><Add FileName=\"@/a.ini\" Section=\"S\" Key=\"\">1</Add></IniFiles>",
         "The Add element's Key \"\" cannot be recorded in the logs: it is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        installationExtra = c.elements;
        const std::string xml = description(sandbox, "", installationExtra);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        const std::string path = state.root() + "/setup.bin";
        ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        TestWini wini;
        ErrorChain err;
        ASSERT_FALSE(wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
        ASSERT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
        EXPECT_EQ(wini.initialize(nullptr), -1);
        std::string wanted = c.refusal;
        if (const size_t at = wanted.find('@'); at != std::string::npos) wanted.replace(at, 1, sandbox);
        EXPECT_EQ(wini.loadRefusal, wanted) << logText(wini);
        EXPECT_TRUE(fs::is_empty(sandbox)) << "nothing installed";
    }
}

}  // namespace
