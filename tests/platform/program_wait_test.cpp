// A program the run waits for: started so that it dies with the thread
// that started it (the same start as any other otherwise), and waited for
// so that a stop request reaches it instead of ending the caller.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/process_spawn.h"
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

// In a child of the test: the program's first command looks whether the
// note beside the lock names it (its group), while the start is held
// between watching the program and the word to exec. 0 when it found
// itself.
int notedBeforeItRunsOutcome() {
    TempState state;
    const std::string folder = state.root() + "/locks";
    if (::mkdir(folder.c_str(), 0700) != 0) return 40;
    const std::string note = folder + "/programs";
    std::string refusal;
    if (!setProgramNotePath(note, &refusal)) {
        std::fprintf(stderr, "note refused: %s\n", refusal.c_str());
        return 41;
    }
    setPauseBeforeProgramRuns(300);
    StartInfo info;
    info.arguments = {"/bin/sh", "-c", "grep -Eq \"^-?$$ \" '" + note + "' || exit 9"};
    info.ownProcessGroup = true;
    info.endsWithCaller = true;
    ProcessId process = kNoProcess;
    if (startProcess(info, &process) != err::Success) return 42;
    ProcessEnd end;
    if (waitProgramEnd(process, &end, {}) != err::Success) return 43;
    return int(end.exitCode);
}

TEST(ProgramStart, TheProgramIsNotedBeforeItsFirstInstruction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(notedBeforeItRunsOutcome()), testing::ExitedWithCode(0), "")
        << "the program ran before the note named it (9)";
}

// As many programs as the run can watch at once run; one more is not
// started unwatched: its start is refused, and says why.
TEST(ProgramStart, AStartBeyondTheProgramsTheRunCanWatchIsRefusedWithItsReason) {
    StartInfo info;
    info.arguments = {"/bin/sleep", "60"};
    info.ownProcessGroup = true;
    info.endsWithCaller = true;
    std::vector<ProcessId> running;
    for (int i = 0; i < kMostWatchedPrograms; ++i) {
        ProcessId process = kNoProcess;
        ASSERT_EQ(startProcess(info, &process), err::Success) << i;
        running.push_back(process);
    }
    ProcessId beyond = kNoProcess;
    std::string refusal;
    const ErrorCode started = startProcess(info, &beyond, &refusal);
    if (started == err::Success) running.push_back(beyond);
    for (ProcessId process : running) {
        ::kill(process, SIGKILL);
        ProcessEnd end;
        EXPECT_EQ(waitProgramEnd(process, &end, {}), err::Success);
    }
    EXPECT_EQ(started, err::Busy);
    EXPECT_EQ(beyond, kNoProcess);
    EXPECT_EQ(refusal, "the run already waits for " + std::to_string(kMostWatchedPrograms) +
                           " programs, as many as it can watch at once");
    // A place freed is a place taken again.
    ProcessId next = kNoProcess;
    ASSERT_EQ(startProcess(info, &next), err::Success);
    ::kill(next, SIGKILL);
    ProcessEnd end;
    EXPECT_EQ(waitProgramEnd(next, &end, {}), err::Success);
}

// In a child of the test, which keeps SIGPIPE's default: a start whose
// child fails its set-up before the parent's word (the start held until
// the child has gone) fails with the child's own reason. 0 when it did.
int failedSetUpOutcome(const SpawnPlan& plan, ErrorCode expected) {
    ::signal(SIGPIPE, SIG_DFL);
    setPauseBeforeProgramRuns(300);
    ProcessId process = kNoProcess;
    const ErrorCode started = spawnEndingWithCaller(plan, &process);
    if (started != expected) {
        std::fprintf(stderr, "the start failed with %u\n", unsigned(started.value()));
        return 30;
    }
    return process == kNoProcess ? 0 : 31;
}

