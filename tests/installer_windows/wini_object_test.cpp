/*
 * Exercises the installer object through TestWini, a test double whose console lines can be
 * searched and whose description is loaded from an XML string. The tests are independent: each
 * builds its own object, and those that touch files or launch an opener first create a TempState.
 * Together they pin down what callers rely on: options passed to children, silent cutting of long
 * paths, temporary files that live in one run folder, the filter on help addresses, and a thread
 * pool that is not made for a plain waited program. Failures surface in different ways, as return
 * values, console warnings or an InstallerError, and the checks keep these apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "tests/platform/temp_state.h"
#include "installer/core/web_address.h"
#include "platform/run_folder.h"
#include "wini_support.h"

namespace {

using wini_test::TestWini;

TEST(WiniObject, OptionsAndElevationOfChildren) {
    // The host is elevated, yet the loop expects each child to follow the argument of makeChild,
    // so elevation is chosen per child while the three options are inherited.
    TestWini host(3, 1, 1, true);
    EXPECT_TRUE(host.isElevated());
    EXPECT_EQ(host.threadManager, nullptr);
    for (bool elevated : {false, true}) {
        // The caller owns the child, hence the unique_ptr.
        std::unique_ptr<Wini> child(host.makeChild(elevated));
        EXPECT_EQ(child->isElevated(), elevated);
        EXPECT_EQ(child->debugOption, 3);
        EXPECT_EQ(child->graphicalOption, 1);
        EXPECT_EQ(child->ignoreErrorsOption, 1);
    }
    TestWini user(0, 0, 0, false);
    EXPECT_FALSE(user.isElevated());
}

TEST(WiniObject, ConfigFilePath) {
    TestWini wini;
    char buffer[Installer::kPathSize + 10];
    EXPECT_TRUE(wini.getConfigFilePath(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    wini.setConfigFilePath("/etc/answers.xml");
    wini.setConfigFilePath(nullptr);  // changes nothing
    EXPECT_TRUE(wini.getConfigFilePath(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/etc/answers.xml");
    // Five bytes hold four characters and the terminator, so "/etc/answers.xml" comes back as
    // "/etc". The result is still true: a caller can't learn from it that the path was cut.
    char small[5] = "xxxx";
    EXPECT_TRUE(wini.getConfigFilePath(small, 5));
    EXPECT_STREQ(small, "/etc");
    char untouched[2] = "u";
    // With size 0 not even a terminator may be written.
    EXPECT_TRUE(wini.getConfigFilePath(untouched, 0));
    EXPECT_STREQ(untouched, "u");
    const std::string longPath(2000, 'p');
    wini.setConfigFilePath(longPath.c_str());
    EXPECT_TRUE(wini.getConfigFilePath(buffer, sizeof buffer));
    // The 2000 characters are cut to 1559 without an error.
    EXPECT_EQ(std::strlen(buffer), 1559u);
}

TEST(WiniObject, TemporaryNamesAreNewFilesInTheRunFolder) {
    TempState state;
    // Starts from an empty run folder, which the count of two entries further down depends on.
    platform::removeRunFolder();
    TestWini wini;
    char first[Installer::kPathSize];
    char second[Installer::kPathSize];
    ASSERT_EQ(wini.getTempFileName(first, sizeof first), 0);
    // The first file already exists here, so the second call has to find another name.
    ASSERT_EQ(wini.getTempFileName(second, sizeof second), 0);
    EXPECT_STRNE(first, second);
    std::string folder;
    ASSERT_EQ(platform::runFolder(&folder), platform::err::Success);
    for (const char* name : {first, second}) {
        EXPECT_TRUE(platform::isInRunFolder(name)) << name;
        const std::string file = std::filesystem::path(name).filename();
        EXPECT_EQ(file.rfind("tdi", 0), 0u) << name;
        EXPECT_EQ(file.substr(file.size() - 4), ".tmp");
        struct stat st;
        // lstat doesn't follow links, so a symbolic link under this name would fail the regular
        // file check.
        ASSERT_EQ(::lstat(name, &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
    }
    // A name that does not fit is no name, and the buffer stays as it was.
    char tiny[8] = "keep";
    EXPECT_EQ(wini.getTempFileName(tiny, sizeof tiny), -1);
    EXPECT_STREQ(tiny, "keep");
    // Still two entries: the failed call left no file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
    // The names go with the run's folder.
    platform::removeRunFolder();
    EXPECT_FALSE(std::filesystem::exists(first));
}

TEST(WiniObject, HelpPage) {
    TempState state;
    struct Case {
        const char* description;
        bool opened;
        const char* logged;  // null: nothing
    };
    const Case cases[] = {
        {"<NordaGroupInstallation><ProductDesc><Fullname>P</Fullname></ProductDesc></NordaGroupInstallation>", false,
         "WARNING: No help url is specified in the installation!"},
        {"<NordaGroupInstallation><ProductDesc><InstallHelpURL>file:///etc/passwd</InstallHelpURL></ProductDesc>"
         "</NordaGroupInstallation>",
         false, "WARNING: Only web addresses (http, https) are opened; refused: file:///etc/passwd"},
    };
    for (const Case& c : cases) {
        TestWini wini;
        wini.load(c.description);
        EXPECT_EQ(wini.openHelpURL(), c.opened) << c.description;
        EXPECT_TRUE(wini.console.contains(c.logged)) << c.description;
    }
    wini_test::FakeOpener opener(state.root());
    TestWini wini;
    // The XML entity &amp; must arrive as a plain &, while $(id) must reach the opener literally,
    // which shows that no shell expanded the address.
    wini.load("<NordaGroupInstallation><ProductDesc><InstallHelpURL>https://example.test/help?q=a&amp;b=$(id)</InstallHelpURL>"
              "</ProductDesc></NordaGroupInstallation>");
    EXPECT_TRUE(wini.openHelpURL());
    EXPECT_EQ(opener.opened(1), "https://example.test/help?q=a&b=$(id)\n");
    // Links of the pages open through the same call.
    EXPECT_TRUE(openWebAddress("http://example.test/link", nullptr));
    EXPECT_EQ(opener.opened(2).find("http://example.test/link\n") != std::string::npos, true);
}

TEST(WiniObject, DestructionWithoutAnAsynchronousProgramMakesNoPool) {
    auto* wini = new TestWini;
    ErrorChain err;
    wini->runProgram(err, "/bin/true", nullptr, RunProgramFlags::Wait, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_FALSE(err);
    // A waited start needs no pool, so the destructor below runs with a null threadManager.
    EXPECT_EQ(wini->threadManager, nullptr);
    delete wini;
}

}  // namespace

namespace {

// The integrated uninstallation runs on a temporary Wini: an application
// without a registration names no action log, which is an error the caller
// reports; nothing is left in the run's temporary folder.
TEST(WiniObject, IntegratedUninstallationOfAnUnregisteredApplicationFails) {
    TempState state;
    TestWini host;
    host.load("<NordaGroupInstallation><ProductDesc><Fullname>Host</Fullname></ProductDesc></NordaGroupInstallation>");
    RecordingUI ui;
    // Without an application name the call returns -1, whereas the unknown name below throws.
    EXPECT_EQ(host.runIntegratedUninstall(&ui, nullptr, nullptr, false), -1);
    try {
        host.runIntegratedUninstall(&ui, "Not Registered", nullptr, true);
        // Reached only if nothing was thrown; without it a silent return would pass the test.
        ADD_FAILURE() << "an unregistered application has no action log";
    } catch (const InstallerError& e) {
        EXPECT_STREQ(e.message(), "ERROR: Obtaining actionlog filename for \"Not Registered\"");
    }
}

}  // namespace
