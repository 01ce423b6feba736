// The main window's handlers, driven by synthetic clicks and keys on the
// display where a person's would go: buttons and their Alt mnemonics, Enter
// on the default button and in an edit field, action-only and
// action-then-shift buttons, the Alt toggle, the close box during an
// operation, dragging a window without caption by its page, the task list
// passing the focus on, the once-a-second refresh, and the end of the window
// when the dialog manager has finished.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "../gui_fakes.h"
#include "installer/ui/gui/custom_control.h"
#include "page_test_support.h"
#include "installer/core/installer.h"
#include "installer/ui/gui/custom_control.h"

namespace {

const char* kPages = R"xml(<NordaGroupInstallation><ProductDesc><Fullname>Events</Fullname></ProductDesc>
<ColourTheme><DialogBackground>F0F0F0</DialogBackground></ColourTheme>
<DefValues>
  <Value Name="SHOW" DataType="value">0</Value>
  <Value Name="USERNAME" DataType="value">anna</Value>
  <Value Name="CUSTOMIZE" DataType="value">0</Value>
  <Value Name="GO" DataType="value">1</Value>
</DefValues>
<Dialogs>
  <Welcome w="600" h="400">
    <Text Name="Extra" x="20" y="40" w="300" h="20" Condition="[SHOW] == 1">Shown by the action</Text>
    <Field Type="EditBox" Label="Name" x="20" y="100" w="300">USERNAME</Field>
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom" EnableCondition="[GO] == 1">&amp;Next</Button>
    <Button Name="Customize" x="220" y="40" HAlign="right" VAlign="bottom">C&amp;ustomize</Button>
    <Button Action="[SHOW]='1'" x="20" y="40" VAlign="bottom">&amp;Show</Button>
  </Welcome>
  <Second w="600" h="400">
    <TaskLB Name="TaskList" x="20" y="60" w="200" h="80"/>
    <Button Name="Back" x="200" y="40" HAlign="right" VAlign="bottom">&amp;Back</Button>
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Next</Button>
  </Second>
  <Finish Special="Finish" w="600" h="400">
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Finish</Button>
  </Finish>
</Dialogs></NordaGroupInstallation>)xml";

class WindowEvents : public PageWindow {
protected:
    void settleInput() {
        for (int i = 0; i < 30; ++i) {
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Settles input until `done` holds: what the display answers comes when
    // the server and the toolkit get to it, seconds later on a loaded
    // machine. Given up only after five minutes, well within the test's
    // time limit, so that a test fails on what it checks.
    template <class Done>
    void settleUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) settleInput();
    }
    // Rests the pointer on the page, where the keys then go.
    void pointAtPage() {
        input.MouseMove(frame->GetScreenPosition() + wxPoint(300, 250));
        settleInput();
    }
    void key(int code, int modifiers = wxMOD_NONE) {
        input.Char(code, modifiers);
        settleInput();
    }
    void clickOn(wxWindow* window) {
        const wxRect area = window->GetScreenRect();
        input.MouseMove(area.GetLeft() + area.GetWidth() / 2, area.GetTop() + area.GetHeight() / 2);
        settleInput();
        input.MouseClick();
        settleInput();
    }
    // Leaves the Finish page of kPages by the close box or by Escape: the
    // run must finish without a question, and the window end.
    void endTheFinishPage(bool byEscape) {
        open(kPages);
        RecordingMessageBox boxes;
        boxes.answer = wxNO;
        press(buttonLabelled("&Next")->id);
        press(buttonLabelled("&Next")->id);
        ASSERT_EQ(dialog(), 2);
        ASSERT_TRUE(manager->onFinishPage());
        wxWeakRef<wxWindow> window = frame;
        if (byEscape) {
            frame->Raise();
            pointAtPage();
            key(WXK_ESCAPE);
        } else {
            EXPECT_TRUE(frame->Close(false)) << "the close was refused";
        }
        for (int i = 0; i < 100 && !manager->isFinished() && boxes.boxes.empty(); ++i) settleInput();
        ASSERT_TRUE(boxes.boxes.empty()) << "asked: " << boxes.boxes[0].text;
        EXPECT_TRUE(manager->isFinished());
        EXPECT_FALSE(manager->isCancelled());
        frame = nullptr;  // the finished run ends the window
        for (int i = 0; i < 50 && window.get(); ++i) {
            wxTheApp->ProcessIdle();
            wxYield();
        }
        EXPECT_EQ(window.get(), nullptr);
    }
    wxUIActionSimulator input;
};


