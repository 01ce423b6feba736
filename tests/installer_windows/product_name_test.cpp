// A product name is a field of the description like the others: it names
// the product's Uninstall key, its state files and its lock, and stands in
// its UninstallString, so a control byte in it is refused when the
// description is loaded, before anything is changed, with the byte shown
// as a failure line shows it.
#include <gtest/gtest.h>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

TEST_F(InstallRunTest, AProductNameWithAControlByteIsRefusedAtLoad) {
    struct Case {
        const char* label;
        const char* name;
        const char* refusal;
    } cases[] = {
        {"line feed", "Norda\nQQ\nDemo",
         "The Fullname element's text \"Norda<LF>QQ<LF>Demo\" cannot name the product: it holds a line break"},
        {"0x01", "Norda\x01" "Demo",
         "The Fullname element's text \"Norda<0x01>Demo\" cannot name the product: it holds the control character 0x01"},
        {"carriage return", "Norda\rDemo",
         "The Fullname element's text \"Norda<CR>Demo\" cannot name the product: it holds a carriage return (CR)"},
        {"escape", "Norda\x1b" "Demo",
         "The Fullname element's text \"Norda<0x1b>Demo\" cannot name the product: it holds the control character "
         "0x1b (escape)"},
        {"delete", "Norda\x7f" "Demo",
         "The Fullname element's text \"Norda<0x7f>Demo\" cannot name the product: it holds the control character "
         "0x7f (delete)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string xml = description(sandbox, "<FN Alias=\"doc\" Dest=\"@/app/doc\">readme.txt</FN>");
        const std::string plain = "<Fullname>Demo</Fullname>";
        ASSERT_NE(xml.find(plain), std::string::npos);
        xml.replace(xml.find(plain), plain.size(), std::string("<Fullname>") + c.name + "</Fullname>");
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        layout.blob1.files.push_back(package_test::file("doc", text("read me")));
        const std::string path = state.root() + "/setup.bin";
        ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        TestWini wini;
        ErrorChain err;
        ASSERT_FALSE(wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
        ASSERT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
        EXPECT_EQ(wini.initialize(nullptr), -1);
        EXPECT_EQ(wini.loadRefusal, c.refusal) << logText(wini);
        EXPECT_TRUE(fs::is_empty(sandbox)) << "nothing installed";
        fs::remove(path);
        // Nothing of the product in the state directory either: no lock
        // taken, no protected copy, no registration.
        EXPECT_FALSE(fs::exists(state.root() + "/state/locks"));
        EXPECT_FALSE(fs::exists(state.root() + "/state/protected"));
        EXPECT_FALSE(registered());
    }
}

}  // namespace
