// Firewall exceptions for programs and ports, in the platform's firewall
// rule store. A stopped firewall service is a warning the installation
// carries on past; every other failure is an error. Removing an exception
// that is not there is done, quietly: the uninstallation wants it gone, and
// it is gone when a run was interrupted after recording it but before
// adding it, when its undo runs a second time, or when someone else took it
// out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/log_console.h"
#include "installer/core/action_log.h"
#include "installer/windows/system_operations.h"
#include "platform/firewall.h"

namespace fw = platform::firewall;

using platform::ErrorCode;
namespace err = platform::err;

namespace {

// A failure of the rule store itself: the system's code goes with it, so
// that the failure line can say why.
class StoreFailure : public GenericError {
public:
    StoreFailure(ErrorCode failed, const std::string& text) : GenericError("%s", text.c_str()), code(failed) {}
    ErrorCode code;
};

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
        if (e.failed())
            throw StoreFailure(e, "Getting Authorized Applications failed! Error(" + std::to_string(e.value()) + ")");
        return rule.enabled;
    }

    void addApplication(const char* path, const char* name) {
        if (!path || !name) throw GenericError("Invalid input arguments - FirewallOperations::addApplication()");
        if (appIsEnabled(path)) return;
        const ErrorCode e = fw::addApplication({path, name, true});
        if (e.failed()) throw StoreFailure(e, std::string("Adding the application ") + name + " failed!");
    }

    void removeApplication(const char* path) {
        if (!path) throw GenericError("Invalid input arguments - FirewallOperations::removeApplication()");
        const ErrorCode e = fw::removeApplication(path);
        if (e.failed() && e != err::FileNotFound) throw StoreFailure(e, std::string("Removing application ") + path);
    }

    void addPort(int port, int bits, const char* name) {
        if (!name) throw GenericError("Invalid input arguments - FirewallOperations::addPort()");
        int protocol = toNetFwProtocol(bits);
        fw::PortRule existing;
        ErrorCode e = fw::findPort(port, protocol, &existing);
        if (e == err::Success && existing.enabled) return;
        if (e.failed() && e != err::FileNotFound)
            throw StoreFailure(e, "Getting Globally opened ports failed! Error(" + std::to_string(e.value()) + ")");
        if ((e = fw::addPort({port, protocol, name, true})).failed())
            throw StoreFailure(
                e, "Adding the port " + std::to_string(port) + " failed! Error(" + std::to_string(e.value()) + ")");
    }

    void removePort(int port, int bits) {
        const ErrorCode e = fw::removePort(port, toNetFwProtocol(bits));
        if (e.failed() && e != err::FileNotFound)
            throw StoreFailure(e,
                               "Removing port " + std::to_string(port) + "! Error (" + std::to_string(e.value()) + ")");
    }

    static int toNetFwProtocol(int bits) {
        if ((bits & 0xFF) == 3) return fw::kProtocolAny;
        if (bits & 1) return fw::kProtocolTcp;
        if (bits & 2) return fw::kProtocolUdp;
        throw GenericError("Invalid firewall protocol or none specified!");
    }
};

}  // namespace

namespace {

// Runs one operation: 0 done, 1 a warning (the service is off), 2 an
// error, whose reason goes to *failure (may be null): the system's for a
// failure of the store, else the text of the refusal.
template <typename Body>
int guarded(PConsole* log, std::string* failure, const char* what, Body body) {
    try {
        body();
        return 0;
    } catch (const NonFatalError& e) {
        if (log) log->Printf("WARNING: (Firewall %s) %s", what, e.message());
        return 1;
    } catch (const StoreFailure& e) {
        if (log) log->Printf("ERROR: (Firewall %s) %s", what, e.message());
        if (failure) *failure = systemReason(uint32_t(e.code));
        return 2;
    } catch (const GenericError& e) {
        if (log) log->Printf("ERROR: (Firewall %s) %s", what, e.message());
        if (failure) *failure = e.message();
        return 2;
    }
}

}  // namespace

int SystemOperations::addFirewallApplication(const char* imagePath, const char* ruleName, bool* existed) {
    if (!imagePath || !ruleName) return 2;
    if (existed) *existed = false;
    return guarded(log, failure, "App", [&] {
        FirewallOperations ops;
        if (existed) *existed = fw::findApplication(imagePath, nullptr) == err::Success;
        ops.addApplication(imagePath, ruleName);
    });
}

int SystemOperations::removeFirewallApplication(const char* imagePath) {
    if (!imagePath) return 2;
    return guarded(log, failure, "App", [&] {
        FirewallOperations ops;
        ops.removeApplication(imagePath);
    });
}

int SystemOperations::addFirewallPort(const FirewallPortRule& rule, bool* existed) {
    if (existed) *existed = false;
    const std::string& name = rule.name;
    return guarded(log, failure, "Port", [&] {
        FirewallOperations ops;
        if (!(rule.protocols & 3)) FirewallOperations::toNetFwProtocol(0);  // throws: no protocol
        const bool both = (rule.protocols & 3) == 3;
        for (int bit : {1, 2}) {
            if (!(rule.protocols & bit)) continue;
            if (existed && fw::findPort(rule.port, FirewallOperations::toNetFwProtocol(bit), nullptr) == err::Success)
                *existed = true;
            std::string ruleName = both ? name + (bit == 1 ? " TCP" : " UDP") : name;
            ops.addPort(rule.port, bit, ruleName.c_str());
        }
    });
}

int SystemOperations::removeFirewallPort(const char* entry) {
    if (!entry) return 2;
    int selected = 0;
    int result = guarded(log, failure, "Port", [&] {
        // port TAB protocols TAB name (the name takes the rest).
        const std::vector<std::string> fields = splitFields(entry, 3);
        if (fields.size() < 3 || fields[1].empty() || fields[2].empty())
            throw GenericError("Invalid firewall port action log entry: \"%s\"", entry);
        const std::string& portText = fields[0];
        const std::string& protocols = fields[1];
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
    if (result == 0 && !selected) {
        if (failure) *failure = "the record names no protocol";
        return 2;
    }
    return result;
}
