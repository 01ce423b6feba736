// The programs an installation runs, through the installer executable as
// an administrator runs it (console, unattended) in a sandbox: root runs
// only a program that it and every folder above it are root's alone (one
// another user could change is refused with the reason and never runs), the
// terminal's interrupt sent to the installer's process group while it
// waits for a program reaches the installer only (the program does its
// work to its end and the run succeeds), and a program that a signal ends
// fails its step with the signal named.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

constexpr uid_t kNobodyUser = 65534;

class ProgramsRootRuns : public InstallRunTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
        InstallRunTest::SetUp();
    }

    // A package whose `list` (the additional installations unless named)
    // holds `programs` ("@" for the sandbox).
    std::string writePackage(std::string programs, const std::string& list = "AdditionalInstall") {
        for (size_t at = programs.find('@'); at != std::string::npos; at = programs.find('@', at + sandbox.size()))
            programs.replace(at, 1, sandbox);
        std::string xml = description(sandbox, "", "");
        const std::string dialogs =
            "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/><PostInstall Special=\"AutoNext\"/>"
            "<Finish Special=\"Finish\"/></Dialogs>";
        xml.replace(xml.find("<Dialogs/>"), std::string("<Dialogs/>").size(),
                    "<" + list + ">" + programs + "</" + list + ">" + dialogs);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }

    // A script of `owner` at `relative` that leaves a mark as it starts,
    // runs `body`, and leaves another at its end.
    void writeProgram(const std::string& relative, const std::string& body, uid_t owner = 0) {
        const std::string path = at(relative);
        fs::create_directories(fs::path(path).parent_path());
        writeText(path, "#!/bin/sh\n: > '" + path + ".started'\n" + body + "\n: > '" + path + ".done'\n");
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    }

    // Starts the installer on the package, unattended, as the leader of a
    // process group of its own (as a shell's job is): its output goes to
    // install.out.
    platform::ProcessId startInstaller(const std::string& package) {
        return startInstallerWithOutput(state.root() + "/setup", {"-gui=0", "-auto", "-debug=1", "-bin=" + package},
                                        state.root() + "/install.out", true, environmentChanges);
    }
    int finish(platform::ProcessId process, std::string* printed) {
        platform::ProcessEnd end;
        EXPECT_EQ(platform::waitProcessEnd(process, &end), platform::err::Success);
        *printed = readText(state.root() + "/install.out");
        return int(end.exitCode);
    }
    int runInstaller(const std::string& package, std::string* printed) {
        return finish(startInstaller(package), printed);
    }
    // Waits for a mark a program leaves (at most a minute).
    static bool waitForMark(const std::string& path) {
        for (int i = 0; i < 6000; ++i) {
            if (fs::exists(path)) return true;
            platform::sleepMs(10);
        }
        return false;
    }

    // "NAME=value" entries the installer's environment gets in place of the
    // test's own (env sets them as it starts the installer).
    std::vector<std::string> environmentChanges;
};

