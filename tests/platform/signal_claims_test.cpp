// What SIGINT, SIGTERM and SIGHUP do while the run's stop handling, the
// console's cancel key (noted or ignored) and the key reader begin and end
// in any order: after each step a signal does what the live ones say, and
// once all have ended, what the process had before. Each case runs in a
// child process, because it changes the process's signal handling (and
// its standard input, for the key reader's terminal).
#include "platform/signal_claims.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/console_input.h"
#include "platform/program_wait.h"

namespace {

volatile sig_atomic_t seenBefore[NSIG] = {};
void seeBefore(int signal) { seenBefore[signal] = seenBefore[signal] + 1; }

// What the process does with each, as the case begins: a handler of its
// own (its calls counted), SIGHUP ignored when asked (as under nohup).
bool handleAsBefore(bool hangUpIgnored) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction own {};
        own.sa_handler = signal == SIGHUP && hangUpIgnored ? SIG_IGN : seeBefore;
        sigemptyset(&own.sa_mask);
        if (sigaction(signal, &own, nullptr) != 0) return false;
    }
    return true;
}

// A pseudo-terminal as standard input, for the key reader.
bool terminalAsStandardInput() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    return slave >= 0 && dup2(slave, STDIN_FILENO) == STDIN_FILENO && platform::standardInputIsTerminal();
}

// The stop handling's wake-up was written (a stop request was taken); it
// is emptied for the next look.
bool stopRequestTaken() {
    const int wake = platform::stopRequestWakeDescriptor();
    if (wake < 0) return false;
    struct pollfd entry = {wake, POLLIN, 0};
    if (poll(&entry, 1, 0) != 1) return false;
    char bytes[64];
    while (read(wake, bytes, sizeof bytes) > 0) {
    }
    return true;
}

// What the signal did: "before" (the process's own handler ran), "noted"
// (the console's cancel key), "stop" (a stop request) or "dropped".
std::string outcome(int signal) {
    const int seen = seenBefore[signal];
    raise(signal);
    if (seenBefore[signal] != seen) return "before";
    if (platform::takeCancelKey()) return "noted";
    if (stopRequestTaken()) return "stop";
    return "dropped";
}

// The live ones of a case, begun ("+") and ended ("-") by letter: S the
// run's stop handling, N the cancel key noted, I the cancel key ignored,
// K a key-read session.
struct Live {
    std::unique_ptr<platform::StopRequestHandling> stop;
    std::unique_ptr<platform::CancelKeyNoted> noted;
    std::unique_ptr<platform::CancelKeyIgnored> ignored;
    std::unique_ptr<platform::KeyReadSession> keys;

    template <typename T>
    static void step(std::unique_ptr<T>& one, bool begin) {
        if (begin)
            one = std::make_unique<T>();
        else
            one.reset();
    }
    void apply(const std::string& what) {
        const bool begin = what[0] == '+';
        switch (what[1]) {
            case 'S': step(stop, begin); break;
            case 'N': step(noted, begin); break;
            case 'I': step(ignored, begin); break;
            case 'K': step(keys, begin); break;
        }
    }
};

struct Step {
    const char* what;
    const char* outcomes;  // of SIGINT, SIGTERM and SIGHUP after it
};

struct OrderCase {
    const char* name;
    bool terminal;        // standard input is a terminal (for K)
    bool hangUpIgnored;   // the process had SIGHUP ignored
    std::vector<Step> steps;
};

int orderOutcome(const OrderCase& c) {
    if (!handleAsBefore(c.hangUpIgnored)) return 90;
    if (c.terminal && !terminalAsStandardInput()) return 91;
    Live live;
    for (const Step& step : c.steps) {
        live.apply(step.what);
        const std::string said = outcome(SIGINT) + " " + outcome(SIGTERM) + " " + outcome(SIGHUP);
        if (said != step.outcomes) {
            std::fprintf(stderr, "after %s: %s, not %s\n", step.what, said.c_str(), step.outcomes);
            return 1;
        }
        struct sigaction hangUp {};
        if (c.hangUpIgnored && (sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_IGN)) {
            std::fprintf(stderr, "after %s: SIGHUP is no longer ignored\n", step.what);
            return 2;
        }
    }
    // All ended: what the process had before, as it was.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        const bool ignored = signal == SIGHUP && c.hangUpIgnored;
        if (sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) ||
            now.sa_handler != (ignored ? SIG_IGN : seeBefore)) {
            std::fprintf(stderr, "signal %d is not handled as before\n", signal);
            return 3;
        }
    }
    return 0;
}

TEST(SignalClaims, AnyOrderOfBeginningsAndEndsLeavesWhatTheLiveOnesSay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const OrderCase cases[] = {
        {"the run's handling ends inside the cancel key noted after it",
         false,
         false,
         {{"+S", "stop stop stop"},
          {"+N", "noted stop stop"},
          {"-S", "noted before before"},
          {"-N", "before before before"}}},
        {"the cancel key noted before the run's handling ends first",
         false,
         false,
         {{"+N", "noted before before"},
          {"+S", "noted stop stop"},
          {"-N", "stop stop stop"},
          {"-S", "before before before"}}},
        {"the key ignored inside the key noted outlives it",
         false,
         false,
         {{"+N", "noted before before"},
          {"+I", "dropped before before"},
          {"-N", "dropped before before"},
          {"-I", "before before before"}}},
        {"the key ignored while the run waits for a child, nested",
         false,
         false,
         {{"+S", "stop stop stop"},
          {"+I", "dropped stop stop"},
          {"-I", "stop stop stop"},
          {"-S", "before before before"}}},
        {"the key reader outlives the run's handling",
         true,
         false,
         {{"+S", "stop stop stop"},
          {"+K", "stop stop stop"},
          {"-S", "before before before"},
          {"-K", "before before before"}}},
        {"started with SIGHUP ignored, the key reader first",
         true,
         true,
         {{"+K", "before before dropped"},
          {"+S", "stop stop dropped"},
          {"-K", "stop stop dropped"},
          {"-S", "before before dropped"}}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(std::_Exit(orderOutcome(c)), testing::ExitedWithCode(0), "") << c.name;
    }
}

}  // namespace
