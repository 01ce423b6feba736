/*
 * Times the installer program, run as a separate process, through a product's life against tar and
 * rm, and times a reinstall stopped half way against a fresh install. Both cases prepare a
 * sandbox, the packages and a copy of the program, count syncs in one untimed round when strace is
 * there, and then run the timed rounds. Within a round each step starts from the installation the
 * one before it left, so the order of the steps is part of the measurement. The registry entry
 * links them too: the uninstall command is read from it, and its absence shows that the product is
 * gone. A failed run and a missed goal both make a case return false.
 */
#include "bench/installer_windows/lifecycle_bench.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/installer_windows/bench_timing.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/state_dir.h"
#include "tests/platform/temp_state.h"
#include "tools/package-writer/package_writer.h"

namespace fs = std::filesystem;
using namespace bench;

// BENCH_INSTALLER_PROGRAM wins when it is set and not empty; otherwise the path fixed at build
// time is used. The same program is run as the setup and packed as the uninstaller.
const char* installerProgram() {
    const char* chosen = std::getenv("BENCH_INSTALLER_PROGRAM");
    return chosen && *chosen ? chosen : NORDA_INSTALLER_PROGRAM;
}

// Returns an empty string both when the product's key cannot be opened and when its value cannot
// be read. Callers take empty to mean that the product is not registered.
std::string registeredCommand(const char* product) {
    namespace reg = platform::registry;
    reg::KeyHandle* key = nullptr;
    const std::string path = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + product;
    if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), path, reg::access::Read, &key) != 0) return {};
    reg::ValueType type{};
    std::vector<uint8_t> data;
    const std::string command = reg::queryValue(key, "UninstallString", &type, &data) == 0 ? reg::fromUtf16Value(data) : "";
    // Reached whether or not the query succeeded, so an opened key is closed on both paths.
    reg::closeKey(key);
    return command;
}

namespace {

// Used as the Fullname in the packages and as the key name in registeredCommand; the two must
// agree, or the uninstall command is not found.
constexpr const char* kProduct = "Bench Life";

// The description of version 1.`minor`: the folder a person may choose
// (its field makes a second folder a move), the earlier installation
// removed first, the files below the folder, the uninstaller beside them;
// with `held`, that program run (and waited for) after the copy.
std::string description(int minor, int files, int perFolder, const fs::path& defaultFolder,
                        const std::string& held = "") {
    // Destinations are written relative to [INSTALLDIR], so one package can be installed into
    // either folder; the default folder is only the variable's initial value.
    std::string xml = std::string("<NordaGroupInstallation><ProductDesc><Fullname>") + kProduct +
                      "</Fullname><MajorVersion>1</MajorVersion><MinorVersion>" + std::to_string(minor) +
                      "</MinorVersion></ProductDesc><DefValues>"
                      "<Value Name=\"INSTALLDIR\" DataType=\"expandvar\" UseOld=\"1\">" +
                      defaultFolder.string() +
                      "</Value><Value Name=\"INSTALL_ERROR\" DataType=\"value\">0</Value></DefValues>"
                      "<InstallerControlVariables><ShouldUninstall>SHOULD_UNINSTALL</ShouldUninstall>"
                      "<InstallError>INSTALL_ERROR</InstallError></InstallerControlVariables>"
                      "<Installation>" +
                      (held.empty() ? std::string()
                                    : "<AdditionalInstall><RunProgram Wait=\"1\">" + held +
                                          "</RunProgram></AdditionalInstall>") +
                      "<Uninstall><InstallLogFile>[INSTALLDIR]/uninstall/install.log</InstallLogFile>"
                      "<InstallBackupFile>[INSTALLDIR]/uninstall/backup.bin</InstallBackupFile>"
                      "<UninstallXmlFile>[INSTALLDIR]/uninstall/install.xml</UninstallXmlFile>"
                      "<UninstallCmd>[INSTALLDIR]/uninstall/installer</UninstallCmd></Uninstall></Installation>"
                      "<FileSet Name=\"all\"><FN Alias=\"install.xml\" Dest=\"[INSTALLDIR]/uninstall\">install.xml</FN>"
                      "<FN Alias=\"uninstaller\" Dest=\"[INSTALLDIR]/uninstall\" Executable=\"1\">installer</FN>";
    // Names and folders follow the same rule as in makePackages: the alias has to match the name
    // of the packed file, and the folder the one in the tar tree.
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.%s", i, i % 2 == 0 ? "txt" : "bin");
        xml += std::string("<FN Alias=\"") + name + "\" Dest=\"[INSTALLDIR]/d" + std::to_string(i / perFolder) + "\">" +
               name + "</FN>";
    }
    xml += "</FileSet><UninstallWildcards><Files Dest=\"[INSTALLDIR]/uninstall\">*</Files></UninstallWildcards>"
           "<Dialogs><Welcome/><Folder><Field Type=\"Directory\">INSTALLDIR</Field></Folder><CopyProgress/>"
           "<RegisterApplication Special=\"AutoNext\"/><PostInstall Special=\"AutoNext\"/>"
           "<Finish Special=\"Finish\"/></Dialogs>"
           "<UninstallDialogs><Welcome/><CopyProgress/><UnregisterApplication Special=\"AutoNext\"/>"
           "<Finish Special=\"Finish\"/></UninstallDialogs></NordaGroupInstallation>";
    return xml;
}

