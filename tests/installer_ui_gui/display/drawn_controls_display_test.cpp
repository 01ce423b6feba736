// The drawn controls in a real toolkit: each is created on a page, driven
// with synthetic mouse and key events, and drawn into a memory bitmap whose
// pixels are checked at the points that the drawing fixes (frames, fills,
// dots, glyphs, the bar's pieces).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <vector>

#include "drawn_controls_window.h"
#include "installer/ui/gui/drawn_buttons.h"
#include "installer/ui/gui/drawn_check_radio.h"
#include "installer/ui/gui/drawn_colours.h"
#include "installer/core/web_address.h"
#include "installer/ui/gui/progress_bars.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// Leaves out alpha, so colours compare by their three channels, and a failed EXPECT_EQ prints the
// numbers.
std::vector<int> rgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }
// The caller must keep x and y inside the image.
std::vector<int> at(const wxImage& image, int x, int y) {
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}
// Looks for one pixel of exactly this colour. Smoothed glyph edges are mixtures and do not count,
// so a hit means some part of a glyph or mark was drawn at full strength. It serves where the
// position depends on the font.
bool contains(const wxImage& image, const wxColour& colour) {
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (at(image, x, y) == rgb(colour)) return true;
    return false;
}
// The size comparison must come first: std::equal gets no end for b and would read past a smaller
// image. Three bytes per pixel are compared, and alpha is not.
bool sameImage(const wxImage& a, const wxImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::equal(a.GetData(), a.GetData() + size_t(a.GetWidth()) * a.GetHeight() * 3, b.GetData());
}

// The tests compare these values exactly. kHalo and kMark must stay equal to the opaque(90, 90,
// 200) and opaque(255, 255, 0) that the check box and radio button tests pass to their
// constructors.
const wxColour kBkg(30, 30, 120), kActiveBkg(220, 120, 0), kActiveFg(0, 230, 120), kHalo(90, 90, 200),
    kMark(255, 255, 0);

// The addresses handed to the opening call.
std::vector<std::string>& openedAddresses() {
    // Created at the first call and kept for the whole process, so a test must clear it before it
    // counts addresses.
    static std::vector<std::string> opened;
    return opened;
}
// Takes the place of the real opener through setWebAddressOpener and only notes the address, so a
// test run starts no browser. A plain function has no fixture to write to, hence the shared list.
bool recordAddress(const char* address) {
    openedAddresses().push_back(address);
    return true;
}

// Every command, navigation and key event that reached the page.
struct Seen {
    // Event type and window id, in order of arrival.
    std::vector<std::pair<wxEventType, int>> commands;
    // The event's integer for each entry in commands, pushed by the same handler, so index i here
    // belongs to commands[i]. For a check box it is the new state.
    std::vector<int> checkStates;
    std::vector<bool> forward;
    // Key codes that got as far as the frame. A key that a control uses up is missing here, which
    // is how the check box test tells Space from Enter.
    std::vector<int> keys;
};

// Events are built by hand and given straight to a control's handler, so they take effect before
// the helper returns and need neither a real pointer nor real keyboard focus. Tests then read the
// state flags, the events noted in seen, or the pixels from renderInto().
class DrawnControls : public DrawnControlsWindow {
protected:
    void SetUp() override {
        DrawnControlsWindow::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone, so this
        // one has to check for itself before it touches page and frame.
        if (!windowReady()) return;
        // Copies the values out, because the event lives only during the dispatch. It does not
        // call Skip(), so a command that reaches the page stops there and does not climb on to the
        // frame.
        const auto record = [this](wxCommandEvent& event) {
            seen.commands.emplace_back(event.GetEventType(), event.GetId());
            seen.checkStates.push_back(event.GetInt());
        };
        page->Bind(wxEVT_BUTTON, record);
        page->Bind(wxEVT_CHECKBOX, record);
        page->Bind(wxEVT_RADIOBUTTON, record);
        page->Bind(wxEVT_NAVIGATION_KEY,
                   [this](wxNavigationKeyEvent& event) { seen.forward.push_back(event.GetDirection()); });
        frame->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            seen.keys.push_back(event.GetKeyCode());
            event.Skip();  // as the main window does with keys it has no use for
        });
    }
    void show() {
        frame->Show();
        // Showing a window takes several rounds of events (mapping, sizing, painting), and one
        // round can cause the next. The fixed count keeps the wait bounded.
        for (int i = 0; i < 20; ++i) wxYield();
    }

    // Returns true when some handler took the key without skipping it. The frame's recorder skips,
    // so it does not by itself turn the result true.
    static bool key(wxWindow* control, int code, bool alt = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        // wxKeyEvent has no setter for the key code, so the public member is written directly.
        event.m_keyCode = code;
        event.SetAltDown(alt);
        // An event made by hand has no source. Handlers that look at the object or the id need
        // both filled in.
        event.SetEventObject(control);
        event.SetId(control->GetId());
        return control->GetEventHandler()->ProcessEvent(event);
    }
    // leftDown is the button's held state and is separate from the event type. A wxEVT_LEFT_DOWN
    // sent with the default carries "not held", so a control that shows itself pressed afterwards
    // went by the type.
    static void mouse(wxWindow* control, wxEventType type, bool leftDown = false) {
        wxMouseEvent event(type);
        event.SetLeftDown(leftDown);
        event.SetEventObject(control);
        event.SetId(control->GetId());
        control->GetEventHandler()->ProcessEvent(event);
    }
    // Sends the notification without moving the real focus, so a control that asked the toolkit
    // who has the focus would not see the change.
    static void focus(wxWindow* control, bool gained) {
        wxFocusEvent event(gained ? wxEVT_SET_FOCUS : wxEVT_KILL_FOCUS, control->GetId());
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }
    // Works for any control whose constructor takes these ten arguments in this order. The page
    // becomes the parent and deletes the control, so tests do not free it.
    template <typename Control>
    Control* button(int id, const wxString& label, wxSize size = wxSize(120, 36)) {
        auto* control =
            new Control(page, id, label, wxPoint(10, 10), size, kPairA, kPairB, wxTAB_TRAVERSAL, 0, nullptr);
        // Set after construction, so the control has to pick up a later colour change; the first
        // test reads the background back through bkgColour().
        control->SetBackgroundColour(kBkg);
        control->SetForegroundColour(kFg);
        return control;
    }

    // GoogleTest makes a new fixture object for each test, so these lists start empty.
    Seen seen;
};


