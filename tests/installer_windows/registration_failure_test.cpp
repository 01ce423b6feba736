// A registration that cannot be written, through the installer executable
// as an administrator runs it (console, unattended): the run ends as
// failed and says why, never as a success with nothing registered.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

// Adds nothing to InstallRunTest; the class gives the test below its own suite name.
class RegistrationFailure : public InstallRunTest {};

// Goes the whole way a user would: a package is written to disk, the installer is run on it
// through a shell, and the exit status, the printed reason and the registry are then looked at
// together.
TEST_F(RegistrationFailure, ADescriptionWithoutItsMinorVersionEndsTheRunAsFailed) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    // The version the registration needs is incomplete: no MinorVersion.
    const std::string xml =
        "<NordaGroupInstallation><ProductDesc><Fullname>Unnamed</Fullname><Title>Unnamed</Title>"
        "<MajorVersion>1</MajorVersion></ProductDesc><DefValues/>"
        "<Installation><Uninstall><InstallLogFile>@/app/uninstall/install.log</InstallLogFile>"
        "<InstallBackupFile>@/app/uninstall/backup.bin</InstallBackupFile>"
        "<UninstallXmlFile>@/app/uninstall/install.xml</UninstallXmlFile>"
        "<UninstallCmd>@/app/uninstall/installer</UninstallCmd></Uninstall></Installation>"
        "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"@/app/uninstall\">install.xml</FN>"
        "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN></FileSet>"
        "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/><PostInstall Special=\"AutoNext\"/>"
        "<Finish Special=\"Finish\"/></Dialogs></NordaGroupInstallation>";
    // Puts the sandbox's path in place of each '@'. The search resumes behind the inserted text,
    // at + sandbox.size(), so a path that itself held an '@' could not keep the loop going for
    // ever.
    std::string described = xml;
    for (size_t at = described.find('@'); at != std::string::npos; at = described.find('@', at + sandbox.size()))
        described.replace(at, 1, sandbox);
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", text(described)));
    layout.blob1.files.push_back(package_test::file("tool", text(kScript)));
    const std::string package = state.root() + "/setup.bin";
    ASSERT_TRUE(pkgwriter::writeFile(package, package_test::build(layout), 0));

    const std::string output = state.root() + "/install.out";
    // Without the display variables, with -gui=0 and with input from /dev/null, nothing can open a
    // window or wait for an answer. Leak detection is off because a leak report would also make
    // the exit status non-zero, and the check below could then pass for the wrong reason.
    const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 '" +
                             installerIn(state.root() + "/setup") + "' -gui=0 -auto '-bin=" + package + "' </dev/null >'" +
                             output + "' 2>&1";
    // std::system returns a wait status, not the exit code, hence WIFEXITED and WEXITSTATUS below.
    const int status = std::system(line.c_str());
    const std::string said = readText(output);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_NE(WEXITSTATUS(status), 0) << said;
    EXPECT_NE(said.find("FAILED to register the installation: Could not obtain full application version"),
              std::string::npos)
        << said;
    EXPECT_EQ(registryValue("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Unnamed", "UninstallString"),
              "<no key>");
}

}  // namespace
