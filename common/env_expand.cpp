#include "common/env_expand.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace {

// A name holding '=' can never be set, so it is no reference.
std::optional<std::string> lookUp(const std::string& name) {
    return platform::environment::getIgnoringCase(name);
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
            if (const auto value = lookUp(name)) {
                result.append(*value);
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
