// The main window under a display: construction (size, theme colours,
// icons), the page size, focus and validation, the dialog buttons with
// their geometry and their keyboard (Enter, Alt+mnemonic, Escape through
// the window's own accelerator table and key hook), the close box during
// and outside a run, and the field factory with the field base.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/stattext.h>

#include "../gui_fakes.h"
#include "../image_fixtures.h"
#include "display_support.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/installer_records.h"
#include "installer/core/variable_manager.h"
#include "installer/core/web_address.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/drawn_buttons.h"
#include "installer/ui/gui/edit_box_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/ui_scale.h"
#include "tests/installer_core/recording_installer.h"
#include "tests/platform/temp_state.h"

namespace {

// An installation with packaged files by alias, a colour theme and
// variables.
struct PageInstaller : FakeInstaller {
    // Stands in for the packaged files: an alias missing from this map makes GetAliasData fail,
    // which is how a test leaves a picture out.
    std::map<std::string, std::string> aliases;
    bool themed = false;
    // Slot 0 reaches the panel as its background and slot 10 as its foreground;
    // ThemeColoursThePanelUnlessUnset sets just these two.
    Colour theme[30];
    VariableManager variables;
    // Each slot starts unset, so a themed test sees no colour it did not set itself. The page size
    // equals the one makeFrame passes to the window; change both together, since the expected
    // geometry is worked out from 760 by 520.
    PageInstaller() {
        for (Colour& colour : theme) colour = kColourUnset;
        width = 760;
        height = 520;
    }
    // Clears an earlier error before the lookup, so a chain that is reused does not carry an old
    // failure into a success. On an unknown alias the data is left as it came in. The buffer comes
    // from new[] and no pointer to it is kept here.
    ErrorChain& GetAliasData(ErrorChain& err, const char* alias, AliasData& data) override {
        ErrorChain::release(err);
        auto found = aliases.find(alias ? alias : "");
        if (found == aliases.end()) return newError(err, "test", -1, "no alias");
        data.size = int64_t(found->second.size());
        data.data = new char[found->second.size() + 1];
        // Copied by size and not as a C string, because PNG bytes contain zeros. The extra byte
        // after them is a terminator that data.size does not count.
        std::memcpy(data.data, found->second.data(), found->second.size());
        data.data[found->second.size()] = '\0';
        return err;
    }
    bool isColourThemeEnabled() override { return themed; }
    // An index outside 0 to 29 reads as unset instead of running past the array.
    Colour getThemeColour(int index) override { return index >= 0 && index < 30 ? theme[index] : kColourUnset; }
    VariableManager* getVariableManager() override { return &variables; }
};

// Builds a valid picture of the asked size with every row byte set to 200. A row holds width * 3
// bytes, so 16 by 16 gives 16 rows of 48 bytes.
std::string pngBytes(int width, int height) {
    image_fixtures::PngLayout pngLayout;
    pngLayout.width = width;
    pngLayout.height = height;
    for (int y = 0; y < height; ++y) pngLayout.rows.emplace_back(size_t(width) * 3, uint8_t(200));
    const std::vector<uint8_t> bytes = image_fixtures::makePng(pngLayout);
    return std::string(bytes.begin(), bytes.end());
}

// A dialog manager whose button actions are recorded.
class ActionManager : public DialogManager {
public:
    using DialogManager::DialogManager;
    // Does not call the base class, so a pressed button leaves its action text in the list and
    // nothing is carried out. A null list is stored as an empty string to keep the count of
    // presses right.
    void performButtonActions(const char* actionList) override { actions.push_back(actionList ? actionList : ""); }
    std::vector<std::string> actions;
};

// The alignments keep their defaults, so x and y count from the left and top edges unless a test
// changes the layout afterwards. A width or height of zero or less is passed on as it is, for
// createButton to work out.
ButtonDescriptor button(const char* label, int flags, int x, int y, int w = 80, int h = 30, const char* action = "") {
    ButtonDescriptor descriptor;
    descriptor.assign(label, "", "", action);
    descriptor.flags = flags;
    descriptor.layout.x = x;
    descriptor.layout.y = y;
    descriptor.layout.w = w;
    descriptor.layout.h = h;
    return descriptor;
}

// Starts the toolkit, the front end and a recording dialog manager for each test, but no window: a
// test calls makeFrame after it has set theme, aliases and state, because the window reads them
// while it is built.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        // A scale of 1.0 lets the tests compare plain pixel numbers, and forgetting the page size
        // keeps one test's window from shaping the next one.
        setUIScale(1.0);
        resetRememberedPageSize();
        // A failure here leaves SetUp at once with ui and manager still null. GoogleTest runs
        // TearDown all the same, which is why that method asks whether the toolkit started.
        ASSERT_TRUE(startToolkit(toolkit_)) << "the toolkit could not start on the display";
        ui = std::make_unique<WxGUI>(0);
        ui->setInstaller(&installer);
        // The manager is given the raw pointer of ui, so ui has to be made first and let go after
        // it.
        manager = std::make_unique<ActionManager>(&core, ui.get(), &log);
        ui->setDialogManager(manager.get());
    }
    void TearDown() override {
        if (toolkitStarted(toolkit_)) {
            // Destroy only queues a top-level window; the idle pass below deletes it. That has to
            // happen while ui and the toolkit still exist. A test that has ended its window itself
            // must set frame to null, or it would be destroyed twice.
            if (frame) frame->Destroy();
            wxTheApp->ProcessIdle();
        }
        // Taken down in the reverse of the order in SetUp: the manager holds a pointer to ui, and
        // the toolkit must outlast both.
        manager.reset();
        ui.reset();
        toolkit_.reset();
    }
    // Overwrites frame without destroying an earlier window, so a test that needs a second one has
    // to destroy the first itself.
    MainFrame* makeFrame(long style = kMainFrameFramedStyle) {
        frame = new MainFrame(*ui, "Demo Setup", wxSize(760, 520), style);
        frame->Show();
        return frame;
    }
    // Appends a copy of the entry to the window's own list and returns the stored record, not the
    // local one. Buttons therefore sit in dialogButtons in the order of the calls, and tests reach
    // them by that index. Each call moves nextId on by one.
    ButtonEntry& addButton(const ButtonDescriptor& descriptor, int* nextId) {
        ButtonEntry entry;
        frame->createButton(entry, descriptor, nextId);
        frame->dialogButtons.append(entry);
        return frame->dialogButtons.data[frame->dialogButtons.count - 1];
    }
    // Presses what the window's accelerator table gives for the key.
    bool pressKey(int modifiers, int key) {
        // Only the key code and the Alt state are filled in, so of the modifiers a caller passes,
        // wxACCEL_ALT is the one that counts.
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.m_altDown = (modifiers & wxACCEL_ALT) != 0;
        const wxAcceleratorTable* table = frame->GetAcceleratorTable();
        if (!table || !table->IsOk()) return false;
        // GetCommand gives -1 when no entry matches the key, which is reported as a key the window
        // does not know.
        const int command = table->GetCommand(event);
        if (command < 0) return false;
        // Sends the menu command that the toolkit would send for an accelerator. A true result
        // means that a handler took the command, not that a button was pressed: with a disabled
        // default button it is still true.
        wxCommandEvent menu(wxEVT_MENU, command);
        menu.SetEventObject(frame);
        return frame->GetEventHandler()->ProcessEvent(menu);
    }

    TempState state;
    PageInstaller installer;
    // The manager works on this installer while the window's front end works on the one above. A
    // test about the state of a run has to set both.
    installer_test::RecordingInstaller core;
    installer_test::RecordingConsole log;
    std::unique_ptr<WxGUI> ui;
    std::unique_ptr<ActionManager> manager;
    // A plain pointer, because wxWidgets deletes a window itself after Destroy; an owning pointer
    // would delete it a second time.
    MainFrame* frame = nullptr;
    // As the last member this would be destroyed first, before manager and ui. TearDown resets the
    // three by hand to get the safe order.
    std::unique_ptr<wxInitializer> toolkit_;
};


