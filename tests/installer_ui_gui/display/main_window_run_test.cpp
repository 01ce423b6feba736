// The real main window in a whole run: an installer read from a small
// package whose description has a colour theme, the dialog manager's
// initialisation on its worker, and the window the front end makes by
// itself (no factory): its page size, theme colour, and the run's exit
// code when the window is closed after a failed operation.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/timer.h>

#include "display_support.h"
#include "installer/core/dialog_manager.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/ui_scale.h"
#include "tests/installer_core/dialog_test_support.h"
#include "tests/platform/temp_state.h"

namespace {

struct RunSeen {
    bool isMainFrame = false;
    wxSize pageSize;
    wxColour panelBackground;
    int polls = 0;
};

struct WindowRun {
    WxGUI* ui;
    DialogManager* manager;
    RunSeen* seen;
    wxTimer* poll = nullptr;
};
WindowRun* currentRun = nullptr;

void lookAtWindow() {
    WindowRun& run = *currentRun;
    auto* frame = dynamic_cast<MainFrame*>(run.ui->mainWindow());
    if (!frame || !frame->IsShown()) {
        if (++run.seen->polls > 500) {
            run.poll->Stop();
            run.ui->exitUI();
        }
        return;
    }
    run.poll->Stop();
    run.seen->isMainFrame = true;
    int width = 0, height = 0;
    frame->getPageSize(width, height);
    run.seen->pageSize = wxSize(width, height);
    run.seen->panelBackground = frame->panel()->GetBackgroundColour();
    // An operation of this run failed; the window then ends by its close
    // box, which cannot be refused here.
    run.manager->recordOperationResult(-1);
    frame->Close(true);
}

int startRun(StartupContext*) {
    WindowRun& run = *currentRun;
    run.poll = new wxTimer();
    run.poll->Bind(wxEVT_TIMER, [](wxTimerEvent&) { lookAtWindow(); });
    run.poll->Start(20);
    ErrorChain err;
    run.manager->start(err);
    const int code = err.code();
    ErrorChain::release(err);
    return code;
}

const char* kDescription =
    "<NordaGroupInstallation><ProductDesc><Title>Themed Setup</Title><Fullname>Themed</Fullname></ProductDesc>"
    "<ColourTheme><DialogBackground>203040</DialogBackground><ActiveText>F0F0F0</ActiveText></ColourTheme>"
    "<Dialogs><Welcome/><Finish Special=\"Finish\"/></Dialogs><DefValues/></NordaGroupInstallation>";

}  // namespace

TEST(MainWindowRun, TheFrontEndMakesTheThemedWindowAndAFailedRunNeverEndsWithZero) {
    REQUIRE_DISPLAY();
    TempState state;
    resetRememberedPageSize();
    installer_test::RecordingInstaller installer;
    package_test::TempDir dir;
    dialog_test::bindPackage(installer, dir, kDescription);
    installer_test::RecordingConsole log;
    WxGUI ui(0);
    DialogManager manager(&installer, &ui, &log);
    ui.setInstaller(&installer);
    ui.setDialogManager(&manager);
    RunSeen seen;
    WindowRun run{&ui, &manager, &seen};
    currentRun = &run;
    const int result = ui.run(startRun, nullptr, &manager);
    delete run.poll;
    currentRun = nullptr;

    EXPECT_TRUE(seen.isMainFrame);
    EXPECT_EQ(seen.pageSize, wxSize(int(760 * uiScale()), int(520 * uiScale())));
    EXPECT_EQ(seen.panelBackground, wxColour(0x20, 0x30, 0x40));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ui.mainWindow(), nullptr);
}
