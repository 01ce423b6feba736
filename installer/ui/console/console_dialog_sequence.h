// What the console front end asks of the dialog sequence: where the
// dialogue stands, moving on, the blocking condition of an automated
// dialog, the Dynamic triggers, and whether the run was cancelled,
// finished or failed.
//
// The console front end walks the dialogs itself (it has no event loop),
// so it needs these few operations of the dialog manager and nothing else.
// Seeing them through this narrow interface lets the front end be driven
// by the dialog manager in the program and by a scripted sequence in
// tests.
#pragma once

struct ConsoleDialogPosition {
    int dialog = 0;
    int subDialog = -1;  // -1: the dialog itself
};

class ConsoleDialogSequence {
public:
    virtual ~ConsoleDialogSequence() = default;
    // Shows dialog 0 (and its first sub-dialog when it has some).
    virtual void showFirstDialog() = 0;
    // Moves n dialogs on; 0 normally, anything else ends the dialogue.
    virtual int nextDialog(int n) = 0;
    // 0 no dialog or its condition object refuses, 2 no condition object,
    // otherwise the object's answer.
    virtual int checkDialogCondition() = 0;
    virtual ConsoleDialogPosition currentPosition() = 0;
    // Non-zero when the last operation failed.
    virtual int operationResult() = 0;
    // Runs the triggers of the position whose EvaluateOn has the bit.
    virtual void evaluateTriggers(int bit, ConsoleDialogPosition position) = 0;
    // The run reached a page that ends it before its installation (or
    // removal) step ran: a refused licence, a kept product.
    virtual bool endedBeforeItsWork() { return false; }
    virtual bool isCancelled() = 0;
    virtual bool isFinished() = 0;
    // Cancels as the Cancel button does (the front end is asked to
    // confirm); `failed` first marks the run as failed, for an answer that
    // was refused where nobody can give another.
    virtual void cancel(bool failed) { (void)failed; }
};
