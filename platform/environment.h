// The process environment, behind one lock.
//
// The C runtime's getenv hands out pointers into the environment block, and
// setenv may replace or free that block while another thread reads it. The
// installer sets environment variables on one thread (the "$NAME" variables
// of an installation description) while other threads read others, so every
// read and write of the environment goes through here: each call holds the
// one lock of this module, and reads return copies, never pointers into the
// block. Nothing else in the program calls getenv, setenv or reads environ.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace platform::environment {

// The value of a variable (a copy), or nothing when it is not set. An empty
// name, or one holding '=' or NUL, is never set.
std::optional<std::string> get(std::string_view name);

// The same, and when no variable has exactly that name, the first one whose
// name equals it ignoring ASCII case (names written for a system whose
// environment ignores case).
std::optional<std::string> getIgnoringCase(std::string_view name);

// The value, or the empty text when the variable is not set.
std::string getOrEmpty(std::string_view name);

// Sets a variable; a null value removes it. InvalidParameter for an empty
// name or a name holding '=' or NUL; NotEnoughMemory when the runtime could
// not grow the environment.
ErrorCode set(std::string_view name, const char* value);

// A copy of the whole environment as "NAME=value" entries, for handing to a
// process being started.
std::vector<std::string> snapshot();

}  // namespace platform::environment
