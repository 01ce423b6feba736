// The dialog manager against the recording front end: moving forward and
// back under dialog conditions and blocking conditions, sub-dialogs and
// their tasks, busy states, the trigger moments, operations on the caller's
// thread and on the worker with their events, and the failure that stays.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "dialog_test_support.h"
#include "installer/core/dialog_conditions.h"

using namespace dialog_test;

namespace {

// The expected positions count in this order: A 0, B 1, C 2, D 3, Steps 4 with T1 to T3 as 0 to 2,
// E 5 with E1 and E2, Last 6. A dialog without sub-dialogs has -1 as its second number. The
// EnableCondition of T3 concerns its task only: the sub-dialog T3 is reached although T3_ON is not
// set.
const char* kSequence =
    "<NordaGroupInstallation><Dialogs>"
    "<A/>"
    "<B Condition=\"'[SHOW_B]'=='1'\"/>"
    "<C Special=\"AutoNext\"/>"
    "<D/>"
    "<Steps Special=\"HasSubDialogs\"><TaskList>"
    "<T1 CurrentLabel=\"one\" FinishLabel=\"one done\"/><T2 CurrentLabel=\"two\" UnreachedLabel=\"two later\"/>"
    "<T3 CurrentLabel=\"three\" EnableCondition=\"'[T3_ON]'=='1'\"/></TaskList>"
    "<SubDialogs><T1/><T2 Condition=\"'[SHOW_T2]'=='1'\"/><T3/></SubDialogs></Steps>"
    "<E Condition=\"'[SHOW_E]'=='1'\" Special=\"HasSubDialogs\"><SubDialogs><E1/><E2/></SubDialogs></E>"
    "<Last Special=\"Finish\"/>"
    "</Dialogs><InstallerControlVariables><DlgCondition>DLG</DlgCondition>"
    "<InstallError>INSTALL_ERROR</InstallError><UninstallError>UNINSTALL_ERROR</UninstallError>"
    "</InstallerControlVariables><DefValues/></NordaGroupInstallation>";

// Runs "next", "back", "next2" ... from the first dialog.
void runScript(DialogFixture& f, const std::string& script) {
    f.manager->showFirstDialog();
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        // rfind with position 0 is a prefix test. Digits after the four letters become the step
        // count of a single call, so "next2" is nextDialog(2) and not two calls, while a bare
        // "next" or "back" moves by 1.
        if (word.rfind("next", 0) == 0)
            f.manager->nextDialog(word.size() > 4 ? std::stoi(word.substr(4)) : 1);
        else if (word.rfind("back", 0) == 0)
            f.manager->previousDialog(word.size() > 4 ? std::stoi(word.substr(4)) : 1);
    }
}

}  // namespace

TEST(DialogNavigation, MovesUnderDialogAndSubDialogConditions) {
    struct Case {
        const char* setup;  // variables set to "1"
        const char* script;
        const char* at;
        bool finished;
    } cases[] = {
        {"", "", "A (0,-1)", false},
        {"", "next", "D (3,-1)", false},          // B hidden, C moves on by itself
        {"SHOW_B", "next", "B (1,-1)", false},
        {"SHOW_B", "next next", "D (3,-1)", false},
        {"", "next next", "T1 (4,0)", false},
        {"", "next next next", "T3 (4,2)", false},  // T2 hidden
        {"SHOW_T2", "next next next", "T2 (4,1)", false},
        {"", "next next next back", "T1 (4,0)", false},
        {"", "next next back", "D (3,-1)", false},
        {"", "next next back back", "C (2,-1)", false},  // back does not move on by itself
        {"", "next next next next", "Last (6,-1)", false},  // E passed over whole
        {"SHOW_E", "next next next next", "E1 (5,0)", false},
        {"SHOW_E", "next next next next next next", "Last (6,-1)", false},
        {"SHOW_E", "next next next next back", "T3 (4,2)", false},
        {"", "next next next next back", "T3 (4,2)", false},  // E passed over backwards too
        {"", "next next next next next", "Last (6,-1)", true},
        {"", "next2", "T1 (4,0)", false},
        {"", "next next next back2", "D (3,-1)", false},
    };
    for (const Case& c : cases) {
        // Both kinds of front end must end at the same place. With nothing set, "next next next
        // back2" goes from A to D, T1 and T3, and then two steps back over T1 to D, because the
        // hidden T2 does not use up a step.
        for (bool threaded : {false, true}) {
            DialogFixture f;
            f.ui.journal->threaded = threaded;
            f.load(kSequence);
            std::istringstream names(c.setup);
            std::string name;
            while (names >> name) f.installer.variables.set(name.c_str(), "1", nullptr, 0, nullptr);
            runScript(f, c.script);
            EXPECT_EQ(f.where(), c.at) << c.setup << " / " << c.script;
            // Reaching Last does not finish the run. It takes one more "next" from there, which
            // sets the flag and leaves the position as it was.
            EXPECT_EQ(f.manager->isFinished() != 0, c.finished) << c.setup << " / " << c.script;
            EXPECT_FALSE(f.manager->hasOperationFailed()) << c.script;
        }
    }
}

