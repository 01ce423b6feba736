// The install run and its uninstallation at scale, each against a system
// tool on the same files in the same run:
//  - "mixed": a package of 2,000 files / 256 MiB (half compressible text,
//    half random) against tar -xzf of the same files (goal: at least as
//    fast; peak memory under 64 MiB + the largest file), its
//    uninstallation against rm -rf of the tree (goal: 1.5x);
//  - "small": 5,000 and 50,000 files of 1-4 KiB against tar -xzf (goal: at
//    most 1.0x for the 50,000, and the time per file at 50,000 within 1.5x
//    of that at 5,000), the uninstallation of the 50,000 against rm -rf (goal: 1.5x,
//    peak memory under 64 MiB);
//  - "solid": the small case's 5,000 and 50,000 files in a solid blob of
//    4 stripes (12,500 files to a stripe at 50,000) (goal: the time per
//    file at 50,000 within 1.5x of that at 5,000: the install run reads
//    each stripe last file first, and that must stay linear; peak memory
//    under 64 MiB). Its ratio to tar -xzf is shown for information: the
//    load inflates a solid blob whole once to check every stripe before
//    the first dialog (its first stripe on the run's thread, the others on
//    helper threads), so the form costs one more inflation of the blob
//    than tar's single stream, and how much of it overlaps depends on the
//    processors free;
//  - "large": one file of 1 GiB (goal: peak memory under 128 MiB);
//  - "registered": the small case's 50,000 files installed by the installer
//    program (console, unattended) with its uninstaller, then removed by the
//    uninstall command the installation registered, as a person runs it
//    (console, unattended: the command copies itself and its log into a
//    private folder, starts that copy and waits for it), against rm -rf of
//    the same tree extracted beside it, in interleaved pairs (goal: the
//    median of the pairs' ratios at most 1.2x); and a product of 10 files
//    removed the same way against `installer -gui=0 -help` (goal: the
//    median ratio at most 2.0x: the removal of a small product is little
//    more than the program's start), and beside it two bare starts of the
//    program one after the other against the same (for information: the
//    floor of a removal in two processes, which the 10-file goal cannot
//    go below). The median and spread are printed;
//    the load before and after;
//  - "disk" (only when named): on the file system of the build tree, never
//    a tmpfs (its mount is printed), each install run followed by tar -xzf
//    and sync -f of the same files, round by round: 50,000 files of 1-4 KiB
//    in 500 folders (goal: at most 1.2x), 5,000 files each in a folder of
//    its own (goal: at most 2.0x), and the syncs of the latter's run (goal:
//    at most one per 100 operations, a folder or a file made, plus 40).
//    The load before and after is printed.
// The small case also times, for information, 10 files and 5,000 files
// each in a folder of its own. The cases that run the install in this
// process (mixed, small, solid, large) time it and the tools in interleaved
// rounds (the tools first in every other round) and print the median of the
// pairs' ratios beside the ratio of the minimums; the small case's goal for
// the 50,000 files holds that median.
// Each side runs in a child process so that its peak memory (maximum
// resident set) is its own; what is timed is started directly, never
// through a shell, whose start would be added to both sides of a ratio. Each side runs several times: the minimum and
// the median are shown, the ratio is of the minimums (the registered case:
// of interleaved pairs, see above).
//
//   bench_install [work folder (default $TMPDIR or /tmp)] [runs (default 3)] [case...]
// (cases: mixed, small, solid, large, registered, disk; all but disk when
// none is named)
// With BENCH_SKIP_SYNCS=1 the small and solid cases also show the ratio of
// installs that skip the syncs to disk (the journal's, one per up to 1,024
// new files and one per replaced file), which tar does not do: the share of the
// time that is durability. On a tmpfs a sync costs next to nothing.
//
// With BENCH_INSTALLER_PROGRAM=<path> the registered case installs and runs
// that installer program instead of this build's (to time rounds of two
// builds of it in turns on a shared machine), and with
// BENCH_UNINSTALL_WRAPPER=<command> its uninstall command runs under that
// command (a profiler such as "perf stat -o <file> --"; the times then
// include the profiler's).
//
// The uninstallation goal is for a tmpfs (/dev/shm); the large case needs
// about 4 GiB of room in the work folder.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/run_folder.h"
#include "platform/state_dir.h"
#include "installer/windows/wini.h"
#include "tests/platform/temp_state.h"
#include "tools/package-writer/package_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Measure {
    double seconds;
    long peakKiB;
    int status;
    // Processor time (user and system) of the child and of the children it
    // waited for: under load it varies less than the time on the clock.
    double cpuSeconds = 0;
};

