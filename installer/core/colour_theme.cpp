/*
 * Turns the colour texts of an installation description into numbers: a theme key into its index,
 * and a colour with its opacity into one 0xAABBGGRR value. Bad input raises no error: an unknown
 * key gives -1, a bad colour kColourUnset and a bad opacity full opacity.
 */
#include "installer/core/colour_theme.h"

#include <strings.h>

#include <cstring>

// The order must follow the ThemeColour enum, as themeColourIndex() returns the position found
// here. A left-out key would leave a null pointer at the end, which strcasecmp cannot take.
const char* const kThemeColourKeys[kThemeColourCount] = {
    "DialogBackground",
    "DialogForeground",
    "ListBackground",
    "InputBoxBackground",
    "InputBoxText",
    "LinkButtons",
    "ButtonsBackground",
    "ButtonsText",
    "ActiveButtonsBackground",
    "ActiveButtonsText",
    "ActiveText",
    "InactiveText",
    "HighlightedText",
    "ProgressBarForeground",
    "ProgressBarBackground",
    "FieldForeground",
    "FieldBackground",
    "InvalidFieldForeground",
    "InvalidFieldBackground",
    "StaticElements",
    "DefaultButtonBackground",
    "DefaultButtonText",
    "DefaultActiveButtonBackground",
    "DefaultActiveButtonText",
    "CheckBoxTextOff",
    "CheckBoxTextOn",
    "CheckBoxPadOff",
    "CheckBoxPadOn",
    "CheckBoxPadHovered",
    "CheckBoxCheckMark",
};

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A whole hexadecimal text, saturating at `limit`; false for an empty text
// or a byte that is no hexadecimal digit.
bool parseHexSaturating(const char* text, uint32_t limit, uint32_t& out) {
    if (!text || !*text) return false;
    uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        const int d = hexDigit(*p);
        if (d < 0) return false;
        value = value * 16 + uint64_t(d);
        if (value > limit) value = uint64_t(limit) + 1;  // keeps growing bounded
    }
    // With a limit of 0xFF, "1FF" reaches 511, is held at 256 and comes out as 255.
    out = value > limit ? limit : uint32_t(value);
    return true;
}

// The percent sign chooses the base: "50%" gives 50 * 255 / 100 = 127, while "50" is read as
// hexadecimal and gives 80. Text after the sign is not looked at.
uint32_t parseOpacity(const char* text) {
    if (!text) return 0xFF;
    if (const char* percent = std::strchr(text, '%')) {
        if (percent == text) return 0xFF;
        uint64_t value = 0;
        for (const char* p = text; p < percent; ++p) {
            if (*p < '0' || *p > '9') return 0xFF;
            value = value * 10 + uint64_t(*p - '0');
            if (value > 100) value = 101;
        }
        if (value > 100) value = 100;
        return uint32_t(value * 255 / 100);
    }
    uint32_t value;
    return parseHexSaturating(text, 0xFF, value) ? value : 0xFF;
}

}  // namespace

int themeColourIndex(const char* key) {
    if (!key) return -1;
    for (int i = 0; i < kThemeColourCount; ++i) {
        if (strcasecmp(key, kThemeColourKeys[i]) == 0) return i;
    }
    return -1;
}

// "FF8000" without an opacity splits into red FF, green 80 and blue 00 and gives 0xFF0080FF.
// Shorter texts are plain numbers, so "FF" is pure blue.
Colour parseColourValue(const char* hexText, const char* opacityText) {
    if (!hexText || std::strlen(hexText) > 6) return kColourUnset;
    uint32_t rgb;
    if (!parseHexSaturating(hexText, 0xFFFFFF, rgb)) return kColourUnset;
    const uint32_t red = (rgb >> 16) & 0xFF;
    const uint32_t green = (rgb >> 8) & 0xFF;
    const uint32_t blue = rgb & 0xFF;
    return (parseOpacity(opacityText) << 24) | (blue << 16) | (green << 8) | red;
}

// The result points into `value` and lives no longer than it. "Group:" alone gives an empty name,
// not null.
const char* colourGroupReference(const char* value) {
    if (!value || strncasecmp(value, "Group:", 6) != 0) return nullptr;
    return value + 6;
}
