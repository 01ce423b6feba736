// Programs root runs: the file and every folder above it must be root's
// alone, the program runs from the descriptor that was checked (a script
// too, with its arguments), a bare name and an "env" interpreter's program
// are looked up in a PATH of root's folders only, a program waited for
// leads its own process group, and an end by a signal is told from an
// exit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/search_path.h"
#include "platform/trusted_file.h"
#include "temp_state.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobodyUid = 65534;

void writeFileAs(const std::string& path, const std::string& content, unsigned mode, uid_t owner = 0) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(content.c_str(), file);
    std::fclose(file);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
}

void makeFolderAs(const std::string& path, unsigned mode, uid_t owner = 0) {
    fs::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
}

// A script that leaves a mark named after its first argument in `marks`.
std::string markingScript(const std::string& marks, const std::string& interpreter = "/bin/sh") {
    return "#!" + interpreter + "\n: > '" + marks + "/'\"$1\"\n";
}

// Starts `path` with the argument `mark` under the check and waits for it;
// the start's code, with *refusal as the check said it.
ErrorCode runChecked(const std::string& path, const std::string& mark, std::string* refusal) {
    StartInfo info;
    info.arguments = {path, mark};
    ProcessId process = kNoProcess;
    const ErrorCode code = startTrustedProcess(info, &process, refusal);
    if (code != err::Success) {
        EXPECT_EQ(process, kNoProcess);
        return code;
    }
    ProcessEnd end;
    EXPECT_EQ(waitProcessEnd(process, &end), err::Success);
    EXPECT_EQ(end.exitCode, 0u) << path;
    return code;
}

TEST(TrustedProgram, RootRunsOnlyAFileThatItAndEveryFolderAboveItAreRootsAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "root runs programs of another user";
    TempState state;
    const std::string marks = state.root() + "/marks";
    fs::create_directories(marks);
    const std::string base = state.root() + "/programs";
    makeFolderAs(base, 0755);
    // A shell of nobody's, for a script that names it as its interpreter.
    makeFolderAs(base + "/nobody-bin", 0755, kNobodyUid);
    fs::copy_file("/bin/sh", base + "/nobody-bin/sh");
    ASSERT_EQ(::chown((base + "/nobody-bin/sh").c_str(), kNobodyUid, kNobodyUid), 0);

    struct Case {
        const char* name;
        std::function<std::string()> make;  // the path to run
        bool runs;
        const char* reason;  // part of the refusal
    };
    const Case cases[] = {
        {"root's program in root's folder",
         [&] {
             writeFileAs(base + "/roots", markingScript(marks), 0755);
             return base + "/roots";
         },
         true, ""},
        {"a program nobody owns",
         [&] {
             writeFileAs(base + "/nobodys", markingScript(marks), 0755, kNobodyUid);
             return base + "/nobodys";
         },
         false, "it belongs to user 65534, not to root"},
        {"a program its group can write",
         [&] {
             writeFileAs(base + "/group", markingScript(marks), 0775);
             return base + "/group";
         },
         false, "it can be changed by users other than its owner (mode 0775)"},
        {"root's program in a folder nobody owns",
         [&] {
             makeFolderAs(base + "/nobody-dir", 0755, kNobodyUid);
             writeFileAs(base + "/nobody-dir/tool", markingScript(marks), 0755);
             return base + "/nobody-dir/tool";
         },
         false, "nobody-dir above it belongs to user 65534"},
        {"root's program in a folder everyone can write",
         [&] {
             makeFolderAs(base + "/open-dir", 0777);
             writeFileAs(base + "/open-dir/tool", markingScript(marks), 0755);
             return base + "/open-dir/tool";
         },
         false, "open-dir above it can be changed by users other than its owner (mode 0777)"},
        {"root's program in a sticky folder",
         [&] {
             makeFolderAs(base + "/sticky", 01777);
             writeFileAs(base + "/sticky/tool", markingScript(marks), 0755);
             return base + "/sticky/tool";
         },
         true, ""},
        {"a link nobody put into a sticky folder",
         [&] {
             fs::create_symlink(base + "/roots", base + "/sticky/link");
             EXPECT_EQ(::lchown((base + "/sticky/link").c_str(), kNobodyUid, kNobodyUid), 0);
             return base + "/sticky/link";
         },
         false, "symbolic link that is not trusted"},
        {"root's script whose interpreter nobody owns",
         [&] {
             writeFileAs(base + "/foreign-interpreter", markingScript(marks, base + "/nobody-bin/sh"), 0755);
             return base + "/foreign-interpreter";
         },
         false, "its interpreter "},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mark = "mark" + std::to_string(index++);
        const std::string path = c.make();
        std::string refusal;
        const ErrorCode code = runChecked(path, mark, &refusal);
        if (c.runs) {
            EXPECT_EQ(code, err::Success) << refusal;
            EXPECT_TRUE(fs::exists(marks + "/" + mark)) << "the program did not run";
        } else {
            EXPECT_NE(code, err::Success);
            EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
            EXPECT_FALSE(fs::exists(marks + "/" + mark)) << "root ran a program another user can change";
        }
    }
}

