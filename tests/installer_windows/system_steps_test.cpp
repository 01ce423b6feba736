// The environment, INI, shortcut and firewall steps against the platform's
// stores: what each element form changes, the records it writes, and the
// undo of those records as the uninstallation hands them on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "action_test_support.h"
#include "installer/core/action_log.h"
#include "installer/windows/system_operations.h"
#include "platform/filesystem.h"
#include "platform/firewall.h"
#include "platform/registry.h"
#include "platform/store_database.h"

namespace {

using action_test::ActionWini;
using action_test::writeFile;
using namespace platform::registry;
namespace fs = std::filesystem;

std::string userEnvironment(const char* name) {
    KeyHandle* k = nullptr;
    if (openKey(rootKey(Root::CurrentUser), kUserEnvironmentKey, access::Read, &k).failed()) return "<no key>";
    ValueType type{};
    std::vector<std::uint8_t> data;
    // A result of 0 means the value was found; its bytes are UTF-16 and are converted before the
    // tests compare them.
    std::string out = queryValue(k, name, &type, &data) == 0 ? fromUtf16Value(data) : "<none>";
    closeKey(k);
    return out;
}

// What the uninstallation does with each record.
void undoAll(ActionWini& wini, const std::vector<std::string>& records) {
    // Newest record first, since a later change may rest on an earlier one: T_HOME is created and
    // then appended to, so the append has to be taken back before the creation is.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        // The undo methods take the record's fields, not the whole line. A line of none of the
        // four kinds below, such as a DIR record, is passed over, so folders are not removed here.
        const std::string fields = recordFields(*it);
        if (recordIs(*it, "ENV")) {
            EXPECT_TRUE(wini.undoEnvironmentChange(fields.c_str(), nullptr)) << *it;
        }
        if (recordIs(*it, "INI")) {
            EXPECT_TRUE(wini.undoIniChange(fields.c_str(), nullptr)) << *it;
        }
        if (recordIs(*it, "SHORTCUT")) {
            EXPECT_TRUE(wini.removeShortcut(fields.c_str(), nullptr)) << *it;
        }
        if (recordIs(*it, "FIREWALL")) {
            EXPECT_TRUE(wini.removeFirewallEntry(fields.c_str(), nullptr)) << *it;
        }
    }
}

class SystemSteps : public ::testing::Test {
protected:
    // A destructor's body runs before the members are destroyed, so the stores are closed while
    // the state they belong to still exists.
    ~SystemSteps() override { platform::store::closeAllStores(); }
    // Made anew for each test, as every test has its own fixture object; the tests build their
    // paths under its root.
    TempState state;
};

TEST_F(SystemSteps, EnvironmentChangesRecordsAndUndo) {
    ActionWini wini(false);
    // The doubled slash is there for IsPath='1': the value is expected with a single one, as
    // /opt/t.
    wini.variables.setValue("DIR", "/opt//t");
    wini.load("<Setup><Environment>"
              "<Replace VarName='T_HOME' IsPath='1'>[DIR]</Replace>"
              "<Replace VarName='[LITERAL]'>x</Replace>"
              "<Append VarName='T_HOME'>/bin</Append>"
              "<Replace VarName='T_GONE' Log='None'>y</Replace>"
              "<Replace VarName='T_CLEAN' Log='Cleanup'>z</Replace>"
              "<Replace VarName='T_SKIP' Condition='0'>z</Replace>"
              "<Unknown VarName='T_SKIP'>z</Unknown><Replace>novar</Replace>"
              "</Environment><Environment Condition='0'><Replace VarName='T_SKIP'>z</Replace></Environment>"
              "</Setup>");
    installer_test::RecordingConsole records;
    // The result is still 0: an element that is switched off by its condition, has an unknown name
    // or lacks VarName is skipped and does not count as a failure.
    EXPECT_EQ(wini.updateEnvironment(&records, nullptr), 0);
    // Replace stores /opt/t, then Append joins /bin to it with a semicolon.
    EXPECT_EQ(userEnvironment("T_HOME"), "/opt/t;/bin");
    // No variable called LITERAL is set, and the name is kept as written, brackets included.
    EXPECT_EQ(userEnvironment("[LITERAL]"), "x");
    // Three elements name T_SKIP: one with a false condition, one of an unknown kind, one inside a
    // section whose condition is false. If any of them ran, the variable would exist.
    EXPECT_EQ(userEnvironment("T_SKIP"), "<none>");
    EXPECT_EQ(userEnvironment("T_GONE"), "y");
    ASSERT_EQ(records.lines.size(), 3u);  // T_HOME twice and [LITERAL]; Cleanup alone and None write none
    for (const std::string& line : records.lines) {
        EXPECT_TRUE(recordIs(line, "ENV")) << line;
    }
    EXPECT_EQ(records.lines[0], "ENV\tCREATE\tT_HOME");
    // T_GONE has no record, so this leaves it set, and the Remove below has something to take
    // away.
    undoAll(wini, records.lines);
    EXPECT_EQ(userEnvironment("T_HOME"), "<none>");
    EXPECT_EQ(userEnvironment("[LITERAL]"), "<none>");

    // A Remove writes no record; a failed change suppresses the broadcast
    // and makes the step fail.
    ActionWini second(false);
    second.load("<Setup><Environment><Remove VarName='T_GONE'>x</Remove></Environment></Setup>");
    installer_test::RecordingConsole none;
    EXPECT_EQ(second.updateEnvironment(&none, nullptr), 0);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(userEnvironment("T_GONE"), "<none>");
}