TEST_F(MainWindow, IsBuiltWithThePageSizeFontPanelAndNoIconWithoutAppIcon) {
    makeFrame();
    // The size given to the constructor is that of the client area, without the title bar and
    // borders, so button and field positions can be counted from it.
    EXPECT_EQ(frame->GetClientSize(), wxSize(760, 520));
    EXPECT_EQ(frame->GetTitle(), "Demo Setup");
    EXPECT_EQ(frame->GetName(), "frame");
    ASSERT_NE(frame->panel(), nullptr);
    EXPECT_EQ(frame->panel()->GetName(), "panel");
    EXPECT_GT(frame->lineHeight, 0);
    EXPECT_EQ(frame->defaultButtonId, 100);
    EXPECT_TRUE(frame->navigateForward);
    EXPECT_FALSE(frame->altPressed);
    EXPECT_EQ(frame->icon(), nullptr);
    // No aliases are set in this test, so both the icon and the task pictures are missing, and the
    // window has to come up without them.
    EXPECT_EQ(frame->taskImages(), nullptr);
    int width = 0, height = 0;
    frame->getPageSize(width, height);
    EXPECT_EQ(width, 760);
    EXPECT_EQ(height, 520);
    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
}

TEST_F(MainWindow, TakesItsIconAndAllFiveTaskPicturesOrNone) {
    installer.aliases["AppIcon"] = pngBytes(32, 32);
    // Four of the five task pictures. The fifth is held back to show that an incomplete set counts
    // as none.
    for (const char* name : {"icon_not_started", "icon_current", "icon_good_finish", "icon_inactive"})
        installer.aliases[name] = pngBytes(16, 16);
    makeFrame();
    ASSERT_NE(frame->icon(), nullptr);
    EXPECT_TRUE(frame->icon()->IsOk());
    EXPECT_EQ(frame->taskImages(), nullptr) << "icon_bad_finish is missing";
    // The file now exists but cannot be decoded. That has to count like a missing one, so the
    // other four pictures are still not handed out.
    installer.aliases["icon_bad_finish"] = "not a picture";
    frame->loadTaskIcons();
    EXPECT_EQ(frame->taskImages(), nullptr);
    installer.aliases["icon_bad_finish"] = pngBytes(16, 16);
    // The pictures can be loaded again on a window that already exists, and an earlier failure
    // does not stick.
    frame->loadTaskIcons();
    ASSERT_NE(frame->taskImages(), nullptr);
    EXPECT_EQ(frame->taskImages()[3].GetWidth(), 16);
}

