// The installer's bridge to its variables: expanding texts and evaluating
// conditions of the description.
//
// Until the variable manager is part of the installer, texts pass through
// unexpanded and only an absent condition counts as true; every other
// condition is an error (-1), which callers treat as their Part says.
#include "installer/core/installer.h"

int Installer::expandText(const char* text, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    return copyBounded(buffer, text, size);
}

RefString Installer::expandToString(const char* text) { return RefString::fromCString(text ? text : ""); }

int Installer::evaluateCondition(const char* text) { return !text || !*text ? 1 : -1; }
