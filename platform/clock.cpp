/*
 * Readers get the pinned time if one is set, otherwise the system clock's local time; one mutex
 * guards the pin.
 */
#include "platform/clock.h"

#include <ctime>
#include <mutex>

namespace platform {

namespace {

std::mutex& pinLock() {
    static std::mutex lock;
    return lock;
}
bool pinned = false;
LocalTime pinnedTime;

}  // namespace

bool localTime(LocalTime* out) {
    {
        std::lock_guard<std::mutex> guard(pinLock());
        if (pinned) {
            *out = pinnedTime;
            return true;
        }
    }
    std::time_t now = std::time(nullptr);
    std::tm local;
    // Failure leaves *out as the caller passed it.
    if (now == std::time_t(-1) || !::localtime_r(&now, &local)) return false;
    // tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1.
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    return true;
}

void setLocalTimeForTesting(const LocalTime* fixed) {
    std::lock_guard<std::mutex> guard(pinLock());
    pinned = fixed != nullptr;
    if (fixed) pinnedTime = *fixed;
}

}  // namespace platform
