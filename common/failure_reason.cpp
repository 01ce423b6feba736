#include "common/failure_reason.h"

#include "platform/diagnostics.h"

namespace {

void trimEnd(std::string& text) {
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

std::string withReason(const std::string& line, std::uint32_t code) {
    const std::string reason = systemReason(code);
    return reason.empty() ? line : line + ": " + reason;
}

std::string failureReason(const ErrorChain& chain) {
    for (const ErrorRecord* record = chain.newest(); record; record = record->cause) {
        if (record->code > 0) return systemReason(std::uint32_t(record->code));
    }
    std::string text = chain.newest() ? chain.newest()->text : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string withReasonText(const std::string& line, const std::string& reason) {
    return line + ": " + (reason.empty() ? std::string("the system gave no reason") : reason);
}
