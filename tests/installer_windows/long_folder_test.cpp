// A folder answer near the length limit, through the installer executable
// as an administrator runs it (console, unattended, the folder given on the
// command line): either the Directory field refuses it with the reason and
// nothing is written, or the product is installed whole at its full paths.
// Never taken at the field and then refused file by file as too long, and
// never a path cut short.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "installer/core/folder_rule.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

constexpr const char* kRegistration = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Far";

// The longest path the product writes below its folder: the read-me.
constexpr const char* kLongestBelow = "/share/doc/en/readme.txt";

class LongFolder : public InstallRunTest {
protected:
    // The product "Far": everything it writes, its uninstaller's files too,
    // below the folder the person chooses.
    std::string writePackage() {
        const std::string xml =
            "<NordaGroupInstallation><ProductDesc><Fullname>Far</Fullname><Title>Far</Title><MajorVersion>1"
            "</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>"
            "<DefValues><Value Name=\"INSTALLDIR\" DataType=\"value\">" + sandbox + "/far</Value></DefValues>"
            "<Installation><Uninstall><InstallLogFile>[INSTALLDIR]/uninstall/install.log</InstallLogFile>"
            "<InstallBackupFile>[INSTALLDIR]/uninstall/backup.bin</InstallBackupFile>"
            "<UninstallXmlFile>[INSTALLDIR]/uninstall/install.xml</UninstallXmlFile>"
            "<UninstallCmd>[INSTALLDIR]/uninstall/installer</UninstallCmd></Uninstall></Installation>"
            "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"[INSTALLDIR]/uninstall\">install.xml</FN>"
            "<FN Alias=\"installer\" Dest=\"[INSTALLDIR]/uninstall\">installer</FN>"
            "<FN Alias=\"tool\" Dest=\"[INSTALLDIR]/bin\">tool</FN>"
            "<FN Alias=\"readme\" Dest=\"[INSTALLDIR]/share/doc/en\">readme.txt</FN></FileSet>"
            "<UninstallWildcards><Files Dest=\"[INSTALLDIR]/uninstall\">*</Files></UninstallWildcards>"
            "<Dialogs><Options><Field Type=\"Directory\" Label=\"Install into:\">INSTALLDIR</Field></Options>"
            "<CopyProgress/><RegisterApplication Special=\"AutoNext\"/><PostInstall Special=\"AutoNext\"/>"
            "<Finish Special=\"Finish\"/></Dialogs>"
            "<UninstallDialogs><CopyProgress/><UnregisterApplication Special=\"AutoNext\"/>"
            "<Finish Special=\"Finish\"/></UninstallDialogs></NordaGroupInstallation>";
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(writeInstallerPackage(path, xml, {package_test::file("readme", text("read me\n"))}));
        return path;
    }

    // A folder of `length` bytes below the sandbox, of names of 100 bytes
    // and a last one of at least one byte, whatever the sandbox's length
    // (an empty last name would end the folder in "/", one byte shorter).
    std::string folderOf(size_t length) const {
        std::string folder = sandbox + "/far";
        while (folder.size() + 101 + 2 <= length) folder += "/" + std::string(100, 'd');
        folder += "/" + std::string(length - folder.size() - 1, 'e');
        return folder;
    }

    // The unattended console run with the folder as the answer; its exit
    // code and output.
    int install(const std::string& package, const std::string& folder, std::string* printed) {
        const std::string output = state.root() + "/install.out";
        const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 '" +
                                 installerIn(state.root() + "/setup") + "' -gui=0 -auto '-VARIABLE_INSTALLDIR=" +
                                 folder + "' '-bin=" + package + "' </dev/null >'" + output + "' 2>&1";
        const int status = std::system(line.c_str());
        *printed = readText(output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
};

TEST_F(LongFolder, IsRefusedAtTheFieldWithTheReasonOrInstalledWhole) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writePackage();
    const size_t longestBelow = std::string(kLongestBelow).size();
    const size_t fits = kMaxRunPathBytes - longestBelow;
    struct Case {
        size_t length;
        bool taken;
    } cases[] = {
        {fits, true},
        {fits + 1, false},
        {kMaxFolderBytes, false},
    };
    for (const Case& c : cases) {
        const std::string folder = folderOf(c.length);
        ASSERT_EQ(folder.size(), c.length);
        SCOPED_TRACE("a folder of " + std::to_string(c.length) + " bytes");
        std::string said;
        const int code = install(package, folder, &said);
        if (c.taken) {
            EXPECT_EQ(code, 0) << said;
            EXPECT_EQ(said.find("FAILED"), std::string::npos) << said;
            // Every file at its whole path, the longest one too.
            EXPECT_EQ(readText(folder + kLongestBelow), "read me\n");
            EXPECT_EQ(readText(folder + "/bin/tool"), kScript);
            EXPECT_TRUE(fs::exists(folder + "/uninstall/install.log"));
            const std::string command = registryValue(kRegistration, "UninstallString");
            ASSERT_NE(command, "<no key>") << said;
            EXPECT_NE(command.find(folder + "/uninstall/install.log"), std::string::npos) << command;
            // Its registered uninstall removes it again.
            const std::string line = "env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 " + command +
                                     " -gui=0 -auto </dev/null >'" + state.root() + "/uninstall.out' 2>&1";
            EXPECT_EQ(std::system(line.c_str()), 0) << readText(state.root() + "/uninstall.out");
            EXPECT_FALSE(fs::exists(folder + kLongestBelow));
            EXPECT_EQ(registryValue(kRegistration, "UninstallString"), "<no key>");
        } else {
            EXPECT_NE(code, 0) << said;
            const size_t over = c.length + longestBelow - kMaxRunPathBytes;
            EXPECT_NE(said.find("The folder leaves too little room for what is installed in it: \"" +
                                std::string(kLongestBelow + 1) + "\" would have a path of " +
                                std::to_string(c.length + longestBelow) + " bytes, and a path may have at most " +
                                std::to_string(kMaxRunPathBytes) + ". Choose a folder of at most " +
                                std::to_string(c.length - over) + " bytes."),
                      std::string::npos)
                << said;
            // Refused at the field: no file was even tried.
            EXPECT_EQ(said.find("FAILED to create"), std::string::npos) << said;
            EXPECT_FALSE(fs::exists(sandbox + "/far"));
            EXPECT_EQ(registryValue(kRegistration, "UninstallString"), "<no key>");
        }
    }
}

}  // namespace