Measure inChild(const std::function<int()>& body) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto toSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime)};
}

// For what is not timed (making the archive, printing the load): a line
// for the shell.
Measure shell(const std::string& command) {
    return inChild([&] {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
}

// A program started as it is, with no shell between: its arguments (the
// first found on PATH when it holds no slash) and the file that takes its
// output and errors (empty: the bench's own).
struct Command {
    std::vector<std::string> argv;
    std::string output;
};

[[noreturn]] void startCommand(const Command& command) {
    if (!command.output.empty()) {
        const int fd = open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(127);
        close(fd);
    }
    std::vector<char*> argv;
    for (const std::string& argument : command.argv) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// What is timed: the commands one after the other in the timed child, the
// last in place of the child (as a shell's "a && exec b" runs them, without
// the shell's own start on both sides of a ratio), with the environment's
// additions. The first that fails ends the row with its code.
Measure run(const std::vector<Command>& commands, const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    return inChild([&] {
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        for (size_t i = 0; i + 1 < commands.size(); ++i) {
            const pid_t pid = fork();
            if (pid == 0) startCommand(commands[i]);
            int status = 0;
            if (pid < 0 || waitpid(pid, &status, 0) != pid) return 127;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        if (!commands.empty()) startCommand(commands.back());
        return 0;
    });
}

pkgwriter::Bytes content(size_t size, uint64_t seed, bool text) {
    static const char* const words[] = {"installer", "package", "archive", "the",    "of",     "folder",
                                        "target",    "alias",   "record",  "stripe", "digest", "and",
                                        "a",         "file",    "to",      "is",     "with",   "extraction"};
    pkgwriter::Bytes out;
    out.reserve(size + 16);
    uint64_t x = seed * 0x9e3779b97f4a7c15ull + 1;
    while (out.size() < size) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        if (!text) {
            for (int i = 0; i < 8 && out.size() < size; ++i) out.push_back(uint8_t(x >> (8 * i)));
            continue;
        }
        const char* word = words[(x >> 20) % (sizeof words / sizeof *words)];
        out.insert(out.end(), word, word + std::strlen(word));
        out.push_back((x >> 40) % 12 == 0 ? '\n' : ' ');
    }
    out.resize(size);
    return out;
}

// Several runs of one side: their minimum and median time, the largest peak.
struct Series {
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    long peakKiB = 0;
    void add(const Measure& m) {
        seconds.push_back(m.seconds);
        cpuSeconds.push_back(m.cpuSeconds);
        peakKiB = std::max(peakKiB, m.peakKiB);
    }
    double cpuMin() const { return *std::min_element(cpuSeconds.begin(), cpuSeconds.end()); }
    double min() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double median() const {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
    }
};

// The q-quantile (0..1) of values, interpolated between neighbours.
double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t low = size_t(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

// Two sides timed in interleaved pairs (one of each, back to back, the
// order alternating from pair to pair), so that both see the same load:
// each side's median, and the median of the pairs' ratios with its spread
// (quartiles and extremes), which holds the goal.
bool reportPairs(const char* what, const Series& ours, const char* tool, const Series& theirs, double goal) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.seconds.size() && i < theirs.seconds.size(); ++i)
        ratios.push_back(ours.seconds[i] / theirs.seconds[i]);
    const double median = quantile(ratios, 0.5);
    char verdict[64] = "for information";
    if (goal > 0)
        std::snprintf(verdict, sizeof verdict, "goal: median <= %.2f; %s", goal, median <= goal ? "met" : "MISSED");
    std::printf("%s: %zu interleaved pairs: ours median %.3f s (quartiles %.3f-%.3f s), %s median %.3f s "
                "(quartiles %.3f-%.3f s); ratio of each pair: median %.2f, quartiles %.2f-%.2f, range %.2f-%.2f "
                "(%s)\n",
                what, ratios.size(), ours.median(), quantile(ours.seconds, 0.25), quantile(ours.seconds, 0.75), tool,
                theirs.median(), quantile(theirs.seconds, 0.25), quantile(theirs.seconds, 0.75), median,
                quantile(ratios, 0.25), quantile(ratios, 0.75), quantile(ratios, 0), quantile(ratios, 1), verdict);
    return goal <= 0 || median <= goal;
}

// A `goal` of 0 shows the ratio for information.
bool report(const char* what, const Series& ours, const char* tool, const Series& theirs, double goal) {
    const double ratio = ours.min() / theirs.min();
    char verdict[48];
    if (goal > 0) {
        std::snprintf(verdict, sizeof verdict, "goal <= %.2f) %s", goal, ratio <= goal ? "met" : "MISSED");
    } else {
        std::snprintf(verdict, sizeof verdict, "for information)");
    }
    std::printf("%s: ours min %.3f s median %.3f s (peak %ld MiB), %s min %.3f s median %.3f s (peak %ld MiB): "
                "ratio %.2f (median %.2f; %s\n",
                what, ours.min(), ours.median(), ours.peakKiB / 1024, tool, theirs.min(), theirs.median(),
                theirs.peakKiB / 1024, ratio, ours.median() / theirs.median(), verdict);
    return goal <= 0 || ratio <= goal;
}

bool reportPeak(const char* what, const Series& ours, long limitMiB) {
    const bool met = ours.peakKiB < limitMiB * 1024;
    std::printf("%s: peak %ld MiB (goal < %ld MiB) %s\n", what, ours.peakKiB / 1024, limitMiB, met ? "met" : "MISSED");
    return met;
}

// The installer of one run: bound to the package, initialised, quiet.
// With `skipSyncs` the journal's records and the other files are not
// synced to disk (the fault seam's switch, never set in the product): how
// much of the time is the durability tar does not pay for.
int installOnce(const std::string& packagePath, bool skipSyncs = false) {
    platform::faults::skipSyncs(skipSyncs);
    platform::RunFolderGuard runFolder;
    Wini wini(0, 0, 0, true);
    ErrorChain err;
    if (wini.init(err, packagePath.c_str(), 0, InstallerMode::LoadFiles) || wini.loadRemainingPackageData(err)) {
        std::fprintf(stderr, "%s\n", err.toString().c_str());
        return 1;
    }
    if (wini.initialize(nullptr) != 0) return 1;
    if (wini.install(nullptr) != 0) return 1;
    // The run ends as the program's does: the post-installation step marks
    // the action log complete (without it the uninstallation would treat
    // the installation as interrupted).
    return wini.postInstall(nullptr) == 0 ? 0 : 1;
}

int uninstallOnce(const std::string& logPath) {
    platform::RunFolderGuard runFolder;
    Wini wini(0, 0, 0, true);
    ErrorChain err;
    if (wini.init(err, logPath.c_str(), 0, InstallerMode::Uninstall)) {
        std::fprintf(stderr, "%s\n", err.toString().c_str());
        return 1;
    }
    try {
        wini.initUninstall(nullptr, nullptr);
    } catch (const GenericError& error) {
        std::fprintf(stderr, "%s\n", error.message());
        return 1;
    }
    return wini.uninstall(nullptr, nullptr) == 0 ? 0 : 1;
}

// The installer program the registered case installs and runs.
const char* installerProgram() {
    const char* chosen = std::getenv("BENCH_INSTALLER_PROGRAM");
    return chosen && *chosen ? chosen : NORDA_INSTALLER_PROGRAM;
}

// One case's files: how many, each one's size and kind, the folder of each.
struct Shape {
    int files;
    std::function<size_t(int)> size;
    std::function<bool(int)> text;
    int perFolder;
    int stripes = 0;  // solid blob of that many stripes; 0: plain
    // Installed by the installer program with its uninstaller (a copy of
    // the program) and registered, to be removed by the registered command.
    bool registered = false;
};

struct Outcome {
    bool ok = false;
    Series install, uninstall, tar, rm;
    Series unsynced;  // installs without syncs (when asked for)
    Series help;      // the registered case's `installer -gui=0 -help`, paired with its uninstalls
    Series starts;    // two starts of the program one after the other, paired the same way
};

// BENCH_SKIP_SYNCS=1 in the environment: each case also times installs
// without syncs, and the small cases print that ratio beside the real one.
bool timeWithoutSyncs() {
    const char* value = std::getenv("BENCH_SKIP_SYNCS");
    return value && *value && *value != '0';
}

// Writes the case's files as a package and as a tar.gz of the same tree
// in `base` (its state directory and well-known folders there too); the
// paths of the package, the archive and the action log the run writes.
bool makeCase(const fs::path& base, const Shape& shape, std::string* packagePathOut, std::string* archiveOut,
              std::string* logPathOut) {
    fs::remove_all(base);
    const fs::path source = base / "source";
    const fs::path out = base / "out";
    fs::create_directories(source);
    fs::create_directories(base / "state");
    fs::permissions(base / "state", fs::perms::owner_all);
    setenv("NORDA_INSTALLER_PLATFORM_DIR", (base / "state").c_str(), 1);
    // Every well-known folder (the machine-wide cleanup log's among them)
    // lies in the work folder too: a run writes nothing outside it.
    if (platform::setSettings(TempState::sandboxFolderSettings((base / "folders").string())) != 0) return false;

    const std::string packagePath = (base / "package.bin").string();
    const std::string archive = (base / "files.tgz").string();
    const std::string logPath = (out / "uninstall" / "install.log").string();
    *packagePathOut = packagePath;
    *archiveOut = archive;
    *logPathOut = logPath;
    const Measure made = inChild([&] {
        const std::string uninstallFolder = (out / "uninstall").string();
        std::string xml = "<NordaGroupInstallation><ProductDesc><Fullname>Bench</Fullname>"
                          "<MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>"
                          "<DefValues/><Installation><Uninstall><InstallLogFile>" +
                          logPath + "</InstallLogFile><InstallBackupFile>" + (out / "uninstall" / "backup.bin").string() +
                          "</InstallBackupFile><UninstallXmlFile>" + (out / "uninstall" / "install.xml").string() +
                          "</UninstallXmlFile>" +
                          (shape.registered ? "<UninstallCmd>" + uninstallFolder + "/installer</UninstallCmd>" : "") +
                          "</Uninstall></Installation><FileSet Name=\"all\">"
                          "<FN Alias=\"install.xml\" Dest=\"" +
                          uninstallFolder + "\">install.xml</FN>";
        pkgwriter::PackageLayout pkg;
        if (shape.registered) {
            xml += "<FN Alias=\"uninstaller\" Dest=\"" + uninstallFolder + "\" Executable=\"1\">installer</FN>";
            pkgwriter::PackageFile program{"uninstaller", {}, {}, {}};
            if (!pkgwriter::readFile(installerProgram(), &program.content)) return 1;
            pkg.blob2.files.push_back(std::move(program));
        }
        pkg.blob2.solid = shape.stripes > 0;
        pkg.blob2.stripes = shape.stripes > 0 ? shape.stripes : 1;
        for (int i = 0; i < shape.files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%05d.%s", i, shape.text(i) ? "txt" : "bin");
            const std::string folder = std::string("d").append(std::to_string(i / shape.perFolder));
            pkgwriter::PackageFile file{name, content(shape.size(i), uint64_t(i), shape.text(i)), {}, {}};
            fs::create_directories(source / folder);
            if (!pkgwriter::writeFile((source / folder / name).string(), file.content)) return 1;
            pkg.blob2.files.push_back(std::move(file));
            xml += std::string("<FN Alias=\"") + name + "\" Dest=\"" + (out / folder).string() + "\">" + name + "</FN>";
        }
        xml += "</FileSet><UninstallWildcards><Files Dest=\"" + uninstallFolder + "\">*</Files></UninstallWildcards>";
        // The pages of an unattended run: the install run, the
        // registration, the post-installation step; the removal and the
        // registration's.
        xml += shape.registered ? "<Dialogs><Welcome/><CopyProgress/><RegisterApplication Special=\"AutoNext\"/>"
                                  "<PostInstall Special=\"AutoNext\"/><Finish Special=\"Finish\"/></Dialogs>"
                                  "<UninstallDialogs><Welcome/><CopyProgress/>"
                                  "<UnregisterApplication Special=\"AutoNext\"/><Finish Special=\"Finish\"/>"
                                  "</UninstallDialogs>"
                                : "<Dialogs/>";
        xml += "</NordaGroupInstallation>";
        pkg.blob1.files.push_back(pkgwriter::PackageFile{"install.xml", pkgwriter::Bytes(xml.begin(), xml.end()), {}, {}});
        pkgwriter::Bytes package;
        std::string error;
        if (!pkgwriter::buildPackage(pkg, &package, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return pkgwriter::writeFile(packagePath, package) ? 0 : 1;
    });
    if (made.status != 0 || shell("tar -czf " + archive + " -C " + source.string() + " .").status != 0) return false;
    fs::remove_all(source);
    std::printf("%d files, package %.1f MiB, tar.gz %.1f MiB\n", shape.files,
                double(fs::file_size(packagePath)) / (1 << 20), double(fs::file_size(archive)) / (1 << 20));
    return true;
}

// Extracts the archive into `out` with tar -xzf and then removes it with
// rm -rf, once each, into the outcome's tar and rm series.
bool timeTools(const std::string& archive, const fs::path& out, Outcome* outcome) {
    fs::remove_all(out);
    fs::create_directories(out);
    sync();
    const Measure tar = run({{{"tar", "-xzf", archive, "-C", out.string()}, {}}});
    if (tar.status != 0) return false;
    outcome->tar.add(tar);
    sync();
    const Measure rm = run({{{"rm", "-rf", out.string()}, {}}});
    if (rm.status != 0) return false;
    outcome->rm.add(rm);
    return true;
}

// Installs and uninstalls once (and without syncs, when asked for).
bool timeRun(const std::string& packagePath, const std::string& logPath, const fs::path& out, Outcome* outcome) {
    fs::remove_all(out);
    sync();
    const Measure in = inChild([&] { return installOnce(packagePath); });
    if (in.status != 0) {
        std::fprintf(stderr, "the install run failed\n");
        return false;
    }
    outcome->install.add(in);
    sync();
    const Measure un = inChild([&] { return uninstallOnce(logPath); });
    if (un.status != 0 || fs::exists(out / "d0")) {
        std::fprintf(stderr, "the uninstallation failed\n");
        return false;
    }
    outcome->uninstall.add(un);
    if (timeWithoutSyncs()) {
        fs::remove_all(out);
        sync();
        const Measure bare = inChild([&] { return installOnce(packagePath, true); });
        if (bare.status != 0) {
            std::fprintf(stderr, "the install run without syncs failed\n");
            return false;
        }
        outcome->unsynced.add(bare);
        sync();
        if (inChild([&] { return uninstallOnce(logPath); }).status != 0) return false;
    }
    return true;
}

// `runs` rounds, each an install and uninstall and, beside them, tar -xzf
// and rm -rf of the same files, in interleaved pairs (the tools first in
// every other round), so that both sides see the same load.
Outcome runCase(const fs::path& base, const Shape& shape, int runs) {
    Outcome outcome;
    std::string packagePath, archive, logPath;
    if (!makeCase(base, shape, &packagePath, &archive, &logPath)) return outcome;
    const fs::path out = base / "out";
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 1 && !timeTools(archive, out, &outcome)) return outcome;
        if (!timeRun(packagePath, logPath, out, &outcome)) return outcome;
        if (i % 2 == 0 && !timeTools(archive, out, &outcome)) return outcome;
    }
    fs::remove_all(base);
    outcome.ok = true;
    return outcome;
}

// The uninstall command the installation of "Bench" registered; empty
// when there is none.
std::string registeredCommand() {
    namespace reg = platform::registry;
    reg::KeyHandle* key = nullptr;
    if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Bench",
                     reg::access::Read, &key) != 0)
        return {};
    reg::ValueType type{};
    std::vector<uint8_t> data;
    const std::string command = reg::queryValue(key, "UninstallString", &type, &data) == 0 ? reg::fromUtf16Value(data) : "";
    reg::closeKey(key);
    return command;
}

