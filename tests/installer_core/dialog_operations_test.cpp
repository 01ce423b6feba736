// The work behind dialog names: every operation dialog, every special
// dialog, every button action and every UI action, against the recording
// installer and front end; and the run's failure that later dialogs keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "installer/core/dialog_conditions.h"
#include "installer/core/web_address.h"
#include "log_test_support.h"
#include "platform/filesystem.h"

using namespace dialog_test;
using installer_test::RecordingInstaller;

namespace {

// A scripted installer: the overrides that stand for work note the attempt, in calls here or
// through RecordingInstaller, and then report the outcome a test chose in the public fields. The
// two questions, isApplicationInstalled and isAppRunning, leave no trace and answer from the sets
// at the end.
class OperationsInstaller : public RecordingInstaller {
public:
    // What the base returns is dropped; a test that sets installResult to -1 gets a failed copy
    // that is still recorded as install().
    int install(InstallerUI* ui) override {
        RecordingInstaller::install(ui);
        return installResult;
    }
    // The error is added after the base call, so a failing installation is recorded as well. Its
    // place, code and text come back in the log as "[Installer::installEmbedded] -1: Problem with
    // installing ...", which a test compares letter for letter.
    ErrorChain& installEmbedded(ErrorChain& err, const char* alias, InstallerUI* ui) override {
        RecordingInstaller::installEmbedded(err, alias, ui);
        if (embeddedFails) newError(err, "Installer::installEmbedded", -1, "Problem with installing \"%s\"", alias);
        return err;
    }
    // Unlike its neighbours this one does not call the base, so it writes its own record. err is
    // released before a new error goes in, which leaves the caller with the outcome of this call
    // alone.
    ErrorChain& registerApplication(ErrorChain& err) override {
        calls.push_back("registerApplication()");
        ErrorChain::release(err);
        if (registrationFails) newError(err, "Wini::registerApplication", 5, "Access denied");
        return err;
    }
    // A null name is recorded as an empty one, because appending a null pointer to a std::string
    // is undefined.
    bool unregisterApplication(const char* name) override {
        calls.push_back(std::string("unregisterApplication(") + (name ? name : "") + ")");
        return true;
    }
    // The null test must come first: count takes a std::string, and building one from null is
    // undefined. The second argument is ignored, so an entry's Details cannot change the answer.
    bool isApplicationInstalled(const char* name, int) override { return name && installed.count(name); }
    // The record is name, flags and arguments joined by commas, as in
    // "runApplicationUninstaller(Old Tool,3,-q 0)". Null arguments appear as <null>, which keeps
    // them apart from an empty string. The name stays in installed even on success, and the
    // ExternalUninstall test relies on that.
    bool runApplicationUninstaller(const char* name, int flags, InstallerUI*, const char* arguments) override {
        calls.push_back(std::string("runApplicationUninstaller(") + (name ? name : "") + "," + std::to_string(flags) +
                        "," + (arguments ? arguments : "<null>") + ")");
        // The reason is left in systemFailure, not returned; the dialog is expected to put it
        // after "FAILED to uninstall ...: " in the details it shows.
        if (uninstallerFails) systemFailure = "its uninstaller ended with exit code 3";
        return !uninstallerFails;
    }
    bool openHelpURL() override {
        calls.push_back("openHelpURL()");
        return true;
    }
    ErrorChain& runProgram(ErrorChain& err, const char* file, const char* arguments, int flags, const char* folder,
                           InstallerUI* ui, int poll, RefString* output, const RunProgramExDesc* extended) override {
        RecordingInstaller::runProgram(err, file, arguments, flags, folder, ui, poll, output, extended);
        if (programFails) newError(err, "Wini::runProgram", 2, "Could not start ShellExecute: (2) not found");
        return err;
    }
    // Any result other than 0 counts as a failure for the Run: button action, which logs the
    // number: 1 gives "(error: 1)".
    int runFiles(InstallerUI* ui, const char* tag) override {
        RecordingInstaller::runFiles(ui, tag);
        return runFilesResult;
    }
    // After the base has recorded the call, one process named "busy" is put on the list to look
    // for. Being listed does not block anything: the dialog holds the user only if running
    // contains "busy" too, so a test without it passes straight through.
    void initRunningAppsCondition(RunningAppsCondition& condition, DialogDescriptor& dialog, InstallerUI* ui) override {
        RecordingInstaller::initRunningAppsCondition(condition, dialog, ui);
        TerminateAppEntry entry;
        entry.processName.assign("busy");
        condition.entries.append(entry);
    }
    bool isAppRunning(const char* name, const char*) override { return name && running.count(name); }

