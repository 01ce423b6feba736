/*
 * Checks the variables that the manager answers by itself instead of from stored values. The
 * fixture parses a small description, points the installation's sources at it and hands the
 * installation to the manager in init. The manager reads those sources anew at each lookup, so a
 * test can change one after init and see the new answer. Result code 1 stands for a predefined
 * name and 2 for an undefined one, whose lookup leaves the buffer as it was. The null-buffer test
 * calls the answering function directly, with neither fixture nor manager.
 */
#include <gtest/gtest.h>

#include <string>

#include "../platform/temp_state.h"
#include "common/xml_document.h"
#include "installer/core/variable_manager.h"
#include "platform/environment.h"
#include "variable_test_support.h"

namespace {

class Predefined : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorChain err;
        ASSERT_FALSE(document.ParseTags(err,
                                        "<NordaGroupInstallation><ProductDesc><Fullname>Tindra Suite</Fullname>"
                                        "<Empty/></ProductDesc></NordaGroupInstallation>",
                                        -1, 0));
        installation.sources.document = &document;
        installation.sources.log = &log;
        installation.sources.packageFile = "C:\\Downloads\\setup-pkg.exe";
        installation.sources.installerState = 3;
        installation.sources.graphical = 1;
        ASSERT_FALSE(manager.init(err, "HostInstallation", &installation, &log));
    }

    // Puts a marker in the buffer first, so a lookup that writes nothing returns "untouched" and
    // can be told apart from one that answers with an empty string, as the Empty node does.
    std::string value(const char* name, int* code = nullptr) {
        char buffer[4096] = "untouched";
        const int result = manager.getValue(name, buffer, sizeof buffer);
        if (code) *code = result;
        return buffer;
    }

    TempState state;
    PXML document;
    CapturingConsole log;
    StandInInstallation installation;
    // Declared last and so destroyed first, while the installation and the log it was given
    // pointers to in SetUp still exist.
    VariableManager manager;
};

TEST_F(Predefined, NamesAndValues) {
    char directory[4096];
    moduleDirectory(directory, sizeof directory);
    // The expected text is a std::string because some entries are built at run time, such as
    // state.root() + "/tmp". XMLX/A and SHELLS show that XML and SHELL count only as a whole first
    // path part, not as the start of a longer word.
    struct Case {
        const char* name;
        int code;
        std::string value;
    } cases[] = {
        {"GUI_INSTALL", 1, "1"},
        {"gui_install", 1, "1"},
        {"WX_PORT", 1, predefinedWxPort()},
        {"OPERATING_SYSTEM", 1, "linux"},
        {"INSTALLER_STATE", 1, "3"},
        {"INSTALLER_BINARY_NAME", 1, "setup-pkg.exe"},
        {"INSTALLER_FILE_NAME", 1, "installer_core_tests"},
        {"INSTALLER_DIR", 1, directory},
        {"TEMP_DIR", 1, state.root() + "/tmp"},
        {"XML/NordaGroupInstallation/ProductDesc/Fullname", 1, "Tindra Suite"},
        {"xml\\NordaGroupInstallation/Desc/ProductDesc/Fullname", 1, "Tindra Suite"},  // Desc is passed over
        {"XML/NordaGroupInstallation/Desc/ProductDesc/Empty", 1, ""},
        {"XML/NordaGroupInstallation/Nothing/Here", 2, "untouched"},
        {"XMLX/A", 2, "untouched"},
        {"SHELLS", 2, "untouched"},
        {"Anything", 2, "untouched"},
    };
    for (const Case& c : cases) {
        int code = -1;
        EXPECT_EQ(value(c.name, &code), c.value) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    EXPECT_FALSE(std::string(predefinedWxPort()).empty());
    EXPECT_EQ(directory[std::string(directory).size() - 1], '/');

    // Native paths: the file name after the last separator of either kind.
    installation.sources.packageFile = "/srv/pkg/product.bin";
    EXPECT_EQ(value("INSTALLER_BINARY_NAME"), "product.bin");
    installation.sources.packageFile = nullptr;
    // A null package file is still answered: the marker in the buffer gives way to an empty
    // string.
    EXPECT_EQ(value("INSTALLER_BINARY_NAME"), "");
    installation.sources.graphical = 0;
    EXPECT_EQ(value("GUI_INSTALL"), "0");
}

TEST_F(Predefined, StateIsCaseSensitiveAndHidesNothingElse) {
    // installer_state is an ordinary name: it can be stored and read.
    EXPECT_EQ(manager.getValue("installer_state", nullptr, 0), kVariableUndefined);
    EXPECT_EQ(manager.setValue("installer_state", "mine"), 0);
    EXPECT_EQ(value("installer_state"), "mine");
    // Storing under a predefined name is refused with -1, and the mixed-case Gui_Install shows
    // that this check ignores case just as reading does.
    EXPECT_EQ(manager.setValue("TEMP_DIR", "/elsewhere"), -1);
    EXPECT_EQ(manager.setValue("Gui_Install", "0"), -1);
    // In an expansion, a path that finds no node stays a reference.
    char buffer[256];
    manager.expand("[XML/NordaGroupInstallation/None]", buffer, sizeof buffer, false);
    EXPECT_STREQ(buffer, "[XML/NordaGroupInstallation/None]");
    // Without a description, XML names are undefined.
    installation.sources.document = nullptr;
    EXPECT_EQ(manager.getValue("XML/NordaGroupInstallation/Desc/ProductDesc/Fullname", nullptr, 0), 2);
}

TEST_F(Predefined, ShellFolders) {
    int code = -1;
    const std::string programs = value("SHELL/PROGRAM_FILES", &code);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(programs.empty());
    EXPECT_EQ(value("shell\\COMMON_APPDATA", &code).empty(), false);
    EXPECT_EQ(code, 1);

    // Emptied here so that the warning looked for below can only come from the NOT_A_FOLDER
    // lookup.
    log.clear();
    EXPECT_EQ(value("SHELL/NOT_A_FOLDER", &code), "untouched");
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(log.contains("WARNING: Could not obtain system directory NOT_A_FOLDER : "));
}

TEST_F(Predefined, ProxyEntriesFromTheSystemSettings) {
    // A fresh state has no ProxyEnable value, so the environment decides.
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::environment::set("http_proxy", "http://proxy.example:3128");
    (void)platform::environment::set("https_proxy", "http://secure.example:3129");
    int code = -1;
    EXPECT_EQ(value("OS_HTTP_PROXY", &code), "http://proxy.example:3128");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(value("os_https_proxy", &code), "http://secure.example:3129");
    EXPECT_EQ(code, 1);
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::environment::set("http_proxy", nullptr);
    (void)platform::environment::set("https_proxy", nullptr);
}

TEST(PredefinedAnswers, NullBufferGivesOnlyTheCode) {
    PredefinedVariableSources sources;
    EXPECT_EQ(answerPredefinedVariable(sources, "OPERATING_SYSTEM", nullptr, 0), 1);
    EXPECT_EQ(answerPredefinedVariable(sources, "INSTALLER_STATE", nullptr, 0), 1);
    EXPECT_EQ(answerPredefinedVariable(sources, "installer_state", nullptr, 0), 2);
    EXPECT_EQ(answerPredefinedVariable(sources, nullptr, nullptr, 0), 2);
    // Three bytes hold two characters and the terminator, so "linux" is cut to "li". The code
    // stays 1, so a caller cannot learn from it that the text was shortened.
    char small[3];
    EXPECT_EQ(answerPredefinedVariable(sources, "OPERATING_SYSTEM", small, sizeof small), 1);
    EXPECT_STREQ(small, "li");
}

}  // namespace
