// Reading the registry: a key holder that opens sub-keys with a chosen
// access and view, a value record filled by one read, conversions of a value
// to text or number; and, on top of it, the user's system proxy
// configuration, read once and cached.
//
// The installer's own registry actions (writing keys and values during an
// installation) do not go through here.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/error.h"
#include "common/strings.h"
#include "platform/registry.h"

namespace TUtils {

// Open flags of RegistryKey::open.
enum RegistryOpenFlags {
    kRegistryRead = 1,    // read access
    kRegistryWrite = 2,   // write access
    kRegistry32Bit = 4,   // the 32-bit view of the registry
};

// The access rights that a combination of open flags asks for: read, write
// or both, plus the 32-bit view when asked. Neither read nor write asks for
// no rights (only the view, if set).
uint32_t registryAccessForFlags(int flags);

class RegistryKey {
public:
    // Empty: holds nothing.
    RegistryKey() noexcept = default;
    // Wraps a predefined root key, which the holder never closes.
    explicit RegistryKey(platform::registry::Root root) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() { close(); }

    // Opens a sub-key of `base` (a wrapped root or a holder with an open key)
    // into this holder with the access of `flags`. A key held before is
    // closed first. Errors: -1 for a null or empty sub-key, -2 for a base
    // that holds nothing usable, else the system status of the open.
    ErrorChain open(const RegistryKey& base, const char* subKey, int flags);

    // Closes the key when this holder opened it; a wrapped root stays.
    void close() noexcept;

    bool isRootKey = false;
    int openFlags = 0;  // the flags of the key this holder opened; 0 when none
    platform::registry::KeyHandle* key = nullptr;
};

// One value as read from the registry.
struct RegistryValue {
    RegistryValue() noexcept = default;
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;
    ~RegistryValue();

    // The value as UTF-8 text: 0 done; 1 when the type is neither text nor
    // expandable text; 2 when no data was read; 3 when the environment
    // references of an expandable text could not be expanded.
    int asText(RefString* out) const;
    // 0 with the number of a 32-bit number value, 1 for any other type.
    int asDword(uint32_t* out) const;

    uint32_t type = 0;  // the registry type of the value last read
    uint32_t size = 0;  // its size in bytes as stored
    uint64_t numberValue = 0;  // data of a 32-bit or 64-bit number value
    // Data of every other type (memAlloc). Texts are followed by two extra
    // zero bytes, so the UTF-16 text is always terminated.
    uint8_t* data = nullptr;
};

// Reads one value of a key opened for reading. Errors: -1 "Invalid registry
// key" for a holder without an open key with the read flag (a wrapped root
// does not qualify), else the system status of the query or of the read.
// A 32-bit or 64-bit number stored with more than 8 bytes does not fit its
// field and fails the read with "more data" (234).
ErrorChain readRegistryValue(const RegistryKey& key, const char* valueName, RegistryValue* value);

}  // namespace TUtils

// The user's proxy configuration.
struct ProxySettings {
    ProxySettings() noexcept = default;
    ProxySettings(const ProxySettings&) = delete;
    ProxySettings& operator=(const ProxySettings&) = delete;
    ~ProxySettings();

    // Empties every field.
    void clear();

    bool enabled = false;
    RefString httpProxy;   // "http://host:port"; empty when not configured
    RefString httpsProxy;
    RefString ftpProxy;
    RefString bypassText;  // the bypass list as configured
    Table<RefString> bypassList;
};

// Fills `out` from the cached system proxy configuration, reading it first
// when nothing is cached yet or when `refresh` is set.
//
// The configuration is the Internet Settings key of the current user
// ("ProxyEnable", "ProxyServer", "ProxyOverride") when that key holds a
// "ProxyEnable" value; when the key or that value does not exist, it is the
// proxy variables of the environment (http_proxy, https_proxy, ftp_proxy,
// no_proxy, each also in upper case; the lower-case form wins).
//
// An error comes only from opening the key or reading "ProxyEnable" (other
// than their absence). The first filling marks the cache filled even when
// it fails, so the next call without `refresh` returns the empty state and
// no error. Safe to call from several threads.
ErrorChain getSystemProxySettings(ProxySettings* out, bool refresh);

// The registry key of the proxy configuration below the current user.
inline constexpr const char* kInternetSettingsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