TEST(ProgramStart, AChildsFailedSetUpIsReportedWithItsOwnReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempState state;
    const std::string file = state.root() + "/a-file";
    std::ofstream(file) << "not a folder\n";
    static char program[] = "/bin/true";
    struct Case {
        const char* name;
        std::string folder;
        int output;
        ErrorCode expected;
    };
    const Case cases[] = {
        {"its working folder is a file", file, -1, fromErrno(ENOTDIR)},
        {"its working folder is gone", state.root() + "/gone", -1, err::FileNotFound},
        {"its output is a closed descriptor", "", 987, fromErrno(EBADF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnPlan plan;
        plan.file = program;
        plan.argv = {program, nullptr};
        plan.environment = {nullptr};
        plan.workingDirectory = c.folder;
        plan.redirect[1] = c.output;
        plan.ownProcessGroup = true;
        EXPECT_EXIT(std::_Exit(failedSetUpOutcome(plan, c.expected)), testing::ExitedWithCode(0), "")
            << "killed by SIGPIPE, or another reason than the child's";
    }
}

// In a child of the test (ended by SIGALRM should the wait never end): a
// program, or a process of its group, stopped while the run waits for it
// is ended, and the wait says what stopped it. 0 when it did.
int stoppedProgramOutcome(const std::string& script, int stoppedBy) {
    ::alarm(60);
    StartInfo info;
    info.arguments = {"/bin/sh", "-c", script};
    info.ownProcessGroup = true;
    info.endsWithCaller = true;
    ProcessId process = kNoProcess;
    if (startProcess(info, &process) != err::Success) return 20;
    ProcessEnd end;
    if (waitProgramEnd(process, &end, {}) != err::Success) return 21;
    if (end.stoppedBy != stoppedBy) {
        std::fprintf(stderr, "stopped by %d, ended with %u\n", end.stoppedBy, end.exitCode);
        return 22;
    }
    return end.exitCode == 0 ? 23 : 0;
}

TEST(ProgramWait, AStoppedProgramIsEndedAndTheWaitSaysWhatStoppedIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const char* script;
        int stoppedBy;
    };
    const Case cases[] = {
        {"the program, by the terminal's read signal", "kill -TTIN $$; exit 0", SIGTTIN},
        {"the program, by the terminal's write signal", "kill -TTOU $$; exit 0", SIGTTOU},
        {"the program, by SIGSTOP", "kill -STOP $$; exit 0", SIGSTOP},
        {"a process of its group", "sh -c 'kill -TTOU $$'; exit 0", -1},
        {"a process its child started", "sh -c 'sh -c \"kill -TTOU \\$\\$\"; exit 0'; exit 0", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(std::_Exit(stoppedProgramOutcome(c.script, c.stoppedBy)), testing::ExitedWithCode(0), "")
            << "the wait went on for a stopped program, or did not say so";
    }
}

// In a child of the test: a program whose output the run reads, that
// ignores the stop request and writes on, is killed after the grace. 0
// when it was.
int pipedIgnoredRequestOutcome() {
    TempState state;
    const std::string mark = state.root() + "/started";
    const StopRequestHandling run;
    int fds[2];
    if (createPipe(fds) != err::Success) return 10;
    StartInfo info;
    info.arguments = {"/bin/sh", "-c", "trap '' TERM; : > '" + mark + "'; while :; do echo more; sleep 0.05; done"};
    info.standardOutput = fds[1];
    info.ownProcessGroup = true;
    info.endsWithCaller = true;
    ProcessId process = kNoProcess;
    const ErrorCode started = startProcess(info, &process);
    (void)closeDescriptor(fds[1]);
    if (started != err::Success) return 11;
    std::thread requester([&] {
        for (int i = 0; i < 6000 && ::access(mark.c_str(), F_OK) != 0; ++i) ::usleep(10000);
        ::raise(SIGTERM);
        for (int i = 0; i < 6000 && stopRequestSignal() == 0; ++i) ::usleep(10000);
    });
    ::alarm(60);
    std::string text;
    ProcessEnd end;
    const ErrorCode waited = waitProgramEndReading(process, fds[0], &text, &end);
    requester.join();
    (void)closeDescriptor(fds[0]);
    if (waited != err::Success) return 12;
    if (end.signal != SIGKILL || !stopRequest().programKilled) return 13;
    return text.rfind("more\n", 0) == 0 ? 0 : 14;
}

TEST(ProgramWait, APipedProgramThatIgnoresTheRequestIsKilledAfterTheGrace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(pipedIgnoredRequestOutcome()), testing::ExitedWithCode(0), "");
}

}  // namespace
