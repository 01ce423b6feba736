// The dialog pages, built by the front end from a real description as the
// dialog manager enters each dialog: buttons, elements and fields with
// their ids and show conditions, the conditions evaluated again on a
// refresh, navigation by the installer state, input stored on leaving,
// elements a sub-dialog keeps for the next one, the task list, and the exit
// confirmation in place of the page and back.
#include <gtest/gtest.h>

#include <thread>

#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "../gui_fakes.h"
#include "installer/core/installer.h"
#include "installer/ui/gui/check_radio_fields.h"
#include "installer/ui/gui/native_toolkit.h"
#include "page_test_support.h"

namespace {

// SHOW starts at 0 and GO at 1, so at opening Extra, the check box and the third button are hidden
// while Next is enabled. The tests reach buttons by their order here (0 is Next, 1 is Cancel, 2 is
// the conditional one) and press them by id, so reordering the tags breaks both.
const char* kTwoPages = R"xml(<NordaGroupInstallation><ProductDesc><Fullname>Pages</Fullname></ProductDesc>
<DefValues>
  <Value Name="SHOW" DataType="value">0</Value>
  <Value Name="USERNAME" DataType="value">anna</Value>
  <Value Name="OPT" DataType="value">0</Value>
  <Value Name="GO" DataType="value">1</Value>
</DefValues>
<Dialogs>
  <Welcome w="600" h="400" Special="NoCaption">
    <Text Name="Title" x="20" y="10" w="300" h="20">Hello &amp; welcome</Text>
    <Text Name="Extra" x="20" y="40" w="300" h="20" Condition="[SHOW] == 1">Only when shown</Text>
    <Field Type="EditBox" Label="Name" x="20" y="100">USERNAME</Field>
    <Field Type="CheckBox" Label="Option" Condition="[SHOW] == 1" Enable="[GO] == 1">OPT</Field>
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom" Disableable="1" EnableCondition="[GO] == 1">&amp;Next</Button>
    <Button Name="Cancel" x="20" y="40" VAlign="bottom" Disableable="1">&amp;Cancel</Button>
    <Button Action="SHOW=1" x="200" y="40" VAlign="bottom" Condition="[SHOW] == 1">&amp;Extra</Button>
  </Welcome>
  <Second w="500" h="300">
    <Text Name="Body" x="20" y="10" w="300" h="20">Second page</Text>
    <Button Name="Back" x="200" y="40" HAlign="right" VAlign="bottom">&amp;Back</Button>
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Next</Button>
  </Second>
</Dialogs></NordaGroupInstallation>)xml";

}  // namespace

TEST_F(PageWindow, TheDialogBecomesButtonsElementsAndFieldsWithTheirIdsAndConditions) {
    open(kTwoPages);
    // A dialog without caption gets the frameless style; the page is the
    // dialog's size.
    EXPECT_EQ(frame->GetWindowStyleFlag(), kMainFrameFramelessStyle);
    EXPECT_EQ(frame->GetClientSize(), wxSize(600, 400));

    // Button ids run from 100 in the order of the description. A button whose condition is false
    // is still made and still takes an id, so the count is 3 although only two are visible.
    ASSERT_EQ(frame->dialogButtons.count, 3);
    EXPECT_EQ(frame->dialogButtons[0].id, 100);
    EXPECT_EQ(frame->dialogButtons[1].id, 101);
    EXPECT_EQ(frame->dialogButtons[2].id, 102);
    EXPECT_TRUE(shown(frame->dialogButtons[0].window.get()));
    EXPECT_FALSE(shown(frame->dialogButtons[2].window.get())) << "its show condition is false";

    // Elements count from 300, apart from the buttons, and a hidden one takes its number too:
    // Title gets 300 and Extra 301.
    ASSERT_EQ(frame->dialogElements.count, 2);
    EXPECT_EQ(frame->dialogElements[0].id, 300);
    EXPECT_EQ(frame->dialogElements[1].id, 301);
    EXPECT_TRUE(shown(element(frame->dialogElements, "Title")->window.get()));
    EXPECT_FALSE(shown(element(frame->dialogElements, "Extra")->window.get()));

    ASSERT_EQ(frame->dialogFields.count, 2);
    EXPECT_TRUE(frame->dialogFields[0]->isShown());
    EXPECT_FALSE(frame->dialogFields[1]->isShown()) << "the check box's condition is false";
    // The cast gives null if the edit box is not built on a wxTextCtrl. The assertion below ends
    // the test before the pointer is used.
    auto* text = dynamic_cast<wxTextCtrl*>(frame->dialogFields[0]->mainControl.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), "anna");

    // The next page replaces all of it: new ids from the start, the old
    // windows gone, the size and the caption of the new dialog.
    press(100);
    ASSERT_EQ(dialog(), 1);
    EXPECT_EQ(frame->GetWindowStyleFlag(), kMainFrameFramedStyle);
    EXPECT_EQ(frame->GetClientSize(), wxSize(500, 300));
    ASSERT_EQ(frame->dialogButtons.count, 2);
    EXPECT_EQ(frame->dialogButtons[0].id, 100);
    ASSERT_EQ(frame->dialogElements.count, 1);
    EXPECT_EQ(frame->dialogElements[0].id, 300);
    // Second declares no Field, so the count must fall from 2 to 0. A field left over here would
    // belong to the page that is gone.
    EXPECT_EQ(frame->dialogFields.count, 0);
}

