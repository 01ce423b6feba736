// The USB devices attached to the machine.
//
// Read from sysfs: every device folder under <root>/bus/usb/devices that
// has an "idVendor" and an "idProduct" file (interfaces and other entries
// have none). The root is "/sys" unless the state directory's setting
// "sysfs.root" names another folder, so tests describe devices with a
// small folder tree. The files are read as untrusted text: a few bytes at
// most, four hexadecimal digits each, anything else skips the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The setting that moves the sysfs root.
inline constexpr const char* kSysfsRootSetting = "sysfs.root";

struct UsbDevice {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string name;  // the device's folder name ("1-1.2")
};

// Every attached device, in the order of their folder names.
std::vector<UsbDevice> listUsbDevices();

}  // namespace platform
