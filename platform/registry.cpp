#include "platform/registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/state_dir.h"

namespace platform::registry {

struct KeyHandle {
    bool root = false;
    Root rootId = Root::LocalMachine;
    std::vector<std::string> path;  // components below the hive's top, in stored case
    std::uint32_t access = 0;
};

namespace {

// ---- names -----------------------------------------------------------------

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z') c = static_cast<char>(u - 'A' + 'a');
    }
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lowerAscii(a) == lowerAscii(b);
}

// The key under which a sub-key is filed: its name in upper case. Sub-keys
// enumerate sorted by it, so '_' and the other characters between 'Z' and
// 'a' sort after the letters, as callers that enumerate keys expect.
std::string subKeyOrder(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 'a' + 'A');
    }
    return out;
}

// Splits a key path at backslashes ('/' is an ordinary character of a key
// name). Empty components (doubled or trailing separators) are dropped.
std::vector<std::string> splitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// ---- the tree ---------------------------------------------------------------

struct Value {
    std::string name;
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;
};

struct Node {
    std::string name;
    std::map<std::string, std::unique_ptr<Node>> children;  // by subKeyOrder of the name
    std::vector<Value> values;                               // in order of creation

    Node* child(std::string_view n) const {
        auto it = children.find(subKeyOrder(n));
        return it == children.end() ? nullptr : it->second.get();
    }
    Node* addChild(std::string_view n) {
        auto& slot = children[subKeyOrder(n)];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = std::string(n);
        }
        return slot.get();
    }
    Value* value(std::string_view n) {
        for (auto& v : values)
            if (equalsNoCase(v.name, n)) return &v;
        return nullptr;
    }
};

// ---- hives and handles --------------------------------------------------------

enum class Hive { Machine, User, Users };

struct Location {
    Hive hive;
    std::vector<std::string> path;
};

const char* hiveFileName(Hive h) {
    switch (h) {
    case Hive::Machine: return "machine";
    case Hive::User: return "user";
    case Hive::Users: return "users";
    }
    return "machine";
}

Hive hiveOf(Root r) {
    switch (r) {
    case Root::CurrentUser: return Hive::User;
    case Root::Users: return Hive::Users;
    case Root::ClassesRoot:
    case Root::LocalMachine: return Hive::Machine;
    }
    return Hive::Machine;
}

// Where a handle's key lives. The classes root is the machine's
// "Software\Classes"; the 32-bit view of the machine's "Software" is its
// "Software\WOW6432Node", as on a 64-bit system.
Location locate(Root root, const std::vector<std::string>& path, std::uint32_t accessRights) {
    Location loc{hiveOf(root), {}};
    if (root == Root::ClassesRoot) {
        loc.path = {"Software", "Classes"};
    }
    loc.path.insert(loc.path.end(), path.begin(), path.end());
    if ((accessRights & access::View32) && loc.hive == Hive::Machine && !loc.path.empty() &&
        equalsNoCase(loc.path[0], "Software") &&
        (loc.path.size() < 2 || !equalsNoCase(loc.path[1], "WOW6432Node"))) {
        loc.path.insert(loc.path.begin() + 1, "WOW6432Node");
    }
    return loc;
}

