// The graphical front end under a display, driven by the dialog manager: it
// starts the toolkit, shows the splash screen, the manager's initialisation
// on its worker ends with a queued event that shows the main window, and
// the operation's progress, status and detail lines reach the window
// through queued events while the worker never touches a window; the
// operation's end comes back to the manager on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include "../gui_fakes.h"
#include "../image_fixtures.h"
#include "display_support.h"
#include "installer/core/dialog_manager.h"
#include "tests/installer_core/dialog_test_support.h"
#include "tests/platform/temp_state.h"
#include "installer/ui/gui/image_scaling.h"
#include "installer/ui/gui/splash_screen.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// A 240 x 120 picture: a horizontal blue-to-orange ramp.
std::vector<uint8_t> splashPicture() {
    image_fixtures::PngLayout pngLayout;
    pngLayout.width = 240;
    pngLayout.height = 120;
    for (int y = 0; y < pngLayout.height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < pngLayout.width; ++x) row.insert(row.end(), {uint8_t(x), uint8_t(80 + y / 2), uint8_t(255 - x)});
        pngLayout.rows.push_back(row);
    }
    return image_fixtures::makePng(pngLayout);
}

// The dialog manager with the operation behind CopyProgress: progress in
// steps, a detail line per step, the final status. It runs on the manager's
// worker thread, whose end reaches the application as a queued event.
class FlowDialogManager : public DialogManager {
public:
    using DialogManager::DialogManager;
    ~FlowDialogManager() override { stopWork(); }
    bool startOperationDialog(DialogPosition position, const char* name) override {
        const int type = operationDialogType(name);
        return type >= 0 && beginOperation(position, type);
    }
    int runOperation(int) override {
        workerThread = !wxIsMainThread();
        ui()->beginProgress();
        for (int step = 0; step <= 10; ++step) {
            ui()->keepAlive();  // a worker: never yields
            ui()->processEvents();
            ui()->setProgress(step * 10);
            ui()->addDetail(("Create file" + std::to_string(step) + ".dat").c_str(), false);
        }
        ui()->endProgress();
        ui()->addDetail(nullptr, true);
        ui()->setStatus("Installation complete");
        return 0;
    }
    std::atomic<bool> workerThread{false};
};

// Everything the run saw, checked after the toolkit has ended.
struct Observed {
    bool splashShown = false;
    wxSize splashSize;
    bool splashGoneWithWindow = false;
    bool windowShown = false;
    wxSize clientSize;
    bool operationFinished = false;
    int gauge = -1;
    std::string status;
    std::string details;
    bool timedOut = false;
};

struct FlowRun {
    WxGUI* ui;
    FlowDialogManager* manager;
    Installer* installer;
    Observed* seen;
    std::vector<uint8_t> picture;
    wxTimer* poll = nullptr;
    int polls = 0;
};
FlowRun* currentRun = nullptr;

// Looks at the window until the operation's end shows (its events may
// arrive in any order with the completion event), then ends the run.
void checkWindow() {
    FlowRun& run = *currentRun;
    auto* window = static_cast<TestMainWindow*>(run.ui->mainWindow());
    if (window && !run.seen->windowShown) {
        run.seen->windowShown = window->IsShown();
        run.seen->clientSize = window->GetClientSize();
        run.seen->splashGoneWithWindow = run.ui->splashScreen() == nullptr;
    }
    const bool done = window && window->gauge->GetValue() == 100 &&
                      window->status->GetLabel() == "Installation complete" &&
                      window->details->GetValue().Contains("Create file10.dat") &&
                      run.installer->getInstallerState() == 0;
    if (!done && ++run.polls < 1000) return;
    run.poll->Stop();
    run.seen->timedOut = !done;
    if (window) {
        run.seen->operationFinished = run.installer->getInstallerState() == 0;
        run.seen->gauge = window->gauge->GetValue();
        run.seen->status = window->status->GetLabel().utf8_string();
        run.seen->details = window->details->GetValue().utf8_string();
        window->Close(true);
    }
    run.ui->exitUI();
}

// The installation callback as start-up runs it: show the splash screen,
// then start the dialog manager, whose initialisation runs on its worker.
int installationCallback(StartupContext*) {
    FlowRun& run = *currentRun;
    ImageData image;
    image.bytes = run.picture.data();
    image.size = int64_t(run.picture.size());
    run.ui->showSplashScreen(&image, 400, 300);
    if (SplashScreen* splash = run.ui->splashScreen()) {
        run.seen->splashShown = splash->IsShown();
        run.seen->splashSize = splash->GetClientSize();
    }
    run.poll = new wxTimer();
    run.poll->Bind(wxEVT_TIMER, [](wxTimerEvent&) { checkWindow(); });
    run.poll->Start(20);
    ErrorChain err;
    run.manager->start(err);
    const int code = err.code();
    ErrorChain::release(err);
    return code;
}

