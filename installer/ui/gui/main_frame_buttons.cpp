// The dialog buttons of the main window: making one from its description
// record, the keyboard accelerators that reach them (Enter, Alt,
// Alt+mnemonic), and carrying out a press.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/utils.h>

#include "installer/core/colour_theme.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/install_exchange_info.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/drawn_buttons.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/toolkit_mnemonics.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/gui/wx_gui.h"

namespace {

// How often the Alt key is looked at while the mnemonics show.
constexpr int kAltWatchMs = 50;

// One extent of a button: from the page's far edge when negative, scaled
// when positive, the label's extent plus the margin when 0.
int buttonExtent(int given, int pageExtent, int position, int textExtent, int margin, double scale) {
    if (given < 0) return pageExtent + int(given * scale) - position;
    if (given > 0) return int(given * scale);
    return textExtent + int(margin * scale);
}

}  // namespace

ButtonEntry& MainFrame::createButton(ButtonEntry& entry, const ButtonDescriptor& descriptor, int* nextId) {
    copyFixedText(entry.label, descriptor.label);
    copyFixedText(entry.condition, descriptor.condition);
    copyFixedText(entry.enableCondition, descriptor.enableCondition);
    copyFixedText(entry.action, descriptor.action);
    entry.flags = descriptor.flags;
    entry.window = nullptr;

    const ElementLayout& layout = descriptor.layout;
    const UIConfiguration* configuration = installer_ ? installer_->getUIConfiguration() : nullptr;
    const bool drawnDialogButtons = configuration && configuration->dialogButtonsVersion == 1;
    const bool drawnLinkButtons = configuration && configuration->linkButtonsVersion == 1;
    const bool linkStyle = (descriptor.flags & ButtonFlags::LinkStyle) != 0;
    const bool isDefault = (descriptor.flags & ButtonFlags::Default) != 0;
    const bool themed = installer_ && installer_->isColourThemeEnabled();

    int styleFlags = layout.styleFlags;
    int fontSize = layout.fontSize;
    int fontWeight = layout.fontWeight;
    if (drawnDialogButtons && !linkStyle) {
        // The drawn button frames every button but the default one.
        if (!isDefault) styleFlags |= 1;
        if (fontSize == -1) fontSize = 16;
        if (fontWeight == 0) fontWeight = 3;
    } else if (drawnLinkButtons && linkStyle) {
        if (fontSize == -1) fontSize = 15;
        if (fontWeight == 0) fontWeight = 3;
    }
    const wxFont font = makeFont(fontSize, fontWeight, panel_);

    int pageWidth = 0, pageHeight = 0;
    getPageSize(pageWidth, pageHeight);
    const double scale = uiScale();
    const int x = layout.hAlign == Align::Right ? pageWidth - int(layout.x * scale) : int(layout.x * scale);
    const int y = layout.vAlign == Align::Bottom ? pageHeight - int(layout.y * scale) : int(layout.y * scale);
    int textWidth = 0, textHeight = 0;
    if (layout.w == 0 || layout.h == 0) {
        const LabelParts parts = splitLabel(wxString::FromUTF8(entry.label));
        GetTextExtent(parts.displayLabel, &textWidth, &textHeight, nullptr, nullptr, &font);
    }
    const int margin = linkStyle ? 4 : 10;
    entry.x = x;
    entry.y = y;
    entry.width = buttonExtent(layout.w, pageWidth, x, textWidth, margin, scale);
    entry.height = buttonExtent(layout.h, pageHeight, y, textHeight, margin, scale);
    entry.hAlign = layout.hAlign;
    entry.vAlign = layout.vAlign;
    entry.dialogShift = descriptor.dialogShift;
    entry.id = *nextId;
    ++*nextId;

    const uint32_t pair1[2] = {layout.colours[0], layout.colours[1]};
    const uint32_t pair2[2] = {layout.colours[2], layout.colours[3]};
    const wxString label = wxString::FromUTF8(entry.label);
    const wxPoint position(entry.x, entry.y);
    const wxSize size(entry.width, entry.height);
    wxWindow* window = nullptr;
    if (linkStyle && drawnLinkButtons) {
        window = new wxSpecialLinkButton(panel_, entry.id, label, position, size, pair1, pair2, wxTAB_TRAVERSAL,
                                         styleFlags, &font);
    } else if (linkStyle) {
        window = new wxLinkStyledButton(panel_, entry.id, label, position, size, pair1, pair2, wxTAB_TRAVERSAL,
                                        styleFlags, &font);
    } else if (layout.styleFlags & ButtonFlags::StyleExit) {
        auto* button = new wxExitButton(panel_, entry.id, label, position, size, pair1, pair2, 0, 0, nullptr);
        button->renderAllBitmaps();
        window = button;
    } else if (layout.styleFlags & ButtonFlags::StyleIconize) {
        auto* button = new wxIconizeButton(panel_, entry.id, label, position, size, pair1, pair2, 0, 0, nullptr);
        button->renderAllBitmaps();
        window = button;
    } else if (layout.styleFlags & ButtonFlags::StyleBack) {
        auto* button = new wxBackButton(panel_, entry.id, label, position, size, pair1, pair2, 0, 0, nullptr);
        button->renderAllBitmaps();
        window = button;
    } else if (themed && drawnDialogButtons) {
        auto* button = new wxSpecialDialogButton(panel_, entry.id, label, position, size, pair1, pair2,
                                                 wxTAB_TRAVERSAL, styleFlags, &font);
        button->renderAllBitmaps();
        window = button;
    } else if (themed) {
        const uint32_t plainPair[2] = {layout.colours[0], installer_->getThemeColour(11)};
        window = new wxDialogButton(panel_, entry.id, label, position, size, plainPair, pair2, wxTAB_TRAVERSAL,
                                    styleFlags, &font);
    } else {
        window = new wxButton(panel_, entry.id, label, position, size, 0, wxDefaultValidator, "button");
        window->SetFont(font);
    }
    entry.window = window;

    // The press travels up to the window as a command event.
    Bind(wxEVT_BUTTON, &MainFrame::onButton, this, entry.id);
    if (themed) {
        if (layout.colours[1] != kColourUnset)
            window->SetOwnForegroundColour(wxColour(layout.colours[1] & 0xFF, (layout.colours[1] >> 8) & 0xFF,
                                                    (layout.colours[1] >> 16) & 0xFF));
        if (layout.colours[0] != kColourUnset)
            window->SetOwnBackgroundColour(wxColour(layout.colours[0] & 0xFF, (layout.colours[0] >> 8) & 0xFF,
                                                    (layout.colours[0] >> 16) & 0xFF));
    }
    if (entry.flags & ButtonFlags::Disableable) window->Disable();
    return entry;
}

