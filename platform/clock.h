// The local wall-clock time, with a hook for tests.
//
// Names and timestamps made from the time (the debug log's file name, the
// log lines' prefixes) must be testable at a fixed moment, so every reader
// of the local time goes through localTime(), which a test can pin.
#pragma once

namespace platform {

struct LocalTime {
    int year = 0;    // e.g. 2026
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..60
};

// The current local time; false when the system cannot tell it.
bool localTime(LocalTime* out);

// Pins the value localTime() reports (tests); null returns to the clock.
void setLocalTimeForTesting(const LocalTime* fixed);

}  // namespace platform