TEST(DialogNavigation, PassingTheEndsEndsTheRunAsFailed) {
    struct Case {
        const char* xml;
        const char* script;
        const char* message;
    } cases[] = {
        {"<NordaGroupInstallation><Dialogs><A/></Dialogs><DefValues/></NordaGroupInstallation>", "back",
         "ERROR: Bad dialog back shifting. Current dialog: 0, current subdialog: -1"},
        {"<NordaGroupInstallation><Dialogs><A/><B/></Dialogs><DefValues/></NordaGroupInstallation>", "next next",
         "ERROR: Bad dialog next shifting. Current dialogs: (1, -1) - Next dialogs: (2, 0)"},
    };
    // The message shows the arithmetic: with two dialogs the last index is 1, so the second "next"
    // goes from (1, -1) to (2, 0), which does not exist. In the first case dialog 0 has nothing
    // before it.
    for (const Case& c : cases) {
        DialogFixture f;
        f.load(c.xml);
        runScript(f, c.script);
        EXPECT_TRUE(f.manager->isFinished()) << c.script;
        EXPECT_EQ(f.manager->getOperationResult(), 1);
        EXPECT_TRUE(f.manager->hasOperationFailed());
        EXPECT_TRUE(f.log.contains(c.message)) << c.message;
    }
}

TEST(DialogNavigation, TasksFollowTheSubDialogs) {
    DialogFixture f;
    f.load(kSequence);
    runScript(f, "next next");
    // The two moves so far led over D to T1. Clearing the journal here leaves only the calls of
    // the move under test.
    f.ui.journal->calls.clear();
    f.manager->nextDialog(1);  // T1 -> T3, T2 hidden
    // The last number is the task state: 0 not reached, 1 current, 2 finished, 3 failed, 4
    // inactive. The label follows the state, and CurrentLabel stands in where the task has no
    // label of its own for it, as T3 shows.
    EXPECT_TRUE(f.called("task T1 'one done' 2"));
    EXPECT_TRUE(f.called("task T3 'three' 1"));
    EXPECT_EQ(f.installer.getTask(4, 0)->state, 2);
    f.ui.journal->calls.clear();
    f.manager->previousDialog(1);  // back to T1: T3 and T2 are not started again
    EXPECT_TRUE(f.called("task T3 'three' 4"));  // shown inactive: its enable condition is false
    EXPECT_TRUE(f.called("task T2 'two later' 0"));
    EXPECT_TRUE(f.called("task T1 'one' 1"));
    // State 4 exists only on the screen. The stored state stays 0, so the refresh below can show
    // T3 as 0 once T3_ON is set.
    EXPECT_EQ(f.installer.getTask(4, 2)->state, 0);  // stored as not started
    EXPECT_EQ(f.installer.getTask(4, 1)->state, 0);

    // The refresh re-evaluates the enable conditions of the tasks ahead.
    f.installer.variables.set("T3_ON", "1", nullptr, 0, nullptr);
    f.ui.journal->calls.clear();
    f.manager->updateTaskStates();
    // The whole list is compared: T2 is ahead of the user too, but it has no EnableCondition and
    // so gets no call.
    EXPECT_EQ(f.ui.journal->calls, std::vector<std::string>{"task T3 'three' 0"});
}

TEST(DialogNavigation, AFailedOperationFinishesItsTaskBadly) {
    DialogFixture f;
    f.load("<NordaGroupInstallation><Dialogs><Steps Special=\"HasSubDialogs\"><TaskList>"
           "<CopyProgress CurrentLabel=\"copying\"/><T2/></TaskList><SubDialogs><CopyProgress/><T2/></SubDialogs>"
           "</Steps>"
           "</Dialogs><DefValues/></NordaGroupInstallation>");
    // The result has to be stored before the first dialog is shown, because that dialog opens on
    // the CopyProgress sub-dialog and runs the operation at once.
    f.manager->operationResult.store(5);
    f.manager->showFirstDialog();
    EXPECT_EQ(f.manager->getOperationResult(), 5);
    f.manager->nextDialog(1);
    // Leaving the sub-dialog closes its task with 3 instead of 2, since the operation returned 5.
    // With no other label given, the text stays "copying".
    EXPECT_TRUE(f.called("task CopyProgress 'copying' 3"));
    EXPECT_EQ(f.installer.getTask(0, 0)->state, 3);
}

