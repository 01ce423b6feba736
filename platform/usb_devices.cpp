/*
 * Walks one sysfs folder and turns each entry whose two id files both parse into a device, then
 * sorts the result by name. The walk hands full paths to a small reader that opens, checks and
 * parses one file at a time, so a bad file costs just its own entry. A folder that cannot be
 * opened gives an empty list, not an error.
 */
#include "platform/usb_devices.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/state_dir.h"

namespace platform {

namespace {

// A 16-bit id written as four hexadecimal digits and an optional line end.
bool readId(const std::string& path, std::uint16_t* id) {
    // Non-blocking, so a FIFO planted in a fake tree cannot hang the read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    // Larger than the five bytes a valid file can hold, so longer content gives n above 5 and is
    // refused instead of being cut to four digits.
    char buffer[8];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do {
            n = ::read(fd, buffer, sizeof buffer);
        } while (n < 0 && errno == EINTR);
    }
    ::close(fd);
    if (n < 4 || n > 5) return false;
    if (n == 5 && buffer[4] != '\n') return false;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        char c = buffer[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else return false;
        // "1d6b" goes 1, 29, 470, 7531, which is 0x1d6b.
        value = value * 16 + digit;
    }
    *id = std::uint16_t(value);
    return true;
}

}  // namespace

std::vector<UsbDevice> listUsbDevices() {
    std::vector<UsbDevice> devices;
    std::string root = setting(kSysfsRootSetting).value_or("/sys");
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const std::string folder = root + "/bus/usb/devices";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return devices;
    while (struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        UsbDevice device;
        device.name = name;
        const std::string base = folder + "/" + name + "/";
        if (!readId(base + "idVendor", &device.vendorId) || !readId(base + "idProduct", &device.productId)) continue;
        devices.push_back(std::move(device));
    }
    ::closedir(dir);
    // readdir promises no order. Names compare as text, so "1-10" comes before "1-2".
    std::sort(devices.begin(), devices.end(), [](const UsbDevice& a, const UsbDevice& b) { return a.name < b.name; });
    return devices;
}

}  // namespace platform
