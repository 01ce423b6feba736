// The life of an installation at scale, run by the installer program as a
// person runs it (console, unattended), each step against the system tools
// on the same tree, with the data on the disk as the run's are:
//  - a fresh install, against tar -xf of the same files and a sync;
//  - the same version installed again over itself (the earlier installation
//    removed first, saved until the new one is in), against tar -xf over
//    the tree and a sync;
//  - the same version installed into another folder (the earlier one moves),
//    against tar -xf into a fresh folder and a sync;
//  - an upgrade to the next version in that folder, against tar -xf over
//    the tree and a sync;
//  - the uninstall command the installation registered, against rm -rf of
//    the tree and a sync.
// Each step and its tool are an interleaved pair (the order alternating
// from round to round); the median of the pairs' ratios is printed with its
// spread. A first round, not timed, counts the syncs of each step's
// processes (strace -f -c, when strace is there).
// The "cancelled" case (runCancelledReinstallCase) times a reinstall
// stopped after its copy and rolled back against a fresh install.
#pragma once

#include <filesystem>
#include <string>

// `files` files of 1-4 KiB in folders of 500 (100 when there are fewer
// than 10,000) below `base`, `runs` timed rounds. `where` names the file
// system in the report. False when a step failed (what failed is printed).
bool runLifecycleCase(const std::filesystem::path& base, const char* where, int files, int runs);

// A cancelled reinstall against a fresh install: `files` files as above,
// the product installed afresh, then the same version installed again and
// stopped with SIGTERM after its copy (while a program of its installation
// step runs), its rollback giving the earlier installation back; then its
// registered uninstall (not timed). The two in interleaved pairs, `runs`
// rounds, the median of the pairs' ratios against its goal (2.5), with
// the syncs of each (strace -f -c, in a first round not timed).
bool runCancelledReinstallCase(const std::filesystem::path& base, const char* where, int files, int runs);

// Shared with the other cases of bench_install: the installer program the
// cases install and run (BENCH_INSTALLER_PROGRAM, else this build's), and
// the uninstall command the installation of `product` registered (empty
// when there is none).
const char* installerProgram();
std::string registeredCommand(const char* product);
