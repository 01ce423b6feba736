// The install parameter field: a chosen installation parameter shown
// read-only, typically on a summary page, as a label and beside it the
// value rendered the way the field that set it shows it (a folder, "Yes" or
// "No", a radio choice's name, an edit text, or a fixed Info text). Long
// values are shortened to their column (folder-aware for paths, at word
// boundaries for choices and texts) with the full text as tooltip; the
// Tooltip holds variable expressions that become tooltips. The field
// writes no variable; only an empty folder makes it invalid.
#pragma once

#include <string>

#include <wx/stattext.h>
#include <wx/weakref.h>

#include "common/strings.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/disk_space_field.h"

class InstallParameterField final : public DialogField {
public:
    // Reads the inner kind from the Content.
    InstallParameterField(const DialogFieldDescriptor& record, int spacing, int fieldIndex);

    void onChange(int) override {}
    void createControls(int x, int* y, int* nextId, bool visible) override;
    void destroyControls() override;
    void setEnabled(bool enable) override;
    void raise() override;
    void loadValue() override;
    void storeValue() override {}
    void updateLayout(int* y) override;
    bool validate() override;
    void setShown(bool show) override;

    // Renders a variable value into fullText, sets the tooltips and fits
    // the display text (null: nothing happens).
    void readParameter(const char* value);
    // The expression, expanded and with its separators made native, as the
    // text's tooltip; nothing for an empty expansion.
    void setExpressionToolTip(const char* expression, wxWindow* text);
    // Fits fullText into displayText for the value column; true when it was
    // shortened.
    bool fitTexts();

    wxStaticText* label() const { return label_.get(); }
    wxStaticText* valueText() const { return value_.get(); }

    std::string fullText;
    std::string displayText;
    RefString itemExpression;
    bool shortened = false;
    int innerKind = 0;

private:
    void applyColours();

    wxWeakRef<wxStaticText> label_;
    wxWeakRef<wxStaticText> value_;
};

// Fits `text` into `limit` at its blanks: the longest leading run of words
// followed by "..." that fits (a first word alone when none does).
wxString fitWords(const wxString& text, int limit, const TextWidth& width);
