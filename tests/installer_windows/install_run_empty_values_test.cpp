// Empty values through a whole installation and its uninstallation: a key
// of the user's INI file that is there with an empty value, and a variable
// whose value is empty in the action log's variable section. What the
// installation wrote, the uninstallation reads back as it was.
#include <gtest/gtest.h>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

TEST_F(InstallRunTest, AnEmptyIniValueOfTheUsersIsGivenBackAndAnEmptyVariableReadsBack) {
    prepare();
    const std::string userIni = "; the user's paths\n[Paths]\nhome=\nother=1\n";
    writeText(at("user/paths.ini"), userIni);
    installationExtra =
        "<IniFiles><Add FileName=\"@/user/paths.ini\" Section=\"Paths\" Key=\"home\">/opt/product</Add></IniFiles>";
    {
        TestWini wini;
        open(wini, "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>", {package_test::file("tool", text(kScript))});
        // A variable that is empty when the run ends (a version no earlier
        // installation registered).
        wini.variables.set("EARLIER_VERSION", "", nullptr, 0, nullptr);
        ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
        ErrorChain err;
        ASSERT_FALSE(wini.registerApplication(err));
        EXPECT_EQ(wini.postInstall(nullptr), 0);
        wini.closeActionLog();
    }
    const std::string log = readText(at("app/uninstall/install.log"));
    EXPECT_NE(log.find("VAR\tEARLIER_VERSION\t\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INI\tREPLACE\t" + at("user/paths.ini") + "\tPaths\thome\t\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("INI\tCREATE"), std::string::npos) << log;
    EXPECT_NE(readText(at("user/paths.ini")).find("home=/opt/product"), std::string::npos);

    RecordingUI ui;
    std::string said;
    EXPECT_EQ(uninstallRun(ui, &said), 0) << said;
    EXPECT_EQ(readText(at("user/paths.ini")), userIni) << said;
    EXPECT_EQ(said.find("Format error"), std::string::npos) << said;
}

}  // namespace
