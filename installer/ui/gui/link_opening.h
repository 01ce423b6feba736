// Opening a link of a page in the user's browser: only http and https URLs,
// handed to the platform's opening call, never anything the installer
// (running as root) would open or run itself.
//
// The opener is a seam: tests put a recorder in its place.
#pragma once

#include <functional>
#include <string>

// Whether `url` is an absolute http or https URL with a host and without
// spaces or control characters.
bool isExternalLink(const std::string& url);

using LinkOpener = std::function<bool(const std::string& url)>;

// Opens `url` when it is an external link; false when it is not or the
// opener failed.
bool openExternalLink(const std::string& url);

// Replaces the opener (an empty function restores the default); returns the
// one it replaces.
LinkOpener setLinkOpener(LinkOpener opener);
