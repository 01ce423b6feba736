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
//  - "onefile": one file of 1 GiB against tar -xf of the same file
//    uncompressed, in interleaved pairs (goal: median at most 1.0x, peak
//    under 64 MiB), and the peak of an install of one file of 4 KiB (goal:
//    under 9.6 MiB, within 1 MiB of the 8.6 MiB it had before memory was
//    made present at start);
//  - "registered": the small case's 50,000 files installed by the installer
//    program (console, unattended) with its uninstaller, then removed by the
//    uninstall command the installation registered, as a person runs it
//    (console, unattended: the command copies itself and its log into a
//    private folder, starts that copy and waits for it), against rm -rf of
//    the same tree extracted beside it, in interleaved pairs (goals: the
//    median of the pairs' ratios at most 1.0x, and the median processor
//    time, user and system of each side's processes, at most 1.5x
//    rm -rf's); and a product of 10 files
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
//  - "lifecycle" (only when named): fresh install, same-version reinstall,
//    reinstall into another folder, upgrade and registered uninstall of
//    5,000 and 50,000 files (BENCH_LIFECYCLE_FILES="500,2000" for other
//    counts) by the installer program, on the work folder
//    and on the disk folder, each against tar -xf (or rm -rf) and a sync of
//    the same tree, with the syncs of each step (lifecycle_bench.h);
//  - "cancelled" (only when named): the same version reinstalled over 5,000
//    files (BENCH_LIFECYCLE_FILES for other counts) and stopped with
//    SIGTERM after its copy, its rollback giving the earlier installation
//    back, against a fresh install, in interleaved pairs, on the work
//    folder and on the disk folder (goal: median ratio at most 2.5), with
//    the syncs of each (lifecycle_bench.h);
//  - "profile" (only when named): one install run of the small case's
//    50,000 files in this process, the case kept in the work folder for the
//    next call, for a profiler (valgrind --tool=callgrind);
//    "profile-onefile" the same for the onefile case's 1 GiB file (perf).
//
//   bench_install [work folder (default $TMPDIR or /tmp)] [runs (default 7)] [case...]
// (cases: mixed, small, solid, large, onefile, registered, lifecycle, cancelled, disk,
// profile, busy, writer; "all" for every case but onefile, profile, busy and writer; the
// small case alone when none is named, a run of a few minutes)
//  - "busy" (only when named): the small case's 50,000 files against
//    tar -xzf beside 2 x nproc busy loops it starts and ends itself,
//    unpinned and pinned (busy_bench.h);
//  - "writer" (only when named): the package writer against tar -czf
//    (writer_bench.h).
// The small case's 50,000 files are timed both unpinned and with both
// sides pinned to the processors BENCH_PIN names (default "0-2", the first
// three), each with its own goal.
// The disk folder is in the build tree, or in BENCH_DISK_DIR when set (a
// folder on a disk, never a tmpfs).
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
// The registered uninstallation's goals hold on a tmpfs (/dev/shm) and on an ext4
// mounted the usual way (a work folder there); the large case needs
// about 4 GiB of room in the work folder.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <signal.h>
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
#include "bench/installer_windows/bench_timing.h"
#include "bench/installer_windows/busy_bench.h"
#include "bench/installer_windows/install_case.h"
#include "bench/installer_windows/lifecycle_bench.h"
#include "bench/installer_windows/writer_bench.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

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
        const std::string command = registeredCommand("Bench");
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
            if (un.status != 0 || fs::exists(out / "d0") || !registeredCommand("Bench").empty()) {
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

// The profile case: the shape's package made in `base` unless an earlier
// call left it there, then `runs` install runs in this process (each
// followed by its uninstallation in a child), for a profiler such as
// valgrind --tool=callgrind, whose counts do not depend on the load. The
// case stays for the next call.
int profileInstall(const fs::path& base, const Shape& shape, int runs) {
    const fs::path marker = base / ("profile-" + std::to_string(shape.files));
    std::string packagePath = (base / "package.bin").string();
    std::string archive, logPath = (base / "out" / "uninstall" / "install.log").string();
    if (!fs::exists(marker)) {
        if (!makeCase(base, shape, &packagePath, &archive, &logPath)) return 1;
        if (!pkgwriter::writeFile(marker.string(), {})) return 1;
    } else {
        setenv("NORDA_INSTALLER_PLATFORM_DIR", (base / "state").c_str(), 1);
        if (platform::setSettings(TempState::sandboxFolderSettings((base / "folders").string())) != 0) return 1;
    }
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(base / "out");
        // Besides the clock, what moves less with the load: the processor
        // time of the run's own thread and of the whole process (its
        // read-ahead thread too), and the pages it touched first.
        rusage threadBefore{}, processBefore{}, threadAfter{}, processAfter{};
        getrusage(RUSAGE_THREAD, &threadBefore);
        getrusage(RUSAGE_SELF, &processBefore);
        const auto start = Clock::now();
        if (installOnce(packagePath) != 0) return 1;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        getrusage(RUSAGE_THREAD, &threadAfter);
        getrusage(RUSAGE_SELF, &processAfter);
        const auto cpu = [](const rusage& before, const rusage& after) {
            const auto at = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
            return at(after.ru_utime) - at(before.ru_utime) + at(after.ru_stime) - at(before.ru_stime);
        };
        std::printf("install run: %.3f s, %lld syncs; processor time: run's thread %.3f s, process %.3f s; page "
                    "faults %ld; waits %ld (the run's thread %ld)\n",
                    seconds, static_cast<long long>(platform::faults::syncsCounted()), cpu(threadBefore, threadAfter),
                    cpu(processBefore, processAfter), processAfter.ru_minflt - processBefore.ru_minflt,
                    processAfter.ru_nvcsw - processBefore.ru_nvcsw, threadAfter.ru_nvcsw - threadBefore.ru_nvcsw);
        if (inChild([&] { return uninstallOnce(logPath); }).status != 0) return 1;
    }
    return 0;
}