// The registered case: `runs` rounds, each an installation by the
// installer program (console, unattended; not timed) and an extraction of
// the same files by tar -xzf into a folder beside it (not timed), then the
// uninstall command the installation registered, as typed at a shell, and
// rm -rf of the extracted tree as an interleaved pair (the order
// alternating from round to round), and `installer -gui=0 -help` beside
// them. The program's temporary folder and home lie in the work folder;
// its output goes to files there.
Outcome runRegisteredCase(const fs::path& base, const Shape& shape, int runs) {
    Outcome outcome;
    std::string packagePath, archive, logPath;
    if (!makeCase(base, shape, &packagePath, &archive, &logPath)) return outcome;
    const fs::path out = base / "out";
    const fs::path extracted = base / "extracted";
    fs::create_directories(base / "tmp");
    fs::create_directories(base / "home");
    const std::vector<std::pair<std::string, std::string>> sandbox = {{"TMPDIR", (base / "tmp").string()},
                                                                      {"HOME", (base / "home").string()}};
    // The program runs from a copy in the work folder: an unattended
    // installation writes its answer file beside the program.
    const fs::path setup = base / "setup" / "installer";
    fs::create_directories(setup.parent_path());
    fs::copy_file(installerProgram(), setup);
    const std::string installOutput = (base / "install.txt").string();
    const std::string uninstallOutput = (base / "uninstall.txt").string();
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(out);
        fs::remove_all(extracted);
        fs::create_directories(extracted);
        const Measure in = run({{{setup.string(), "-gui=0", "-auto", "-bin=" + packagePath}, installOutput}}, sandbox);
        const std::string command = registeredCommand();
        if (in.status != 0 || command.empty()) {
            std::fprintf(stderr, "the installation failed or registered no uninstall command (exit %d): see %s\n",
                         in.status, installOutput.c_str());
            return outcome;
        }
        outcome.install.add(in);
        if (run({{{"tar", "-xzf", archive, "-C", extracted.string()}, {}}}).status != 0) return outcome;
        sync();
        // The registered command split as the installer splits it, after
        // the wrapper's words.
        const char* wrapper = std::getenv("BENCH_UNINSTALL_WRAPPER");
        Command uninstallCommand{wrapper && *wrapper ? platform::splitCommandLine(wrapper) : std::vector<std::string>{},
                                 uninstallOutput};
        for (std::string& argument : platform::splitCommandLine(command.c_str()))
            uninstallCommand.argv.push_back(std::move(argument));
        uninstallCommand.argv.insert(uninstallCommand.argv.end(), {"-gui=0", "-auto"});
        const auto uninstall = [&] {
            const Measure un = run({uninstallCommand}, sandbox);
            if (un.status != 0 || fs::exists(out / "d0") || !registeredCommand().empty()) {
                std::fprintf(stderr, "the registered uninstall failed (exit %d): see %s\n", un.status,
                             uninstallOutput.c_str());
                return false;
            }
            outcome.uninstall.add(un);
            return true;
        };
        const auto remove = [&] {
            const Measure rm = run({{{"rm", "-rf", extracted.string()}, {}}});
            outcome.rm.add(rm);
            return rm.status == 0;
        };
        const auto help = [&] {
            const Measure shown = run({{{setup.string(), "-gui=0", "-help"}, "/dev/null"}}, sandbox);
            outcome.help.add(shown);
            return shown.status == 0;
        };
        // What two processes of the program cost before either does any
        // work (each starts and ends at once): the least a registered
        // uninstallation, a process that starts a copy of the program and
        // waits for it, can take.
        const auto starts = [&] {
            const Command start{{setup.string(), "-testRun"}, "/dev/null"};
            const Measure both = run({start, start}, sandbox);
            outcome.starts.add(both);
            return both.status == 0;
        };
        const bool done = i % 2 ? help() && starts() && remove() && uninstall()
                                : uninstall() && remove() && starts() && help();
        if (!done) return outcome;
    }
    fs::remove_all(base);
    outcome.ok = true;
    return outcome;
}