const char* kDescription =
    "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc><Dialogs>"
    "<CopyProgress/><Finish Special=\"Finish\"/></Dialogs><DefValues/></NordaGroupInstallation>";

}  // namespace

TEST(FrontEndFlow, SplashThenWindowThenWorkerProgressThroughTheDialogManager) {
    REQUIRE_DISPLAY();
    TempState state;
    installer_test::RecordingInstaller installer;
    package_test::TempDir dir;
    dialog_test::bindPackage(installer, dir, kDescription);
    installer_test::RecordingConsole log;
    WxGUI ui(0);
    FlowDialogManager manager(&installer, &ui, &log);
    ui.setInstaller(&installer);
    ui.setDialogManager(&manager);
    // Bound to the application's queued events, not the manager's own queue.
    EXPECT_NE(manager.eventSink(), &manager.eventQueue());
    ui.setMainWindowFactory([](WxGUI& gui, const wxString& title, const wxSize& size, long style) -> wxFrame* {
        return new TestMainWindow(gui, title, size, style);
    });
    Observed seen;
    FlowRun run{&ui, &manager, &installer, &seen, splashPicture()};
    currentRun = &run;

    const int result = ui.run(installationCallback, nullptr, &manager);
    delete run.poll;
    currentRun = nullptr;

    EXPECT_EQ(result, 0);
    EXPECT_FALSE(seen.timedOut);
    EXPECT_TRUE(seen.splashShown);
    // The picture fits its 400 x 300 box at the measured scale.
    const wxImage fitted = createScaledImage(wxImage(240, 120), 400, 300);
    EXPECT_EQ(seen.splashSize, fitted.GetSize());
    EXPECT_TRUE(seen.splashGoneWithWindow);
    EXPECT_TRUE(seen.windowShown);
    EXPECT_EQ(seen.clientSize, wxSize(int(760 * uiScale()), int(520 * uiScale())));
    EXPECT_TRUE(manager.workerThread.load());
    EXPECT_TRUE(seen.operationFinished);
    EXPECT_FALSE(manager.hasOperationFailed());
    EXPECT_EQ(seen.gauge, 100);
    EXPECT_EQ(seen.status, "Installation complete");
    std::string expected;
    for (int step = 0; step <= 10; ++step) expected += "Create file" + std::to_string(step) + ".dat\n";
    EXPECT_EQ(seen.details, expected);
    EXPECT_TRUE(log.contains("Starting installation UI")) << "the initialisation's event reached runUI";
    EXPECT_EQ(ui.mainWindow(), nullptr);
    EXPECT_EQ(ui.splashScreen(), nullptr);
    // After the toolkit ended, the manager's events go to its own queue.
    EXPECT_EQ(manager.eventSink(), &manager.eventQueue());
}

namespace {
DialogManager* failingManager = nullptr;
wxTimer* failingWatchdog = nullptr;
bool failingTimedOut = false;

int startFailingInitialisation(StartupContext*) {
    failingWatchdog = new wxTimer();
    failingWatchdog->Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        failingTimedOut = true;
        if (wxTheApp) wxTheApp->ExitMainLoop();
    });
    failingWatchdog->StartOnce(20000);
    ErrorChain err;
    failingManager->start(err);
    const int code = err.code();
    ErrorChain::release(err);
    return code;
}
}  // namespace

// The initialisation fails on the worker (the description has no dialogs):
// no window is made, the person sees why in an error box, and the run ends
// with -1, not with the toolkit's 0 for a loop that ended.
TEST(FrontEndFlow, FailedInitialisationIsShownAndEndsTheRunWithMinusOne) {
    REQUIRE_DISPLAY();
    TempState state;
    installer_test::RecordingInstaller installer;
    package_test::TempDir dir;
    dialog_test::bindPackage(installer, dir, "<NordaGroupInstallation><ProductDesc/></NordaGroupInstallation>");
    installer_test::RecordingConsole log;
    RecordingMessageBox box;
    WxGUI ui(0);
    FlowDialogManager manager(&installer, &ui, &log);
    ui.setInstaller(&installer);
    failingManager = &manager;
    failingTimedOut = false;

    const int result = ui.run(startFailingInitialisation, nullptr, &manager);
    delete failingWatchdog;
    failingWatchdog = nullptr;
    failingManager = nullptr;

    EXPECT_FALSE(failingTimedOut);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(log.contains("Failed to initialize the installer")) << "the event reached runUI";
    ASSERT_EQ(box.boxes.size(), 1u);
    EXPECT_EQ(box.boxes[0].text, "Exctacting information for installation failed.");
    EXPECT_EQ(box.boxes[0].style, wxOK | wxICON_ERROR);
    EXPECT_EQ(ui.mainWindow(), nullptr);
}