// The disk case's work folder: in the build tree, whose file system must
// not be a tmpfs. Its mount is printed.
bool diskFolder(fs::path* base) {
    const char* chosen = std::getenv("BENCH_DISK_DIR");
    *base = fs::path(chosen && *chosen ? chosen : NORDA_BENCH_BUILD_TREE) / "bench-disk" / "bench_install";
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
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::vector<std::string> cases;
    for (int i = 3; i < argc; ++i) cases.push_back(argv[i]);
    // A default run is short: the small case alone. "all" is every case.
    if (cases.empty()) cases = {"small"};
    if (std::find(cases.begin(), cases.end(), "all") != cases.end())
        cases = {"mixed", "small", "solid", "large", "registered", "lifecycle", "cancelled", "disk"};
    // Not among the defaults: it writes to the build tree's disk.
    const auto wanted = [&](const char* name) { return std::find(cases.begin(), cases.end(), name) != cases.end(); };
    bool allMet = true;

    if (wanted("profile")) {
        // One install run of the 50,000 files in this process, for a
        // profiler: the case is made once and kept for the next call.
        const auto smallSize = [](int i) { return size_t(1024 + (uint64_t(i) * 2654435761u) % 3073); };
        return profileInstall(base, Shape{50000, smallSize, [](int i) { return i % 2 == 0; }, 500}, runs);
    }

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
            // The 50,000 plain files are also timed pinned: tar inflates in
            // a process of its own and the run on a thread of its own, so
            // the processors they may use weigh on both.
            const bool pinnedToo = k == 1 && !stripes;
            const Outcome o = runCase(base, shape, runs, pinnedToo);
            if (!o.ok) return 1;
            const std::string what = "install " + std::to_string(counts[k]) + " files of 1-4 KiB" + form;
            // The goal is the large package's; a small one's ratio also
            // shows the run's fixed start (its stores, journal and
            // protected copies), which tar does not have.
            // Its goal holds the median of interleaved pairs: both sides
            // see the same load. The minimums' ratio is for information.
            report(what.c_str(), o.install, "tar -xzf", o.tar, 0.0);
            allMet &= reportPairs((what + ", unpinned").c_str(), o.install, "tar -xzf", o.tar,
                                  stripes || k == 0 ? 0.0 : 1.0);
            // For information: processor time (user and system, the
            // run's threads and tar's gzip alike) moves less with the load
            // than the clock.
            std::printf("%s, processor time: ours median %.3f s, tar -xzf median %.3f s (for information)\n", what.c_str(),
                        quantile(o.install.cpuSeconds, 0.5), quantile(o.tar.cpuSeconds, 0.5));
            if (pinnedToo)
                allMet &= reportPairs((what + ", pinned to processors " + processorList(pinnedProcessors())).c_str(),
                                      o.pinnedInstall, "tar -xzf", o.pinnedTar, 1.0);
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
        // At rm -rf's pace on the clock, and within half as much again of
        // its processor time: the removal's threads must not buy their
        // time with other work's.
        allMet &= reportPairs("registered uninstall 50000 files", o.uninstall, "rm -rf", o.rm, 1.0);
        const double ourCpu = quantile(o.uninstall.cpuSeconds, 0.5), rmCpu = quantile(o.rm.cpuSeconds, 0.5);
        const bool cpuMet = ourCpu <= 1.5 * rmCpu;
        std::printf("registered uninstall 50000 files, processor time (user + system): ours median %.3f s, rm -rf "
                    "median %.3f s: ratio %.2f (goal <= 1.50) %s\n",
                    ourCpu, rmCpu, rmCpu > 0 ? ourCpu / rmCpu : 0.0, cpuMet ? "met" : "MISSED");
        allMet &= cpuMet;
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
    if (wanted("lifecycle") || wanted("cancelled")) {
        // On the work folder (a tmpfs such as /dev/shm) and on the disk.
        fs::path disk;
        if (!diskFolder(&disk)) return 1;
        // BENCH_LIFECYCLE_FILES ("500,2000") for other counts.
        std::vector<int> counts = wanted("lifecycle") ? std::vector<int>{5000, 50000} : std::vector<int>{5000};
        if (const char* chosen = std::getenv("BENCH_LIFECYCLE_FILES"); chosen && *chosen) {
            counts.clear();
            for (const char* at = chosen; *at;) {
                char* end = nullptr;
                const long count = std::strtol(at, &end, 10);
                if (end == at || count < 1 || count > 1000000) return 1;
                counts.push_back(int(count));
                at = *end == ',' ? end + 1 : end;
                if (*end && *end != ',') return 1;
            }
        }
        for (const int files : counts) {
            if (wanted("lifecycle")) {
                allMet &= runLifecycleCase(base / "lifecycle", base.parent_path().c_str(), files, runs);
                allMet &= runLifecycleCase(disk / "lifecycle", "disk", files, runs);
            }
            if (wanted("cancelled")) {
                allMet &= runCancelledReinstallCase(base / "cancelled", base.parent_path().c_str(), files, runs);
                allMet &= runCancelledReinstallCase(disk / "cancelled", "disk", files, runs);
            }
        }
        fs::remove_all(disk.parent_path());
    }
    if (wanted("busy") && !runBusyCase(base, runs, &allMet)) return 1;
    if (wanted("writer")) allMet &= runWriterCase(base / "writer", runs);
    if (wanted("profile-onefile")) {
        return profileInstall(base, Shape{1, [](int) { return size_t(1) << 30; }, [](int) { return true; }, 1}, runs);
    }
    if (wanted("onefile")) {
        const Shape shape{1, [](int) { return size_t(1) << 30; }, [](int) { return true; }, 1};
        std::string packagePath, archive, logPath;
        if (!makeCase(base, shape, &packagePath, &archive, &logPath)) return 1;
        const std::string plain = (base / "files.tar").string();
        if (shell("gzip -dc " + archive + " > " + plain).status != 0) return 1;
        Outcome o;
        const fs::path out = base / "out";
        for (int i = 0; i < runs; ++i) {
            if (i % 2 == 1 && !timeTools(plain, out, &o, "-xf")) return 1;
            if (!timeRun(packagePath, logPath, out, &o)) return 1;
            if (i % 2 == 0 && !timeTools(plain, out, &o, "-xf")) return 1;
        }
        fs::remove_all(base);
        allMet &= reportPairs("install one 1 GiB file", o.install, "tar -xf (uncompressed)", o.tar, 1.0);
        std::printf("install one 1 GiB file, processor time: ours median %.3f s, tar -xf median %.3f s\n",
                    quantile(o.install.cpuSeconds, 0.5), quantile(o.tar.cpuSeconds, 0.5));
        allMet &= reportPeak("install one 1 GiB file", o.install, 64);
        const Shape small{1, [](int) { return size_t(4096); }, [](int) { return true; }, 1};
        const Outcome one = runCase(base, small, runs);
        if (!one.ok) return 1;
        const bool met = one.install.peakKiB <= (86 * 1024 / 10 + 1024);
        std::printf("install one file of 4 KiB: peak %.1f MiB (goal <= 9.6 MiB) %s\n",
                    double(one.install.peakKiB) / 1024, met ? "met" : "MISSED");
        allMet &= met;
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