TEST_F(MainWindow, ThemeColoursThePanelUnlessUnset) {
    installer.themed = true;
    installer.theme[0] = 0xFFFFFFFFu;  // opaque white
    // The lowest byte is red, then green, then blue, with the opacity on top: 0xFF0000FF has FF in
    // the red byte and gives (255, 0, 0).
    installer.theme[10] = 0xFF0000FFu;  // opaque red
    makeFrame();
    EXPECT_EQ(frame->panel()->GetBackgroundColour(), wxColour(255, 255, 255));
    EXPECT_EQ(frame->panel()->GetForegroundColour(), wxColour(255, 0, 0));
    frame->Destroy();
    // Cleared so that TearDown does not destroy the same window again if a later step fails.
    frame = nullptr;
    wxTheApp->ProcessIdle();

    installer.theme[0] = kColourUnset;
    makeFrame();
    // The panel's default colour depends on the desktop's theme, so an untouched panel of the same
    // window serves as the reference instead of a fixed value.
    auto* plain = new wxPanel(frame, wxID_ANY);
    EXPECT_EQ(frame->panel()->GetBackgroundColour(), plain->GetBackgroundColour());
}

// Checks where createButton puts a button for each kind of alignment and size, first with given
// sizes and then with sizes measured from the label.
TEST_F(MainWindow, ButtonGeometryFollowsTheLayoutRules) {
    makeFrame();
    int nextId = kFirstButtonId;
    struct Case {
        const char* name;
        ButtonDescriptor descriptor;
        int x, y, width, height;  // -1: measured
    };
    ButtonDescriptor right = button("Next", 0, 100, 40);
    right.layout.hAlign = Align::Right;
    ButtonDescriptor bottom = button("Back", 0, 10, 50);
    bottom.layout.vAlign = Align::Bottom;
    // On the 760 by 520 page, right alignment gives x = 760 - 100 = 660 and bottom alignment y =
    // 520 - 50 = 470; the button's own size does not enter. A negative size is a margin to the far
    // edge: width 760 - 600 - 10 = 150, height 520 - 500 - 5 = 15.
    const Case cases[] = {
        {"from the right edge", right, 660, 40, 80, 30},
        {"from the bottom edge", bottom, 10, 470, 80, 30},
        {"negative width", button("Wide", 0, 600, 10, -10, 30), 600, 10, 150, 30},
        {"negative height", button("Tall", 0, 10, 500, 80, -5), 10, 500, 80, 15},
    };
    for (const Case& c : cases) {
        ButtonEntry& entry = addButton(c.descriptor, &nextId);
        EXPECT_EQ(entry.x, c.x) << c.name;
        EXPECT_EQ(entry.y, c.y) << c.name;
        EXPECT_EQ(entry.width, c.width) << c.name;
        EXPECT_EQ(entry.height, c.height) << c.name;
    }
    // Four buttons took four ids in a row. The accelerator and focus tests rely on this when they
    // name a button by its offset from kFirstButtonId.
    EXPECT_EQ(nextId, kFirstButtonId + 4);

    // Measured widths: the label plus 4 (link) or 10 (others).
    const wxFont font = makeFont(-1, 0, frame->panel());
    int textWidth = 0, textHeight = 0;
    frame->GetTextExtent("Read more", &textWidth, &textHeight, nullptr, nullptr, &font);
    // The label has a mnemonic mark but is measured as "Read more": counting the '&' would make
    // the link too wide. Width and height are both 0 here, so both are measured.
    ButtonEntry& link = addButton(button("Read &more", ButtonFlags::LinkStyle, 10, 10, 0, 0), &nextId);
    EXPECT_EQ(link.width, textWidth + 4);
    EXPECT_EQ(link.height, textHeight + 4);
    // Only the width is left to be measured; the given height of 30 stays.
    ButtonEntry& plain = addButton(button("Read more", 0, 10, 10, 0, 30), &nextId);
    EXPECT_EQ(plain.width, textWidth + 10);
    EXPECT_NE(dynamic_cast<wxLinkStyledButton*>(link.window.get()), nullptr);
    EXPECT_NE(dynamic_cast<wxButton*>(plain.window.get()), nullptr) << "no theme: the toolkit's button";

    // Disableable buttons start disabled, even on the first page.
    ButtonEntry& disableable = addButton(button("Install", ButtonFlags::Disableable, 10, 10), &nextId);
    EXPECT_FALSE(disableable.window->IsEnabled());
}