// The disk case: on the file system of `base` (a real disk), `runs`
// rounds, each an install run and then tar -xzf followed by sync -f of
// the same files (the files on the disk, as the run's journal is), so that
// both sides see the same load. The syncs of each install run (the
// platform's count, passed back by the child) go to `syncs`.
Outcome runDiskCase(const fs::path& base, const Shape& shape, int runs, std::vector<std::int64_t>* syncs) {
    Outcome outcome;
    std::string packagePath, archive, logPath;
    if (!makeCase(base, shape, &packagePath, &archive, &logPath)) return outcome;
    const fs::path out = base / "out";
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(out);
        sync();
        int channel[2];
        if (pipe(channel) != 0) return outcome;
        const Measure in = inChild([&] {
            close(channel[0]);
            const int code = installOnce(packagePath);
            const std::int64_t made = platform::faults::syncsCounted();
            const bool told = write(channel[1], &made, sizeof made) == ssize_t(sizeof made);
            return code == 0 && told ? 0 : 1;
        });
        close(channel[1]);
        std::int64_t made = -1;
        const bool heard = read(channel[0], &made, sizeof made) == ssize_t(sizeof made);
        close(channel[0]);
        if (in.status != 0 || !heard) {
            std::fprintf(stderr, "the install run failed\n");
            return outcome;
        }
        outcome.install.add(in);
        syncs->push_back(made);
        sync();
        if (inChild([&] { return uninstallOnce(logPath); }).status != 0 || fs::exists(out / "d0")) {
            std::fprintf(stderr, "the uninstallation failed\n");
            return outcome;
        }
        fs::remove_all(out);
        fs::create_directories(out);
        sync();
        const Measure tar = run({{{"tar", "-xzf", archive, "-C", out.string()}, {}}, {{"sync", "-f", out.string()}, {}}});
        if (tar.status != 0) return outcome;
        outcome.tar.add(tar);
        fs::remove_all(out);
        sync();
    }
    fs::remove_all(base);
    outcome.ok = true;
    return outcome;
}

