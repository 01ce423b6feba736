// The failure that stays, end to end: start-up runs the dialogs through
// the dialog manager and a front end that drives them like the console
// dialogue; a failed installation ends the process with -1 (255).
#include <gtest/gtest.h>

#include "dialog_test_support.h"
#include "startup_fakes.h"

namespace {

const char* kDescription =
    "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc><Dialogs>"
    "<Welcome/><CopyProgress Special=\"AutoNext\"/><Summary/><Finish Special=\"Finish\"/>"
    "</Dialogs><DefValues/></NordaGroupInstallation>";

struct RunSeen {
    int exitCode = 0;
    int operations = -1;
    bool finished = false;
    bool failed = false;
};

// Notes what it did just before start-up deletes it.
class WatchedManager : public dialog_test::TestDialogManager {
public:
    WatchedManager(Installer* installer, InstallerUI* ui, PConsole* log, RunSeen* run)
        : TestDialogManager(installer, ui, log), run_(run) {}
    ~WatchedManager() override {
        run_->operations = operationsRun.load();
        run_->finished = isFinished() != 0;
        run_->failed = hasOperationFailed();
    }

private:
    RunSeen* run_;
};

RunSeen runInstallation(int operationResult, bool threaded) {
    StartupHarness h;
    h.ui->threaded = threaded;
    h.ui->graphical = threaded ? 1 : 0;
    // The installer the dialog manager initialises, bound to its package as
    // start-up binds it.
    installer_test::RecordingInstaller installer;
    package_test::TempDir dir;
    dialog_test::bindPackage(installer, dir, kDescription);
    RunSeen run;
    h.services.createFrontEnd = [&h](const FrontEndRequest&, StartupInstaller&) -> StartupFrontEnd* {
        auto* front = new dialog_test::DialogUI();
        front->journal = h.ui;
        front->drive = true;
        return front;
    };
    h.services.createDialogManager = [&](StartupInstaller&, StartupFrontEnd& ui,
                                         PFileConsole& console) -> StartupDialogManager* {
        auto* manager = new WatchedManager(&installer, &ui, &console, &run);
        manager->operationResult.store(operationResult);
        return manager;
    };
    run.exitCode = h.run({"-gui=0", "-auto", "-bin=pkg.bin"});
    return run;
}

}  // namespace

TEST(DialogStartup, AFailedInstallationEndsTheRunWithMinusOne) {
    struct Case {
        int operationResult;
        bool threaded;  // initialisation and operation on the worker, events handed back
        int exitCode;
    } cases[] = {{0, false, 0}, {2, false, -1}, {-3, false, -1}, {0, true, 0}, {2, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.operationResult) + (c.threaded ? " threaded" : ""));
        const RunSeen run = runInstallation(c.operationResult, c.threaded);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.operationResult;
        EXPECT_EQ(processExitStatus(run.exitCode), c.exitCode == 0 ? 0 : 255);
        EXPECT_EQ(run.operations, 1);
        EXPECT_TRUE(run.finished);  // the later dialogs ran to the end
        EXPECT_EQ(run.failed, c.operationResult != 0);
    }
}
