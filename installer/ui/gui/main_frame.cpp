// The main window: construction, page size, focus, validation, icons and
// the close box. Buttons and accelerators are in main_frame_buttons.cpp,
// the markup views in markup_views.cpp, the timer, idle, activation and
// drag handlers in main_frame_events.cpp.
#include "installer/ui/gui/main_frame.h"

#include <atomic>
#include <string>

#include <strings.h>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/icon.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "common/error.h"
#include "common/file_utils.h"
#include "common/memory.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/installer_records.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/image_scaling.h"
#include "installer/ui/gui/page_elements.h"
#include "installer/ui/gui/native_toolkit.h"
#include "installer/ui/gui/wx_gui.h"

namespace {

// What getPageSize remembers for the process (the program has one window).
std::atomic<int> rememberedWidth{0};
std::atomic<int> rememberedHeight{0};

constexpr int kAliasPathLength = 1560;

const char* const kTaskIconNames[5] = {"icon_not_started", "icon_current", "icon_good_finish", "icon_bad_finish",
                                       "icon_inactive"};

bool colourSet(Colour colour) { return colour != kColourUnset; }

wxColour toColour(Colour colour) {
    return wxColour((unsigned char)(colour & 0xFF), (unsigned char)((colour >> 8) & 0xFF),
                    (unsigned char)((colour >> 16) & 0xFF));
}

bool canTakeFocus(wxWindow* window) { return window && window->IsShown() && window->IsEnabled(); }

}  // namespace

void resetRememberedPageSize() {
    rememberedWidth.store(0);
    rememberedHeight.store(0);
}

wxString escapeMnemonics(const wxString& text) {
    wxString escaped = text;
    escaped.Replace("&", "&&");
    return escaped;
}

bool readAliasBytes(InstallExchangeInfo& installer, const char* alias, std::string& bytes) {
    bytes.clear();
    ErrorChain err;
    if (installer.isUninstallation()) {
        char path[kAliasPathLength] = "";
        if (installer.getAliasDestination(alias, path, int(sizeof path)) != 0 || !path[0]) return false;
        int64_t size = 0;
        char* buffer = nullptr;
        InstallerFileUtils::readFileBuf(err, path, &size, &buffer);
        const bool ok = !err && buffer && size > 0;
        if (ok) bytes.assign(buffer, size_t(size));
        memFree(buffer);
        ErrorChain::release(err);
        return ok;
    }
    AliasData data;
    installer.GetAliasData(err, alias, data);
    const bool ok = !err && data.data && data.size > 0;
    if (ok) bytes.assign(data.data, size_t(data.size));
    delete[] data.data;
    ErrorChain::release(err);
    return ok;
}

MainFrame::MainFrame(WxGUI& ui, const wxString& title, const wxSize& clientSize, long style)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style, "frame"),
      ui_(&ui),
      installer_(ui.installer()),
      timer_(this, kCommandTimer),
      altTimer_(this, kCommandAltTimer) {
    SetClientSize(clientSize);
    Centre(wxBOTH);
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    SetFont(font);
    panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    panel_->SetFont(font);
    {
        wxClientDC dc(panel_);
        dc.SetFont(panel_->GetFont());
        wxCoord width = 0, height = 0;
        dc.GetTextExtent("The quick brown fox jumps over the lazy dog", &width, &height);
        lineHeight = int(height);
    }
    loadIcon();
    loadTaskIcons();
    keepToolkitMnemonicsHidden(this);
    const bool themed = installer_ && installer_->isColourThemeEnabled();
    if (themed) {
        const Colour background = installer_->getThemeColour(0);
        const Colour foreground = installer_->getThemeColour(10);
        if (colourSet(background)) panel_->SetBackgroundColour(toColour(background));
        if (colourSet(foreground)) panel_->SetForegroundColour(toColour(foreground));
    }

    Bind(wxEVT_MENU, &MainFrame::onShow, this, kEventShowWindow);
    Bind(wxEVT_TIMER, &MainFrame::onTimer, this, kCommandTimer);
    Bind(wxEVT_TIMER, &MainFrame::onAltTimer, this, kCommandAltTimer);
    Bind(wxEVT_BUTTON, &MainFrame::onButton, this, kCommandEnter);
    Bind(wxEVT_MENU, &MainFrame::onButton, this, kCommandEnter);
    Bind(wxEVT_MENU, &MainFrame::onToggleKey, this, kCommandAlt);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::onClose, this);
    Bind(wxEVT_CHAR_HOOK, &MainFrame::onCharHook, this);
    Bind(wxEVT_NAVIGATION_KEY, &MainFrame::onNavigationKey, this);
    panel_->Bind(wxEVT_NAVIGATION_KEY, &MainFrame::onNavigationKey, this);
    // Window events (main_frame_events.cpp): the page refresh, activation,
    // and dragging by the window itself and its page.
    Bind(wxEVT_IDLE, &MainFrame::onIdleWork, this);
    Bind(wxEVT_ACTIVATE, &MainFrame::onActivate, this);
    bindChildEvents(*this, this);
    bindChildEvents(*this, panel_);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging = 0; });
    if (themed) {
        wxAcceleratorEntry enter(wxACCEL_NORMAL, WXK_RETURN, kCommandEnter);
        SetAcceleratorTable(wxAcceleratorTable(1, &enter));
    }
    timer_.Start(1000);
    SetDoubleBuffered(true);
}

