// A front end for the core's tests: it records what the core asks of it
// (messages, exit codes, input providers, progress and detail lines, the
// order of calls) and answers with values the test chooses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "installer/core/startup_seams.h"

// Most overrides pass through note(), which appends one line to the journal's calls and hands back
// the answer, so calls holds the order in which the core drove the front end. Progress, details,
// messages, provider choices and plain queries bypass note() and leave no line there; those with
// something to keep have a record of their own. A test keeps a copy of the journal pointer, sets
// the answers before the core asks for them and reads the records after the run. run() calls the
// core's callback directly and then picks the exit code.
class RecordingUI : public StartupFrontEnd {
public:
    struct Message {
        std::string text;
        std::string caption;  // "<null>" for a null caption
        int kind;
        int flags;
    };

    // What the test chooses and what the front end saw; shared, so it
    // outlives a front end that start-up deletes at its end.
    struct Journal {
        // Answers.
        int graphical = 0;
        // Returned for every provider name, so one test cannot have one provider accepted and
        // another refused.
        int providerResult = 0;
        bool threaded = false;
        bool cancelAnswer = true;
        bool questionAnswer = true;
        int ignoreErrorsValue = 0;

        // Records.
        std::vector<std::string> calls;
        std::vector<Message> messages;
        std::vector<std::string> providers;
        std::vector<std::string> details;
        // The detail lines as a front end that shows them in batches sees
        // them: handed over only by a flush.
        std::vector<std::string> pendingDetails;
        std::vector<std::string> flushedDetails;
        std::vector<int> progress;
        // Tells an exit code of 0 that was set from one that was never set; run() depends on the
        // difference.
        bool exitCodeSet = false;
        int exitCode = 0;
        int runCount = 0;
        // Not owned; holds the pointer of the last setDialogManager() call and is null until then.
        DialogManager* manager = nullptr;
    };
    // Copy this pointer before giving the front end away, as the object may be gone when the
    // records are read.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    int startUI() override { return note("startUI", 0); }
    int finishUI() override { return note("finishUI", 0); }
    int showDialog(int d) override { return note("showDialog " + std::to_string(d), 0); }
    int showSubDialog(int d, int s) override {
        return note("showSubDialog " + std::to_string(d) + " " + std::to_string(s), 0);
    }
    void updateNavigation(int, int) override { note("updateNavigation", 0); }
    // Only the flags go into the line, so a test cannot tell from it which dialog was refreshed.
    int refreshDialog(int, int, int flags, bool) override { return note("refreshDialog " + std::to_string(flags), 0); }
    int updateFieldStates(int, int) override { return note("updateFieldStates", 0); }
    void updateElementVisibility() override { note("updateElementVisibility", 0); }
    void exitUI() override { note("exitUI", 0); }
    void showElements(int, int, bool) override { note("showElements", 0); }
    int leaveDialog(int) override { return note("leaveDialog", 0); }
    int leaveSubDialog(int, int) override { return note("leaveSubDialog", 0); }
    int storeDialogValues(int) override { return note("storeDialogValues", 0); }
    int storeSubDialogValues(int, int) override { return note("storeSubDialogValues", 0); }
    void clearTaskList() override { note("clearTaskList", 0); }
    void destroySubDialog() override { note("destroySubDialog", 0); }
    void keepElement(const char* name) override { note(std::string("keepElement ") + (name ? name : ""), 0); }
    // The journal's bool makes note() return a bool here, while the literal 0 elsewhere makes it
    // an int.
    bool confirmCancel() override { return note("confirmCancel", journal->cancelAnswer); }
    void enableButtons(bool) override { note("enableButtons", 0); }
    bool isThreaded() override { return journal->threaded; }
    void setDialogManager(DialogManager* m) override {
        journal->manager = m;
        note("setDialogManager", 0);
    }
    DialogManager* getDialogManager() override { return journal->manager; }
    void processEvents() override {}
    // Kept out of calls, so the number of progress steps does not disturb a comparison of call
    // order.
    int setProgress(int percent) override {
        journal->progress.push_back(percent);
        return 0;
    }
    int setStatus(const char* text) override { return note(std::string("setStatus ") + (text ? text : ""), 0); }
    void keepAlive() override {}
    // A line enters details at once but flushedDetails only with a flush: "a" without and then "b"
    // with one hands over both, in that order. A null text with flush set adds nothing and still
    // hands over what is pending.
    int addDetail(const char* text, bool flush) override {
        if (text) journal->details.push_back(text);
        if (text) journal->pendingDetails.push_back(text);
        if (flush) {
            // The strings are moved from, so the list has to be cleared right after, or the next
            // flush would hand over leftovers.
            for (std::string& line : journal->pendingDetails) journal->flushedDetails.push_back(std::move(line));
            journal->pendingDetails.clear();
        }
        return 0;
    }
    // Empties details alone; pending and flushed lines stay.
    void clearDetails() override { journal->details.clear(); }
    bool askQuestion(const char*, int) override { return journal->questionAnswer; }
    int isGraphical() override { return journal->graphical; }
    int ignoreErrors() override { return journal->ignoreErrorsValue; }
    int setTaskState(const char*, const char*, int) override { return 0; }
    void windowAction(int action) override { note("windowAction " + std::to_string(action), 0); }
    const char* getName() override { return "RecordingUI"; }
    void setExitCode(int code) override {
        journal->exitCodeSet = true;
        journal->exitCode = code;
    }
    void showMessage(const char* text, const char* caption, int kind, int flags) override {
        // A null caption stays distinct from an empty one, while a null text is recorded as empty.
        journal->messages.push_back({text ? text : "", caption ? caption : "<null>", kind, flags});
    }
    int selectInputProvider(const char* name) override {
        journal->providers.push_back(name ? name : "<null>");
        return journal->providerResult;
    }
    // An exit code set by the time the callback returns wins over its result, even when it is 0: a
    // callback that returns 3 after setExitCode(0) gives 0. The flag is not reset here, so it also
    // holds for a later run on the same journal.
    int run(StartupRunCallback callback, StartupContext* context, DialogManager*) override {
        ++journal->runCount;
        int result = callback(context);
        return journal->exitCodeSet ? journal->exitCode : result;
    }

private:
    template <class T>
    T note(const std::string& call, T result) {
        journal->calls.push_back(call);
        return result;
    }
};