// With a theme and dialog button version 1 the window makes drawn buttons instead of the toolkit's
// own ones, and the exit style picks a class of its own.
TEST_F(MainWindow, DrawnDialogButtonsFrameAllButTheDefault) {
    installer.themed = true;
    installer.configuration.dialogButtonsVersion = 1;
    makeFrame();
    int nextId = kFirstButtonId;
    ButtonEntry& next = addButton(button("&Next", ButtonFlags::Default | ButtonFlags::Shift, 600, 470), &nextId);
    ButtonEntry& back = addButton(button("&Back", ButtonFlags::Shift, 500, 470), &nextId);
    // Has no label, so it is the style flag in the layout, not the text, that makes this an exit
    // button.
    ButtonDescriptor exitDescriptor = button("", ButtonFlags::RunActions, 730, 0, 30, 30, "Cancel");
    exitDescriptor.layout.styleFlags = ButtonFlags::StyleExit;
    ButtonEntry& exit = addButton(exitDescriptor, &nextId);
    auto* nextWindow = dynamic_cast<wxSpecialDialogButton*>(next.window.get());
    auto* backWindow = dynamic_cast<wxSpecialDialogButton*>(back.window.get());
    ASSERT_NE(nextWindow, nullptr);
    ASSERT_NE(backWindow, nullptr);
    // The lowest bit of flags() stands for the frame: clear on the default button, set on the
    // other.
    EXPECT_EQ(nextWindow->flags() & 1, 0);
    EXPECT_EQ(backWindow->flags() & 1, 1);
    // Both buttons are compared with a font made in the same way for the same panel, so the check
    // does not depend on the fonts of the machine.
    EXPECT_EQ(backWindow->controlFont().GetPixelSize(), makeFont(16, 3, frame->panel()).GetPixelSize());
    EXPECT_EQ(nextWindow->controlFont().GetPixelSize(), makeFont(16, 3, frame->panel()).GetPixelSize());
    EXPECT_EQ(backWindow->controlFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NE(dynamic_cast<wxExitButton*>(exit.window.get()), nullptr);
}

// Follows each key from the window to the recorded action. The list of actions grows through the
// whole test, so each comparison also proves that no extra press happened in between.
TEST_F(MainWindow, EnterAltMnemonicsAndEscapePressTheirButtons) {
    installer.themed = true;
    makeFrame();
    int nextId = kFirstButtonId;
    addButton(button("&Next", ButtonFlags::Default | ButtonFlags::RunActions, 600, 470, 80, 30, "Run:Next"), &nextId);
    addButton(button("Cancel", ButtonFlags::RunActions, 500, 470, 80, 30, "Cancel"), &nextId);
    addButton(button("&Options", ButtonFlags::RunActions, 400, 470, 80, 30, "Run:Options"), &nextId);
    // The table is built from the buttons in dialogButtons, so it comes after the last addButton.
    // updateFocus then settles which button Enter will press.
    frame->buildAccelerators();
    frame->updateFocus(true);
    EXPECT_EQ(frame->defaultButtonId, kFirstButtonId);

    EXPECT_TRUE(pressKey(wxACCEL_NORMAL, WXK_RETURN));
    EXPECT_TRUE(pressKey(wxACCEL_ALT, 'O'));
    EXPECT_FALSE(pressKey(wxACCEL_ALT, 'C')) << "Cancel has no mnemonic";
    // Escape goes through the key hook and not through the accelerator table, so pressKey cannot
    // be used for it. It sets off the button whose action is "Cancel".
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    frame->GetEventHandler()->ProcessEvent(escape);
    EXPECT_EQ(manager->actions, (std::vector<std::string>{"Run:Next", "Run:Options", "Cancel"}));

    // Alt toggles the mnemonic display of the default button.
    EXPECT_TRUE(pressKey(wxACCEL_ALT, WXK_ALT));
    EXPECT_TRUE(frame->altPressed);
    // The window's own flag and the setting that the drawn buttons ask for are separate, and both
    // have to change together.
    EXPECT_TRUE(mnemonicsShown());

    // Enter while an edit field has the focus presses the default button,
    // which shows so meanwhile.
    auto* next = dynamic_cast<wxCustomControl*>(frame->dialogButtons.data[0].window.get());
    // The theme makes this a drawn control; the toolkit's own button would fail the cast and has
    // no showsAsDefault.
    ASSERT_NE(next, nullptr);
    frame->setTextInputFocused(true);
    EXPECT_TRUE(next->showsAsDefault());
    EXPECT_TRUE(pressKey(wxACCEL_NORMAL, WXK_RETURN));
    EXPECT_EQ(manager->actions, (std::vector<std::string>{"Run:Next", "Run:Options", "Cancel", "Run:Next"}));
    // Leaving the edit field has to take the mark back, or the button would go on looking like the
    // default.
    frame->setTextInputFocused(false);
    EXPECT_FALSE(next->showsAsDefault());

    // A disabled default button is not pressed; a destroyed one neither.
    frame->dialogButtons.data[0].window->Disable();
    // The key is still taken, so the result is true, but no action may be added. The count of 4 at
    // the end of the test covers this press and the one after Destroy.
    EXPECT_TRUE(pressKey(wxACCEL_NORMAL, WXK_RETURN));
    frame->dialogButtons.data[0].window->Destroy();
    // A child window is deleted at once by Destroy, unlike a top-level one. The record has to
    // notice it by itself, because the next Enter looks at this entry again.
    EXPECT_EQ(frame->dialogButtons.data[0].window.get(), nullptr) << "the record forgets a destroyed window";
    EXPECT_TRUE(pressKey(wxACCEL_NORMAL, WXK_RETURN));
    EXPECT_EQ(manager->actions.size(), 4u);
}

TEST_F(MainWindow, WithoutAnyMnemonicTheEnterOnlyTableStays) {
    installer.themed = true;
    makeFrame();
    int nextId = kFirstButtonId;
    addButton(button("Next", ButtonFlags::Default | ButtonFlags::RunActions, 600, 470, 80, 30, "Go"), &nextId);
    frame->buildAccelerators();
    // The label "Next" has no '&', so its first letter must not become a shortcut by itself.
    EXPECT_FALSE(pressKey(wxACCEL_ALT, 'N'));
    EXPECT_TRUE(pressKey(wxACCEL_NORMAL, WXK_RETURN));
    EXPECT_EQ(manager->actions, std::vector<std::string>{"Go"});
}

// The three ids follow each other: Back has kFirstButtonId, One the next and Two the one after.
// With One disabled the search has to go on to Two, which is kFirstButtonId + 2.
TEST_F(MainWindow, FocusGoesToTheFirstUsableDefaultButton) {
    makeFrame();
    int nextId = kFirstButtonId;
    addButton(button("Back", 0, 10, 10), &nextId);
    ButtonEntry& first = addButton(button("One", ButtonFlags::Default, 100, 10), &nextId);
    addButton(button("Two", ButtonFlags::Default, 200, 10), &nextId);
    first.window->Disable();
    frame->updateFocus(true);
    EXPECT_EQ(frame->defaultButtonId, kFirstButtonId + 2);
    frame->dialogButtons.data[2].window->Disable();
    frame->updateFocus(true);
    // Neither can take the focus: the last default looked at.
    EXPECT_EQ(frame->defaultButtonId, kFirstButtonId + 2);
}

TEST_F(MainWindow, CloseIsRefusedWhileAnOperationRuns) {
    RecordingMessageBox boxes;
    makeFrame();
    installer.state = 1;
    // Window and manager look at different installers, so both are put into the same state.
    core.setInstallerState(1);
    // Close(false) lets the window refuse, and returns false when it does. Close(true) would not
    // leave it that choice.
    EXPECT_FALSE(frame->Close(false));
    // A window that is about to go is listed in wxPendingDelete, so its absence shows that the
    // refusal held.
    EXPECT_FALSE(wxPendingDelete.Member(frame));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The installation is running and can not be aborted!");
    EXPECT_FALSE(manager->isCancelled());
}

TEST_F(MainWindow, ConfirmedCloseEndsTheRunWithTheExitCodeItEarned) {
    RecordingMessageBox boxes;
    makeFrame();
    // Answering no has to leave everything as it was: the window stays, and the run is not marked
    // as cancelled.
    boxes.answer = wxNO;
    EXPECT_FALSE(frame->Close(false));
    EXPECT_FALSE(wxPendingDelete.Member(frame));
    EXPECT_FALSE(manager->isCancelled());

    boxes.answer = wxYES;
    // Recorded before the window closes, because the exit code is settled on the way out. A user's
    // confirmed close must not hide the failure behind a 0.
    manager->recordOperationResult(-1);
    frame->Close(false);
    EXPECT_TRUE(wxPendingDelete.Member(frame));
    EXPECT_TRUE(manager->isCancelled());
    EXPECT_TRUE(ui->exitCodeSet());
    EXPECT_EQ(ui->forcedExitCode(), -1) << "never 0 after a failure";
    // The window is already queued for deletion. TearDown must not destroy it again; its idle pass
    // still deletes it.
    frame = nullptr;
}

namespace {

// A field that records what reaches it.
class RecordingField : public DialogField {
public:
    using DialogField::DialogField;
    // Keeps the command id, so a test can tell which binding led here and how often.
    void onChange(int id) override { changes.push_back(id); }
    void createControls(int, int*, int*, bool) override {}
    void loadValue() override {}
    void storeValue() override {}
    void updateLayout(int*) override {}
    // The test decides the outcome through the valid member, so validation can be tried without
    // controls.
    bool validate() override { return valid; }
    void setShown(bool) override {}
    std::vector<int> changes;
    bool valid = true;
};

// Each record uses the variable "VALUE". The condition decides whether the field is shown and the
// enable expression whether it can be used; both may be empty.
DialogFieldDescriptor field(int type, const char* label, const char* condition = "", const char* enable = "") {
    DialogFieldDescriptor record;
    record.assign(label, "VALUE", "", condition, "", enable, "", nullptr, nullptr);
    record.type = type;
    // A width of 0 asks for the width to be worked out from the page edge, see FieldLayout below.
    record.layout.w = 0;
    return record;
}

}  // namespace

// Widths of 0 and -1 both mean up to the standard margin of 16: 760 - 16 - 40 = 704. Another
// negative width is its own margin: 760 - 40 - 10 = 710. A positive width stays, apart from the
// scale.
TEST(FieldLayout, WidthsAreMeasuredFromThePageEdge) {
    struct Case {
        int w, x, expected;
    } cases[] = {{0, 40, 704}, {-1, 40, 704}, {-10, 40, 710}, {300, 40, 300}};
    for (const Case& c : cases) {
        ElementLayout layout;
        layout.w = c.w;
        normaliseFieldLayout(layout, c.x, 760, 1.0);
        EXPECT_EQ(layout.w, c.expected) << c.w;
    }
    ElementLayout scaled;
    scaled.w = 100;
    scaled.h = 21;
    scaled.alignPositionX = 33;
    // Scaled values are cut, not rounded: 21 * 1.5 = 31.5 becomes 31, and 33 * 1.5 = 49.5 becomes
    // 49.
    normaliseFieldLayout(scaled, 0, 760, 1.5);
    EXPECT_EQ(scaled.w, 150);
    EXPECT_EQ(scaled.h, 31);
    EXPECT_EQ(scaled.alignPositionX, 49);
}

// Runs through the field types that have a class and then through some that do not. y and nextId
// are shared by all calls, as on a page where fields follow one another.
TEST_F(MainWindow, FactoryMakesEveryRegisteredKindAndNothingForOthers) {
    makeFrame();
    int y = 60;
    int nextId = kFirstFieldId;
    const int kinds[] = {FieldType::Directory, FieldType::CheckBox, FieldType::RadioButtons,
                         FieldType::InstallParameter, FieldType::EditBox, FieldType::Password,
                         FieldType::DiskSpace, FieldType::TextWithLinks};
    int index = 0;
    for (int kind : kinds) {
        const int before = nextId;
        std::unique_ptr<DialogField> made(
            createDialogField(*frame, field(kind, "Install &to"), 40, &y, &nextId, index++, true));
        ASSERT_NE(made, nullptr) << kind;
        // A text with links takes ids only for the pieces of its content, a
        // disk space field only for its destinations (none here).
        if (kind != FieldType::TextWithLinks && kind != FieldType::DiskSpace) {
            EXPECT_GT(nextId, before) << kind;
        }
        EXPECT_TRUE(made->isShown());
        // The descriptor handed in has width 0; the field keeps the finished width, 760 - 16 - 40
        // = 704.
        EXPECT_EQ(made->descriptor.layout.w, 760 - 16 - 40);
        EXPECT_EQ(made->spacing, 8);
        // The controls belong to the window and the field object to the test, so the controls are
        // removed before the field goes out of scope.
        made->destroyControls();
    }
    // For a type without a class the factory returns null and leaves id and position alone, so
    // that the fields after it do not move.
    for (int kind : {35, 0, 99}) {
        const int before = nextId;
        const int beforeY = y;
        EXPECT_EQ(createDialogField(*frame, field(kind, "Info"), 40, &y, &nextId, 0, true), nullptr) << kind;
        EXPECT_EQ(nextId, before);
        EXPECT_EQ(y, beforeY);
    }
}

// A field whose condition is false is still created with its controls, because the condition can
// become true while the page is open.
TEST_F(MainWindow, HiddenFieldsKeepTheRunningYAndShowLater) {
    makeFrame();
    installer.variables.setValue("SHOW", "0");
    int y = 60;
    int nextId = kFirstFieldId;
    std::unique_ptr<DialogField> hidden(
        createDialogField(*frame, field(FieldType::EditBox, "A & B", "[SHOW] == 1"), 40, &y, &nextId, 0, false));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isShown());
    EXPECT_EQ(y, 60);
    EXPECT_EQ(nextId, kFirstFieldId + 2) << "a hidden field still takes its ids";
    auto* editBox = dynamic_cast<EditBoxField*>(hidden.get());
    ASSERT_NE(editBox, nullptr);
    auto* label = dynamic_cast<wxStaticText*>(editBox->label());
    ASSERT_NE(label, nullptr);
    // GetLabelText drops mnemonic marks, so a label set without care for its '&' would not come
    // back whole.
    EXPECT_EQ(label->GetLabelText(), "A & B") << "'&' is shown, not taken as a mnemonic";

    installer.variables.setValue("SHOW", "1");
    int layoutY = 60;
    // Evaluates the condition again with the new value, shows the field and moves the running
    // position past it by the field's height.
    hidden->updateLayout(&layoutY);
    EXPECT_TRUE(hidden->isShown());
    EXPECT_EQ(layoutY, 60 + hidden->height);
    hidden->destroyControls();
    // The field has to forget its control together with the window, so that later calls do not
    // reach a deleted one.
    EXPECT_EQ(hidden->mainControl.get(), nullptr);
}

