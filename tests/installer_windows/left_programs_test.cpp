// The note of a killed run's programs decides whom root ends, through the
// installer executable as an administrator runs it (console, unattended):
// the next run of the product ends what the note names only when the note
// is root's own, and only the noted program or its group's members while
// the group's id is still theirs; never process 1 or a process that
// started the run. What it ended, and a note it would not believe, are on
// its output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/threads.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

constexpr uid_t kNobodyUser = 65534;

// Field 22 of /proc/<id>/stat: when the process started.
std::string startTime(platform::ProcessId id) {
    const std::string stat = readText("/proc/" + std::to_string(id) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    size_t at = close + 2;
    for (int field = 3; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at) + 1;
    return stat.substr(at, stat.find(' ', at) - at);
}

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
    bool ended;          // the group is ended
};

TEST_F(LeftPrograms, OnlyRootsOwnNoteOfAGroupThatStillHoldsItsIdEndsIt) {
    const NoteCase cases[] = {
        {"root's note of the group", false, false, false, true},
        {"the noted id taken since by an unrelated group", false, false, true, false},
        {"a note in another user's folder", true, false, false, false},
        {"another user's note in root's folder", false, true, false, false},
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
        writeText(notePath(), std::to_string(leader) + " " + std::to_string(noted) + " " + bootId() + "\n");
        if (c.foreignFile) ASSERT_EQ(::chown(notePath().c_str(), kNobodyUser, kNobodyUser), 0);
        if (c.foreignFolder) ASSERT_EQ(::chown((state.state() + "/locks").c_str(), kNobodyUser, kNobodyUser), 0);

        std::string printed;
        EXPECT_EQ(install(&printed), 0) << printed;
        const bool leaderRuns = runs(leader);
        const bool memberStillRuns = memberRuns(member);
        EXPECT_EQ(leaderRuns, !c.ended) << printed;
        EXPECT_EQ(memberStillRuns, !c.ended) << printed;
        for (const platform::ProcessId id : {leader, member}) {
            const std::string line = "Ended process " + std::to_string(id) + " (";
            EXPECT_EQ(printed.find(line) != std::string::npos, c.ended) << line << "\n" << printed;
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

}  // namespace
