/*
 * Builds packages in memory, a host with two embedded ones, and checks which children the host
 * creates and with what settings. For each case the host is written to a file and taken through
 * `init`, `loadRemainingPackageData` and `initialize`, the steps that come before
 * `initEmbeddedInstallations`. That last call fills `embeddedInstallers` or reports through the
 * error chain.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/installer_core/package_test_support.h"
#include "tests/platform/temp_state.h"
#include "wini_support.h"

namespace {

using wini_test::TestWini;

// The description has to be named "install.xml" in the first blob; `children` are whole packages
// already built, each with the alias the host's XML refers to.
pkgwriter::PackageLayout packageOf(const std::string& xml, std::vector<pkgwriter::EmbeddedPackage> children = {}) {
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", package_test::text(xml)));
    layout.installations = std::move(children);
    return layout;
}

// Children of a Wini are Wini objects with the host's option values and
// their own elevated flag; a child whose initialisation fails is not kept.
TEST(WiniEmbedded, ChildrenCarryTheOptionsAndTheirOwnElevation) {
    // Initialising a child looks for its previous installations and takes
    // the product's lock: both in the test's own state directory.
    TempState state;
    package_test::TempDir dir;
    const std::string path = dir.file("setup.bin");
    const pkgwriter::PackageLayout good = packageOf(
        "<NordaGroupInstallation><ProductDesc><Fullname>sub</Fullname></ProductDesc><DefValues/>"
        "</NordaGroupInstallation>");
    // No ProductDesc, which is what makes this child's initialisation fail.
    const pkgwriter::PackageLayout broken = packageOf("<NordaGroupInstallation></NordaGroupInstallation>");
    struct Case {
        const char* binary;
        bool initialised;
        bool childElevated;
    };
    // Elevation is on unless the attribute turns it off: "0" gives a child that is not elevated, a
    // missing attribute one that is.
    const Case cases[] = {
        {R"(<InstallationBinary Alias="sub" WithElevatedPrivileges="0">sub.exe</InstallationBinary>)", true, false},
        {R"(<InstallationBinary Alias="sub">sub.exe</InstallationBinary>)", true, true},
        {R"(<InstallationBinary Alias="bad">bad.exe</InstallationBinary>)", false, false},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<NordaGroupInstallation><ProductDesc><Fullname>host</Fullname>") +
                                "</ProductDesc><Dialogs/><DefValues/>" + c.binary + "</NordaGroupInstallation>";
        // Both children are packed every time, and the one InstallationBinary element chooses by
        // alias; hence one child at most, not two.
        const pkgwriter::PackageLayout host =
            packageOf(xml, {{"sub", package_test::build(good)}, {"bad", package_test::build(broken)}});
        ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(host), 0));
        // The 2 differs from the other options, so a child that got them in the wrong order would
        // show it in `debugOption`.
        TestWini wini(2, 1, 1, true);
        ErrorChain err;
        ASSERT_FALSE(wini.init(err, path.c_str(), 0, 0)) << err.toString().c_str();
        ASSERT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
        ASSERT_EQ(wini.initialize(nullptr), 0);
        wini.initEmbeddedInstallations(err);
        EXPECT_EQ(!err, c.initialised) << c.binary << ": " << err.toString().c_str();
        if (!c.initialised) {
            const std::string text = err.toString().c_str();
            EXPECT_NE(text.find("Problem with getting product description"), std::string::npos) << text;
            EXPECT_EQ(wini.embeddedInstallers.count, 0);
            continue;
        }
        ASSERT_EQ(wini.embeddedInstallers.count, 1);
        // The list holds the children by a base type; the options are read from the Wini itself.
        auto* child = dynamic_cast<Wini*>(wini.embeddedInstallers[0]);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->isElevated(), c.childElevated) << c.binary;
        EXPECT_EQ(child->debugOption, 2);
        EXPECT_EQ(child->graphicalOption, 1);
        EXPECT_EQ(child->ignoreErrorsOption, 1);
    }
}

}  // namespace