// The files' content: version `minor` changes every tenth file.
pkgwriter::Bytes fileContent(int i, int minor) {
    // The remainder is 0 to 3072, so sizes run from 1024 to 4096 bytes: file 0 gets 1024 and file
    // 1 gets 1024 + 2945 = 3969. The version plays no part, so an upgrade changes content but not
    // size.
    const size_t size = size_t(1024 + (uint64_t(i) * 2654435761u) % 3073);
    // The second argument varies the content: file 10 gets 10 in version 1.0 and 1000013 in 1.1,
    // while file 11 gets 11 in both.
    return content(size, uint64_t(i) + (i % 10 == 0 ? uint64_t(minor) * 1000003u : 0u), i % 2 == 0);
}

// Both versions' packages and the first's files as a tar.gz in `base`
// (`held`: as description takes it).
bool makePackages(const fs::path& base, int files, int perFolder, std::string packages[2], std::string* archive,
                  const std::string& held = "") {
    const fs::path source = base / "source";
    fs::create_directories(source);
    // Built in a child so that the file contents of both packages do not stay in the memory of the
    // process that does the timing.
    const Measure made = inChild([&] {
        for (int minor = 0; minor < 2; ++minor) {
            pkgwriter::PackageLayout pkg;
            pkgwriter::PackageFile program{"uninstaller", {}, {}, {}};
            if (!pkgwriter::readFile(installerProgram(), &program.content)) return 1;
            pkg.blob2.files.push_back(std::move(program));
            for (int i = 0; i < files; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "f%05d.%s", i, i % 2 == 0 ? "txt" : "bin");
                pkgwriter::PackageFile file{name, fileContent(i, minor), {}, {}};
                // The tree for the archive is written from version 1.0 alone, so the tar side
                // extracts the same files in the upgrade step as in the others.
                if (minor == 0) {
                    const fs::path folder = source / std::string("d").append(std::to_string(i / perFolder));
                    fs::create_directories(folder);
                    if (!pkgwriter::writeFile((folder / name).string(), file.content)) return 1;
                }
                pkg.blob2.files.push_back(std::move(file));
            }
            // The default folder is base / "a", which both cases know as `first`; their checks for
            // a left or missing d0 look there.
            const std::string xml = description(minor, files, perFolder, base / "a", held);
            pkg.blob1.files.push_back(
                pkgwriter::PackageFile{"install.xml", pkgwriter::Bytes(xml.begin(), xml.end()), {}, {}});
            pkgwriter::Bytes package;
            std::string error;
            if (!pkgwriter::buildPackage(pkg, &package, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            if (!pkgwriter::writeFile(packages[minor], package)) return 1;
        }
        return 0;
    });
    // The archive is made only when the child succeeded, and the source tree is dropped after
    // that, before anything is timed.
    if (made.status != 0 || shell("tar -czf " + *archive + " -C " + source.string() + " .").status != 0) return false;
    fs::remove_all(source);
    return true;
}

// The calls strace counted in its summary `file` (-c): the syncs (fsync,
// fdatasync, syncfs, sync), or with `writeBack` the requests to begin
// writing a range to the disk (sync_file_range with SYNC_FILE_RANGE_WRITE,
// the run's only use of it: a head start for a sync, no sync itself);
// -1 when the summary cannot be read.
long long syncsIn(const std::string& file, bool writeBack = false) {
    std::ifstream in(file);
    if (!in) return -1;
    std::string line;
    long long calls = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        // Split on white space because the errors column is left blank when there were none. The
        // call count stays in the fourth field either way, and the name is taken from the end.
        for (std::string word; words >> word;) fields.push_back(word);
        // "% time  seconds  usecs/call  calls  [errors]  syscall"
        if (fields.size() < 5 || fields.back() == "total" || fields.back() == "syscall") continue;
        const bool request = fields.back() == "sync_file_range";
        // A row "12.50 0.001 25 40 fsync" adds 40 to the syncs and nothing to the write-backs. The
        // dashed rule lines pass the filter above but add 0, as atoll finds no number in them.
        // Whatever is not sync_file_range counts as a sync, so this relies on strace having been
        // told to trace just these calls.
        if (request == writeBack) calls += std::atoll(fields[3].c_str());
    }
    return calls;
}

