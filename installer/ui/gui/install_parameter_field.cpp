// The install parameter field.
#include "installer/ui/gui/install_parameter_field.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include <wx/dcclient.h>

#include "common/paths.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/check_radio_fields.h"
#include "installer/ui/gui/directory_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// Indexes into descriptor.layout.colours: the normal text colour, and the one used when validate()
// fails.
enum : int { kLabelColour = 1, kInvalidFg = 7 };

// One less than the 512-byte buffers that values are read into, which leaves room for the
// terminator.
constexpr size_t kTextLimit = 511;

bool themed(MainFrame* frame) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    return installer && installer->isColourThemeEnabled();
}

// Null when the frame, its installer or the manager is missing, so callers test the result before
// use.
VariableManager* variablesOf(MainFrame* frame) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    return installer ? installer->getVariableManager() : nullptr;
}

// At most `limit` bytes, never ending inside a character.
std::string cutUtf8(const char* text, size_t limit) {
    std::string out(text ? text : "");
    if (out.size() <= limit) return out;
    // out[end] is the first byte to be dropped; while it is a continuation byte (10xxxxxx) the cut
    // moves back to the start of that character. With limit 4, "abc" plus a two-byte character has
    // a continuation byte at index 4, so end becomes 3 and "abc" remains.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
    out.resize(end);
    return out;
}

// The leading decimal number of a text, 0 when there is none.
long leadingNumber(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }

// Dropping empty parts moves the later ones up: of "a", "" and "b", index 1 is "b". Option indexes
// in readParameter count in this shortened list.
std::vector<std::string> nonEmptyParts(const char* text) {
    std::vector<std::string> parts;
    for (std::string& part : splitFieldList(text, ';'))
        if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// Case is ignored. A null or unknown name gives 0, for which readParameter shows its error text.
int innerKindOf(const char* content) {
    static const struct {
        const char* name;
        int kind;
    } kKinds[] = {
        {"RadioButtons", FieldType::RadioButtons}, {"Directory", FieldType::Directory},
        {"CheckBox", FieldType::CheckBox},         {"Info", 35},
        {"EditBox", FieldType::EditBox},
    };
    for (const auto& entry : kKinds)
        if (content && strcasecmp(content, entry.name) == 0) return entry.kind;
    return 0;
}

}  // namespace

// bounds holds 0, the position of each space and the length, so candidate(k) is the first k words
// plus dots. "one two three four" has m = 4: the loop tries 2 words first, then 1 if those are too
// wide. One word is the least returned, even when it exceeds the limit.
wxString fitWords(const wxString& text, int limit, const TextWidth& width) {
    std::vector<size_t> bounds{0};
    for (size_t i = 0; i < text.length(); ++i)
        if (text[i] == ' ') bounds.push_back(i);
    bounds.push_back(text.length());
    const int m = int(bounds.size()) - 1;
    auto candidate = [&](int k) { return text.Left(bounds[size_t(k)]) + "..."; };
    // Halve the word count until the words fit, then bisect between that
    // count and its double.
    int k = m;
    do {
        k = (k + 1) / 2;
    } while (width(candidate(k)) > limit && k > 1);
    // From here high counts as too wide and low as fitting, unless low is 1. That suits fitTexts,
    // which calls only when the whole text is over the limit.
    int low = k, high = std::min(2 * k, m);
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        if (width(candidate(mid)) > limit)
            high = mid;
        else
            low = mid;
    }
    return candidate(low);
}

// The kind is worked out once, from the descriptor the base class has set up by then, and steers
// reading, shortening and validation.
InstallParameterField::InstallParameterField(const DialogFieldDescriptor& record, int spacingValue, int index)
    : DialogField(record, spacingValue, index), innerKind(innerKindOf(descriptor.content)) {}

void InstallParameterField::setExpressionToolTip(const char* expression, wxWindow* text) {
    VariableManager* variables = variablesOf(frame);
    if (!expression || !text || !variables) return;
    // The first call, without a buffer, asks only for the size needed; the second one fills the
    // buffer. A missing argument or an empty expansion leaves the control's present tooltip alone.
    const int needed = variables->expand(expression, nullptr, 0, false);
    if (needed <= 0) return;
    std::string expanded(size_t(needed), '\0');
    variables->expand(expression, expanded.data(), needed, false);
    // Separators made native, as the paths shown beside them.
    setSeparators(expanded.data(), '/');
    // Cuts at the first NUL; otherwise trailing NULs would stay part of the string and empty()
    // could not recognise an empty expansion.
    expanded.resize(std::strlen(expanded.c_str()));
    if (expanded.empty()) return;
    text->SetToolTip(wxString::FromUTF8(expanded.c_str()));
}

