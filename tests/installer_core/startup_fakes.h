// Doubles for start-up tests: an installer object and a dialog manager that
// record what start-up asks of them, and a harness that runs the entry with
// them, the recording front end and a temporary state folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "installer/core/startup.h"
#include "recording_ui.h"
#include "common/secret_values.h"
#include "tests/platform/temp_state.h"

// Runs the start-up entry in the test's own process against doubles: a test sets answers
// beforehand and afterwards reads what start-up did. The journal holds both the answers and the
// records, and is shared by pointer because the fake objects are already destroyed when a test
// reads it; their destructors still write to it. The fake installer and the fake dialog manager
// append to the same list of calls, so the order of steps across both objects can be compared. The
// harness wires the doubles into the services, and its factories look up the current journals at
// the moment of the call.
struct FakeInstallerJournal {
    // Answers.
    int initCode = 0;  // 0 success, else the code of the failure
    int overridesExitCode = 0;  // non-zero: the description's checks end the start with it
    int variablesCode = 0;
    bool copyFails = false;
    // Records.
    std::vector<std::string> calls;
    // Stays empty until init is called, so an empty path after a run shows that start-up stopped
    // before that step.
    std::string initPath;
    int initOffset = -1;
    StartupInstaller::InitFlags initFlags;
    // Keeps -1 when setGraphical is never called, which tells a missing call from a choice of 0.
    int graphical = -1;
};

class FakeInstaller : public StartupInstaller {
public:
    explicit FakeInstaller(std::shared_ptr<FakeInstallerJournal> j) : journal(std::move(j)) {}
    ~FakeInstaller() override { journal->calls.push_back("deleted"); }
    void setLogging(PConsole*, int level) override { journal->calls.push_back("setLogging " + std::to_string(level)); }
    void setConfigFilePath(const char* path) override { journal->calls.push_back(std::string("setConfigFilePath ") + path); }
    void setCommandLine(const ParamList*) override { journal->calls.push_back("setCommandLine"); }
    // Kept out of the list of calls, so a test that compares that list exactly must check this
    // value separately.
    void setGraphical(int g) override { journal->graphical = g; }
    ErrorChain& initVariables(ErrorChain& err, const char* alias, PConsole*) override {
        journal->calls.push_back(std::string("initVariables ") + alias);
        ErrorChain::release(err);
        if (journal->variablesCode) newError(err, "VariableManager::init", journal->variablesCode, "no variables");
        return err;
    }
    ErrorChain& init(ErrorChain& err, const char* path, int32_t offset, const InitFlags& flags) override {
        journal->calls.push_back("init");
        // Copied into the journal's own string, since a test reads it after the caller's buffer
        // may be gone.
        journal->initPath = path;
        journal->initOffset = offset;
        journal->initFlags = flags;
        ErrorChain::release(err);
        if (journal->initCode) newError(err, "Installer::init", journal->initCode, "Could not open %s", path);
        return err;
    }
    ErrorChain& executeCommandLineOverrides(ErrorChain& err, InstallerUI* ui) override {
        journal->calls.push_back("executeCommandLineOverrides");
        ErrorChain::release(err);
        if (journal->overridesExitCode) {
            ui->showMessage("Unrecognized command line arguments: ", nullptr, MessageError, 0);
            // The exit code travels through the front end: the error added next has code 1
            // whatever the journal says, yet a run with 5 here is expected to end with 5.
            ui->setExitCode(journal->overridesExitCode);
            newError(err, nullptr, 1, "%s", "");
        }
        return err;
    }
    void readSplashScreen(InstallerUI*) override { journal->calls.push_back("readSplashScreen"); }
    // Really copies, so that tests can compare the content of the result; the call is recorded
    // even when copyFails makes it fail.
    bool copyFile(const char* from, const char* to) override {
        journal->calls.push_back("copyFile");
        if (journal->copyFails) return false;
        std::error_code ec;
        // The overload with an error code reports a failure as false instead of throwing through
        // start-up.
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
        return !ec;
    }
    void closeActionLog() override { journal->calls.push_back("closeActionLog"); }

    std::shared_ptr<FakeInstallerJournal> journal;
};

class FakeDialogManager : public StartupDialogManager {
public:
    FakeDialogManager(std::shared_ptr<FakeInstallerJournal> j, int code) : journal(std::move(j)), startCode(code) {}
    ~FakeDialogManager() override { journal->calls.push_back("dialogManagerDeleted"); }
    // Merely a non-null token for the front end to record; nothing may call through it as a real
    // DialogManager.
    DialogManager* dialogManager() override { return reinterpret_cast<DialogManager*>(this); }
    ErrorChain& start(ErrorChain& err) override {
        journal->calls.push_back("start");
        ErrorChain::release(err);
        if (startCode) newError(err, "DialogManager::start", startCode, "dialogs failed");
        return err;
    }
    std::shared_ptr<FakeInstallerJournal> journal;
    int startCode;
};

struct StartupHarness {
    TempState state;
    std::shared_ptr<RecordingUI::Journal> ui = std::make_shared<RecordingUI::Journal>();
    std::shared_ptr<FakeInstallerJournal> installer = std::make_shared<FakeInstallerJournal>();
    std::vector<FrontEndRequest> requests;
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> startFolders;
    platform::ErrorCode startResult = platform::err::Success;
    bool administrator = true;
    // A null pointer means that a display is available; the default text steers start-up to the
    // console.
    const char* displayMissing = "no display in this test";
    int dialogStartCode = 0;
    StartupServices services;

    StartupHarness() {
        // Values listed as secrets by earlier tests of this process would
        // be masked in this one's debug log.
        secret_values::clearForTesting();
        // The services capture the harness by address, so it must stay where it was built; in
        // return, a test may change an answer or swap a journal after construction.
        services.createInstaller = [this](const CommandLineArguments&) {
            return std::make_shared<FakeInstaller>(installer);
        };
        services.createFrontEnd = [this](const FrontEndRequest& request, StartupInstaller&) -> StartupFrontEnd* {
            requests.push_back(request);
            auto* front = new RecordingUI();
            front->journal = ui;
            return front;
        };
        services.createDialogManager = [this](StartupInstaller&, StartupFrontEnd&,
                                              PFileConsole&) -> StartupDialogManager* {
            return new FakeDialogManager(installer, dialogStartCode);
        };
        services.graphicalMissingReason = [this] { return displayMissing; };
        services.isAdministrator = [this] { return administrator; };
        // Starts no process: it keeps the arguments and the folder and returns the prepared
        // result, so a test can play the child itself.
        services.startChild = [this](const std::vector<std::string>& arguments, const std::string& folder) {
            started.push_back(arguments);
            startFolders.push_back(folder);
            return startResult;
        };
    }

    int run(const std::vector<std::string>& arguments) {
        // The first entry stands for the program name, so one argument gives a count of 2. The
        // pointers borrow from the caller's strings, which outlive the call.
        std::vector<const char*> argv{"installer"};
        for (const std::string& a : arguments) argv.push_back(a.c_str());
        return installerEntry(int(argv.size()), argv.data(), services);
    }

    std::string tmp() const { return state.root() + "/tmp"; }

    // The private run folders in the temporary folder.
    std::vector<std::string> runFolders() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(tmp())) {
            // Finding the prefix at position 0 is a starts-with test; the folders come back in no
            // particular order.
            if (entry.path().filename().string().rfind("norda-run-", 0) == 0) found.push_back(entry.path().string());
        }
        return found;
    }
};
