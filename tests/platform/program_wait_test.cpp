// A program the run waits for: started so that it dies with the thread
// that started it (the same start as any other otherwise), and waited for
// so that a stop request reaches it instead of ending the caller.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/program_wait.h"
#include "temp_state.h"

namespace {

using namespace platform;

// The start that dies with its caller gives what the usual start gives:
// exit codes, an end by a signal, the refusals of a file that cannot run,
// redirected output and the child's own working folder.
TEST(ProgramStart, EndingWithTheCallerStartsAsAnyOtherStart) {
    TempState state;
    const std::string plain = state.root() + "/plain-text";
    std::ofstream(plain) << "echo hello\n";
    ::chmod(plain.c_str(), 0755);
    const std::string closed = state.root() + "/not-runnable";
    std::ofstream(closed) << "#!/bin/sh\nexit 0\n";
    ::chmod(closed.c_str(), 0644);
    struct Case {
        std::vector<std::string> arguments;
        ErrorCode started;
        std::uint32_t exitCode;
        std::string output;
    };
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 7"}, err::Success, 7, ""},
        {{"/bin/sh", "-c", "kill -9 $$"}, err::Success, 128 + 9, ""},
        {{"/bin/pwd"}, err::Success, 0, state.root() + "\n"},
        {{plain}, err::BadExeFormat, 0, ""},
        {{closed}, err::AccessDenied, 0, ""},
    };
    for (const bool endsWithCaller : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments.back() + (endsWithCaller ? " (ends with the caller)" : ""));
            int fds[2];
            ASSERT_EQ(createPipe(fds), err::Success);
            StartInfo info;
            info.arguments = c.arguments;
            info.standardOutput = fds[1];
            info.workingDirectory = state.root();
            info.ownProcessGroup = true;
            info.endsWithCaller = endsWithCaller;
            ProcessId process = kNoProcess;
            EXPECT_EQ(startProcess(info, &process), c.started);
            // The write end is the child's now.
            (void)closeDescriptor(fds[1]);
            std::string output;
            char buffer[256];
            for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
            (void)closeDescriptor(fds[0]);
            if (c.started != err::Success) {
                EXPECT_EQ(process, kNoProcess);
                continue;
            }
            ProcessEnd end;
            EXPECT_EQ(waitProgramEnd(process, &end, {}), err::Success);
            EXPECT_EQ(end.exitCode, c.exitCode);
            EXPECT_EQ(output, c.output);
        }
    }
}

// The kernel kills the program when the thread that started it ends (as it
// does when the installer is killed): nobody has to be there to end it.
TEST(ProgramStart, AProgramThatEndsWithItsCallerDiesWhenTheStartingThreadEnds) {
    ProcessId process = kNoProcess;
    std::thread starter([&] {
        StartInfo info;
        info.arguments = {"/bin/sleep", "60"};
        info.ownProcessGroup = true;
        info.endsWithCaller = true;
        EXPECT_EQ(startProcess(info, &process), err::Success);
    });
    starter.join();
    ASSERT_NE(process, kNoProcess);
    ProcessEnd end;
    std::uint32_t code = 0;
    // Ended within the minute it would sleep: the kill comes at once.
    const ErrorCode waited = waitProcessFor(process, 30000, &code);
    if (waited == err::WaitTimeout) {
        ::kill(process, SIGKILL);
        (void)waitProcessEnd(process, &end);
    }
    EXPECT_EQ(waited, err::Success) << "the program outlived the thread that started it";
    EXPECT_EQ(code, 128u + SIGKILL);
}

// Waits for the program while another thread gets SIGTERM once the
// program has left `mark` (at most a minute), as any thread of the run may
// get a stop request. The signal is sent to that thread itself, which
// lives on until the request is taken: a thread sanitizer delivers a
// signal only at the receiving thread's next call, and one sent to the
// process may go to the sanitizer's own thread, which makes none.
ErrorCode waitWithRequestAt(ProcessId process, const std::string& mark, ProcessEnd* end) {
    std::thread requester([&] {
        for (int i = 0; i < 6000 && ::access(mark.c_str(), F_OK) != 0; ++i) ::usleep(10000);
        ::raise(SIGTERM);
        for (int i = 0; i < 6000 && stopRequestSignal() == 0; ++i) ::usleep(10000);
    });
    const ErrorCode waited = waitProgramEnd(process, end, {});
    requester.join();
    return waited;
}

