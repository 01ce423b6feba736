// An INI key an installation changes gets back, at its uninstallation, the
// value the user had, byte for byte, however long it is; so do the names
// of long sections, keys and file paths. What the logs cannot carry whole
// is refused before the file is touched, never saved or given back cut.
#include <gtest/gtest.h>

#include <string>

#include "installer/core/action_log.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

// `length` bytes of a text with characters an INI value may hold ('=',
// ';', blanks inside; the user's also '[' and ']', which a description
// would expand), ending in a letter.
std::string valueOf(size_t length, char tag, const std::string& pattern = "abc=DEF;0123 [x]~") {
    std::string out;
    for (size_t i = 0; out.size() < length; ++i) out += pattern[i % pattern.size()];
    out.resize(length);
    if (!out.empty()) out.back() = tag;
    return out;
}

// A name of `length` bytes that the description and the file both carry
// as written.
std::string nameOf(size_t length, char tag) { return std::string(length, tag); }

TEST_F(InstallRunTest, AUsersIniValueOfAnyLengthIsGivenBackWholeOrTheChangeIsRefused) {
    struct Case {
        const char* label;
        size_t presentLength;  // the user's value of the key the product sets
        size_t newLength;      // what the product writes there
        size_t sectionLength;
        size_t keyLength;
        size_t pathLength;  // of the INI file; 0: a short one
        const char* refusal;  // in the install's log or detail lines; null: the change is made
    };
    constexpr size_t kAbsent = size_t(-1);  // the file has no such key
    const Case cases[] = {
        {"511-byte value", 511, 3, 1, 1, 0, nullptr},
        {"512-byte value", 512, 3, 1, 1, 0, nullptr},
        {"600-byte value", 600, 3, 1, 1, 0, nullptr},
        {"several thousand bytes", 7000, 3, 1, 1, 0, nullptr},
        {"a long value over a long one", 600, 1559, 1, 1, 0, nullptr},
        {"longest section and key", 600, 1559, 511, 511, 0, nullptr},
        {"longest path, section and key", 5000, 1559, 511, 511, 1559, nullptr},
        {"a new key, longest texts", kAbsent, 1559, 511, 511, 1559, nullptr},
        {"a value the log cannot carry", ActionLogFormat::kMaxLineBytes, 3, 1, 1, 0,
         "the value it replaces is 1048576 bytes long, and its record would be a line of"},
        {"section over 511", 600, 3, 512, 1, 0, "ERROR: The INI section is too long after expansion"},
        {"key over 511", 600, 3, 1, 600, 0, "ERROR: The INI key is too long after expansion"},
        {"path over 1559", 600, 3, 1, 1, 1560, "ERROR: The INI file name is too long after expansion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        fs::create_directories(sandbox);
        std::string file = at("etc/app.ini");
        if (c.pathLength) {
            // Folders of 200 bytes, then a name that makes up the length.
            std::string folder = at("etc");
            while (folder.size() + 1 + 200 + 1 + 10 <= c.pathLength) folder += "/" + std::string(200, 'd');
            file = folder + "/" + std::string(c.pathLength - folder.size() - 1 - 4, 'f') + ".ini";
            ASSERT_EQ(file.size(), c.pathLength);
        }
        fs::create_directories(fs::path(file).parent_path());
        const std::string section = nameOf(c.sectionLength, 'S'), key = nameOf(c.keyLength, 'k');
        // The user's file, with long names of its own elsewhere.
        const std::string present =
            c.presentLength == kAbsent ? "" : key + "=" + valueOf(c.presentLength, 'z') + "\n";
        const std::string original = "; the user's settings\n[" + nameOf(700, 'L') + "]\n" + nameOf(800, 'n') + "=" +
                                     valueOf(900, 'q') + "\n[" + section + "]\na=1\n" + present + "z=2\n[T]\nm=3\n";
        writeText(file, original);
        const std::string value = valueOf(c.newLength, 'w', "abc=DEF;0123 ~");
        installationExtra = "<IniFiles><Add FileName=\"" + file + "\" Section=\"" + section + "\" Key=\"" + key +
                            "\">" + value + "</Add></IniFiles>";
        TestWini wini;
        open(wini, "", {});
        RecordingUI ui;
        const int installed = wini.install(&ui);
        if (c.refusal) {
            std::string said = logText(wini);
            for (const std::string& line : ui.journal->details) said += line + "\n";
            EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
            EXPECT_NE(said.find("ERROR: Updating INI"), std::string::npos) << said;
            EXPECT_NE(installed, 0) << "the run reports the failed step";
            EXPECT_EQ(readText(file), original) << "the refused change leaves the file as it was";
        } else {
            ASSERT_EQ(installed, 0) << logText(wini);
            std::string changed = original;
            const std::string line = key + "=" + value + "\n";
            if (present.empty())
                changed.insert(changed.find("a=1\nz=2\n") + 8, line);  // behind the section's last entry
            else
                changed.replace(changed.find(present), present.size(), line);
            EXPECT_EQ(readText(file), changed);
        }
        EXPECT_EQ(uninstall(), 0);
        EXPECT_TRUE(readText(file) == original) << "the user's file is given back byte for byte";
    }
}

// A product installed over itself: its second run finds its own long value
// and records it whole too, and the uninstallation gives back what the
// user had before the first run, byte for byte.
TEST_F(InstallRunTest, AReinstallOverItselfGivesTheUsersLongIniValueBack) {
    const std::string file = at("etc/app.ini");
    fs::create_directories(at("etc"));
    const std::string original = "[S]\na=1\nk=" + valueOf(3000, 'z') + "\nz=2\n";
    writeText(file, original);
    for (char tag : {'v', 'w'}) {
        SCOPED_TRACE(std::string("run ") + tag);
        const std::string value = valueOf(1559, tag, "abc=DEF;0123 ~");
        installationExtra = "<IniFiles><Add FileName=\"" + file + "\" Section=\"S\" Key=\"k\">" + value +
                            "</Add></IniFiles>";
        ASSERT_EQ(registeredRun("", {}), 0);
        EXPECT_EQ(readText(file), "[S]\na=1\nk=" + value + "\nz=2\n");
    }
    // The first run's record, carried, then the second's of the product's value.
    const std::string log = readText(at("app/uninstall/install.log"));
    const std::string first = "INI\tREPLACE\t" + file + "\tS\tk\t" + valueOf(3000, 'z') + "\r\n";
    const std::string second = "INI\tREPLACE\t" + file + "\tS\tk\t" + valueOf(1559, 'v', "abc=DEF;0123 ~") + "\r\n";
    EXPECT_LT(log.find(first), log.find(second));
    EXPECT_NE(log.find(second), std::string::npos);
    EXPECT_EQ(uninstall(), 0);
    EXPECT_TRUE(readText(file) == original) << "the user's file is given back byte for byte";
}

}  // namespace
