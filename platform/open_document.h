// Opening a document or a web address with the desktop's own handler.
//
// The one way the installer opens anything it shows the user (help pages,
// links, documents named by the installation description). The handler is
// started as `xdg-open <target>` with an argument vector, never through a
// shell, and is not waited for. The installer runs as root, so only what
// a user expects to be opened is: web addresses with "http" or "https",
// and existing documents. Any other address (file:, mailto:, a handler's
// own scheme) is refused, as is a target that xdg-open would read as an
// option. xdg-open is started as every program root runs is
// (startTrustedProcess: found in the checked PATH, the file and its
// interpreter checked before they run).
#pragma once

#include <string>

#include "platform/error_codes.h"

namespace platform {

// Starts the desktop's handler for the target. AccessDenied for a refused
// address, FileNotFound for a document that does not exist or when there
// is no xdg-open, InvalidParameter for an empty target. When the xdg-open
// found may not be run, the code is the check's and *refusal (may be null)
// says why in one sentence; it is empty otherwise.
ErrorCode openDocument(const char* target, std::string* refusal = nullptr);

// True when the target is an address with a scheme other than http and
// https, which openDocument refuses.
bool isRefusedAddress(const char* target);

}  // namespace platform
