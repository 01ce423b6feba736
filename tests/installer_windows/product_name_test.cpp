// A product name is a field of the description like the others: it names
// the product's Uninstall key, its state files and its lock, and stands in
// its UninstallString, so a control byte in it is refused when the
// description is loaded, before anything is changed, with the byte shown
// as a failure line shows it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

TEST_F(InstallRunTest, AProductNameWithAControlByteIsRefusedAtLoad) {
    // The name, as the refusal shows it, and why.
    const std::vector<std::array<std::string, 3>> names = {
        {"Norda\nQQ\nDemo", "Norda<LF>QQ<LF>Demo", "it holds a line break"},
        {"Norda\x01" "Demo", "Norda<0x01>Demo", "it holds the control character 0x01"},
        {"Norda\rDemo", "Norda<CR>Demo", "it holds a carriage return (CR)"},
        {"Norda\x1b" "Demo", "Norda<0x1b>Demo", "it holds the control character 0x1b (escape)"},
        {"Norda\x7f" "Demo", "Norda<0x7f>Demo", "it holds the control character 0x7f (delete)"},
    };
    for (const auto& [name, shown, why] : names) {
        SCOPED_TRACE(shown);
        productName = name;
        TestWini wini;
        int initialized = 0;
        open(wini, "<FN Alias=\"doc\" Dest=\"@/app/doc\">readme.txt</FN>",
             {package_test::file("doc", text("read me"))}, &initialized);
        EXPECT_EQ(initialized, -1);
        EXPECT_EQ(wini.loadRefusal, "The Fullname element's text \"" + shown + "\" cannot name the product: " + why)
            << logText(wini);
        EXPECT_TRUE(fs::is_empty(sandbox)) << "nothing installed";
        // Nothing of the product in the state directory either: no lock
        // taken, no protected copy, no registration.
        EXPECT_FALSE(fs::exists(state.root() + "/state/locks"));
        EXPECT_FALSE(fs::exists(state.root() + "/state/protected"));
        EXPECT_FALSE(registered());
    }
}

}  // namespace