TEST_F(DrawnControls, MouseAndFocusDriveTheStateFlags) {
    auto* control = button<wxDialogButton>(101, "&Next");
    EXPECT_EQ(rgb(control->bkgColour()), rgb(kBkg));
    EXPECT_EQ(rgb(control->activeFgColour()), rgb(kActiveFg));
    mouse(control, wxEVT_ENTER_WINDOW, true);  // entering with the button held shows it pressed
    EXPECT_TRUE(control->isHovered());
    EXPECT_TRUE(control->isPressed());
    mouse(control, wxEVT_LEAVE_WINDOW);
    EXPECT_FALSE(control->isHovered());
    EXPECT_FALSE(control->isPressed());
    // Pressing changes the look but sends no command; the command belongs to the release.
    mouse(control, wxEVT_LEFT_DOWN);
    EXPECT_TRUE(control->isPressed());
    EXPECT_TRUE(seen.commands.empty());
    mouse(control, wxEVT_LEFT_UP);
    EXPECT_FALSE(control->isPressed());
    // A press that began elsewhere still activates on release.
    mouse(control, wxEVT_LEFT_UP);
    // Two releases, one after a press and one without, give one command each.
    ASSERT_EQ(seen.commands.size(), 2u);
    EXPECT_EQ(seen.commands[0], std::make_pair(wxEventType(wxEVT_BUTTON), 101));
    focus(control, true);
    EXPECT_TRUE(control->isFocused());
    focus(control, false);
    EXPECT_FALSE(control->isFocused());
}

// The underline state is read through a free function and not from the control. A key with Alt
// turns it on and a key without Alt turns it off, so the test ends on a plain key and leaves it
// off.
TEST_F(DrawnControls, AltShowsTheMnemonicUnderline) {
    auto* control = button<wxDialogButton>(103, "E&xit");
    const wxImage plain = control->renderInto().ConvertToImage();
    key(control, 'X', true);
    EXPECT_TRUE(mnemonicsShown());
    const wxImage underlined = control->renderInto().ConvertToImage();
    EXPECT_FALSE(sameImage(plain, underlined));
    key(control, 'Y', false);
    EXPECT_FALSE(mnemonicsShown());
    // Byte equality with the first picture shows that nothing of the underline remains and that
    // drawing the same state twice gives the same pixels.
    EXPECT_TRUE(sameImage(plain, control->renderInto().ConvertToImage()));
    // A label without '&' never underlines, also after SetLabel.
    control->SetLabel("Exit");
    key(control, 'X', true);
    const wxImage noMnemonic = control->renderInto().ConvertToImage();
    key(control, 'Y', false);
    EXPECT_TRUE(sameImage(noMnemonic, control->renderInto().ConvertToImage()));
    // SetLabel parses the text anew; "E&xit" had a mnemonic and "Exit" has none.
    EXPECT_FALSE(control->label().hasMnemonic);
}

