// Running applications and attached USB devices: whether a program runs
// (by the file name of its executable, optionally from a given folder),
// stopping it, and whether a USB device with given ids is attached.
//
// A folder limits the match by whole path components: "/opt/tools" holds
// "/opt/tools/bin/app" but not "/opt/tools2/app". Letter case is ignored
// in both the name and the folder, as the descriptions that name them were
// written for a system that ignores it.
#include <cstring>
#include <string>
#include <vector>

#include "common/paths.h"
#include "installer/windows/wini.h"
#include "platform/process_list.h"
#include "platform/usb_devices.h"

namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin < path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        if (end > begin) parts.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder as it is compared: separators cleaned up, lower case.
std::string comparedFolder(const char* folder) {
    std::vector<char> buffer(folder, folder + std::strlen(folder) + 1);
    normalizeTypedPath(buffer.data());
    return lowerAscii(buffer.data());
}

// True when the executable lies in the folder or below it: an absolute
// folder must be the leading components of the executable's folder, a
// relative one any run of whole components in it.
bool folderHolds(const std::string& folder, const std::string& executable) {
    std::vector<std::string> wanted = components(folder);
    std::vector<std::string> have = components(lowerAscii(executable));
    if (!have.empty()) have.pop_back();  // the file name
    if (wanted.size() > have.size()) return false;
    const bool absolute = !folder.empty() && folder[0] == '/';
    const size_t lastStart = absolute ? 0 : have.size() - wanted.size();
    for (size_t start = 0; start <= lastStart; ++start) {
        bool all = true;
        for (size_t i = 0; i < wanted.size() && all; ++i) all = have[start + i] == wanted[i];
        if (all) return true;
    }
    return false;
}

}  // namespace

// The processes whose executable matches, in id order; a mismatch of the
// folder alone is logged.
std::vector<platform::RunningProcess> Wini::matchingProcesses(const char* processName, const char* directory) {
    std::vector<platform::RunningProcess> matches;
    if (!processName || !*processName) return matches;
    const std::string name = lowerAscii(processName);
    const bool limited = directory && *directory;
    const std::string folder = limited ? comparedFolder(directory) : std::string();
    for (platform::RunningProcess& process : platform::listProcesses()) {
        if (lowerAscii(baseName(process.executable)) != name) continue;
        if (limited && !folder.empty() && !folderHolds(folder, process.executable)) {
            log("App \"%s\" running in separate dir: \"%s\" - searched: \"%s\"", processName,
                lowerAscii(process.executable).c_str(), folder.c_str());
            continue;
        }
        matches.push_back(std::move(process));
    }
    return matches;
}

bool Wini::isAppRunning(const char* processName, const char* directory) {
    return !matchingProcesses(processName, directory).empty();
}

int Wini::stopApplication(const char* processName, bool asService, const char* directory) {
    const platform::ProcessId self = platform::currentProcessId();
    for (const platform::RunningProcess& process : matchingProcesses(processName, directory)) {
        // Stopping the installer itself would leave its work half done.
        if (process.id == self) continue;
        if (asService) {
            // The program's own stop request, awaited; its result does not
            // matter, the process is ended below either way.
            ErrorChain ignored;
            runProgram(ignored, process.executable.c_str(), "-stop", RunProgramFlags::Asynchronous, nullptr, nullptr,
                       100, nullptr, nullptr);
        }
        const platform::ErrorCode stopped = platform::stopProcess(process.id, process.executable, stopWaitMs);
        // A service that ended on its own stop request counts as stopped.
        if (stopped == platform::err::Success || (asService && stopped == platform::err::NotFound)) return 1;
    }
    return 0;
}

bool Wini::isUsbDeviceAttached(uint16_t vendorId, uint16_t productId) {
    for (const platform::UsbDevice& device : platform::listUsbDevices())
        if (device.vendorId == vendorId && device.productId == productId) return true;
    return false;
}
