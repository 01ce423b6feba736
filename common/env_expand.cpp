#include "common/env_expand.h"

#include <cstdlib>
#include <cstring>
#include <string>


extern char** environ;

namespace {

bool asciiEqualNoCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

const char* lookUp(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) return nullptr;
    if (const char* exact = std::getenv(name.c_str())) return exact;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        if (eq && size_t(eq - *entry) == name.size() && asciiEqualNoCase(*entry, name.c_str(), name.size()))
            return eq + 1;
    }
    return nullptr;
}

}  // namespace

bool expandEnvironmentReferences(const char* text, RefString* out) {
    if (!text) {
        out->release();
        return true;
    }
    std::string result;
    try {
        const char* p = text;
        while (*p) {
            const char* open = std::strchr(p, '%');
            if (!open) {
                result.append(p);
                break;
            }
            result.append(p, size_t(open - p));
            const char* close = std::strchr(open + 1, '%');
            if (!close) {
                result.append(open);
                break;
            }
            std::string name(open + 1, size_t(close - open - 1));
            if (const char* value = lookUp(name)) {
                result.append(value);
                p = close + 1;
            } else {
                // Not a reference: keep the text up to the second '%', which
                // may open the next one.
                result.append(open, size_t(close - open));
                p = close;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    RefString expanded;
    if (!expanded.assign(result.c_str())) return false;
    RefString::moveAssign(*out, expanded);
    return true;
}
