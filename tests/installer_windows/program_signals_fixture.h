// The fixture of the tests of a program the run waits for, under signals
// (program_signals_test.cpp) and at a terminal (program_terminal_test.cpp):
// packages whose lists run a held program, the program itself, the
// installer started on them unattended, and the marks the program leaves.
#pragma once

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/threads.h"
#include "tests/installer_windows/install_run_support.h"

namespace install_run_test {

class ProgramSignals : public RootInstallRunTest {
protected:
    // A package whose `list` (AdditionalInstall or PostInstall) runs the
    // program @/held/program, the registration before the post-install
    // step as the demo has it.
    std::string writePackage(const std::string& list, const std::string& attributes = "Wait=\"1\"") {
        std::string xml = description(sandbox, "", "");
        std::string lists = "<" + list + "><RunProgram " + attributes + ">" + at("held/program") + "</RunProgram></" +
                            list + ">";
        xml.replace(xml.find("<Dialogs/>"), std::string("<Dialogs/>").size(),
                    lists +
                        "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/>"
                        "<PostInstall Special=\"AutoNext\"/><Finish Special=\"Finish\"/></Dialogs>");
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        const std::string path = state.root() + "/" + list + ".bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }

    // A package whose description's dialogs (and what goes before them)
    // are `dialogs`, written as `name` beside the state.
    std::string packageOf(const std::string& dialogs, const std::string& name) {
        std::string xml = description(sandbox, "", "");
        xml.replace(xml.find("<Dialogs/>"), std::string("<Dialogs/>").size(), dialogs);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        const std::string path = state.root() + "/" + name;
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }

    // The held program: notes its id and that it started, starts `helper`
    // in the background (in its group) when given, then waits until it is
    // let go (at most a minute) and notes that it got to its end.
    void writeProgram(const std::string& helper = "") {
        const std::string path = at("held/program");
        fs::create_directories(fs::path(path).parent_path());
        writeText(path, "#!/bin/sh\necho $$ > '" + path + ".pid'\n" + helper + "\n: > '" + path +
                            ".started'\ni=0\nwhile [ ! -e '" + at("held/go") +
                            "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n: > '" + path + ".done'\n");
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }

    // The installer on the package, unattended, its output in `output`.
    platform::ProcessId startInstaller(const std::string& package, const std::string& output) {
        return startInstallerWithOutput(state.root() + "/setup", {"-gui=0", "-auto", "-debug=1", "-bin=" + package},
                                        output, false);
    }
    static platform::ProcessEnd finish(platform::ProcessId process) {
        platform::ProcessEnd end;
        EXPECT_EQ(platform::waitProcessEnd(process, &end), platform::err::Success);
        return end;
    }
    // Waits for a file a program leaves (at most a minute).
    static bool waitForMark(const std::string& path) {
        for (int i = 0; i < 6000; ++i) {
            if (fs::exists(path)) return true;
            platform::sleepMs(10);
        }
        return false;
    }
    // Whether the process the file names runs (not ended, not a zombie).
    static bool runs(const std::string& pidFile) {
        const std::string id = readText(pidFile);
        if (id.empty()) return false;
        const std::string stat = readText("/proc/" + std::to_string(std::stol(id)) + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    }
    // Waits until the process the file names has ended (at most a minute).
    static bool ends(const std::string& pidFile) {
        for (int i = 0; i < 6000 && runs(pidFile); ++i) platform::sleepMs(10);
        return !runs(pidFile);
    }
    void letGo() { writeText(at("held/go"), ""); }
    // A first run of `package` (its installation step waits for the held
    // program) that holds the product until letGo; kNoProcess when it did
    // not get to its program.
    platform::ProcessId startHoldingRun(const std::string& package) {
        const std::string output = state.root() + "/first.out";
        const platform::ProcessId first = startInstaller(package, output);
        if (first != platform::kNoProcess && waitForMark(at("held/program.started"))) return first;
        ADD_FAILURE() << "the first run did not get to its program\n" << readText(output);
        return platform::kNoProcess;
    }
    // A sandbox of its own for a case whose program @/held/program is the
    // shell script `body`.
    void freshProgram(const std::string& body) {
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        const std::string program = at("held/program");
        fs::create_directories(fs::path(program).parent_path());
        writeText(program, "#!/bin/sh\n" + body);
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    }
    // The last line that holds anything.
    static std::string lastLine(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t start = text.find_last_of('\n');
        return start == std::string::npos ? text : text.substr(start + 1);
    }
};

}  // namespace install_run_test
