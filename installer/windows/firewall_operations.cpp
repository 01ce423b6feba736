// Firewall exceptions for programs and ports, in the platform's firewall
// rule store. A stopped firewall service is a warning the installation
// carries on past; every other failure is an error.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/error.h"
#include "common/log_console.h"
#include "installer/windows/system_operations.h"
#include "platform/firewall.h"

namespace fw = platform::firewall;

using platform::ErrorCode;
namespace err = platform::err;

namespace {

// One call's access to the firewall: made with the service checked, so a
// stopped service is found before anything changes.
class FirewallOperations {
public:
    FirewallOperations() {
        if (!fw::serviceRunning())
            throw NonFatalError("CoCreateInstance failed (Firewall service stopped/unaccessible)! Error(%d)",
                                static_cast<int>(fw::ServiceNotActive));
    }

    bool appIsEnabled(const char* path) {
        if (!path) throw GenericError("Invalid input arguments - FirewallOperations::appIsEnabled()");
        fw::ApplicationRule rule;
        ErrorCode e = fw::findApplication(path, &rule);
        if (e == err::FileNotFound) return false;
        if (e) throw GenericError("Getting Authorized Applications failed! Error(%d)", static_cast<int>(e));
        return rule.enabled;
    }

    void addApplication(const char* path, const char* name) {
        if (!path || !name) throw GenericError("Invalid input arguments - FirewallOperations::addApplication()");
        if (appIsEnabled(path)) return;
        if (fw::addApplication({path, name, true})) throw GenericError("Adding the application %s failed!", name);
    }

    void removeApplication(const char* path) {
        if (!path) throw GenericError("Invalid input arguments - FirewallOperations::removeApplication()");
        if (fw::removeApplication(path)) throw GenericError("Removing application %s", path);
    }

    void addPort(int port, int bits, const char* name) {
        if (!name) throw GenericError("Invalid input arguments - FirewallOperations::addPort()");
        int protocol = toNetFwProtocol(bits);
        fw::PortRule existing;
        ErrorCode e = fw::findPort(port, protocol, &existing);
        if (e == err::Success && existing.enabled) return;
        if (e && e != err::FileNotFound)
            throw GenericError("Getting Globally opened ports failed! Error(%d)", static_cast<int>(e));
        if ((e = fw::addPort({port, protocol, name, true})))
            throw GenericError("Adding the port %d failed! Error(%d)", port, static_cast<int>(e));
    }

    void removePort(int port, int bits) {
        if (ErrorCode e = fw::removePort(port, toNetFwProtocol(bits)))
            throw GenericError("Removing port %d! Error (%d)", port, static_cast<int>(e));
    }

    static int toNetFwProtocol(int bits) {
        if ((bits & 0xFF) == 3) return fw::kProtocolAny;
        if (bits & 1) return fw::kProtocolTcp;
        if (bits & 2) return fw::kProtocolUdp;
        throw GenericError("Invalid firewall protocol or none specified!");
    }
};

// The old-state text of a rule the installation replaces, and back.
std::string applicationState(const fw::ApplicationRule& r) {
    return "APP\t" + std::string(r.enabled ? "1" : "0") + "\t" + r.name + "\t" + r.imagePath;
}
std::string portState(const fw::PortRule& r) {
    return "PORT\t" + std::to_string(r.port) + "\t" + std::to_string(r.protocol) + "\t" +
           std::string(r.enabled ? "1" : "0") + "\t" + r.name;
}

}  // namespace

namespace {

template <typename Body>
int guarded(PConsole* log, const char* what, Body body) {
    try {
        body();
        return 0;
    } catch (const NonFatalError& e) {
        if (log) log->Printf("WARNING: (Firewall %s) %s", what, e.message());
        return 1;
    } catch (const GenericError& e) {
        if (log) log->Printf("ERROR: (Firewall %s) %s", what, e.message());
        return 2;
    }
}

}  // namespace

int SystemOperations::addFirewallApplication(const char* imagePath, const char* ruleName, std::string* oldState) {
    if (!imagePath || !ruleName) return 2;
    if (oldState) oldState->clear();
    return guarded(log, "App", [&] {
        FirewallOperations ops;
        fw::ApplicationRule before;
        if (oldState && fw::findApplication(imagePath, &before) == err::Success) *oldState = applicationState(before);
        ops.addApplication(imagePath, ruleName);
    });
}

