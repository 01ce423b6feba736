#include "common/secret_values.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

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
    // The values of `all` (views of its elements) by length, those holding
    // a '*' apart: mask looks a line up once per length, not once per
    // value, so that a run given many values does not log in time
    // proportional to lines times values.
    std::map<size_t, std::unordered_map<std::string_view, const std::string*>> plainByLength;
    std::vector<const std::string*> starred;

    void index(const std::string& value) {
        if (value.find('*') != std::string::npos)
            starred.push_back(&value);
        else
            plainByLength[value.size()].emplace(value, &value);
    }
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
    auto [at, added] = l.all.emplace(value);
    if (added) l.index(*at);
}

void addCommandLineValue(std::string_view value) {
    if (value.size() < kShortestMaskedValue) return;
    Lists& l = lists();
    std::lock_guard<std::mutex> guard(l.lock);
    auto [at, added] = l.all.emplace(value);
    if (added) l.index(*at);
}

std::string mask(std::string_view text) {
    Lists& l = lists();
    std::lock_guard<std::mutex> guard(l.lock);
    std::string out(text);
    if (l.all.empty()) return out;
    // Only values the text holds can change it. Each replacement keeps the
    // text around it and puts only '*' in its place, so a value without a
    // '*' that the text does not hold as it came never appears later
    // either: only the values found in the text, and those holding a '*',
    // are replaced, in the order of the list.
    std::vector<const std::string*> found(l.starred);
    for (const auto& [length, values] : l.plainByLength) {
        if (length > text.size()) break;
        for (size_t at = 0; at + length <= text.size(); ++at) {
            const auto hit = values.find(text.substr(at, length));
            if (hit != values.end()) found.push_back(hit->second);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const std::string* a, const std::string* b) { return LongestFirst()(*a, *b); });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // Longest first, so that a value holding a shorter one goes whole.
    for (const std::string* listed : found) {
        const std::string& value = *listed;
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
    l.plainByLength.clear();
    l.starred.clear();
}

}  // namespace secret_values