// An expression that is false disables the field, but one that cannot be evaluated, such as "((",
// leaves it enabled: a mistake in the description should not lock the user out of an input.
TEST_F(MainWindow, EnableExpressionErrorsEnableTheField) {
    makeFrame();
    int y = 60;
    int nextId = kFirstFieldId;
    installer.variables.setValue("ON", "0");
    std::unique_ptr<DialogField> off(
        createDialogField(*frame, field(FieldType::EditBox, "Off", "", "[ON] == 1"), 40, &y, &nextId, 0, true));
    std::unique_ptr<DialogField> broken(
        createDialogField(*frame, field(FieldType::EditBox, "Broken", "", "(("), 40, &y, &nextId, 1, true));
    EXPECT_FALSE(off->isEnabled());
    // Checks the control as well as the field's own flag, since the two could drift apart.
    EXPECT_FALSE(off->mainControl->IsEnabled());
    EXPECT_TRUE(broken->isEnabled());
    off->destroyControls();
    broken->destroyControls();
}

TEST_F(MainWindow, CommandEventsReachTheBoundFieldOnly) {
    makeFrame();
    RecordingField first(field(FieldType::CheckBox, "one"), 8, 0);
    RecordingField second(field(FieldType::CheckBox, "two"), 8, 1);
    // These fields are not made by the factory, so the test sets their window itself; this has to
    // come before bindCommand.
    first.frame = frame;
    second.frame = frame;
    first.bindCommand(wxEVT_CHECKBOX, 210);
    second.bindCommand(wxEVT_BUTTON, 211);
    wxCommandEvent check(wxEVT_CHECKBOX, 210);
    frame->GetEventHandler()->ProcessEvent(check);
    wxCommandEvent press(wxEVT_BUTTON, 211);
    frame->GetEventHandler()->ProcessEvent(press);
    wxCommandEvent unbound(wxEVT_BUTTON, 299);
    // Calls the handler directly with an id that nobody has bound. It must leave both fields
    // alone.
    frame->onFieldEvent(unbound);
    EXPECT_EQ(first.changes, std::vector<int>{210});
    EXPECT_EQ(second.changes, std::vector<int>{211});

    // A deleted field leaves no binding behind.
    {
        // Lives only in this block, so its destructor runs while the window is still there. The
        // count falls from 3 to 2 by that alone.
        RecordingField gone(field(FieldType::CheckBox, "gone"), 8, 2);
        gone.frame = frame;
        gone.bindCommand(wxEVT_BUTTON, 212);
        EXPECT_EQ(frame->fieldBindings.count, 3);
    }
    EXPECT_EQ(frame->fieldBindings.count, 2);
    wxCommandEvent late(wxEVT_BUTTON, 212);
    // Would call into a destroyed object if the binding had stayed.
    frame->GetEventHandler()->ProcessEvent(late);
}

