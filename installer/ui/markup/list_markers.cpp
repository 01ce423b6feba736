/*
 * Writes the marker for the next item of the innermost open list and advances that list's counter,
 * leaving the outer lists' counters alone.
 */
#include "installer/ui/markup/list_markers.h"

void ListMarkerStack::writePrefix(StringBuilder& out) {
    if (markers_.count == 0) return;
    Marker& top = markers_.data[markers_.count - 1];
    if (top.kind == 1) {
        // Counters start at 0, so the first item prints "1. ".
        out.appendUnsigned(uint64_t(int64_t(top.counter) + 1)).append(". ");
    } else if (top.kind == 2) {
        out.appendChar(char(('a' + top.counter) & 0xFF)).append(". ");
    } else {
        out.appendChar(bullet_).appendChar(' ');
    }
    if (top.counter < INT32_MAX) ++top.counter;
}
