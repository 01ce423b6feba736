// Embedded installations brought up for real from packages nested in the
// host's package: their descriptions, file sets and variables, two levels
// deep, and the errors that stop the set-up.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "package_test_support.h"
#include "recording_installer.h"

namespace {

using installer_test::RecordingInstaller;
using package_test::TempDir;

// Makes its children of its own class, as the system-specific installer
// does, and deletes a child the host did not take.
class EmbeddingInstaller : public RecordingInstaller {
public:
    ErrorChain& createEmbeddedInstaller(ErrorChain& err, const InstallationEntry& entry, bool childElevated) override {
        Installer* child = new EmbeddingInstaller;
        child->elevated = childElevated ? 1 : 0;
        commonInitEmbeddedInstaller(err, child, entry);
        delete child;  // null once the host took it
        return err;
    }
};

Installer* childAt(Installer& host, int index) {
    return index < host.embeddedInstallers.count ? host.embeddedInstallers[index] : nullptr;
}

std::string fullname(Installer& installer) {
    char buffer[64] = {};
    installer.getFullname(buffer, sizeof buffer);
    return buffer;
}

pkgwriter::PackageLayout packageOf(const std::string& name, const std::string& extraXml,
                                 std::vector<pkgwriter::EmbeddedPackage> children = {}) {
    pkgwriter::PackageLayout layout;
    const std::string xml = "<NordaGroupInstallation><ProductDesc><Fullname>" + name +
                            "</Fullname></ProductDesc><FileSet Name=\"Files\"><FN Dest=\"[DIR]\" Alias=\"" + name +
                            ".txt\">" + name + ".txt</FN></FileSet><Dialogs/>" + extraXml + "<DefValues/></NordaGroupInstallation>";
    layout.blob1.files.push_back(package_test::file("install.xml", package_test::text(xml)));
    layout.blob2.files.push_back(package_test::file(name + ".txt", package_test::text("content of " + name)));
    layout.installations = std::move(children);
    return layout;
}

// Host -> "sub" -> "deep", each with one file of its own.
pkgwriter::PackageLayout nestedPackages(const std::string& hostExtra = "") {
    const pkgwriter::PackageLayout deep = packageOf("deep", "");
    const pkgwriter::PackageLayout sub =
        packageOf("sub", R"(<InstallationBinary Alias="deep">deep.exe</InstallationBinary>)",
                  {{"deep", package_test::build(deep)}});
    return packageOf("host", R"(<InstallationBinary Alias="sub">sub.exe</InstallationBinary>)" + hostExtra,
                     {{"sub", package_test::build(sub)}});
}

// Binds the host to the package at `offset` and loads the rest of it.
void bindPackage(Installer& host, const std::string& path, int32_t offset) {
    ErrorChain err;
    ASSERT_FALSE(host.init(err, path.c_str(), offset, 0)) << err.toString().c_str();
    ASSERT_FALSE(host.loadRemainingPackageData(err)) << err.toString().c_str();
}

TEST(EmbeddedInstallations, TwoLevelsDeepFromNestedPackages) {
    TempDir dir;
    const std::string path = dir.file("setup.bin");
    ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(nestedPackages()), 5000));

    EmbeddingInstaller host;
    bindPackage(host, path, 5000);
    ASSERT_EQ(host.initialize(nullptr), 0);
    ErrorChain err;
    ASSERT_FALSE(host.initEmbeddedInstallations(err)) << err.toString().c_str();

    ASSERT_EQ(host.embeddedInstallers.count, 1);
    Installer* sub = childAt(host, 0);
    EXPECT_STREQ(sub->alias.c_str(), "sub");
    EXPECT_EQ(fullname(*sub), "sub");
    EXPECT_STREQ(sub->packageFile, path.c_str());
    EXPECT_GT(sub->packageOffset, 5000);
    ASSERT_EQ(sub->files.count, 1);
    EXPECT_EQ(sub->files[0].size, int32_t(std::string("content of sub").size()));
    EXPECT_EQ(sub->logConsole, host.logConsole);

    ASSERT_EQ(sub->embeddedInstallers.count, 1);
    Installer* deep = childAt(*sub, 0);
    EXPECT_STREQ(deep->alias.c_str(), "deep");
    EXPECT_EQ(fullname(*deep), "deep");
    EXPECT_GT(deep->packageOffset, sub->packageOffset);
    ASSERT_EQ(deep->files.count, 1);
    EXPECT_EQ(deep->files[0].size, int32_t(std::string("content of deep").size()));

    EXPECT_EQ(host.findEmbeddedInstaller("sub"), 0);
    EXPECT_EQ(host.findEmbeddedInstaller("deep"), -1);
    EXPECT_EQ(host.findEmbeddedInstaller(nullptr), -1);

    // The host's variables reach both levels.
    ASSERT_EQ(host.variables.setValue("sub/deep/DIR", "/opt/deep"), 0);
    char value[64] = {};
    EXPECT_EQ(deep->variables.getValue("DIR", value, sizeof value), kVariableStored);
    EXPECT_STREQ(value, "/opt/deep");
    EXPECT_EQ(host.variables.getValue("sub/deep/DIR", value, sizeof value), kVariableEmbedded);

    // Packaged files of a child through the host.
    AliasData data;
    ASSERT_FALSE(host.GetAliasData(err, "sub/sub.txt", data)) << err.toString().c_str();
    EXPECT_EQ(std::string(data.data, size_t(data.size)), "content of sub");
    delete[] data.data;
    data = AliasData();
    ASSERT_FALSE(host.GetAliasData(err, "host.txt", data)) << err.toString().c_str();
    EXPECT_EQ(std::string(data.data, size_t(data.size)), "content of host");
    delete[] data.data;

    EXPECT_TRUE(host.console.contains("sub: Start initializing installer"));
    EXPECT_TRUE(host.console.contains("deep: End initializing embedded installer"));
}

