/*
 * A URL must pass a purely textual check before it reaches the one process-wide opener, which is
 * held without a lock, so it may be swapped only while no other thread opens a link.
 */
#include "installer/ui/gui/link_opening.h"

#include <cctype>
#include <utility>

namespace {

bool defaultOpener(const std::string&);

LinkOpener& currentOpener() {
    static LinkOpener opener = defaultOpener;
    return opener;
}

// Only the text is lowercased, so the prefix must be given in lower case.
bool startsWithIgnoringCase(const std::string& text, const char* prefix, size_t length) {
    if (text.size() < length) return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Until the platform layer has an opening call for documents and URLs,
// nothing is opened.
bool defaultOpener(const std::string&) { return false; }

}  // namespace

bool isExternalLink(const std::string& url) {
    size_t rest = 0;
    if (startsWithIgnoringCase(url, "http://", 7)) {
        rest = 7;
    } else if (startsWithIgnoringCase(url, "https://", 8)) {
        rest = 8;
    } else {
        return false;
    }
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
    for (const char c : url) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

bool openExternalLink(const std::string& url) {
    if (!isExternalLink(url)) return false;
    return currentOpener()(url);
}

LinkOpener setLinkOpener(LinkOpener opener) {
    // The move leaves the stored opener unspecified, so the next line must assign it.
    LinkOpener previous = std::move(currentOpener());
    currentOpener() = opener ? std::move(opener) : LinkOpener(defaultOpener);
    return previous;
}