// In a child of the test: a program in its own group that notes a
// termination request and ends; the caller, which handles stop requests
// as a run does, gets SIGTERM itself the moment the program runs and lives
// on. 0 when the program got the signal, the caller the stop request, and
// the request's signal is the one sent. The child's temporary folder is
// gone before it exits (which runs no destructors).
int stopRequestOutcome() {
    TempState state;
    const StopRequestHandling run;
    const std::string mark = state.root() + "/started";
    const std::string got = state.root() + "/got";
    StartInfo info;
    info.arguments = {"/bin/sh", "-c",
                      "trap \": > '" + got + "'; exit 5\" TERM; : > '" + mark + "'; i=0; while [ $i -lt 600 ]; do "
                      "sleep 0.1; i=$((i + 1)); done"};
    info.ownProcessGroup = true;
    info.endsWithCaller = true;
    ProcessId process = kNoProcess;
    if (startProcess(info, &process) != err::Success) return 90;
    ProcessEnd end;
    if (waitWithRequestAt(process, mark, &end) != err::Success) return 91;
    if (end.exitCode != 5 || ::access(got.c_str(), F_OK) != 0) {
        std::fprintf(stderr, "the program ended with %u, the request was %d\n", end.exitCode, stopRequestSignal());
        return 92;
    }
    if (stopRequestSignal() != SIGTERM || !stopRequest().reachedProgram) return 93;
    return 0;
}

void stopRequestChild() { std::_Exit(stopRequestOutcome()); }

TEST(ProgramWait, AStopRequestWhileWaitingReachesTheProgramAndLeavesTheCallerRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stopRequestChild(), testing::ExitedWithCode(0), "");
}

// In a child of the test, each case a run that handles stop requests; 0
// when the case held:
//   - a request taken before a program starts ends that program before its
//     first instruction (it leaves no mark);
//   - a program that ignores the request is ended with SIGKILL after the
//     grace, and the request says so;
//   - the request is over with the run: a program started after it runs
//     untouched.
int requestBeforeTheStartOutcome() {
    TempState state;
    const std::string mark = state.root() + "/ran";
    {
        const StopRequestHandling run;
        ::raise(SIGTERM);
        if (stopRequestSignal() != SIGTERM) return 80;
        StartInfo info;
        info.arguments = {"/bin/sh", "-c", ": > '" + mark + "'"};
        info.ownProcessGroup = true;
        info.endsWithCaller = true;
        ProcessId process = kNoProcess;
        if (startProcess(info, &process) != err::Success) return 81;
        ProcessEnd end;
        if (waitProgramEnd(process, &end, {}) != err::Success) return 82;
        if (end.signal != SIGTERM || ::access(mark.c_str(), F_OK) == 0) return 83;
    }
    return 0;
}

int ignoredRequestOutcome() {
    TempState state;
    const std::string mark = state.root() + "/started";
    const StopRequestHandling run;
    StartInfo info;
    info.arguments = {"/bin/sh", "-c",
                      "trap '' TERM; : > '" + mark + "'; i=0; while [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done"};
    info.ownProcessGroup = true;
    info.endsWithCaller = true;
    ProcessId process = kNoProcess;
    if (startProcess(info, &process) != err::Success) return 70;
    ProcessEnd end;
    if (waitWithRequestAt(process, mark, &end) != err::Success) return 71;
    if (end.signal != SIGKILL) return 72;
    const StopRequest request = stopRequest();
    if (request.signal != SIGTERM || !request.reachedProgram || !request.programKilled) return 73;
    return 0;
}

int requestOverWithItsRunOutcome() {
    // The handling leaves a signal that was ignored at its start ignored
    // (`nohup`, a script's background job): the case raises SIGHUP, so it
    // starts from the default action whatever the test was started with.
    ::signal(SIGHUP, SIG_DFL);
    {
        const StopRequestHandling run;
        ::raise(SIGHUP);
        if (stopRequestSignal() != SIGHUP) return 60;
    }
    if (stopRequestSignal() != 0) return 61;
    const StopRequestHandling next;
    StartInfo info;
    info.arguments = {"/bin/sh", "-c", "exit 3"};
    info.ownProcessGroup = true;
    info.endsWithCaller = true;
    ProcessId process = kNoProcess;
    if (startProcess(info, &process) != err::Success) return 62;
    ProcessEnd end;
    if (waitProgramEnd(process, &end, {}) != err::Success) return 63;
    if (end.signal != 0 || end.exitCode != 3 || stopRequestSignal() != 0) return 64;
    return 0;
}

TEST(ProgramWait, AStopRequestEndsProgramsAsTheRunSays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(requestBeforeTheStartOutcome()), testing::ExitedWithCode(0), "")
        << "a program started after the request ran";
    EXPECT_EXIT(std::_Exit(ignoredRequestOutcome()), testing::ExitedWithCode(0), "")
        << "a program that ignores the request was not killed after the grace";
    EXPECT_EXIT(std::_Exit(requestOverWithItsRunOutcome()), testing::ExitedWithCode(0), "")
        << "the request outlived its run";
}

}  // namespace
