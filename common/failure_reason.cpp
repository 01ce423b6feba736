/*
 * Builds the text of failure lines from a system code or an error chain. A code becomes message
 * plus number, with the message's tail trimmed first so the number follows it directly. The
 * chain's reason comes back unescaped, and withReasonText escapes it when it joins it to a line.
 */
#include "common/failure_reason.h"

#include "platform/diagnostics.h"
#include "platform/store_database.h"

namespace {

void trimEnd(std::string& text) {
    // Strips any mix of these endings, so "Access is denied.\r\n" becomes "Access is denied".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
}

}  // namespace

std::string systemReason(std::uint32_t code) {
    if (code == 0) return "";
    std::string message = platform::win32ErrorMessage(code);
    trimEnd(message);
    return message + " (" + std::to_string(code) + ")";
}

std::string shownText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative, fail the range test and
        // index kHex out of bounds; as unsigned they pass through unchanged, which keeps UTF-8
        // text whole.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            out += c;
            continue;
        }
        const char* name = c == '\t' ? "TAB" : c == '\n' ? "LF" : c == '\r' ? "CR" : nullptr;
        out += '<';
        // Byte 0x1b has no name here, so its halves 1 and 11 give "<0x1b>".
        out += name ? std::string(name) : std::string{'0', 'x', kHex[byte >> 4], kHex[byte & 15]};
        out += '>';
    }
    return out;
}

std::string withReason(const std::string& line, std::uint32_t code) {
    const std::string reason = systemReason(code);
    return shownText(reason.empty() ? line : line + ": " + reason);
}

std::string withReason(const std::string& line, platform::ErrorCode code) {
    const std::string said = withReason(line, code.value());
    const std::string store = platform::store::failedStore(code);
    return store.empty() || !code.failed() ? said : said + " in " + store;
}

std::string failureReason(const ErrorChain& chain) {
    // Goes from newest to oldest and stops at the first positive code; zero and negative codes are
    // passed over.
    for (const ErrorRecord* record = chain.newest(); record; record = record->cause) {
        if (record->code > 0) {
            // A store's failure names the store and its file as well.
            const std::string store = platform::store::failedStore(platform::ErrorCode(record->code));
            return systemReason(std::uint32_t(record->code)) + (store.empty() ? "" : " in " + store);
        }
    }
    std::string text = chain.newest() ? chain.newest()->text : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string withReasonText(const std::string& line, const std::string& reason) {
    return shownText(line + ": " + (reason.empty() ? std::string("the system gave no reason") : reason));
}
