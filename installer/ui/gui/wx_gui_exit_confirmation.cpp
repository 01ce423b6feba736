// The exit confirmation of the graphical front end: a page of its own
// (elements and buttons of the description's ExitConfirmation section),
// prepared hidden when the window is made and shown in place of the current
// page. The real page's tables are set aside whole and come back unchanged,
// so the person returns to the page as it was, with what they had typed.
#include <utility>

#include "installer/core/dialog_records.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/wx_gui.h"

namespace {

constexpr int kFirstExitButtonId = 500;
constexpr int kFirstExitElementId = 600;

bool holds(InstallExchangeInfo* installer, const char* condition) {
    if (!condition || !*condition) return true;
    VariableManager* variables = installer ? installer->getVariableManager() : nullptr;
    return !variables || variables->evaluateCondition(condition) != 0;
}

bool isPictureElement(int type) { return type == ElementType::Image || type == ElementType::SlideShow; }

// Shows an element when its condition holds (building a picture's window
// on its first showing); hides it otherwise.
void showByCondition(MainFrame& frame, InstallExchangeInfo* installer, PageElement& element) {
    if (holds(installer, element.condition)) {
        if (!element.window && isPictureElement(element.type)) frame.createImageElement(element);
        if (wxWindow* window = element.window.get()) window->Show();
    } else if (wxWindow* window = element.window.get()) {
        window->Hide();
    }
}

void hideWindow(wxWindow* window) {
    if (window) window->Hide();
}

}  // namespace

void MainFrame::saveDialogState() {
    SavedDialogState& saved = exitConfirmation.saved;
    std::swap(dialogFields, saved.dialogFields);
    std::swap(subDialogFields, saved.subDialogFields);
    std::swap(fieldBindings, saved.fieldBindings);
    std::swap(dialogElements, saved.dialogElements);
    std::swap(subDialogElements, saved.subDialogElements);
    std::swap(dialogButtons, saved.dialogButtons);
    std::swap(subDialogButtons, saved.subDialogButtons);
    Table<DialogField*>* fieldTables[2] = {&saved.dialogFields, &saved.subDialogFields};
    for (Table<DialogField*>* table : fieldTables)
        for (DialogField* field : *table)
            if (field) field->setShown(false);
    for (PageElement& element : saved.dialogElements) hideWindow(element.window.get());
    for (PageElement& element : saved.subDialogElements) hideWindow(element.window.get());
    for (ButtonEntry& entry : saved.dialogButtons) hideWindow(entry.window.get());
    for (ButtonEntry& entry : saved.subDialogButtons) hideWindow(entry.window.get());
}

ErrorChain& WxGUI::createExitConfirmationControls(ErrorChain& err) {
    ErrorChain::release(err);
    DialogDescriptor* dialog = installer_ ? installer_->getExitConfirmationDialog() : nullptr;
    if (!dialog)
        return newError(err, "WxGUI::createExitConfirmationControls", -1, "Exit confirmation dialog does not exist");
    MainFrame* frame = page();
    if (!frame) return err;
    ExitConfirmationControls& controls = frame->exitConfirmation;
    controls.buttons.clear();
    controls.elements.clear();
    int nextId = kFirstExitButtonId;
    for (const ButtonDescriptor& descriptor : dialog->buttons) {
        ButtonEntry entry;
        frame->createButton(entry, descriptor, &nextId);
        hideWindow(entry.window.get());
        controls.buttons.append(entry);
    }
    nextId = kFirstExitElementId;
    for (const ElementDescriptor& descriptor : dialog->elements) {
        PageElement element;
        frame->createElement(descriptor, element, &nextId);
        if (!element.window && isPictureElement(element.type)) frame->createImageElement(element);
        hideWindow(element.window.get());
        controls.elements.append(element);
    }
    return err;
}

ErrorChain& WxGUI::setExitConfirmationDialog(ErrorChain& err) {
    ErrorChain::release(err);
    if (!installer_ || !installer_->getExitConfirmationDialog())
        return newError(err, "WxGUI::setExitConfirmationDialog", -1, "Exit confirmation dialog does not exist");
    MainFrame* frame = page();
    if (!frame) return err;
    ExitConfirmationControls& controls = frame->exitConfirmation;
    // Shown already: setting the page aside again would put the exit
    // page's own tables in its place and lose the page.
    if (controls.shown) return err;
    frame->saveDialogState();
    controls.shown = true;
    for (ButtonEntry& entry : controls.buttons) {
        frame->dialogButtons.append(entry);
        if (wxWindow* window = entry.window.get()) window->Show(holds(installer_, entry.condition));
    }
    for (PageElement& element : controls.elements) {
        frame->dialogElements.append(element);
        showByCondition(*frame, installer_, frame->dialogElements.last());
    }
    // The mnemonics the exit page's buttons show work as on any page.
    if (installer_->isColourThemeEnabled()) frame->buildAccelerators();
    frame->focusWindow = nullptr;
    frame->updateFocus(false);
    frame->Refresh(true);
    frame->Update();
    return err;
}

ErrorChain& WxGUI::returnFromExitConfirmationDialog(ErrorChain& err) {
    ErrorChain::release(err);
    MainFrame* frame = page();
    if (!frame) return err;
    // Nothing was set aside: the current page is the real one and stays.
    if (!frame->exitConfirmation.shown) return err;
    frame->exitConfirmation.shown = false;
    for (ButtonEntry& entry : frame->dialogButtons) hideWindow(entry.window.get());
    for (PageElement& element : frame->dialogElements) hideWindow(element.window.get());
    frame->dialogButtons.clear();
    frame->dialogElements.clear();
    frame->focusWindow = nullptr;

    SavedDialogState& saved = frame->exitConfirmation.saved;
    std::swap(frame->dialogFields, saved.dialogFields);
    layoutFields(frame->dialogFields);
    std::swap(frame->subDialogFields, saved.subDialogFields);
    layoutFields(frame->subDialogFields);
    std::swap(frame->fieldBindings, saved.fieldBindings);
    std::swap(frame->dialogElements, saved.dialogElements);
    for (PageElement& element : frame->dialogElements) showByCondition(*frame, installer_, element);
    std::swap(frame->subDialogElements, saved.subDialogElements);
    for (PageElement& element : frame->subDialogElements) showByCondition(*frame, installer_, element);
    std::swap(frame->dialogButtons, saved.dialogButtons);
    // A button its show condition hides stays hidden: the page comes back
    // as it was.
    for (ButtonEntry& entry : frame->dialogButtons) {
        if (wxWindow* window = entry.window.get()) window->Show(holds(installer_, entry.condition));
    }
    std::swap(frame->subDialogButtons, saved.subDialogButtons);
    for (ButtonEntry& entry : frame->subDialogButtons) {
        if (wxWindow* window = entry.window.get()) window->Show(holds(installer_, entry.condition));
    }
    if (installer_ && installer_->isColourThemeEnabled()) frame->buildAccelerators();
    frame->updateFocus(false);
    frame->Refresh(true);
    frame->Update();
    return err;
}

void WxGUI::endExitConfirmation() {
    MainFrame* frame = page();
    if (!frame || !frame->exitConfirmation.shown) return;
    ErrorChain err;
    returnFromExitConfirmationDialog(err);
    ErrorChain::release(err);
}