TEST_F(PageWindow, TheWindowManagerIsAskedForACaptionExactlyWhenTheDialogHasOne) {
    // The window is made for the first dialog (without caption); the second
    // dialog has one, then the first again has none. The toolkit's style
    // flag alone does not change what the window manager draws.
    open(kTwoPages);
    EXPECT_FALSE(windowHasCaption(*frame));
    // The pages are changed directly on the front end instead of by a button: the shown dialog is
    // left first, then the other one is shown, and the way back keeps the same order.
    ASSERT_EQ(ui.leaveDialog(0), 0);
    ASSERT_EQ(ui.showDialog(1), 0);
    // The window manager answers a style or size change in its own time, so the test waits for
    // caption and size together. The separate checks that follow then tell which of the style, the
    // caption or the size is wrong.
    settleUntil([&] { return windowHasCaption(*frame) && frame->GetClientSize() == wxSize(500, 300); });
    EXPECT_EQ(frame->GetWindowStyleFlag(), kMainFrameFramedStyle);
    EXPECT_TRUE(windowHasCaption(*frame));
    EXPECT_EQ(frame->GetClientSize(), wxSize(500, 300));
    ASSERT_EQ(ui.leaveDialog(1), 0);
    ASSERT_EQ(ui.showDialog(0), 0);
    settleUntil([&] { return !windowHasCaption(*frame) && frame->GetClientSize() == wxSize(600, 400); });
    EXPECT_EQ(frame->GetWindowStyleFlag(), kMainFrameFramelessStyle);
    EXPECT_FALSE(windowHasCaption(*frame));
    EXPECT_EQ(frame->GetClientSize(), wxSize(600, 400));
}

TEST_F(PageWindow, ARefreshEvaluatesTheConditionsOfElementsButtonsAndFieldsAgain) {
    open(kTwoPages);
    set("SHOW", "1");
    set("GO", "0");
    // Both values were changed without any effect being checked in between, so this one refresh
    // has to bring the elements, the buttons and the fields up to date.
    ui.refreshDialog(0, -1, 31, true);
    EXPECT_TRUE(shown(element(frame->dialogElements, "Extra")->window.get()));
    EXPECT_TRUE(shown(frame->dialogButtons[2].window.get()));
    EXPECT_TRUE(frame->dialogFields[1]->isShown());
    // Showing and enabling are evaluated apart: with SHOW at 1 and GO at 0 the check box is
    // visible but cannot be used.
    EXPECT_FALSE(frame->dialogFields[1]->isEnabled()) << "its Enable expression is false";
    EXPECT_FALSE(frame->dialogButtons[0].window->IsEnabled()) << "its enable condition is false";

    set("SHOW", "0");
    set("GO", "1");
    // The values go back to where they started, which shows that a refresh can hide and enable
    // again, not just show and disable.
    ui.refreshDialog(0, -1, 31, true);
    EXPECT_FALSE(shown(element(frame->dialogElements, "Extra")->window.get()));
    EXPECT_FALSE(shown(frame->dialogButtons[2].window.get()));
    EXPECT_FALSE(frame->dialogFields[1]->isShown());
    EXPECT_TRUE(frame->dialogButtons[0].window->IsEnabled());
}