    // Compares whole records, so "install()" is not found in "installEmbedded(child)" and
    // arguments have to be spelled exactly as recorded.
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    // With the defaults everything succeeds, nothing is installed and nothing runs. A test changes
    // them after building its Fixture and before entering the dialog, since the work is done on
    // entry.
    int installResult = 0;
    int runFilesResult = 0;
    bool embeddedFails = false, registrationFails = false, programFails = false, uninstallerFails = false;
    std::set<std::string> installed, running;
};

// One complete run for a test: a template loaded into the installer, and a manager that ties it to
// the recording front end and the log. The order of the members matters. They are destroyed in
// reverse, so the manager goes before the installer, ui and log it was given pointers to, and
// state outlives them all.
struct Fixture {
    // First: the stores and folders the operations reach are the test's.
    TempState state;
    OperationsInstaller installer;
    DialogUI ui;
    CapturingConsole log;
    std::unique_ptr<DialogManager> manager;

    // dialogs is placed inside <Dialogs> and more beside it. The template must be loaded before
    // the two read calls, which take the dialogs and the control variable names from it.
    explicit Fixture(const std::string& dialogs, const std::string& more = "") {
        // The machine-wide cleanup log is the test's own (and absent).
        installer.cleanupLog.setPath((state.root() + "/norda_installs_cleanup.log").c_str());
        // The link goes both ways: the manager gets the front end here and the front end gets the
        // manager in the next line, and both must stand before a dialog is entered.
        manager = std::make_unique<DialogManager>(&installer, &ui, &log);
        ui.setDialogManager(manager.get());
        // The names chosen here are the ones the tests ask for later: "Demo" returns in
        // unregisterApplication(Demo), and INSTALL_ERROR and DLG are read back through value().
        installer.load(("<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc><Dialogs>" +
                        dialogs + "</Dialogs>" + more +
                        "<InstallerControlVariables><DlgCondition>DLG</DlgCondition>"
                        "<InstallError>INSTALL_ERROR</InstallError><UninstallError>UNINSTALL_ERROR</UninstallError>"
                        "<ShouldUninstall>SHOULD</ShouldUninstall></InstallerControlVariables>"
                        "<DefValues/></NordaGroupInstallation>")
                           .c_str());
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and
        // googletest does not allow that in a constructor.
        EXPECT_EQ(installer.readDialogs(false), 0);
        installer.readControlVariableNames();
    }
    // Jumps straight to the dialog, counted from 0 in template order. The ones before it are not
    // run, which lets a test pick a later dialog directly.
    void enter(int dialog) { manager->setDialog({dialog, -1}); }
    // Messages may land in the manager's console or in the installer's own, so either one will do
    // and the tests need not know which side wrote the line.
    bool logged(const std::string& text) { return log.contains(text) || installer.console.contains(text); }
    // A variable that was never set is expected to read as an empty string here, and several
    // button cases depend on that. The buffer limits what can be compared to 255 characters.
    std::string value(const char* name) {
        char buffer[256] = {};
        installer.variables.getValue(name, buffer, sizeof buffer);
        return buffer;
    }
};

// A row with empty evidence checks just the result and the state. The row without an alias shows
// that a failed operation, result -1, still leaves the installer Idle: failing and holding the
// user are different things.
TEST(OperationDialogs, EachNameRunsItsOperation) {
    struct Case {
        const char* dialog;
        const char* evidence;  // an installer call or a log line
        int result;
    } cases[] = {
        {"<Uninstall/>", "", 0},
        {"<CopyProgress/>", "install()", 0},
        {"<RevertInstallation/>", "Reverting installation!", 0},  // nothing to undo is success
        {"<RevertUninstallation/>", "Reverting uninstallation", 0},
        {"<InstallationCleanup/>", "", 0},
        {"<EmbeddedInstall InstallerAlias='child'/>", "installEmbedded(child)", 0},
        {"<EmbeddedInstall/>", "A \"EmbeddedInstall\" dialog without specified \"InstallerAlias\" attribute", -1},
        {"<copyprogress/>", "", 0},
    };
    for (const Case& c : cases) {
        // A new fixture for each row, so calls, log lines and a failure kept from one dialog
        // cannot satisfy or spoil the next.
        Fixture f(c.dialog);
        f.enter(0);
        const std::string evidence = c.evidence;
        if (!evidence.empty()) {
            EXPECT_TRUE(f.installer.has(evidence) || f.logged(evidence)) << c.dialog;
        }
        EXPECT_EQ(f.manager->getOperationResult(), c.result) << c.dialog;
        EXPECT_EQ(f.installer.getInstallerState(), InstallerState::Idle) << c.dialog;
    }
    // The table row for this spelling sees result 0, which a successful copy would give as well.
    // Only the missing install() record proves that nothing ran.
    Fixture lower("<copyprogress/>");
    lower.enter(0);
    EXPECT_FALSE(lower.installer.has("install()")) << "names are compared exactly";
    Fixture uninstall("<Uninstall/>");
    uninstall.enter(0);
    EXPECT_EQ(uninstall.installer.previousUninstalled, 1) << "the previous installations count as removed";
}

// The same tag does the opposite work when the installer holds an open action log: it undoes the
// logged installation and copies nothing. The file therefore has to be in place before the dialog
// is entered.
TEST(OperationDialogs, CopyProgressUninstallsWithAnOpenActionLog) {
    TempState state;
    const std::string log = state.root() + "/install.log";
    // A small log with two text lines and a variable count of 0. It is opened as binary below, so
    // that its line ends are read exactly as written.
    installer_test::writeBytes(log, "desc\r\nbackup\r\nNUMVARS\t0\r\n");
    Fixture f("<CopyProgress/>");
    f.installer.actionLogFile = platform::openCFile(log.c_str(), "rb");
    // Fatal on purpose: with a null file the dialog would take the installing path, and the checks
    // below would fail for a misleading reason.
    ASSERT_NE(f.installer.actionLogFile, nullptr);
    f.enter(0);
    EXPECT_FALSE(f.installer.has("install()"));
    EXPECT_EQ(f.installer.uninstallInitialised, 1);
    EXPECT_EQ(f.manager->getOperationResult(), 0);
}

// Two answers are kept apart: getOperationResult speaks of the dialog just entered,
// hasOperationFailed of the whole run. After the failing copy the first goes from -1 back to 0 on
// the next dialog, while the second stays true.
TEST(OperationDialogs, AFailedOperationStaysFailedWhateverFollows) {
    Fixture f("<CopyProgress/><Finish/><Other/>");
    f.installer.installResult = -1;
    f.enter(0);
    EXPECT_EQ(f.manager->getOperationResult(), -1);
    // The failure also reaches the template, through the variable it named for InstallError, so
    // that conditions in later dialogs can test it.
    EXPECT_EQ(f.value("INSTALL_ERROR"), "1");
    // Index 2 is <Other/>; <Finish/> at index 1 is passed over and has no part in the result.
    f.enter(2);
    EXPECT_EQ(f.manager->getOperationResult(), 0) << "an ordinary dialog leaves its own result";
    EXPECT_TRUE(f.manager->hasOperationFailed()) << "the run stays failed";
    Fixture embedded("<EmbeddedInstall InstallerAlias='child'/><Other/>");
    embedded.installer.embeddedFails = true;
    embedded.enter(0);
    EXPECT_EQ(embedded.manager->getOperationResult(), -1);
    EXPECT_TRUE(embedded.logged("ERROR: [Installer::installEmbedded] -1: Problem with installing \"child\""));
    embedded.enter(1);
    EXPECT_TRUE(embedded.manager->hasOperationFailed());
}

// withLog selects the direction, as an open action log means an uninstallation. Registering then
// is refused with a warning and result 1, while unregistering makes its call with a log open. The
// rows with empty evidence check result, state and display but not what was done.
TEST(SpecialDialogs, EachNameDoesItsWork) {
    struct Case {
        const char* dialog;
        bool withLog;
        const char* evidence;
        int result;
        int state;
    } cases[] = {
        {"<RegisterApplication/>", false, "registerApplication()", 0, InstallerState::Idle},
        {"<RegisterApplication/>", true, "WARNING: Tried to register application during uninstallation", 1,
         InstallerState::Idle},
        {"<UnregisterApplication/>", true, "unregisterApplication(Demo)", 0, InstallerState::Idle},
        {"<UnregisterApplication/>", false, "", 0, InstallerState::Idle},
        {"<PostInstall/>", false, "postInstall()", 0, InstallerState::Idle},
        {"<AttachUSB/>", false, "initAttachedUsbCondition(AttachUSB)", 0, InstallerState::Idle},
        {"<DetachUSB/>", false, "initAttachedUsbCondition(DetachUSB)", 0, InstallerState::Idle},
        {"<RunningApps/>", false, "initRunningAppsCondition(RunningApps)", 0, InstallerState::Idle},
        {"<ExternalUninstall><ExternalLegacyApplication>Gone Tool</ExternalLegacyApplication></ExternalUninstall>",
         false, "", 0, InstallerState::Idle},
        {"<Finish/>", false, "", 0, InstallerState::Idle},
        {"<BadFinish/>", true, "", 0, InstallerState::Idle},
        {"<CleanupDetails/>", false, "", 0, InstallerState::Idle},
        {"<PreUninstall/>", true, "", 0, InstallerState::Idle},
    };
    TempState state;
    const std::string log = state.root() + "/install.log";
    // Written once for the whole table; each row that needs it opens a handle of its own, so
    // reading starts at the beginning each time.
    installer_test::writeBytes(log, "desc\r\nbackup\r\nNUMVARS\t0\r\n");
    for (const Case& c : cases) {
        Fixture f(c.dialog);
        if (c.withLog) f.installer.actionLogFile = platform::openCFile(log.c_str(), "rb");
        f.enter(0);
        const std::string evidence = c.evidence;
        if (!evidence.empty()) {
            EXPECT_TRUE(f.installer.has(evidence) || f.logged(evidence)) << c.dialog;
        }
        EXPECT_EQ(f.manager->getOperationResult(), c.result) << c.dialog;
        EXPECT_EQ(f.installer.getInstallerState(), c.state) << c.dialog;
        EXPECT_GE(f.ui.journal->calls.size(), 1u);
        // Special work must not replace the display: whatever the row does, the front end has to
        // be told to show the dialog's elements.
        EXPECT_TRUE(std::count(f.ui.journal->calls.begin(), f.ui.journal->calls.end(), "showElements") >= 1)
            << c.dialog;
    }
}

// Separates the three ways a special dialog can end badly. A failed registration fails the run. A
// running program or a product that is still installed blocks the user without failing it. An
// uninstaller that reports an error is shown and the run goes on.
TEST(SpecialDialogs, FailuresAndHolds) {
    Fixture registration("<RegisterApplication/>");
    registration.installer.registrationFails = true;
    registration.enter(0);
    EXPECT_EQ(registration.manager->getOperationResult(), 1);
    EXPECT_TRUE(registration.logged("ERROR: RegisterApplication failed: [Wini::registerApplication] 5: Access denied"));
    // An unregistered product is a failed run, and the person reads why.
    EXPECT_TRUE(registration.manager->hasOperationFailed());
    EXPECT_EQ(registration.value("INSTALL_ERROR"), "1");
    const auto& shown = registration.ui.journal->details;
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const std::string& line) {
                               // rfind with position 0 is a test for a prefix. The line must also
                               // be longer than the prefix, so some reason follows it, but its
                               // wording is left open.
                               return line.rfind("FAILED to register the installation: ", 0) == 0 &&
                                      line.size() > std::string("FAILED to register the installation: ").size();
                           }),
              shown.end());

    // A running program holds the user; each entry builds its list afresh.
    Fixture apps("<RunningApps/><Next/>");
    // "busy" is the process that initRunningAppsCondition puts on the list, so the two together
    // make the condition fail.
    apps.installer.running = {"busy"};
    apps.enter(0);
    EXPECT_EQ(apps.installer.getInstallerState(), InstallerState::Blocked);
    EXPECT_TRUE(apps.logged("Running applications found"));
    // DLG is the variable the template names for DlgCondition; 0 is what the dialog's own
    // conditions see while it is held.
    EXPECT_EQ(apps.value("DLG"), "0");
    EXPECT_NE(std::find(apps.ui.journal->details.begin(), apps.ui.journal->details.end(),
                        "The installation can not continue, because the processes listed above are running."),
              apps.ui.journal->details.end());
    // The state is put back by hand, so the Idle at the end tells only that the second entry did
    // not block again.
    apps.installer.setInstallerState(InstallerState::Idle);
    apps.installer.running.clear();
    apps.enter(0);
    EXPECT_EQ(std::count(apps.installer.calls.begin(), apps.installer.calls.end(),
                         "initRunningAppsCondition(RunningApps)"),
              2);
    EXPECT_EQ(apps.installer.getInstallerState(), InstallerState::Idle);

    // Another maker's product still installed after its uninstaller ran.
    Fixture external(
        "<ExternalUninstall><ExternalLegacyApplication Details='x86' Arguments='-q [DLG]'>Old Tool</ExternalLegacyApplication>"
        "<ExternalLegacyApplication Condition='0'>Skipped</ExternalLegacyApplication></ExternalUninstall>");
    // Both products count as installed, so the second is left alone because of its Condition='0'
    // and not because it is missing.
    external.installer.installed = {"Old Tool", "Skipped"};
    external.enter(0);
    // The arguments are expanded before the call: DLG is 0 at that moment, so "-q [DLG]" arrives
    // as "-q 0".
    EXPECT_TRUE(external.installer.has("runApplicationUninstaller(Old Tool,3,-q 0)"));
    EXPECT_FALSE(external.installer.has("runApplicationUninstaller(Skipped,2,<null>)"));
    EXPECT_NE(std::find(external.ui.journal->details.begin(), external.ui.journal->details.end(),
                        "Uninstalling \"Old Tool\" ..."),
              external.ui.journal->details.end());
    // The uninstaller reported success, yet the product is still in the installed set, and that
    // alone blocks. No line may begin with FAILED here, since nothing reported an error.
    EXPECT_EQ(external.installer.getInstallerState(), InstallerState::Blocked);
    EXPECT_TRUE(std::none_of(external.ui.journal->details.begin(), external.ui.journal->details.end(),
                             [](const std::string& line) { return line.rfind("FAILED", 0) == 0; }));

    // An uninstaller that fails is said, with its reason, and is no failure of this run.
    Fixture failing("<ExternalUninstall><ExternalLegacyApplication>Old Tool</ExternalLegacyApplication></ExternalUninstall>");
    // Differs from the case above in the uninstaller's own answer. The reason it left in
    // systemFailure must be part of the line, and the run must not be marked as failed.
    failing.installer.installed = {"Old Tool"};
    failing.installer.uninstallerFails = true;
    failing.enter(0);
    EXPECT_NE(std::find(failing.ui.journal->details.begin(), failing.ui.journal->details.end(),
                        "FAILED to uninstall \"Old Tool\": its uninstaller ended with exit code 3"),
              failing.ui.journal->details.end());
    EXPECT_FALSE(failing.manager->hasOperationFailed());

    // The summary of the collected errors.
    Fixture finish("<Finish/>");
    // The error is collected before the dialog is entered, because the summary is built on entry.
    finish.installer.getErrorList()->add("FAILED to copy x");
    finish.enter(0);
    const auto& details = finish.ui.journal->details;
    // Fatal, as size() - 2 is unsigned and would wrap to a huge index with fewer than two lines.
    ASSERT_GE(details.size(), 2u);
    EXPECT_EQ(details[details.size() - 2], "Installation errors summary:");
    EXPECT_EQ(details.back(), "FAILED to copy x");
}

