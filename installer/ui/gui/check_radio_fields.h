// The check box field (one box whose state is the variable's "0" or "1")
// and the radio buttons field (a label and one button per item; the
// variable holds the chosen item's index).
//
// Both report every click to the variable at once, so that conditions,
// texts and other fields that use it follow the choice. Their controls come
// in a drawn form and a native one and are used through wxSettableControl,
// so that the field does not care which it got.
#pragma once

#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/window.h>
#include <wx/weakref.h>

#include "installer/ui/gui/custom_control.h"
#include "installer/ui/gui/dialog_field.h"

class wxNativeCheckBox : public wxCheckBox, public wxSettableControl {
public:
    using wxCheckBox::wxCheckBox;
    void setValue(bool value) override { SetValue(value); }
    int getValue() override { return GetValue() ? 1 : 0; }
    wxWindow* getWindow() override { return this; }
};

class wxNativeRadioButton : public wxRadioButton, public wxSettableControl {
public:
    using wxRadioButton::wxRadioButton;
    void setValue(bool value) override { SetValue(value); }
    int getValue() override { return GetValue() ? 1 : 0; }
    wxWindow* getWindow() override { return this; }
};

class CheckBoxField final : public DialogField {
public:
    using DialogField::DialogField;

    void onChange(int controlId) override;
    void createControls(int x, int* y, int* nextId, bool visible) override;
    void loadValue() override;
    void storeValue() override;
    void updateLayout(int* y) override;
    bool validate() override { return true; }
    void setShown(bool show) override;

    wxSettableControl* checkBox() const;
};

class RadioButtonsField final : public DialogField {
public:
    static constexpr int kMaxButtons = 20;

    RadioButtonsField(const DialogFieldDescriptor& record, int spacing, int fieldIndex);

    void onChange(int controlId) override;
    void createControls(int x, int* y, int* nextId, bool visible) override;
    void destroyControls() override;
    void setEnabled(bool enable) override;
    void raise() override;
    void loadValue() override;
    void storeValue() override;
    void updateLayout(int* y) override;
    bool validate() override { return true; }
    void setShown(bool show) override;
    // Evaluates the per-button conditions and enables the buttons.
    void updateItemStates();

    int buttonCount() const { return count_; }
    wxSettableControl* button(int index) const;
    wxWindow* label() const { return label_.get(); }

    bool itemEnabled[kMaxButtons] = {};
    bool horizontal = false;
    bool allowEmpty = false;

private:
    wxWeakRef<wxWindow> label_;
    wxWeakRef<wxWindow> windows_[kMaxButtons];
    wxSettableControl* buttons_[kMaxButtons] = {};
    int count_ = 0;
    bool perItemTooltips_ = false;
    // Whether a button stands for a choice. False only with allow_empty
    // before any choice: native button groups of this toolkit cannot show
    // none and keep their first button on, which must not be stored.
    bool hasChoice_ = true;
};

// The pieces of a ";"-separated list: empty pieces count, a separator at
// the very end adds none, an empty text gives none.
std::vector<std::string> splitFieldList(const char* text, char separator);
