/*
 * Splits a control's label and passes its mnemonic's byte range to the native underlining.
 */
#include "installer/ui/gui/toolkit_mnemonics.h"

#include <wx/window.h>

#include "installer/ui/gui/custom_control.h"
#include "installer/ui/gui/native_toolkit.h"

void underlineToolkitMnemonic(wxWindow* control, bool shown) {
    if (!control) return;
    const LabelParts parts = splitLabel(control->GetLabel());
    // Both stay 0, an empty range, when hiding or without a mnemonic.
    size_t start = 0, end = 0;
    if (shown && parts.hasMnemonic && !parts.mnemonic.empty()) {
        // Byte offsets into the label's text as shown (UTF-8, no marker).
        start = parts.before.utf8_str().length();
        // Bytes, not characters: "ü" before the letter moves start by 2.
        end = start + parts.mnemonic.utf8_str().length();
    }
    underlineNativeLabel(control, start, end);
}
