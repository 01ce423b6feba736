// The main window of the graphical front end: one frame with one borderless
// panel on which every item of the current page sits (elements, input
// fields, dialog buttons), and the tables that say what the page shows.
//
// The front end fills and empties the tables as dialogs change; the window
// reads them to press buttons, move the focus and validate fields. Element
// and button windows are children of the panel and belong to the toolkit:
// the records hold weak references to them, so a record whose window the
// toolkit destroyed (a page rebuilt, the window closing) reads null instead
// of a dangling pointer, and no event handler touches a destroyed control.
//
// Worker threads never reach the window; they queue events through the
// front end (wx_gui.h). Everything here runs on the main thread.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "common/containers.h"
#include "installer/core/dialog_records.h"

class DialogField;
class wxImageList;
class InstallExchangeInfo;
class ProgressBarInterface;
class WxGUI;

// Fixed command ids of the window.
enum MainFrameCommand : int {
    kCommandEnter = 400,   // the Enter accelerator: press the default button
    kCommandAlt = 401,     // the Alt accelerator: show or hide mnemonics
    kCommandTimer = 403,   // the one-second timer
    kCommandAltTimer = 404,  // watches the Alt key while mnemonics show
};
// Ids handed out to page items.
inline constexpr int kFirstButtonId = 100;
inline constexpr int kFirstSubDialogButtonId = 150;
inline constexpr int kFirstFieldId = 200;

// One shown page element.
struct PageElement {
    wxBitmap bitmap;  // prepared picture of an image or slide show
    int id = 0;
    int type = 0;
    int x = 0, y = 0, width = 0, height = 0;
    wxWeakRef<wxWindow> window;  // null when it has none or it was destroyed
    char name[200] = {};
    char condition[512] = {};
    int hAlign = 0, vAlign = 0;

    // Copies every field (the bitmap shares its picture).
    void moveFrom(const PageElement& other) { *this = other; }
};

// One shown dialog button.
struct ButtonEntry {
    int id = 0;
    wxWeakRef<wxWindow> window;
    int flags = 0;  // ButtonFlags of the descriptor
    int x = 0, y = 0, width = 0, height = 0;
    int hAlign = 0, vAlign = 0;
    char label[200] = {};
    char condition[512] = {};
    char enableCondition[512] = {};
    char action[2048] = {};
    int dialogShift = 0;
};

// One row of a task list.
struct TaskEntry {
    char name[200] = {};
    char label[512] = {};
    int state = 0;  // 0 not started, 1 current, 2 finished well, 3 badly, 4 inactive
};

// A control id and the field that handles its command events.
struct FieldBinding {
    int id = 0;
    DialogField* field = nullptr;
};

// The page while the exit confirmation is shown in its place.
struct SavedDialogState {
    Table<DialogField*> dialogFields{100};
    Table<DialogField*> subDialogFields{100};
    Table<FieldBinding> fieldBindings{100};
    Table<PageElement> dialogElements{100};
    Table<PageElement> subDialogElements{100};
    Table<ButtonEntry> dialogButtons{100};
    Table<ButtonEntry> subDialogButtons{100};
};

struct ExitConfirmationControls {
    Table<PageElement> elements{100};
    Table<ButtonEntry> buttons{100};
    SavedDialogState saved;
    // Set while the exit confirmation stands in for the page: `saved` then
    // holds the page, and only then may it be set aside or given back.
    bool shown = false;
};

// The style of a window without caption or border, and of the normal one
// (caption, close and minimise boxes; not resizable, no maximise box).
inline constexpr long kMainFrameFramelessStyle = wxBORDER_NONE | wxCLIP_CHILDREN;
inline constexpr long kMainFrameFramedStyle = wxCAPTION | wxCLIP_CHILDREN | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX;

// '&' doubled, so that the toolkit shows a page text as written instead of
// taking the character after it as a mnemonic.
wxString escapeMnemonics(const wxString& text);

