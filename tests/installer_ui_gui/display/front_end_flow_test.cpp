// The graphical front end under a display: it starts the toolkit, shows the
// splash screen, the main window replaces it, and a worker thread's
// progress, status and detail lines reach the window through queued
// events while the worker never touches a window.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/timer.h>

#include "../gui_fakes.h"
#include "../image_fixtures.h"
#include "common/thread_manager.h"
#include "display_support.h"
#include "installer/ui/gui/image_scaling.h"
#include "installer/ui/gui/splash_screen.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// A 240 x 120 picture: a horizontal blue-to-orange ramp.
std::vector<uint8_t> splashPicture() {
    image_fixtures::PngSpec spec;
    spec.width = 240;
    spec.height = 120;
    for (int y = 0; y < spec.height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < spec.width; ++x) row.insert(row.end(), {uint8_t(x), uint8_t(80 + y / 2), uint8_t(255 - x)});
        spec.rows.push_back(row);
    }
    return image_fixtures::makePng(spec);
}

// The work of an operation: progress in steps, a detail line per step, the
// final status, then the completion event.
class CopyFiles : public TUtils::ThreadProcedure {
public:
    explicit CopyFiles(WxGUI& ui) : ui_(ui) {}
    void run(void*) override {
        ui_.beginProgress();
        for (int step = 0; step <= 10; ++step) {
            ui_.keepAlive();  // a worker: never yields
            ui_.processEvents();
            ui_.setProgress(step * 10);
            ui_.addDetail(("Create file" + std::to_string(step) + ".dat").c_str(), false);
        }
        ui_.endProgress();
        ui_.addDetail(nullptr, true);
        ui_.setStatus("Installation complete");
        queueOperationDone();
    }
    const char* name() override { return "copy files"; }

private:
    WxGUI& ui_;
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

// The dialog manager's part: start the UI after the initialisation, run the
// operation on a pool thread, end the loop once the window shows its end.
class Sequence : public GuiDialogSequence {
public:
    Sequence(WxGUI& ui, Observed& seen) : ui_(ui), seen_(seen), work_(ui) {}
    ~Sequence() override {
        delete poll_;
        delete threads_;
    }

    ErrorChain& runUI(ErrorChain& err) override {
        ui_.startUI();
        auto* window = static_cast<TestMainWindow*>(ui_.mainWindow());
        seen_.splashGoneWithWindow = ui_.splashScreen() == nullptr;
        seen_.windowShown = window && window->IsShown();
        if (window) seen_.clientSize = window->GetClientSize();
        threads_ = TUtils::createThreadManager();
        threads_->startProcedure(&work_, nullptr);
        return err;
    }
    void operationFinished() override {
        seen_.operationFinished = true;
        // Events of the window may still be queued: look at it until it
        // shows the end.
        // (Timers exist only while the toolkit runs.)
        poll_ = new wxTimer();
        poll_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { check(); });
        poll_->Start(20);
    }
    void showFirstDialog() override {}

    void check() {
        auto* window = static_cast<TestMainWindow*>(ui_.mainWindow());
        if (!window) return;
        const bool done = window->gauge->GetValue() == 100 && window->status->GetLabel() == "Installation complete" &&
                          window->details->GetValue().Contains("Create file10.dat");
        if (!done && ++polls_ < 250) return;
        poll_->Stop();
        seen_.gauge = window->gauge->GetValue();
        seen_.status = window->status->GetLabel().utf8_string();
        seen_.details = window->details->GetValue().utf8_string();
        // Ending the pool waits on the main thread, pumping the toolkit.
        threads_->terminateThreads(false);
        window->Close(true);
        ui_.exitUI();
    }

private:
    WxGUI& ui_;
    Observed& seen_;
    CopyFiles work_;
    TUtils::WinThreadManager* threads_ = nullptr;
    wxTimer* poll_ = nullptr;
    int polls_ = 0;
};

struct FlowRun {
    WxGUI* ui;
    Observed* seen;
    std::vector<uint8_t> picture;
    wxTimer* watchdog;
};
FlowRun* currentRun = nullptr;

// The installation callback: show the splash screen, then let "the
// initialisation" end with its queued event.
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
    queueInitialisationDone();
    // A run that hangs ends the loop instead of the test.
    run.watchdog = new wxTimer();
    run.watchdog->Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        currentRun->seen->timedOut = true;
        currentRun->ui->exitUI();
    });
    run.watchdog->StartOnce(20000);
    return 0;
}

}  // namespace

TEST(FrontEndFlow, SplashThenWindowThenWorkerProgress) {
    REQUIRE_DISPLAY();
    FakeInstaller installer;
    WxGUI ui(0);
    Observed seen;
    Sequence sequence(ui, seen);
    ui.setInstaller(&installer);
    ui.setDialogSequence(&sequence);
    ui.setMainWindowFactory([](WxGUI& gui, const wxString& title, const wxSize& size, long style) -> wxFrame* {
        return new TestMainWindow(gui, title, size, style);
    });
    FlowRun run{&ui, &seen, splashPicture(), nullptr};
    currentRun = &run;

    const int result = ui.run(installationCallback, nullptr, nullptr);
    delete run.watchdog;
    currentRun = nullptr;

    EXPECT_EQ(result, 0);
    EXPECT_FALSE(seen.timedOut);
    EXPECT_TRUE(seen.splashShown);
    // The picture fits its 400 x 300 box at the measured scale.
    const wxImage fitted = createScaledImage(wxImage(240, 120), 400, 300);
    EXPECT_EQ(seen.splashSize, fitted.GetSize());
    EXPECT_TRUE(seen.splashGoneWithWindow);
    EXPECT_TRUE(seen.windowShown);
    EXPECT_EQ(seen.clientSize, wxSize(int(480 * uiScale()), int(320 * uiScale())));
    EXPECT_TRUE(seen.operationFinished);
    EXPECT_EQ(seen.gauge, 100);
    EXPECT_EQ(seen.status, "Installation complete");
    std::string expected;
    for (int step = 0; step <= 10; ++step) expected += "Create file" + std::to_string(step) + ".dat\n";
    EXPECT_EQ(seen.details, expected);
    EXPECT_EQ(ui.mainWindow(), nullptr);
    EXPECT_EQ(ui.splashScreen(), nullptr);
}