// One step from dialog 0 leads to PostInstall at 1. As that succeeds it goes on without a second
// nextDialog, so the position read back is 2.
TEST(SpecialDialogs, ASuccessfulPostInstallMovesOnByItself) {
    Fixture f("<Start/><PostInstall/><After/>");
    f.enter(0);
    f.manager->nextDialog(1);
    EXPECT_EQ(f.manager->getCurrentPosition()->dialog, 2);
}

// Actions are split at semicolons and run from left to right. With a confirmed Cancel the X='2'
// after it is dropped and X stays 1. "cancelLater" asks the same question; answered with no, the
// run goes on, but X stays empty, so the rest of the list is dropped either way. Addresses that
// are plain paths or file: URLs are refused with an error and never reach the opener.
TEST(ButtonActions, EachActionInOrder) {
    struct Case {
        const char* actions;
        bool confirm;
        std::vector<std::string> calls;  // installer calls or front-end calls, in order
        const char* logged;
        bool cancelled;
        const char* variable;  // X after the actions
    } cases[] = {
        {"[X]='1';Cancel;[X]='2'", true, {"confirmCancel"}, "", true, "1"},
        {"cancelLater;[X]='2'", false, {"confirmCancel"}, "", false, ""},
        {"Help", false, {"openHelpURL()"}, "", false, ""},
        {"Run:Extras", false, {"runFiles(Extras)"}, "", false, ""},
        {"Run:", false, {}, "WARNING: Empty action tag in a button!", false, ""},
        {"URL:https://example.com/x", false, {"open(https://example.com/x)"}, "", false, ""},
        {"URL:/bin/sh", false, {}, "ERROR: Failed opening URL: /bin/sh", false, ""},
        {"URL:file:///etc/passwd", false, {}, "ERROR: Failed opening URL: file:///etc/passwd", false, ""},
        {"URL:", false, {}, "WARNING: Empty URL in a button", false, ""},
        {"EvalTriggersNow", false, {}, "", false, "set"},
        {"Iconize", false, {"windowAction 3"}, "", false, ""},
        {"ConfirmExit;ReturnFromExit", false, {}, "", false, ""},
        {"ExitConfirmed", false, {}, "", true, ""},
        {"[X]='assigned';malformed", false, {}, "", false, "assigned"},
    };
    // Button addresses reach the one opening call, never a program start.
    static std::vector<std::string>* opened = nullptr;
    // The lambda captures nothing and reaches its list through the static pointer. The opener it
    // replaces is kept, to be put back at the end.
    const WebAddressOpener previous = setWebAddressOpener([](const char* address) {
        if (opened) opened->push_back(std::string("open(") + address + ")");
        return true;
    });
    for (const Case& c : cases) {
        // The trigger would give X the value "set". Just the EvalTriggersNow row expects that, so
        // the other rows also show that running button actions does not evaluate it by itself.
        Fixture f("<Main><Trigger EvaluateOn='Button' Type='VarChange' Variable='X' Value='set'/></Main>");
        std::vector<std::string> openedHere;
        opened = &openedHere;
        f.ui.journal->cancelAnswer = c.confirm;
        f.enter(0);
        // Entering the dialog already made calls; both records are emptied so that just the
        // button's own work is compared.
        f.ui.journal->calls.clear();
        f.installer.calls.clear();
        f.manager->performButtonActions(c.actions);
        // Gathered by source: installer, opener, front end. The order between these groups is
        // lost, which does no harm as no row expects more than one call.
        std::vector<std::string> seen;
        for (const std::string& call : f.installer.calls) seen.push_back(call);
        for (const std::string& call : openedHere) seen.push_back(call);
        // openedHere ends with this round, so the pointer must not keep its address.
        opened = nullptr;
        // Other front-end calls, such as redrawing, are left out, so the table need not list them.
        for (const std::string& call : f.ui.journal->calls)
            if (call == "confirmCancel" || call.rfind("windowAction", 0) == 0) seen.push_back(call);
        EXPECT_EQ(seen, c.calls) << c.actions;
        if (*c.logged) {
            EXPECT_TRUE(f.logged(c.logged)) << c.actions;
        }
        EXPECT_EQ(f.manager->isCancelled() != 0, c.cancelled) << c.actions;
        EXPECT_EQ(f.value("X"), c.variable) << c.actions;
    }
    // From here opening fails. The two actions in one list show that a failed URL does not stop
    // the Run: action behind it.
    setWebAddressOpener([](const char*) { return false; });
    Fixture failing("<Main/>");
    failing.installer.runFilesResult = 1;
    failing.manager->performButtonActions("URL:https://example.com;Run:Tag");
    EXPECT_TRUE(failing.logged("ERROR: Failed opening URL: https://example.com"));
    // calls is tested for being empty first, since front() on an empty vector is undefined.
    EXPECT_TRUE(failing.installer.calls.empty() || failing.installer.calls.front().rfind("runProgram", 0) != 0);
    EXPECT_TRUE(failing.logged("ERROR: Failed performing RunFiles(..) for Tag (error: 1)"));
    // There is nothing to compare; a null action list just has to be survived.
    failing.manager->performButtonActions(nullptr);
    // The opener is shared by the whole process, so later tests would otherwise keep the failing
    // one. The checks above are not fatal, so this line is reached even when one of them fails.
    setWebAddressOpener(previous);
}