// Without strace the cases still run and are timed; just the counting round is left out.
bool haveStrace() { return shell("command -v strace >/dev/null 2>&1").status == 0; }

// Makes `base` afresh as the runs' sandbox: the state directory, the
// well-known folders, TMPDIR and HOME below it (`environment` gets the
// last two, for the runs). False when the settings cannot be written.
bool sandboxIn(const fs::path& base, std::vector<std::pair<std::string, std::string>>* environment) {
    fs::remove_all(base);
    fs::create_directories(base / "state");
    fs::permissions(base / "state", fs::perms::owner_all);
    // This variable is set in the benchmark process as well, because registeredCommand reads the
    // registry from here and must see the same state as the installer runs. TMPDIR and HOME are
    // only handed back for the runs.
    setenv("NORDA_INSTALLER_PLATFORM_DIR", (base / "state").c_str(), 1);
    if (platform::setSettings(TempState::sandboxFolderSettings((base / "folders").string())) != 0) return false;
    fs::create_directories(base / "tmp");
    fs::create_directories(base / "home");
    *environment = {{"TMPDIR", (base / "tmp").string()}, {"HOME", (base / "home").string()}};
    return true;
}

// The installer program copied into the work folder, where an unattended
// installation writes its answer file beside it.
fs::path setupProgram(const fs::path& base) {
    const fs::path setup = base / "setup" / "installer";
    fs::create_directories(setup.parent_path());
    // copy_file without options fails when the target exists, so this needs a base freshly emptied
    // by sandboxIn.
    fs::copy_file(installerProgram(), setup);
    return setup;
}

// The process `parent` started first (its child), 0 when it has none yet.
pid_t firstChild(pid_t parent) {
    // The main thread's id equals the process id, hence the number twice. An empty or missing file
    // makes the read fail, which gives 0.
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    long child = 0;
    return children >> child ? pid_t(child) : 0;
}

// One stage of the lifecycle with its counterpart. Both series gain one entry per timed round, so
// equal positions belong to the same round; a count of -1 means that it was not taken.
struct Step {
    const char* what = "";
    const char* tool = "";
    Series ours, theirs;
    long long syncs = -1;
    long long writeBacks = -1;
};

}  // namespace