TEST(EmbeddedInstallations, AliasWithoutSuchChildReadsTheOwnPackage) {
    TempDir dir;
    pkgwriter::PackageLayout layout = packageOf("host", "");
    layout.blob2.files.push_back(package_test::file("sub/readme.txt", package_test::text("own readme")));
    const std::string path = package_test::writePackage(dir, "setup.bin", layout);
    EmbeddingInstaller host;
    bindPackage(host, path, 0);
    ErrorChain err;
    AliasData data;
    ASSERT_FALSE(host.GetAliasData(err, "sub/readme.txt", data)) << err.toString().c_str();
    EXPECT_EQ(std::string(data.data, size_t(data.size)), "own readme");
    delete[] data.data;
    EXPECT_TRUE(host.GetAliasData(err, nullptr, data));
}

TEST(EmbeddedInstallations, ErrorsStopAtTheFirstBadElement) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* extra;  // more InstallationBinary elements after the good one
        bool hostElevated;
        const char* expected;
        int kept;  // children created before the failure
    };
    const Case cases[] = {
        {"missing alias", R"(<InstallationBinary Alias="other">x.exe</InstallationBinary>)", false,
         "Embedded installation with alias \"other\" does not exist in the provided binary image file", 1},
        {"no file name", R"(<InstallationBinary Alias="sub"></InstallationBinary>)", false,
         "A tag \"InstallationBinary\" has unspecified file name of the installation binary", 1},
        {"no alias", R"(<InstallationBinary Alias="">x.exe</InstallationBinary>)", false,
         "A tag \"InstallationBinary\" has unspecified alias of installation", 1},
        {"elevation", R"(<InstallationBinary Alias="sub" WithElevatedPrivileges="1">x.exe</InstallationBinary>)", false,
         "An embedded installation could not be with elevated privileges if the host installer is without privileges",
         1},
        {"same alias twice", R"(<InstallationBinary Alias="sub">again.exe</InstallationBinary>)", false, nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = package_test::writePackage(dir, std::string(c.name) + ".bin", nestedPackages(c.extra));
        EmbeddingInstaller host;
        host.elevated = c.hostElevated;
        bindPackage(host, path, 0);
        ErrorChain err;
        host.initEmbeddedInstallations(err);
        EXPECT_EQ(host.embeddedInstallers.count, c.kept);
        if (!c.expected) {
            EXPECT_FALSE(err) << err.toString().c_str();
            // The host's variables know only the first child of an alias.
            EXPECT_TRUE(host.console.contains("already embedded"));
            continue;
        }
        ASSERT_TRUE(err);
        EXPECT_EQ(err.code(), -1);
        const ErrorRecord* newest = err.newest();
        EXPECT_STREQ(newest->origin, "Installer::initEmbeddedInstallations");
        EXPECT_NE(std::string(err.toString().c_str()).find(c.expected), std::string::npos) << err.toString().c_str();
    }
}

