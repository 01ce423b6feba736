#include "common/secret_values.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace secret_values {

namespace {

struct LongestFirst {
    bool operator()(const std::string& a, const std::string& b) const {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    }
};

struct Lists {
    std::mutex lock;
    std::set<std::string, LongestFirst> secrets;
    std::set<std::string, LongestFirst> all;  // secrets and command-line values
};

Lists& lists() {
    static Lists* const instance = new Lists();  // outlives every logging thread
    return *instance;
}

}  // namespace

void addSecret(std::string_view value) {
    if (value.empty()) return;
    Lists& l = lists();
    std::lock_guard<std::mutex> guard(l.lock);
    l.secrets.emplace(value);
    l.all.emplace(value);
}

void addCommandLineValue(std::string_view value) {
    if (value.size() < kShortestMaskedValue) return;
    Lists& l = lists();
    std::lock_guard<std::mutex> guard(l.lock);
    l.all.emplace(value);
}

std::string mask(std::string_view text) {
    Lists& l = lists();
    std::lock_guard<std::mutex> guard(l.lock);
    std::string out(text);
    if (l.all.empty()) return out;
    // Longest first, so that a value holding a shorter one goes whole.
    for (const std::string& value : l.all) {
        std::string next;
        size_t from = 0;
        bool changed = false;
        for (size_t at = out.find(value); at != std::string::npos; at = out.find(value, from)) {
            next.append(out, from, at - from).append(kMask);
            from = at + value.size();
            changed = true;
        }
        if (!changed) continue;
        next.append(out, from, std::string::npos);
        out.swap(next);
    }
    return out;
}

bool holdsSecret(std::string_view text) {
    Lists& l = lists();
    std::lock_guard<std::mutex> guard(l.lock);
    return std::any_of(l.secrets.begin(), l.secrets.end(),
                       [&](const std::string& value) { return text.find(value) != std::string_view::npos; });
}

std::string forActionLog(std::string_view text) { return holdsSecret(text) ? std::string(kMask) : std::string(text); }

void clearForTesting() {
    Lists& l = lists();
    std::lock_guard<std::mutex> guard(l.lock);
    l.secrets.clear();
    l.all.clear();
}

}  // namespace secret_values
