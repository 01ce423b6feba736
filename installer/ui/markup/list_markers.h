// The list marker stack shared by the text translators: one counter per
// open list, so that nested lists number their items independently and an
// item prefix ("- ", "3. ", "c. ") can be written for the innermost list.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/string_builder.h"

class ListMarkerStack {
public:
    explicit ListMarkerStack(char bullet) : bullet_(bullet) {}

    void push(int32_t kind) { markers_.append(Marker{0, kind}); }
    void pop() {
        if (markers_.count > 0) --markers_.count;
    }
    int32_t depth() const { return markers_.count; }
    bool empty() const { return markers_.count == 0; }
    // Kind and counter of the innermost list (0 when there is none).
    int32_t topKind() const { return markers_.count ? markers_.data[markers_.count - 1].kind : 0; }
    int32_t topCounter() const { return markers_.count ? markers_.data[markers_.count - 1].counter : 0; }

    // Writes the innermost list's next prefix and counts the item. Letters
    // continue past "z" with the characters that follow it in the character
    // table. Nothing when no list is open.
    void writePrefix(StringBuilder& out);

private:
    struct Marker {
        int32_t counter;
        int32_t kind;
    };
    char bullet_;
    Table<Marker> markers_{16};
};
