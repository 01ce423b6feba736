// Facts about the running process that start-up asks for: whether it runs
// with administrator rights, where its executable lives, its environment
// and whether a graphical display is there to draw on.
//
// "Administrator" means effective uid 0: Linux has no group membership that
// grants the rights the installer needs, and there is no bypass. Broken
// pipes are reported as write errors instead of ending the process, so the
// program turns the signal off once at start.
#pragma once

#include <string>

#include "platform/error_codes.h"

namespace platform {

// True when the process runs with administrator rights (effective uid 0).
bool isAdministrator();

// The full path of the running executable (links resolved).
// FileNotFound when the system cannot tell it.
ErrorCode executablePath(std::string* out);

// Writing to a pipe whose reader has gone then fails with BrokenPipe
// instead of ending the process. Called once at start.
void ignoreBrokenPipeSignal();

// Null when a graphical display is available (DISPLAY or WAYLAND_DISPLAY
// names one), else a short reason that can be logged.
const char* graphicalDisplayMissingReason();

}  // namespace platform
