/*
 * Wraps registry keys and values for callers and works out the system's proxy settings from them.
 * A key is opened from a predefined root or from another opened key, a value is read into an owned
 * buffer or a number field, and typed accessors convert it afterwards. The proxy part reads the
 * user's Internet settings through these wrappers and turns to the environment variables when the
 * key or its enable value does not exist. The result stays in one process-wide cache behind a
 * lock, and callers receive copies of its strings.
 */
#include "common/registry_access.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/critical_section.h"
#include "common/env_expand.h"
#include "common/memory.h"
#include "common/text_utils.h"
#include "platform/environment.h"

namespace reg = platform::registry;

namespace TUtils {

// Builds the mask bit by bit, so flags combine: read with 32-bit gives Read | View32. Other bits
// are ignored, and flags of 0 give an access of 0.
uint32_t registryAccessForFlags(int flags) {
    uint32_t access = 0;
    if (flags & kRegistryRead) access |= reg::access::Read;
    if (flags & kRegistryWrite) access |= reg::access::Write;
    if (flags & kRegistry32Bit) access |= reg::access::View32;
    return access;
}

// A root counts as usable though its openFlags stay 0: open tests isRootKey first, and close uses
// the same mark to leave the predefined handle alone.
RegistryKey::RegistryKey(reg::Root root) noexcept : isRootKey(true), key(reg::rootKey(root)) {}

void RegistryKey::close() noexcept {
    // A key opened with no flags at all is owned too, though its openFlags
    // are 0: it is closed all the same.
    if (!isRootKey && key) {
        // Clearing the pointer after closing makes a second close harmless. A root keeps its
        // handle and can still serve as a base.
        reg::closeKey(key);
        key = nullptr;
    }
    openFlags = 0;
}

// Returns an empty chain on success. The two argument checks come before the holder's present key
// is touched, so a refused call leaves it open.
ErrorChain RegistryKey::open(const RegistryKey& base, const char* subKey, int flags) {
    static const char* const kOrigin = "TUtils::RegistryKey::open";
    ErrorChain error;
    if (!subKey || !*subKey) return newError(error, kOrigin, -1, "Can not key with empty sub key path");
    if (!base.isRootKey && base.openFlags == 0)
        return newError(error, kOrigin, -2,
                        "Can not open a key with invalid base key (not opened or is not predefined)");
    reg::KeyHandle* opened = nullptr;
    // Opened before anything is closed, so a holder may open a sub-key of
    // its own key.
    const platform::ErrorCode status = reg::openKey(base.key, subKey, registryAccessForFlags(flags), &opened);
    // Runs whether or not the new key could be opened: after a failed open the holder no longer
    // has its earlier key either.
    close();
    if (status != platform::err::Success) {
        if (opened) reg::closeKey(opened);
        return newError(error, kOrigin, int32_t(status), "Failed to open registry sub key: %s", subKey);
    }
    isRootKey = false;
    key = opened;
    // Kept for later checks: readRegistryValue wants the read flag here, and a later open refuses
    // a non-root base whose flags are 0.
    openFlags = flags;
    return error;
}

RegistryValue::~RegistryValue() { freeOwned(data); }

// Gives 0 on success, 1 for a type that is not text, 2 when there is no buffer and 3 when
// expansion fails; out is written only on success. An empty text read from the registry still has
// its terminator buffer, so it gives 0 rather than 2.
int RegistryValue::asText(RefString* out) const {
    const auto textType = uint32_t(reg::ValueType::String);
    const auto expandType = uint32_t(reg::ValueType::ExpandString);
    if (type != textType && type != expandType) return 1;
    if (!data) return 2;
    // The buffer always ends in (at least) two zero bytes on an even offset.
    const auto* wide = reinterpret_cast<const WideChar*>(data);
    // The first call only measures. The second writes into a string one byte longer, which leaves
    // room for the terminator.
    const int length = utf16ToUtf8(wide, nullptr, 0);
    std::string narrow(size_t(length) + 1, '\0');
    utf16ToUtf8(wide, narrow.data(), length + 1);
    if (type == expandType) {
        RefString expanded;
        if (!expandEnvironmentReferences(narrow.c_str(), &expanded)) return 3;
        RefString::moveAssign(*out, expanded);
        return 0;
    }
    out->assign(narrow.c_str());
    return 0;
}

// Returns 1 and leaves out alone for any type but Dword; a Qword is refused even if its number
// would fit in 32 bits.
int RegistryValue::asDword(uint32_t* out) const {
    if (type != uint32_t(reg::ValueType::Dword)) return 1;
    *out = uint32_t(numberValue);
    return 0;
}

ErrorChain readRegistryValue(const RegistryKey& key, const char* valueName, RegistryValue* value) {
    static const char* const kOrigin = "TUtils::readRegistryValue";
    ErrorChain error;
    // A predefined root is refused here although open accepts it as a base, and so is a key opened
    // for writing only.
    if (key.isRootKey || !(key.openFlags & kRegistryRead) || !key.key)
        return newError(error, kOrigin, -1, "Invalid registry key");
    const char* name = valueName ? valueName : "";
    // Both formats passed in take the value name and then the system's error text. A null text
    // becomes "" because "%s" must not be given a null pointer.
    const auto fail = [&](const char* format, platform::ErrorCode status) {
        RefString text = win32ErrorText(status);
        return newError(error, kOrigin, int32_t(status), format, name, text.c_str() ? text.c_str() : "");
    };
    reg::ValueType type = reg::ValueType::None;
    std::vector<uint8_t> bytes;
    if (platform::ErrorCode status = reg::queryValue(key.key, name, &type, &bytes); status.failed())
        return fail("Error in registry value query of %s (%s)", status);
    const uint32_t size = uint32_t(bytes.size());
    freeOwned(value->data);
    if (type == reg::ValueType::Dword || type == reg::ValueType::Qword) {
        // The number field holds 8 bytes; a longer value does not fit, as a
        // read into an 8-byte buffer would report.
        if (size > sizeof value->numberValue) return fail("Error in registry value read of %s (%s)", platform::err::MoreData);
        // Zeroed first because the stored data may be shorter than 8 bytes: the 4 bytes of a Dword
        // must not leave old bytes in the upper half.
        value->numberValue = 0;
        if (size) std::memcpy(&value->numberValue, bytes.data(), size);
    } else if (type == reg::ValueType::String || type == reg::ValueType::ExpandString) {
        // Two zero bytes after the data (three for an odd size, so the
        // terminator falls on a whole UTF-16 unit).
        const size_t padded = size_t(size) + 2 + (size & 1u);
        // A size of 4 gives 6 bytes, a size of 5 gives 8 and a size of 0 gives 2, so asText finds
        // a terminator even when the stored text has none.
        auto* buffer = static_cast<uint8_t*>(memAlloc(padded));
        if (!buffer) return fail("Error in registry value read of %s (%s)", platform::err::NotEnoughMemory);
        if (size) std::memcpy(buffer, bytes.data(), size);
        std::memset(buffer + size, 0, padded - size);
        value->data = buffer;
    } else if (size > 0) {
        // Other types are copied byte for byte with no terminator, so readers must go by size. An
        // empty one gets no buffer and still counts as read.
        auto* buffer = static_cast<uint8_t*>(memAlloc(size));
        if (!buffer) return fail("Error in registry value read of %s (%s)", platform::err::NotEnoughMemory);
        std::memcpy(buffer, bytes.data(), size);
        value->data = buffer;
    }
    value->type = uint32_t(type);
    value->size = size;
    return error;
}

}  // namespace TUtils

