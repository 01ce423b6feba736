// The graphical front end's message boxes, questions and cancel
// confirmation, with a recording message box (no display needed).
#include <gtest/gtest.h>

#include "gui_fakes.h"
#include "installer/core/dialog_manager.h"
#include "installer/ui/gui/wx_gui.h"

// These tests drive WxGUI through its message, question, cancel and help calls and check what
// reaches the screen by reading a recorder put in place of the real message box. The recorder has
// to exist before a call that may open a box, and its preset answer plays the user's click. Where
// a call depends on the installation, a fake installer is set first, and several cases check what
// happens when there is none. The last tests check page and worker calls made without a window,
// and where a dialog manager's events go as the front end takes hold of it and lets it go.
TEST(WxGUIMessages, SeverityPicksIconAndDefaultCaption) {
    RecordingMessageBox box;
    WxGUI ui(0);
    ui.showMessage("info", nullptr, MessageInformation, 0);
    ui.showMessage("warn", "", MessageWarning, 0);
    ui.showMessage("err", "Own caption", MessageError, 0);
    ui.showMessage("bare", "", MessageError, kMessageUntitled);
    ui.showMessage("", "ignored", MessageError, 0);
    ui.showMessage(nullptr, "ignored", MessageError, 0);
    // Six calls leave four boxes, because an empty and a null text both show nothing, even with a
    // caption given. ASSERT stops here on a wrong count, since the indexing below would run past
    // the vector.
    ASSERT_EQ(box.boxes.size(), 4u);
    EXPECT_EQ(box.boxes[0].caption, "Norda Group Installer Information");
    EXPECT_EQ(box.boxes[0].style, wxOK | wxICON_INFORMATION);
    EXPECT_EQ(box.boxes[1].caption, "Norda Group Installer Warning");
    EXPECT_EQ(box.boxes[1].style, wxOK | wxICON_WARNING);
    EXPECT_EQ(box.boxes[2].caption, "Own caption");
    EXPECT_EQ(box.boxes[2].style, wxOK | wxICON_ERROR);
    // With kMessageUntitled an empty caption stays empty; without that flag, as in the first two
    // calls, a null or empty one is replaced by the default for the severity.
    EXPECT_EQ(box.boxes[3].caption, "");
}

TEST(WxGUIMessages, QuestionKinds) {
    RecordingMessageBox box;
    WxGUI ui(0);
    // Kind 0 asks OK or Cancel, kind 1 has only OK and counts as agreed whatever comes back, and
    // kind 2 asks Yes or No. The unknown kind 7 still opens a box, with style 0, but its result is
    // false even though the box answered wxOK.
    struct Case {
        int kind;
        int answer;
        long style;
        bool result;
    } cases[] = {
        {0, wxOK, wxOK | wxCANCEL, true},
        {0, wxCANCEL, wxOK | wxCANCEL, false},
        {1, wxOK, wxOK, true},
        {1, wxCANCEL, wxOK, true},
        {2, wxYES, wxYES_NO, true},
        {2, wxNO, wxYES_NO, false},
        {7, wxOK, 0, false},
    };
    for (const Case& c : cases) {
        // One recorder serves all cases, so the previous box must go before the count and index 0
        // mean this case.
        box.boxes.clear();
        box.answer = c.answer;
        EXPECT_EQ(ui.askQuestion("Go on?", c.kind), c.result) << c.kind;
        ASSERT_EQ(box.boxes.size(), 1u);
        EXPECT_EQ(box.boxes[0].caption, "Installation");
        EXPECT_EQ(box.boxes[0].style, c.style) << c.kind;
    }
}

