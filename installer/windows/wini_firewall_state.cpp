// Whether a firewall exception the install run is about to add is there
// already: the run then writes an old-state record before the exception's
// record, so the uninstallation keeps an exception that it did not make.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/windows/wini.h"
#include "platform/firewall.h"

bool Wini::firewallExceptionExists(const char* fields) {
    if (!fields) return false;
    namespace fw = platform::firewall;
    // "APP" TAB the program's path, or "PORT" TAB port TAB protocols TAB name.
    const std::vector<std::string> parts = splitFields(fields, 4);
    if (parts.size() < 2) return false;
    if (parts[0] == "APP") return fw::findApplication(splitFields(fields, 2)[1], nullptr) == platform::err::Success;
    if (parts[0] != "PORT") return false;
    uint32_t port = 0;
    if (!parseUIntStrict(port, parts[1].c_str(), 10)) return false;
    const std::string protocols = parts.size() > 2 ? parts[2] : std::string();
    bool found = false;
    size_t start = 0;
    while (start <= protocols.size()) {
        size_t end = protocols.find(';', start);
        if (end == std::string::npos) end = protocols.size();
        const std::string item = protocols.substr(start, end - start);
        const int protocol = item == "TCP" ? fw::kProtocolTcp : item == "UDP" ? fw::kProtocolUdp : 0;
        if (protocol && fw::findPort(int(port), protocol, nullptr) == platform::err::Success) found = true;
        start = end + 1;
    }
    return found;
}