TEST(DialogNavigation, BlockingConditions) {
    // The indices are A 0, Apps 1, Weak 2, Usb 3 and Z 4. The XML carries no blocking conditions;
    // f.attach(index) adds one to a dialog, and its answer and its number of checks are then in
    // the hands of the test. A dialog without one is an ordinary stop.
    const char* xml =
        "<NordaGroupInstallation><Dialogs><A/><Apps/><Weak Special=\"WeakCondition\"/><Usb/><Z/></Dialogs>"
        "<InstallerControlVariables><DlgCondition>DLG</DlgCondition></InstallerControlVariables>"
        "<DefValues/></NordaGroupInstallation>";
    {
        // Entering a dialog whose condition passes goes past it.
        DialogFixture f;
        f.load(xml);
        FlagCondition* apps = f.attach(1);
        f.manager->showFirstDialog();
        f.manager->nextDialog(1);
        EXPECT_EQ(f.where(), "Weak (2,-1)");
        // Passing over the dialog asks its condition exactly once.
        EXPECT_EQ(apps->checks, 1);
    }
    {
        // One whose condition fails stops there; leaving it while it still
        // fails re-enters it and refuses the move.
        DialogFixture f;
        f.load(xml);
        FlagCondition* apps = f.attach(1);
        apps->answer = 0;
        f.manager->showFirstDialog();
        f.manager->nextDialog(1);
        EXPECT_EQ(f.where(), "Apps (1,-1)");
        // Showing Apps has already been counted, so the refused move is measured as a difference
        // of one.
        const int shown = f.count("showDialog 1");
        // A refused move returns -1 and a completed one 0. The refusal shows the same dialog again
        // instead of leaving it untouched.
        EXPECT_EQ(f.manager->nextDialog(1), -1);
        EXPECT_EQ(f.where(), "Apps (1,-1)");
        EXPECT_EQ(f.count("showDialog 1"), shown + 1);
        EXPECT_EQ(f.manager->checkDialogCondition(), 0);
        // Each check also writes its result to the variable named by DlgCondition, here DLG.
        // Changing the answer below does not alter DLG by itself; that takes the next call of
        // checkDialogCondition.
        EXPECT_EQ(f.value("DLG"), "0");
        apps->answer = 1;
        EXPECT_EQ(f.manager->checkDialogCondition(), 1);
        EXPECT_EQ(f.value("DLG"), "1");
        EXPECT_EQ(f.manager->nextDialog(1), 0);
        EXPECT_EQ(f.where(), "Weak (2,-1)");
        EXPECT_EQ(f.manager->checkDialogCondition(), 2);  // no condition
    }
    {
        // A weak condition does not hold the user.
        DialogFixture f;
        f.load(xml);
        FlagCondition* weak = f.attach(2);
        // The failing answer is what makes the walk stop at Weak at all, as a passing one would
        // carry it further. Leaving is then allowed although the answer is still 0, unlike at
        // Apps.
        weak->answer = 0;
        f.manager->showFirstDialog();
        f.manager->nextDialog(2);
        EXPECT_EQ(f.where(), "Weak (2,-1)");
        EXPECT_EQ(f.manager->nextDialog(1), 0);
        EXPECT_EQ(f.where(), "Usb (3,-1)");
    }
    {
        // Moving back checks nothing.
        DialogFixture f;
        f.load(xml);
        FlagCondition* apps = f.attach(1);
        apps->answer = 0;
        f.manager->showFirstDialog();
        // Three steps from A would lead to Usb, but a move of several steps ends at the first
        // dialog whose condition fails.
        f.manager->nextDialog(3);
        EXPECT_EQ(f.where(), "Apps (1,-1)");
        // The forward move has already asked the condition, so the count is kept here and must be
        // the same after the way back.
        const int checks = apps->checks;
        f.manager->previousDialog(1);
        EXPECT_EQ(f.where(), "A (0,-1)");
        EXPECT_EQ(apps->checks, checks);
    }
}

TEST(DialogNavigation, FinishStopsTheSequence) {
    DialogFixture f;
    f.load("<NordaGroupInstallation><Dialogs><Done Special=\"Finish\"/><Never/></Dialogs><DefValues/></NordaGroupInstallation>");
    f.manager->showFirstDialog();
    // Moving on from a Finish dialog counts as a successful move, so the result is 0 although the
    // position stays and the dialog behind it is not entered.
    EXPECT_EQ(f.manager->nextDialog(1), 0);
    EXPECT_TRUE(f.manager->isFinished());
    EXPECT_EQ(f.where(), "Done (0,-1)");
    EXPECT_FALSE(f.manager->hasOperationFailed());
}