TEST(EmbeddedInstallations, ElevationFollowsTheHostUnlessACondition) {
    TempDir dir;
    struct Case {
        const char* attribute;
        bool hostElevated;
        bool childElevated;
    };
    const Case cases[] = {
        {"", true, true},
        {"", false, false},
        {R"( WithElevatedPrivileges="")", true, true},
        {R"( WithElevatedPrivileges="0")", true, false},
        {R"( WithElevatedPrivileges="1")", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        const pkgwriter::PackageLayout sub = packageOf("sub", "");
        const pkgwriter::PackageLayout host = packageOf(
            "host", std::string("<InstallationBinary Alias=\"sub\"") + c.attribute + ">sub.exe</InstallationBinary>",
            {{"sub", package_test::build(sub)}});
        const std::string path = package_test::writePackage(dir, "setup" + std::to_string(n++) + ".bin", host);
        EmbeddingInstaller installer;
        installer.elevated = c.hostElevated;
        bindPackage(installer, path, 0);
        ErrorChain err;
        ASSERT_FALSE(installer.initEmbeddedInstallations(err)) << err.toString().c_str();
        ASSERT_EQ(installer.embeddedInstallers.count, 1);
        EXPECT_EQ(installer.embeddedInstallers[0]->isElevated(), c.childElevated);
    }
}

TEST(EmbeddedInstallations, AFailingChildIsReportedAndNotKept) {
    TempDir dir;
    // The child's package has no description.
    pkgwriter::PackageLayout broken;
    broken.blob1.files.push_back(package_test::file("readme.txt", package_test::text("no description")));
    const pkgwriter::PackageLayout host =
        packageOf("host", R"(<InstallationBinary Alias="sub">sub.exe</InstallationBinary>)",
                  {{"sub", package_test::build(broken)}});
    const std::string path = package_test::writePackage(dir, "setup.bin", host);
    EmbeddingInstaller installer;
    bindPackage(installer, path, 0);
    ErrorChain err;
    installer.initEmbeddedInstallations(err);
    ASSERT_TRUE(err);
    EXPECT_NE(std::string(err.toString().c_str())
                  .find("Error occurred during initialization of embedded installation \"sub\""),
              std::string::npos)
        << err.toString().c_str();
    EXPECT_EQ(installer.embeddedInstallers.count, 0);
    char value[8];
    EXPECT_EQ(installer.variables.getValue("sub/X", value, sizeof value), kVariableUndefined);
}

TEST(EmbeddedInstallations, AChildBeyondTwoGibibytesIsAnErrorNotACutOffset) {
    TempDir dir;
    const std::string path = dir.file("setup.bin");
    // The host starts just below 2 GiB (a hole before it), so the package
    // nested in its child starts above.
    const int32_t offset = INT32_MAX - 4096;
    ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(nestedPackages()), offset));
    EmbeddingInstaller host;
    bindPackage(host, path, offset);
    ErrorChain err;
    host.initEmbeddedInstallations(err);
    ASSERT_TRUE(err);
    // The package reader refuses the grandchild's entry; the child that
    // would hold it is not kept.
    EXPECT_NE(std::string(err.toString().c_str()).find("2 GiB"), std::string::npos) << err.toString().c_str();
    EXPECT_EQ(host.embeddedInstallers.count, 0);
}

}  // namespace

namespace {

TEST(EmbeddedInstallations, AnEntryOffsetThatDoesNotFitThirtyTwoBitsIsRefused) {
    TempDir dir;
    const std::string path = package_test::writePackage(dir, "setup.bin", nestedPackages());
    EmbeddingInstaller host;
    bindPackage(host, path, 0);
    InstallationEntry entry{};
    std::strcpy(entry.record.alias, "sub");
    for (const int64_t position : {int64_t(INT32_MAX) - 10, int64_t(-1)}) {
        SCOPED_TRACE(position);
        entry.payloadPosition = position;
        Installer* child = new EmbeddingInstaller;
        ErrorChain err;
        host.commonInitEmbeddedInstaller(err, child, entry);
        ASSERT_TRUE(err);
        EXPECT_NE(std::string(err.toString().c_str()).find("does not start within the first 2 GiB"), std::string::npos)
            << err.toString().c_str();
        ASSERT_NE(child, nullptr) << "a refused child stays with its creator";
        EXPECT_EQ(child->packageFile[0], 0) << "never opened at a cut offset";
        delete child;
    }
    EXPECT_EQ(host.embeddedInstallers.count, 0);
}

}  // namespace
