// The removal note when the registration does not go. A note that took
// over what an earlier removal left is the only thing that names those
// leftovers: when this removal cannot remove the registration, the note
// stays, and the registered command, run again once the cause is mended,
// removes them with the rest.
#include <gtest/gtest.h>

#include "common/md5.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

constexpr const char* kKeptNoteRegistration = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";

// Where the product's removal note lies: named by the MD5 of its name in
// lower case, among the lock files.
std::string keptNotePath(const std::string& stateRoot, const std::string& lowerName) {
    uint8_t digest[16];
    Md5(lowerName.data(), int(lowerName.size()), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    for (uint8_t b : digest) key += {kHex[b >> 4], kHex[b & 15]};
    return stateRoot + "/state/locks/" + key + ".removal";
}

// A key below the registration: the registration (a key with a sub-key)
// cannot be deleted while it is there.
void blockDemoRegistration(bool block) {
    namespace reg = platform::registry;
    const std::string sub = std::string(kKeptNoteRegistration) + "\\Blocker";
    if (block) {
        reg::KeyHandle* key = nullptr;
        ASSERT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), sub, reg::access::Write, &key), 0);
        reg::closeKey(key);
    } else {
        reg::KeyHandle* parent = nullptr;
        ASSERT_EQ(reg::openKey(reg::rootKey(reg::Root::LocalMachine), kKeptNoteRegistration, reg::access::Write, &parent),
                  0);
        ASSERT_EQ(reg::deleteKey(parent, "Blocker"), 0);
        reg::closeKey(parent);
    }
}

TEST_F(InstallRunTest, TheNoteThatTookOverAnEarlierOneStaysWhenTheRegistrationCannotGo) {
    prepare();
    const auto before = snapshot(sandbox);
    ASSERT_EQ(registeredRun("<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>",
                            {package_test::file("tool", text(kScript))}),
              0);
    ASSERT_TRUE(registered());

    // What an earlier removal of the product left, named by its note only.
    const std::string leftover = at("old/leftover.txt");
    writeText(leftover, "left by an earlier removal\n");
    const std::string note = keptNotePath(state.root(), "demo");
    writeText(note, "PROTECTED\tDemo\nFILE\t" + leftover + "\n");

    blockDemoRegistration(true);
    RecordingUI ui;
    std::string log;
    EXPECT_NE(uninstallRun(ui, &log), 0) << log;
    EXPECT_TRUE(registered());
    ASSERT_TRUE(fs::exists(note)) << "the note that took over the earlier one is kept\n" << log;
    EXPECT_NE(readText(note).find(leftover), std::string::npos) << readText(note);

    // Mended, the registered command removes the earlier leftovers as well.
    blockDemoRegistration(false);
    EXPECT_EQ(uninstall(), 0);
    EXPECT_FALSE(registered());
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(fs::exists(note));
    std::error_code ec;
    fs::remove(at("old"), ec);
    EXPECT_EQ(snapshot(sandbox), before);
}

// An earlier note that cannot be read (here: larger than any note) names
// what is not known: it is not written over. The registration stays, the
// line says why, and once the note is dealt with the registered command
// removes the product.
TEST_F(InstallRunTest, AnEarlierNoteThatCannotBeReadIsNeverWrittenOver) {
    prepare();
    const auto before = snapshot(sandbox);
    ASSERT_EQ(registeredRun("<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>",
                            {package_test::file("tool", text(kScript))}),
              0);
    ASSERT_TRUE(registered());
    const std::string note = keptNotePath(state.root(), "demo");
    writeText(note, "PROTECTED\tDemo\n");
    fs::resize_file(note, std::uintmax_t(65) << 20);  // sparse: no disk space
    RecordingUI ui;
    std::string log;
    EXPECT_NE(uninstallRun(ui, &log), 0) << log;
    for (const std::string& line : ui.journal->details) log += "detail: " + line + "\n";
    EXPECT_TRUE(registered()) << log;
    EXPECT_NE(log.find("FAILED to note what is left to remove in " + note +
                       ": the note an earlier removal left there cannot be read; it is kept"),
              std::string::npos)
        << log;
    EXPECT_EQ(fs::file_size(note), std::uintmax_t(65) << 20) << "the note is kept as it was";

    fs::remove(note);
    EXPECT_EQ(uninstall(), 0);
    EXPECT_FALSE(registered());
    EXPECT_EQ(snapshot(sandbox), before);
}

}  // namespace
