// The field base, the shared font helper and the field factory.
#include "installer/ui/gui/dialog_field.h"

#include <wx/settings.h>
#include <wx/window.h>

#include "installer/core/colour_theme.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/check_radio_fields.h"
#include "installer/ui/gui/directory_field.h"
#include "installer/ui/gui/disk_space_field.h"
#include "installer/ui/gui/edit_box_field.h"
#include "installer/ui/gui/install_parameter_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/text_with_links_field.h"
#include "installer/ui/gui/ui_scale.h"

wxFont makeFont(int size, int weight, const wxWindow* window) {
    wxFont font = window ? window->GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // A window can report a font that is not valid, and the setters below need a valid one.
    if (!font.IsOk()) font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The width 0 leaves the glyph width to the toolkit. Size 16 at a UI scale of 1.5 gives a
    // height of 24 pixels.
    if (size != -1) font.SetPixelSize(wxSize(0, int(size * uiScale())));
    switch (weight) {
    case 0: break;
    case 2: font.SetWeight(wxFONTWEIGHT_LIGHT); break;
    case 3: font.SetWeight(wxFONTWEIGHT_BOLD); break;
    default: font.SetWeight(wxFONTWEIGHT_NORMAL); break;
    }
    return font;
}

// The record is copied, so the caller's may go away afterwards. The frame is still null here and
// is set by createDialogField before the controls are made.
DialogField::DialogField(const DialogFieldDescriptor& record, int spacingValue, int index)
    : spacing(spacingValue), fieldIndex(index) {
    descriptor.copyFrom(record);
}

DialogField::~DialogField() {
    // A deleted field must not be reached by a later command event.
    if (!frame) return;
    Table<FieldBinding>& bindings = frame->fieldBindings;
    // Goes from the end, so that removing a row does not shift the ones still to be looked at. The
    // loop does not stop at the first match, because a field has one row for each command it
    // bound.
    for (int32_t i = bindings.count - 1; i >= 0; --i)
        if (bindings.data[i].field == this) bindings.removeAt(i);
}

void DialogField::destroyControls() {
    // The weak reference is already null if the toolkit destroyed the control together with its
    // page, so nothing is destroyed twice.
    if (wxWindow* control = mainControl.get()) control->Destroy();
    mainControl = nullptr;
}

void DialogField::setEnabled(bool enable) {
    // The flag is kept apart from the control, so isEnabled answers even when there is no control.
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
    // The frame receives the event by control id, and this row leads from that id back to the
    // field. The destructor removes the rows again.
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
    // Only a result of 0 hides the field; the -1 of a faulty expression counts as true, as does a
    // missing variable manager above.
    return variables->evaluateCondition(descriptor.condition) != 0;
}

int DialogField::placedTop(int runningY) const {
    if (descriptor.layout.y <= 0) return runningY;
    int pageWidth = 0, pageHeight = 0;
    if (frame) frame->getPageSize(pageWidth, pageHeight);
    // A layout y of 40 at scale 1.5 is 60 pixels from the top, or 540 on a page 600 high when
    // bottom-aligned. Zero and negative values mean no fixed place and were returned above.
    const int fixed = int(descriptor.layout.y * uiScale());
    return descriptor.layout.vAlign == Align::Bottom ? pageHeight - fixed : fixed;
}

namespace {

// Has to list the same kinds as the switch in createDialogField: a kind added to only one of the
// two still yields no field.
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

// Overwrites the layout in place, so it may run only once per copy; a second run would scale the
// values again. With x 20, a page width of 600 and scale 1.5, a width of -40 becomes 520 (ending
// 60 short of the page's edge), -1 or 0 becomes 556, and 200 becomes 300.
void normaliseFieldLayout(ElementLayout& layout, int x, int pageWidth, double scale) {
    if (layout.w < -1)
        layout.w = int(layout.w * scale) + pageWidth - x;
    else if (layout.w == -1 || layout.w == 0)
        layout.w = pageWidth - int(16 * scale) - x;
    else
        layout.w = int(layout.w * scale);
    // A height of zero or less is left as it is. The layout's y is not scaled here, because
    // placedTop scales it at each call.
    if (layout.h > 0) layout.h = int(layout.h * scale);
    if (layout.alignPositionX != 0) layout.alignPositionX = int(layout.alignPositionX * scale);
}

DialogField* createDialogField(MainFrame& frame, const DialogFieldDescriptor& record, int x, int* y, int* nextId,
                               int fieldIndex, bool visible) {
    if (!knownKind(record.type)) return nullptr;
    // Normalising works on a copy, so the caller's record keeps its unscaled values and can be
    // used to build the field again.
    DialogFieldDescriptor copy;
    copy.copyFrom(record);
    int pageWidth = 0, pageHeight = 0;
    frame.getPageSize(pageWidth, pageHeight);
    const double scale = uiScale();
    normaliseFieldLayout(copy.layout, x, pageWidth, scale);
    const int spacing = int(8 * scale);
    DialogField* field = nullptr;
    switch (copy.type) {
    case FieldType::TextWithLinks: field = new TextWithLinksField(copy, spacing, fieldIndex); break;
    case FieldType::Directory: {
        // The drawn variant when the description asks for it.
        InstallExchangeInfo* installer = frame.installer();
        const UIConfiguration* configuration = installer ? installer->getUIConfiguration() : nullptr;
        if (configuration && configuration->directoryFieldVersion == 1)
            field = new SpecialDirectoryField(copy, spacing, fieldIndex);
        else
            field = new DirectoryField(copy, spacing, fieldIndex);
        break;
    }
    case FieldType::CheckBox: field = new CheckBoxField(copy, spacing, fieldIndex); break;
    case FieldType::RadioButtons: field = new RadioButtonsField(copy, spacing, fieldIndex); break;
    case FieldType::EditBox: field = new EditBoxField(copy, spacing, fieldIndex); break;
    case FieldType::Password: field = new PasswordField(copy, spacing, fieldIndex); break;
    case FieldType::DiskSpace: field = new DiskSpaceField(copy, spacing, fieldIndex); break;
    case FieldType::InstallParameter: field = new InstallParameterField(copy, spacing, fieldIndex); break;
    default: return nullptr;
    }
    // Must precede createControls, which reaches the panel, the variables and the binding table
    // through the frame.
    field->frame = &frame;
    field->createControls(x, y, nextId, visible);
    field->raise();
    // Runs after the controls exist, as setEnabled passes the state on to them. A record without
    // an enable expression keeps the enabled flag the field starts with.
    if (copy.enable[0] && copy.type != FieldType::RadioButtons) {
        InstallExchangeInfo* installer = frame.installer();
        VariableManager* variables = installer ? installer->getVariableManager() : nullptr;
        // An expression error (-1) enables.
        field->setEnabled(!variables || variables->evaluateCondition(copy.enable) != 0);
    }
    return field;
}