TEST(DialogNavigation, AutoConditionDecidesWhetherToMoveOn) {
    struct Case {
        const char* autoCondition;
        const char* at;
    } cases[] = {{"", "Z (2,-1)"}, {"'[GO]'=='1'", "Auto (1,-1)"}, {"'[GO]'=='0'", "Z (2,-1)"}, {"((", "Z (2,-1)"}};
    for (const Case& c : cases) {
        DialogFixture f;
        f.load(std::string("<NordaGroupInstallation><Dialogs><A/><Auto Special=\"AutoNext\" AutoCondition=\"") +
               c.autoCondition + "\"/><Z/></Dialogs><DefValues/></NordaGroupInstallation>");
        // With GO at 0 the condition '[GO]'=='1' is false and the walk stays on Auto, while
        // '[GO]'=='0' lets it move on. An empty or unreadable condition does not hold it either.
        f.installer.variables.set("GO", "0", nullptr, 0, nullptr);
        f.manager->showFirstDialog();
        f.manager->nextDialog(1);
        EXPECT_EQ(f.where(), c.at) << c.autoCondition;
    }
}

TEST(DialogNavigation, UnreadableConditionsOfActingDialogsPassThemOver) {
    struct Case {
        const char* name;
        const char* at;
        bool failed;
    } cases[] = {
        {"Plain", "Plain (1,-1)", false},
        {"CopyProgress", "Z (2,-1)", true},
        {"PostInstall", "Z (2,-1)", true},
        {"Uninstall", "Z (2,-1)", true},
    };
    // An unreadable condition leaves an ordinary dialog visible. For the three names that start
    // work the doubt goes the other way: the dialog is passed over, its operation is not run and
    // the run is marked as failed.
    for (const Case& c : cases) {
        DialogFixture f;
        f.load(std::string("<NordaGroupInstallation><Dialogs><A/><") + c.name +
               " Condition=\"[X] == 'unclosed\"/><Z/></Dialogs><DefValues/></NordaGroupInstallation>");
        f.manager->showFirstDialog();
        f.manager->nextDialog(1);
        EXPECT_EQ(f.where(), c.at) << c.name;
        EXPECT_EQ(f.manager->hasOperationFailed(), c.failed) << c.name;
        EXPECT_EQ(f.manager->operationsRun.load(), 0) << c.name;
        EXPECT_TRUE(f.log.contains("could not be evaluated")) << c.name;
    }
}

TEST(DialogNavigation, RetainedElementsAndPageCalls) {
    DialogFixture f;
    f.load("<NordaGroupInstallation><Dialogs><A Retain=\"Logo;Title\"/><B/></Dialogs><DefValues/></NordaGroupInstallation>");
    f.manager->showFirstDialog();
    f.ui.journal->calls.clear();
    f.manager->nextDialog(1);
    // Retain is split at the semicolon, and its elements are announced first, before anything is
    // taken down. The values are stored before the old dialog is left, and the new one is shown
    // last. Comparing the whole list means that an extra call or a changed order fails as well.
    const std::vector<std::string> expected{"keepElement Logo", "keepElement Title", "storeDialogValues",
                                            "clearTaskList",    "destroySubDialog",  "leaveDialog",
                                            "showDialog 1",     "showElements"};
    EXPECT_EQ(f.ui.journal->calls, expected);
}

// ---------------------------------------------------------------------------
// Trigger moments

