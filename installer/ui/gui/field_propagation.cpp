// How a field's change reaches its variable and the rest of the page.
#include <cstring>
#include <string>
#include <strings.h>

#include <wx/window.h>

#include "common/strings.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/triggers.h"
#include "installer/core/installer_ui.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/wx_gui.h"

namespace {


// Without a front end or dialog manager the position is a default one, so callers need no null
// test.
DialogPosition currentPosition(MainFrame& frame) {
    DialogManager* manager = frame.ui() ? frame.ui()->getDialogManager() : nullptr;
    if (manager) return *manager->getCurrentPosition();
    return DialogPosition{};
}

}  // namespace

// Red is in the lowest byte: 0x00332211 gives red 0x11, green 0x22 and blue 0x33. An unset value
// returns false and leaves out untouched, so callers keep the control's present colour.
bool DialogField::layoutColour(uint32_t value, wxColour& out) {
    if (value == kColourUnset) return false;
    out = wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    return true;
}

// Asks the field's own validate() and picks the matching colour pair. A slot that is unset leaves
// that colour as it was, even if it was set for the opposite state.
void DialogField::colourByValidity(wxWindow* text) {
    if (!text) return;
    enum : int { kInputBkg = 2, kInputFg = 3, kInvalidBkg = 6, kInvalidFg = 7 };
    const bool valid = validate();
    wxColour colour;
    if (layoutColour(descriptor.layout.colours[valid ? kInputBkg : kInvalidBkg], colour))
        text->SetBackgroundColour(colour);
    if (layoutColour(descriptor.layout.colours[valid ? kInputFg : kInvalidFg], colour))
        text->SetForegroundColour(colour);
    text->Refresh();
}

// oldLength is the size of the buffer for the old value, including its final zero. A variable
// without a stored result is not written at all.
void DialogField::propagateChange(const char* value, int oldLength, wxWindow* focus) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    VariableManager* variables = installer ? installer->getVariableManager() : nullptr;
    if (!variables || !value || oldLength < 1) return;
    std::string old(size_t(oldLength), '\0');
    const int code = variables->getValue(descriptor.name, old.data(), oldLength);
    if (!VariableManager::isStoredResult(code)) return;
    // The comparison ignores case, so going from "yes" to "YES" neither stores the new value nor
    // refreshes the page.
    if (strcasecmp(old.c_str(), value) == 0) return;
    variables->setValue(descriptor.name, value);
    const DialogPosition position = currentPosition(*frame);
    const int usage = installer->getVariableUsage(descriptor.name, position.dialog, position.subDialog);
    if (usage == 0) return;
    // Set before the refresh, so that it is in place while the page is being updated.
    frame->focusWindow = focus;
    if (frame->ui()) frame->ui()->refreshDialog(position.dialog, position.subDialog, usage, true);
}

void DialogField::propagateText(const char* text, bool& inChange, bool anyChangeRevalidates) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    VariableManager* variables = installer ? installer->getVariableManager() : nullptr;
    if (!variables || !isShown() || !text) return;
    // Stays set until the refresh below has returned, so a field that checks it does not reload
    // its own control.
    inChange = true;
    char old[1560] = {};
    const int code = variables->getValue(descriptor.name, old, int(sizeof old));
    // The old value has to be read before setValue replaces it. Going from "" to "a" or back
    // counts as a switch; "a" to "ab" does so only with anyChangeRevalidates.
    const bool switched = VariableManager::isStoredResult(code) && std::strcmp(old, text) != 0 &&
                          (anyChangeRevalidates || (old[0] == '\0') != (text[0] == '\0'));
    variables->setValue(descriptor.name, text);
    const DialogPosition position = currentPosition(*frame);
    int usage = installer->getVariableUsage(descriptor.name, position.dialog, position.subDialog);
    // An emptied or refilled field changes its validity: the fields are
    // laid out again, which recolours them and rewrites the validation
    // variables.
    // The elements follow too: a line shown by the field's ValidationVariable.
    if (switched) usage |= UpdateParts::Fields | (anyChangeRevalidates ? UpdateParts::Elements : 0);
    // The variable is written by now, so conditions evaluated during the refresh see the new text.
    if (usage != 0 && frame->ui()) frame->ui()->refreshDialog(position.dialog, position.subDialog, usage, false);
    inChange = false;
}
