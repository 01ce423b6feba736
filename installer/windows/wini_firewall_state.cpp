// Whether a firewall exception the install run is about to add is there
// already: the run then writes an old-state record before the exception's
// record, so the uninstallation keeps an exception that it did not make.
#include <cstdlib>
#include <string>

#include "common/text_utils.h"
#include "installer/windows/wini.h"
#include "platform/firewall.h"

bool Wini::firewallExceptionExists(const char* fields) {
    if (!fields) return false;
    namespace fw = platform::firewall;
    const std::string text = fields;
    const size_t tab = text.find('\t');
    if (tab == std::string::npos) return false;
    const std::string kind = text.substr(0, tab);
    const std::string rest = text.substr(tab + 1);
    if (kind == "APP") return fw::findApplication(rest, nullptr) == platform::err::Success;
    if (kind != "PORT") return false;
    // port TAB protocols TAB name
    const size_t portEnd = rest.find('\t');
    if (portEnd == std::string::npos) return false;
    uint32_t port = 0;
    if (!parseUIntStrict(port, rest.substr(0, portEnd).c_str(), 10)) return false;
    const size_t protocolsEnd = rest.find('\t', portEnd + 1);
    const std::string protocols = rest.substr(portEnd + 1, protocolsEnd - portEnd - 1);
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
