// What the hand-off queues, the start-up message box, and the exit code of
// a run whose start failed.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <wx/app.h>

#include "../gui_fakes.h"
#include "display_support.h"
#include "installer/core/startup_message.h"
#include "installer/ui/gui/gui_hooks.h"
#include "installer/ui/gui/ui_scale.h"
#include "platform/threads.h"

namespace {

struct HandOffRun {
    WxGUI* ui = nullptr;
    std::map<int, int> queued;  // event id -> count
    std::string details;
    int pumped = 0;
    int earlyProgress = -1;
};
HandOffRun* handOff = nullptr;

int countQueuedEvents(StartupContext*) {
    HandOffRun& run = *handOff;
    WxGUI& ui = *run.ui;
    ui.setProgress(30);  // before the window: kept, shown when it comes
    wxFrame* window = ui.createMainFrame();
    if (!window) return 1;
    run.earlyProgress = static_cast<TestMainWindow*>(window)->gauge->GetValue();
    window->Bind(wxEVT_TEXT, [&run](wxCommandEvent& event) {
        ++run.queued[event.GetId()];
        event.Skip();
    });
    auto* page = static_cast<TestMainWindow*>(window);

    ui.setProgress(50);
    ui.setProgress(50);  // unchanged: nothing sent
    ui.setProgress(0);
    ui.setProgress(0);             // 0 always goes out
    ui.addDetail(nullptr, true);   // empty buffer: nothing sent
    ui.addDetail("first", false);  // buffered, not sent
    ui.addDetail("second", true);  // one event for both
    ui.setStatus("status");
    wxTheApp->ProcessPendingEvents();
    run.details = page->details->GetValue().utf8_string();

    // A wait on the main thread pumps toolkit events through the platform
    // hook; a pending event is handled by it.
    ui.setStatus("pumped");
    for (int i = 0; i < 5; ++i) platform::pumpOneMessage();
    run.pumped = page->status->GetLabel() == "pumped" ? 1 : 0;

    // Without a detail list nothing is kept.
    ui.setDetailControls(nullptr, page->status, page->progress);
    ui.addDetail("dropped", true);
    wxTheApp->ProcessPendingEvents();
    window->Destroy();
    return 1;  // ends the run: the application does not start its loop
}

}  // namespace

TEST(FrontEndHandOff, QueuesOnlyWhatChanged) {
    REQUIRE_DISPLAY();
    FakeInstaller installer;
    WxGUI ui(0);
    ui.setInstaller(&installer);
    ui.setMainWindowFactory([](WxGUI& gui, const wxString& title, const wxSize& size, long style) -> wxFrame* {
        return new TestMainWindow(gui, title, size, style);
    });
    HandOffRun run;
    run.ui = &ui;
    handOff = &run;
    // The callback's failure makes the toolkit entry fail; a forced exit
    // code still wins.
    ui.setExitCode(7);
    const int result = ui.run(countQueuedEvents, nullptr, nullptr);
    handOff = nullptr;
    EXPECT_EQ(result, 7);
    EXPECT_EQ(run.queued[kEventProgress], 3);
    EXPECT_EQ(run.queued[kEventDetails], 1);
    EXPECT_EQ(run.queued[kEventStatus], 2);
    EXPECT_EQ(run.details, "first\nsecond\n");
    EXPECT_EQ(run.pumped, 1);
    EXPECT_EQ(run.earlyProgress, 30);
}

TEST(FrontEndHandOff, FailedStartEndsWithMinusOne) {
    REQUIRE_DISPLAY();
    // The start fails while the splash screen shows: the toolkit takes the
    // window down with it and the front end forgets it.
    static const std::vector<uint8_t> picture = [] {
        // The raw pixel format: 4 x 2 opaque white pixels.
        std::vector<uint8_t> raw(8 + 4 * 2 * 4, 0xFF);
        const uint8_t header[8] = {4, 0, 0, 0, 2, 0, 0, 0};
        std::copy(header, header + 8, raw.begin());
        return raw;
    }();
    static WxGUI* starting = nullptr;
    // A toolkit that never starts ends the run with -1 too: the start's
    // callback must have run, with the splash screen up.
    static bool splashShown = false;
    splashShown = false;
    WxGUI ui(0);
    starting = &ui;
    const int result = ui.run(
        [](StartupContext*) {
            ImageData image;
            image.bytes = picture.data();
            image.size = int64_t(picture.size());
            starting->showSplashScreen(&image, 100, 100);
            splashShown = starting->splashScreen() != nullptr;
            return splashShown ? 3 : 0;
        },
        nullptr, nullptr);
    starting = nullptr;
    ASSERT_TRUE(splashShown) << "the toolkit did not start, or showed no splash screen";
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ui.splashScreen(), nullptr);
    // Without a callback there is nothing to run.
    WxGUI bare(0);
    EXPECT_EQ(bare.run(nullptr, nullptr, nullptr), -1);
}

TEST(StartupMessageBox, GraphicalRunsShowAnErrorBox) {
    REQUIRE_DISPLAY();
    RecordingMessageBox box;
    installGuiStartupHooks();
    showStartupMessageBox("ERROR: Command line couldn't be parsed. Exiting!", true);
    showStartupMessageBox("console text", false);  // standard error, no box
    setStartupMessageHook(nullptr);
    ASSERT_EQ(box.boxes.size(), 1u);
    EXPECT_EQ(box.boxes[0].text, "ERROR: Command line couldn't be parsed. Exiting!");
    EXPECT_EQ(box.boxes[0].caption, "Norda Software installer");
    EXPECT_EQ(box.boxes[0].style, wxOK | wxICON_ERROR);
}

namespace {
struct StyleRun {
    WxGUI* ui = nullptr;
    long framedStyle = 0;
    long framelessStyle = 0;
    wxSize clientSize;
};
StyleRun* styleRun = nullptr;
}  // namespace

TEST(FrontEndWindow, FramelessStyleAndScaledClientSize) {
    REQUIRE_DISPLAY();
    FakeInstaller installer;
    WxGUI ui(0);
    ui.setInstaller(&installer);
    StyleRun run;
    run.ui = &ui;
    styleRun = &run;
    ui.run(
        [](StartupContext*) {
            WxGUI& gui = *styleRun->ui;
            auto* installation = static_cast<FakeInstaller*>(gui.installer());
            wxFrame* framed = gui.createMainFrame();
            styleRun->framedStyle = framed->GetWindowStyleFlag();
            styleRun->clientSize = framed->GetClientSize();
            framed->Destroy();
            installation->configuration.dialogsStyle = 1;
            wxFrame* frameless = gui.createMainFrame();
            styleRun->framelessStyle = frameless->GetWindowStyleFlag();
            frameless->Destroy();
            return 1;
        },
        nullptr, nullptr);
    styleRun = nullptr;
    EXPECT_TRUE(run.framedStyle & wxCAPTION);
    EXPECT_TRUE(run.framedStyle & wxCLOSE_BOX);
    EXPECT_FALSE(run.framelessStyle & wxCAPTION);
    EXPECT_TRUE(run.framelessStyle & wxBORDER_NONE);
    // The dialog's size is the client size, at the UI scale.
    EXPECT_EQ(run.clientSize, wxSize(int(480 * uiScale()), int(320 * uiScale())));
}
