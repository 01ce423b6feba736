// One case of bench_install as the cases that install in this process run
// it: the case's files written as a package and as a tar.gz of the same
// tree, then rounds of an install run and its uninstallation (each in a
// child process of its own) against tar -xzf and rm -rf of the same files,
// in interleaved pairs (the tools first in every other round), and, when
// asked, the same pairs pinned to a few processors.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/installer_windows/bench_timing.h"

namespace bench {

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

// What a case measured: each side's series; `ok` when every run succeeded.
struct Outcome {
    bool ok = false;
    Series install, uninstall, tar, rm;
    Series unsynced;  // installs without syncs (when asked for)
    Series help;      // the registered case's `installer -gui=0 -help`, paired with its uninstalls
    Series starts;    // two starts of the program one after the other, paired the same way
    // The same pairs with both sides pinned to the processors of
    // BENCH_PIN (when the case is asked to time them too).
    Series pinnedInstall, pinnedTar;
};

// The installer of one run: bound to the package, initialised, quiet.
// With `skipSyncs` the journal's records and the other files are not
// synced to disk (the fault seam's switch, never set in the product): how
// much of the time is the durability tar does not pay for.
int installOnce(const std::string& packagePath, bool skipSyncs = false);
// The uninstallation of the run whose action log is `logPath`.
int uninstallOnce(const std::string& logPath);

// The processors a pinned pair runs on: BENCH_PIN ("0-2", "1,3,5"), else
// the first three (as many as the machine has, when fewer).
std::vector<int> pinnedProcessors();
std::string processorList(const std::vector<int>& processors);

// Writes the case's files as a package and as a tar.gz of the same tree
// in `base` (its state directory and well-known folders there too); the
// paths of the package, the archive and the action log the run writes.
bool makeCase(const std::filesystem::path& base, const Shape& shape, std::string* packagePathOut,
              std::string* archiveOut, std::string* logPathOut);

// Extracts the archive into `out` with tar -xzf (or `extract`) and then
// removes it with rm -rf, once each, into the outcome's tar and rm series.
bool timeTools(const std::string& archive, const std::filesystem::path& out, Outcome* outcome,
               const char* extract = "-xzf");

// Installs and uninstalls once (and without syncs, when BENCH_SKIP_SYNCS
// asks for it).
bool timeRun(const std::string& packagePath, const std::string& logPath, const std::filesystem::path& out,
             Outcome* outcome);

// `runs` rounds, each an install and uninstall and, beside them, tar -xzf
// and rm -rf of the same files, in interleaved pairs (the tools first in
// every other round), so that both sides see the same load.
// With `pinnedToo` each round also times a pair with both sides pinned
// (pinnedProcessors), right after the unpinned one.
Outcome runCase(const std::filesystem::path& base, const Shape& shape, int runs, bool pinnedToo = false);

// The small case's file sizes: 1-4 KiB, spread by a multiplicative hash.
inline size_t smallSize(int i) { return size_t(1024 + (uint64_t(i) * 2654435761u) % 3073); }

}  // namespace bench