MainFrame::~MainFrame() {
    timer_.Stop();
    altTimer_.Stop();
    // Fields are the front end's to delete, and may go after the window:
    // they forget it so that they never reach back into it.
    Table<DialogField*>* lists[4] = {&dialogFields, &subDialogFields, &exitConfirmation.saved.dialogFields,
                                     &exitConfirmation.saved.subDialogFields};
    for (Table<DialogField*>* list : lists)
        for (DialogField* field : *list)
            if (field && field->frame == this) field->frame = nullptr;
    fieldBindings.clear();
}

void MainFrame::loadIcon() {
    if (!installer_) return;
    std::string bytes;
    if (!readAliasBytes(*installer_, "AppIcon", bytes)) return;
    const wxImage image = createImageFromData(reinterpret_cast<const uint8_t*>(bytes.data()), int64_t(bytes.size()));
    if (!image.IsOk()) return;
    const wxBitmap bitmap(image, -1);
    if (!bitmap.IsOk()) return;
    auto icon = std::make_unique<wxIcon>();
    icon->CopyFromBitmap(bitmap);
    if (!icon->IsOk()) return;
    SetIcon(*icon);
    icon_ = std::move(icon);
}

void MainFrame::loadTaskIcons() {
    taskImages_.reset();
    if (!installer_) return;
    auto images = std::make_unique<wxImage[]>(5);
    for (int state = 0; state < 5; ++state) {
        std::string bytes;
        // A window has all five task pictures or none.
        if (!readAliasBytes(*installer_, kTaskIconNames[state], bytes)) return;
        images[state] = createImageFromData(reinterpret_cast<const uint8_t*>(bytes.data()), int64_t(bytes.size()));
        if (!images[state].IsOk()) return;
    }
    taskImages_ = std::move(images);
}

void MainFrame::getPageSize(int& width, int& height) {
    const wxSize client = GetClientSize();
    if (client.GetWidth() > 0 || client.GetHeight() > 0) {
        rememberedWidth.store(client.GetWidth());
        rememberedHeight.store(client.GetHeight());
        width = client.GetWidth();
        height = client.GetHeight();
        return;
    }
    if (rememberedWidth.load() > 0 && rememberedHeight.load() > 0) {
        width = rememberedWidth.load();
        height = rememberedHeight.load();
        return;
    }
    int dialog = 0;
    if (ui_ && ui_->getDialogManager()) dialog = ui_->getDialogManager()->getCurrentPosition()->dialog;
    width = installer_ ? installer_->getDialogWidth(dialog) : 0;
    height = installer_ ? installer_->getDialogHeight(dialog) : 0;
    rememberedWidth.store(width);
    rememberedHeight.store(height);
}

ButtonEntry* MainFrame::findButton(int id) {
    for (ButtonEntry& entry : dialogButtons)
        if (entry.id == id) return &entry;
    for (ButtonEntry& entry : subDialogButtons)
        if (entry.id == id) return &entry;
    return nullptr;
}

bool MainFrame::validateFieldList(Table<DialogField*>& fields) {
    bool anyInvalid = false;
    VariableManager* variables = installer_ ? installer_->getVariableManager() : nullptr;
    for (DialogField* field : fields) {
        if (!field) continue;
        const bool valid = field->validate();
        if (!valid) anyInvalid = true;
        if (variables && field->descriptor.validationVariable[0])
            variables->setValue(field->descriptor.validationVariable, valid ? "1" : "0");
        if (!valid && field->descriptor.validationVariable[0]) showRefusalLine(*field);
    }
    return anyInvalid;
}

void MainFrame::showRefusalLine(const DialogField& field) {
    const std::string reason = field.refusalLine();
    if (reason.empty()) return;
    const wxString line = wxString::FromUTF8(reason.c_str());
    for (Table<PageElement>* table : {&dialogElements, &subDialogElements}) {
        for (PageElement& element : *table) {
            wxWindow* window = element.window.get();
            if (!window || element.type != ElementType::Text ||
                strcasecmp(element.name, field.descriptor.validationVariable) != 0)
                continue;
            // A Text element's window is a panel that holds its label.
            for (wxWindow* child : window->GetChildren()) {
                auto* text = dynamic_cast<wxStaticText*>(child);
                if (!text) continue;
                // Set only when it changes (the page is validated once a
                // second): the wrapped label reads as the line with its
                // breaks for spaces.
                wxString shown = text->GetLabelText();
                shown.Replace("\n", " ");
                if (shown == line) continue;
                text->SetLabelText(line);
                text->Wrap(text->GetSize().GetWidth());
            }
        }
    }
}