TEST(TrustedProgram, AScriptsInterpreterIsCheckedByTheSameRules) {
    if (::geteuid() != 0) GTEST_SKIP() << "root runs programs of another user";
    TempState state;
    // As the refusal names it: the folders where they really are.
    const std::string base = fs::canonical(state.root()).string() + "/programs";
    makeFolderAs(base + "/nobody-bin", 0755, kNobodyUid);
    fs::copy_file("/bin/sh", base + "/nobody-bin/sh");
    writeFileAs(base + "/script", "#!" + base + "/nobody-bin/sh\nexit 0\n", 0755);
    FileHandle handle = kInvalidFile;
    std::string reason;
    EXPECT_EQ(openTrustedProgram((base + "/script").c_str(), &handle, &reason), err::AccessDenied);
    EXPECT_EQ(handle, kInvalidFile);
    EXPECT_EQ(reason, "its interpreter " + base + "/nobody-bin/sh is refused: the folder " + base +
                          "/nobody-bin above it belongs to user 65534, not to root");
    writeFileAs(base + "/relative", "#!sh\nexit 0\n", 0755);
    EXPECT_EQ(openTrustedProgram((base + "/relative").c_str(), &handle, &reason), err::AccessDenied);
    EXPECT_EQ(reason, "its interpreter sh is refused: it is not named by a full path");
}

// The PATH root looks programs up in and hands on: only folders root
// trusts for programs stay, in their order, and a lookup never reaches a
// folder that was left out.
TEST(SearchPath, RootKeepsOnlyTheFoldersItTrustsForPrograms) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root's PATH is checked";
    TempState state;
    const std::string base = fs::canonical(state.root()).string() + "/path";
    makeFolderAs(base + "/roots", 0755);
    makeFolderAs(base + "/nobodys", 0755, kNobodyUid);
    makeFolderAs(base + "/group", 0775);
    makeFolderAs(base + "/sticky", 01777);
    makeFolderAs(base + "/nobody-above", 0755, kNobodyUid);
    makeFolderAs(base + "/nobody-above/bin", 0755);
    struct Case {
        std::string folder;
        std::string reason;  // empty: kept
    };
    const std::vector<Case> cases = {
        {base + "/roots", ""},
        {"", "it is empty (the folder the installer stands in)"},
        {"bin", "it is not a full path"},
        {base + "/nobodys", "it belongs to user 65534, not to root"},
        {base + "/group", "it can be changed by users other than its owner (mode 0775)"},
        {base + "/sticky", "it can be changed by users other than its owner (mode 1777)"},
        {base + "/nobody-above/bin",
         "the folder " + base + "/nobody-above above it belongs to user 65534, not to root"},
        {base + "/missing", "it does not exist"},
        {"/usr/bin", ""},
    };
    std::string path, kept;
    for (const Case& c : cases) {
        path += (path.empty() ? "" : ":") + c.folder;
        if (c.reason.empty()) kept += (kept.empty() ? "" : ":") + c.folder;
    }
    std::vector<DroppedSearchFolder> dropped;
    EXPECT_EQ(checkedSearchPath(path, &dropped), kept);
    size_t next = 0;
    for (const Case& c : cases) {
        if (c.reason.empty()) continue;
        SCOPED_TRACE(c.folder);
        ASSERT_LT(next, dropped.size());
        EXPECT_EQ(dropped[next].folder, c.folder);
        EXPECT_EQ(dropped[next].reason, c.reason);
        ++next;
    }
    EXPECT_EQ(next, dropped.size());

    // A lookup goes by the checked PATH: the name in the folder left out
    // is not found, root's of the same name later on is.
    for (const char* folder : {"/nobodys", "/roots"}) {
        const std::string tool = base + folder + "/tool";
        std::FILE* file = std::fopen(tool.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    }
    std::string found;
    EXPECT_EQ(findInSearchPath("tool", checkedSearchPath(base + "/nobodys:" + base + "/roots"), &found), err::Success);
    EXPECT_EQ(found, base + "/roots/tool");
    EXPECT_EQ(findInSearchPath("tool", checkedSearchPath(base + "/nobodys"), &found), err::FileNotFound);

    // A PATH none of whose folders passes is never empty (the current
    // folder): it becomes the system's program folders that pass.
    dropped.clear();
    const std::string fallback = checkedSearchPath(base + "/nobodys::bin", &dropped);
    EXPECT_NE((":" + fallback + ":").find(":/usr/bin:"), std::string::npos) << fallback;
    EXPECT_EQ(fallback.find(base), std::string::npos) << fallback;
    ASSERT_GE(dropped.size(), 3u);
    EXPECT_EQ(dropped[0].folder, base + "/nobodys");
}