TEST_F(ProgramsRootRuns, AProgramAnotherUserCanChangeIsRefusedWithTheReasonAndNeverRuns) {
    writeProgram("roots/ok", "");
    writeProgram("roots/nobodys", "", kNobodyUser);
    writeProgram("foreign/tool", "");
    ASSERT_EQ(::chown(at("foreign").c_str(), kNobodyUser, kNobodyUser), 0);
    const std::string package = writePackage("<RunProgram Wait=\"1\">@/roots/nobodys</RunProgram>"
                                             "<RunProgram Wait=\"1\">@/foreign/tool</RunProgram>"
                                             "<RunProgram Wait=\"1\">@/roots/ok</RunProgram>");
    std::string printed;
    const int code = runInstaller(package, &printed);
    EXPECT_NE(code, 0) << printed;
    const std::string foreign = fs::canonical(at("foreign")).string();
    for (const std::string& line :
         {"FAILED to run " + at("roots/nobodys") + ": it belongs to user 65534, not to root",
          "FAILED to run " + at("foreign/tool") + ": the folder " + foreign +
              " above it belongs to user 65534, not to root"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    EXPECT_FALSE(fs::exists(at("roots/nobodys.started"))) << "root ran a program of another user";
    EXPECT_FALSE(fs::exists(at("foreign/tool.started"))) << "root ran a program in a folder of another user";
    // Root's own program in root's folder runs.
    EXPECT_TRUE(fs::exists(at("roots/ok.done"))) << printed;
}

// A program root refuses to run, or one that a signal ends, in the
// post-installation step: its FAILED line with the reason is on the output
// of an unattended run, and the run still succeeds (that step's failures
// are its own).
TEST_F(ProgramsRootRuns, APostInstallProgramThatDidNotRunOrThatASignalEndedPrintsItsFailedLine) {
    writeProgram("roots/nobodys", "", kNobodyUser);
    writeProgram("shared/tool", "");
    ASSERT_EQ(::chmod(at("shared").c_str(), 0775), 0);
    writeProgram("interpreters/sh", "", kNobodyUser);
    writeText(at("roots/foreign-interpreter"), "#!" + at("interpreters/sh") + "\n: > '" + at("roots/ran") + "'\n");
    ASSERT_EQ(::chmod(at("roots/foreign-interpreter").c_str(), 0755), 0);
    writeProgram("killed/program", "kill -KILL $$");
    const std::string package = writePackage("<RunProgram Wait=\"1\">@/roots/nobodys</RunProgram>"
                                             "<RunProgram Wait=\"1\">@/shared/tool</RunProgram>"
                                             "<RunProgram Wait=\"1\">@/roots/foreign-interpreter</RunProgram>"
                                             "<RunProgram Wait=\"1\">@/killed/program</RunProgram>",
                                             "PostInstall");
    std::string printed;
    const int code = runInstaller(package, &printed);
    EXPECT_EQ(code, 0) << printed;
    for (const std::string& line :
         {"FAILED to run " + at("roots/nobodys") + ": it belongs to user 65534, not to root",
          "FAILED to run " + at("shared/tool") + ": the folder " + fs::canonical(at("shared")).string() +
              " above it can be changed by users other than its owner (mode 0775)",
          "FAILED to run " + at("roots/foreign-interpreter") + ": its interpreter " + at("interpreters/sh") +
              " is refused: it belongs to user 65534, not to root",
          "FAILED to run " + at("killed/program") + ": it ended by signal 9 (Killed)"})
        EXPECT_NE(printed.find(line + "\n"), std::string::npos) << line << "\n" << printed;
    EXPECT_FALSE(fs::exists(at("roots/nobodys.started")));
    EXPECT_FALSE(fs::exists(at("shared/tool.started")));
    EXPECT_FALSE(fs::exists(at("interpreters/sh.started")));
    EXPECT_FALSE(fs::exists(at("roots/ran")));
    EXPECT_TRUE(fs::exists(at("killed/program.started")));
    EXPECT_NE(printed.find("Automatic installation was successful!"), std::string::npos) << printed;
}

// A folder of another user's first on root's PATH, holding programs of the
// names root looks for there: the document opener, the shell a script's
// "#!/usr/bin/env sh" asks for, and a program named bare. None of them
// runs; root's programs of those names, later on PATH, do, and the PATH
// they are handed holds root's folders only. The folder left out is named
// once in the debug log, however often PATH was searched.
TEST_F(ProgramsRootRuns, ProgramsOfAnotherUserFirstOnPathNeverRunAndRootsRunThroughTheCheckedPath) {
    const std::string marks = at("marks");
    fs::create_directories(marks);
    // A program that leaves `mark` holding the PATH it was given.
    auto writeMarker = [&](const std::string& relative, const std::string& mark, uid_t owner) {
        const std::string path = at(relative);
        fs::create_directories(fs::path(path).parent_path());
        writeText(path, "#!/bin/sh\necho \"$PATH\" > '" + marks + "/" + mark + "'\n");
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    };
    for (const std::string name : {"xdg-open", "sh", "bare-tool"})
        writeMarker("foreign/" + name, "foreign-" + name, kNobodyUser);
    ASSERT_EQ(::chown(at("foreign").c_str(), kNobodyUser, kNobodyUser), 0);
    writeMarker("trusted/xdg-open", "root-xdg-open", 0);
    writeMarker("trusted/bare-tool", "root-bare-tool", 0);
    fs::create_directories(at("roots"));
    writeText(at("roots/env-script"), "#!/usr/bin/env sh\necho \"$0\" > '" + marks + "/env-script'\n");
    ASSERT_EQ(::chmod(at("roots/env-script").c_str(), 0755), 0);
    writeText(at("roots/readme.txt"), "read me\n");
    const std::string checkedPath = at("trusted") + ":/usr/bin:/bin";
    environmentChanges = {"PATH=" + at("foreign") + ":" + checkedPath};
    const std::string package = writePackage("<RunProgram Wait=\"1\">bare-tool</RunProgram>"
                                             "<RunProgram Wait=\"1\">@/roots/env-script</RunProgram>"
                                             "<OpenDocument>@/roots/readme.txt</OpenDocument>");
    std::string printed;
    const int code = runInstaller(package, &printed);
    EXPECT_EQ(code, 0) << printed;
    // The opener is not waited for: whichever of the two ran leaves its mark,
    // a whole line (the shell makes the file before the line is in it).
    auto marked = [&](const std::string& mark) {
        const std::string line = readText(marks + "/" + mark);
        return !line.empty() && line.back() == '\n';
    };
    for (int i = 0; i < 6000; ++i) {
        if (marked("root-xdg-open") || marked("foreign-xdg-open")) break;
        platform::sleepMs(10);
    }
    for (const char* name : {"xdg-open", "sh", "bare-tool"})
        EXPECT_FALSE(fs::exists(marks + "/foreign-" + name)) << "root ran another user's " << name << "\n" << printed;
    EXPECT_EQ(readText(marks + "/root-bare-tool"), checkedPath + "\n") << printed;
    EXPECT_EQ(readText(marks + "/root-xdg-open"), checkedPath + "\n") << printed;
    EXPECT_EQ(readText(marks + "/env-script"), fs::canonical(at("roots/env-script")).string() + "\n") << printed;

    const std::string logLead = "Installer debug log file:\n\t";
    const size_t logAt = printed.find(logLead);
    ASSERT_NE(logAt, std::string::npos) << printed;
    const std::string logPath =
        printed.substr(logAt + logLead.size(), printed.find('\n', logAt + logLead.size()) - logAt - logLead.size());
    const std::string debugLog = readText(logPath);
    const std::string dropped = "The folder " + at("foreign") + " of PATH is not searched for programs: ";
    const size_t named = debugLog.find(dropped);
    EXPECT_NE(named, std::string::npos) << debugLog << printed;
    EXPECT_EQ(debugLog.find(dropped, named + 1), std::string::npos) << debugLog;
}

// A PATH none of whose folders root trusts is not handed on empty, which a
// shell reads as its current folder: another user's programs there
// ("helper", and "dirname", which the system has too) never run, from a
// RunProgram's working folder nor from a RunProgramEx's (the installer's
// own), with the installer's PATH or an Environment's PATH of such folders
// alone. The programs get the system's program folders instead.
TEST_F(ProgramsRootRuns, APathOfOnlyRefusedFoldersNeverRunsAProgramFromTheWorkingFolder) {
    const std::string marks = at("marks");
    fs::create_directories(marks);
    fs::create_directories(at("download"));
    for (const char* name : {"helper", "dirname"}) {
        const std::string path = at(std::string("download/") + name);
        writeText(path, std::string("#!/bin/sh\n: > '") + marks + "/foreign-" + name + "'\n");
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        ASSERT_EQ(::chown(path.c_str(), kNobodyUser, kNobodyUser), 0);
    }
    ASSERT_EQ(::chown(at("download").c_str(), kNobodyUser, kNobodyUser), 0);
    fs::create_directories(at("foreign"));
    ASSERT_EQ(::chown(at("foreign").c_str(), kNobodyUser, kNobodyUser), 0);
    // Root's script: notes the PATH it got, then asks for both by name.
    fs::create_directories(at("roots"));
    writeText(at("roots/uses-helpers"),
              "#!/bin/sh\necho \"$PATH\" > '" + marks + "'/path-\"$1\"\nhelper\ndirname /a/b > /dev/null\n");
    ASSERT_EQ(::chmod(at("roots/uses-helpers").c_str(), 0755), 0);
    // The installer stands in the download folder, with a PATH of the
    // other user's folder and an empty entry.
    environmentChanges = {"--chdir=" + at("download"), "PATH=" + at("foreign") + "::."};
    const std::string package = writePackage(
        "<RunProgram Wait='1' WorkDir='@/download' Arguments='run'>@/roots/uses-helpers</RunProgram>"
        "<RunProgramEx Wait='1'><FileName>@/roots/uses-helpers</FileName><Argument>ex</Argument></RunProgramEx>"
        "<RunProgramEx Wait='1'><FileName>@/roots/uses-helpers</FileName><Argument>ex-path</Argument>"
        "<Environment Name='PATH'>@/foreign:@/download</Environment></RunProgramEx>");
    std::string printed;
    const int code = runInstaller(package, &printed);
    EXPECT_EQ(code, 0) << printed;
    for (const char* name : {"helper", "dirname"})
        EXPECT_FALSE(fs::exists(marks + "/foreign-" + name))
            << "root ran another user's " << name << " from the working folder\n"
            << printed;
    for (const char* run : {"run", "ex", "ex-path"}) {
        SCOPED_TRACE(run);
        std::string path = readText(marks + "/path-" + run);
        ASSERT_FALSE(path.empty()) << printed;
        path.pop_back();
        EXPECT_NE(path, "");
        EXPECT_NE((":" + path + ":").find(":/usr/bin:"), std::string::npos) << path << "\n" << printed;
        EXPECT_EQ(path.find(sandbox), std::string::npos) << path;
    }
}

// Once root's check has passed (the script and every folder above it are
// root's alone), the interpreter is given the script's own path as $0,
// so a script finds the files beside it.
TEST_F(ProgramsRootRuns, AScriptRunsUnderItsOwnPath) {
    writeProgram("roots/where", "echo \"$0\" > '" + at("roots/where.name") + "'");
    const std::string package = writePackage("<RunProgram Wait=\"1\">@/roots/where</RunProgram>");
    std::string printed;
    EXPECT_EQ(runInstaller(package, &printed), 0) << printed;
    EXPECT_EQ(readText(at("roots/where.name")), fs::canonical(at("roots/where")).string() + "\n") << printed;
}

// Ctrl+C at the terminal is an interrupt sent to the foreground process
// group: the installer's. The program it waits for has its own group, so it
// does its work to its end, and the run ends as a success.
TEST_F(ProgramsRootRuns, AnInterruptToTheInstallersGroupWhileItWaitsForAProgramLeavesTheProgramRunning) {
    writeProgram("held/program", "i=0\nwhile [ ! -e '" + at("held/go") + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done");
    const std::string package = writePackage("<RunProgram Wait=\"1\">@/held/program</RunProgram>");
    const platform::ProcessId installer = startInstaller(package);
    ASSERT_NE(installer, platform::kNoProcess);
    const bool started = waitForMark(at("held/program.started"));
    EXPECT_TRUE(started);
    // The signal is pending for every member of the group when kill returns.
    EXPECT_EQ(::kill(-installer, SIGINT), 0);
    writeText(at("held/go"), "");
    std::string printed;
    const int code = finish(installer, &printed);
    EXPECT_EQ(code, 0) << printed;
    EXPECT_TRUE(fs::exists(at("held/program.done"))) << "the interrupt ended the program the run waited for\n"
                                                     << printed;
    EXPECT_EQ(printed.find("FAILED"), std::string::npos) << printed;
}

// A program that a signal ends did not do its work: its step fails, and
// the failure line names the signal.
TEST_F(ProgramsRootRuns, AProgramASignalEndsFailsItsStepWithTheSignalNamed) {
    writeProgram("killed/program", "kill -KILL $$");
    const std::string package = writePackage("<RunProgram Wait=\"1\">@/killed/program</RunProgram>");
    std::string printed;
    const int code = runInstaller(package, &printed);
    EXPECT_NE(code, 0) << printed;
    const std::string line = "FAILED to run " + at("killed/program") + ": it ended by signal 9 (Killed)";
    EXPECT_NE(printed.find(line), std::string::npos) << printed;
    EXPECT_TRUE(fs::exists(at("killed/program.started")));
}

}  // namespace
