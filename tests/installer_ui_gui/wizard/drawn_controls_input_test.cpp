// The drawn controls where the keyboard focus of the display matters: keys
// in an active window, and real pointer and keyboard input through the X
// server (Tab and Space on drawn buttons, a click on a drawn check box, a
// click on the themed label of a native radio button). The focus is global
// to a display, and a window another program shows there can take it, so
// these run here, each on a display of its own, not among the drawing tests.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/time.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>
#include <vector>

#include "drawn_controls_window.h"
#include "installer/ui/gui/drawn_buttons.h"
#include "installer/ui/gui/drawn_check_radio.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

class DrawnControlsInput : public DrawnControlsWindow {
protected:
    void SetUp() override {
        DrawnControlsWindow::SetUp();
        if (!windowReady()) return;
        frame->SetSize(40, 40, 285, 205);
        const auto record = [this](wxCommandEvent& event) { commands.emplace_back(event.GetEventType(), event.GetId()); };
        page->Bind(wxEVT_BUTTON, record);
        page->Bind(wxEVT_CHECKBOX, record);
        frame->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            keys.push_back(event.GetKeyCode());
            event.Skip();  // as the main window does with keys it has no use for
        });
    }
    // Lets the input arrive: the toolkit's events are handled until `done`
    // holds, for at most about ten seconds (the caller then checks it).
    static void settleUntil(const std::function<bool()>& done) {
        const wxLongLong end = wxGetLocalTimeMillis() + 10000;
        do {
            for (int i = 0; i < 5; ++i) wxYield();
            if (done()) return;
            wxMilliSleep(5);
        } while (wxGetLocalTimeMillis() < end);
    }
    // Waits (at most 10 s) until the window is active and the control got
    // the focus from the toolkit, not just asked for it.
    bool holdsKeyboardFocus(wxCustomControl* control) {
        settleUntil([&] { return frame->IsActive() && control->isFocused(); });
        return frame->IsActive() && control->isFocused();
    }
    static bool key(wxWindow* control, int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(control);
        event.SetId(control->GetId());
        return control->GetEventHandler()->ProcessEvent(event);
    }
    wxDialogButton* button(int id, const wxString& label, wxPoint at) {
        return new wxDialogButton(page, id, label, at, wxSize(120, 36), kPairA, kPairB, wxTAB_TRAVERSAL, 0, nullptr);
    }
    static void settle() {
        for (int i = 0; i < 20; ++i) wxYield();
    }

    std::vector<std::pair<wxEventType, int>> commands;
    std::vector<int> keys;
};


TEST_F(DrawnControlsInput, KeysActivateNavigateOrGoOnToTheWindow) {
    auto* control = button(102, "Back", wxPoint(10, 10));
    EXPECT_TRUE(key(control, WXK_SPACE));
    EXPECT_TRUE(key(control, WXK_RETURN));  // a focused button takes Enter like a native one
    EXPECT_EQ(commands.size(), 2u);
    auto* next = button(110, "Next", wxPoint(150, 10));
    frame->Show();
    control->SetFocus();
    // A key reaches a control only in the window that has the keyboard
    // focus. Before the window is activated, the toolkit's traversal finds
    // the focused control without the focus and gives it that instead of
    // moving on; the activation of a new window comes late on a busy
    // machine.
    ASSERT_TRUE(holdsKeyboardFocus(control));
    key(control, WXK_RIGHT);
    EXPECT_EQ(wxWindow::FindFocus(), next);
    EXPECT_TRUE(next->isFocused());
    key(next, WXK_UP);
    EXPECT_EQ(wxWindow::FindFocus(), control);
    EXPECT_TRUE(control->isFocused());
    // Escape and Tab are not consumed: the window (and the toolkit's tab
    // traversal) gets them.
    key(control, WXK_ESCAPE);
    key(control, WXK_TAB);
    EXPECT_EQ(keys, (std::vector<int>{WXK_ESCAPE, WXK_TAB}));
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(DrawnControlsInput, RealPointerAndKeyboard) {
    wxUIActionSimulator input;

    // Tab moves the focus between drawn buttons; Space presses the focused one.
    auto* first = button(111, "Back", wxPoint(10, 10));
    auto* second = button(112, "Next", wxPoint(150, 10));
    frame->Show();
    settleUntil([&] { return frame->IsShownOnScreen(); });
    input.MouseMove(frame->ClientToScreen(wxPoint(140, 150)));  // keys go where the pointer is
    first->SetFocus();
    settleUntil([&] { return wxWindow::FindFocus() == first; });
    ASSERT_EQ(wxWindow::FindFocus(), first);
    input.Char(WXK_TAB);
    settleUntil([&] { return wxWindow::FindFocus() == second; });
    EXPECT_EQ(wxWindow::FindFocus(), second);
    input.Char(WXK_SPACE);
    settleUntil([&] { return !commands.empty(); });
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], std::make_pair(wxEventType(wxEVT_BUTTON), 112));
    first->Destroy();
    second->Destroy();
    commands.clear();

    // The pointer hovers a drawn check box and a click toggles it.
    auto* box = new wxSpecialCheckBox(page, 207, "Start it", wxPoint(20, 20), wxSize(200, 32), kPairA, kPairB, 0, 0,
                                      nullptr, opaque(90, 90, 200), opaque(255, 255, 0));
    settle();
    const wxRect area = box->GetScreenRect();
    input.MouseMove(area.GetLeft() + 10, area.GetTop() + 16);
    settleUntil([&] { return box->isHovered(); });
    EXPECT_TRUE(box->isHovered());
    input.MouseClick();
    settleUntil([&] { return !commands.empty(); });
    EXPECT_EQ(box->getValue(), 1);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], std::make_pair(wxEventType(wxEVT_CHECKBOX), 207));
    input.MouseMove(frame->ClientToScreen(wxPoint(250, 150)));
    settleUntil([&] { return !box->isHovered(); });
    EXPECT_FALSE(box->isHovered());
    box->Destroy();

    // A click on the themed label of a native radio button selects it.
    auto* one = new wxCustomRadioButton(frame, page, 205, "First", wxPoint(10, 20), wxSize(-1, -1), wxRB_GROUP,
                                        opaque(250, 250, 250), opaque(120, 120, 120));
    auto* two = new wxCustomRadioButton(frame, page, 206, "Second", wxPoint(10, 60), wxSize(-1, -1), 0,
                                        opaque(250, 250, 250), opaque(120, 120, 120));
    std::vector<int> ownerEvents;
    frame->Bind(wxEVT_RADIOBUTTON, [&](wxCommandEvent& event) { ownerEvents.push_back(event.GetId()); });
    settle();
    one->setValue(true);
    const wxRect label = two->labelWindow()->GetScreenRect();
    input.MouseMove(label.GetLeft() + label.GetWidth() / 2, label.GetTop() + label.GetHeight() / 2);
    settle();
    input.MouseClick();
    settleUntil([&] { return !ownerEvents.empty(); });
    EXPECT_EQ(two->getValue(), 1);
    EXPECT_EQ(one->getValue(), 0);
    EXPECT_EQ(ownerEvents, (std::vector<int>{206}));
}

}  // namespace
