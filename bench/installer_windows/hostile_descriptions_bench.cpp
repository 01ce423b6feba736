// Descriptions and command lines built to make a run slow or large, each
// installed end to end by the installer program (console, unattended) in a
// sandbox, against the goal of 10 s and 512 MiB peak memory each:
//  - 100,000 PostInstall action lists, each nested in the one before;
//  - 50,000 dialogs (pages without elements or buttons, so that each gets
//    the default line and buttons);
//  - 40,000 -VARIABLE_ options on the command line;
//  - 50,000 dialogs with a password field each and 40,000 variables the
//    description declares, each set by a -VARIABLE_ option: every variable
//    is asked whether a password field binds it (when the action log and
//    its variables are written);
//  - the same at debug level 2, whose listing of the variables also asks
//    whether an option set each one, and whose log lines are each masked
//    against every option's value;
//  - 40,000 sections whose children a step reads: empty file sets,
//    environment and file-modification sections, and registry actions in
//    one PostInstall list, 10,000 of each kind.
// A case is met when the run ends (installed, or refused with a message)
// within the goal; the last line the program printed is shown.
//
//   bench_hostile_descriptions [runs (default 3)] [size in percent (default 100)] [start of the case names to run]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/temp_state.h"
#include "tools/package-writer/package_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGoalSeconds = 10.0;
constexpr long kGoalKiB = 512 * 1024;

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
};

// The installer program with these arguments, its output into `output`.
Run runInstaller(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDONLY);
        if (fd < 0 || null < 0) _exit(126);
        dup2(null, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string lastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// A description that installs its own copy and writes an action log in
// `out`, with `defaults` in its DefValues, `extra` before the dialogs and
// `pages` among them.
std::string description(const std::string& out, const std::string& defaults, const std::string& extra,
                        const std::string& pages) {
    return "<NordaGroupInstallation><ProductDesc><Fullname>Hostile</Fullname><MajorVersion>1</MajorVersion>"
           "</ProductDesc><DefValues>" + defaults + "</DefValues><Installation><Uninstall><InstallLogFile>" +
           out + "/u/install.log</InstallLogFile><InstallBackupFile>" + out +
           "/u/backup.bin</InstallBackupFile><UninstallXmlFile>" + out +
           "/u/install.xml</UninstallXmlFile></Uninstall></Installation><FileSet Name=\"all\">"
           "<FN Alias=\"install.xml\" Dest=\"" +
           out + "/u\">install.xml</FN></FileSet>" + extra + "<Dialogs><Welcome/>" + pages +
           "<CopyProgress/><PostInstall/><Finish Special=\"Finish\"/></Dialogs></NordaGroupInstallation>";
}

bool writePackage(const std::string& path, const std::string& xml) {
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(pkgwriter::PackageFile{"install.xml", pkgwriter::Bytes(xml.begin(), xml.end()), {}, {}});
    pkgwriter::Bytes package;
    std::string error;
    if (!pkgwriter::buildPackage(layout, &package, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return pkgwriter::writeFile(path, package);
}

struct Case {
    std::string name;
    std::string defaults;            // Value elements of the DefValues
    std::string extra;               // description text before the dialogs
    std::string pages;               // dialogs between the first and the install
    std::vector<std::string> options;  // more command-line options
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    const int percent = std::max(1, argc > 2 ? std::atoi(argv[2]) : 100);
    const std::string only = argc > 3 ? argv[3] : "";
    TempState sandbox;
    const std::string out = sandbox.root() + "/product";
    const std::string package = sandbox.root() + "/package.bin";
    const std::string output = sandbox.root() + "/output.txt";

    const int lists = 100000 * percent / 100;
    const int pages = 50000 * percent / 100;
    const int options = 40000 * percent / 100;
    const int sections = 10000 * percent / 100;
    std::vector<Case> cases(6);
    cases[0].name = std::to_string(lists) + " nested PostInstall lists";
    for (int i = 0; i < lists; ++i) cases[0].extra += "<PostInstall>";
    for (int i = 0; i < lists; ++i) cases[0].extra += "</PostInstall>";
    cases[1].name = std::to_string(pages) + " dialogs";
    for (int i = 0; i < pages; ++i) cases[1].pages += "<Page" + std::to_string(i) + "/>";
    cases[2].name = std::to_string(options) + " -VARIABLE_ options";
    for (int i = 0; i < options; ++i)
        cases[2].options.push_back("-VARIABLE_V" + std::to_string(i) + "=value" + std::to_string(i));
    cases[3].name = std::to_string(4 * sections) + " sections";
    for (int i = 0; i < sections; ++i)
        cases[3].extra += "<FileSet Name=\"s" + std::to_string(i) + "\"/><Environment/><ModifyFiles/>";
    cases[3].extra += "<PostInstall>";
    for (int i = 0; i < sections; ++i) cases[3].extra += "<Registry/>";
    cases[3].extra += "</PostInstall>";
    cases[4].name = std::to_string(pages) + " password dialogs, " + std::to_string(options) + " declared -VARIABLE_ options";
    for (int i = 0; i < pages; ++i) {
        const std::string page = "Page" + std::to_string(i);
        cases[4].pages += "<" + page + "><Field Type=\"Password\">P" + std::to_string(i) + "</Field></" + page + ">";
    }
    for (int i = 0; i < options; ++i)
        cases[4].defaults += "<Value Name=\"V" + std::to_string(i) + "\" DataType=\"value\">default</Value>";
    cases[4].options = cases[2].options;
    cases[5] = cases[4];
    cases[5].name = "debug level 2, " + cases[4].name;
    cases[5].options.push_back("-debug=2");

    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    bool allMet = true;
    for (const Case& c : cases) {
        if (c.name.rfind(only, 0) != 0) continue;
        if (!writePackage(package, description(out, c.defaults, c.extra, c.pages))) return 1;
        std::vector<std::string> arguments = {NORDA_INSTALLER_PROGRAM, "-gui=0", "-auto", "-bin=" + package};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        std::vector<double> times;
        long peak = 0;
        int status = 0;
        for (int r = 0; r < runs; ++r) {
            fs::remove_all(out);
            const Run run = runInstaller(arguments, output);
            times.push_back(run.seconds);
            peak = std::max(peak, run.peakKiB);
            if (run.status != 0) status = run.status;
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        const bool met = median <= kGoalSeconds && peak <= kGoalKiB;
        allMet = allMet && met;
        std::printf("%s: min %.2f s, median %.2f s, peak %ld MiB, exit %d (goal <= %.0f s, <= %ld MiB) %s\n",
                    c.name.c_str(), times.front(), median, peak / 1024, status, kGoalSeconds, kGoalKiB / 1024,
                    met ? "met" : "MISSED");
        std::printf("  last line: %s\n", lastLine(output).c_str());
    }
    return allMet ? 0 : 2;
}