void MainFrame::buildAccelerators() {
    const int buttonCount = int(dialogButtons.count) + int(subDialogButtons.count);
    std::vector<wxAcceleratorEntry> entries(size_t(buttonCount) + 2, wxAcceleratorEntry(0, 0, 0));
    bool anyMnemonic = false;
    int index = 0;
    Table<ButtonEntry>* tables[2] = {&dialogButtons, &subDialogButtons};
    for (Table<ButtonEntry>* table : tables) {
        for (const ButtonEntry& button : *table) {
            const char* amp = std::strchr(button.label, '&');
            // The byte after the first '&', as written; a trailing '&'
            // marks nothing.
            if (amp && amp[1]) {
                entries[size_t(index)].Set(wxACCEL_ALT, (unsigned char)amp[1], button.id);
                Bind(wxEVT_MENU, &MainFrame::onButton, this, button.id);
                anyMnemonic = true;
            }
            ++index;
        }
    }
    if (!anyMnemonic) {
        // Back to Enter alone: the last page's Alt+letter entries name ids
        // that this page's buttons now carry, and would press them.
        wxAcceleratorEntry enter(wxACCEL_NORMAL, WXK_RETURN, kCommandEnter);
        SetAcceleratorTable(wxAcceleratorTable(1, &enter));
        return;
    }
    entries[size_t(buttonCount)].Set(wxACCEL_NORMAL, WXK_RETURN, kCommandEnter);
    entries[size_t(buttonCount) + 1].Set(wxACCEL_ALT, WXK_ALT, kCommandAlt);
    wxAcceleratorTable table(int(entries.size()), entries.data());
    if (table.IsOk()) SetAcceleratorTable(table);
}

void MainFrame::setTextInputFocused(bool focused) {
    textInputFocused = focused;
    ButtonEntry* entry = findButton(defaultButtonId);
    if (auto* button = entry ? dynamic_cast<wxCustomControl*>(entry->window.get()) : nullptr)
        button->showAsDefault(focused);
}

bool MainFrame::inRefusedField(const wxWindow* focused) {
    for (Table<DialogField*>* table : {&dialogFields, &subDialogFields}) {
        for (DialogField* field : *table) {
            const wxWindow* control = field ? field->mainControl.get() : nullptr;
            if (!control) continue;
            for (const wxWindow* at = focused; at; at = at->GetParent())
                if (at == control) return !field->validate();
        }
    }
    return false;
}

