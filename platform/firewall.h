// The firewall rule store: the programs allowed through the firewall and the
// ports it keeps open, the two lists the installer adds exceptions to and
// takes them out of again. Linux has no such central list, so it is a store
// in the state directory ("firewall.db", platform/store_database.h), read
// and changed in single transactions like the registry.
//
// The firewall "service" reports itself running, so exceptions are added
// and logged as on a machine whose firewall is on. The setting
// "firewall.service" = "off" stops it: every call then fails with
// ServiceNotActive, the path on which an installation carries on without
// its exceptions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace platform::firewall {

// Protocol numbers of a port rule.
inline constexpr int kProtocolTcp = 6;
inline constexpr int kProtocolUdp = 17;
inline constexpr int kProtocolAny = 256;

// The code every call returns while the service is off.
inline constexpr ErrorCode ServiceNotActive = 1062;

struct ApplicationRule {
    std::string imagePath;  // compared exactly
    std::string name;
    bool enabled = true;
};

struct PortRule {
    int port = 0;
    int protocol = kProtocolTcp;
    std::string name;
    bool enabled = true;
};

// False while the setting "firewall.service" is "off".
bool serviceRunning();

// The rule of a program: FileNotFound when there is none.
ErrorCode findApplication(std::string_view imagePath, ApplicationRule* out);
// Adds the rule, or replaces the one of the same image path.
ErrorCode addApplication(const ApplicationRule& rule);
// FileNotFound when there is no such rule.
ErrorCode removeApplication(std::string_view imagePath);

// The rule of a port and protocol: FileNotFound when there is none.
ErrorCode findPort(int port, int protocol, PortRule* out);
// Adds the rule, or replaces the one of the same port and protocol.
// InvalidParameter for a port outside 0..65535 or an unknown protocol.
ErrorCode addPort(const PortRule& rule);
ErrorCode removePort(int port, int protocol);

// Every rule, programs by image path, ports by port and protocol. These
// work with the service off too: they are for looking at the store.
ErrorCode listApplications(std::vector<ApplicationRule>* out);
ErrorCode listPorts(std::vector<PortRule>* out);

// Opens and reads the rules' store as a change would, when it has a file
// (store::Store::check): a damaged store is the failure.
ErrorCode checkStoreFile();

}  // namespace platform::firewall