TEST_F(WindowEvents, ClicksEnterAndAltMnemonicsDriveTheDialogs) {
    open(kPages);
    frame->Raise();
    settleInput();
    clickOn(buttonLabelled("&Next")->window.get());
    ASSERT_EQ(dialog(), 1) << "a click on Next";
    pointAtPage();
    key('B', wxMOD_ALT);
    ASSERT_EQ(dialog(), 0) << "Alt+B presses Back";
    pointAtPage();
    frame->updateFocus(true);
    settleInput();
    key(WXK_RETURN);
    EXPECT_EQ(dialog(), 1) << "Enter presses the default button";
}

// Enter in a field presses the default button, which shows so while the
// field has the focus (Enter used to move the focus on and press nothing).
TEST_F(WindowEvents, EnterInAnEditFieldPressesTheDefaultButton) {
    open(kPages);
    auto* text = dynamic_cast<wxTextCtrl*>(frame->dialogFields[0]->mainControl.get());
    ASSERT_NE(text, nullptr);
    auto* next = dynamic_cast<wxCustomControl*>(buttonLabelled("&Next")->window.get());
    ASSERT_NE(next, nullptr);
    clickOn(text);
    ASSERT_EQ(wxWindow::FindFocus(), text);
    EXPECT_TRUE(frame->textInputFocused);
    EXPECT_TRUE(next->showsAsDefault()) << "the default button does not show it is the one Enter presses";
    key(WXK_RETURN);
    EXPECT_EQ(dialog(), 1) << "Enter in the field did not press the default button";
}

TEST_F(WindowEvents, EnterWhileTheDefaultButtonIsDisabledDoesNothing) {
    open(kPages);
    set("GO", "0");
    ui.refreshDialog(0, -1, 8, false);
    ASSERT_FALSE(buttonLabelled("&Next")->window->IsEnabled());
    wxCommandEvent enter(wxEVT_MENU, kCommandEnter);
    frame->GetEventHandler()->ProcessEvent(enter);
    settle();
    EXPECT_EQ(dialog(), 0);
}

TEST_F(WindowEvents, AnActionOnlyButtonRefreshesThePageAndKeepsTheFocus) {
    open(kPages);
    ButtonEntry* show = buttonLabelled("&Show");
    ASSERT_NE(show, nullptr);
    wxWindow* window = show->window.get();
    EXPECT_FALSE(shown(element(frame->dialogElements, "Extra")->window.get()));
    ui.askedFor.clear();
    clickOn(window);
    // A busy display delivers the click late: waited for, not assumed.
    for (int i = 0; i < 100 && value("SHOW") != "1"; ++i) settleInput();
    EXPECT_EQ(value("SHOW"), "1");
    // One refresh of everything, with the relayout; the window's
    // once-a-second refresh of the element conditions may come besides.
    const std::vector<std::pair<int, bool>> once = {{31, true}};
    EXPECT_EQ(ui.askedFor, once);
    EXPECT_TRUE(shown(element(frame->dialogElements, "Extra")->window.get()));
    EXPECT_EQ(dialog(), 0);
    EXPECT_EQ(frame->focusWindow.get(), window);
}

TEST_F(WindowEvents, ABothActionAndShiftButtonRunsItsActionThenMovesOnWithoutARefresh) {
    open(kPages);
    ui.askedFor.clear();
    press(buttonLabelled("C&ustomize")->id);
    EXPECT_EQ(value("CUSTOMIZE"), "1");
    EXPECT_EQ(dialog(), 1);
    EXPECT_TRUE(ui.askedFor.empty()) << ui.askedFor.size() << " refreshes besides the once-a-second one";
}

