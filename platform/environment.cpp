/*
 * Reads and changes the process environment under a single mutex. The public calls that take a
 * name check it before they lock, so a bad name never reaches the C runtime. Lookups then go
 * through one helper that expects the lock to be held already, and snapshot copies the whole block
 * in one hold.
 */
#include "platform/environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>  // environ

namespace platform::environment {

namespace {

std::mutex& environmentLock() {
    static std::mutex lock;
    return lock;
}

bool validName(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Reads b.size() bytes of `a` without looking for its end, so the caller must first know that `a`
// is that long. Bytes outside A-Z must match exactly.
bool asciiEqualNoCase(const char* a, std::string_view b) {
    for (size_t i = 0; i < b.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Caller holds the lock.
std::optional<std::string> exactLocked(std::string_view name) {
    const std::string key(name);
    if (const char* value = std::getenv(key.c_str())) return std::string(value);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> get(std::string_view name) {
    if (!validName(name)) return std::nullopt;
    std::lock_guard<std::mutex> hold(environmentLock());
    return exactLocked(name);
}

std::optional<std::string> getIgnoringCase(std::string_view name) {
    if (!validName(name)) return std::nullopt;
    std::lock_guard<std::mutex> hold(environmentLock());
    // Calls the helper rather than get(), which would lock the same non-recursive mutex again.
    if (auto exact = exactLocked(name)) return exact;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        // The length test keeps "PATH" from matching "PATHEXT=..."; "Path=/bin" has its '=' at 4
        // and matches.
        if (eq && size_t(eq - *entry) == name.size() && asciiEqualNoCase(*entry, name))
            return std::string(eq + 1);
    }
    return std::nullopt;
}

std::string getOrEmpty(std::string_view name) { return get(name).value_or(std::string()); }

ErrorCode set(std::string_view name, const char* value) {
    if (!validName(name)) return err::InvalidParameter;
    const std::string key(name);
    std::lock_guard<std::mutex> hold(environmentLock());
    // An empty `value` still sets the variable; only null removes it.
    const int result = value ? ::setenv(key.c_str(), value, 1) : ::unsetenv(key.c_str());
    if (result == 0) return err::Success;
    return errno == ENOMEM ? err::NotEnoughMemory : err::InvalidParameter;
}

std::vector<std::string> snapshot() {
    std::vector<std::string> entries;
    std::lock_guard<std::mutex> hold(environmentLock());
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

}  // namespace platform::environment
