// The dialog pages of the graphical front end: building the buttons,
// elements and fields of a dialog or sub-dialog into the main window's
// tables, keeping them current as variables change (conditions, enable
// expressions, navigation), storing what the person entered, the elements a
// sub-dialog hands to the next one, and the task list.
//
// The dialog manager calls these as it changes dialogs; the window's
// handlers call refreshDialog and updateNavigation after input and once a
// second. Everything runs on the main thread. A window that is not the real
// main window (a test factory's) has no tables: the operations then only
// report whether an installer is set.
#include <strings.h>

#include <cstring>
#include <utility>

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "installer/core/colour_theme.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/installer.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/native_toolkit.h"
#include "installer/ui/gui/progress_bar_interface.h"
#include "installer/ui/gui/toolkit_mnemonics.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/gui/wx_gui.h"

namespace {

constexpr int kFirstElementId = 300;
constexpr int kFirstSubDialogElementId = 350;
// Refresh flags of refreshDialog.
constexpr int kRefreshElements = 1;
constexpr int kRefreshFields = 2;
constexpr int kRefreshTasks = 4;
constexpr int kRefreshButtons = 8;

bool isPictureElement(int type) { return type == ElementType::Image || type == ElementType::SlideShow; }

// Hides a button's window and lets the toolkit delete it once the event
// being handled is over: the press that changes the page comes from it.
void retireButtonWindow(ButtonEntry& entry) {
    wxWindow* window = entry.window.get();
    if (!window) return;
    window->Hide();
    if (wxTheApp)
        wxTheApp->ScheduleForDestruction(window);
    else
        window->Destroy();
    entry.window = nullptr;
}

// Destroys an element's window; the window's progress bar, when it was
// the one progress goes to, is forgotten first, so that no value is ever
// sent to a destroyed bar.
void destroyElementWindow(MainFrame& frame, PageElement& element) {
    if (wxWindow* window = element.window.get()) {
        if (frame.progressBar && dynamic_cast<ProgressBarInterface*>(window) == frame.progressBar)
            frame.progressBar = nullptr;
        window->Destroy();
    }
    element.window = nullptr;
}

wxColour themeColour(uint32_t value) {
    return wxColour((unsigned char)(value & 0xFF), (unsigned char)((value >> 8) & 0xFF),
                    (unsigned char)((value >> 16) & 0xFF), 255);
}

// The named element's control of the given class: its window, or a child
// of its window (a Text element's window is a panel holding its label).
template <class Control>
Control* findNamedControl(Table<PageElement>* const* tables, int tableCount, const char* name) {
    for (int t = 0; t < tableCount; ++t) {
        for (PageElement& element : *tables[t]) {
            if (strcasecmp(element.name, name) != 0) continue;
            wxWindow* window = element.window.get();
            if (auto* control = dynamic_cast<Control*>(window)) return control;
            if (!window) continue;
            for (wxWindow* child : window->GetChildren())
                if (auto* control = dynamic_cast<Control*>(child)) return control;
        }
    }
    return nullptr;
}

// Forgets every field binding but those of the given fields.
void dropFieldBindingsExcept(MainFrame& frame, const Table<DialogField*>& staying) {
    Table<FieldBinding>& bindings = frame.fieldBindings;
    for (int32_t i = bindings.count - 1; i >= 0; --i) {
        bool stays = false;
        for (DialogField* field : staying) stays = stays || (field && field == bindings[i].field);
        if (!stays) bindings.removeAt(i);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers of the front end

MainFrame* WxGUI::page() const { return dynamic_cast<MainFrame*>(mainWindow_); }

namespace {
// A condition of the description: empty holds, and so does one that cannot
// be evaluated (only a clear false hides or disables).
bool conditionHolds(InstallExchangeInfo* installer, const char* condition) {
    if (!condition || !*condition) return true;
    VariableManager* variables = installer ? installer->getVariableManager() : nullptr;
    if (!variables) return true;
    return variables->evaluateCondition(condition) != 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Showing a dialog or sub-dialog

int WxGUI::showDialog(int dialog) {
    if (!installer_) return -1;
    MainFrame* frame = page();
    if (!frame) return 0;
    if (frame->exitConfirmation.shown) {
        // The page the confirmation set aside belongs to the dialog that
        // was left: back in the tables, it goes as any left page does.
        endExitConfirmation();
        destroySubDialog();
    }
    const DialogDescriptor* record = installer_->getDialog(dialog, -1);
    const bool noCaption = record && (record->flags & DialogFlags::NoCaption);
    const long style = noCaption ? kMainFrameFramelessStyle : kMainFrameFramedStyle;
    if (frame->GetWindowStyleFlag() != style) {
        frame->SetWindowStyleFlag(style);
        setWindowCaption(*frame, !noCaption);
    }
    // The page is the client area; what the window manager draws around it
    // is its own (as when the window was made).
    const double scale = uiScale();
    const int width = int(installer_->getDialogWidth(dialog) * scale);
    const int height = int(installer_->getDialogHeight(dialog) * scale);
    if (width > 0 && height > 0 && frame->GetClientSize() != wxSize(width, height))
        frame->SetClientSize(width, height);
    frame->focusWindow = nullptr;
    createButtons(dialog, -1, frame->dialogButtons);
    createElements(dialog, -1, frame->dialogElements);
    createFields(dialog, -1, frame->dialogFields);
    frame->orderTabStops();
    installer_->setInstallerState(frame->validateFields());
    updateNavigation(dialog, -1);
    findDetailControls();
    return 0;
}

int WxGUI::showSubDialog(int dialog, int subDialog) {
    if (!installer_) return -1;
    MainFrame* frame = page();
    if (!frame) return 0;
    endExitConfirmation();
    frame->focusWindow = nullptr;
    createButtons(dialog, subDialog, frame->subDialogButtons);
    createElements(dialog, subDialog, frame->subDialogElements);
    createFields(dialog, subDialog, frame->subDialogFields);
    frame->orderTabStops();
    installer_->setInstallerState(frame->validateFields());
    updateNavigation(dialog, subDialog);
    findDetailControls();
    return 0;
}

void WxGUI::createButtons(int dialog, int subDialog, Table<ButtonEntry>& table) {
    MainFrame* frame = page();
    if (!installer_ || !frame) return;
    for (ButtonEntry& entry : table) retireButtonWindow(entry);
    table.clear();
    int nextId = subDialog < 0 ? kFirstButtonId : kFirstSubDialogButtonId;
    const int count = installer_->getButtonCount(dialog, subDialog);
    for (int i = 0; i < count; ++i) {
        const ButtonDescriptor* descriptor = installer_->getButton(dialog, i, subDialog);
        if (!descriptor) continue;
        ButtonEntry entry;
        frame->createButton(entry, *descriptor, &nextId);
        if (wxWindow* window = entry.window.get(); window && entry.condition[0])
            window->Show(conditionHolds(installer_, entry.condition));
        table.append(entry);
    }
    if (installer_->isColourThemeEnabled()) frame->buildAccelerators();
}

void WxGUI::createElements(int dialog, int subDialog, Table<PageElement>& table) {
    MainFrame* frame = page();
    if (!installer_ || !frame) return;
    // The detail list, status line and bar may be among the windows that
    // go: they are found again once the page is built.
    setDetailControls(nullptr, nullptr, nullptr);
    for (PageElement& element : table) destroyElementWindow(*frame, element);
    table.clear();
    int nextId = subDialog < 0 ? kFirstElementId : kFirstSubDialogElementId;
    const int count = installer_->getElementCount(dialog, subDialog);
    if (subDialog < 0) {
        for (int i = 0; i < count; ++i) {
            const ElementDescriptor* descriptor = installer_->getElement(dialog, i, subDialog);
            if (!descriptor) continue;
            PageElement element;
            frame->createElement(*descriptor, element, &nextId);
            table.append(element);
        }
        return;
    }
    // The elements the last sub-dialog kept come back first; new ids go
    // above theirs, so that no two windows of the page share one.
    const int kept = table.count;
    for (PageElement& element : frame->keptElements) {
        table.append(element);
        if (element.id >= nextId) nextId = element.id + 1;
    }
    frame->keptElements.clear();
    const int moved = table.count - kept;
    for (int i = 0; i < count; ++i) {
        const ElementDescriptor* descriptor = installer_->getElement(dialog, i, subDialog);
        if (!descriptor) continue;
        PageElement* same = nullptr;
        for (int k = kept; k < kept + moved; ++k) {
            if (strcasecmp(table[k].name, descriptor->name) == 0) {
                same = &table[k];
                break;
            }
        }
        if (same) {
            // The same element on the next page: it stays where it was
            // built, only placed and conditioned anew.
            copyFixedText(same->condition, descriptor->condition);
            frame->placeElement(*descriptor, *same);
            continue;
        }
        PageElement element;
        frame->createElement(*descriptor, element, &nextId);
        table.append(element);
    }
}

int WxGUI::createFields(int dialog, int subDialog, Table<DialogField*>& table) {
    if (!installer_) return -1;
    MainFrame* frame = page();
    if (!frame) return 0;
    for (DialogField* field : table) {
        if (!field) continue;
        field->destroyControls();
        delete field;
    }
    table.clear();
    // The fields of the other table stay on the page and keep answering
    // their clicks.
    dropFieldBindingsExcept(*frame, &table == &frame->subDialogFields ? frame->dialogFields : frame->subDialogFields);
    const double scale = uiScale();
    int y = int(65 * scale);
    int pageWidth = 0, pageHeight = 0;
    frame->getPageSize(pageWidth, pageHeight);
    int nextId = subDialog < 0 ? kFirstFieldId : frame->firstSubDialogFieldId;
    // The count comes from the dialog manager's position, which is the page
    // being built whenever the manager builds it.
    DialogManager* manager = getDialogManager();
    const DialogPosition position = manager ? *manager->getCurrentPosition() : DialogPosition{dialog, subDialog};
    const int count = installer_->getFieldCount(position.dialog, position.subDialog);
    for (int index = 0; index < count; ++index) {
        const DialogFieldDescriptor* descriptor = installer_->getField(dialog, index, subDialog);
        if (!descriptor) continue;
        const ElementLayout& layout = descriptor->layout;
        if (layout.y != -1)
            y = layout.vAlign == Align::Bottom ? pageHeight - int(layout.y * scale) : int(layout.y * scale);
        int x;
        if (layout.x == -1)
            x = int(25 * scale);
        else if (layout.hAlign == Align::Right)
            x = pageWidth - int(layout.x * scale);
        else
            x = int(layout.x * scale);
        const bool visible = conditionHolds(installer_, descriptor->condition);
        DialogFieldDescriptor copy;
        copy.copyFrom(*descriptor);
        DialogField* field = createDialogField(*frame, copy, x, &y, &nextId, index, visible);
        if (field) table.append(field);
    }
    if (subDialog < 0) frame->firstSubDialogFieldId = nextId;
    return 0;
}

void WxGUI::layoutFields(Table<DialogField*>& table) {
    MainFrame* frame = page();
    if (!frame) return;
    const double scale = uiScale();
    int y = int(60 * scale);
    int pageWidth = 0, pageHeight = 0;
    frame->getPageSize(pageWidth, pageHeight);
    for (DialogField* field : table) {
        if (!field) continue;
        const ElementLayout& layout = field->descriptor.layout;
        if (layout.y != -1 && layout.y > 0)
            y = layout.vAlign == Align::Bottom ? pageHeight - int(layout.y * scale) : int(layout.y * scale);
        field->updateLayout(&y);
    }
}

void WxGUI::findDetailControls() {
    MainFrame* frame = page();
    if (!installer_ || !frame) return;
    Table<PageElement>* tables[3] = {&frame->dialogElements, &frame->subDialogElements, &frame->keptElements};
    wxTextCtrl* list = findNamedControl<wxTextCtrl>(tables, 3, "Destfilelist");
    wxStaticText* status = findNamedControl<wxStaticText>(tables, 3, "Destination");
    setDetailControls(list, status, frame->progressBar);
}

// ---------------------------------------------------------------------------
// Keeping the page current

void WxGUI::updateNavigation(int, int) {
    if (!installer_) return;
    int state = installer_->getInstallerState();
    DialogManager* manager = getDialogManager();
    if (manager && manager->checkDialogCondition() == 0) {
        installer_->setInstallerState(InstallerState::Blocked);
        state = InstallerState::Blocked;
    }
    switch (state) {
    case InstallerState::Idle:
        enableButtons(true);
        // The buttons were disabled while an operation ran, and the
        // keyboard focus went with them: the page's default button takes
        // it back, so that Enter goes on. A focus on a live control of the
        // page stays where it is.
        if (MainFrame* frame = page()) {
            wxWindow* focused = wxWindow::FindFocus();
            if (!focused || !focused->IsEnabled() || !focused->IsShownOnScreen() || wxGetTopLevelParent(focused) != frame)
                frame->updateFocus(false);
        }
        break;
    case InstallerState::Running:
    case InstallerState::Blocked:
    case InstallerState::InvalidInput:
    case InstallerState::Busy: enableButtons(false); break;
    default: break;
    }
}

namespace {

// Calls `visit` with every button of the page and the sub-page that still
// has its window.
template <typename Visit>
void forEachButtonWindow(MainFrame& frame, Visit visit) {
    for (Table<ButtonEntry>* table : {&frame.dialogButtons, &frame.subDialogButtons})
        for (ButtonEntry& entry : *table)
            if (wxWindow* window = entry.window.get()) visit(entry, *window);
}

}  // namespace

void WxGUI::enableButtons(bool enable) {
    MainFrame* frame = page();
    if (!frame) return;
    forEachButtonWindow(*frame, [&](const ButtonEntry& entry, wxWindow& window) {
        // The button's own enable condition has the last word. Set once: a
        // button with the focus that is disabled even for a moment loses the
        // focus to nothing, and Enter then presses nothing.
        if (entry.enableCondition[0])
            window.Enable(conditionHolds(installer_, entry.enableCondition));
        else if (entry.flags & ButtonFlags::Disableable)
            window.Enable(enable);
    });
}

int WxGUI::refreshDialog(int dialog, int subDialog, int flags, bool relayout) {
    if (!installer_) return 0;
    MainFrame* frame = page();
    const int state = installer_->getInstallerState();
    if (state != InstallerState::Running && state != InstallerState::Busy)
        installer_->setInstallerState(InstallerState::Idle);
    if (DialogManager* manager = getDialogManager()) manager->evaluateTriggers(TriggerMoment::Dynamic, {dialog, subDialog});
    if (!frame) return 0;
    if (flags & kRefreshFields) {
        if (subDialog < 0) {
            storeDialogValues(dialog);
            layoutFields(frame->dialogFields);
        } else {
            storeSubDialogValues(dialog, subDialog);
            layoutFields(frame->subDialogFields);
        }
        updateFieldStates(dialog, subDialog);
    }
    const int validated = frame->validateFields();
    if (validated != 0) installer_->setInstallerState(validated);
    if (flags & kRefreshTasks)
        if (DialogManager* manager = getDialogManager()) manager->updateTaskStates();
    if (flags & kRefreshElements) updateElementVisibility();
    if (flags & kRefreshButtons) updateButtonConditions();
    updateNavigation(dialog, subDialog);
    if (relayout) frame->updateFocus(false);
    if (flags) frame->Refresh(true);
    return 0;
}

int WxGUI::updateFieldStates(int, int subDialog) {
    MainFrame* frame = page();
    if (!frame) return 0;
    reloadFields(frame->dialogFields);
    if (subDialog >= 0) reloadFields(frame->subDialogFields);
    return 0;
}

void WxGUI::reloadFields(Table<DialogField*>& table) {
    for (DialogField* field : table) {
        if (!field) continue;
        field->loadValue();
        if (field->descriptor.enable[0] && field->descriptor.type != FieldType::RadioButtons)
            field->setEnabled(conditionHolds(installer_, field->descriptor.enable));
    }
}

void WxGUI::updateElementVisibility() {
    MainFrame* frame = page();
    if (!frame) return;
    Table<PageElement>* tables[2] = {&frame->dialogElements, &frame->subDialogElements};
    for (Table<PageElement>* table : tables) {
        for (PageElement& element : *table) {
            if (!element.condition[0]) continue;
            if (conditionHolds(installer_, element.condition)) {
                if (!element.window && isPictureElement(element.type)) frame->createImageElement(element);
                if (wxWindow* window = element.window.get()) window->Show();
            } else if (wxWindow* window = element.window.get()) {
                window->Hide();
            }
        }
    }
}

void WxGUI::updateButtonConditions() {
    MainFrame* frame = page();
    if (!frame) return;
    wxWindow* enabledDefault = nullptr;
    forEachButtonWindow(*frame, [&](const ButtonEntry& entry, wxWindow& window) {
        if (entry.condition[0]) window.Show(conditionHolds(installer_, entry.condition));
        if (!entry.enableCondition[0]) return;
        const bool was = window.IsEnabled();
        window.Enable(conditionHolds(installer_, entry.enableCondition));
        if (!was && window.IsEnabled() && entry.id == frame->defaultButtonId) enabledDefault = &window;
    });
    // A page built with its default button disabled gave the focus to
    // another button; once the default can be pressed it takes the focus,
    // so that the frame shows the button Enter presses. A focus in a field
    // stays there.
    wxWindow* focused = wxWindow::FindFocus();
    if (enabledDefault && enabledDefault->IsShown() && focused != enabledDefault &&
        (!focused || frame->isButtonWindow(focused))) {
        // After the toolkit has made the button usable: a focus given in
        // the same turn as the enabling is lost.
        frame->CallAfter([button = wxWeakRef<wxWindow>(enabledDefault)] {
            if (button && button->IsEnabled() && button->IsShown()) button->SetFocus();
        });
    }
}

void WxGUI::showElements(int, int subDialog, bool visible) {
    MainFrame* frame = page();
    if (!frame) return;
    Table<PageElement>& table = subDialog < 0 ? frame->dialogElements : frame->subDialogElements;
    for (PageElement& element : table) {
        if (visible && conditionHolds(installer_, element.condition)) {
            if (!element.window && isPictureElement(element.type)) frame->createImageElement(element);
            if (wxWindow* window = element.window.get()) window->Show();
        } else if (wxWindow* window = element.window.get()) {
            window->Hide();
        }
    }
    frame->updateFocus(false);
    frame->Refresh(true);
    frame->Update();
}

// ---------------------------------------------------------------------------
// Leaving pages and storing input

namespace {

// Stores what the page's fields hold and forgets the page's input state:
// the field bindings (with the events still queued for them; a sub-dialog
// leaves the dialog's own fields theirs, as those stay), the focus, the Alt
// state and the default button.
template <typename Fields>
void leavePage(MainFrame& frame, const Fields& fields, const Table<DialogField*>& staying) {
    for (DialogField* field : fields)
        if (field) field->storeValue();
    dropFieldBindingsExcept(frame, staying);
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    frame.focusWindow = nullptr;
    // The toolkit's labels that stay (a sub-dialog's dialog) go back to
    // no underline with the Alt state.
    if (frame.altPressed && frame.panel())
        for (wxWindow* child : frame.panel()->GetChildren()) underlineToolkitMnemonic(child, false);
    frame.altPressed = false;
    frame.setTextInputFocused(false);
    frame.defaultButtonId = kFirstButtonId;
}

}  // namespace

int WxGUI::leaveDialog(int) {
    if (!installer_) return -1;
    if (MainFrame* frame = page()) leavePage(*frame, frame->dialogFields, Table<DialogField*>{});
    return 0;
}

int WxGUI::leaveSubDialog(int, int) {
    if (!installer_) return -1;
    if (MainFrame* frame = page()) leavePage(*frame, frame->subDialogFields, frame->dialogFields);
    return 0;
}

int WxGUI::storeDialogValues(int) {
    if (!installer_) return -1;
    if (MainFrame* frame = page())
        for (DialogField* field : frame->dialogFields)
            if (field) field->storeValue();
    return 0;
}

int WxGUI::storeSubDialogValues(int dialog, int subDialog) {
    if (!installer_) return -1;
    if (subDialog < 0) return storeDialogValues(dialog);
    if (MainFrame* frame = page())
        for (DialogField* field : frame->subDialogFields)
            if (field) field->storeValue();
    return 0;
}

void WxGUI::destroySubDialog() {
    MainFrame* frame = page();
    if (!frame) return;
    setDetailControls(nullptr, nullptr, nullptr);
    for (PageElement& element : frame->subDialogElements) destroyElementWindow(*frame, element);
    frame->subDialogElements.clear();
    for (ButtonEntry& entry : frame->subDialogButtons) retireButtonWindow(entry);
    frame->subDialogButtons.clear();
    for (DialogField* field : frame->subDialogFields) {
        if (!field) continue;
        field->destroyControls();
        delete field;
    }
    frame->subDialogFields.clear();
}

void WxGUI::clearTaskList() {
    if (MainFrame* frame = page()) frame->tasks.clear();
}

void WxGUI::keepElement(const char* elementName) {
    MainFrame* frame = page();
    if (!frame || !elementName) return;
    Table<PageElement>& table = frame->subDialogElements;
    for (int i = 0; i < table.count;) {
        if (strcasecmp(table[i].name, elementName) != 0) {
            ++i;
            continue;
        }
        frame->keptElements.append(table[i]);
        // The last element takes the place of the one kept.
        if (i != table.count - 1) table[i] = std::move(table[table.count - 1]);
        table.removeAt(table.count - 1);
    }
}

void WxGUI::releasePageFields() {
    MainFrame* frame = page();
    if (!frame) return;
    Table<DialogField*>* tables[4] = {&frame->dialogFields, &frame->subDialogFields,
                                      &frame->exitConfirmation.saved.dialogFields,
                                      &frame->exitConfirmation.saved.subDialogFields};
    for (Table<DialogField*>* table : tables) {
        for (DialogField* field : *table) {
            if (!field) continue;
            field->destroyControls();
            delete field;
        }
        table->clear();
    }
    frame->fieldBindings.clear();
    frame->exitConfirmation.saved.fieldBindings.clear();
}

// ---------------------------------------------------------------------------
// The task list

int WxGUI::setTaskState(const char* taskName, const char* text, int state) {
    MainFrame* frame = page();
    if (!frame || !taskName) return 0;
    Table<PageElement>* tables[3] = {&frame->dialogElements, &frame->subDialogElements, &frame->keptElements};
    wxListCtrl* list = findNamedControl<wxListCtrl>(tables, 3, "TaskList");
    if (!list) return 0;
    const bool themed = installer_ && installer_->isColourThemeEnabled();
    const bool inactive = state == 4;
    wxColour colour;
    if (themed)
        colour = themeColour(installer_->getThemeColour(inactive ? 11 : 10));
    else
        colour = wxSystemSettings::GetColour(inactive ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_WINDOWTEXT);
    const wxString label = wxString::FromUTF8(text ? text : "");
    for (int row = 0; row < frame->tasks.count; ++row) {
        TaskEntry& task = frame->tasks[row];
        if (strcasecmp(task.name, taskName) != 0) continue;
        task.state = state;
        if (row >= list->GetItemCount()) continue;
        list->SetItemImage(row, state);
        list->SetItemText(row, label);
        list->SetItemTextColour(row, colour);
    }
    return 0;
}