void seed(Hive h, Node& top) {
    auto make = [&](std::string_view p) {
        Node* n = &top;
        for (auto& part : splitKeyPath(p)) n = n->addChild(part);
    };
    switch (h) {
    case Hive::Machine:
        make("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
        make("Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
        make("Software\\Classes");
        make("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
        break;
    case Hive::User:
        make("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
        make("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
        make("Environment");
        break;
    case Hive::Users:
        break;
    }
}

// ---- the hive file ----------------------------------------------------------------
//
//   norda-registry 1
//   K <path>                      a key (path components joined by '\')
//   V <name> <type> <hex data>    a value of the key above
//
// Names are percent-encoded for bytes below 0x21, '%' and 0x7F.

const char kMagic[] = "norda-registry 1";

std::string escape(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == '%' || u == 0x7F) {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescape(std::string_view s, std::string* out) {
    out->clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            if (i + 2 >= s.size()) return false;
            int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return false;
            *out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            *out += s[i];
        }
    }
    return true;
}

void serializeNode(const Node& n, const std::string& path, std::string& out) {
    out += "K ";
    out += path;
    out += '\n';
    static const char hex[] = "0123456789abcdef";
    for (const auto& v : n.values) {
        out += "V ";
        out += v.name.empty() ? std::string("%") : escape(v.name);  // a lone '%' is the default value
        out += ' ';
        out += std::to_string(static_cast<std::uint32_t>(v.type));
        out += ' ';
        for (auto b : v.data) {
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        out += '\n';
    }
    for (const auto& [_, c] : n.children) {
        std::string childPath = path.empty() ? escape(c->name) : path + "\\" + escape(c->name);
        serializeNode(*c, childPath, out);
    }
}

std::string serialize(const Node& top) {
    std::string out = kMagic;
    out += '\n';
    serializeNode(top, "", out);
    return out;
}

bool parse(const std::string& text, Node& top) {
    size_t pos = 0;
    auto nextLine = [&](std::string_view* line) {
        if (pos >= text.size()) return false;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        *line = std::string_view(text).substr(pos, end - pos);
        if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
        pos = end + 1;
        return true;
    };
    std::string_view line;
    if (!nextLine(&line) || line != kMagic) return false;
    Node* cur = &top;
    while (nextLine(&line)) {
        if (line.empty()) continue;
        if (line.size() >= 2 && line[0] == 'K' && line[1] == ' ') {
            cur = &top;
            std::string_view rest = line.substr(2);
            size_t start = 0;
            while (start < rest.size()) {
                size_t bs = rest.find('\\', start);
                if (bs == std::string_view::npos) bs = rest.size();
                std::string name;
                if (!unescape(rest.substr(start, bs - start), &name)) return false;
                cur = cur->addChild(name);
                start = bs + 1;
            }
        } else if (line.size() >= 2 && line[0] == 'V' && line[1] == ' ') {
            std::string_view rest = line.substr(2);
            size_t s1 = rest.find(' ');
            if (s1 == std::string_view::npos) return false;
            size_t s2 = rest.find(' ', s1 + 1);
            if (s2 == std::string_view::npos) return false;
            Value v;
            std::string_view rawName = rest.substr(0, s1);
            if (rawName != "%" && !unescape(rawName, &v.name)) return false;
            v.type = static_cast<ValueType>(std::strtoul(std::string(rest.substr(s1 + 1, s2 - s1 - 1)).c_str(), nullptr, 10));
            std::string_view hexData = rest.substr(s2 + 1);
            if (hexData.size() % 2) return false;
            for (size_t i = 0; i < hexData.size(); i += 2) {
                int hi = hexDigit(hexData[i]), lo = hexDigit(hexData[i + 1]);
                if (hi < 0 || lo < 0) return false;
                v.data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
            }
            cur->values.push_back(std::move(v));
        } else {
            return false;
        }
    }
    return true;
}

std::string hivePath(Hive h) { return statePath(std::string("registry/") + hiveFileName(h) + ".hive"); }

// One operation on a hive: the lock is held from loading to saving.
class HiveSession {
public:
    HiveSession(Hive h, bool write)
        : hive_(h), path_(hivePath(h)), lock_(path_ + ".lock", write) {}

    ErrorCode load() {
        if (!lock_.locked()) return lock_.error();
        std::string text;
        ErrorCode e = readWholeFile(path_, &text);
        if (e == err::FileNotFound || e == err::PathNotFound) {
            seed(hive_, top_);
            return err::Success;
        }
        if (e) return e;
        if (!parse(text, top_)) return err::InvalidData;
        return err::Success;
    }

    ErrorCode save() { return writeFileAtomic(path_, serialize(top_), 0644); }

    Node* find(const std::vector<std::string>& path) {
        Node* n = &top_;
        for (auto& p : path) {
            n = n->child(p);
            if (!n) return nullptr;
        }
        return n;
    }

    Node& top() { return top_; }

private:
    Hive hive_;
    std::string path_;
    FileLock lock_;
    Node top_;
};

KeyHandle gRoots[4] = {
    {true, Root::ClassesRoot, {}, access::AllAccess},
    {true, Root::CurrentUser, {}, access::AllAccess},
    {true, Root::LocalMachine, {}, access::AllAccess},
    {true, Root::Users, {}, access::AllAccess},
};

bool validHandle(const KeyHandle* k) { return k != nullptr; }

// Resolves `key` (+ optional sub-key) in a loaded session.
Node* resolve(HiveSession& s, const KeyHandle* key, const std::vector<std::string>& sub, Location* locOut = nullptr) {
    std::vector<std::string> full = key->path;
    full.insert(full.end(), sub.begin(), sub.end());
    Location loc = locate(key->rootId, full, key->access);
    if (locOut) *locOut = loc;
    return s.find(loc.path);
}

bool validName(std::string_view subKey) {
    // A key name may not be longer than 255 characters; we refuse what could
    // not be stored rather than truncating it.
    for (auto& p : splitKeyPath(subKey))
        if (p.size() > 255) return false;
    return true;
}

}  // namespace

KeyHandle* rootKey(Root root) {
    switch (root) {
    case Root::ClassesRoot: return &gRoots[0];
    case Root::CurrentUser: return &gRoots[1];
    case Root::LocalMachine: return &gRoots[2];
    case Root::Users: return &gRoots[3];
    }
    return nullptr;
}

bool isRootKey(const KeyHandle* key) { return key && key->root; }

const char* rootName(Root root) {
    switch (root) {
    case Root::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case Root::CurrentUser: return "HKEY_CURRENT_USER";
    case Root::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case Root::Users: return "HKEY_USERS";
    }
    return "";
}

ErrorCode openKey(KeyHandle* base, std::string_view subKey, std::uint32_t accessRights, KeyHandle** out) {
    if (!out) return err::InvalidParameter;
    *out = nullptr;
    if (!validHandle(base)) return err::InvalidHandle;
    if (!validName(subKey)) return err::InvalidParameter;
    auto sub = splitKeyPath(subKey);
    HiveSession s(hiveOf(base->rootId), false);
    if (ErrorCode e = s.load()) return e;
    // A view flag on the new handle decides the redirection of the whole path.
    KeyHandle probe{false, base->rootId, base->path, accessRights | (base->access & access::View32)};
    if (!base->root && !resolve(s, base, {})) return err::KeyDeleted;
    if (!resolve(s, &probe, sub)) return err::FileNotFound;
    std::vector<std::string> full = base->path;
    full.insert(full.end(), sub.begin(), sub.end());
    auto* h = new KeyHandle{false, base->rootId, std::move(full), probe.access};
    *out = h;
    return err::Success;
}

ErrorCode createKey(KeyHandle* base, std::string_view subKey, std::uint32_t accessRights, KeyHandle** out,
                    bool* created) {
    if (!out) return err::InvalidParameter;
    *out = nullptr;
    if (created) *created = false;
    if (!validHandle(base)) return err::InvalidHandle;
    if (!validName(subKey)) return err::InvalidParameter;
    if (!base->root && !(base->access & access::CreateSubKey)) return err::AccessDenied;
    auto sub = splitKeyPath(subKey);
    HiveSession s(hiveOf(base->rootId), true);
    if (ErrorCode e = s.load()) return e;
    if (!base->root && !resolve(s, base, {})) return err::KeyDeleted;
    KeyHandle probe{false, base->rootId, base->path, accessRights | (base->access & access::View32)};
    Location loc;
    Node* existing = resolve(s, &probe, sub, &loc);
    if (!existing) {
        Node* n = &s.top();
        for (auto& p : loc.path) n = n->addChild(p);
        if (ErrorCode e = s.save()) return e;
        if (created) *created = true;
    }
    std::vector<std::string> full = base->path;
    full.insert(full.end(), sub.begin(), sub.end());
    *out = new KeyHandle{false, base->rootId, full, probe.access};
    return err::Success;
}

ErrorCode closeKey(KeyHandle* key) {
    if (!key) return err::InvalidHandle;
    if (key->root) return err::Success;
    delete key;
    return err::Success;
}

ErrorCode queryValue(KeyHandle* key, std::string_view name, ValueType* type, std::vector<std::uint8_t>* data) {
    if (!validHandle(key)) return err::InvalidHandle;
    if (!key->root && !(key->access & access::QueryValue)) return err::AccessDenied;
    HiveSession s(hiveOf(key->rootId), false);
    if (ErrorCode e = s.load()) return e;
    Node* n = resolve(s, key, {});
    if (!n) return key->root ? err::FileNotFound : err::KeyDeleted;
    Value* v = n->value(name);
    if (!v) return err::FileNotFound;
    if (type) *type = v->type;
    if (data) *data = v->data;
    return err::Success;
}

ErrorCode setValue(KeyHandle* key, std::string_view name, ValueType type, const void* data, std::size_t size) {
    if (!validHandle(key)) return err::InvalidHandle;
    if (!key->root && !(key->access & access::SetValue)) return err::AccessDenied;
    if (size > 0 && !data) return err::InvalidParameter;
    if (size > 0xFFFFFFFFu) return err::InvalidParameter;
    HiveSession s(hiveOf(key->rootId), true);
    if (ErrorCode e = s.load()) return e;
    Node* n = resolve(s, key, {});
    if (!n) return key->root ? err::FileNotFound : err::KeyDeleted;
    Value* v = n->value(name);
    if (!v) {
        n->values.push_back(Value{std::string(name), type, {}});
        v = &n->values.back();
    }
    v->type = type;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    v->data.assign(bytes, bytes + size);
    return s.save();
}

ErrorCode deleteValue(KeyHandle* key, std::string_view name) {
    if (!validHandle(key)) return err::InvalidHandle;
    if (!key->root && !(key->access & access::SetValue)) return err::AccessDenied;
    HiveSession s(hiveOf(key->rootId), true);
    if (ErrorCode e = s.load()) return e;
    Node* n = resolve(s, key, {});
    if (!n) return key->root ? err::FileNotFound : err::KeyDeleted;
    auto it = std::find_if(n->values.begin(), n->values.end(), [&](const Value& v) { return equalsNoCase(v.name, name); });
    if (it == n->values.end()) return err::FileNotFound;
    n->values.erase(it);
    return s.save();
}

ErrorCode deleteKey(KeyHandle* base, std::string_view subKey) {
    if (!validHandle(base)) return err::InvalidHandle;
    auto sub = splitKeyPath(subKey);
    if (sub.empty()) return err::InvalidParameter;
    HiveSession s(hiveOf(base->rootId), true);
    if (ErrorCode e = s.load()) return e;
    if (!base->root && !resolve(s, base, {})) return err::KeyDeleted;
    Location loc;
    Node* n = resolve(s, base, sub, &loc);
    if (!n) return err::FileNotFound;
    if (!n->children.empty()) return err::AccessDenied;
    std::vector<std::string> parentPath(loc.path.begin(), loc.path.end() - 1);
    Node* parent = s.find(parentPath);
    if (!parent) return err::FileNotFound;
    parent->children.erase(subKeyOrder(loc.path.back()));
    return s.save();
}

ErrorCode enumKey(KeyHandle* key, std::uint32_t index, std::string* name) {
    if (!validHandle(key) || !name) return err::InvalidParameter;
    if (!key->root && !(key->access & access::EnumerateSubKeys)) return err::AccessDenied;
    HiveSession s(hiveOf(key->rootId), false);
    if (ErrorCode e = s.load()) return e;
    Node* n = resolve(s, key, {});
    if (!n) return key->root ? err::NoMoreItems : err::KeyDeleted;
    if (index >= n->children.size()) return err::NoMoreItems;
    auto it = n->children.begin();
    std::advance(it, index);
    *name = it->second->name;
    return err::Success;
}

ErrorCode enumValue(KeyHandle* key, std::uint32_t index, std::string* name, ValueType* type,
                    std::vector<std::uint8_t>* data) {
    if (!validHandle(key) || !name) return err::InvalidParameter;
    if (!key->root && !(key->access & access::QueryValue)) return err::AccessDenied;
    HiveSession s(hiveOf(key->rootId), false);
    if (ErrorCode e = s.load()) return e;
    Node* n = resolve(s, key, {});
    if (!n) return key->root ? err::NoMoreItems : err::KeyDeleted;
    if (index >= n->values.size()) return err::NoMoreItems;
    const Value& v = n->values[index];
    *name = v.name;
    if (type) *type = v.type;
    if (data) *data = v.data;
    return err::Success;
}

ErrorCode queryInfoKey(KeyHandle* key, std::uint32_t* subKeyCount, std::uint32_t* valueCount) {
    if (!validHandle(key)) return err::InvalidHandle;
    HiveSession s(hiveOf(key->rootId), false);
    if (ErrorCode e = s.load()) return e;
    Node* n = resolve(s, key, {});
    if (!n) return key->root ? err::FileNotFound : err::KeyDeleted;
    if (subKeyCount) *subKeyCount = static_cast<std::uint32_t>(n->children.size());
    if (valueCount) *valueCount = static_cast<std::uint32_t>(n->values.size());
    return err::Success;
}

std::vector<std::uint8_t> toUtf16Value(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    auto put = [&](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < utf8.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else if (cp > 0x10FFFF) {
            put(0xFFFD);
        } else {
            put(cp);
        }
    }
    put(0);
    return out;
}

std::string fromUtf16Value(const std::vector<std::uint8_t>& data) {
    std::string out;
    size_t n = data.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        std::uint32_t u = data[2 * i] | (static_cast<std::uint32_t>(data[2 * i + 1]) << 8);
        if (u == 0) break;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            std::uint32_t l = data[2 * i + 2] | (static_cast<std::uint32_t>(data[2 * i + 3]) << 8);
            if (l >= 0xDC00 && l <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
                ++i;
            } else {
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

ErrorCode setStringValue(KeyHandle* key, std::string_view name, std::string_view utf8, ValueType type) {
    auto data = toUtf16Value(utf8);
    return setValue(key, name, type, data.data(), data.size());
}

ErrorCode setDwordValue(KeyHandle* key, std::string_view name, std::uint32_t value) {
    std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return setValue(key, name, ValueType::Dword, b, 4);
}

}  // namespace platform::registry