TEST_F(WindowEvents, AltTwiceShowsAndHidesTheMnemonicsOfTheDefaultButton) {
    open(kPages);
    bool sawAlt[2] = {false, false};
    int keys = 0;
    wxWindow* next = buttonLabelled("&Next")->window.get();
    next->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        if (keys < 2) sawAlt[keys] = event.AltDown();
        ++keys;
        event.Skip();
    });
    wxCommandEvent alt(wxEVT_MENU, kCommandAlt);
    frame->GetEventHandler()->ProcessEvent(alt);
    EXPECT_TRUE(frame->altPressed);
    frame->GetEventHandler()->ProcessEvent(alt);
    EXPECT_FALSE(frame->altPressed);
    ASSERT_EQ(keys, 2);
    EXPECT_TRUE(sawAlt[0]);
    EXPECT_FALSE(sawAlt[1]);
}

TEST_F(WindowEvents, TheCloseBoxDuringAnOperationIsRefusedWithItsMessage) {
    open(kPages);
    RecordingMessageBox boxes;
    installer.setInstallerState(1);
    EXPECT_FALSE(frame->Close(false));
    settle();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The installation is running and can not be aborted!");
    EXPECT_NE(ui.mainWindow(), nullptr);
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_FALSE(manager->isCancelled());
    installer.setInstallerState(0);
}

TEST_F(WindowEvents, AWindowWithoutCaptionFollowsThePointerWhileTheButtonIsHeld) {
    std::string xml = kPages;
    xml.replace(xml.find("<Welcome w=\"600\" h=\"400\">"), std::strlen("<Welcome w=\"600\" h=\"400\">"),
                "<Welcome w=\"600\" h=\"400\" Special=\"NoCaption\">");
    open(xml);
    ASSERT_EQ(frame->GetWindowStyleFlag(), kMainFrameFramelessStyle);
    frame->Move(100, 100);
    settleInput();
    const wxPoint before = frame->GetScreenPosition();
    // Empty page space, well away from the controls.
    const wxPoint start = before + wxPoint(450, 60);
    input.MouseMove(start);
    settleInput();
    input.MouseDown();
    settleInput();
    EXPECT_EQ(frame->dragging, 1);
    for (int step = 1; step <= 4; ++step) {
        input.MouseMove(start + wxPoint(10 * step, 8 * step));
        settleInput();
    }
    EXPECT_EQ(frame->GetScreenPosition(), before + wxPoint(40, 32));
    input.MouseUp();
    settleInput();
    EXPECT_EQ(frame->dragging, 0);
    input.MouseMove(start + wxPoint(100, 100));
    settleInput();
    EXPECT_EQ(frame->GetScreenPosition(), before + wxPoint(40, 32)) << "released: the window stays";
}

TEST_F(WindowEvents, TheTaskListPassesTheFocusOnInTheDirectionOfTheLastTab) {
    open(kPages);
    press(buttonLabelled("&Next")->id);
    ASSERT_EQ(dialog(), 1);
    auto* list = dynamic_cast<wxListCtrl*>(element(frame->dialogElements, "TaskList")->window.get());
    ASSERT_NE(list, nullptr);
    list->Show();
    frame->navigateForward = false;
    list->SetFocus();
    settleInput();
    EXPECT_NE(wxWindow::FindFocus(), list);
    // Backward: to the control before the list, the last button made.
    EXPECT_EQ(wxWindow::FindFocus(), buttonLabelled("&Next")->window.get());
}

