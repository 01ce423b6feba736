/*
 * Builds a fake sysfs tree below a temporary state directory, points the sysfs root setting at it
 * and compares what listUsbDevices returns with the entries that have two readable ids. The
 * remaining entries are each spoiled in one way, so parsing and filtering are covered by a single
 * listing. The setting is then moved to a folder that does not exist, where the answer has to be
 * an empty list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "platform/state_dir.h"
#include "platform/usb_devices.h"
#include "temp_state.h"

using namespace platform;

namespace {

void writeFile(const std::string& path, const std::string& content) {
    // An ofstream creates the file but not its folders.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << content;
}

TEST(UsbDevices, ReadsTheFakeTree) {
    TempState state;
    const std::string devices = state.root() + "/sys/bus/usb/devices/";
    struct Entry {
        const char* name;
        const char* vendor;  // null: no file
        const char* product;
    };
    const Entry entries[] = {
        {"usb1", "1d6b\n", "0002\n"},
        {"1-1", "046D\n", "c52b\n"},     // upper-case digits are read too
        {"1-1:1.0", nullptr, nullptr},  // an interface: no ids
        {"1-2", "12345\n", "0001\n"},    // too long
        {"1-3", "zz00\n", "0001\n"},     // not hexadecimal
        {"1-4", "0403", "6001"},         // no line end
        {"1-5", "0403\n", nullptr},      // product missing
    };
    for (const Entry& e : entries) {
        std::filesystem::create_directories(devices + e.name);
        if (e.vendor) writeFile(devices + e.name + "/idVendor", e.vendor);
        if (e.product) writeFile(devices + e.name + "/idProduct", e.product);
    }
    // A FIFO in place of a file does not hang the reader.
    std::filesystem::create_directories(devices + "1-6");
    ::mkfifo((devices + "1-6/idVendor").c_str(), 0600);
    // This id is valid, so only the FIFO can keep 1-6 out of the list.
    writeFile(devices + "1-6/idProduct", "0001\n");

    ASSERT_EQ(setSetting(kSysfsRootSetting, state.root() + "/sys/"), err::Success);
    std::vector<UsbDevice> found = listUsbDevices();
    // Eight folders exist and five drop out: 1-1:1.0, 1-2, 1-3, 1-5 and 1-6. The rest are expected
    // in name order, so usb1, created first, comes last.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "1-1");
    EXPECT_EQ(found[0].vendorId, 0x046D);
    EXPECT_EQ(found[0].productId, 0xC52B);
    EXPECT_EQ(found[1].name, "1-4");
    EXPECT_EQ(found[1].vendorId, 0x0403);
    EXPECT_EQ(found[1].productId, 0x6001);
    EXPECT_EQ(found[2].name, "usb1");

    ASSERT_EQ(setSetting(kSysfsRootSetting, state.root() + "/missing"), err::Success);
    EXPECT_TRUE(listUsbDevices().empty());
}

}  // namespace
