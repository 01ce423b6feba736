// The colour theme and the UI configuration of the graphical front end:
// the 30 named theme colours, named colour groups, the colour-value syntax
// of the installation description, and the seven switches that choose
// custom-drawn controls and frameless dialogs.
//
// The installer reads them (installer_theme.cpp) before the dialogs, so
// that dialog colours can name groups, and fills every unset colour of the
// dialog records from the theme afterwards. A colour that stays unset
// (kColourUnset) is the front end's default.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "installer/core/dialog_records.h"

// Theme colour numbers; the number is the index into the theme.
enum ThemeColour : int {
    DialogBackground = 0,
    DialogForeground,
    ListBackground,
    InputBoxBackground,
    InputBoxText,
    LinkButtons,
    ButtonsBackground,
    ButtonsText,
    ActiveButtonsBackground,
    ActiveButtonsText,
    ActiveText,
    InactiveText,
    HighlightedText,
    ProgressBarForeground,
    ProgressBarBackground,
    FieldForeground,
    FieldBackground,
    InvalidFieldForeground,
    InvalidFieldBackground,
    StaticElements,
    DefaultButtonBackground,
    DefaultButtonText,
    DefaultActiveButtonBackground,
    DefaultActiveButtonText,
    CheckBoxTextOff,
    CheckBoxTextOn,
    CheckBoxPadOff,
    CheckBoxPadOn,
    CheckBoxPadHovered,
    CheckBoxCheckMark,
    kThemeColourCount
};

// The element names of the theme colours in a ColourTheme section, by
// number.
extern const char* const kThemeColourKeys[kThemeColourCount];

// The colour number of a ColourTheme child's tag (compared ignoring case),
// or -1.
int themeColourIndex(const char* key);

// Named colour groups of the theme (names compared exactly).
using ColourGroupMap = StringMap<Colour>;

struct UIConfiguration {
    int dialogsStyle = 0;           // 1: frameless dialogs
    int dialogButtonsVersion = 0;   // 1: custom-drawn dialog buttons
    int linkButtonsVersion = 0;     // 1: custom-drawn link buttons
    int checkBoxVersion = 0;
    int progressBarVersion = 0;
    int radioButtonVersion = 0;
    int directoryFieldVersion = 0;
};

// A colour of the description: six hexadecimal digits RRGGBB stored as
// 0xAABBGGRR. The opacity (null: 0xFF) is "N%" (N a whole decimal number,
// clamped to 100, giving N * 255 / 100; 0xFF when N is no number) or a
// hexadecimal byte (clamped to 0xFF; 0xFF when it is no number). A colour
// text that is not one to six hexadecimal digits gives kColourUnset, so
// that a misspelt colour falls back to the theme's default.
Colour parseColourValue(const char* hexText, const char* opacityText);

// "Group:" (compared ignoring case) at the start of a colour value: the
// group name after it, else null.
const char* colourGroupReference(const char* value);