// ---------------------------------------------------------------------------
// System proxy

ProxySettings::~ProxySettings() { clear(); }

// fillProxySettings relies on this before a new read: a proxy that has since been switched off
// must not leave its old addresses or bypass entries behind.
void ProxySettings::clear() {
    enabled = false;
    httpProxy.release();
    httpsProxy.release();
    ftpProxy.release();
    bypassText.release();
    bypassList.clear();
}

namespace {

// A configured proxy as a URL: "http://" in front of a bare host and port;
// a value that names its scheme already is kept as it is (a second scheme
// would make it unusable).
RefString proxyUrl(const char* configured) {
    if (std::strstr(configured, "://")) return RefString::fromCString(configured);
    return RefString::concat("http://", configured);
}

// Folds the letters A to Z only, independent of the locale.
bool equalsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
        if (x != y) return false;
    }
    // Equal only when both texts end together: "http" against "https" stops at the terminator and
    // 's', which differ.
    return *a == *b;
}

// "ProxyServer": one host:port for every scheme, or "scheme=host:port"
// items separated by ';'.
void parseProxyServer(const char* text, ProxySettings* settings) {
    // Text is null or empty when ProxyServer could not be read as text; the three addresses then
    // stay empty.
    if (!text || !*text) return;
    if (!std::strchr(text, ';')) {
        settings->httpProxy = proxyUrl(text);
        settings->httpsProxy = settings->httpProxy;
        settings->ftpProxy = settings->httpProxy;
        return;
    }
    Table<KeyValue> items;
    parseKeyValueList(text, items, ";", '=', 0);
    for (const KeyValue& item : items) {
        if (item.key.isNull() || item.value.empty()) continue;
        const char* scheme = item.key.c_str();
        if (equalsNoCase(scheme, "http"))
            settings->httpProxy = proxyUrl(item.value.c_str());
        else if (equalsNoCase(scheme, "https"))
            settings->httpsProxy = proxyUrl(item.value.c_str());
        else if (equalsNoCase(scheme, "ftp"))
            settings->ftpProxy = proxyUrl(item.value.c_str());
    }
}