// The packaged bytes of an alias: in an uninstallation the installed file
// (the alias's destination), otherwise the package's data. False when there
// are none.
bool readAliasBytes(InstallExchangeInfo& installer, const char* alias, std::string& bytes);

class MainFrame : public wxFrame {
public:
    // `clientSize` is the page size in pixels; what the window manager adds
    // around it is its own.
    MainFrame(WxGUI& ui, const wxString& title, const wxSize& clientSize, long style);
    ~MainFrame() override;

    // The page size in pixels: the client size, else the last non-zero one,
    // else the current dialog's size.
    void getPageSize(int& width, int& height);
    ButtonEntry* findButton(int id);
    // A text field got or lost the focus: Enter there presses the default
    // button, which shows so meanwhile.
    void setTextInputFocused(bool focused);
    // The installer state to apply: 4 when a field is invalid, else the
    // installer's state (4 read as 0).
    int validateFields();
    // Validates every field (no early stop), writing each validation
    // variable; true when any is invalid.
    bool validateFieldList(Table<DialogField*>& fields);
    // The page's line under a refused field says the field's own reason:
    // a Text element named as the field's ValidationVariable (whose
    // condition shows it while the field refuses its value) shows the
    // refusal line of the field, wrapped to the element's width. A field
    // that gives no reason leaves the line's own text.
    void showRefusalLine(const DialogField& field);
    // Whether `focused` lies in a field of the page that refuses its value.
    bool inRefusedField(const wxWindow* focused);
    void updateFocus(bool force);
    void loadTaskIcons();

    // Page building of the buttons (main_frame_buttons.cpp).
    ButtonEntry& createButton(ButtonEntry& entry, const ButtonDescriptor& descriptor, int* nextId);
    void buildAccelerators();

    // Page building of the markup views (markup_views.cpp); null when the
    // element shows nothing (false condition, no packaged text).
    wxWindow* createRichEditText(const ElementDescriptor& descriptor, int id, const wxPoint& position, const wxSize& size);
    wxWindow* createHtmlEditText(const ElementDescriptor& descriptor, int id, const wxPoint& position, const wxSize& size);
    wxWindow* createPlainEditText(const ElementDescriptor& descriptor, int id, const wxPoint& position, const wxSize& size);

    // ---- Page elements (page_elements.cpp, task_list.cpp).
    // One element description becomes a record and, for most types, a
    // hidden window on the page panel; the id is taken from *nextId, which
    // moves on whether or not a window is made.
    PageElement& createElement(const ElementDescriptor& descriptor, PageElement& element, int* nextId);
    // The element's rectangle on the page, and its window moved there.
    void placeElement(const ElementDescriptor& descriptor, PageElement& element);
    // The picture window of an image or slide show, the first time it shows;
    // nothing without a prepared picture or when the window exists.
    void createImageElement(PageElement& element);
    // A static text on a panel of its own; null for an empty text.
    wxWindow* createText(const ElementDescriptor& descriptor, int id, const wxPoint& position, const wxSize& size);
    // Appends the current dialog's shown tasks to `tasks`; the row count.
    int collectTasks();
    // The five task pictures at the size, flattened onto `background`;
    // null without task pictures. The caller owns the list.
    wxImageList* createTaskImageList(const wxColour& background, int width, int height);
    // ---- end of page elements.

    // Event handlers that the buttons, accelerators and fields reach.
    void onButton(wxCommandEvent& event);
    void onToggleKey(wxCommandEvent& event);
    // Puts the page's buttons last in the Tab order, in the order they
    // stand on the page (top to bottom, left to right), after the fields
    // and elements in the order the description gives them: Tab goes
    // through the page as it reads, not in the order the windows were
    // made (the buttons first, in the order the description lists them).
    void orderTabStops();
    // Whether `window` is one of the page's dialog buttons.
    bool isButtonWindow(const wxWindow* window) const;
    void onFieldEvent(wxCommandEvent& event);
    // The close box and Escape: on a page that ends the run (Finish, the
    // failure, the end of a removal) they are its Finish; elsewhere they are
    // Cancel (the close box asks through the dialog manager, Escape presses
    // the page's Cancel button, the one whose action list is "Cancel", when
    // it is shown and enabled). Other keys go on.
    void onClose(wxCloseEvent& event);
    void onCharHook(wxKeyEvent& event);