// Runs the five steps in each round and prints every step against its tool. Whether the case
// passes rests on the same-version reinstall alone, apart from runs that fail.
bool runLifecycleCase(const fs::path& base, const char* where, int files, int runs) {
    std::vector<std::pair<std::string, std::string>> sandbox;
    if (!sandboxIn(base, &sandbox)) return false;
    // Keeps the number of folders moderate: 1000 files make 10 folders of 100, and 10000 files
    // make 20 folders of 500.
    const int perFolder = files >= 10000 ? 500 : 100;
    std::string packages[2] = {(base / "v10.bin").string(), (base / "v11.bin").string()};
    std::string archive = (base / "files.tgz").string();
    if (!makePackages(base, files, perFolder, packages, &archive)) {
        std::fprintf(stderr, "the packages could not be made in %s\n", base.c_str());
        return false;
    }
    const fs::path setup = setupProgram(base);
    const std::string output = (base / "output.txt").string();
    const fs::path first = base / "a", second = base / "b", tree = base / "tree";

    // The index is the step's identity: the names here, the two switches in `round` and the ratio
    // at the end all count on the same order.
    Step steps[5];
    const char* const names[5][2] = {{"fresh install", "tar -xf + sync"},
                                      {"same-version reinstall", "tar -xf over the tree + sync"},
                                      {"reinstall into another folder", "tar -xf into another folder + sync"},
                                      {"upgrade 1.0 to 1.1", "tar -xf over the tree + sync"},
                                      {"registered uninstall", "rm -rf + sync"}};
    for (int s = 0; s < 5; ++s) {
        steps[s].what = names[s][0];
        steps[s].tool = names[s][1];
    }
    // An empty folder leaves out the variable, so that the package and any earlier installation
    // settle where the files go.
    const auto install = [&](const std::string& package, const std::string& folder) {
        std::vector<std::string> argv = {setup.string(), "-gui=0", "-auto", "-bin=" + package};
        if (!folder.empty()) argv.push_back("-VARIABLE_INSTALLDIR=" + folder);
        return Command{argv, output};
    };
    // The sync -f flushes the file system that holds the folder, so the tool's time includes
    // getting its files to the disk, as the installer's own syncs do.
    const auto extract = [&](const fs::path& into) {
        fs::create_directories(into);
        return std::vector<Command>{{{"tar", "-xf", archive, "-C", into.string()}, {}},
                                    {{"sync", "-f", into.string()}, {}}};
    };
    const bool counting = haveStrace();
    const std::string traced = (base / "syncs.txt").string();
    // One round: each step and its tool, the tool first when `toolFirst`;
    // with `count` the steps run under strace (not timed) and their syncs
    // are kept.
    const auto round = [&](bool toolFirst, bool count) {
        // Starts a round with no trees from the one before; step 0 is a fresh install only because
        // of this.
        const fs::path tree2 = base / "tree2";
        fs::remove_all(tree);
        fs::remove_all(tree2);
        fs::remove_all(first);
        fs::remove_all(second);
        for (int s = 0; s < 5; ++s) {
            Step& step = steps[s];
            std::vector<Command> ours;
            switch (s) {
                case 0: ours = {install(packages[0], "")}; break;
                case 1: ours = {install(packages[0], "")}; break;
                case 2: ours = {install(packages[0], second.string())}; break;
                case 3: ours = {install(packages[1], "")}; break;
                default: {
                    // Read at this point and not earlier, because the preceding installs of the
                    // round write the entry.
                    const std::string command = registeredCommand(kProduct);
                    if (command.empty()) {
                        std::fprintf(stderr, "%s: no uninstall command registered\n", step.what);
                        return false;
                    }
                    Command uninstall{platform::splitCommandLine(command.c_str()), output};
                    // The registered command starts the uninstaller as a user would; these
                    // arguments make it run without questions.
                    uninstall.argv.insert(uninstall.argv.end(), {"-gui=0", "-auto"});
                    ours = {uninstall};
                }
            }
            if (count) {
                std::vector<std::string> strace = {"strace", "-f", "-c", "-o", traced, "-e",
                                                   "trace=fsync,fdatasync,syncfs,sync_file_range,sync"};
                // Put in front of the program's own arguments, so strace starts it; -f follows its
                // children and -c writes just the summary to `traced`.
                ours.back().argv.insert(ours.back().argv.begin(), strace.begin(), strace.end());
            }
            std::vector<Command> theirs;
            // The trees mirror the installer's steps: 0 fills `tree`, 1 extracts over it, 2 fills
            // `tree2`, 3 extracts over that, and the last step removes it.
            switch (s) {
                case 0: theirs = extract(tree); break;
                case 2: theirs = extract(tree2); break;
                case 1: theirs = extract(tree); break;
                case 3: theirs = extract(tree2); break;
                // The sync names base because tree2 no longer exists once rm is done.
                default: theirs = {{{"rm", "-rf", tree2.string()}, {}}, {{"sync", "-f", base.string()}, {}}};
            }
            if (s == 3) fs::remove_all(tree);  // the moved tree's old place, not timed
            sync();
            Measure mine{}, tool{};
            if (toolFirst) {
                // Both branches flush between the two sides, so the second one does not pay for
                // the first one's unwritten data.
                tool = run(theirs);
                sync();
                mine = run(ours, sandbox);
            } else {
                mine = run(ours, sandbox);
                sync();
                tool = run(theirs);
            }
            // Checked before anything is recorded, so a failed run adds no time and the two series
            // stay equally long.
            if (mine.status != 0 || tool.status != 0) {
                std::fprintf(stderr, "%s failed (ours: exit %d, the tool: exit %d): see %s\n", step.what, mine.status,
                             tool.status, output.c_str());
                return false;
            }
            if (count) {
                // Read right away, since the next step's strace writes its summary to the same
                // file.
                step.syncs = syncsIn(traced);
                step.writeBacks = syncsIn(traced, true);
            } else {
                step.ours.add(mine);
                step.theirs.add(tool);
            }
        }
        // After the fifth step neither folder may hold files and the registration must be gone.
        // This also keeps one round's leftovers from turning the next fresh install into a
        // reinstall.
        if (fs::exists(second / "d0") || fs::exists(first / "d0") || !registeredCommand(kProduct).empty()) {
            std::fprintf(stderr, "the uninstallation left the product behind\n");
            return false;
        }
        return true;
    };
    // The buffered output goes out first, so the load line printed by the shell appears after it
    // and not before.
    std::fflush(stdout);
    shell("uptime | sed 's/^/load before the lifecycle case:/'");
    // The counting round comes first and is not timed, as strace slows the runs; a failure here
    // ends the case before any timing.
    if (counting && !round(false, true)) return false;
    // The tool goes first in rounds 1, 3 and so on, so neither side always runs second.
    for (int i = 0; i < runs; ++i)
        if (!round(i % 2 == 1, false)) return false;
    const std::string prefix = std::string(where) + ": " + std::to_string(files) + " files: ";
    for (const Step& step : steps) {
        // The result is not used here: these pairs are printed for information, and the goal is
        // checked further down.
        reportPairs((prefix + step.what).c_str(), step.ours, step.tool, step.theirs, 0.0);
        if (step.syncs >= 0)
            std::printf("%s%s: %lld syncs (strace -f -c: fsync, fdatasync, syncfs, sync), %lld write-back requests "
                        "(sync_file_range, no sync)\n",
                        prefix.c_str(), step.what, step.syncs, step.writeBacks);
    }
    // The earlier installation saved and removed first, then the new one:
    // within 2.5 times a fresh install.
    std::vector<double> reinstallRatios;
    // Divides within a round before taking the median, so a slow spell that hits both installs
    // cancels out. With 2.0 s fresh and 4.8 s for the reinstall the ratio is 2.4, which meets the
    // goal of 2.5.
    for (size_t i = 0; i < steps[0].ours.seconds.size(); ++i)
        reinstallRatios.push_back(steps[1].ours.seconds[i] / steps[0].ours.seconds[i]);
    const double reinstall = quantile(reinstallRatios, 0.5);
    std::printf("%ssame-version reinstall against the fresh install of the same round: median %.2f (goal <= 2.50) %s\n",
                prefix.c_str(), reinstall, reinstall <= 2.5 ? "met" : "MISSED");
    std::fflush(stdout);
    shell("uptime | sed 's/^/load after the lifecycle case:/'");
    fs::remove_all(base);
    return reinstall <= 2.5;
}