// The page's element conditions are refreshed at the first idle event
// once a second has passed since the last refresh, and at no other. Each
// event is timed by the test's clock around it, so that a loaded machine,
// which spaces the events unevenly, changes nothing of what is checked:
// an event that refreshed came at least a second after the start of the
// last refresh, one that did not came within a second of its end.
TEST_F(WindowEvents, IdleEventsRefreshThePageOnceASecond) {
    open(kPages);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::minutes(5);
    // The window's clock and this one may read a millisecond apart.
    const auto second = std::chrono::milliseconds(1000), slack = std::chrono::milliseconds(5);
    bool refreshed = false;  // since the test began
    Clock::time_point lastStart, lastEnd;
    int later = 0;
    while (later < 3 && Clock::now() < deadline) {
        const int before = ui.refreshes;
        const auto start = Clock::now();
        wxIdleEvent idle;
        frame->onIdleWork(idle);
        const auto end = Clock::now();
        if (ui.refreshes != before) {
            ASSERT_EQ(ui.refreshes, before + 1) << "one refresh per idle event at most";
            EXPECT_EQ(ui.lastRefreshFlags, 1);
            if (refreshed) {
                EXPECT_GE(end - lastStart, second - slack) << "refreshed again within a second";
                ++later;
            }
            refreshed = true;
            lastStart = start;
            lastEnd = end;
        } else if (refreshed) {
            EXPECT_LT(start - lastEnd, second + slack) << "a second passed without a refresh";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(later, 3) << "the refreshes stopped";
}

TEST_F(WindowEvents, TheWindowEndsOnceTheDialogManagerHasFinished) {
    open(kPages);
    press(buttonLabelled("&Next")->id);
    press(buttonLabelled("&Next")->id);
    ASSERT_EQ(dialog(), 2);
    wxWeakRef<wxWindow> window = frame;
    wxCommandEvent finish(wxEVT_BUTTON, buttonLabelled("&Finish")->id);
    MainFrame* ending = frame;
    frame = nullptr;  // the window's own idle handling ends it
    ending->GetEventHandler()->ProcessEvent(finish);
    ASSERT_TRUE(manager->isFinished());
    for (int i = 0; i < 50 && window.get(); ++i) {
        wxTheApp->ProcessIdle();
        wxYield();
    }
    EXPECT_EQ(window.get(), nullptr);
    EXPECT_EQ(ui.mainWindow(), nullptr);
}

TEST_F(WindowEvents, AButtonItsConditionHidesIsPressedByNoKey) {
    std::string xml = kPages;
    const std::string next = "EnableCondition=\"[GO] == 1\">&amp;Next";
    xml.replace(xml.find(next), next.size(), "Condition=\"[SHOW] == 1\">&amp;Next");
    open(xml);
    ButtonEntry* nextButton = buttonLabelled("&Next");
    ASSERT_NE(nextButton, nullptr);
    ASSERT_FALSE(shown(nextButton->window.get()));
    ASSERT_TRUE(nextButton->window->IsEnabled());
    ASSERT_EQ(frame->defaultButtonId, nextButton->id);
    // Enter (the default button) and Alt+N (its mnemonic) reach the window
    // as these commands.
    wxCommandEvent enter(wxEVT_MENU, kCommandEnter);
    frame->GetEventHandler()->ProcessEvent(enter);
    settle();
    EXPECT_EQ(dialog(), 0);
    wxCommandEvent mnemonic(wxEVT_MENU, nextButton->id);
    frame->GetEventHandler()->ProcessEvent(mnemonic);
    settle();
    EXPECT_EQ(dialog(), 0);

    set("SHOW", "1");
    ui.refreshDialog(0, -1, 8, false);
    ASSERT_TRUE(shown(nextButton->window.get()));
    frame->GetEventHandler()->ProcessEvent(enter);
    settle();
    EXPECT_EQ(dialog(), 1) << "shown, Enter presses it";
}

namespace {

const char* kMnemonicsThenNone = R"xml(<NordaGroupInstallation><ProductDesc><Fullname>Keys</Fullname></ProductDesc>
<ColourTheme><DialogBackground>F0F0F0</DialogBackground></ColourTheme>
<DefValues/>
<Dialogs>
  <Welcome w="600" h="400">
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Next</Button>
  </Welcome>
  <Plain w="600" h="400">
    <Button Name="Back" x="200" y="40" HAlign="right" VAlign="bottom">Back</Button>
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">Next</Button>
  </Plain>
  <Finish Special="Finish" w="600" h="400">
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">Finish</Button>
  </Finish>
</Dialogs></NordaGroupInstallation>)xml";

}  // namespace

TEST_F(WindowEvents, APageWithoutMnemonicsKeepsNoneOfTheLastPages) {
    open(kMnemonicsThenNone);
    frame->Raise();
    settleInput();
    pointAtPage();
    key('N', wxMOD_ALT);
    ASSERT_EQ(dialog(), 1) << "Alt+N presses Next on the first page";
    ASSERT_EQ(buttonLabelled("Back")->id, 100) << "the id Alt+N went to";
    pointAtPage();
    key('N', wxMOD_ALT);
    EXPECT_EQ(dialog(), 1) << "no button of this page is labelled with N";
    // Enter still presses the default button.
    frame->updateFocus(true);
    settleInput();
    key(WXK_RETURN);
    EXPECT_EQ(dialog(), 2);
}

namespace {

// A folder page as the demo's: a heading, a folder field, and an Install
// button that its condition enables only once the folder is filled.
const char* kFolderPage = R"xml(<NordaGroupInstallation><ProductDesc><Fullname>Folder</Fullname></ProductDesc>
<ColourTheme><DialogBackground>F0F0F0</DialogBackground></ColourTheme>
<DefValues>
  <Value Name="TARGET" DataType="value"></Value>
</DefValues>
<Dialogs>
  <Options w="600" h="400">
    <Text Name="Heading" x="20" y="20" w="-20" h="30">Folder and options</Text>
    <Field Type="Directory" x="20" y="70" w="-20" Label="Install into:">TARGET</Field>
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom" Disableable="1" EnableCondition="'[TARGET]' != ''">&amp;Install</Button>
    <Button Name="Back" x="200" y="40" HAlign="right" VAlign="bottom">&amp;Back</Button>
    <Button Name="Cancel" x="20" y="40" VAlign="bottom">&amp;Cancel</Button>
  </Options>
  <Finish Special="Finish" w="600" h="400">
    <Button Name="Next" x="100" y="40" HAlign="right" VAlign="bottom">&amp;Finish</Button>
  </Finish>
</Dialogs></NordaGroupInstallation>)xml";

}  // namespace