TEST_F(PageWindow, NavigationFollowsTheInstallerStateAndTheButtonsOwnConditionWins) {
    open(kTwoPages);
    struct Case {
        int state;
        bool next;    // Disableable, enable condition [GO] == 1 (true)
        bool cancel;  // Disableable, no enable condition
    };
    // Next has an enable condition that holds throughout, so it stays enabled in each of these
    // states. Cancel has none and follows the state: enabled in 0, disabled in 1, 3, 4 and 5.
    const Case cases[] = {{0, true, true}, {1, true, false}, {3, true, false}, {4, true, false}, {5, true, false}};
    for (const Case& c : cases) {
        // Adds the state to a failure message, since all the cases share the same two checks.
        SCOPED_TRACE(c.state);
        installer.setInstallerState(c.state);
        ui.updateNavigation(-1, -1);
        EXPECT_EQ(frame->dialogButtons[0].window->IsEnabled(), c.next);
        EXPECT_EQ(frame->dialogButtons[1].window->IsEnabled(), c.cancel);
    }
    // A refresh keeps a running operation's state and clears the others.
    installer.setInstallerState(1);
    // State 1 is the running operation, which the refresh must leave alone. State 3, set next, is
    // put back to 0 by the same call, and Cancel is enabled again without a separate
    // updateNavigation.
    ui.refreshDialog(0, -1, 1, false);
    EXPECT_EQ(installer.getInstallerState(), 1);
    installer.setInstallerState(3);
    ui.refreshDialog(0, -1, 1, false);
    EXPECT_EQ(installer.getInstallerState(), 0);
    EXPECT_TRUE(frame->dialogButtons[1].window->IsEnabled());
}

TEST_F(PageWindow, WhatWasTypedIsStoredWhenThePageIsLeftAndShownOnTheWayBack) {
    open(kTwoPages);
    auto* text = dynamic_cast<wxTextCtrl*>(frame->dialogFields[0]->mainControl.get());
    ASSERT_NE(text, nullptr);
    // Typed without a change event: only leaving the page stores it.
    text->ChangeValue("bert");
    // ChangeValue sends no event and leaves the control marked as unmodified. MarkDirty sets the
    // flag that real typing would have set, so the control looks edited when the page is left.
    text->MarkDirty();
    // The stored value must still be the old one here. Otherwise the check after the page change
    // would not prove that leaving the page did the storing.
    EXPECT_EQ(value("USERNAME"), "anna");
    press(100);
    ASSERT_EQ(dialog(), 1);
    EXPECT_EQ(value("USERNAME"), "bert");
    press(100);  // Back on the second page
    ASSERT_EQ(dialog(), 0);
    // The first page was built anew on the way back, so the control has to be looked up again; the
    // earlier pointer refers to a window that no longer exists.
    text = dynamic_cast<wxTextCtrl*>(frame->dialogFields[0]->mainControl.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), "bert");
}

namespace {

// One keeps Banner for the next sub-dialog, and Two names it "banner" in lower case with another
// position and a condition. The test expects one and the same window, so the names must match
// regardless of case.
const char* kSteps = R"xml(<NordaGroupInstallation><ProductDesc><Fullname>Steps</Fullname></ProductDesc>
<DefValues><Value Name="LATE" DataType="value">0</Value></DefValues>
<Dialogs>
  <Steps Special="HasSubDialogs" w="600" h="400">
    <TaskLB Name="TaskList" x="10" y="10" w="180" h="100"/>
    <TaskList>
      <One CurrentLabel="First step"/>
      <Two CurrentLabel="Second step" UnreachedLabel="Second step (later)"/>
    </TaskList>
    <SubDialogs>
      <One Retain="Banner">
        <Text Name="Banner" x="300" y="10" w="200" h="20">Banner</Text>
        <Text Name="Own" x="300" y="40" w="200" h="20">First page only</Text>
        <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Next</Button>
      </One>
      <Two>
        <Text Name="banner" x="300" y="80" w="200" h="20" Condition="[LATE] == 0">Banner</Text>
        <Text Name="Other" x="300" y="120" w="200" h="20">Second page</Text>
        <Button Name="Back" x="200" y="40" HAlign="right" VAlign="bottom">&amp;Back</Button>
        <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Next</Button>
      </Two>
    </SubDialogs>
  </Steps>
  <Finish Special="Finish"/>
</Dialogs></NordaGroupInstallation>)xml";

}  // namespace

