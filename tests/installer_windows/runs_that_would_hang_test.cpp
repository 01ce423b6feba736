// Runs a description could make wait for ever, through the installer
// executable as an administrator runs it (console, unattended): each ends
// with its reason instead.
// - A script whose "#!" line is "/usr/bin/env" alone: env, given only the
//   script's path, runs the script, which runs env, without end. It is
//   refused before it runs.
// - A post-installation step that waits for the product's own registered
//   uninstaller: the uninstaller would wait for the product's lock, which
//   the run that started it holds until that step has ended. It says so and
//   ends, and the installation stays.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/process.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

// Far longer than either run takes; the runs of the old faults never ended.
constexpr std::uint32_t kRunLimitMs = 180000;

class RunsThatWouldHang : public RootInstallRunTest {
protected:
    // The product "Demo" in the sandbox's "app", its registered uninstaller
    // the package's "installer" (this build's installer), with `lists`
    // (action lists, "@" for the sandbox) in its description.
    std::string writePackage(std::string lists) {
        for (size_t at = lists.find('@'); at != std::string::npos; at = lists.find('@', at + sandbox.size()))
            lists.replace(at, 1, sandbox);
        std::string xml = description(sandbox, "<FN Alias=\"installer\" Dest=\"@/app/uninstall\">installer</FN>");
        xml.replace(xml.find("<Dialogs/>"), std::string("<Dialogs/>").size(),
                    lists + "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/>"
                            "<PostInstall Special=\"AutoNext\"/><Finish Special=\"Finish\"/></Dialogs>");
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(writeInstallerPackage(path, xml));
        return path;
    }

    // Runs the installer on the package, unattended; its exit code, or -1
    // when it had not ended within the limit (it is then killed).
    int runInstaller(const std::string& package, std::string* printed) {
        const std::string output = state.root() + "/install.out";
        const platform::ProcessId process = startInstallerWithOutput(
            state.root() + "/setup", {"-gui=0", "-auto", "-debug=1", "-bin=" + package}, output, true);
        std::uint32_t code = 0;
        int result = -1;
        if (platform::waitProcessFor(process, kRunLimitMs, &code) == platform::err::Success) {
            result = int(code);
        } else {
            ::kill(-process, SIGKILL);
            (void)platform::waitProcess(process, &code);
        }
        *printed = readText(output);
        return result;
    }
};

TEST_F(RunsThatWouldHang, AScriptOfEnvAloneIsRefusedWithItsReason) {
    fs::create_directories(at("roots"));
    writeText(at("roots/again"), "#!/usr/bin/env\n: > '" + at("roots/ran") + "'\n");
    ASSERT_EQ(::chmod(at("roots/again").c_str(), 0755), 0);
    std::string printed;
    const int code = runInstaller(
        writePackage("<AdditionalInstall><RunProgram Wait=\"1\">@/roots/again</RunProgram></AdditionalInstall>"),
        &printed);
    ASSERT_NE(code, -1) << "the run did not end\n" << printed;
    EXPECT_NE(code, 0) << printed;
    const std::string line = "FAILED to run " + at("roots/again") +
                             ": its interpreter /usr/bin/env is given no program to run, and would run the script "
                             "itself again without end";
    EXPECT_NE(printed.find(line), std::string::npos) << printed;
    EXPECT_FALSE(fs::exists(at("roots/ran")));
}

TEST_F(RunsThatWouldHang, APostInstallStepThatWaitsForTheProductsOwnUninstallerEndsWithTheReason) {
    std::string printed;
    const int code = runInstaller(
        writePackage("<PostInstall><RunProgram Wait=\"1\" Arguments='-uninstall=\"@/app/uninstall/install.log\" "
                     "-uninstallApp=Demo -gui=0 -auto'>@/app/uninstall/installer</RunProgram>"
                     "</PostInstall>"),
        &printed);
    ASSERT_NE(code, -1) << "the run did not end\n" << printed;
    EXPECT_EQ(code, 0) << printed;
    EXPECT_NE(printed.find("ERROR: The lock of Demo is held by process "), std::string::npos) << printed;
    EXPECT_NE(printed.find(", which started this run: waiting for it would never end; nothing was changed"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("waiting for it to finish"), std::string::npos) << printed;
    // The uninstaller changed nothing: the product stays installed.
    EXPECT_TRUE(registered()) << printed;
    EXPECT_TRUE(fs::exists(at("app/uninstall/install.log"))) << printed;
}

}  // namespace
