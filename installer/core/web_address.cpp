/*
 * Judges an address by its text alone and hands an accepted one to a process-wide function
 * pointer. The check runs before the pointer is loaded, so refused text never reaches the opener.
 * An opener that returns false fills the reason but logs nothing.
 */
#include "installer/core/web_address.h"

#include <strings.h>

#include <atomic>
#include <cstring>

#include "common/log_console.h"

namespace {

std::atomic<WebAddressOpener> gOpener{nullptr};

size_t schemeLength(const char* address) {
    if (strncasecmp(address, "http://", 7) == 0) return 7;
    if (strncasecmp(address, "https://", 8) == 0) return 8;
    return 0;
}

}  // namespace

bool isWebAddress(const char* address) {
    if (!address) return false;
    const size_t scheme = schemeLength(address);
    if (scheme == 0) return false;
    const char* host = address + scheme;
    // A host must follow: not empty, not another slash, not a user-info
    // trick starting with '@'.
    if (!*host || *host == '/' || *host == '@' || *host == ':') return false;
    // The whole address is scanned, not just the host. Bytes are read as unsigned because a signed
    // char above 0x7F would be negative and fail the 0x20 test.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(address); *p; ++p) {
        if (*p <= 0x20 || *p == 0x7F) return false;
    }
    return true;
}

WebAddressOpener setWebAddressOpener(WebAddressOpener opener) { return gOpener.exchange(opener); }

bool openWebAddress(const char* address, PConsole* log, std::string* reason) {
    if (!isWebAddress(address)) {
        if (log) log->Printf("WARNING: Only web addresses (http, https) are opened; refused: %s", address ? address : "");
        if (reason) *reason = "not a web address (only http and https are opened)";
        return false;
    }
    // One load serves both the null check and the call, even if setWebAddressOpener swaps the
    // pointer meanwhile.
    WebAddressOpener opener = gOpener.load();
    if (!opener) {
        if (log) log->Printf("WARNING: No way to open web addresses in this build; not opened: %s", address);
        if (reason) *reason = "no way to open web addresses in this build";
        return false;
    }
    if (opener(address)) return true;
    if (reason) *reason = "the desktop could not open it";
    return false;
}