int SystemOperations::removeFirewallApplication(const char* imagePath) {
    if (!imagePath) return 2;
    return guarded(log, "App", [&] {
        FirewallOperations ops;
        ops.removeApplication(imagePath);
    });
}

int SystemOperations::addFirewallPort(const FirewallPortRule& rule, std::string* oldState) {
    if (oldState) oldState->clear();
    char name[sizeof rule.name + 1];
    std::memcpy(name, rule.name, sizeof rule.name);
    name[sizeof rule.name] = 0;
    return guarded(log, "Port", [&] {
        FirewallOperations ops;
        if (!(rule.protocols & 3)) FirewallOperations::toNetFwProtocol(0);  // throws: no protocol
        const bool both = (rule.protocols & 3) == 3;
        for (int bit : {1, 2}) {
            if (!(rule.protocols & bit)) continue;
            fw::PortRule before;
            if (oldState && fw::findPort(rule.port, FirewallOperations::toNetFwProtocol(bit), &before) == err::Success)
                *oldState += (oldState->empty() ? "" : "\n") + portState(before);
            std::string ruleName = both ? std::string(name) + (bit == 1 ? " TCP" : " UDP") : std::string(name);
            ops.addPort(rule.port, bit, ruleName.c_str());
        }
    });
}

int SystemOperations::removeFirewallPort(const char* entry) {
    if (!entry) return 2;
    int selected = 0;
    int result = guarded(log, "Port", [&] {
        const char* tab = std::strchr(entry, '\t');
        const char* tab2 = tab ? std::strchr(tab + 1, '\t') : nullptr;
        if (!tab || !tab2 || tab2 == tab + 1 || !tab2[1])
            throw GenericError("Invalid firewall port action log entry: \"%s\"", entry);
        std::string portText(entry, static_cast<size_t>(tab - entry));
        std::string protocols(tab + 1, static_cast<size_t>(tab2 - tab - 1));
        bool tcp = false, udp = false;
        size_t start = 0;
        while (start <= protocols.size()) {
            size_t end = protocols.find(';', start);
            if (end == std::string::npos) end = protocols.size();
            std::string item = protocols.substr(start, end - start);
            if (item == "TCP")
                tcp = true;
            else if (item == "UDP")
                udp = true;
            else if (log)
                log->Printf("WARNING: Malformed action log entry for firewall port: \"%s\"", protocols.c_str());
            start = end + 1;
        }
        selected = (tcp ? 1 : 0) | (udp ? 2 : 0);
        if (!selected) return;
        FirewallOperations ops;
        int port = std::atoi(portText.c_str());
        if (tcp) ops.removePort(port, 1);
        if (udp) ops.removePort(port, 2);
    });
    if (result == 0 && !selected) return 2;
    return result;
}

int SystemOperations::restoreFirewallRule(const char* oldState) {
    if (!oldState || !*oldState) return 0;
    return guarded(log, "App", [&] {
        FirewallOperations ops;
        std::string all = oldState;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(start, end - start);
            start = end + 1;
            // Split into at most n fields, the last taking the rest.
            auto field = [&line](int n, int count) {
                size_t b = 0;
                for (int i = 0; i < n; ++i) b = line.find('\t', b) + 1;
                size_t e = n == count - 1 ? std::string::npos : line.find('\t', b);
                return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
            };
            if (std::count(line.begin(), line.end(), '\t') < 3) throw GenericError("Invalid firewall rule state");
            if (line.rfind("APP\t", 0) == 0) {
                if (fw::addApplication({field(3, 4), field(2, 4), field(1, 4) == "1"}))
                    throw GenericError("Restoring application %s failed!", field(3, 4).c_str());
            } else if (line.rfind("PORT\t", 0) == 0 && std::count(line.begin(), line.end(), '\t') >= 4) {
                if (fw::addPort({std::atoi(field(1, 5).c_str()), std::atoi(field(2, 5).c_str()), field(4, 5),
                                 field(3, 5) == "1"}))
                    throw GenericError("Restoring port %s failed!", field(1, 5).c_str());
            } else {
                throw GenericError("Invalid firewall rule state");
            }
        }
    });
}
