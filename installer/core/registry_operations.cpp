// The registry deletions of the uninstallation, and the putting back of a
// value an installation replaced: against the platform's registry.
#include <string>
#include <vector>

#include "installer/core/registry_key_path.h"
#include "installer/core/registry_value_source.h"

namespace registry_key_path {

// Separators at either end or in a row give no empty component: "/Software//A\" gives "Software"
// and "A".
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

// An n beyond the number of parts joins them all, and 0 gives the empty path.
std::string join(const std::vector<std::string>& parts, size_t n) {
    std::string out;
    for (size_t i = 0; i < n && i < parts.size(); ++i) {
        if (i) out += '\\';
        out += parts[i];
    }
    return out;
}

}  // namespace registry_key_path

namespace {

namespace reg = platform::registry;

std::vector<std::string> keyComponents(const char* path) { return registry_key_path::components(path); }

std::string joinKey(const std::vector<std::string>& parts, size_t n) { return registry_key_path::join(parts, n); }

// Null when getRegistryRootKey does not know the place name, which the callers must test before
// they open anything.
reg::KeyHandle* rootOf(const char* place) {
    int64_t root = getRegistryRootKey(place);
    if (root == kInvalidRegistryRoot) return nullptr;
    return reg::rootKey(static_cast<reg::Root>(uint32_t(root)));
}

}  // namespace

// Deletes the key at `path` and then its parents, `levels` keys in all, and returns how many went.
// Bad arguments give -1; a path with fewer components than `levels`, or an unknown root, gives 0
// with nothing touched.
int WinRegistryOperations::deleteKey(const char* place, const char* path, int levels, std::uint32_t* failure) {
    if (failure) *failure = 0;
    if (!place || !path || levels <= 0) return -1;
    std::vector<std::string> parts = keyComponents(path);
    if (parts.size() < size_t(levels)) return 0;
    reg::KeyHandle* root = rootOf(place);
    if (!root) return 0;
    int deleted = 0;
    for (int k = 0; k < levels; ++k) {
        // Deepest first, each key by its name under its opened parent: for A\B\C and two levels,
        // the first round opens A\B and deletes C, the second opens A and deletes B.
        const size_t n = parts.size() - size_t(k);
        std::string parent = joinKey(parts, n - 1);
        reg::KeyHandle* key = nullptr;
        platform::ErrorCode code = reg::openKey(root, parent, reg::access::Write, &key);
        if (code == platform::err::Success) {
            code = reg::deleteKey(key, parts[n - 1]);
            reg::closeKey(key);
        }
        // A failed level does not end the loop. Only the first failure is reported, and a key that
        // is already gone does not count as one.
        if (code == platform::err::Success)
            ++deleted;
        else if (failure && *failure == 0 && code != platform::err::FileNotFound)
            *failure = code.value();
    }
    return deleted;
}

// -1 stands for a missing argument or an unknown root; otherwise the platform's own code comes
// back as an int.
int WinRegistryOperations::deleteValue(const char* place, const char* path, const char* name) {
    if (!place || !path || !name) return -1;
    reg::KeyHandle* root = rootOf(place);
    if (!root) return -1;
    reg::KeyHandle* key = nullptr;
    platform::ErrorCode code =
        reg::openKey(root, joinKey(keyComponents(path), keyComponents(path).size()), reg::access::Write, &key);
    if (code != platform::err::Success) return int(code);
    code = reg::deleteValue(key, name);
    reg::closeKey(key);
    return int(code);
}

int WinRegistryOperations::restoreValue(const char* place, const char* path, const char* name, uint32_t type,
                                        const uint8_t* data, size_t size) {
    if (!place || !path || !name) return -1;
    reg::KeyHandle* root = rootOf(place);
    if (!root) return -1;
    std::vector<std::string> parts = keyComponents(path);
    // An empty path would name the root itself, so no value is written there.
    if (parts.empty()) return -1;
    reg::KeyHandle* key = nullptr;
    // Created rather than only opened, so that the value can come back even when its key was
    // deleted in the meantime.
    platform::ErrorCode code = reg::createKey(root, joinKey(parts, parts.size()), reg::access::Write, &key);
    if (code != platform::err::Success) return int(code);
    code = reg::setValue(key, name, static_cast<reg::ValueType>(type), data, size);
    reg::closeKey(key);
    return int(code);
}