TEST(DialogTriggers, EveryMomentRunsItsTriggers) {
    DialogFixture f;
    f.load("<NordaGroupInstallation><Dialogs>"
           "<A><Trigger EvaluateOn=\"Start;End\" Variable=\"LOG\" Value=\"[LOG]A\"/>"
           "<Trigger EvaluateOn=\"Dynamic\" Variable=\"LOG\" Value=\"[LOG]d\"/>"
           "<Trigger EvaluateOn=\"Button\" Variable=\"LOG\" Value=\"[LOG]b\"/></A>"
           "<B Special=\"Busy\"><Trigger EvaluateOn=\"EvalDlg\" Variable=\"STATE\" Value=\"[INSTALLER_STATE]\"/>"
           "<Trigger EvaluateOn=\"set;end\" Variable=\"LOG\" Value=\"[LOG]B\"/></B>"
           "</Dialogs><DefValues/></NordaGroupInstallation>");
    // Each trigger appends its letter to the old value, so LOG records which triggers ran and in
    // what order. It has to start empty for that.
    f.installer.variables.set("LOG", "", nullptr, 0, nullptr);
    f.manager->showFirstDialog();
    // The first dialog is also the one being left: its End triggers run once
    // before its Start triggers.
    EXPECT_EQ(f.value("LOG"), "AA");
    DialogPosition at = *f.manager->getCurrentPosition();
    // Showing the dialog did not run the Dynamic and Button triggers. They run when their moment
    // is evaluated for a position, which adds "d" and then "b".
    f.manager->evaluateTriggers(TriggerMoment::Dynamic, at);
    f.manager->evaluateTriggers(TriggerMoment::Button, at);
    EXPECT_EQ(f.value("LOG"), "AAdb");
    f.manager->nextDialog(1);
    // The End trigger of A adds "A" before the trigger of B adds "B". The moment names in B are
    // written in small letters and are still recognised.
    EXPECT_EQ(f.value("LOG"), "AAdbAB");
    EXPECT_EQ(f.value("STATE"), "5");  // busy while the DlgEval triggers ran
    EXPECT_EQ(f.installer.getInstallerState(), InstallerState::Idle);
    f.manager->previousDialog(1);
    // Going back uses the same order: B is left first and adds "B", then A is entered and adds
    // "A".
    EXPECT_EQ(f.value("LOG"), "AAdbABBA");
}

TEST(DialogTriggers, WindowActionsReachTheDialogManager) {
    DialogFixture f;
    f.load("<NordaGroupInstallation><Dialogs><A><Trigger EvaluateOn=\"Start\" Type=\"UI\" Value=\"maximize\"/>"
           "</A></Dialogs><DefValues/></NordaGroupInstallation>");
    f.manager->showFirstDialog();
    // A trigger of type UI sets no variable; its value is handed to the manager as the name of a
    // window action.
    EXPECT_EQ(f.manager->uiActions, std::vector<std::string>{"maximize"});
}

// ---------------------------------------------------------------------------
// Operations, busy states and the failure that stays

namespace {

// The indices are Welcome 0, CopyProgress 1, Summary 2 and Finish 3. Entering CopyProgress starts
// the operation, and AutoNext carries the user on once it is over. InstallError names the variable
// that receives the error mark.
const char* kOperationSequence =
    "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc><Dialogs>"
    "<Welcome/><CopyProgress Special=\"AutoNext\"/><Summary/><Finish Special=\"Finish\"/>"
    "</Dialogs><InstallerControlVariables><InstallError>INSTALL_ERROR</InstallError>"
    "</InstallerControlVariables><DefValues/></NordaGroupInstallation>";

}  // namespace

TEST(DialogOperations, UnthreadedOperationRunsHereAndAFailureStays) {
    struct Case {
        int result;
        int ignoreErrors;
        int graphical;
        const char* at;
        const char* errorVariable;
    } cases[] = {
        {0, 0, 0, "Summary (2,-1)", ""},  // AutoNext moves on after the operation
        {0, 0, 1, "Summary (2,-1)", ""},
        {3, 0, 0, "Summary (2,-1)", "1"},
        {3, 1, 0, "Summary (2,-1)", ""},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        f.ui.journal->ignoreErrorsValue = c.ignoreErrors;
        f.ui.journal->graphical = c.graphical;
        f.load(kOperationSequence);
        f.manager->operationResult.store(c.result);
        f.manager->showFirstDialog();
        f.manager->nextDialog(1);
        // No waiting is needed here: without a worker the operation runs inside nextDialog, which
        // returns only after the operation and the automatic move to Summary.
        EXPECT_EQ(f.manager->operationsRun.load(), 1);
        EXPECT_EQ(f.manager->lastType.load(), 1);
        EXPECT_EQ(f.where(), c.at) << c.result << c.graphical;
        EXPECT_EQ(f.installer.getInstallerState(), InstallerState::Idle);
        EXPECT_EQ(f.value("INSTALL_ERROR"), c.errorVariable);
        // Entering ordinary dialogs afterwards reports their own success,
        // but the run stays failed.
        while (!f.manager->isFinished()) f.manager->nextDialog(1);
        EXPECT_EQ(f.manager->getOperationResult(), 0);
        // With result 3 and ignoreErrors at 1 the error variable stays empty, but the failure is
        // still remembered. Ignoring errors does not turn the run into a successful one.
        EXPECT_EQ(f.manager->hasOperationFailed(), c.result != 0);
        EXPECT_EQ(f.value("INSTALL_ERROR"), c.errorVariable);
    }
}