TEST_F(PageWindow, ASubDialogKeepsAnElementForTheNextWhichPlacesItAgainInsteadOfMakingIt) {
    open(kSteps);
    ASSERT_EQ(manager->getCurrentPosition()->subDialog, 0);
    PageElement* banner = element(frame->subDialogElements, "Banner");
    ASSERT_NE(banner, nullptr);
    // The window's address is kept to compare later: the same address after the step shows that
    // the element was moved and not made again.
    wxWindow* bannerWindow = banner->window.get();
    ASSERT_NE(bannerWindow, nullptr);
    const int bannerId = banner->id;
    // A weak reference turns null when its window is destroyed, so the test can ask whether Own is
    // gone without touching a dangling pointer.
    wxWeakRef<wxWindow> own = element(frame->subDialogElements, "Own")->window.get();
    // Sub-dialog buttons count from 150, so they cannot be mistaken for the buttons of the
    // surrounding dialog, which count from 100.
    EXPECT_EQ(frame->subDialogButtons[0].id, 150);

    press(150);
    ASSERT_EQ(manager->getCurrentPosition()->subDialog, 1);
    ASSERT_EQ(frame->subDialogElements.count, 2) << "the kept element is not made twice";
    banner = element(frame->subDialogElements, "Banner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->window.get(), bannerWindow);
    // The window is the old one, but its description comes from Two: the condition is new and y
    // goes from 10 to 80, in the element's record as well as in the window itself.
    EXPECT_STREQ(banner->condition, "[LATE] == 0");
    EXPECT_EQ(banner->y, 80);
    EXPECT_EQ(bannerWindow->GetPosition().y, 80);
    PageElement* other = element(frame->subDialogElements, "Other");
    ASSERT_NE(other, nullptr);
    // The kept element holds on to its id, so a newly made one must be numbered after it; starting
    // again from the first id would give two elements the same one.
    EXPECT_GT(other->id, bannerId);
    EXPECT_EQ(own.get(), nullptr) << "the element that was not kept went with its page";
    // The list of kept elements is only a hand-over between two sub-dialogs. Once Two has taken
    // Banner it must be empty, or the element would be listed in two places.
    EXPECT_EQ(frame->keptElements.count, 0);
}

TEST_F(PageWindow, ATaskStateSetsTheRowsTextAndColour) {
    open(kSteps);
    auto* list = dynamic_cast<wxListCtrl*>(element(frame->dialogElements, "TaskList")->window.get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    // The task is named in lower case here and as "Two" further down; both reach the second row.
    // State 4 greys the row, and state 1 later gives it the normal text colour again.
    ui.setTaskState("two", "Not for now", 4);
    EXPECT_EQ(list->GetItemText(1), "Not for now");
    EXPECT_EQ(list->GetItemTextColour(1), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    EXPECT_EQ(frame->tasks[1].state, 4);
    ui.setTaskState("Two", "Second step", 1);
    EXPECT_EQ(list->GetItemTextColour(1), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    // A task nobody lists changes nothing.
    EXPECT_EQ(ui.setTaskState("Three", "x", 2), 0);
    // The first row was not addressed by any call, so it still has the CurrentLabel from the
    // description.
    EXPECT_EQ(list->GetItemText(0), "First step");
}

TEST_F(PageWindow, UnderAThemeATaskRowTakesTheThemesTextColours) {
    std::string xml = kSteps;
    const std::string after = "</ProductDesc>";
    // The theme goes in directly behind the closing ProductDesc tag, which occurs once in kSteps,
    // so the rest of the description is the same as in the test without a theme.
    xml.insert(xml.find(after) + after.size(),
               "<ColourTheme><ActiveText>102030</ActiveText><InactiveText>A0B0C0</InactiveText></ColourTheme>");
    open(xml);
    auto* list = dynamic_cast<wxListCtrl*>(element(frame->dialogElements, "TaskList")->window.get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    ui.setTaskState("Two", "Not for now", 4);
    // The theme's colours are hexadecimal red, green, blue: A0B0C0 is read as 0xA0, 0xB0, 0xC0.
    // State 4 takes InactiveText, and state 2 below takes ActiveText.
    EXPECT_EQ(list->GetItemTextColour(1), wxColour(0xA0, 0xB0, 0xC0));
    ui.setTaskState("Two", "Second step", 2);
    EXPECT_EQ(list->GetItemTextColour(1), wxColour(0x10, 0x20, 0x30));
}

namespace {

// One check box belongs to the dialog itself and one to each sub-dialog, each with a value of its
// own. A click that reaches the wrong field therefore shows as a change in the wrong value.
const char* kFieldsOnBoth = R"xml(<NordaGroupInstallation><ProductDesc><Fullname>Both</Fullname></ProductDesc>
<DefValues>
  <Value Name="OUTER" DataType="value">0</Value>
  <Value Name="INNER" DataType="value">0</Value>
  <Value Name="LATER" DataType="value">0</Value>
</DefValues>
<Dialogs>
  <Steps Special="HasSubDialogs" w="600" h="400">
    <Field Type="CheckBox" Label="Outer" x="20" y="100">OUTER</Field>
    <SubDialogs>
      <One>
        <Field Type="CheckBox" Label="Inner" x="20" y="200">INNER</Field>
        <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Next</Button>
      </One>
      <Two>
        <Field Type="CheckBox" Label="Later" x="20" y="200">LATER</Field>
        <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Next</Button>
      </Two>
    </SubDialogs>
  </Steps>
  <Finish Special="Finish"/>
</Dialogs></NordaGroupInstallation>)xml";

// A click on a check box as it reaches the window.
void clickCheckBox(MainFrame* frame, DialogField* field, bool checked) {
    auto* box = dynamic_cast<CheckBoxField*>(field);
    // A failed assertion in a helper leaves only the helper, not the test that called it; the
    // value checks after each call then fail as well.
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->checkBox(), nullptr);
    // The event made below carries no checked state, so the box must have its new value before the
    // event is sent.
    box->checkBox()->setValue(checked);
    wxCommandEvent event(wxEVT_CHECKBOX, field->mainControl->GetId());
    event.SetEventObject(field->mainControl.get());
    // The event enters at the main frame with the control's id and object set, so finding the
    // field that the click belongs to is part of what is tested.
    frame->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

TEST_F(PageWindow, TheDialogsFieldsAnswerTheirOwnClicksWhileSubDialogsComeAndGo) {
    open(kFieldsOnBoth);
    ASSERT_EQ(manager->getCurrentPosition()->subDialog, 0);
    ASSERT_EQ(frame->dialogFields.count, 1);
    ASSERT_EQ(frame->subDialogFields.count, 1);
    DialogField* outer = frame->dialogFields[0];
    EXPECT_NE(outer->mainControl->GetId(), frame->subDialogFields[0]->mainControl->GetId())
        << "a click on one must not reach the other";

    clickCheckBox(frame, outer, true);
    EXPECT_EQ(value("OUTER"), "1");
    EXPECT_EQ(value("INNER"), "0");
    clickCheckBox(frame, frame->subDialogFields[0], true);
    EXPECT_EQ(value("INNER"), "1");
    EXPECT_EQ(value("OUTER"), "1");

    // The next sub-dialog replaces only its own fields.
    press(150);
    ASSERT_EQ(manager->getCurrentPosition()->subDialog, 1);
    // The same object must still be in the list: had the dialog's fields been rebuilt with the
    // sub-dialog, outer would dangle and the next click would use it.
    ASSERT_EQ(frame->dialogFields[0], outer);
    clickCheckBox(frame, outer, false);
    EXPECT_EQ(value("OUTER"), "0");
    // The same index now means another field: Inner went with the first sub-dialog, and this one
    // stores into LATER.
    clickCheckBox(frame, frame->subDialogFields[0], true);
    EXPECT_EQ(value("LATER"), "1");
    EXPECT_EQ(value("OUTER"), "0");
}

namespace {

// By their order the page's buttons are 100 for Next, 101 for Cancel, which asks for the exit, and
// 102 for Help, hidden because USERNAME is not "nobody". In the exit confirmation 500 is Yes and
// 501 is No.
const char* kWithExit = R"xml(<NordaGroupInstallation><ProductDesc><Fullname>Exit</Fullname></ProductDesc>
<DefValues><Value Name="USERNAME" DataType="value">anna</Value></DefValues>
<Dialogs>
  <Welcome w="600" h="400">
    <Text Name="Title" x="20" y="10" w="300" h="20">Welcome</Text>
    <Field Type="EditBox" Label="Name" x="20" y="100">USERNAME</Field>
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Next</Button>
    <Button Action="ConfirmExit" x="20" y="40" VAlign="bottom">&amp;Cancel</Button>
    <Button Action="Help" x="200" y="40" VAlign="bottom" Condition="'[USERNAME]' == 'nobody'">&amp;Help</Button>
  </Welcome>
  <Finish Special="Finish"/>
</Dialogs>
<ExitConfirmation>
  <Text Name="Question" x="20" y="10" w="300" h="20">Leave the installation?</Text>
  <Button Action="ExitConfirmed" x="200" y="40" VAlign="bottom">&amp;Yes</Button>
  <Button Action="ReturnFromExit" x="100" y="40" VAlign="bottom">N&amp;o</Button>
</ExitConfirmation></NordaGroupInstallation>)xml";

}  // namespace

TEST_F(PageWindow, TheExitConfirmationTakesThePagesPlaceAndGivesItBackAsItWas) {
    open(kWithExit);
    // Prepared hidden when the window was made.
    ASSERT_EQ(frame->exitConfirmation.buttons.count, 2);
    // The exit page has its own id ranges, 500 for buttons and 600 for elements, because it exists
    // alongside a page whose ids start at 100 and 300.
    EXPECT_EQ(frame->exitConfirmation.buttons[0].id, 500);
    ASSERT_EQ(frame->exitConfirmation.elements.count, 1);
    EXPECT_EQ(frame->exitConfirmation.elements[0].id, 600);
    EXPECT_FALSE(shown(frame->exitConfirmation.buttons[0].window.get()));
    // Plain pointers are enough for these windows: the page is set aside hidden and not destroyed,
    // and the checks after the return rely on getting the very same windows back.
    wxWindow* title = element(frame->dialogElements, "Title")->window.get();
    wxWindow* next = frame->dialogButtons[0].window.get();
    auto* text = dynamic_cast<wxTextCtrl*>(frame->dialogFields[0]->mainControl.get());
    ASSERT_NE(text, nullptr);
    text->ChangeValue("typed");
    text->MarkDirty();

    press(101);  // ConfirmExit
    ASSERT_EQ(frame->dialogButtons.count, 2);
    // The frame's own list now holds the exit page's buttons, which is how a press of 500 or 501
    // finds them. The page's three buttons wait in the saved lists meanwhile.
    EXPECT_EQ(frame->dialogButtons[0].id, 500);
    EXPECT_TRUE(shown(frame->dialogButtons[0].window.get()));
    EXPECT_TRUE(shown(element(frame->dialogElements, "Question")->window.get()));
    EXPECT_FALSE(shown(title));
    EXPECT_FALSE(shown(next));
    EXPECT_FALSE(shown(text));
    EXPECT_EQ(frame->dialogFields.count, 0);

    press(501);  // ReturnFromExit
    EXPECT_EQ(dialog(), 0) << "returning moves no dialog";
    ASSERT_EQ(frame->dialogButtons.count, 3);
    EXPECT_EQ(frame->dialogButtons[0].window.get(), next);
    EXPECT_TRUE(shown(next));
    EXPECT_TRUE(shown(title));
    EXPECT_TRUE(shown(text));
    EXPECT_EQ(text->GetValue(), "typed");
    // Giving the page back must not simply show everything it took: Help was hidden before the
    // exit page came and has to stay hidden.
    EXPECT_FALSE(shown(buttonLabelled("&Help")->window.get())) << "its show condition still hides it";
    EXPECT_FALSE(shown(frame->exitConfirmation.buttons[0].window.get()));

    press(101);
    press(500);  // ExitConfirmed
    EXPECT_TRUE(manager->isCancelled());
}

TEST_F(PageWindow, TheExitConfirmationIsSetUpOnceAndGivesBackOnlyWhatItTook) {
    open(kWithExit);
    wxWindow* next = frame->dialogButtons[0].window.get();
    ErrorChain err;
    // Nothing was set aside: a return leaves the page as it is.
    ui.returnFromExitConfirmationDialog(err);
    EXPECT_FALSE(err);
    ASSERT_EQ(frame->dialogButtons.count, 3);
    EXPECT_TRUE(shown(next));
    ASSERT_EQ(frame->dialogFields.count, 1);
    EXPECT_TRUE(frame->dialogFields[0]->isShown());

    // Asked for again while it is shown, it stays as it is, and the return
    // still brings the page back whole.
    press(101);
    // If this second call set the current lists aside again, it would save the exit page over the
    // real one, and the return below would have no page to bring back.
    ui.setExitConfirmationDialog(err);
    EXPECT_FALSE(err);
    ASSERT_EQ(frame->dialogButtons.count, 2);
    EXPECT_EQ(frame->dialogButtons[0].id, 500);
    EXPECT_EQ(frame->dialogFields.count, 0);
    press(501);
    ASSERT_EQ(frame->dialogButtons.count, 3);
    EXPECT_EQ(frame->dialogButtons[0].window.get(), next);
    EXPECT_TRUE(shown(next));
    ASSERT_EQ(frame->dialogFields.count, 1);
    EXPECT_TRUE(frame->dialogFields[0]->isShown());
    EXPECT_FALSE(shown(frame->exitConfirmation.buttons[0].window.get()));
}

TEST_F(PageWindow, APageChangeWhileTheExitConfirmationStandsEndsItAndItCanComeAgain) {
    std::string xml = kWithExit;
    // Finish is empty in kWithExit. Here it gets a size, a text and a button, so that the page
    // arriving under the exit confirmation has something to check.
    xml.replace(xml.find("<Finish Special=\"Finish\"/>"), std::strlen("<Finish Special=\"Finish\"/>"),
                R"(<Finish Special="Finish" w="600" h="400">
    <Text Name="Done" x="20" y="10" w="300" h="20">Done</Text>
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Finish</Button>
  </Finish>)");
    open(xml);
    // The weak references tell the two fates apart: the old page's button must be destroyed with
    // its dialog, while the exit page's button and text must survive to be used again.
    wxWeakRef<wxWindow> oldNext = frame->dialogButtons[0].window.get();
    wxWeakRef<wxWindow> yes = frame->exitConfirmation.buttons[0].window.get();
    wxWeakRef<wxWindow> question = frame->exitConfirmation.elements[0].window.get();
    press(101);  // ConfirmExit
    ASSERT_EQ(frame->dialogButtons[0].id, 500);
    // An operation that ended moves the run on as the exit page stands.
    manager->shiftDialog(1);
    settle();
    wxTheApp->ProcessIdle();
    ASSERT_EQ(dialog(), 1);
    ASSERT_EQ(frame->dialogButtons.count, 1);
    // Numbering starts at 100 for the new page even though the list held the exit page's ids from
    // 500 just before.
    EXPECT_EQ(frame->dialogButtons[0].id, 100);
    EXPECT_TRUE(shown(frame->dialogButtons[0].window.get()));
    EXPECT_TRUE(shown(element(frame->dialogElements, "Done")->window.get()));
    EXPECT_EQ(frame->dialogFields.count, 0);
    EXPECT_EQ(oldNext.get(), nullptr) << "the set-aside page went with its dialog";
    // The saved lists must be emptied along with the page. Otherwise a later return would bring
    // back buttons whose windows are destroyed.
    EXPECT_EQ(frame->exitConfirmation.saved.dialogButtons.count, 0);
    // The exit page is intact, hidden, and comes again when asked.
    ASSERT_NE(yes.get(), nullptr);
    ASSERT_NE(question.get(), nullptr);
    EXPECT_FALSE(shown(yes.get()));
    EXPECT_FALSE(shown(question.get()));
    ErrorChain err;
    ui.setExitConfirmationDialog(err);
    EXPECT_FALSE(err);
    ASSERT_EQ(frame->dialogButtons.count, 2);
    EXPECT_TRUE(shown(yes.get()));
    // The exit page now gives way to Finish, not to the page it first covered, so one button comes
    // back and not three.
    press(501);  // ReturnFromExit
    ASSERT_EQ(frame->dialogButtons.count, 1);
    EXPECT_TRUE(shown(frame->dialogButtons[0].window.get()));
    EXPECT_FALSE(shown(yes.get()));
}

TEST_F(PageWindow, ConfirmExitWithoutAnExitConfirmationLeavesThePageAsItWas) {
    std::string xml = kWithExit;
    // Cuts from the opening ExitConfirmation tag up to, but not including, the closing root tag,
    // so the description remains well-formed XML.
    xml.erase(xml.find("<ExitConfirmation>"), xml.find("</NordaGroupInstallation>") - xml.find("<ExitConfirmation>"));
    open(xml);
    EXPECT_EQ(frame->exitConfirmation.buttons.count, 0);
    ErrorChain err;
    ui.setExitConfirmationDialog(err);
    ASSERT_TRUE(err);
    EXPECT_STREQ(ErrorChain::toString(err).c_str(),
                 "[WxGUI::setExitConfirmationDialog] -1: Exit confirmation dialog does not exist");
    // The error is released once its text has been compared. The press that follows makes the same
    // request through the button, where the failure ends up in the log instead.
    ErrorChain::release(err);
    press(101);
    EXPECT_TRUE(log.contains("Exit confirmation dialog does not exist"));
    ASSERT_EQ(frame->dialogButtons.count, 3);
    EXPECT_EQ(frame->dialogButtons[0].id, 100);
    EXPECT_TRUE(shown(frame->dialogButtons[0].window.get()));
    EXPECT_TRUE(shown(element(frame->dialogElements, "Title")->window.get()));
    EXPECT_FALSE(manager->isCancelled());
}

namespace {

const char* kReportPage = R"xml(<NordaGroupInstallation><ProductDesc><Fullname>Report</Fullname></ProductDesc>
<DefValues/>
<Dialogs>
  <Working w="600" h="400">
    <Progress Name="Overall" x="20" y="20" w="-20" h="16"/>
    <Text Name="Destination" x="20" y="50" w="-20" h="20">Waiting</Text>
    <List Name="Destfilelist" x="20" y="80" w="-20" h="200"/>
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Next</Button>
  </Working>
  <Finish Special="Finish"/>
</Dialogs></NordaGroupInstallation>)xml";

}  // namespace

TEST_F(PageWindow, AWorkersReportsReachThePagesControlsOnlyThroughQueuedEvents) {
    open(kReportPage);
    ASSERT_NE(frame->progressBar, nullptr) << "the element named Overall takes the progress";
    // The List element is a multi-line text control and not a list control, which is why its
    // content is compared as one string with line ends.
    auto* list = dynamic_cast<wxTextCtrl*>(element(frame->dialogElements, "Destfilelist")->window.get());
    ASSERT_NE(list, nullptr);
    wxWindow* status = element(frame->dialogElements, "Destination")->window.get();
    ASSERT_NE(status, nullptr);
    // The status element is a container whose text sits in a static text child. GetLabelText
    // removes mnemonic marks, so an ampersand that was not escaped would be lost: "R&D" would come
    // back as "RD". Without such a child the result is empty.
    auto statusText = [&] {
        for (wxWindow* child : status->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabelText();
        return wxString();
    };
    std::thread worker([&] {
        ui.setProgress(40);
        ui.addDetail("Create a.txt", false);
        ui.addDetail("Create b.txt", true);
        ui.setStatus("Copying R&D files");
    });
    // The main thread handles no events while it waits here, so after the join all reports have
    // been made and are still queued. That makes the unchanged controls checked next a dependable
    // result.
    worker.join();
    // Nothing was shown on the worker's thread.
    EXPECT_EQ(frame->progressBar->getValue(), 0);
    EXPECT_EQ(list->GetValue(), "");
    wxTheApp->ProcessPendingEvents();
    settle();
    EXPECT_EQ(frame->progressBar->getValue(), 40);
    // Each detail adds a line of its own in the order it was reported, whichever flag it was
    // given.
    EXPECT_EQ(list->GetValue(), "Create a.txt\nCreate b.txt\n");
    EXPECT_EQ(statusText(), "Copying R&D files");

    // The next page has no bar: progress is never sent to the one that
    // went with this page.
    press(buttonLabelled("&Next")->id);
    // The frame's pointer must be cleared with the page, because the later progress report looks
    // for a bar. Handling that report without a crash is the whole check, so nothing is compared
    // after it.
    EXPECT_EQ(frame->progressBar, nullptr);
    ui.setProgress(70);
    wxTheApp->ProcessPendingEvents();
    settle();
}
