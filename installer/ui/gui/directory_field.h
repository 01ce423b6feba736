// The directory field: a label, a one-line text box with a folder path and
// a "..." button that opens the folder chooser. The path lives in the
// field's variable as a native '/' path, cleaned as the variable manager
// cleans paths; an empty path makes the field invalid.
//
// The drawn variant (SpecialDirectoryField) measures its label, uses a
// drawn browse button and colours the text box and label as the pointer
// hovers and the focus comes and goes.
//
// The folder chooser is a seam (setDirectoryChooser), so that the field's
// behaviour can be driven without a modal dialog.
#pragma once

#include <functional>
#include <string>

#include <wx/string.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "installer/ui/gui/dialog_field.h"

// Shows the folder chooser preset to `current`; true with the chosen path
// in `chosen`, false when cancelled.
using DirectoryChooser = std::function<bool(wxWindow* parent, const wxString& current, wxString& chosen)>;
// Null goes back to the toolkit's folder chooser.
void setDirectoryChooser(DirectoryChooser chooser);

class DirectoryField : public DialogField {
public:
    using DialogField::DialogField;

    // The browse button was pressed.
    void onChange(int controlId) override;
    void createControls(int x, int* y, int* nextId, bool visible) override;
    void destroyControls() override;
    void setEnabled(bool enable) override;
    void raise() override;
    void loadValue() override;
    void storeValue() override;
    void updateLayout(int* y) override;
    bool validate() override;
    std::string refusalLine() const override { return refusal_; }
    void setShown(bool show) override;

    wxTextCtrl* textBox() const { return dynamic_cast<wxTextCtrl*>(mainControl.get()); }
    wxWindow* label() const { return label_.get(); }
    wxWindow* browseButton() const { return button_.get(); }

    bool inChange = false;
    bool hovered = false;
    bool focused = false;
    // The drawn variant's colours (left invalid by the native one).
    wxColour hoverBackground;
    wxColour focusedBackground;
    wxColour normalBackground;
    wxColour focusedLabelColour;
    wxColour normalLabelColour;

protected:
    void onTextChanged(wxCommandEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void applyValidityColours();
    int labelOffset() const;
    // The variable's value, cleaned, for a new text box.
    std::string initialValue() const;

    wxWeakRef<wxWindow> label_;
    wxWeakRef<wxWindow> button_;
    // What the last validate refused the text for (folder_rule.h); empty
    // when it was taken.
    std::string refusal_;
};

// The drawn directory field: the label is measured in its own font and the
// text box takes the rest of the row (or starts at AlignPositionX); the
// record's colours apply with or without a colour theme.
class SpecialDirectoryField final : public DirectoryField {
public:
    using DirectoryField::DirectoryField;

    void createControls(int x, int* y, int* nextId, bool visible) override;
    void updateLayout(int* y) override;

    void onFocusColours(wxFocusEvent& event);
    void onBlurColours(wxFocusEvent& event);
    void onMouseEnter(wxMouseEvent& event);
    void onMouseLeave(wxMouseEvent& event);

private:
    // Text box background and label foreground, repainted at once.
    void paintState(const wxColour& background, const wxColour& labelColour);
};

// The folder a typed or chosen path is stored as: blanks trimmed,
// separators made '/', then resolved as the system reaches it
// (installer/core/folder_rule.h). Never cut.
std::string cleanDirectoryText(const char* text);