// A question whose Yes cancels defaults to No: a hasty Enter keeps the
// run. The uninstaller's question speaks of the removal.
TEST(WxGUIMessages, ConfirmCancel) {
    constexpr long kQuestion = wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION;
    // In state 0 the user is asked and the answer decides; in states 1 and 5 there is only an OK
    // box and the result is false, even when the recorder answers wxYES. The installer's own text
    // replaces the message and changes the caption to "Cancel information", yet keeps the
    // question's buttons while idle. With skip set no box opens and the state alone decides: idle
    // gives true although the answer is wxNO, busy gives false.
    struct Case {
        const char* name;
        int state;
        bool hasText;
        int skip;
        int answer;
        bool result;
        const char* text;  // null: no box
        const char* caption;
        long style;
        // The default lets the rows about an installation leave out this last value.
        bool uninstallation = false;
    } cases[] = {
        {"idle, yes", 0, false, 0, wxYES, true, "This will cancel the installation of\nDemo Product 1.0\nAre you sure?",
         "Cancel confirmation", kQuestion},
        {"idle, no", 0, false, 0, wxNO, false, "This will cancel the installation of\nDemo Product 1.0\nAre you sure?",
         "Cancel confirmation", kQuestion},
        {"removal, yes", 0, false, 0, wxYES, true, "This will cancel the removal of\nDemo Product 1.0\nAre you sure?",
         "Cancel confirmation", kQuestion, true},
        {"removal, no", 0, false, 0, wxNO, false, "This will cancel the removal of\nDemo Product 1.0\nAre you sure?",
         "Cancel confirmation", kQuestion, true},
        {"running", 1, false, 0, wxOK, false, "The installation is running and can not be aborted!",
         "Cancel information", wxOK},
        {"busy", 5, false, 0, wxOK, false, "The installer is busy and cannot be interrupted", "Cancel information",
         wxOK},
        {"own text, idle", 0, true, 0, wxYES, true, "Really stop?", "Cancel information", kQuestion},
        {"own text, running", 1, true, 0, wxYES, false, "Really stop?", "Cancel information", wxOK},
        {"skip, idle", 0, true, 1, wxNO, true, nullptr, nullptr, 0},
        {"skip, busy", 5, false, 1, wxYES, false, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        RecordingMessageBox box;
        box.answer = c.answer;
        // Declared before the front end, which is given its address, so it is destroyed after it.
        FakeInstaller installer;
        installer.state = c.state;
        installer.hasAbortText = c.hasText;
        installer.abortText = "Really stop?";
        installer.skip = c.skip;
        installer.uninstallation = c.uninstallation;
        WxGUI ui(0);
        ui.setInstaller(&installer);
        EXPECT_EQ(ui.confirmCancel(), c.result) << c.name;
        // Leaving the case here also keeps the null text and caption from being compared with a
        // std::string.
        if (!c.text) {
            EXPECT_TRUE(box.boxes.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(box.boxes.size(), 1u) << c.name;
        EXPECT_EQ(box.boxes[0].text, c.text) << c.name;
        EXPECT_EQ(box.boxes[0].caption, c.caption) << c.name;
        EXPECT_EQ(box.boxes[0].style, c.style) << c.name;
    }
    // With no installer set, cancelling is agreed to at once. The recorders of the loop are gone
    // by now, so none would catch a box here.
    WxGUI alone(0);
    EXPECT_TRUE(alone.confirmCancel());
}

TEST(WxGUIMessages, HelpWithoutAddress) {
    RecordingMessageBox box;
    FakeInstaller installer;
    WxGUI ui(0);
    ui.setInstaller(&installer);
    // The fake's helpUrl is empty, so getInstallHelpURL answers -1, and the apology box is what
    // the user gets.
    ui.showHelp();
    ASSERT_EQ(box.boxes.size(), 1u);
    EXPECT_EQ(box.boxes[0].text, "Sorry, no help is available for this product");
    EXPECT_EQ(box.boxes[0].caption, "Error");
}

TEST(WxGUIMessages, ConstantAnswersAndPageOperationsWithoutInstaller) {
    WxGUI ui(1);
    EXPECT_STREQ(ui.getName(), "WxGUI");
    EXPECT_TRUE(ui.isThreaded());
    EXPECT_EQ(ui.isGraphical(), 1);
    EXPECT_EQ(ui.ignoreErrors(), 0);
    EXPECT_EQ(ui.beginProgress(), 0);
    EXPECT_EQ(ui.endProgress(), 0);
    EXPECT_EQ(ui.finishUI(), 0);
    // Page operations answer -1 as long as no installer is set; the same showDialog(0) gives 0
    // further down, once there is one.
    EXPECT_EQ(ui.showDialog(0), -1);
    EXPECT_EQ(ui.leaveSubDialog(0, 0), -1);
    EXPECT_EQ(ui.createMainFrame(), nullptr);
    FakeInstaller installer;
    ui.setInstaller(&installer);
    EXPECT_EQ(ui.showDialog(0), 0);
    EXPECT_EQ(ui.storeSubDialogValues(0, 0), 0);
}

TEST(WxGUIMessages, WorkerCallsWithoutWindowAreHarmless) {
    WxGUI ui(0);
    // Nothing to queue to yet: the newest progress is kept for the window.
    EXPECT_EQ(ui.setProgress(40), 0);
    EXPECT_EQ(ui.lastProgress(), 40);
    EXPECT_EQ(ui.setStatus(nullptr), 0);
    EXPECT_EQ(ui.addDetail("line", true), 0);
    ui.processEvents();
    ui.keepAlive();
}

// The dialog manager's completion events go to the application's queued
// events while the front end holds the manager; another manager, or none,
// gives the previous one its own queue back; with no application running an
// event is kept in the manager's own queue, not lost.
TEST(WxGUIMessages, DialogManagerEventsBoundWhileHeld) {
    WxGUI ui(0);
    DialogManager first(nullptr, &ui, nullptr);
    DialogManager second(nullptr, &ui, nullptr);
    ui.setDialogManager(&first);
    EXPECT_NE(first.eventSink(), &first.eventQueue());
    EXPECT_EQ(ui.getDialogManager(), &first);
    ui.setDialogManager(&second);
    EXPECT_EQ(first.eventSink(), &first.eventQueue());
    EXPECT_NE(second.eventSink(), &second.eventQueue());
    // No application runs in this test, so the event posted through the bound sink must turn up in
    // the manager's own queue, where take fetches it.
    second.eventSink()->postDialogEvent(kDialogEventOperationDone);
    int event = 0;
    ASSERT_TRUE(second.eventQueue().take(event));
    EXPECT_EQ(event, kDialogEventOperationDone);
    // Letting go matters for lifetime too: both managers are declared after the front end and so
    // are destroyed before it.
    ui.setDialogManager(nullptr);
    EXPECT_EQ(second.eventSink(), &second.eventQueue());
}