TEST_F(MainWindow, ValidationChecksEveryFieldAndWritesEachVariable) {
    makeFrame();
    // The validation variable is not among the texts that field() sets, so it is written into the
    // fixed-size member afterwards.
    auto record = [](const char* variable) {
        DialogFieldDescriptor r = field(FieldType::EditBox, "x");
        copyFixedText(r.validationVariable, variable);
        return r;
    };
    RecordingField good(record("GOOD_OK"), 8, 0);
    RecordingField bad(record("BAD_OK"), 8, 0);
    RecordingField unnamed(record(""), 8, 1);
    bad.valid = false;
    // One field goes into the page's list and two into the sub-dialog's, since validateFields has
    // to walk through both.
    frame->dialogFields.append(&good);
    frame->subDialogFields.append(&bad);
    frame->subDialogFields.append(&unnamed);
    // One invalid field is enough for the result 4. The first field still gets its "1", which
    // shows that checking does not stop at, or skip because of, a failure. A field without a
    // variable name is checked too.
    EXPECT_EQ(frame->validateFields(), 4);
    char value[16] = "";
    installer.variables.getValue("GOOD_OK", value, int(sizeof value));
    EXPECT_STREQ(value, "1");
    installer.variables.getValue("BAD_OK", value, int(sizeof value));
    EXPECT_STREQ(value, "0");

    bad.valid = true;
    // State 4 is the one that failed validation gives, so it is cleared once every field is valid.
    // Any other state, such as 5, has to come through unchanged.
    installer.state = 4;
    EXPECT_EQ(frame->validateFields(), 0) << "a stale invalid state clears";
    installer.state = 5;
    EXPECT_EQ(frame->validateFields(), 5);
    // The lists hold pointers to fields on this test's stack, which are gone before TearDown
    // destroys the window. The window touches its listed fields when it ends, so the lists are
    // emptied first.
    frame->dialogFields.clear();
    frame->subDialogFields.clear();
}