    // ---- dialog pages and window events ----
    // Sets the page aside for the exit confirmation: each table is
    // exchanged with its empty counterpart in exitConfirmation.saved, and
    // what was set aside is hidden (wx_gui_exit_confirmation.cpp).
    void saveDialogState();
    // Window events (main_frame_events.cpp): the periodic page refresh and
    // the end of the run, activation, the task list passing the focus on,
    // and dragging the window by its content.
    void onIdleWork(wxIdleEvent& event);
    void onActivate(wxActivateEvent& event);
    void onTaskListFocus(wxFocusEvent& event);
    void onDragStart(wxMouseEvent& event);
    void onDragEnd(wxMouseEvent& event);
    void onDragMove(wxMouseEvent& event);
    // ---- end of dialog pages and window events ----

    WxGUI* ui() const { return ui_; }
    InstallExchangeInfo* installer() const { return installer_; }
    wxPanel* panel() const { return panel_; }
    const wxIcon* icon() const { return icon_.get(); }
    const wxImage* taskImages() const { return taskImages_.get(); }

    int defaultButtonId = kFirstButtonId;
    int lineHeight = 0;
    bool navigateForward = true;
    bool altPressed = false;
    bool textInputFocused = false;
    wxWeakRef<wxWindow> focusWindow;

    Table<TaskEntry> tasks{100};
    Table<DialogField*> dialogFields{100};
    Table<DialogField*> subDialogFields{100};
    Table<FieldBinding> fieldBindings{100};
    Table<PageElement> dialogElements{100};
    Table<PageElement> subDialogElements{100};
    Table<PageElement> keptElements{100};
    Table<ButtonEntry> dialogButtons{100};
    Table<ButtonEntry> subDialogButtons{100};
    ProgressBarInterface* progressBar = nullptr;
    ExitConfirmationControls exitConfirmation;
    // The first control id of a sub-dialog's fields: the one after the
    // dialog's fields, which stay on the page beside them, so that no two
    // field controls share an id (a click would reach the wrong field).
    int firstSubDialogFieldId = kFirstFieldId;
    int dragging = 0;
    int dragOffset[2] = {0, 0};

private:
    // Counts the presses being carried out (a question nests them) while
    // it lives.
    struct PressInProgress {
        explicit PressInProgress(MainFrame& frame) : frame(frame) { ++frame.pressDepth_; }
        ~PressInProgress() { --frame.pressDepth_; }
        MainFrame& frame;
    };
    // Ends the window once: a run that failed keeps a failing exit code
    // (the loop ends without the dialog manager finishing it). While a
    // press is carried out it only notes the end, which the press then
    // makes; the event loop is woken, so that the window goes and the loop
    // ends without waiting for another input event.
    void endWindow();
    // Leaves a page that ends the run as its Finish button does: the
    // button's press when the page shows it enabled, else the move forward
    // alone. The window ends when the run has finished.
    void finishFromWindow();
    void loadIcon();
    void onTimer(wxTimerEvent& event);
    // Shows or hides the drawn controls' mnemonics; hides them once Alt is
    // up again, as the toolkit's own check boxes do.
    void showMnemonics(bool shown);
    void onAltTimer(wxTimerEvent& event);
    void onShow(wxCommandEvent& event);
    void onNavigationKey(wxNavigationKeyEvent& event);

    WxGUI* ui_;
    InstallExchangeInfo* installer_;
    std::unique_ptr<wxIcon> icon_;
    wxPanel* panel_ = nullptr;
    std::unique_ptr<wxImage[]> taskImages_;
    wxTimer timer_;
    wxTimer altTimer_;
    int pressDepth_ = 0;
    bool endPending_ = false;
    bool ending_ = false;
};

// Test support: forgets the process-wide page size of getPageSize.
void resetRememberedPageSize();