TEST_F(SystemSteps, IniValuesStopAtAFailureWithoutIgnoreErrors) {
    const std::string dir = state.root() + "/sandbox";
    // Made beforehand, so that a missing folder cannot be the reason why a.ini is absent later.
    fs::create_directories(dir);
    ActionWini wini;
    wini.variables.setValue("DIR", dir.c_str());
    // The key "k=bad" fails in both sections. In the first, without IgnoreErrors, the failure ends
    // the section and "skipped" is never tried. In the second the attribute is present, and even
    // with the value 0 the section goes on to the next Add.
    wini.load("<Setup>"
              "<IniFiles><Add FileName='[DIR]/a.ini' Section='S' Key='k=bad'>v</Add>"
              "<Add FileName='[DIR]/a.ini' Section='S' Key='skipped'>v</Add></IniFiles>"
              "<IniFiles><Add FileName='[DIR]/b.ini' Section='S' Key='k=bad' IgnoreErrors='0'>v</Add>"
              "<Add FileName='[DIR]//b.ini' Section='S' Key='k'>one</Add>"
              "<Add FileName='[DIR]/b.ini' Section='S' Key='k2' Condition='0'>two</Add>"
              "<Other FileName='[DIR]/b.ini' Section='S' Key='k3'>three</Other></IniFiles>"
              "</Setup>");
    installer_test::RecordingConsole records;
    EXPECT_EQ(wini.updateIniFiles(&records, nullptr), 1);
    EXPECT_TRUE(wini.logged("ERROR: Updating INI: \"" + dir + "/a.ini\""));
    EXPECT_FALSE(fs::exists(dir + "/a.ini"));
    // The path with the doubled slash reaches the same file. Neither k2, whose condition is false,
    // nor k3, whose element is not an Add, leaves anything in it.
    EXPECT_EQ(wini_test::readText(dir + "/b.ini"), "[S]\nk=one\n");
    // The ignored failure is recorded (as its operation filled the entry), then the change.
    ASSERT_EQ(records.lines.size(), 2u);
    // The file came with these changes: the entry says so, and its undo
    // takes the file, left empty, with it.
    EXPECT_EQ(records.lines[1].rfind("INI\tCREATE_NEWFILE\t" + dir + "/b.ini\tS\tk", 0), 0u) << records.lines[1];
    // The first record belongs to a value that was never written, so only the second is handed to
    // the undo.
    std::vector<std::string> undo = {records.lines[1]};
    undoAll(wini, undo);
    EXPECT_FALSE(fs::exists(dir + "/b.ini"));
}