TEST(DialogOperations, ThreadedOperationRefusesNavigationAndCancelUntilItsEventIsHandled) {
    DialogFixture f;
    f.ui.journal->threaded = true;
    f.ui.journal->graphical = 1;
    f.load(kOperationSequence);
    // The gate starts closed and holds the operation on the worker until it is set. It is declared
    // after the fixture and so is destroyed before it, which means that the operation must be past
    // the gate when the test ends.
    platform::Event gate(true, false);
    f.manager->gate = &gate;
    f.manager->operationResult.store(7);
    f.manager->showFirstDialog();
    f.manager->nextDialog(1);
    EXPECT_EQ(f.where(), "CopyProgress (1,-1)");
    // The state has already changed when nextDialog returns, so there is no gap in which a second
    // move could slip in.
    EXPECT_EQ(f.installer.getInstallerState(), InstallerState::Running);

    // While it runs nothing moves and cancelling is refused, even when the
    // user confirms.
    EXPECT_EQ(f.manager->nextDialog(1), -1);
    f.manager->previousDialog(1);
    f.manager->shiftDialog(1);
    EXPECT_EQ(f.where(), "CopyProgress (1,-1)");
    // The user's answer is set to yes, so the refusal that follows can only come from the state of
    // the installer.
    f.ui.journal->cancelAnswer = true;
    EXPECT_FALSE(f.manager->requestCancel());
    EXPECT_FALSE(f.manager->isCancelled());
    EXPECT_EQ(f.count("confirmCancel"), 1);  // the front end still tells the user why

    gate.set();
    int eventId = 0;
    // The timeout only keeps a lost event from blocking the test for good. The assertion stops the
    // test because the steps below need the event.
    ASSERT_TRUE(f.manager->eventQueue().waitAndTake(eventId, 10000));
    EXPECT_EQ(eventId, kDialogEventOperationDone);
    // The result and the failure can be read before the event is handled, so the worker has to
    // store them before it posts.
    EXPECT_EQ(f.manager->getOperationResult(), 7);
    EXPECT_TRUE(f.manager->hasOperationFailed());
    // Still refused until the driving thread handles the event.
    EXPECT_EQ(f.installer.getInstallerState(), InstallerState::Running);
    // Taking the event from the queue changes nothing by itself. This call, made on the driving
    // thread, sets the state back to Idle and makes the automatic move; entering Summary then
    // replaces the result 7 by 0, while the failure stays.
    f.manager->handleEvent(eventId);
    EXPECT_EQ(f.installer.getInstallerState(), InstallerState::Idle);
    EXPECT_EQ(f.where(), "Summary (2,-1)");  // AutoNext, graphical
    EXPECT_EQ(f.manager->getOperationResult(), 0);
    EXPECT_TRUE(f.manager->hasOperationFailed());
    // The answer is still yes from above. Now that the state is Idle, the same request goes
    // through.
    EXPECT_TRUE(f.manager->requestCancel());
    EXPECT_TRUE(f.manager->isCancelled());
}

// With a threaded front end the post-install step runs on the worker, as
// the operations do (it used to run on the window's thread, which stayed
// dead for as long as its programs ran): meanwhile nothing moves and Cancel
// is refused; its end moves on as the step on the driving thread does: a
// successful one always, a failed one only with AutoNext.
TEST(DialogOperations, ThreadedPostInstallRunsOnTheWorkerAndItsEndMovesOn) {
    struct Case {
        const char* dialog;
        int result;
        const char* at;
    } cases[] = {
        {"<PostInstall Special=\"AutoNext\"/>", 0, "After (2,-1)"},
        {"<PostInstall/>", 0, "After (2,-1)"},
        {"<PostInstall Special=\"AutoNext\"/>", 1, "After (2,-1)"},
        {"<PostInstall/>", 1, "PostInstall (1,-1)"},
    };
    // AutoNext makes a difference only in the two rows with result 1: with it the failed step is
    // left for After, without it the user stays on PostInstall.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + std::to_string(c.result));
        DialogFixture f;
        f.ui.journal->threaded = true;
        f.ui.journal->graphical = 1;
        f.load(std::string("<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc><Dialogs>"
                           "<Start/>") +
               c.dialog + "<After/><Finish Special=\"Finish\"/></Dialogs><DefValues/></NordaGroupInstallation>");
        platform::Event gate(true, false);
        // The gate and the result must be in place before the move, because nextDialog starts the
        // worker.
        f.manager->gate = &gate;
        f.manager->operationResult.store(c.result);
        f.manager->showFirstDialog();
        // The 0 says that the dialog was entered, not that the step is done: the worker is still
        // held at the gate.
        EXPECT_EQ(f.manager->nextDialog(1), 0);
        EXPECT_EQ(f.where(), "PostInstall (1,-1)");
        EXPECT_EQ(f.installer.getInstallerState(), InstallerState::Running);

        EXPECT_EQ(f.manager->nextDialog(1), -1);
        f.ui.journal->cancelAnswer = true;
        EXPECT_FALSE(f.manager->requestCancel());
        EXPECT_FALSE(f.manager->isCancelled());
        EXPECT_EQ(f.where(), "PostInstall (1,-1)");

        gate.set();
        int eventId = 0;
        ASSERT_TRUE(f.manager->eventQueue().waitAndTake(eventId, 10000));
        EXPECT_EQ(eventId, kDialogEventOperationDone);
        f.manager->handleEvent(eventId);
        // The position may change only after the event has been handled, so the same check above
        // still found PostInstall.
        EXPECT_EQ(f.where(), c.at);
        EXPECT_EQ(f.installer.getInstallerState(), InstallerState::Idle);
        EXPECT_EQ(f.manager->hasOperationFailed(), c.result != 0);
        EXPECT_EQ(f.manager->operationsRun.load(), 1);
        // The type tells this step apart from the operation of CopyProgress, which is recorded as
        // 1, although both go through the same worker and the same event.
        EXPECT_EQ(f.manager->lastType.load(), kPostInstallOperation);
    }
}