// For optional values: a failed read or a value that is not text drops its error and leaves out
// unchanged.
void readRegistryText(const TUtils::RegistryKey& key, const char* name, RefString* out) {
    TUtils::RegistryValue value;
    if (TUtils::readRegistryValue(key, name, &value)) return;
    RefString text;
    if (value.asText(&text) == 0) RefString::moveAssign(*out, text);
}

// The lower-case variable when it is set and not empty, else the upper-case
// one; empty when neither is.
std::string proxyVariable(const char* lower, const char* upper) {
    std::string value = platform::environment::getOrEmpty(lower);
    return value.empty() ? platform::environment::getOrEmpty(upper) : value;
}

// The proxy variables of the environment. Bypass entries are separated by
// ',' there (';' is accepted too) and trimmed.
void readEnvironmentProxy(ProxySettings* settings) {
    if (const std::string v = proxyVariable("http_proxy", "HTTP_PROXY"); !v.empty()) settings->httpProxy = proxyUrl(v.c_str());
    if (const std::string v = proxyVariable("https_proxy", "HTTPS_PROXY"); !v.empty()) settings->httpsProxy = proxyUrl(v.c_str());
    if (const std::string v = proxyVariable("ftp_proxy", "FTP_PROXY"); !v.empty()) settings->ftpProxy = proxyUrl(v.c_str());
    // The environment has no on/off switch, so one address found is enough to count as enabled. A
    // bypass list without a proxy is not recorded.
    settings->enabled = !settings->httpProxy.empty() || !settings->httpsProxy.empty() || !settings->ftpProxy.empty();
    if (!settings->enabled) return;
    if (const std::string bypassValue = proxyVariable("no_proxy", "NO_PROXY"); !bypassValue.empty()) {
        const char* bypass = bypassValue.c_str();
        // The full text is kept as given; only the entries in the list below are trimmed.
        settings->bypassText.assign(bypass);
        Table<RefString> pieces;
        splitTextAtAny(bypass, ",;", pieces, 0);
        for (RefString& piece : pieces) {
            if (piece.isNull()) continue;
            std::string entry(piece.c_str());
            size_t first = entry.find_first_not_of(" \t");
            if (first == std::string::npos) continue;
            // For " a.b " the first kept character is at 1 and the last at 3, so 3 - 1 + 1 = 3
            // characters remain. The test above has ruled out a piece of blanks alone.
            entry = entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
            settings->bypassList.append(RefString::fromCString(entry.c_str()));
        }
    }
}