// Returns true only if displayText was replaced by a shortened form. Check boxes and kind 35 keep
// their full text even when it is too wide.
bool InstallParameterField::fitTexts() {
    displayText = fullText;
    if (!frame) return false;
    wxClientDC dc(frame->panel());
    // The text has to be measured in the panel's font, or the widths would not match what the
    // controls draw.
    dc.SetFont(frame->panel()->GetFont());
    const TextWidth width = dcTextWidth(dc);
    const wxString text = wxString::FromUTF8(fullText.c_str());
    // The width of the value column in createControls: for w = 500 and spacing 10 the limit is 300
    // - 5 = 295, and there col1 = 195 and col2 = 500 - 10 - 195 = 295.
    const int limit = (descriptor.layout.w * 3) / 5 - spacing / 2;
    if (width(text) <= limit) return false;
    switch (innerKind) {
    case FieldType::Directory: displayText = shortenPath(text, limit, width).utf8_string(); return true;
    case FieldType::RadioButtons:
    case FieldType::EditBox: displayText = fitWords(text, limit, width).utf8_string(); return true;
    default: return false;
    }
}

// Turns a stored value into fullText and displayText and refreshes the tooltips. It also runs from
// createControls before the value control exists, so valueText may be null. A null value changes
// nothing.
void InstallParameterField::readParameter(const char* value) {
    if (!value) return;
    wxStaticText* label = label_.get();
    wxStaticText* valueText = value_.get();
    // The label's tooltip comes from the tooltip expression, or from the description when there is
    // none; with neither, it is left alone.
    auto labelRule = [&] {
        if (!descriptor.description[0] && descriptor.tooltip.empty()) return;
        setExpressionToolTip(descriptor.tooltip.empty() ? descriptor.description : descriptor.tooltip.c_str(),
                             label);
    };
    switch (innerKind) {
    case FieldType::Directory:
        fullText = cutUtf8(cleanDirectoryText(value).c_str(), kTextLimit);
        labelRule();
        break;
    case FieldType::CheckBox:
        // An empty or non-numeric value counts as 0 and reads "No"; any other number, negative
        // ones included, reads "Yes".
        fullText = leadingNumber(value) != 0 ? "Yes" : "No";
        labelRule();
        break;
    case FieldType::RadioButtons: {
        const long index = leadingNumber(value);
        const std::vector<std::string> items = nonEmptyParts(descriptor.description);
        // With the items "Small;Large" the value "1" shows "Large"; an index outside the list
        // shows the raw value instead.
        fullText = cutUtf8(index >= 0 && size_t(index) < items.size() ? items[size_t(index)].c_str() : value,
                           kTextLimit);
        if (descriptor.tooltip.empty()) break;
        const std::vector<std::string> expressions = nonEmptyParts(descriptor.tooltip.c_str());
        size_t start = 0;
        // A lone expression, or a list longer than the items, starts with the label's own
        // expression, and those of the items follow from index 1. With 2 items and 3 expressions,
        // option 1 uses expressions[2]; with 2 and 2 it uses expressions[1] and the label gets
        // none.
        if (expressions.size() == 1 || expressions.size() > items.size()) {
            if (!expressions.empty()) setExpressionToolTip(expressions[0].c_str(), label);
            start = 1;
        }
        if (expressions.size() >= items.size() && index >= 0 && start + size_t(index) < expressions.size()) {
            itemExpression = RefString::fromCString(expressions[start + size_t(index)].c_str());
            if (valueText) setExpressionToolTip(itemExpression.c_str(), valueText);
        }
        break;
    }
    case 35:
        // This kind ignores the value it was given and shows the description.
        fullText = cutUtf8(descriptor.description, kTextLimit);
        if (!descriptor.tooltip.empty()) setExpressionToolTip(descriptor.tooltip.c_str(), label);
        break;
    case FieldType::EditBox:
        fullText = cutUtf8(value, kTextLimit);
        labelRule();
        break;
    default: fullText = "Error reading parameter!"; break;
    }
    shortened = fitTexts();
    if (valueText) {
        // Values are shown as written: an '&' in a folder or a text is no mnemonic.
        valueText->SetLabel(escapeMnemonics(wxString::FromUTF8(displayText.c_str())));
        if (shortened)
            valueText->SetToolTip(wxString::FromUTF8(fullText.c_str()));
        else if (itemExpression.empty())
            valueText->UnsetToolTip();  // the full text of an earlier, longer value
    }
}

