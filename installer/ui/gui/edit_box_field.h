// The edit box field (a label and a one-line text box bound to a variable)
// and the password field, the same field whose text box hides what is
// typed.
//
// Every keystroke goes to the variable at once, so that conditions and
// texts of the page follow the typing; the dialog's final store trims an
// edit box's text. A password is never trimmed, never shown, and its
// variable is kept temporary, so that it reaches neither the action log nor
// an answer file.
#pragma once

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "installer/ui/gui/dialog_field.h"

class wxTextCtrl;

class EditBoxField : public DialogField {
public:
    EditBoxField(const DialogFieldDescriptor& record, int spacing, int fieldIndex, bool echo = true);

    void onChange(int) override {}
    void createControls(int x, int* y, int* nextId, bool visible) override;
    void destroyControls() override;
    void setEnabled(bool enable) override;
    void raise() override;
    void loadValue() override;
    void storeValue() override;
    void updateLayout(int* y) override;
    bool validate() override;
    void setShown(bool show) override;

    wxTextCtrl* textBox() const;
    wxWindow* label() const { return label_.get(); }

    bool inChange = false;
    bool echo;

protected:
    void createTextBox(int x, int* y, int* nextId, bool visible, long textStyle);

private:
    void onTextChanged(wxCommandEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void applyValidityColours();
    int labelOffset() const;

    wxWeakRef<wxWindow> label_;
};

class PasswordField final : public EditBoxField {
public:
    PasswordField(const DialogFieldDescriptor& record, int spacing, int fieldIndex);
    void createControls(int x, int* y, int* nextId, bool visible) override;
};
