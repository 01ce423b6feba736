// Opening links and help pages. The installer runs as root and the
// addresses come from a downloaded description (help pages, link fields,
// "URL:" button actions), so only web addresses are opened: "http://" or
// "https://" (any case) followed by a host, without blanks or control
// characters. Anything else - a file, a program, another scheme - is
// refused with a warning, never handed to the system.
//
// The opening itself is one call of the platform layer, installed here by
// the system-specific installer; until one is installed every address is
// refused (nothing is opened by a fallback).
#pragma once

#include <string>

class PConsole;

// True for an address the installer may open.
bool isWebAddress(const char* address);

// The one call that opens a web address; true when the system opened it.
using WebAddressOpener = bool (*)(const char* address);
// Installs the opener (null: none). Returns the previous one.
WebAddressOpener setWebAddressOpener(WebAddressOpener opener);

// Opens the address through the installed opener when it is a web address;
// otherwise logs "WARNING: ..." to the console (may be null) and returns
// false. On false, `reason` (may be null) says why in a few words.
bool openWebAddress(const char* address, PConsole* log, std::string* reason = nullptr);
