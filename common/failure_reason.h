// Why an operation failed, in the words a "FAILED to ..." detail line ends
// with after ": ". Every front end shows these lines, and an unattended run
// prints them as its error summary: the person reading them has nothing
// else to go by, so each line names the system's reason, never only the
// fact that something failed.
//
// One helper for every such line keeps one shape everywhere: the system's
// message, then its code in brackets ("Access is denied (5)").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"

// `text` as a failure line shows it: each byte below 0x20, and DEL, written
// as its name in angle brackets ("<LF>", "<CR>", "<TAB>", "<0x01>"), so that
// a line break in a refused name never splits the line and no control
// character acts on the terminal that shows it. The lines made by the
// helpers below are shown so.
std::string shownText(std::string_view text);

// The system's message and code for a Win32-style error code, without the
// message's closing full stop or line break; empty for 0 (success).
std::string systemReason(std::uint32_t code);
inline std::string systemReason(platform::ErrorCode code) { return systemReason(code.value()); }

// `line` with ": " and the reason of `code` after it; `line` alone for 0.
std::string withReason(const std::string& line, std::uint32_t code);
// The same for a platform call's result; when the call was a store's
// transaction that failed, the reason names the store and its file too
// ("... in the machine's registry, /var/lib/.../registry/machine.db").
std::string withReason(const std::string& line, platform::ErrorCode code);

// The reason an error chain carries: that of its newest record with a
// system error code (a positive code), else the newest record's own text
// (our own failures carry negative codes and say why in words); empty for
// a null chain.
std::string failureReason(const ErrorChain& chain);

// `line` with ": " and `reason` after it; a missing reason is said as such,
// so that a failure line never ends without one.
std::string withReasonText(const std::string& line, const std::string& reason);
