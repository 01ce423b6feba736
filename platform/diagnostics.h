// Diagnostics services of the platform layer: the texts of Win32-style error
// codes and the debugger output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The system's message for a Win32-style error code, in US English, ending
// in "\r\n" like the system's own texts. Codes without a text of their own
// get "Error <code>\r\n".
std::string win32ErrorMessage(std::uint32_t code);

// Sends a UTF-8 text to the debugger output. The sink is silent unless it
// is chosen: "stderr", or the path of a file to append to. The environment
// variable NORDA_INSTALLER_DEBUG_OUTPUT chooses it when set and not empty;
// otherwise the setting "debug.output" of the state directory does (looked
// up only when that directory exists: tracing never creates it). Both are
// read at each call, so the sink can be switched while the program
// runs. A line break is added when the text does not end in one. Safe to
// call from several threads.
void debugOutput(std::string_view text);

// The sink that debugOutput would use now: "stderr", a file path, or empty
// for silence.
std::string debugOutputTarget();

}  // namespace platform