TEST(DialogOperations, BusyStateRefusesNavigationAndCancel) {
    DialogFixture f;
    f.load(kOperationSequence);
    f.manager->showFirstDialog();
    // The state is set by hand and no operation is running, which shows that the state alone is
    // enough to refuse moves and cancelling.
    f.installer.setInstallerState(InstallerState::Busy);
    EXPECT_EQ(f.manager->nextDialog(1), -1);
    f.manager->shiftDialog(1);
    EXPECT_EQ(f.where(), "Welcome (0,-1)");
    EXPECT_FALSE(f.manager->requestCancel());
    EXPECT_FALSE(f.manager->isCancelled());
    // A held (blocked) dialog may still be cancelled.
    f.installer.setInstallerState(InstallerState::Blocked);
    // In the Blocked state the user's answer decides: no keeps the run alive, yes cancels it.
    f.ui.journal->cancelAnswer = false;
    EXPECT_FALSE(f.manager->requestCancel());
    f.ui.journal->cancelAnswer = true;
    EXPECT_TRUE(f.manager->requestCancel());
}

TEST(DialogOperations, ThreadedInitialisationPostsItsEvent) {
    struct Case {
        const char* xml;
        bool fails;
    } cases[] = {
        {kOperationSequence, false},
        {"<NordaGroupInstallation><ProductDesc/><DefValues/></NordaGroupInstallation>", true},  // no dialogs
    };
    for (const Case& c : cases) {
        DialogFixture f;
        f.ui.journal->threaded = true;
        package_test::TempDir dir;
        bindPackage(f.installer, dir, c.xml);
        ErrorChain err;
        f.manager->start(err);
        // In the threaded case a failed initialisation does not come back through err. It is kept
        // in the init procedure and read when the event is handled.
        EXPECT_FALSE(err);
        int eventId = 0;
        ASSERT_TRUE(f.manager->eventQueue().waitAndTake(eventId, 10000));
        // Success and failure post the same event, so the event alone does not tell them apart.
        // handleEvent looks at the stored error and then either starts the front end or ends it
        // and logs the reason.
        EXPECT_EQ(eventId, kDialogEventRunUI);
        ASSERT_NE(f.manager->initProcedure(), nullptr);
        EXPECT_EQ(bool(f.manager->initProcedure()->error), c.fails);
        f.manager->handleEvent(eventId);
        EXPECT_EQ(f.called("startUI"), !c.fails);
        EXPECT_EQ(f.called("exitUI"), c.fails);
        EXPECT_EQ(f.log.contains("Failed to initialize the installer: "), c.fails);
        if (!c.fails) {
            EXPECT_EQ(f.installer.getDialogCount(), 4);
        }
    }
}

TEST(DialogOperations, UnthreadedStartInitialisesAndRunsTheFrontEnd) {
    DialogFixture f;
    package_test::TempDir dir;
    bindPackage(f.installer, dir, "<NordaGroupInstallation><ProductDesc/><DefValues/></NordaGroupInstallation>");
    ErrorChain err;
    f.manager->start(err);
    // Without a worker the same missing dialogs are reported straight to the caller of start, and
    // the front end is not started.
    EXPECT_EQ(err.code(), -1);
    EXPECT_STREQ(err.newest()->text, "Exctacting information for installation failed.");
    EXPECT_FALSE(f.called("startUI"));

    DialogFixture g;
    bindPackage(g.installer, dir, kOperationSequence);
    // With drive set, the front end walks through the dialogs itself inside startUI, so the run is
    // already finished when start returns.
    g.ui.drive = true;
    g.manager->start(err);
    // err still held the failure of the first fixture when it was passed in, so this also shows
    // that a successful start leaves no old error behind.
    EXPECT_FALSE(err);
    EXPECT_TRUE(g.manager->isFinished());
    EXPECT_EQ(g.where(), "Finish (3,-1)");
    EXPECT_EQ(g.manager->operationsRun.load(), 1);
}