// Every Tab stop shows the focus: a text of the page takes none (its panel
// had nothing to give the focus to and took it itself, showing nothing).
// And the focus frame sits on the button Enter presses: a page built with
// its default button disabled gives the focus to another button, and the
// default takes it once it is enabled.
TEST_F(WindowEvents, TheFocusIsNeverOnATextAndGoesToTheDefaultButtonOnceItIsEnabled) {
    open(kFolderPage);
    frame->Raise();
    pointAtPage();
    input.MouseClick();
    // Without a window manager the display gives the keyboard to the window
    // that asked for it last; one of an earlier test, now gone, may have left
    // it nowhere. Asked again until the window is active, as a window
    // manager would on the click.
    settleUntil([&] {
        if (frame->IsActive()) return true;
        frame->Raise();
        return false;
    });
    ASSERT_TRUE(frame->IsActive());
    wxWindow* heading = element(frame->dialogElements, "Heading")->window.get();
    ASSERT_NE(heading, nullptr);
    EXPECT_FALSE(heading->CanAcceptFocusFromKeyboard());
    wxWindow* install = buttonLabelled("&Install")->window.get();
    ASSERT_FALSE(install->IsEnabled());
    frame->updateFocus(true);
    // The focus arrives once the window manager has activated the window,
    // which a loaded machine can delay.
    wxWindow* back = buttonLabelled("&Back")->window.get();
    settleUntil([&] { return wxWindow::FindFocus() == back; });
    ASSERT_EQ(wxWindow::FindFocus(), back);
    set("TARGET", "/opt/folder");
    ui.refreshDialog(0, -1, 8, false);
    settleUntil([&] { return wxWindow::FindFocus() == install; });
    ASSERT_TRUE(install->IsEnabled());
    ASSERT_EQ(wxWindow::FindFocus(), install)
        << "the frame stayed on Back while Enter presses Install (the window " << (frame->IsActive() ? "is" : "is not")
        << " active)";
    // A refresh of the page (the window's once-a-second one, here at once,
    // with the page's input not valid yet: the field is still empty) keeps
    // the focus there. Its condition enables the button throughout: a
    // button disabled on the way, even for a moment, loses the focus to
    // nothing, and Enter then presses nothing.
    ui.refreshDialog(0, -1, 8, false);
    settleInput();
    EXPECT_EQ(wxWindow::FindFocus(), install) << "a refresh of the page took the focus from Install";
}

