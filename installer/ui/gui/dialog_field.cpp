// The field base, the shared font helper and the field factory.
#include "installer/ui/gui/dialog_field.h"

#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include "installer/core/install_exchange_info.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/ui_scale.h"

wxFont makeFont(int size, int weight, const wxWindow* window) {
    wxFont font = window ? window->GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (!font.IsOk()) font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (size != -1) font.SetPixelSize(wxSize(0, int(size * uiScale())));
    switch (weight) {
    case 0: break;
    case 2: font.SetWeight(wxFONTWEIGHT_LIGHT); break;
    case 3: font.SetWeight(wxFONTWEIGHT_BOLD); break;
    default: font.SetWeight(wxFONTWEIGHT_NORMAL); break;
    }
    return font;
}

DialogField::DialogField(const DialogFieldDescriptor& record, int spacingValue, int index)
    : spacing(spacingValue), fieldIndex(index) {
    descriptor.copyFrom(record);
}

DialogField::~DialogField() {
    // A deleted field must not be reached by a later command event.
    if (!frame) return;
    Table<FieldBinding>& bindings = frame->fieldBindings;
    for (int32_t i = bindings.count - 1; i >= 0; --i)
        if (bindings.data[i].field == this) bindings.removeAt(i);
}

void DialogField::destroyControls() {
    if (wxWindow* control = mainControl.get()) control->Destroy();
    mainControl = nullptr;
}

void DialogField::setEnabled(bool enable) {
    if (enable)
        flags |= kEnabled;
    else
        flags &= uint8_t(~kEnabled);
    if (wxWindow* control = mainControl.get()) control->Enable(enable);
}

void DialogField::raise() {
    if (wxWindow* control = mainControl.get()) control->Raise();
}

void DialogField::bindCommand(const wxEventTypeTag<wxCommandEvent>& type, int controlId) {
    if (!frame) return;
    frame->Bind(type, &MainFrame::onFieldEvent, frame, controlId);
    frame->fieldBindings.append(FieldBinding{controlId, this});
}

const char* DialogField::tooltipText() const {
    if (!descriptor.tooltip.empty()) return descriptor.tooltip.c_str();
    return descriptor.description;
}

bool DialogField::conditionHolds() const {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    VariableManager* variables = installer ? installer->getVariableManager() : nullptr;
    if (!variables) return true;
    return variables->evaluateCondition(descriptor.condition) != 0;
}

namespace {

// PLACEHOLDER: the kinds whose controls are not built yet (directories,
// check boxes, radio buttons, edit boxes, passwords, disk space, install
// parameters, texts with links) show their label as a plain text and keep
// no value, so that a page with such a field still lays out and navigates.
// Each is replaced by its real kind as it is built.
class PlaceholderField final : public DialogField {
public:
    using DialogField::DialogField;

    void onChange(int) override {}
    void createControls(int x, int* y, int* nextId, bool visible) override {
        if (!frame || !y || !nextId) return;
        const int id = (*nextId)++;
        const wxString label = escapeMnemonics(wxString::FromUTF8(descriptor.label));
        auto* text = new wxStaticText(frame->panel(), id, label, wxPoint(x, *y),
                                      wxSize(descriptor.layout.w > 0 ? descriptor.layout.w : -1, -1));
        if (const char* tip = tooltipText(); tip && *tip) text->SetToolTip(wxString::FromUTF8(tip));
        mainControl = text;
        height = text->GetSize().GetHeight() + spacing;
        setShown(visible);
        if (visible) *y += height;
    }
    void loadValue() override {}
    void storeValue() override {}
    void updateLayout(int* y) override {
        wxWindow* control = mainControl.get();
        if (!control || !y) return;
        if (!conditionHolds()) {
            setShown(false);
            return;
        }
        int pageWidth = 0, pageHeight = 0;
        if (frame) frame->getPageSize(pageWidth, pageHeight);
        int top = *y;
        if (descriptor.layout.y > 0) {
            const int fixed = int(descriptor.layout.y * uiScale());
            top = descriptor.layout.vAlign == Align::Bottom ? pageHeight - fixed : fixed;
        }
        control->Move(control->GetPosition().x, top);
        setShown(true);
        *y = top + height;
    }
    bool validate() override { return true; }
    void setShown(bool show) override {
        if (show)
            flags |= kShown;
        else
            flags &= uint8_t(~kShown);
        if (wxWindow* control = mainControl.get()) control->Show(show);
    }
};

bool knownKind(int type) {
    switch (type) {
    case FieldType::Directory:
    case FieldType::CheckBox:
    case FieldType::RadioButtons:
    case FieldType::InstallParameter:
    case FieldType::EditBox:
    case FieldType::Password:
    case FieldType::DiskSpace:
    case FieldType::TextWithLinks: return true;
    default: return false;  // 35 (an install parameter's Info kind) and unknown codes
    }
}

}  // namespace

void normaliseFieldLayout(ElementLayout& layout, int x, int pageWidth, double scale) {
    if (layout.w < -1)
        layout.w = int(layout.w * scale) + pageWidth - x;
    else if (layout.w == -1 || layout.w == 0)
        layout.w = pageWidth - int(16 * scale) - x;
    else
        layout.w = int(layout.w * scale);
    if (layout.h > 0) layout.h = int(layout.h * scale);
    if (layout.alignPositionX != 0) layout.alignPositionX = int(layout.alignPositionX * scale);
}

DialogField* createDialogField(MainFrame& frame, const DialogFieldDescriptor& record, int x, int* y, int* nextId,
                               int fieldIndex, bool visible) {
    if (!knownKind(record.type)) return nullptr;
    DialogFieldDescriptor copy;
    copy.copyFrom(record);
    int pageWidth = 0, pageHeight = 0;
    frame.getPageSize(pageWidth, pageHeight);
    const double scale = uiScale();
    normaliseFieldLayout(copy.layout, x, pageWidth, scale);
    const int spacing = int(8 * scale);
    DialogField* field = new PlaceholderField(copy, spacing, fieldIndex);
    field->frame = &frame;
    field->createControls(x, y, nextId, visible);
    field->raise();
    if (copy.enable[0] && copy.type != FieldType::RadioButtons) {
        InstallExchangeInfo* installer = frame.installer();
        VariableManager* variables = installer ? installer->getVariableManager() : nullptr;
        // An expression error (-1) enables.
        field->setEnabled(!variables || variables->evaluateCondition(copy.enable) != 0);
    }
    return field;
}