namespace {
std::vector<std::string> openedAddresses;
// Takes the place of the real opening call, so no browser starts. Returning true reports success,
// so a message box can only come from an address that was refused earlier.
bool recordOpening(const char* address) {
    openedAddresses.push_back(address);
    return true;
}
}  // namespace

TEST_F(MainWindow, HelpPagesOpenThroughTheInstallersOpeningCallOnly) {
    RecordingMessageBox boxes;
    openedAddresses.clear();
    // The opener is shared by the whole process; the former one is put back before the checks, so
    // a failed check cannot leave the recorder in place.
    WebAddressOpener previous = setWebAddressOpener(recordOpening);
    installer.helpUrl = "https://example.com/help";
    ui->showHelp();
    // A file address must not get as far as the opener; the user gets a message box instead.
    installer.helpUrl = "file:///etc/shadow";
    ui->showHelp();
    setWebAddressOpener(previous);
    EXPECT_EQ(openedAddresses, std::vector<std::string>{"https://example.com/help"});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The help WebPage could not be opened.");
}

// The reverse of the deleted field above: here the window goes first, while a field is still bound
// and listed.
TEST_F(MainWindow, FieldsThatOutliveTheWindowForgetIt) {
    makeFrame();
    auto late = std::make_unique<RecordingField>(field(FieldType::CheckBox, "late"), 8, 0);
    late->frame = frame;
    late->bindCommand(wxEVT_CHECKBOX, 220);
    frame->dialogFields.append(late.get());
    frame->Destroy();
    frame = nullptr;
    // Runs the queued deletion now, so the window's destructor has finished before the field is
    // looked at.
    wxTheApp->ProcessIdle();
    // The window clears this pointer on its way out. The field's destructor would otherwise try to
    // remove its binding from a window that no longer exists.
    EXPECT_EQ(late->frame, nullptr);
    late.reset();  // no use of the destroyed window
}

}  // namespace
