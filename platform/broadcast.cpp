/*
 * Ignores the area it is given and reports success unconditionally.
 */
#include "platform/broadcast.h"

namespace platform {

ErrorCode broadcastSettingChange(std::string_view area) {
    (void)area;
    return err::Success;
}

}  // namespace platform