TEST(DialogOperations, StartUpFailureOfTheFrontEndIsReported) {
    class FailingUI : public DialogUI {
    public:
        // A value other than 0 counts as a failed start. The number 4 goes to the log, while the
        // caller gets the code -1 with a general text.
        int startUI() override { return 4; }
    };
    installer_test::RecordingInstaller installer;
    package_test::TempDir dir;
    dialog_test::bindPackage(installer, dir, kOperationSequence);
    FailingUI ui;
    CapturingConsole log;
    // The manager is declared after the installer, the front end and the log it points to, so it
    // is destroyed while they still exist.
    DialogManager manager(&installer, &ui, &log);
    ErrorChain err;
    manager.start(err);
    EXPECT_EQ(err.code(), -1);
    EXPECT_STREQ(err.newest()->text, "installation UI startup failed");
    EXPECT_TRUE(log.contains("ERROR: There were errors during the installation UI startup 4"));
}

TEST(DialogOperations, DestructionWaitsForAnOperationStillRunning) {
    DialogFixture f;
    f.ui.journal->threaded = true;
    f.load(kOperationSequence);
    platform::Event gate(true, false);
    f.manager->gate = &gate;
    f.manager->showFirstDialog();
    f.manager->nextDialog(1);
    ASSERT_EQ(f.installer.getInstallerState(), InstallerState::Running);
    ASSERT_NE(f.manager->operationProcedure(), nullptr);
    while (f.manager->operationsRun.load() == 0) platform::sleepMs(1);
    // The thread manager gives up on the busy thread after its wait; the
    // procedure must outlive that and is released only afterwards. The gate
    // opens once the destructor says it is waiting (never on a clock, so a
    // loaded machine cannot open it before the thread manager gives up).
    const char* waiting = "Waiting for the background work \"InstallOp\" to end";
    // The flag is raised before the gate opens. If the destructor returned without waiting for the
    // operation, the flag would still be false after reset.
    std::atomic<bool> released{false};
    std::thread opener([&] {
        // The limit opens the gate even if the message does not appear, so that a missing message
        // fails the check below instead of hanging the test in the destructor.
        for (int i = 0; i < 60000 && !f.log.contains(waiting); ++i) platform::sleepMs(1);
        released.store(true);
        gate.set();
    });
    // Only the manager is destroyed here. The rest of the fixture lives on, because the opener
    // reads the log while the destructor is waiting.
    f.manager.reset();
    EXPECT_TRUE(released.load());
    EXPECT_TRUE(f.log.contains(waiting));
    // The thread uses locals of this test by reference and has to end before they do; destroying a
    // std::thread that is still joinable would also end the program.
    opener.join();
}

TEST(DialogEvents, SinkReceivesTheWorkersEvents) {
    class CountingSink : public DialogEventSink {
    public:
        void postDialogEvent(int id) override {
            // This runs on the worker. The id is stored before the event is set, and the test
            // reads the list only after waiting for that event, so the vector needs no lock.
            ids.push_back(id);
            posted.set();
        }
        std::vector<int> ids;
        platform::Event posted{true, false};
    };
    DialogFixture f;
    f.ui.journal->threaded = true;
    f.load(kOperationSequence);
    CountingSink sink;
    // The sink is in place before the operation starts and takes the place of the manager's own
    // queue, which therefore stays empty.
    f.manager->setEventSink(&sink);
    f.manager->showFirstDialog();
    f.manager->nextDialog(1);
    ASSERT_EQ(sink.posted.wait(10000), platform::WaitResult::Signalled);
    EXPECT_EQ(sink.ids, std::vector<int>{kDialogEventOperationDone});
    EXPECT_EQ(f.manager->eventQueue().pending(), 0);
    // Wait for the worker to let go before the sink goes.
    while (f.manager->operationProcedure()->active.load()) platform::sleepMs(1);
    // Null brings back the manager's own queue. The sink is declared after the fixture and is
    // destroyed first, so the manager must let go of it before the test ends.
    f.manager->setEventSink(nullptr);
    EXPECT_EQ(f.manager->eventSink(), &f.manager->eventQueue());
}