// On a page that ends the run the close box and Escape are its Finish: no
// question, the run finishes (the close box asked whether to cancel, and
// Escape did nothing). Elsewhere Escape is Cancel, which asks; the
// question's default is No.
TEST_F(WindowEvents, TheCloseBoxOnAPageThatEndsTheRunFinishesIt) { endTheFinishPage(false); }
TEST_F(WindowEvents, EscapeOnAPageThatEndsTheRunFinishesIt) { endTheFinishPage(true); }

TEST_F(WindowEvents, EscapeElsewhereIsCancelAndItsQuestionDefaultsToNo) {
    open(kFolderPage);
    RecordingMessageBox boxes;
    boxes.answer = wxNO;
    frame->Raise();
    pointAtPage();
    key(WXK_ESCAPE);
    for (int i = 0; i < 50 && boxes.boxes.empty(); ++i) settleInput();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "This will cancel the installation of\nFolder\nAre you sure?");
    EXPECT_EQ(boxes.boxes[0].style, wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION);
    EXPECT_FALSE(manager->isCancelled());
    EXPECT_FALSE(manager->isFinished());
    EXPECT_NE(ui.mainWindow(), nullptr);
}

// The folder field's label sits centred on its box from the start, and the
// first relayout (what the first edit brings) moves it nowhere.
TEST_F(WindowEvents, TheFolderLabelIsCentredOnItsBoxAndStaysWhereItIs) {
    open(kFolderPage);
    wxWindow* box = frame->dialogFields[0]->mainControl.get();
    ASSERT_NE(box, nullptr);
    wxWindow* label = nullptr;
    for (wxWindow* child : frame->panel()->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == "Install into:") label = text;
    ASSERT_NE(label, nullptr);
    const wxRect boxArea = box->GetRect(), labelArea = label->GetRect();
    const int boxMiddle = boxArea.GetTop() + boxArea.GetHeight() / 2;
    const int labelMiddle = labelArea.GetTop() + labelArea.GetHeight() / 2;
    EXPECT_LE(std::abs(boxMiddle - labelMiddle), 1) << "box " << boxArea.GetTop() << "+" << boxArea.GetHeight()
                                                    << ", label " << labelArea.GetTop() << "+" << labelArea.GetHeight();
    ui.refreshDialog(0, -1, 2, true);
    settle();
    EXPECT_EQ(label->GetPosition(), labelArea.GetPosition());
}

// Alt shows the underlines of the drawn buttons as long as it is held, as
// the toolkit's own check boxes do: once Alt is up they go by themselves.
TEST_F(WindowEvents, TheMnemonicsGoWhenAltIsLetGo) {
    open(kPages);
    frame->Raise();
    pointAtPage();
    input.KeyDown(WXK_ALT);
    settleInput();
    wxCommandEvent alt(wxEVT_MENU, kCommandAlt);
    if (!frame->altPressed) frame->GetEventHandler()->ProcessEvent(alt);
    ASSERT_TRUE(frame->altPressed);
    for (int i = 0; i < 5; ++i) settleInput();
    EXPECT_TRUE(frame->altPressed) << "the underlines went while Alt was held";
    input.KeyUp(WXK_ALT);
    for (int i = 0; i < 10 && frame->altPressed; ++i) settleInput();
    EXPECT_FALSE(frame->altPressed) << "the underlines stayed after Alt was let go";
    EXPECT_FALSE(mnemonicsShown());
}

}  // namespace