// Both controls are created even for a hidden field, so that updateLayout can show them later.
// They use two consecutive ids, while *y advances only for a visible field.
void InstallParameterField::createControls(int x, int* y, int* nextId, bool visible) {
    if (!frame || !y || !nextId) return;
    flags = visible ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    const int w = descriptor.layout.w;
    const int col1 = (2 * w) / 5 - spacing / 2;
    const int col2 = w - spacing - col1;
    auto* label = new wxStaticText(frame->panel(), (*nextId)++, escapeMnemonics(wxString::FromUTF8(descriptor.label)),
                                   wxPoint(x, *y), wxSize(std::max(col1, 1), -1), 0, "staticText");
    label->Show(visible);
    label_ = label;
    mainControl = label;

    // Zero-filled, so that readParameter gets an empty string when there is no variable manager.
    // The reading comes before the value control is made, which needs displayText.
    char value[512] = {};
    if (VariableManager* variables = variablesOf(frame)) variables->getValue(descriptor.name, value, int(sizeof value));
    readParameter(value);

    auto* text = new wxStaticText(frame->panel(), (*nextId)++, escapeMnemonics(wxString::FromUTF8(displayText.c_str())),
                                  wxPoint(x + spacing + col1, *y), wxSize(std::max(col2, 1), -1), 0, "staticText");
    text->Show(visible);
    value_ = text;
    // readParameter ran before this control existed and could not set its tooltip, so that is done
    // here.
    if (!itemExpression.empty())
        setExpressionToolTip(itemExpression.c_str(), text);
    else if (shortened)
        text->SetToolTip(wxString::FromUTF8(fullText.c_str()));

    if (themed(frame)) {
        wxColour colour;
        if (layoutColour(descriptor.layout.colours[kLabelColour], colour)) {
            // validate() looks at fullText, so this has to follow readParameter.
            if (!validate()) layoutColour(descriptor.layout.colours[kInvalidFg], colour);
            label->SetForegroundColour(colour);
            text->SetForegroundColour(colour);
        }
    }
    height = spacing + label->GetSize().GetHeight();
    if (visible) *y += height;
}

void InstallParameterField::loadValue() {
    VariableManager* variables = variablesOf(frame);
    // A hidden field is not read again and keeps its last text.
    if (!variables || !isShown()) return;
    char value[512] = {};
    variables->getValue(descriptor.name, value, int(sizeof value));
    readParameter(value);
}

// Only a shown, enabled directory field can fail, and only when its cleaned text is empty.
bool InstallParameterField::validate() {
    if (!isShown() || !isEnabled() || innerKind != FieldType::Directory) return true;
    return !fullText.empty();
}

void InstallParameterField::applyColours() {
    wxColour invalid;
    if (!themed(frame) || !layoutColour(descriptor.layout.colours[kInvalidFg], invalid)) return;
    wxColour colour = invalid;
    // An invalid field skips the label colour lookup and keeps the invalid colour. A valid one
    // needs its label colour, and without it the controls stay as they are.
    if (validate() && !layoutColour(descriptor.layout.colours[kLabelColour], colour)) return;
    if (wxStaticText* label = label_.get()) label->SetForegroundColour(colour);
    if (wxStaticText* value = value_.get()) value->SetForegroundColour(colour);
}

void InstallParameterField::updateLayout(int* y) {
    wxStaticText* label = label_.get();
    wxStaticText* value = value_.get();
    if (!y || !label || !value) return;
    // Hiding leaves *y untouched, so the next field moves up into this place.
    if (!conditionHolds()) {
        setShown(false);
        return;
    }
    const int top = placedTop(*y);
    label->Move(label->GetPosition().x, top);
    value->Move(value->GetPosition().x, top);
    // Has to come before applyColours: validate() passes any hidden field, so an empty directory
    // would otherwise get the normal colour.
    setShown(true);
    applyColours();
    *y = top + height;
}

// Changes the flag together with both controls, so that the two do not drift apart.
void InstallParameterField::setShown(bool show) {
    flags = show ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    if (wxStaticText* label = label_.get()) label->Show(show);
    if (wxStaticText* value = value_.get()) value->Show(show);
}

void InstallParameterField::setEnabled(bool enable) {
    // The base class knows only mainControl, which is the label; the value control belongs to this
    // class and is switched here.
    DialogField::setEnabled(enable);
    if (wxStaticText* value = value_.get()) value->Enable(enable);
}

void InstallParameterField::raise() {
    if (!isShown()) return;
    if (wxStaticText* label = label_.get()) label->Raise();
    if (wxStaticText* value = value_.get()) value->Raise();
}

// The references are cleared so that later calls find null and skip the controls. The label is not
// destroyed here, as the base class does that through mainControl.
void InstallParameterField::destroyControls() {
    if (wxStaticText* value = value_.get()) value->Destroy();
    value_ = nullptr;
    label_ = nullptr;
    DialogField::destroyControls();  // the label
}