TEST_F(DrawnControls, DialogButtonPixelsPerState) {
    auto* control = button<wxDialogButton>(104, "OK", wxSize(120, 36));
    // Half of the 36-pixel height, so the left edge is probed well away from the corners.
    const int mid = 18;
    wxImage normal = control->renderInto().ConvertToImage();
    EXPECT_EQ(at(normal, 1, mid), rgb(kBkg));
    EXPECT_EQ(at(normal, 6, 6), rgb(kBkg));
    mouse(control, wxEVT_ENTER_WINDOW);
    wxImage hover = control->renderInto().ConvertToImage();
    EXPECT_EQ(at(hover, 6, 6), rgb(kActiveBkg));  // hover fill
    EXPECT_TRUE(contains(hover, kActiveFg));      // label in the active text colour
    // The pointer is still over the button, so this also checks that pressed wins over hovered.
    mouse(control, wxEVT_LEFT_DOWN);
    wxImage pressed = control->renderInto().ConvertToImage();
    // The frame's line is centred on the edge, so of its 5 pixels about columns 0 to 2 can be
    // seen. Column 1 is inside it, and the point (6, 6) lies clear of it.
    EXPECT_EQ(at(pressed, 1, mid), rgb(kActiveBkg));  // 5-pixel frame, about half visible
    EXPECT_EQ(at(pressed, 6, 6), rgb(kBkg));          // no hover fill while pressed
    // Leaving clears both hovered and pressed, so the next picture shows the focus alone.
    mouse(control, wxEVT_LEAVE_WINDOW);
    focus(control, true);
    wxImage focused = control->renderInto().ConvertToImage();
    EXPECT_EQ(at(focused, 0, mid), rgb(kActiveBkg));  // 3-pixel frame
    // About half of the 3-pixel frame is visible, so column 3 is already background.
    EXPECT_EQ(at(focused, 3, mid), rgb(kBkg));
    EXPECT_TRUE(contains(focused, kFg));
    // The test does not take the focus back first, so the missing frame below shows that disabled
    // overrides focused.
    control->Enable(false);
    EXPECT_FALSE(control->isEnabledState());
    // The toolkit would not deliver mouse events to a disabled window, but this call goes straight
    // to the handler. The drawing itself therefore has to ignore the hover.
    mouse(control, wxEVT_ENTER_WINDOW);
    wxImage disabled = control->renderInto().ConvertToImage();
    EXPECT_EQ(at(disabled, 0, mid), rgb(kBkg));  // no frame, no hover fill
    EXPECT_EQ(at(disabled, 6, 6), rgb(kBkg));
    EXPECT_TRUE(contains(disabled, kFg));  // the label in fgColour (the disabled text colour)
    EXPECT_FALSE(contains(disabled, kActiveFg));
}

TEST_F(DrawnControls, LinkButtons) {
    auto* link = button<wxLinkStyledButton>(105, "Read the licence", wxSize(160, 24));
    // button() gave the link kBkg as its background, yet the corner must show the page's colour.
    EXPECT_EQ(at(link->renderInto().ConvertToImage(), 1, 1), rgb(kPage));  // sits on the page
    mouse(link, wxEVT_ENTER_WINDOW);
    EXPECT_FALSE(contains(link->renderInto().ConvertToImage(), kActiveFg));  // hover alone: no active colour
    focus(link, true);
    EXPECT_TRUE(contains(link->renderInto().ConvertToImage(), kActiveFg));  // focus: active colour

    auto* special = button<wxSpecialLinkButton>(106, "Visit the web site", wxSize(160, 24));
    const wxImage plain = special->renderInto().ConvertToImage();
    mouse(special, wxEVT_ENTER_WINDOW);
    const wxImage hovered = special->renderInto().ConvertToImage();
    // Where the line falls depends on the font, so the test asks only that the picture changes.
    EXPECT_FALSE(sameImage(plain, hovered));  // underlined while hovered
    EXPECT_TRUE(contains(hovered, kFg));
    special->Enable(false);
    EXPECT_TRUE(contains(special->renderInto().ConvertToImage(), kFg));  // same colour when disabled
}

