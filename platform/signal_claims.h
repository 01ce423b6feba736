// Who answers the signals that end a run: one owner of their dispositions.
//
// Several parts of a run have a say in what SIGINT, SIGTERM and SIGHUP do
// (and the key reader in SIGQUIT and SIGABRT): the run's stop handling
// takes them as stop requests (platform/program_wait.h), the console takes
// Ctrl+C as its cancel key, or lets it pass to a child that answers it, and
// the key reader puts the terminal back before a signal ends the process
// (platform/console_input.h). Their lives overlap in whatever order the
// run's steps give (the cancel key noted for the installation step outlives
// the handling of the run that began before it; a question's read begins
// inside both), and a part that saved the disposition it found and put it
// back at its end would be right only while they nest. So none of them
// touches a disposition: each holds a claim (SignalClaim), begun and ended
// in any order, and a signal always does what its live claims say:
//   - of the claims that answer the signal (a handler, or dropping it), the
//     latest answers; a fallback claim (the run's stop handling) answers
//     only while no other claim does, and never a signal the process had
//     ignored before the first claim on it (a run started under nohup
//     keeps SIGHUP ignored);
//   - a claim that guards the ending answers nothing: where no claim
//     answers, the signal goes on to what the process had before the first
//     claim (the default: the process ends), and the guards are called
//     first, the latest first;
//   - once the last claim on a signal has ended, the disposition from
//     before the first comes back as it was.
// The handlers run in a signal handler, on any thread: they may only do
// what a signal handler may (set an atomic flag, write to a pipe).
#pragma once

#include <initializer_list>

namespace platform {

using SignalHandler = void (*)(int);

// What a claim does with its signals.
struct SignalAnswer {
    enum class Kind {
        Handle,       // `handler` is called; the process goes on
        Ignore,       // the signal is dropped
        GuardEnding,  // `handler` is called before the signal ends the process
    };
    Kind kind = Kind::Handle;
    SignalHandler handler = nullptr;
    // A system call the answer interrupts is restarted (SA_RESTART); a
    // read that must end at the signal says false.
    bool restart = true;
    // It answers only while no other claim does, and never a signal that
    // was ignored before the first claim.
    bool fallback = false;
};

// A claim on what `signals` do, from its construction to its end (in any
// order with the others). The table of claims is fixed (32 live at once,
// far more than a run nests); a claim that finds it full changes nothing
// and says so (held()).
class SignalClaim {
public:
    SignalClaim(std::initializer_list<int> signals, const SignalAnswer& answer);
    ~SignalClaim();
    SignalClaim(const SignalClaim&) = delete;
    SignalClaim& operator=(const SignalClaim&) = delete;

    bool held() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

// The handler of the claim that answers `signal` now; nullptr when none
// does or the answer drops it.
SignalHandler answeringSignalHandler(int signal);

}  // namespace platform
