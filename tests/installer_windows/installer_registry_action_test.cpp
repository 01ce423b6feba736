// The installer's registry action end to end: its records appended to the
// final action log, then undone by the installer's own uninstallation.
#include <sys/stat.h>

#include <fstream>

#include "operations_fixture.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "tests/installer_core/recording_installer.h"

using namespace platform::registry;

namespace {

std::string fileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string valueText(const char* key, const char* name, ValueType* type = nullptr) {
    KeyHandle* k = nullptr;
    if (openKey(rootKey(Root::LocalMachine), key, access::Read, &k).failed()) return "<no key>";
    ValueType t{};
    std::vector<std::uint8_t> data;
    std::string out = queryValue(k, name, &t, &data) == 0 ? fromUtf16Value(data) : "<none>";
    if (type) *type = t;
    closeKey(k);
    return out;
}

}  // namespace

TEST_F(OperationsTest, RegistryActionRecordsAreUndoneByTheUninstallation) {
    std::string logPath = state.root() + "/install.log";
    std::ofstream(logPath, std::ios::binary) << "/x/install.xml\r\n/x/backup.bin\r\nNUMVARS\t0\r\n";
    KeyHandle* k = nullptr;
    ASSERT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Shared", access::AllAccess, &k), 0u);
    // Test set-up: a failure shows in what the test checks next.
    (void)setStringValue(k, "Mode", "theirs", ValueType::ExpandString);
    closeKey(k);

    installer_test::RecordingInstaller installer;
    installer.load(("<NordaGroupInstallation><Installation><Uninstall><InstallLogFile>" + logPath +
                    "</InstallLogFile></Uninstall></Installation><PostInstall><Registry>"
                    "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Shared\" Value=\"Mode\">ours</AddValue>"
                    "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\New\" Value=\"V\" "
                    "Type=\"REG_DWORD\">ff</AddValue>"
                    "</Registry></PostInstall></NordaGroupInstallation>")
                       .c_str());
    int node = installer.document.FindNode("Registry", -1);
    ASSERT_GE(node, 0);
    installer.processRegistryAction(&ui, node);
    EXPECT_FALSE(installer.actionLogWriter.IsOpen());  // opened for the action, closed again
    EXPECT_EQ(valueText("Software\\Shared", "Mode"), "ours");
    EXPECT_EQ(fileText(logPath),
              "/x/install.xml\r\n/x/backup.bin\r\nNUMVARS\t0\r\n"
              "OLDSTATE\tREGVAL\tHKEY_LOCAL_MACHINE\t:Software\\Shared\t:Mode\t2\t7400680065006900720073000000\r\n"
              "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Shared\tMode\r\n"
              "REGKEY\t2\tHKEY_LOCAL_MACHINE\tSoftware\\Norda\\New\r\n"
              "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Norda\\New\tV\r\n");

    installer.actionLogFile = platform::openCFile(logPath.c_str(), "rb");
    ASSERT_NE(installer.actionLogFile, nullptr);
    EXPECT_EQ(installer.uninstall(&ui, nullptr), 0);
    ValueType type{};
    EXPECT_EQ(valueText("Software\\Shared", "Mode", &type), "theirs");
    EXPECT_EQ(type, ValueType::ExpandString);
    EXPECT_EQ(valueText("Software\\Norda\\New", "V"), "<no key>");
    EXPECT_EQ(valueText("Software\\Norda", "V"), "<no key>");
    std::fclose(installer.actionLogFile);
    installer.actionLogFile = nullptr;
}

// After the run, with the installation's log refused (another user may
// write it) and no protected copy to take the records: the changes the log
// would record are refused with the reason, never made unrecorded. A change
// the description asks not to record is still made.
TEST_F(OperationsTest, RegistryActionAfterTheRunWithoutALogToRecordInChangesNothingItWouldRecord) {
    std::string logPath = state.root() + "/install.log";
    std::ofstream(logPath, std::ios::binary) << "/x/install.xml\r\n/x/backup.bin\r\nNUMVARS\t0\r\n";
    ASSERT_EQ(::chmod(logPath.c_str(), 0666), 0);
    installer_test::RecordingInstaller installer;
    installer.load(("<NordaGroupInstallation><Installation><Uninstall><InstallLogFile>" + logPath +
                    "</InstallLogFile></Uninstall></Installation><PostInstall><Registry>"
                    "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Unlogged\" Value=\"V\">1</AddValue>"
                    "<AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Unlogged\\Key\"/>"
                    "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Asked\" Value=\"V\" "
                    "ActionLog=\"0\">1</AddValue>"
                    "</Registry></PostInstall></NordaGroupInstallation>")
                       .c_str());
    const int node = installer.document.FindNode("Registry", -1);
    ASSERT_GE(node, 0);
    installer.processRegistryAction(&ui, node);
    EXPECT_EQ(valueText("Software\\Norda\\Unlogged", "V"), "<no key>");
    EXPECT_EQ(valueText("Software\\Norda\\Unlogged\\Key", "V"), "<no key>");
    EXPECT_EQ(valueText("Software\\Norda\\Asked", "V"), "1");
    ASSERT_EQ(installer.failedRegistryWrites.size(), 2u);
    for (const std::string& line : installer.failedRegistryWrites)
        EXPECT_NE(line.find("the action log " + logPath + " could not be opened"), std::string::npos) << line;
    EXPECT_EQ(fileText(logPath), "/x/install.xml\r\n/x/backup.bin\r\nNUMVARS\t0\r\n");
}
