// The settings-change broadcast: on the system the installer was designed
// for, running programs are told that the persistent environment (or
// another setting area) changed so they read it again. Linux programs read
// their environment only when they start, and nothing listens for such a
// message, so the broadcast succeeds without doing anything; it keeps its
// place so a backend that can tell running programs has one to fill.
#pragma once

#include <string_view>

#include "platform/error_codes.h"

namespace platform {

// `area` names what changed ("Environment"). Always Success here.
ErrorCode broadcastSettingChange(std::string_view area);

}  // namespace platform