// Reads the configuration into `cache` (emptied first).
ErrorChain fillProxySettings(ProxySettings* cache) {
    cache->clear();
    ErrorChain error;
    TUtils::RegistryKey user(platform::registry::Root::CurrentUser);
    TUtils::RegistryKey key;
    error = key.open(user, kInternetSettingsKey, TUtils::kRegistryRead);
    if (error) {
        // Only a key that does not exist leads to the environment. Another failure goes to the
        // caller, with the cache still empty from the clear above.
        if (error.code() != int32_t(platform::err::FileNotFound)) return error;
        ErrorChain::release(error);
        readEnvironmentProxy(cache);
        return error;
    }
    TUtils::RegistryValue enable;
    error = TUtils::readRegistryValue(key, "ProxyEnable", &enable);
    if (error) {
        if (error.code() != int32_t(platform::err::FileNotFound)) return error;
        // Released so that falling back to the environment is returned as success.
        ErrorChain::release(error);
        readEnvironmentProxy(cache);
        return error;
    }
    uint32_t on = 0;
    // A ProxyEnable that is 0 or not a Dword means no proxy, and the environment is not asked: it
    // stands in only for a missing setting.
    if (enable.asDword(&on) == 0 && on != 0) {
        cache->enabled = true;
        RefString server;
        readRegistryText(key, "ProxyServer", &server);
        parseProxyServer(server.c_str(), cache);
        RefString bypass;
        readRegistryText(key, "ProxyOverride", &bypass);
        if (!bypass.empty()) {
            cache->bypassText = bypass;
            // Split at ';' alone, while the environment's list also accepts ','.
            splitText(bypass.c_str(), ';', cache->bypassList, 0);
        }
    }
    return error;
}

// The lock guards both the flag and the settings; they are used only while getSystemProxySettings
// holds it.
struct ProxyCache {
    platform::CriticalSection lock{criticalSectionInit()};
    bool filled = false;
    ProxySettings settings;
};

// A local static is built on the first call, and the language makes that safe when several threads
// arrive at once.
ProxyCache& proxyCache() {
    static ProxyCache cache;
    return cache;
}

}  // namespace

// The lock is held through the read and the copying, so a refresh on another thread cannot change
// the strings midway. On an error out is still written, as disabled and with no bypass entries.
ErrorChain getSystemProxySettings(ProxySettings* out, bool refresh) {
    ProxyCache& cache = proxyCache();
    CriticalSectionLock hold(cache.lock);
    ErrorChain error;
    if (!cache.filled || refresh) {
        // Set before the read, so a failed read is not repeated at each call; a call with refresh
        // tries again.
        cache.filled = true;
        error = fillProxySettings(&cache.settings);
    }
    // Copies, not shares: string counts are not atomic, and callers on
    // different threads must not share the cache's strings.
    out->enabled = cache.settings.enabled;
    out->httpProxy = RefString::fromCString(cache.settings.httpProxy.c_str());
    out->httpsProxy = RefString::fromCString(cache.settings.httpsProxy.c_str());
    out->ftpProxy = RefString::fromCString(cache.settings.ftpProxy.c_str());
    out->bypassText = RefString::fromCString(cache.settings.bypassText.c_str());
    // Emptied first so that a caller can pass the same object again without gathering entries
    // twice.
    out->bypassList.clear();
    for (const RefString& entry : cache.settings.bypassList) out->bypassList.append(RefString::fromCString(entry.c_str()));
    return error;
}