TEST(SearchPath, AProgramsEnvironmentKeepsItsPathCheckedOrHasNone) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root's PATH is checked";
    TempState state;
    const std::string nobodys = fs::canonical(state.root()).string() + "/nobodys";
    makeFolderAs(nobodys, 0755, kNobodyUid);
    std::vector<std::string> environment = {"A=1", "PATH=" + nobodys + ":/usr/bin", "B=2"};
    checkSearchPathEntry(environment);
    EXPECT_EQ(environment, (std::vector<std::string>{"A=1", "PATH=/usr/bin", "B=2"}));
    EXPECT_EQ(searchPathOf(environment), "/usr/bin");
    // Without a PATH a program's lookups take the system's default, which
    // is checked too; none is added.
    environment = {"A=1"};
    checkSearchPathEntry(environment);
    EXPECT_EQ(environment, std::vector<std::string>{"A=1"});
    EXPECT_EQ(searchPathOf(environment), "/bin:/usr/bin");
}

// A script run by "#!/usr/bin/env NAME": env looks NAME up in the PATH the
// script gets, so the check looks it up there too and the file found must
// pass; what env would be told besides a name alone is refused.
TEST(TrustedProgram, AnEnvInterpretersProgramIsLookedUpInThePathGivenAndChecked) {
    if (::geteuid() != 0) GTEST_SKIP() << "root runs programs of another user";
    TempState state;
    const std::string base = fs::canonical(state.root()).string() + "/programs";
    makeFolderAs(base, 0755);
    makeFolderAs(base + "/nobody-bin", 0755, kNobodyUid);
    fs::copy_file("/bin/sh", base + "/nobody-bin/sh");
    const std::string given = base + "/nobody-bin:/usr/bin:/bin";
    const std::string checked = checkedSearchPath(given);
    struct Case {
        const char* line;  // after "#!"
        const std::string* searchPath;
        std::string reason;  // empty: it passes
    };
    const Case cases[] = {
        {"/usr/bin/env sh", &checked, ""},
        {"/usr/bin/env  sh \t", &checked, ""},
        {"/usr/bin/env sh", &given,
         "its interpreter /usr/bin/env runs sh (" + base + "/nobody-bin/sh), which is refused: the folder " + base +
             "/nobody-bin above it belongs to user 65534, not to root"},
        {"/usr/bin/env no-such-program-here", &checked,
         "its interpreter /usr/bin/env runs no-such-program-here, which no folder of the checked PATH holds"},
        {"/usr/bin/env -S sh -e", &checked,
         "its interpreter /usr/bin/env is given \"-S sh -e\", not the name of a program alone, and what that runs "
         "is not known"},
        {"/usr/bin/env A=1", &checked, "its interpreter /usr/bin/env is given \"A=1\""},
        {"/usr/bin/env \t", &checked,
         "its interpreter /usr/bin/env is given no program to run, and would run the script itself again without "
         "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeFileAs(base + "/script", std::string("#!") + c.line + "\nexit 0\n", 0755);
        ProgramCheck check;
        check.searchPath = c.searchPath;
        FileHandle handle = kInvalidFile;
        std::string reason;
        const ErrorCode code = openTrustedProgram((base + "/script").c_str(), &handle, &reason, &check);
        if (c.reason.empty()) {
            EXPECT_EQ(code, err::Success) << reason;
            EXPECT_TRUE(check.script);
            EXPECT_EQ(check.realPath, base + "/script");
        } else {
            EXPECT_EQ(code, err::AccessDenied);
            EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        }
        if (handle != kInvalidFile) (void)closeFile(handle);
    }
}

// The name is checked once: a file put at it afterwards is not what runs,
// and a script runs from the descriptor with its arguments (its
// interpreter reads it through the descriptor's name).
TEST(TrustedProgram, WhatRunsIsTheFileThatWasCheckedEvenWhenItsNameIsSwapped) {
    TempState state;
    const std::string marks = state.root() + "/marks";
    fs::create_directories(marks);
    const std::string path = state.root() + "/tool";
    writeFileAs(path, markingScript(marks), 0755, ::geteuid());
    FileHandle checked = kInvalidFile;
    std::string reason;
    ASSERT_EQ(openTrustedProgram(path.c_str(), &checked, &reason), err::Success) << reason;
    // Another program takes the name after the check.
    writeFileAs(path + ".other", "#!/bin/sh\n: > '" + marks + "/swapped'\n", 0755, ::geteuid());
    fs::rename(path + ".other", path);
    StartInfo info;
    info.arguments = {path, "checked"};
    info.programHandle = checked;
    ProcessId process = kNoProcess;
    ASSERT_EQ(startProcess(info, &process), err::Success);
    ProcessEnd end;
    ASSERT_EQ(waitProcessEnd(process, &end), err::Success);
    // Only read through here: a failed close loses nothing.
    (void)closeFile(checked);
    EXPECT_EQ(end.exitCode, 0u);
    EXPECT_TRUE(fs::exists(marks + "/checked")) << "the checked script did not run from its descriptor";
    EXPECT_FALSE(fs::exists(marks + "/swapped")) << "the file put at the name after the check ran";

    // The checked start refuses a handle its name no longer leads to.
    FileHandle stale = kInvalidFile;
    writeFileAs(path + ".next", markingScript(marks), 0755, ::geteuid());
    ASSERT_EQ(openTrustedProgram((path + ".next").c_str(), &stale, &reason), err::Success) << reason;
    info.programHandle = stale;
    info.arguments = {path, "stale"};
    EXPECT_EQ(startTrustedProcess(info, &process, &reason), err::AccessDenied);
    EXPECT_EQ(reason, "its name no longer leads to the file that was made");
    (void)closeFile(stale);
    EXPECT_FALSE(fs::exists(marks + "/stale"));
}

TEST(StartProcess, AProgramInItsOwnGroupIsOutOfTheGroupsSignalsAndASignalEndIsNamed) {
    StartInfo info;
    info.arguments = {"/bin/sh", "-c", "read line"};
    info.ownProcessGroup = true;
    int fds[2];
    ASSERT_EQ(createPipe(fds), err::Success);
    info.standardInput = fds[0];
    ProcessId process = kNoProcess;
    ASSERT_EQ(startProcess(info, &process), err::Success);
    (void)closeDescriptor(fds[0]);
    // The group is made before the program runs.
    EXPECT_EQ(::getpgid(process), process);
    EXPECT_NE(::getpgid(process), ::getpgid(0));
    ASSERT_EQ(::kill(process, SIGKILL), 0);
    ProcessEnd end;
    ASSERT_EQ(waitProcessEnd(process, &end), err::Success);
    (void)closeDescriptor(fds[1]);
    EXPECT_EQ(end.signal, SIGKILL);
    EXPECT_EQ(end.exitCode, 128u + SIGKILL);
    EXPECT_EQ(signalText(SIGINT), "signal 2 (Interrupt)");
    EXPECT_EQ(signalText(SIGKILL), "signal 9 (Killed)");

    // An exit is not a signal, whatever its code.
    info = StartInfo{};
    info.arguments = {"/bin/sh", "-c", "exit 130"};
    ASSERT_EQ(startProcess(info, &process), err::Success);
    ASSERT_EQ(waitProcessEnd(process, &end), err::Success);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 130u);
}

}  // namespace
