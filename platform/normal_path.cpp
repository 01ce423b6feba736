#include "platform/normal_path.h"

#include <vector>

namespace platform {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool isNormalAbsolutePath(std::string_view path) noexcept {
    // No backslash, no empty, "." or ".." component, no trailing separator.
    if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
    // Asked of every path a removal or an install run acts on: the
    // separators are found by the library's wide search, not byte by byte.
    if (path.find('\\') != std::string_view::npos) return false;
    for (size_t i = 0; i != std::string_view::npos; i = path.find('/', i + 1)) {
        // The component that follows: not empty, ".", or "..".
        const size_t next = i + 1;
        if (next >= path.size() || path[next] == '/') return false;
        if (path[next] == '.') {
            const size_t after = next + 1;
            if (after == path.size() || path[after] == '/') return false;
            if (path[after] == '.' && (after + 1 == path.size() || path[after + 1] == '/')) return false;
        }
    }
    return true;
}

std::string normalizePath(std::string_view path) {
    if (path.empty()) return std::string();
    if (isNormalAbsolutePath(path)) return std::string(path);
    const bool absolute = isSeparator(path[0]);
    bool leadingDot = false;
    std::vector<std::string_view> kept;
    for (size_t start = 0; start <= path.size();) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        const std::string_view part = path.substr(start, end - start);
        if (part == ".") {
            if (start == 0) leadingDot = true;
        } else if (part == "..") {
            if (!kept.empty() && kept.back() != "..") kept.pop_back();
            else if (!absolute) kept.push_back(part);
            // "/.." is "/".
        } else if (!part.empty()) {
            kept.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    if (leadingDot && !kept.empty() && kept.front() != "..") out = "./";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i) out += '/';
        out += kept[i];
    }
    if (out.empty()) out.assign(1, '.');
    return out;
}

}  // namespace platform