// Measures what stopping a reinstall costs, including the rollback to the installation that was
// there. The packages carry a script that the installer waits for, and that gives a fixed point
// after the copy at which to send the signal.
bool runCancelledReinstallCase(const fs::path& base, const char* where, int files, int runs) {
    std::vector<std::pair<std::string, std::string>> sandbox;
    if (!sandboxIn(base, &sandbox)) return false;
    // The program the installation step waits for: it says it started,
    // then waits until it is let go (at most five minutes).
    const fs::path held = base / "held", started = base / "held-started", go = base / "held-go";
    // Creates the `started` file as its first act, then polls for `go` up to 6000 times at 0.05 s,
    // which makes 300 s, so a script that nobody lets go still ends. The temporary stream closes
    // the file at the end of the statement, before anything runs it.
    std::ofstream(held) << "#!/bin/sh\n: > '" << started.string() << "'\ni=0\nwhile [ ! -e '" << go.string()
                        << "' ] && [ $i -lt 6000 ]; do sleep 0.05; i=$((i + 1)); done\n";
    fs::permissions(held, fs::perms::owner_all);
    const int perFolder = files >= 10000 ? 500 : 100;
    std::string packages[2] = {(base / "v10.bin").string(), (base / "v11.bin").string()};
    std::string archive = (base / "files.tgz").string();
    if (!makePackages(base, files, perFolder, packages, &archive, held.string())) {
        std::fprintf(stderr, "the packages could not be made in %s\n", base.c_str());
        return false;
    }
    const fs::path setup = setupProgram(base);
    const std::string output = (base / "output.txt").string();
    const fs::path first = base / "a";
    const Command install{{setup.string(), "-gui=0", "-auto", "-bin=" + packages[0]}, output};
    // The order matters beyond the command line: element 4 is the summary's path, and `round`
    // reads the counts from strace[4].
    const std::vector<std::string> strace = {"strace", "-f", "-c", "-o", (base / "syncs.txt").string(), "-e",
                                             "trace=fsync,fdatasync,syncfs,sync_file_range,sync"};
    // The same version again, stopped with SIGTERM once its program runs
    // (after the copy), as a service manager or the person stops it, and
    // waited for: 0 when it ended failed, as a stopped run does. Under
    // strace (`traced`) the installer is strace's child.
    const auto cancelled = [&](bool traced) {
        std::error_code ignored;
        // Both marks are left over from the fresh install. With `go` present the script would not
        // wait, and with `started` present the loop below would send the signal before the copy.
        fs::remove(go, ignored);
        fs::remove(started, ignored);
        Command command = install;
        if (traced) command.argv.insert(command.argv.begin(), strace.begin(), strace.end());
        // The measured time runs from the start of the installer to its end, rollback included.
        // The other results tell the failures apart: 3 it ended before the script started, 5 it
        // could not be signalled, 6 the wait failed, 4 it ended with success or was killed by a
        // signal.
        return inChild([&] {
            // Set in this child, so the installer inherits the sandbox while the benchmark process
            // keeps its own TMPDIR and HOME.
            for (const auto& [name, value] : sandbox) setenv(name.c_str(), value.c_str(), 1);
            const pid_t pid = fork();
            if (pid == 0) startCommand(command);
            int status = 0;
            while (!fs::exists(started)) {
                // WNOHANG gives 0 while the installer is running; getting the pid back means that
                // it ended early, and the loop would otherwise wait for a mark that cannot come.
                if (waitpid(pid, &status, WNOHANG) == pid) return 3;
                usleep(2000);
            }
            // The signal has to reach the installer itself: stopping strace instead would not test
            // the rollback or count its syncs.
            const pid_t installer = traced ? firstChild(pid) : pid;
            if (installer <= 0 || kill(installer, SIGTERM) != 0) return 5;
            if (waitpid(pid, &status, 0) != pid) return 6;
            // A run that handles the signal rolls back and exits with a nonzero code, which is the
            // success wanted here. One killed outright by SIGTERM has not exited in this sense and
            // gives 4.
            return WIFEXITED(status) && WEXITSTATUS(status) != 0 ? 0 : 4;
        });
    };
    Series fresh, stopped;
    long long syncs[2] = {-1, -1}, writeBacks[2] = {-1, -1};
    // One round: a fresh install (its program let go at once), the
    // reinstall stopped, then (not timed) the registered uninstall.
    const auto round = [&](bool count) {
        fs::remove_all(first);
        // Created before the install, so the script finds it at its first check and the fresh
        // install is not held up.
        std::ofstream(go).close();
        Command freshInstall = install;
        if (count) freshInstall.argv.insert(freshInstall.argv.begin(), strace.begin(), strace.end());
        sync();
        const Measure made = run({freshInstall}, sandbox);
        // Taken before the stopped reinstall, whose strace writes to the same path.
        if (count) syncs[0] = syncsIn(strace[4]), writeBacks[0] = syncsIn(strace[4], true);
        sync();
        const Measure back = cancelled(count);
        if (count) syncs[1] = syncsIn(strace[4]), writeBacks[1] = syncsIn(strace[4], true);
        // Lets go a script that may still be waiting after its installer was stopped, and leaves
        // the mark in place for the uninstallation.
        std::ofstream(go).close();
        // The rollback must bring back the earlier installation, so files and registration are
        // expected to be present here, the reverse of the check at the end of a lifecycle round.
        if (made.status != 0 || back.status != 0 || !fs::exists(first / "d0") || registeredCommand(kProduct).empty()) {
            std::fprintf(stderr, "%s: the fresh install (exit %d) or the stopped reinstall (%d) did not leave the "
                         "product installed: see %s\n", where, made.status, back.status, output.c_str());
            return false;
        }
        if (!count) {
            fresh.add(made);
            stopped.add(back);
        }
        // Takes the product away through its registered command, so that the next round's install
        // is a fresh one again.
        Command uninstall{platform::splitCommandLine(registeredCommand(kProduct).c_str()), output};
        uninstall.argv.insert(uninstall.argv.end(), {"-gui=0", "-auto"});
        if (run({uninstall}).status != 0 || fs::exists(first / "d0")) {
            std::fprintf(stderr, "%s: the uninstallation failed: see %s\n", where, output.c_str());
            return false;
        }
        return true;
    };
    std::fflush(stdout);
    shell("uptime | sed 's/^/load before the cancelled reinstall case:/'");
    // As in the lifecycle case, one untimed round under strace comes first, and its failure ends
    // the case.
    if (haveStrace() && !round(true)) return false;
    for (int i = 0; i < runs; ++i)
        if (!round(false)) return false;
    const std::string prefix = std::string(where) + ": " + std::to_string(files) + " files: ";
    // The stopped reinstall is set against the fresh install of the same round with a goal of 2.5,
    // and the outcome of that comparison is what the function returns.
    const bool met = reportPairs((prefix + "reinstall stopped after its copy and rolled back").c_str(), stopped,
                                 "fresh install", fresh, 2.5);
    // Still -1 when there is no strace or its summary could not be read; then no counts are
    // printed.
    if (syncs[0] >= 0)
        std::printf("%ssyncs (strace -f -c: fsync, fdatasync, syncfs, sync): fresh install %lld, stopped reinstall "
                    "%lld; write-back requests (sync_file_range, no sync): %lld, %lld\n",
                    prefix.c_str(), syncs[0], syncs[1], writeBacks[0], writeBacks[1]);
    std::fflush(stdout);
    shell("uptime | sed 's/^/load after the cancelled reinstall case:/'");
    fs::remove_all(base);
    return met;
}
