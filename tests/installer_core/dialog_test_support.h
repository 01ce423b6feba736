// Doubles for the dialog tests: a front end that also records task states
// and can drive the dialogs like the console dialogue, a dialog manager
// whose operation dialogs and window actions are observable, a blocking
// condition answering what the test says, and a fixture holding the three.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/core/dialog_manager.h"
#include "installer/core/installer.h"
#include "package_test_support.h"
#include "platform/threads.h"
#include "recording_installer.h"
#include "recording_ui.h"
#include "variable_test_support.h"

namespace dialog_test {

class DialogUI : public RecordingUI {
public:
    int setTaskState(const char* name, const char* label, int state) override {
        journal->calls.push_back(std::string("task ") + name + " '" + label + "' " + std::to_string(state));
        return 0;
    }
    // Like the console dialogue: show the first dialog, then go on until
    // the sequence is finished or cancelled; while an operation runs on
    // the worker, wait for its event and hand it back.
    int startUI() override {
        journal->calls.push_back("startUI");
        if (!drive) return 0;
        DialogManager* manager = getDialogManager();
        manager->showFirstDialog();
        for (int i = 0; i < 50 && !manager->isFinished() && !manager->isCancelled(); ++i) {
            if (manager->installer()->getInstallerState() == InstallerState::Running) {
                int eventId = 0;
                if (!manager->eventQueue().waitAndTake(eventId, 10000)) break;
                manager->handleEvent(eventId);
                continue;
            }
            if (manager->nextDialog(1) < 0) break;
        }
        return 0;
    }
    // A threaded front end's main loop: the initialisation's event starts
    // the dialogue.
    int run(StartupRunCallback callback, StartupContext* context, DialogManager* manager) override {
        ++journal->runCount;
        const int result = callback(context);
        if (journal->threaded && manager) {
            int eventId = 0;
            while (manager->eventQueue().waitAndTake(eventId, 10000)) {
                manager->handleEvent(eventId);
                if (eventId == kDialogEventRunUI) break;
            }
        }
        return journal->exitCodeSet ? journal->exitCode : result;
    }
    bool drive = false;
};

// Operation dialogs start their operation through the manager's machinery;
// the operation itself is what the test gives.
class TestDialogManager : public DialogManager {
public:
    using DialogManager::DialogManager;
    ~TestDialogManager() override { stopWork(); }

    bool startOperationDialog(DialogPosition position, const char* name) override {
        entered.push_back(name ? name : "");
        const int type = operationDialogType(name);
        if (type < 0) return false;
        return beginOperation(position, type);
    }
    int runOperation(int type) override {
        operationsRun.fetch_add(1);
        lastType.store(type);
        if (gate) gate->wait(platform::kInfinite);
        return operationResult.load();
    }
    void performUIAction(const char* action) override { uiActions.push_back(action ? action : "<null>"); }

    std::vector<std::string> entered;
    std::vector<std::string> uiActions;
    std::atomic<int> operationsRun{0};
    std::atomic<int> lastType{-1};
    std::atomic<int> operationResult{0};
    // When set, operations wait for it.
    platform::Event* gate = nullptr;
};

class FlagCondition : public DlgCondition {
public:
    int check(Installer*, InstallerUI*) override {
        ++checks;
        return answer;
    }
    int answer = 1;
    int checks = 0;
};

// Binds the installer to a package in `dir` whose description is `xml`, as
// start-up does before the dialog manager starts.
inline void bindPackage(Installer& installer, const package_test::TempDir& dir, const std::string& xml) {
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", package_test::text(xml)));
    const std::string path = package_test::writePackage(dir, "setup.bin", layout);
    ErrorChain err;
    installer.init(err, path.c_str(), 0, 0);
    ASSERT_FALSE(err) << err.toString().c_str();
}

struct DialogFixture {
    installer_test::RecordingInstaller installer;
    DialogUI ui;
    CapturingConsole log;
    std::unique_ptr<TestDialogManager> manager;

    DialogFixture() {
        manager = std::make_unique<TestDialogManager>(&installer, &ui, &log);
        ui.setDialogManager(manager.get());
    }

    // Loads the description and reads its dialogs and control variables.
    void load(const std::string& xml) {
        installer.load(xml.c_str());
        ASSERT_EQ(installer.readDialogs(false), 0);
        installer.readControlVariableNames();
    }

    FlagCondition* attach(int dialog, int subDialog = -1) {
        auto* condition = new FlagCondition;
        installer.getDialog(dialog, subDialog)->condition = SharedPtr<DlgCondition>(condition);
        return condition;
    }

    std::string where() {
        const DialogPosition* p = manager->getCurrentPosition();
        DialogDescriptor* d = installer.getDialog(p->dialog, p->subDialog);
        return std::string(d ? d->name : "?") + " (" + std::to_string(p->dialog) + "," +
               std::to_string(p->subDialog) + ")";
    }

    std::string value(const char* name) {
        char buffer[1560] = {};
        installer.variables.getValue(name, buffer, sizeof buffer);
        return buffer;
    }

    int count(const std::string& call) {
        int n = 0;
        for (const std::string& c : ui.journal->calls)
            if (c == call) ++n;
        return n;
    }

    bool called(const std::string& prefix) {
        for (const std::string& c : ui.journal->calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

}  // namespace dialog_test
