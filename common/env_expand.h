// Expansion of %NAME% references in a text from the process environment,
// with the meaning that registry values of the expandable-text type have.
#pragma once

#include "common/strings.h"

// Replaces every %NAME% whose NAME is set in the process environment by its
// value. Names are looked up exactly first, then ignoring ASCII case (the
// names in such values were written for a system whose environment ignores
// case). A reference to a variable that is not set stays as written, and a
// '%' without a partner stays too; scanning goes on from the closing '%' of
// an unknown name, so "100% of %NAME%" still expands NAME. False (and `out`
// untouched) when memory runs out; a null text gives a null result.
bool expandEnvironmentReferences(const char* text, RefString* out);