// The disk case's work folder: in the build tree, whose file system must
// not be a tmpfs. Its mount is printed.
bool diskFolder(fs::path* base) {
    *base = fs::path(NORDA_BENCH_BUILD_TREE) / "bench-disk" / "bench_install";
    fs::create_directories(*base);
    struct statfs info{};
    if (statfs(base->c_str(), &info) != 0) return false;
    std::printf("disk case in %s, on the mount (target, source, type, options):\n", base->c_str());
    std::fflush(stdout);
    shell("findmnt -n -o TARGET,SOURCE,FSTYPE,OPTIONS -T " + base->string());
    if (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC) {
        std::fprintf(stderr, "the build tree is on a memory file system: the disk case needs a disk\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = fs::path(argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp")) / "bench_install";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<std::string> cases;
    for (int i = 3; i < argc; ++i) cases.push_back(argv[i]);
    if (cases.empty()) cases = {"mixed", "small", "solid", "large", "registered"};
    // Not among the defaults: it writes to the build tree's disk.
    const auto wanted = [&](const char* name) { return std::find(cases.begin(), cases.end(), name) != cases.end(); };
    bool allMet = true;

    if (wanted("mixed")) {
        constexpr int kFiles = 2000;
        constexpr size_t kTotal = size_t(256) << 20;
        const Shape shape{kFiles, [](int i) { return i == kFiles - 1 ? kTotal - (kFiles - 1) * (kTotal / kFiles) : kTotal / kFiles; },
                          [](int i) { return i % 2 == 0; }, 100};
        const Outcome o = runCase(base, shape, runs);
        if (!o.ok) return 1;
        allMet &= report("install 2000 files / 256 MiB", o.install, "tar -xzf", o.tar, 1.0);
        allMet &= reportPeak("install 2000 files / 256 MiB", o.install, 64 + long(shape.size(kFiles - 1) >> 20) + 1);
        // The uninstallation's goal (1.5x rm -rf), as for the 50,000 files.
        allMet &= report("uninstall 2000 files", o.uninstall, "rm -rf", o.rm, 1.5);
    }
    // 1-4 KiB each, text and random alternating, 500 to a folder; plain or
    // in a solid blob of 4 stripes.
    for (const int stripes : {0, 4}) {
        if (!wanted(stripes ? "solid" : "small")) continue;
        const char* form = stripes ? " (solid)" : "";
        const auto smallSize = [](int i) { return size_t(1024 + (uint64_t(i) * 2654435761u) % 3073); };
        double perFile[2] = {0, 0};
        const int counts[2] = {5000, 50000};
        for (int k = 0; k < 2; ++k) {
            const Shape shape{counts[k], smallSize, [](int i) { return i % 2 == 0; }, 500, stripes};
            const Outcome o = runCase(base, shape, runs);
            if (!o.ok) return 1;
            const std::string what = "install " + std::to_string(counts[k]) + " files of 1-4 KiB" + form;
            // The goal is the large package's; a small one's ratio also
            // shows the run's fixed start (its stores, journal and
            // protected copies), which tar does not have.
            // Its goal holds the median of interleaved pairs: both sides
            // see the same load. The minimums' ratio is for information.
            report(what.c_str(), o.install, "tar -xzf", o.tar, 0.0);
            allMet &= reportPairs(what.c_str(), o.install, "tar -xzf", o.tar, stripes || k == 0 ? 0.0 : 1.0);
            if (!o.unsynced.seconds.empty()) {
                // For information: the goal is for the run as it is.
                report((what + " without syncs").c_str(), o.unsynced, "tar -xzf", o.tar, 0.0);
            }
            if (stripes) allMet &= reportPeak(what.c_str(), o.install, 64);
            perFile[k] = o.install.min() / counts[k];
            if (k == 1 && !stripes) {
                allMet &= report("uninstall 50000 files", o.uninstall, "rm -rf", o.rm, 1.5);
                reportPairs("uninstall 50000 files", o.uninstall, "rm -rf", o.rm, 0.0);
                allMet &= reportPeak("uninstall 50000 files", o.uninstall, 64);
            }
        }
        // For information: a product of 10 files (mostly the run's fixed
        // start) and 5,000 files each in a folder of its own (a folder made
        // per file), the shapes besides the 50,000 files a change of the
        // per-file path must not slow down.
        const Shape extra[] = {{10, smallSize, [](int i) { return i % 2 == 0; }, 500, stripes},
                               {5000, smallSize, [](int i) { return i % 2 == 0; }, 1, stripes}};
        for (const Shape& shape : extra) {
            const Outcome o = runCase(base, shape, runs);
            if (!o.ok) return 1;
            const std::string what = shape.perFolder == 1
                                         ? std::to_string(shape.files) + " files each in its own folder" + form
                                         : std::to_string(shape.files) + " files" + form;
            reportPairs(("install " + what).c_str(), o.install, "tar -xzf", o.tar, 0.0);
            reportPairs(("uninstall " + what).c_str(), o.uninstall, "rm -rf", o.rm, 0.0);
        }
        const double growth = perFile[1] / perFile[0];
        std::printf("per file%s: %.1f us at 5,000, %.1f us at 50,000: ratio %.2f (goal <= 1.50) %s\n", form,
                    perFile[0] * 1e6, perFile[1] * 1e6, growth, growth <= 1.5 ? "met" : "MISSED");
        allMet &= growth <= 1.5;
    }
    if (wanted("registered")) {
        const auto smallSize = [](int i) { return size_t(1024 + (uint64_t(i) * 2654435761u) % 3073); };
        std::fflush(stdout);
        shell("uptime | sed 's/^/load before the registered case:/'");
        // A small product: its removal is mostly the program's start, held
        // to twice the time the program takes to show its usage.
        Shape few{10, smallSize, [](int i) { return i % 2 == 0; }, 500};
        few.registered = true;
        const Outcome small = runRegisteredCase(base, few, runs);
        if (!small.ok) return 1;
        allMet &= reportPairs("registered uninstall 10 files", small.uninstall, "installer -gui=0 -help", small.help,
                              2.0);
        reportPairs("registered uninstall 10 files", small.uninstall, "rm -rf", small.rm, 0.0);
        reportPairs("two starts of the program (installer -testRun, twice)", small.starts, "installer -gui=0 -help",
                    small.help, 0.0);
        Shape shape{50000, smallSize, [](int i) { return i % 2 == 0; }, 500};
        shape.registered = true;
        const Outcome o = runRegisteredCase(base, shape, runs);
        if (!o.ok) return 1;
        allMet &= reportPairs("registered uninstall 50000 files", o.uninstall, "rm -rf", o.rm, 1.2);
        // For information: on a loaded machine the processor time of both
        // sides moves less than their time on the clock.
        std::printf("registered uninstall 50000 files, processor time (user + system): ours median %.3f s, rm -rf "
                    "median %.3f s (for information)\n",
                    quantile(o.uninstall.cpuSeconds, 0.5), quantile(o.rm.cpuSeconds, 0.5));
        std::fflush(stdout);
        shell("uptime | sed 's/^/load after the registered case:/'");
    }
    if (wanted("disk")) {
        fs::path disk;
        if (!diskFolder(&disk)) return 1;
        std::fflush(stdout);
        shell("uptime | sed 's/^/load before the disk case:/'");
        const auto smallSize = [](int i) { return size_t(1024 + (uint64_t(i) * 2654435761u) % 3073); };
        const auto mixedKinds = [](int i) { return i % 2 == 0; };
        std::vector<std::int64_t> syncs;
        const Outcome many = runDiskCase(disk, Shape{50000, smallSize, mixedKinds, 100}, runs, &syncs);
        if (!many.ok) return 1;
        allMet &= report("disk: install 50000 files of 1-4 KiB in 500 folders", many.install, "tar -xzf + sync -f",
                         many.tar, 1.2);
        std::printf("disk: syncs of the 50000-file install run: %lld\n", static_cast<long long>(syncs.front()));
        syncs.clear();
        const Outcome own = runDiskCase(disk, Shape{5000, smallSize, mixedKinds, 1}, runs, &syncs);
        if (!own.ok) return 1;
        allMet &= report("disk: install 5000 files each in its own folder", own.install, "tar -xzf + sync -f", own.tar,
                         2.0);
        // A folder and a file each, and the saved description and its folder.
        constexpr long long kOperations = 5000 * 2 + 2;
        constexpr long long kConstant = 40;
        const long long most = *std::max_element(syncs.begin(), syncs.end());
        const bool fewSyncs = most <= kOperations / 100 + kConstant;
        std::printf("disk: syncs of the 5000-folder install run: %lld for %lld operations (goal <= %lld: one per 100 "
                    "operations plus %lld) %s\n",
                    most, kOperations, kOperations / 100 + kConstant, kConstant, fewSyncs ? "met" : "MISSED");
        allMet &= fewSyncs;
        std::fflush(stdout);
        shell("uptime | sed 's/^/load after the disk case:/'");
        fs::remove_all(disk.parent_path());
    }
    if (wanted("large")) {
        const Shape shape{1, [](int) { return size_t(1) << 30; }, [](int) { return true; }, 1};
        const Outcome o = runCase(base, shape, runs);
        if (!o.ok) return 1;
        report("install one 1 GiB file", o.install, "tar -xzf", o.tar, 1.0);
        reportPairs("install one 1 GiB file", o.install, "tar -xzf", o.tar, 0.0);
        reportPairs("uninstall one 1 GiB file", o.uninstall, "rm -rf", o.rm, 0.0);
        allMet &= reportPeak("install one 1 GiB file", o.install, 128);
    }
    return allMet ? 0 : 2;
}
