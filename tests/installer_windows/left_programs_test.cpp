// The note of a killed run's programs decides whom root ends, through the
// installer executable as an administrator runs it (console, unattended):
// the next run of the product ends what the note names only when the note
// is root's own, and only the noted program or its group's members in the
// noted session while the group's id is still theirs, and of those only
// what the killed program left (an orphan); never process 1, a process
// that started the run, a group of the noted id made since in a session of
// its own, or a job of a live shell that got the noted id since. What it ended, and a note it would not believe, are
// on its output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/threads.h"
#include "tests/installer_windows/install_run_support.h"
#include "tests/installer_windows/terminal_run.h"

namespace {

using namespace install_run_test;

constexpr uid_t kNobodyUser = 65534;

// Field `wanted` (3 or later) of /proc/<id>/stat.
std::string statField(platform::ProcessId id, int wanted) {
    const std::string stat = readText("/proc/" + std::to_string(id) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    size_t at = close + 2;
    for (int field = 3; field < wanted && at != std::string::npos; ++field) at = stat.find(' ', at) + 1;
    return stat.substr(at, stat.find(' ', at) - at);
}

// When the process started (field 22), and its session (field 6).
std::string startTime(platform::ProcessId id) { return statField(id, 22); }
std::string sessionOf(platform::ProcessId id) { return statField(id, 6); }

std::string bootId() {
    std::string id = readText("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

class LeftPrograms : public RootInstallRunTest {
protected:
    // The groups' leaders are collected only here: until then their ids,
    // and with them their groups', are nobody else's.
    void TearDown() override {
        for (const platform::ProcessId id : started_) {
            ::kill(-id, SIGKILL);
            int status = 0;
            ::waitpid(id, &status, 0);
        }
    }

    std::string notePath() const { return state.state() + "/locks/" + md5Hex("demo") + ".programs"; }

    std::string writePackage() {
        std::string xml = description(sandbox, "", "");
        xml.replace(xml.find("<Dialogs/>"), std::string("<Dialogs/>").size(),
                    "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/>"
                    "<Finish Special=\"Finish\"/></Dialogs>");
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }

    // A process group of the test's, unrelated to any installation: its
    // leader (returned) and one member it started, both waiting. The
    // member's id is in *member.
    platform::ProcessId startGroup(platform::ProcessId* member) {
        const std::string memberFile = state.root() + "/member-" + std::to_string(started_.size());
        platform::StartInfo info;
        info.arguments = {"/bin/sh", "-c", "sleep 600 & echo $! > '" + memberFile + "'; wait"};
        info.ownProcessGroup = true;
        info.standardInput = platform::kNullDevice;
        platform::ProcessId leader = platform::kNoProcess;
        EXPECT_EQ(platform::startProcess(info, &leader), platform::err::Success);
        started_.push_back(leader);
        // The line is whole once it ends (readText says "<missing>" before).
        const auto whole = [](const std::string& line) { return !line.empty() && line.back() == '\n'; };
        std::string id;
        for (int i = 0; i < 6000 && !whole(id = readText(memberFile)); ++i) platform::sleepMs(10);
        *member = whole(id) ? platform::ProcessId(std::stol(id)) : platform::kNoProcess;
        return leader;
    }

    // Whether the test's own child `leader` still runs (an ended one is
    // left to be collected), and whether the member does.
    static bool runs(platform::ProcessId leader) {
        siginfo_t info{};
        return ::waitid(P_PID, id_t(leader), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }
    static bool memberRuns(platform::ProcessId member) {
        const std::string stat = readText("/proc/" + std::to_string(member) + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    }

    // Empty folders of locks (the note's) and of the case's marks (its
    // path returned).
    std::string freshLocksAndMarks() {
        std::error_code ec;
        fs::remove_all(state.state() + "/locks", ec);
        fs::create_directories(state.state() + "/locks");
        const std::string marks = state.root() + "/marks";
        fs::remove_all(marks, ec);
        fs::create_directories(marks);
        return marks;
    }

    int install(std::string* printed) {
        const std::string output = state.root() + "/install.out";
        return runWithoutDisplay("'" + installerIn(state.root() + "/setup") + "' -gui=0 -auto -debug=1 '-bin=" +
                                     writePackage() + "'",
                                 output, printed);
    }

    std::vector<platform::ProcessId> started_;
};

struct NoteCase {
    const char* name;
    bool foreignFolder;  // the note's folder belongs to another user
    bool foreignFile;    // the note itself does
    bool takenSince;     // the note's program started before the group's leader: its id was taken since
    bool sessionNoted;   // the note names the group's session (an earlier version's note does not)
    bool leaderEnded;    // the noted program, the group's leader, is ended
    bool memberEnded;    // and so is the member of its group
};

TEST_F(LeftPrograms, OnlyRootsOwnNoteOfAGroupThatStillHoldsItsIdEndsIt) {
    const NoteCase cases[] = {
        {"root's note of the group", false, false, false, true, true, true},
        {"an earlier version's note, without the session", false, false, false, false, true, false},
        {"the noted id taken since by an unrelated group", false, false, true, true, false, false},
        {"a note in another user's folder", true, false, false, true, false, false},
        {"another user's note in root's folder", false, true, false, true, false, false},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(state.state() + "/locks", ec);
        fs::remove_all(sandbox, ec);
        fs::create_directories(sandbox);
        fs::create_directories(state.state() + "/locks");
        platform::ProcessId member = platform::kNoProcess;
        const platform::ProcessId leader = startGroup(&member);
        ASSERT_NE(member, platform::kNoProcess);
        const std::string started = startTime(leader);
        ASSERT_FALSE(started.empty());
        const unsigned long long noted = std::stoull(started) - (c.takenSince ? 1 : 0);
        const std::string session = sessionOf(leader);
        ASSERT_FALSE(session.empty());
        writeText(notePath(), std::to_string(leader) + " " + std::to_string(noted) + " " + bootId() +
                                  (c.sessionNoted ? " " + session : std::string()) + "\n");
        if (c.foreignFile) {
            ASSERT_EQ(::chown(notePath().c_str(), kNobodyUser, kNobodyUser), 0);
        }
        if (c.foreignFolder) {
            ASSERT_EQ(::chown((state.state() + "/locks").c_str(), kNobodyUser, kNobodyUser), 0);
        }

        std::string printed;
        EXPECT_EQ(install(&printed), 0) << printed;
        const bool leaderRuns = runs(leader);
        const bool memberStillRuns = memberRuns(member);
        EXPECT_EQ(leaderRuns, !c.leaderEnded) << printed;
        EXPECT_EQ(memberStillRuns, !c.memberEnded) << printed;
        for (const auto& [id, ended] : {std::pair{leader, c.leaderEnded}, std::pair{member, c.memberEnded}}) {
            const std::string line = "Ended process " + std::to_string(id) + " (";
            EXPECT_EQ(printed.find(line) != std::string::npos, ended) << line << "\n" << printed;
        }
        const bool ignoredSaid = printed.find("The note " + notePath() + " of the programs a run of Demo waited for "
                                              "is not trusted and was ignored: ") != std::string::npos;
        EXPECT_EQ(ignoredSaid, c.foreignFolder || c.foreignFile) << printed;
    }
}

// In a process namespace of its own, process 1 is a shell of the test's
// that answers SIGTERM with a mark, and so is the shell that starts the
// installer: a note naming either (as the program itself, and process 1 as
// a group) ends neither.
TEST_F(LeftPrograms, ANoteNamingProcessOneOrAProcessThatStartedTheRunEndsNothing) {
    if (::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "unshare is not installed";
    fs::create_directories(state.state() + "/locks");
    const std::string marks = state.root() + "/marks";
    fs::create_directories(marks);
    const std::string output = state.root() + "/install.out";
    writeText(state.root() + "/starter.sh",
              "trap \": > '" + marks + "/starter'\" TERM\n"
              "boot=$(cat /proc/sys/kernel/random/boot_id)\n"
              "first=$(cut -d' ' -f22 /proc/1/stat)\n"
              "own=$(cut -d' ' -f22 /proc/$$/stat)\n"
              "printf '%s\\n' \"-1 $first $boot\" \"1 $first $boot\" \"-$$ $own $boot\" > '" + notePath() + "'\n'" +
              installerIn(state.root() + "/setup") + "' -gui=0 -auto -debug=1 '-bin=" + writePackage() + "' > '" +
              output + "' 2>&1\necho $? > '" + marks + "/code'\n");
    writeText(state.root() + "/first.sh",
              "trap \": > '" + marks + "/first'\" TERM\nsh '" + state.root() + "/starter.sh'\n");
    std::string said;
    const int status = runWithoutDisplay("unshare --pid --fork --mount-proc sh '" + state.root() + "/first.sh'",
                                         state.root() + "/unshare.out", &said);
    const std::string printed = readText(output);
    EXPECT_EQ(status, 0) << said << printed;
    EXPECT_EQ(readText(marks + "/code"), "0\n") << said << printed;
    EXPECT_FALSE(fs::exists(marks + "/first")) << "the run signalled process 1\n" << printed;
    EXPECT_FALSE(fs::exists(marks + "/starter")) << "the run signalled the shell that started it\n" << printed;
    EXPECT_EQ(printed.find("Ended process"), std::string::npos) << printed;
}

// The killed run's program led a group whose id the kernel has handed out
// again since, as a double fork, a forking service or a pipeline whose
// first process ended leave it: in a process namespace of the test's own,
// the process of that id made itself a session (and a group) of its own,
// started a sleep and ended, so that the group's leader is gone and no
// process holds its id. A note naming that group, with the run's session
// or with none (an earlier version's note), ends nothing of it.
TEST_F(LeftPrograms, AGroupIdReusedByALeaderlessGroupOfAnotherSessionIsLeftRunning) {
    if (::access("/usr/bin/unshare", X_OK) != 0 || ::access("/usr/bin/setsid", X_OK) != 0)
        GTEST_SKIP() << "unshare or setsid is not installed";
    struct Case {
        const char* name;
        bool sessionNoted;
    };
    const Case cases[] = {{"a note naming the run's session", true}, {"an earlier version's note", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string marks = freshLocksAndMarks();
        const std::string output = state.root() + "/install.out";
        // The leaderless group: "<group> <member>" in marks/group, then the
        // member's group and session as the system shows them.
        writeText(state.root() + "/first.sh",
                  "boot=$(cat /proc/sys/kernel/random/boot_id)\n"
                  "first=$(cut -d' ' -f22 /proc/1/stat)\n"
                  "setsid -w sh -c 'sleep 600 & echo \"$$ $!\" > \"$1\"' sh '" + marks + "/group'\n"
                  "read group member < '" + marks + "/group'\n"
                  "cut -d' ' -f5,6 /proc/$member/stat > '" + marks + "/before'\n"
                  "[ -e /proc/$group ] && echo held > '" + marks + "/held'\n"
                  "session=" + (c.sessionNoted ? "\" $(cut -d' ' -f6 /proc/$$/stat)\"" : "''") + "\n"
                  "printf '%s\\n' \"$group $first $boot$session\" > '" + notePath() + "'\n'" +
                      installerIn(state.root() + "/setup") + "' -gui=0 -auto -debug=1 '-bin=" + writePackage() +
                      "' > '" + output + "' 2>&1\n"
                  "echo $? > '" + marks + "/code'\n"
                  "cut -d' ' -f3 /proc/$member/stat > '" + marks + "/after' 2>/dev/null\n");
        std::string said;
        const int status = runWithoutDisplay("unshare --pid --fork --mount-proc sh '" + state.root() + "/first.sh'",
                                             state.root() + "/unshare.out", &said);
        const std::string printed = readText(output);
        EXPECT_EQ(status, 0) << said << printed;
        const std::string group = readText(marks + "/group");
        const std::string id = group.substr(0, group.find(' '));
        ASSERT_FALSE(id.empty()) << said;
        // The fixture is what it says: the sleep is in the group and in the
        // session of the id the note names, whose leader is gone.
        EXPECT_EQ(readText(marks + "/before"), id + " " + id + "\n") << said;
        EXPECT_FALSE(fs::exists(marks + "/held")) << said;
        EXPECT_EQ(readText(marks + "/code"), "0\n") << said << printed;
        const std::string after = readText(marks + "/after");
        EXPECT_TRUE(after == "S\n" || after == "R\n") << "the sleep of the reused group was ended (" << after
                                                          << ")\n" << printed;
        EXPECT_EQ(printed.find("Ended process"), std::string::npos) << printed;
    }
}

// The noted group's id taken since by a job of the job-control shell the
// next run is started from, as `true | sleep 600 &` takes it: a group whose
// leader (its first process) has ended, in the noted session, its
// processes started by the shell or by a member the shell started. It is
// no leftover of the killed run and is left running. A process of the
// same group that a member started and left behind (its parent gone, it
// was handed to a reaper) is what a killed program leaves, and is ended.
TEST_F(LeftPrograms, AJobOfALiveShellOnTheNotedGroupIdIsLeftRunning) {
    struct Case {
        const char* name;
        const char* job;  // starts the sleep and writes its id to "$inner"
        bool ended;
    };
    const Case cases[] = {
        {"a leaderless job", "true | sleep 600 &\necho $! > \"$inner\"", false},
        {"a leaderless job whose member started another", "true | (sleep 600 & echo $! > \"$inner\"; wait) &", false},
        {"an orphan a member of the group left", "true | (sleep 600 & echo $! > \"$inner\") &", true},
    };
    const std::string package = writePackage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string marks = freshLocksAndMarks();
        TerminalSetup setup;
        // The job, then the note of a killed run whose program led a
        // group of the job's id in the shell's session (started before
        // the shell), once the job's first process is gone.
        setup.shellFirst = "inner='" + marks + "/sleep'\n" + c.job + "\n"
                           "while [ ! -s \"$inner\" ]; do sleep 0.01; done\n"
                           "read -r sleeper < \"$inner\"\n"
                           "read -r _ _ _ _ group session _ < /proc/$sleeper/stat\n"
                           "echo $group > '" + marks + "/group'\n"
                           "while [ -e /proc/$group ]; do sleep 0.05; done\n"
                           "started=$(cut -d' ' -f22 /proc/$$/stat)\n"
                           "printf '%s\\n' \"$group $started $(cat /proc/sys/kernel/random/boot_id) $session\" > '" +
                           notePath() + "'\n";
        TerminalRun run({installerIn(state.root() + "/setup"), "-gui=0", "-auto", "-debug=1", "-bin=" + package},
                        installerEnvironment(), setup);
        ASSERT_TRUE(run.started());
        const int code = run.finish();
        const std::string sleeper = readText(marks + "/sleep");
        const std::string group = readText(marks + "/group");
        ASSERT_FALSE(sleeper.empty() || sleeper.back() != '\n') << run.screen();
        const platform::ProcessId id = platform::ProcessId(std::stol(sleeper));
        const bool sleeps = memberRuns(id);
        if (!group.empty() && group.back() == '\n') ::kill(-std::stoi(group), SIGKILL);
        ::kill(id, SIGKILL);
        EXPECT_EQ(code, 0) << run.screen();
        EXPECT_EQ(sleeps, !c.ended) << run.screen();
        EXPECT_EQ(run.showed("Ended process " + std::to_string(id) + " ("), c.ended) << run.screen();
        if (!c.ended) {
            EXPECT_FALSE(run.showed("Ended process")) << run.screen();
        }
    }
}

}  // namespace