// The words are matched without regard to case, as "SHOW" and "Maximize" show. An unknown word, an
// empty one and null each give a warning and must not touch the front end.
TEST(UIActions, WindowActionsAndRefresh) {
    struct Case {
        const char* action;
        const char* call;
        const char* logged;
    } cases[] = {
        {"hide", "windowAction 2", ""},
        {"SHOW", "windowAction 1", ""},
        {"iconize", "windowAction 3", ""},
        {"Maximize", "windowAction 4", ""},
        {"update", "refreshDialog 31", ""},
        {"wobble", "", "WARNING: Unrecognized UI Action: wobble"},
        {"", "", "WARNING: Attempting UI Action with no action specified"},
        {nullptr, "", "WARNING: Attempting UI Action with no action specified"},
    };
    for (const Case& c : cases) {
        Fixture f("<Main/>");
        f.enter(0);
        // Entering the dialog left calls behind; without this the comparison with a single
        // expected call could not hold.
        f.ui.journal->calls.clear();
        f.manager->performUIAction(c.action);
        if (*c.call)
            EXPECT_EQ(f.ui.journal->calls, std::vector<std::string>{c.call}) << (c.action ? c.action : "<null>");
        else
            EXPECT_TRUE(f.ui.journal->calls.empty());
        if (*c.logged) {
            EXPECT_TRUE(f.logged(c.logged)) << (c.action ? c.action : "<null>");
        }
    }
}

}  // namespace