void MainFrame::onButton(wxCommandEvent& event) {
    if (!installer_ || !ui_ || IsBeingDeleted() || ending_) return;
    DialogManager* manager = ui_->getDialogManager();
    if (!manager) return;
    // The run is over (a confirmed Cancel, Finish) and the window only
    // waits to end: a second press asks nothing and carries nothing out.
    if (manager->isCancelled() || manager->isFinished()) {
        endWindow();
        return;
    }
    int id = event.GetId();
    if (id == kCommandEnter) {
        // Enter in a field presses the default button, as on any control
        // of the page; in a field that refuses its text it does nothing,
        // so that what is typed next mends the answer.
        if (textInputFocused && inRefusedField(wxWindow::FindFocus())) return;
        id = defaultButtonId;
    }
    ButtonEntry* entry = findButton(id);
    if (!entry) return;
    // A button its show condition hides is not there for the person: no
    // key (Enter, its mnemonic) presses it either.
    wxWeakRef<wxWindow> pressed(entry->window.get());
    if (!pressed || !pressed->IsShown() || !pressed->IsEnabled()) return;
    // The press may rebuild the page and with it the button table: take
    // what is needed first.
    const int flags = entry->flags;
    const int shift = entry->dialogShift;
    const std::string actions = entry->action;
    {
        // The actions may ask (the Cancel confirmation) and the question's
        // event loop runs idle handling and the worker's events: an end of
        // the window asked for meanwhile waits until the press is over, so
        // the window outlives this handler.
        PressInProgress press(*this);
        if (flags & ButtonFlags::RunActions) {
            manager->performButtonActions(actions.c_str());
            if (!endPending_ && !manager->isCancelled() && !manager->isFinished() && !(flags & ButtonFlags::Shift)) {
                // The page may have changed under the question: the button
                // is then gone, and the focus goes where the page puts it.
                focusWindow = pressed.get();
                const DialogPosition position = *manager->getCurrentPosition();
                ui_->refreshDialog(position.dialog, position.subDialog, 31, true);
                updateFocus(false);
            }
        }
        if ((flags & ButtonFlags::Shift) && !endPending_ && !manager->isCancelled() && !manager->isFinished())
            manager->shiftDialog(shift);
    }
    // Confirmed, finished or closed: the window ends now, not at some
    // later input event.
    if (endPending_ || manager->isCancelled() || manager->isFinished()) endWindow();
}

void MainFrame::orderTabStops() {
    std::vector<wxWindow*> buttons;
    Table<ButtonEntry>* tables[2] = {&dialogButtons, &subDialogButtons};
    for (Table<ButtonEntry>* table : tables)
        for (const ButtonEntry& entry : *table)
            if (wxWindow* window = entry.window.get(); window && window->GetParent() == panel_) buttons.push_back(window);
    std::stable_sort(buttons.begin(), buttons.end(), [](wxWindow* a, wxWindow* b) {
        const wxPoint p = a->GetPosition(), q = b->GetPosition();
        return p.y != q.y ? p.y < q.y : p.x < q.x;
    });
    for (wxWindow* button : buttons) {
        wxWindow* last = panel_->GetChildren().GetLast()->GetData();
        if (last != button) button->MoveAfterInTabOrder(last);
    }
}

bool MainFrame::isButtonWindow(const wxWindow* window) const {
    if (!window) return false;
    const Table<ButtonEntry>* tables[2] = {&dialogButtons, &subDialogButtons};
    for (const Table<ButtonEntry>* table : tables)
        for (const ButtonEntry& entry : *table)
            if (entry.window.get() == window) return true;
    return false;
}

void MainFrame::onToggleKey(wxCommandEvent&) {
    // Alt shows the underlines and Alt again hides them; and as on the
    // toolkit's own check boxes, they go when Alt is let go, so that every
    // control of the page shows them alike.
    showMnemonics(!altPressed);
    if (altPressed)
        altTimer_.Start(kAltWatchMs);
    else
        altTimer_.Stop();
}

void MainFrame::onAltTimer(wxTimerEvent&) {
    if (wxGetKeyState(WXK_ALT)) return;
    altTimer_.Stop();
    showMnemonics(false);
}

void MainFrame::showMnemonics(bool shown) {
    if (altPressed == shown) return;
    altPressed = shown;
    // The toolkit's own check boxes and radio buttons underline theirs
    // with the drawn buttons, in the same kind of line.
    for (wxWindow* child : panel_->GetChildren()) underlineToolkitMnemonic(child, shown);
    ButtonEntry* entry = findButton(defaultButtonId);
    wxWindow* window = entry ? entry->window.get() : nullptr;
    if (!window) return;
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.SetEventObject(window);
    key.m_altDown = altPressed;
    window->GetEventHandler()->ProcessEvent(key);
}

void MainFrame::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    DialogManager* manager = ui_ ? ui_->getDialogManager() : nullptr;
    if (installer_ && manager && !IsBeingDeleted() && !ending_ && manager->onFinishPage()) {
        finishFromWindow();
        return;
    }
    Table<ButtonEntry>* tables[2] = {&dialogButtons, &subDialogButtons};
    for (Table<ButtonEntry>* table : tables) {
        for (const ButtonEntry& entry : *table) {
            wxWindow* window = entry.window.get();
            if (std::strcmp(entry.action, "Cancel") != 0 || !window || !window->IsShown() || !window->IsEnabled())
                continue;
            wxCommandEvent press(wxEVT_BUTTON, entry.id);
            press.SetEventObject(window);
            onButton(press);
            return;
        }
    }
    event.Skip();
}
