// Opening a document or a web address with the desktop's own handler.
//
// The one way the installer opens anything it shows the user (help pages,
// links, documents named by the installation description). The handler is
// started as `xdg-open <target>` with an argument vector, never through a
// shell, and is not waited for. The installer runs as root, so only what
// a user expects to be opened is: web addresses with "http" or "https",
// and existing documents. Any other address (file:, mailto:, a handler's
// own scheme) is refused, as is a target that xdg-open would read as an
// option.
#pragma once

#include "platform/error_codes.h"

namespace platform {

// Starts the desktop's handler for the target. AccessDenied for a refused
// address, FileNotFound for a document that does not exist or when there
// is no xdg-open, InvalidParameter for an empty target.
ErrorCode openDocument(const char* target);

// True when the target is an address with a scheme other than http and
// https, which openDocument refuses.
bool isRefusedAddress(const char* target);

}  // namespace platform