TEST_F(SystemSteps, ShortcutsMakeTheirFolderAndAreRemoved) {
    const std::string dir = state.root() + "/sandbox";
    ActionWini wini;
    wini.variables.setValue("DIR", dir.c_str());
    // Of the four Add elements two make a shortcut. The type is matched with its case, so "file"
    // is skipped, and the URL without a Target makes nothing; neither turns the step's result into
    // a failure.
    wini.load("<NordaGroupInstallation><Desc><ProductDesc><Fullname>Tindra 6</Fullname></ProductDesc></Desc>"
              "<Installation><Uninstall><InstallLogFile>/opt/t/install.log</InstallLogFile>"
              "<UninstallCmd>/opt/t/uninstall</UninstallCmd></Uninstall></Installation><Shortcuts>"
              "<Add Type='Uninstall' Dest='[DIR]/menu/sub'>Uninstall.lnk</Add>"
              "<Add Type='File' Dest='[DIR]/menu/sub' Target='/opt/t/bin/app' Description=''>App.lnk</Add>"
              "<Add Type='file' Dest='[DIR]/menu' Target='/x'>Skipped.lnk</Add>"
              "<Add Type='URL' Dest='[DIR]/menu' >NoTarget.url</Add>"
              "</Shortcuts></NordaGroupInstallation>");
    installer_test::RecordingConsole records;
    EXPECT_EQ(wini.createShortcuts(&records, nullptr), 0);
    ASSERT_EQ(records.lines.size(), 4u);
    // This test does not create the sandbox folder itself, so three levels are made: sandbox, menu
    // and sub. The second shortcut finds them there and adds no further DIR record.
    EXPECT_EQ(records.lines[0], "DIR\t3\t" + dir + "/menu/sub/");
    // What each level made is, before anything is put in it.
    std::string identities;
    // Outermost level first, the order in which the record lists them.
    for (const std::string& level : {dir, dir + "/menu", dir + "/menu/sub"}) {
        struct stat st {};
        ASSERT_EQ(::stat(level.c_str(), &st), 0) << level;
        identities += folderIdentityRecord(level, platform::FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)});
    }
    // One console entry holds the lines of all three levels. It lacks only the last line end,
    // which is added here for the comparison.
    EXPECT_EQ(records.lines[1] + "\r\n", identities);
    EXPECT_EQ(records.lines[2], "SHORTCUT\tCREATE\t" + dir + "/menu/sub/Uninstall.desktop");
    EXPECT_EQ(records.lines[3], "SHORTCUT\tCREATE\t" + dir + "/menu/sub/App.desktop");
    const std::string app = wini_test::readText(dir + "/menu/sub/App.desktop");
    EXPECT_NE(app.find("Norda Group installer shortcut"), std::string::npos) << app;
    EXPECT_FALSE(fs::exists(dir + "/menu/Skipped.desktop"));
    undoAll(wini, records.lines);
    EXPECT_FALSE(fs::exists(dir + "/menu/sub/App.desktop"));
    EXPECT_FALSE(fs::exists(dir + "/menu/sub/Uninstall.desktop"));
}

TEST_F(SystemSteps, FirewallExceptionsFirstSectionOnly) {
    ActionWini wini;
    // An exception the user had before is recorded as old state, so the
    // uninstallation keeps it.
    ASSERT_EQ(wini.addFirewallApplication("/opt/t/srv", "Theirs"), 0);
    wini.load("<Setup><Firewall>"
              "<Port Port='8080'>Render</Port>"
              "<Port Port='9000' Protocol='udp'>Lower</Port>"
              "<Application Target='/opt//t/srv'>Server</Application>"
              "<Port Port='x1'>Bad</Port>"
              "<port Port='1'>Ignored</port>"
              "</Firewall><Firewall><Port Port='7000'>Second</Port></Firewall></Setup>");
    wini_test::AliveUI ui;
    installer_test::RecordingConsole records;
    EXPECT_EQ(wini.updateFirewall(&records, &ui), -1);  // the lower-case protocol has no bit; "x1" is no port
    EXPECT_TRUE(wini.logged("WARNING: (Firewall): Unrecognized attribute token for protocol specification"));
    // Guards the two reads from the end of the list below; the exact number of records is left
    // open.
    ASSERT_GE(records.lines.size(), 2u);
    // A port without a Protocol attribute is opened for both protocols.
    EXPECT_EQ(records.lines[0], "FIREWALL\tPORT\t8080\tTCP;UDP\tRender");
    // The application comes after the port with the bad protocol and is still recorded, so that
    // failure does not stop the step. Being last also shows that "x1", the lower-case element and
    // the second section recorded nothing after it.
    EXPECT_EQ(records.lines.back(), "FIREWALL\tAPP\t/opt/t/srv");
    EXPECT_EQ(records.lines[records.lines.size() - 2], "OLDSTATE\tFIREWALL\tAPP\t/opt/t/srv");
    platform::firewall::PortRule rule;
    // The lookups return 0 when the entry is found, so the non-zero result for 7000 means that the
    // second section was not applied.
    EXPECT_EQ(platform::firewall::findPort(8080, platform::firewall::kProtocolTcp, &rule), 0u);
    EXPECT_NE(platform::firewall::findPort(7000, platform::firewall::kProtocolTcp, &rule), 0u);
    EXPECT_NE(std::find(ui.journal->details.begin(), ui.journal->details.end(), "Firewall: Added port 8080"),
              ui.journal->details.end());
    std::vector<std::string> undo;
    for (const std::string& line : records.lines)
        if (line.rfind("FIREWALL\tAPP", 0) != 0) undo.push_back(line);  // the uninstaller keeps the old one
    undoAll(wini, undo);
    EXPECT_EQ(platform::firewall::findApplication("/opt/t/srv", nullptr), 0u);
    EXPECT_NE(platform::firewall::findPort(8080, platform::firewall::kProtocolTcp, &rule), 0u);
}

}  // namespace