// Three dots and two gaps take 3 x 4 + 2 x 3 = 18 of the 40 pixels, which leaves 11 on each side.
// Vertically (24 - 4) / 2 = 10, so the dots start at (11, 10).
TEST_F(DrawnControls, BrowseButtonDots) {
    auto* browse = button<wxBrowseButton>(107, "...", wxSize(40, 24));
    const wxImage normal = browse->renderInto().ConvertToImage();
    // r = 2, d = 4, g = 3: dots at x 11..14, 18..21, 25..28, y 10..13.
    for (const int x : {12, 19, 26}) EXPECT_EQ(at(normal, x, 12), rgb(kFg)) << x;
    // Column 16 lies in the first gap, 15 to 17.
    EXPECT_EQ(at(normal, 16, 12), rgb(kBkg));
    EXPECT_EQ(at(normal, 1, 1), rgb(kBkg));
    mouse(browse, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(at(browse->renderInto().ConvertToImage(), 0, 12), rgb(kActiveBkg));  // hover frame
    mouse(browse, wxEVT_LEFT_DOWN);
    EXPECT_EQ(at(browse->renderInto().ConvertToImage(), 5, 5), rgb(kActiveBkg));  // pressed fill
}

TEST_F(DrawnControls, BitmapButtonsPickTheirStatePicture) {
    // These buttons keep one bitmap per state. Rendering them up front lets the test ask for each
    // bitmap before anything is painted.
    auto* special = new wxSpecialDialogButton(page, 108, "Install", wxPoint(10, 10), wxSize(100, 30), kPairA, kPairB,
                                              wxTAB_TRAVERSAL, kSpecialButtonFramed, nullptr);
    special->renderAllBitmaps();
    for (int state = 0; state < 4; ++state) EXPECT_NE(special->stateBitmap(state), nullptr);
    wxImage normal = special->renderInto().ConvertToImage();
    EXPECT_EQ(at(normal, 0, 15), rgb(kActiveFg));  // the frame of a non-default button
    EXPECT_EQ(at(normal, 3, 15), rgb(kBkg));
    mouse(special, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(at(special->renderInto().ConvertToImage(), 3, 15), rgb(kActiveBkg));
    mouse(special, wxEVT_LEFT_DOWN);
    EXPECT_EQ(at(special->renderInto().ConvertToImage(), 8, 4), rgb(kActiveBkg));
    // The button is still hovered and pressed here, so the disabled picture has to win over both.
    special->Enable(false);
    // The expected value comes from blendColours itself, so this fixes which colours are mixed and
    // how strongly, not the arithmetic of the mixing.
    EXPECT_EQ(at(special->renderInto().ConvertToImage(), 8, 4), rgb(blendColours(kBkg, kPage, 0.2f)));

    // The first entry of captionA shows up as the hover fill and that of captionB as the pressed
    // fill. The second entry, white in both, is the cross.
    const uint32_t captionA[2] = {opaque(70, 70, 70), opaque(255, 255, 255)};
    const uint32_t captionB[2] = {opaque(200, 30, 30), opaque(255, 255, 255)};
    auto* exit = new wxExitButton(page, 109, "", wxPoint(200, 0), wxSize(46, 32), captionA, captionB, 0, 0, nullptr);
    exit->renderAllBitmaps();
    wxImage idle = exit->renderInto().ConvertToImage();
    EXPECT_EQ(at(idle, 2, 2), rgb(kPage));               // states 0 and 1 sit on the page
    // The centre of 46 x 32 is (23, 16). An 18-pixel cross reaches 9 to each side, so (14, 7) is
    // the end of one arm.
    EXPECT_EQ(at(idle, 23 - 9, 16 - 9), rgb(*wxWHITE));  // the cross, 18 long
    mouse(exit, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(at(exit->renderInto().ConvertToImage(), 2, 2), (std::vector<int>{70, 70, 70}));
    mouse(exit, wxEVT_LEFT_DOWN);
    EXPECT_EQ(at(exit->renderInto().ConvertToImage(), 2, 2), (std::vector<int>{200, 30, 30}));
    mouse(exit, wxEVT_LEFT_UP);
    ASSERT_FALSE(seen.commands.empty());
    EXPECT_EQ(seen.commands.back(), std::make_pair(wxEventType(wxEVT_BUTTON), 109));
    exit->Enable(false);
    EXPECT_EQ(at(exit->renderInto().ConvertToImage(), 23 - 9, 16 - 9), rgb(blendColours(*wxWHITE, kPage, 0.2f)));
}

// The box changes its value first and sends the event afterwards, so a handler that reads the box
// or the event gets the new state. A release is enough to toggle it.
TEST_F(DrawnControls, CheckBoxTogglesThenReports) {
    const uint32_t halo = opaque(90, 90, 200), mark = opaque(255, 255, 0);
    auto* box = new wxSpecialCheckBox(page, 201, "Create a desktop shortcut", wxPoint(10, 10), wxSize(260, 32), kPairA,
                                      kPairB, 0, 0, nullptr, halo, mark);
    EXPECT_EQ(box->getValue(), 0);
    // The box is its own window, so code that holds it through getWindow() reaches the same
    // object.
    EXPECT_EQ(box->getWindow(), box);
    const wxImage unchecked = box->renderInto().ConvertToImage();
    EXPECT_EQ(at(unchecked, 8, 8), rgb(kBkg));  // the pad's fill
    mouse(box, wxEVT_LEFT_UP);
    EXPECT_EQ(box->getValue(), 1);
    ASSERT_EQ(seen.commands.size(), 1u);
    EXPECT_EQ(seen.commands[0], std::make_pair(wxEventType(wxEVT_CHECKBOX), 201));
    EXPECT_EQ(seen.checkStates[0], 1);  // the handler sees the new state
    const wxImage checked = box->renderInto().ConvertToImage();
    EXPECT_EQ(at(checked, 8, 8), rgb(kActiveBkg));
    EXPECT_TRUE(contains(checked, kMark));
    EXPECT_TRUE(contains(checked, kActiveFg));  // label in the checked text colour
    // Space toggles like a native check box; Enter goes on to the page.
    EXPECT_TRUE(key(box, WXK_SPACE));
    EXPECT_EQ(box->getValue(), 0);
    key(box, WXK_RETURN);
    EXPECT_EQ(box->getValue(), 0);
    // Space is absent because the box used it; Enter came through and left the value alone.
    EXPECT_EQ(seen.keys, (std::vector<int>{WXK_RETURN}));
    mouse(box, wxEVT_ENTER_WINDOW);
    // At mid height and two pixels from the left edge, the point is outside the pad, so only the
    // halo can colour it.
    EXPECT_EQ(at(box->renderInto().ConvertToImage(), 2, 16), rgb(kHalo));  // the halo while hovered
    box->Enable(false);
    const wxImage disabled = box->renderInto().ConvertToImage();
    EXPECT_EQ(at(disabled, 2, 16), rgb(kPage));  // no halo when disabled
    EXPECT_EQ(at(disabled, 8, 8), rgb(blendColours(kBkg, kPage, 0.2f)));
    // Setting the value from code works on a disabled box too.
    box->setValue(true);
    EXPECT_EQ(box->getValue(), 1);
}

// A click only reports. The value stays 0 until the owner calls setValue(true), so code that uses
// this control must answer the event or the button will never look selected.
TEST_F(DrawnControls, RadioButtonLeavesTheSelectionToItsField) {
    const uint32_t halo = opaque(90, 90, 200), mark = opaque(255, 255, 0);
    auto* radio = new wxSpecialRadioButton(page, 202, "Typical", wxPoint(10, 60), wxSize(200, 34), kPairA, kPairB, 0, 0,
                                           nullptr, halo, mark, 17, 11, 6);
    mouse(radio, wxEVT_LEFT_UP);
    EXPECT_EQ(radio->getValue(), 0);  // not selected by itself
    ASSERT_EQ(seen.commands.size(), 1u);
    EXPECT_EQ(seen.commands[0], std::make_pair(wxEventType(wxEVT_RADIOBUTTON), 202));
    // Half of the 34-pixel height is 17, the centre of the round mark; unselected, it shows the
    // plain background.
    EXPECT_EQ(at(radio->renderInto().ConvertToImage(), 17, 17), rgb(kBkg));
    radio->setValue(true);
    // Both a click and Space on a selected button stay silent, so the count remains 1 and an owner
    // is not told twice about the same choice.
    mouse(radio, wxEVT_LEFT_UP);  // selected: nothing
    key(radio, WXK_SPACE);
    EXPECT_EQ(seen.commands.size(), 1u);
    const wxImage selected = radio->renderInto().ConvertToImage();
    EXPECT_EQ(at(selected, 17, 17), rgb(kMark));  // the dot at (h / 2, h / 2)
    // Eight pixels above the centre is outside the dot but still inside the disc, which takes the
    // active fill.
    EXPECT_EQ(at(selected, 17, 17 - 8), rgb(kActiveBkg));
    radio->setValue(false);
    EXPECT_TRUE(key(radio, WXK_SPACE));  // Space selects like a native radio button
    // Once cleared, the button reports again, which makes this the second command.
    EXPECT_EQ(seen.commands.size(), 2u);
}

// wxRB_GROUP on the first button opens a group and the second, created without it, joins. The
// toolkit then clears the first when the second is selected, as the last value check expects.
TEST_F(DrawnControls, NativeRadioButtonWithThemedLabel) {
    wxCustomRadioButton* first =
        new wxCustomRadioButton(frame, page, 203, "Everything", wxPoint(10, 120), wxSize(-1, -1), wxRB_GROUP,
                                opaque(250, 250, 0), opaque(120, 120, 120));
    auto* second = new wxCustomRadioButton(frame, page, 204, "Only the program", wxPoint(10, 150), wxSize(-1, -1), 0,
                                           0x00FFFFFFu, opaque(120, 120, 120));
    // The label's place depends on the native button's real size, so positions are read after the
    // window has been shown.
    show();
    wxCustomStaticText* label = second->labelWindow();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetParent(), page);  // beside the native control, not inside it
    EXPECT_GE(label->GetPosition().x, second->GetPosition().x + second->GetSize().GetWidth());
    EXPECT_EQ(rgb(first->labelWindow()->GetForegroundColour()), (std::vector<int>{250, 250, 0}));
    std::vector<int> ownerEvents;
    // The page's recorder does not skip, so a command climbing from a child through the page would
    // end there. An id seen here was therefore sent to the owner named in the constructor.
    frame->Bind(wxEVT_RADIOBUTTON, [&](wxCommandEvent& event) { ownerEvents.push_back(event.GetId()); });

    first->setValue(true);
    second->Enable(false);
    EXPECT_EQ(rgb(label->GetForegroundColour()), (std::vector<int>{120, 120, 120}));
    // The label is a window of its own and still gets this event, so the click handling has to
    // look at the button's state.
    mouse(label, wxEVT_LEFT_UP);  // disabled: nothing
    EXPECT_TRUE(ownerEvents.empty());
    EXPECT_EQ(second->getValue(), 0);
    second->Enable(true);
    // One click on the label must do what a click on the button does: select it and report it
    // once.
    mouse(label, wxEVT_LEFT_UP);
    EXPECT_EQ(ownerEvents, (std::vector<int>{204}));
    EXPECT_EQ(second->getValue(), 1);
    EXPECT_EQ(first->getValue(), 0);
    // Moving the button takes the label along; destroying it removes the label.
    second->Move(wxPoint(40, 200));
    EXPECT_GE(label->GetPosition().x, 40 + second->GetSize().GetWidth());
    const size_t children = page->GetChildren().size();
    // Two windows go, the native button and its label, hence children - 2. From here on label
    // points to a destroyed window and must not be used.
    delete second;
    EXPECT_EQ(page->GetChildren().size(), children - 2);
}

// The label remembers its normal colour while it is disabled. The second Enable(false) must not
// store the grey as that colour, or enabling would bring back 128, 128, 128 instead of 10, 200,
// 10.
TEST_F(DrawnControls, ThemedLabelKeepsItsColourWhenDisabled) {
    wxStaticText* themed =
        createStaticText(true, page, wxID_ANY, "Folder", wxPoint(10, 10), wxDefaultSize, 0, 0x80808080u);
    themed->SetForegroundColour(wxColour(10, 200, 10));
    themed->Enable(false);
    themed->Enable(false);
    EXPECT_EQ(rgb(themed->GetForegroundColour()), (std::vector<int>{128, 128, 128}));  // alpha ignored
    themed->SetForegroundColour(wxColour(1, 2, 3));  // set while disabled: replaced on enable
    themed->Enable(true);
    EXPECT_EQ(rgb(themed->GetForegroundColour()), (std::vector<int>{10, 200, 10}));
    ASSERT_NE(dynamic_cast<wxCustomStaticText*>(themed), nullptr);
    EXPECT_TRUE(static_cast<wxCustomStaticText*>(themed)->isEnabledState());

    // With false the factory returns an ordinary wxStaticText, which is disabled through the
    // toolkit's own state.
    wxStaticText* plain = createStaticText(false, page, wxID_ANY, "Folder", wxPoint(10, 40), wxDefaultSize, 0, 0);
    EXPECT_EQ(dynamic_cast<wxCustomStaticText*>(plain), nullptr);
    plain->Enable(false);
    EXPECT_FALSE(plain->IsEnabled());
}

// Content enters through SetPage alone. Loading by address or file is refused, every URL type
// tried is blocked, images included, and a clicked link either goes to the opener or is dropped.
TEST_F(DrawnControls, HtmlViewLoadsNothingAndOpensOnlyWebLinks) {
    auto* view = new wxCustomHtmlWindow(page, 301, wxPoint(10, 10), wxSize(300, 120), kHtmlViewStyle, "htmlWindow");
    wxBitmap target(300, 120, 24);
    {
        // The block ends the DC before the bitmap is used again. A bitmap can be selected into one
        // memory DC at a time and has to be free before it is converted.
        wxMemoryDC dc(target);
        view->paintInto(dc, wxRect(0, 0, 300, 120));  // no page: nothing painted, no buffer
    }
    EXPECT_EQ(view->backBuffer(), nullptr);

    for (const wxHtmlURLType type : {wxHTML_URL_PAGE, wxHTML_URL_IMAGE, wxHTML_URL_OTHER})
        EXPECT_EQ(view->OnOpeningURL(type, "file:///etc/hostname", nullptr), wxHTML_BLOCK);
    EXPECT_FALSE(view->LoadPage("file:///etc/hostname"));
    EXPECT_FALSE(view->LoadFile(wxFileName("/etc/hostname")));
    EXPECT_FALSE(view->hasContent());
    view->SetPage(
        "<p>Read <a href=\"https://example.org/licence\">the licence</a> and "
        "<a href=\"file:///etc/passwd\">this</a>.<img src=\"file:///etc/hostname\"></p>");
    openedAddresses().clear();
    // The opener is shared by the process, so the old one is put back below. Keep fatal assertions
    // out of the lines between, since they would return early and leave recordAddress installed.
    const WebAddressOpener previous = setWebAddressOpener(recordAddress);
    view->OnLinkClicked(wxHtmlLinkInfo("https://example.org/licence"));
    view->OnLinkClicked(wxHtmlLinkInfo("file:///etc/passwd"));
    view->OnLinkClicked(wxHtmlLinkInfo("readme.html"));
    view->OnLinkClicked(wxHtmlLinkInfo("javascript:alert(1)"));
    setWebAddressOpener(previous);
    EXPECT_EQ(openedAddresses(), (std::vector<std::string>{"https://example.org/licence"}));
    // By default wxHtmlWindow loads the target of a clicked link. Finding the old text shows that
    // no click replaced the page.
    EXPECT_NE(view->ToText().Find("Read the licence"), wxNOT_FOUND);  // the page stayed

    view->SetBackgroundColour(kPage);
    {
        wxMemoryDC dc(target);
        view->paintInto(dc, wxRect(0, 0, 300, 120));
    }
    ASSERT_NE(view->backBuffer(), nullptr);
    // Borders can make the client area smaller than 300 x 120, so the buffer is compared with the
    // client size, and the pixel is taken near its corner, away from the text.
    const wxSize client = view->GetClientSize();
    EXPECT_EQ(view->backBuffer()->GetSize(), client);
    EXPECT_EQ(at(target.ConvertToImage(), client.GetWidth() - 2, client.GetHeight() - 2), rgb(kPage));
    // The window keeps its size; the event alone has to drop the buffer.
    wxSizeEvent resize(wxSize(200, 80), 301);
    resize.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(resize);
    EXPECT_EQ(view->backBuffer(), nullptr);  // dropped on a size change
}

TEST_F(DrawnControls, ProgressBarRangeValueAndRepaint) {
    // A range of 0 is replaced by 100, so the value can be divided by it from the start.
    auto* bar = new wxCustomProgressBar(page, 401, 0, wxPoint(10, 10), wxSize(300, 22), 0, 4);
    bar->SetBackgroundColour(wxColour(200, 200, 200));
    bar->SetForegroundColour(wxColour(0, 120, 255));
    EXPECT_EQ(bar->getRange(), 100);
    // Paints are counted below, and a window that is not shown gets none.
    show();
    bar->setValue(150);
    EXPECT_EQ(bar->getValue(), 100);
    // No events are processed between setValue and the next count, so a count that is one higher
    // means the bar repainted inside setValue itself.
    const int paints = bar->paintCount();
    bar->setValue(100);  // unchanged: no repaint
    EXPECT_EQ(bar->paintCount(), paints);
    bar->setValue(40);
    EXPECT_EQ(bar->paintCount(), paints + 1);
    bar->setRange(0);
    EXPECT_EQ(bar->getRange(), 100);
    bar->setRange(-7);  // no range below 1 (it divides)
    EXPECT_EQ(bar->getRange(), 100);
    // The value 40 now stands above the range of 20; limiting happens in setValue, not here.
    bar->setRange(20);
    EXPECT_EQ(bar->getValue(), 40);  // a new range does not lower the value
}

TEST_F(DrawnControls, ProgressBarPixelsAtZeroPartialAndFull) {
    const wxColour track(200, 200, 200), fill(0, 120, 255);
    auto* bar = new wxCustomProgressBar(page, 402, 100, wxPoint(10, 10), wxSize(300, 22), 0, 4);
    bar->SetBackgroundColour(track);
    bar->SetForegroundColour(fill);
    const int row = 4;  // the first indicator row (y = c): the indicator colour itself
    wxImage empty = bar->renderInto().ConvertToImage();
    EXPECT_EQ(at(empty, 150, 11), rgb(track));
    EXPECT_EQ(at(empty, 10, row), rgb(track));
    bar->setValue(50);
    wxImage half = bar->renderInto().ConvertToImage();
    // p = 50 x 286 / 100 = 143: the indicator covers x 6 .. 149, its right cap to 152.
    EXPECT_EQ(at(half, 60, row), rgb(fill));
    EXPECT_EQ(at(half, 140, row), rgb(fill));
    // Column 200 is past the cap's end at 152, so it shows the track.
    EXPECT_EQ(at(half, 200, row), rgb(track));
    bar->setValue(100);
    wxImage full = bar->renderInto().ConvertToImage();
    EXPECT_EQ(at(full, 285, row), rgb(fill));
    // At the full value p = 286, so the indicator runs to 6 + 286 = 292 and its cap to 295. Column
    // 299 belongs to the track; its edge pixel may be blended, so the test only rules out the fill
    // colour.
    EXPECT_NE(at(full, 299, row), rgb(fill));  // the track's right cap stays
    EXPECT_EQ(bar->spriteBuilds(), 1);         // a value change only copies pieces

    // Changing a colour makes the prepared pieces stale. They are rebuilt once at the next paint,
    // which takes the count from 1 to 2.
    bar->SetForegroundColour(wxColour(255, 0, 0));  // recoloured at the next paint
    wxImage red = bar->renderInto().ConvertToImage();
    EXPECT_EQ(at(red, 60, row), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(bar->spriteBuilds(), 2);
}

TEST_F(DrawnControls, ProgressBarsTooSmallForTheirCaps) {
    const wxColour track(200, 200, 200), fill(0, 120, 255);
    // 8 pixels wide cannot hold even the smallest corner: flat halves.
    auto* narrow = new wxCustomProgressBar(page, 403, 100, wxPoint(10, 10), wxSize(8, 22), 0, 4);
    narrow->SetBackgroundColour(track);
    narrow->SetForegroundColour(fill);
    // Half of 8 pixels is 4, so column 1 is filled and column 6 is track.
    narrow->setValue(50);
    wxImage flat = narrow->renderInto().ConvertToImage();
    EXPECT_EQ(at(flat, 1, 11), rgb(fill));
    EXPECT_EQ(at(flat, 6, 11), rgb(track));
    // 14 x 7 with cap 4 is drawn with the cap that fits (2).
    auto* small = new wxCustomProgressBar(page, 404, 100, wxPoint(10, 40), wxSize(14, 7), 0, 4);
    small->SetBackgroundColour(track);
    small->SetForegroundColour(fill);
    small->setValue(100);
    // With the cap reduced to 2, the first indicator row is y = 2, by the same rule that gives row
    // 4 for a cap of 4.
    EXPECT_EQ(at(small->renderInto().ConvertToImage(), 6, 2), rgb(fill));
    // A zero-sized bar paints nothing and does not fail.
    auto* none = new wxCustomProgressBar(page, 405, 100, wxPoint(10, 60), wxSize(0, 0), 0, 4);
    none->setValue(30);
    none->renderInto();
}

// The colours come from the constructor and stay fixed. At 25 of 100 the fill takes 50 of the 200
// pixels, columns 0 to 49, so column 50 is the first of the track.
TEST_F(DrawnControls, SpecialProgressBarIsTwoFlatRectangles) {
    auto* bar = new wxSpecialProgressBar(page, 406, 100, wxPoint(10, 10), wxSize(200, 16), 0, 4, opaque(60, 60, 60),
                                         opaque(0, 200, 0));
    EXPECT_EQ(at(bar->renderInto().ConvertToImage(), 0, 8), (std::vector<int>{60, 60, 60}));  // value 0
    bar->setValue(25);
    wxImage quarter = bar->renderInto().ConvertToImage();
    EXPECT_EQ(at(quarter, 49, 8), (std::vector<int>{0, 200, 0}));
    EXPECT_EQ(at(quarter, 50, 8), (std::vector<int>{60, 60, 60}));
    bar->SetForegroundColour(wxColour(255, 0, 0));  // no effect on this bar
    EXPECT_EQ(at(bar->renderInto().ConvertToImage(), 10, 8), (std::vector<int>{0, 200, 0}));
    bar->setValue(100);
    // The last pixel of the bottom row is filled, as this bar has no caps or margins.
    EXPECT_EQ(at(bar->renderInto().ConvertToImage(), 199, 15), (std::vector<int>{0, 200, 0}));
}

// A bitmap of no size cannot be created, so the state bitmaps stay null and painting has to cope
// with that. The renderInto() calls have no expectation after them: the test passes if they
// return.
TEST_F(DrawnControls, ZeroSizedControlsDrawNothingAndDoNotFail) {
    const uint32_t halo = opaque(90, 90, 200), mark = opaque(255, 255, 0);
    auto* box = new wxSpecialCheckBox(page, 501, "Empty", wxPoint(0, 0), wxSize(0, 0), kPairA, kPairB, 0, 0, nullptr,
                                      halo, mark);
    EXPECT_EQ(box->stateBitmap(0), nullptr);
    box->renderInto();
    auto* radio = new wxSpecialRadioButton(page, 502, "Empty", wxPoint(0, 0), wxSize(0, 0), kPairA, kPairB, 0, 0,
                                           nullptr, halo, mark, 17, 11, 6);
    radio->renderInto();
    auto* exit = new wxExitButton(page, 503, "", wxPoint(0, 0), wxSize(0, 0), kPairA, kPairB, 0, 0, nullptr);
    // Rendering everything in advance must leave the null entries alone and not fail on them.
    exit->renderAllBitmaps();
    EXPECT_EQ(exit->stateBitmap(kButtonNormal), nullptr);
    exit->renderInto();
    auto* special = new wxSpecialDialogButton(page, 504, "", wxPoint(0, 0), wxSize(0, 0), kPairA, kPairB, 0,
                                              kSpecialButtonFramed, nullptr);
    special->renderAllBitmaps();
    special->renderInto();
    auto* browse = button<wxBrowseButton>(505, "...", wxSize(0, 0));
    browse->renderInto();
}

}  // namespace