int MainFrame::validateFields() {
    // Both lists always, so that every validation variable is written.
    const bool dialogInvalid = validateFieldList(dialogFields);
    const bool subDialogInvalid = validateFieldList(subDialogFields);
    if (dialogInvalid || subDialogInvalid) return 4;
    const int state = installer_ ? installer_->getInstallerState() : 0;
    return state == 4 ? 0 : state;
}

void MainFrame::updateFocus(bool force) {
    if (!force && !IsActive()) return;
    if (wxWindow* window = focusWindow.get(); canTakeFocus(window)) {
        window->SetFocus();
        return;
    }
    Table<ButtonEntry>* tables[2] = {&dialogButtons, &subDialogButtons};
    for (Table<ButtonEntry>* table : tables) {
        for (ButtonEntry& entry : *table) {
            if (!(entry.flags & ButtonFlags::Default)) continue;
            defaultButtonId = entry.id;
            if (canTakeFocus(entry.window.get())) {
                entry.window->SetFocus();
                return;
            }
        }
    }
    for (Table<ButtonEntry>* table : tables) {
        for (ButtonEntry& entry : *table) {
            if (entry.flags & ButtonFlags::Default) defaultButtonId = entry.id;
            if (canTakeFocus(entry.window.get())) {
                entry.window->SetFocus();
                return;
            }
        }
    }
}

void MainFrame::onFieldEvent(wxCommandEvent& event) {
    for (const FieldBinding& binding : fieldBindings) {
        if (binding.id == event.GetId()) {
            if (binding.field) binding.field->onChange(binding.id);
            return;
        }
    }
}

void MainFrame::onClose(wxCloseEvent& event) {
    if (!event.CanVeto()) {
        endWindow();
        return;
    }
    DialogManager* manager = ui_ ? ui_->getDialogManager() : nullptr;
    // The run is over (a confirmed Cancel, Finish) and the window only
    // waits to end: nothing is asked.
    if (manager && (manager->isCancelled() || manager->isFinished())) {
        endWindow();
        return;
    }
    // On a page that ends the run, cancelling would offer to undo a run
    // that is over (a finished installation rolled back): the close box
    // finishes it instead, as its Finish button does.
    if (manager && manager->onFinishPage()) {
        finishFromWindow();
        // Finished, the window is on its way out; otherwise it stays.
        if (!manager->isFinished() && !manager->isCancelled()) event.Veto();
        return;
    }
    // The dialog manager asks the person and refuses while an operation
    // runs or the installer is busy, so the run is never torn down under
    // the worker.
    const bool agreed = manager ? manager->requestCancel() : (ui_ ? ui_->confirmCancel() : true);
    // A cancel after the installation step first rolls the installation
    // back on the worker: the window ends when that has ended. A run that
    // was over ends as finished.
    if (!agreed || (manager && !manager->isCancelled() && !manager->isFinished())) {
        event.Veto();
        return;
    }
    // The run ends here without the dialog manager finishing it: a run
    // that failed must not end with the toolkit's 0.
    endWindow();
}

void MainFrame::finishFromWindow() {
    DialogManager* manager = ui_ ? ui_->getDialogManager() : nullptr;
    if (!manager) return;
    Table<ButtonEntry>* tables[2] = {&dialogButtons, &subDialogButtons};
    for (Table<ButtonEntry>* table : tables) {
        for (const ButtonEntry& entry : *table) {
            wxWindow* window = entry.window.get();
            if (!(entry.flags & ButtonFlags::Shift) || entry.dialogShift <= 0 || !window || !window->IsShown() ||
                !window->IsEnabled())
                continue;
            wxCommandEvent press(wxEVT_BUTTON, entry.id);
            press.SetEventObject(window);
            onButton(press);
            return;
        }
    }
    manager->shiftDialog(1);
    if (manager->isFinished() || manager->isCancelled()) endWindow();
}

void MainFrame::endWindow() {
    if (IsBeingDeleted() || ending_) return;
    if (pressDepth_ > 0) {
        // Destroying now would delete the window under the press's handler
        // at the question's next idle time.
        endPending_ = true;
        return;
    }
    ending_ = true;
    timer_.Stop();
    altTimer_.Stop();
    DialogManager* manager = ui_ ? ui_->getDialogManager() : nullptr;
    if (manager && manager->hasOperationFailed() && !ui_->exitCodeSet()) ui_->setExitCode(-1);
    if (ui_) ui_->releasePageFields();
    // The toolkit deletes the window at its next idle time, and the main
    // loop ends with it; without a wake-up that idle time would wait for
    // the next input event, and the finished window would stay on screen.
    Destroy();
    wxWakeUpIdle();
}

void MainFrame::onShow(wxCommandEvent&) {
    Show();
    Raise();
    SetFocus();
    updateFocus(true);
}

void MainFrame::onNavigationKey(wxNavigationKeyEvent& event) {
    navigateForward = event.GetDirection();
    event.Skip();
}