namespace {

// Every step's records, written to an action log, undone by the
// uninstallation itself.
TEST_F(SystemSteps, TheUninstallationUndoesEveryStepsRecords) {
    const std::string dir = state.root() + "/sandbox";
    writeFile(dir + "/etc/app.conf", "[x]\r\nkey=1\r\n");
    // Names the line [x] to look for and the line added=2 to put after it. Its line ends are bare
    // newlines, while app.conf uses CRLF.
    writeFile(dir + "/mod.txt", "1\n[x]\n1\nadded=2\n");
    ActionWini wini(false);
    wini.variables.setValue("DIR", dir.c_str());
    wini.load("<NordaGroupInstallation><Desc><ProductDesc><Fullname>Tindra 6</Fullname></ProductDesc></Desc>"
              "<Environment><Replace VarName='T_ROOT'>[DIR]</Replace></Environment>"
              "<IniFiles><Add FileName='[DIR]/etc/t.ini' Section='S' Key='k'>v</Add></IniFiles>"
              "<ModifyFiles><File Path='[DIR]/etc/app.conf' Command='AddAfter'>[DIR]/mod.txt</File></ModifyFiles>"
              "<Shortcuts><Add Type='File' Dest='[DIR]/menu' Target='/opt/t/app'>App.lnk</Add></Shortcuts>"
              "<Firewall><Port Port='8181' Protocol='TCP'>Render</Port></Firewall>"
              "</NordaGroupInstallation>");
    // One console collects the records of all five steps, so the log below holds them in the order
    // the changes were made.
    installer_test::RecordingConsole records;
    EXPECT_EQ(wini.updateEnvironment(&records, nullptr), 0);
    EXPECT_EQ(wini.updateIniFiles(&records, nullptr), 0);
    EXPECT_EQ(wini.modifyFiles(&records, nullptr), 0);
    EXPECT_EQ(wini.createShortcuts(&records, nullptr), 0);
    EXPECT_EQ(wini.updateFirewall(&records, nullptr), 0);
    // The new line follows [x] and has taken on the CRLF of the file it was put into.
    EXPECT_EQ(wini_test::readText(dir + "/etc/app.conf"), "[x]\r\nadded=2\r\nkey=1\r\n");
    EXPECT_EQ(userEnvironment("T_ROOT"), dir);
    ASSERT_TRUE(fs::exists(dir + "/menu/App.desktop"));

    // Two path lines stand ahead of the records in the log; this test creates neither of the files
    // they name.
    std::string log = dir + "/uninstall/install.xml\r\n" + dir + "/backup.bin\r\n";
    // An entry that holds several lines, such as the folder identities, becomes several log lines
    // here.
    for (const std::string& line : records.lines) log += line + "\r\n";
    writeFile(dir + "/install.log", log);
    // Opened only after the log is written in full, and in binary mode, so that its CRLF line ends
    // are read unchanged.
    wini.actionLogFile = platform::openCFile((dir + "/install.log").c_str(), "rb");
    ASSERT_NE(wini.actionLogFile, nullptr);
    RecordingUI ui;
    EXPECT_EQ(wini.uninstall(&ui, nullptr), 0);
    EXPECT_EQ(wini.uninstallCounts.total(), 0);
    EXPECT_EQ(wini_test::readText(dir + "/etc/app.conf"), "[x]\r\nkey=1\r\n");
    EXPECT_EQ(userEnvironment("T_ROOT"), "<none>");
    // Asks only that the value is gone, not whether the file itself is.
    EXPECT_EQ(wini_test::readText(dir + "/etc/t.ini").find("k=v"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "/menu/App.desktop"));
    platform::firewall::PortRule rule;
    EXPECT_NE(platform::firewall::findPort(8181, platform::firewall::kProtocolTcp, &rule), 0u);
}

}  // namespace
