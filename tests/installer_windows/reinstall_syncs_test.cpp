// How often a run waits on the disk, counted through the installer
// executable as an administrator runs it: a product of many files installed
// afresh, then installed again over files that are there already. Either
// the same version over itself ("... is installed already: it is removed
// first ..."), which saves the earlier installation whole before it removes
// it; or a run over the product's own files without removing it first, or
// over files the product finds at its paths and saves before it replaces
// them. What describes a change is made durable once per batch, before the
// first file it describes is removed or replaced: not once per file. The
// syncs are counted by the fault seam (the test installer,
// NORDA_FAULT_CALL=0), so the count is the same on a disk and on a tmpfs,
// where a sync costs nothing and a benchmark would never see one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "tests/installer_windows/install_run_support.h"

namespace reinstall_syncs_test {

using namespace install_run_test;
namespace faults = platform::faults;

// Enough files that a sync for each (300 or more) stands far apart from a
// sync for each batch (a few dozen at most), and no more: each test
// installs them two or three times through the executable.
constexpr int kFiles = 300;
constexpr int kFilesPerFolder = 30;

// What stands at the product's paths when it is installed the second time.
enum class Second {
    // The same version over itself, removed first (ShouldUninstall).
    RemovedFirst,
    // The same version over its own files, nothing removed: every file is
    // there with the packaged content.
    OverItsOwnFiles,
    // The product removed, and other files at every one of its paths: each
    // is saved in the backup (BackupExisting) before it is replaced.
    OverOtherFiles,
};

struct SecondRun {
    const char* name;
    Second what;
    friend void PrintTo(const SecondRun& run, std::ostream* out) { *out << run.name; }
};

class ReinstallSyncs : public InstallRunTest, public ::testing::WithParamInterface<SecondRun> {
protected:
    // The program the installed uninstaller starts.
    std::string uninstaller = INSTALLER_EXE;
    static std::string fileName(int i) { return "app/d" + std::to_string(i / kFilesPerFolder) + "/f" + std::to_string(i) + ".txt"; }

    // The product "Demo", `count` files in folders of thirty, saved when
    // found at their paths (BackupExisting), registered with an uninstall
    // command; removed first by a run that finds it installed when
    // `removedFirst` (ShouldUninstall). `extra`: more of its <Installation>.
    std::string writePackage(bool removedFirst, int count = kFiles, const std::string& extra = "") {
        std::string files;
        pkgwriter::PackageLayout layout;
        for (int i = 0; i < count; ++i) {
            const std::string alias = "f" + std::to_string(i);
            files += "<FN Alias=\"" + alias + "\" Dest=\"@/app/d" + std::to_string(i / kFilesPerFolder) +
                     "\" BackupExisting=\"1\">" + alias + ".txt</FN>";
            layout.blob1.files.push_back(package_test::file(alias, text("file " + std::to_string(i) + "\n")));
        }
        files += "<FN Alias=\"installer\" Dest=\"@/app/uninstall\">installer</FN>";
        const std::string xml = withUnattendedDialogs(
            description(sandbox, files,
                        extra + (removedFirst ? "<InstallerControlVariables><ShouldUninstall>SHOULD_UNINSTALL"
                                                "</ShouldUninstall></InstallerControlVariables>"
                                              : "")));
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        layout.blob1.files.push_back(package_test::file(
            "installer", text(std::string("#!/bin/sh\nexec '") + uninstaller + "' \"$@\"\n")));
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }

    // The test installer in the test's folder (an unattended run writes
    // its answer file beside the program): a link to the build's, or a
    // copy where no link can be made (another file system).
    std::string setupProgram() {
        const fs::path program = fs::path(state.root()) / "setup" / "installer";
        if (fs::exists(program)) return program.string();
        fs::create_directories(program.parent_path());
        std::error_code linkError;
        fs::create_hard_link(FAULTY_INSTALLER, program, linkError);
        if (linkError) fs::copy_file(FAULTY_INSTALLER, program);
        return program.string();
    }

    // An unattended installation of the package with every operation of
    // `kinds` counted (by default every sync of the run: files and
    // stores); the count, or -1 when the run did not say it. `opens` (when
    // given) receives the opens of names the run counted, `reads` its
    // reads and seeks of open files, -1 when unsaid.
    // With `stoppedAt` (a file the installation step's program makes when
    // it starts), the run is stopped with SIGTERM once that file is there,
    // as a service manager or the person stops it, and must end failed.
    std::int64_t countedInstall(const std::string& package, std::string* said,
                                unsigned kinds = faults::FileSync | faults::StoreSync, std::int64_t* opens = nullptr,
                                const std::string& stoppedAt = "", std::int64_t* reads = nullptr) {
        const std::string seam = "NORDA_FAULT_EVERY_RUN=1 NORDA_FAULT_KINDS=" + std::to_string(kinds) +
                                 " NORDA_FAULT_CALL=0 ";
        const std::string run = seam + "'" + setupProgram() + "' -gui=0 -auto '-bin=" + package + "'";
        // The mark is waited for while the run goes on (ten minutes at
        // most, for a loaded machine).
        const std::string stopped =
            "sh -c '" + seam + "\"$0\" -gui=0 -auto \"-bin=$1\" & run=$!; i=0; "
            "while [ ! -e \"$2\" ] && kill -0 $run 2>/dev/null && [ $i -lt 6000 ]; do "
            "sleep 0.1; i=$((i + 1)); done; "
            "kill -TERM $run; wait $run' '" + setupProgram() + "' '" + package + "' '" + stoppedAt + "'";
        const int code =
            runWithoutDisplay(stoppedAt.empty() ? run : stopped, state.root() + "/install.out", said);
        if (stoppedAt.empty())
            EXPECT_EQ(code, 0) << *said;
        else
            EXPECT_NE(code, 0) << *said;
        const std::string mark = "fault seam: ";
        const size_t at = said->find(mark);
        if (opens) {
            const std::string calls = " calls counted, ";
            const size_t after = at == std::string::npos ? at : said->find(calls, at);
            *opens = after == std::string::npos ? -1 : std::strtoll(said->c_str() + after + calls.size(), nullptr, 10);
        }
        if (reads) {
            const std::string opened = " opens counted, ";
            const size_t after = at == std::string::npos ? at : said->find(opened, at);
            *reads = after == std::string::npos ? -1 : std::strtoll(said->c_str() + after + opened.size(), nullptr, 10);
        }
        return at == std::string::npos ? -1 : std::strtoll(said->c_str() + at + mark.size(), nullptr, 10);
    }

    // The installation step of a package that a run is stopped in: a
    // program that runs `first` (shell lines), makes held/started and waits
    // until held/go is there (ten minutes at most). Runs end at once while
    // held/go is there. The <AdditionalInstall> for writePackage.
    std::string heldStep(const std::string& first = "") {
        const std::string program = at("held/program");
        fs::create_directories(fs::path(program).parent_path());
        writeText(program, "#!/bin/sh\n" + first + ": > '" + at("held/started") + "'\ni=0\nwhile [ ! -e '" +
                               at("held/go") + "' ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i + 1)); done\n");
        EXPECT_EQ(::chmod(program.c_str(), 0755), 0);
        writeText(at("held/go"), "");
        return "<AdditionalInstall><RunProgram Wait=\"1\">" + program + "</RunProgram></AdditionalInstall>";
    }

    // The package (with heldStep) installed again and stopped once its
    // program runs: its rollback gives `installed` (the product's tree)
    // back whole. countedInstall's count.
    std::int64_t stoppedReinstall(const std::string& package, std::string* said, unsigned kinds,
                                  const std::map<std::string, std::string>& installed, std::int64_t* reads = nullptr) {
        const std::string started = at("held/started");
        fs::remove(at("held/go"));
        fs::remove(started);
        const std::int64_t counted = countedInstall(package, said, kinds, nullptr, started, reads);
        writeText(at("held/go"), "");
        EXPECT_TRUE(fs::exists(started)) << "the installation step's program never started\n" << *said;
        EXPECT_NE(said->find("is restored as it was before"), std::string::npos) << *said;
        EXPECT_EQ(snapshot(at("app")), installed) << *said;
        return counted;
    }
};

TEST_P(ReinstallSyncs, ASecondInstallOverFilesThereSyncsAFewTimesAsOftenAsAFreshInstallNotOncePerFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const SecondRun& run = GetParam();
    const std::string package = writePackage(run.what == Second::RemovedFirst);
    std::string said;
    const std::int64_t fresh = countedInstall(package, &said);
    ASSERT_GT(fresh, 0) << "the seam counts the run's syncs\n" << said;
    ASSERT_TRUE(fs::exists(at(fileName(kFiles - 1)))) << said;

    if (run.what == Second::OverOtherFiles) {
        ASSERT_EQ(uninstall(), 0);
        ASSERT_FALSE(fs::exists(at(fileName(kFiles - 1))));
        for (int i = 0; i < kFiles; ++i) {
            fs::create_directories(fs::path(at(fileName(i))).parent_path());
            writeText(at(fileName(i)), "the user's file " + std::to_string(i) + "\n");
        }
    }
    const std::int64_t again = countedInstall(package, &said);
    if (run.what == Second::RemovedFirst) {
        ASSERT_NE(said.find("Demo 1.0 is installed already: it is removed first"), std::string::npos)
            << "the second run removes the first\n" << said;
    }
    ASSERT_GT(again, 0) << said;
    EXPECT_EQ(readText(at(fileName(kFiles - 1))), "file " + std::to_string(kFiles - 1) + "\n") << said;
    std::printf("fresh install of %d files: %lld syncs; %s: %lld syncs\n", kFiles, static_cast<long long>(fresh),
                run.name, static_cast<long long>(again));
    // A fresh install syncs a few dozen times whatever its files' number
    // (its journal's batches, the stores); the second run adds the saving
    // of what it replaces and (removed first) the removal, each a batch: a
    // few times that, and far fewer than one more sync for every file,
    // which would add kFiles at least.
    EXPECT_LE(again, 4 * fresh) << "fresh install: " << fresh << " syncs, " << run.name << ": " << again;
    EXPECT_LT(again - fresh, kFiles / 3) << "fresh install: " << fresh << " syncs, " << run.name << ": " << again;

    if (run.what == Second::OverOtherFiles) {
        // Saved whole: the uninstall gives every one of the user's files back.
        ASSERT_EQ(uninstall(), 0);
        for (int i = 0; i < kFiles; i += kFiles / 10)
            EXPECT_EQ(readText(at(fileName(i))), "the user's file " + std::to_string(i) + "\n") << fileName(i);
    }
}

INSTANTIATE_TEST_SUITE_P(SecondRuns, ReinstallSyncs,
                         ::testing::Values(SecondRun{"same-version reinstall", Second::RemovedFirst},
                                           SecondRun{"install over its own files", Second::OverItsOwnFiles},
                                           SecondRun{"install over other files", Second::OverOtherFiles}),
                         [](const ::testing::TestParamInfo<SecondRun>& info) {
                             switch (info.param.what) {
                                 case Second::RemovedFirst: return std::string("RemovedFirst");
                                 case Second::OverItsOwnFiles: return std::string("OverItsOwnFiles");
                                 case Second::OverOtherFiles: return std::string("OverOtherFiles");
                             }
                             return std::string();
                         });

// The saving of the earlier installation opens and reads each of its files
// once and writes each file's record (its path, size, checksum and the
// content of a small file) in one piece with those of many other files:
// a few writes for all of them, not one for every field of a record nor
// one for each file; and one open a file, its folder held for the next
// file in it, not a look at the file before it is opened again nor a walk
// to its folder for each.
TEST_F(ReinstallSyncs, ASameVersionReinstallWritesEachSavedFileInOnePiece) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writePackage(true);
    std::string said;
    std::int64_t freshOpens = 0, againOpens = 0;
    const std::int64_t fresh = countedInstall(package, &said, faults::FileWrite, &freshOpens);
    ASSERT_GT(fresh, 0) << "the seam counts the run's writes\n" << said;
    ASSERT_GT(freshOpens, 0) << "the seam counts the run's opens\n" << said;
    const std::int64_t again = countedInstall(package, &said, faults::FileWrite, &againOpens);
    ASSERT_NE(said.find("Demo 1.0 is installed already: it is removed first"), std::string::npos)
        << "the second run removes the first\n" << said;
    EXPECT_TRUE(fs::exists(at(fileName(kFiles - 1)))) << said;
    // The reinstall installs the same files again (the fresh install's
    // writes and opens) and saves each of the earlier ones first: one open
    // each, with room for the saving's own lists and copies and the
    // removal's folders, and fewer than two each (a file looked at before
    // it is opened makes two or more); the records of many small files
    // go to the backup in one write, so the saving adds a few writes for
    // all of them, not one for each (a record written field by field
    // makes several each).
    const struct {
        const char* what;
        std::int64_t fresh, again, most;
    } counts[] = {{"writes", fresh, again, kFiles / 4}, {"opens", freshOpens, againOpens, 2 * kFiles}};
    for (const auto& count : counts) {
        std::printf("fresh install of %d files: %lld %s; same-version reinstall: %lld %s\n", kFiles,
                    static_cast<long long>(count.fresh), count.what, static_cast<long long>(count.again), count.what);
        EXPECT_LT(count.again - count.fresh, count.most)
            << count.what << ": fresh install " << count.fresh << ", reinstall " << count.again;
    }
}

// A same-version reinstall stopped (SIGTERM) while a program of its
// installation step runs, after its copy: the rollback undoes it and gives
// the saved earlier installation back whole. Each file goes back unsynced
// and all are made durable together before the saving goes, as the saving
// made them durable: a few times the syncs of the same reinstall run to its
// end, not two for every file given back (500 files show that as well as
// 5,000 would). And fewer than that run: the way back from the stop (the
// revert's marks, the undo, the restore's one sync, the registration given
// back) replaces the way forward to the end (the removal's marks, the new
// registration, the saved answers), and what both make at the end of the
// install step (the protected copies) shares its folder's sync; a private
// copy the rollback reads alone is never synced.
TEST_F(ReinstallSyncs, AStoppedReinstallGivesTheEarlierInstallationBackWithAFewSyncsNotTwoPerFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    constexpr int kStoppedFiles = 500;
    // Runs to their end: the program ends at once.
    const std::string package = writePackage(true, kStoppedFiles, heldStep());
    std::string said;
    ASSERT_GT(countedInstall(package, &said), 0) << "the seam counts the run's syncs\n" << said;
    const std::int64_t whole = countedInstall(package, &said);
    ASSERT_NE(said.find("Demo 1.0 is installed already: it is removed first"), std::string::npos) << said;
    ASSERT_GT(whole, 0) << said;
    const auto installed = snapshot(at("app"));
    ASSERT_EQ(installed.count(at(fileName(kStoppedFiles - 1))), 1u);

    const std::int64_t stopped =
        stoppedReinstall(package, &said, faults::FileSync | faults::StoreSync, installed);
    EXPECT_TRUE(registered()) << said;
    ASSERT_GT(stopped, 0) << said;
    std::printf("same-version reinstall of %d files: %lld syncs run to its end, %lld stopped and rolled back\n",
                kStoppedFiles, static_cast<long long>(whole), static_cast<long long>(stopped));
    EXPECT_LE(stopped, 3 * whole) << "run to its end: " << whole << " syncs, stopped: " << stopped;
    EXPECT_LT(stopped, whole) << "run to its end: " << whole << " syncs, stopped: " << stopped;
}

// A same-version reinstall stopped after its copy holds, at every name its
// rollback gives back, a file with the saved bytes: the undo leaves those
// files and the restore keeps them, with the saved owner, mode and times,
// instead of deleting each and writing it again. Its deletions and writes
// are then about those of the same reinstall run to its end, not one more
// of each for every file given back; a file the person gave a mode and
// times of their own has them back.
TEST_F(ReinstallSyncs, AStoppedReinstallKeepsTheFilesItCopiedWhereTheyHoldTheSavedBytes) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writePackage(true, kFiles, heldStep());
    const unsigned kinds = faults::FileDelete | faults::FileWrite;
    std::string said;
    ASSERT_GT(countedInstall(package, &said, kinds), 0) << "the seam counts the run's deletions and writes\n" << said;
    std::int64_t wholeReads = -1, stoppedReads = -1;
    const std::int64_t whole = countedInstall(package, &said, kinds, nullptr, "", &wholeReads);
    ASSERT_NE(said.find("Demo 1.0 is installed already: it is removed first"), std::string::npos) << said;
    ASSERT_GT(whole, 0) << said;
    const std::string own = at(fileName(7));
    ASSERT_EQ(::chmod(own.c_str(), 0640), 0);
    const struct timespec times[2] = {{1000000000, 0}, {1000000007, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, own.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    const auto installed = snapshot(at("app"));

    const std::int64_t stopped = stoppedReinstall(package, &said, kinds, installed, &stoppedReads);
    struct stat st{};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000007);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    std::printf("same-version reinstall of %d files: %lld deletions and writes run to its end, %lld stopped and "
                "rolled back\n",
                kFiles, static_cast<long long>(whole), static_cast<long long>(stopped));
    EXPECT_LT(stopped - whole, kFiles / 2) << "run to its end: " << whole << ", stopped: " << stopped;
    // Keeping a file reads it once to compare it with the saved bytes; the
    // backup's records, their lists and the saved bytes come through a
    // window of the backup file, a read for many files, not several reads
    // and seeks for each record.
    ASSERT_GT(wholeReads, 0) << "the seam counts the run's reads\n" << said;
    std::printf("same-version reinstall of %d files: %lld reads run to its end, %lld stopped and rolled back\n",
                kFiles, static_cast<long long>(wholeReads), static_cast<long long>(stoppedReads));
    EXPECT_LT(stoppedReads - wholeReads, 2 * kFiles)
        << "run to its end: " << wholeReads << ", stopped: " << stoppedReads;
}

// The saving of the earlier installation before a same-version reinstall
// removes it: besides the backup of its files, copies of its log,
// description, backup file and protected copies, and a file of what it set
// outside its files. They matter only together (its list names them, and
// nothing is removed before the list is written), so they are made durable
// with one sync before the list, not each with its own: the reinstall syncs
// a fixed few times more than the fresh install (the saving's backup, list
// and batch, the removal's marks and commit), whatever the files' number.
TEST_F(ReinstallSyncs, TheSavingMakesItsCopiesDurableTogetherNotEachAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writePackage(true, 2);
    std::string said;
    const std::int64_t fresh = countedInstall(package, &said);
    ASSERT_GT(fresh, 0) << "the seam counts the run's syncs\n" << said;
    const std::int64_t again = countedInstall(package, &said);
    ASSERT_NE(said.find("Demo 1.0 is installed already: it is removed first"), std::string::npos) << said;
    ASSERT_GT(again, 0) << said;
    std::printf("fresh install of 2 files: %lld syncs; same-version reinstall: %lld syncs\n",
                static_cast<long long>(fresh), static_cast<long long>(again));
    // Sixteen more here, with room for two: a sync for each of the seven
    // copies and two for the state file (it and its folder) instead of the
    // batch's make six more.
    EXPECT_LE(again - fresh, 18) << "fresh install: " << fresh << " syncs, same-version reinstall: " << again;
}

// The description deletes every file of its uninstall folder
// (UninstallWildcards "*"), the folder of its uninstaller program. A
// same-version reinstall stopped after its copy holds there the program it
// just installed, the same bytes as the saved one: its rollback leaves that
// file to the restore, which keeps it with the saved owner, mode and times,
// instead of deleting it and writing the saved program again (megabytes for
// a real one). The file there afterwards is the one the stopped run wrote.
TEST_F(ReinstallSyncs, AStoppedReinstallKeepsTheUninstallerProgramItsWildcardWouldDelete) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string uninstallerFile = at("app/uninstall/installer"), seen = at("held/inode");
    // Its program notes which file the run put at the uninstaller's name.
    const std::string package =
        writePackage(true, 2, heldStep("stat -c %i '" + uninstallerFile + "' > '" + seen + "'\n"));
    std::string said;
    ASSERT_GT(countedInstall(package, &said), 0) << said;
    ASSERT_EQ(::chmod(uninstallerFile.c_str(), 0750), 0);
    const auto installed = snapshot(at("app"));

    ASSERT_GT(stoppedReinstall(package, &said, faults::FileSync | faults::StoreSync, installed), 0) << said;
    struct stat st{};
    ASSERT_EQ(::stat(uninstallerFile.c_str(), &st), 0);
    EXPECT_EQ(std::to_string(st.st_ino) + "\n", readText(seen))
        << "the uninstaller the stopped run wrote was deleted and the saved one written again\n" << said;
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// The registered uninstall command: its first process copies the log and
// itself into its private folder and starts that copy, which removes the
// product. What a power loss must find is synced by the copy (the log's
// marks, the removal's note, the store); the first process's copy of the
// log is read by its child alone, in a folder a power loss takes with it,
// and is never synced (a sync there waited for the disk before anything
// was removed). Each process of the test installer says its own count; the
// first ends last.
TEST_F(ReinstallSyncs, TheRegisteredUninstallSyncsOnlyInTheProcessThatRemoves) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    uninstaller = FAULTY_INSTALLER;
    const std::string package = writePackage(false);
    std::string said;
    ASSERT_GT(countedInstall(package, &said), 0) << said;
    const std::string command = registryValue("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo",
                                              "UninstallString");
    ASSERT_NE(command, "<no key>") << said;
    const std::string seam = "NORDA_FAULT_EVERY_RUN=1 NORDA_FAULT_KINDS=" +
                             std::to_string(faults::FileSync | faults::StoreSync) + " NORDA_FAULT_CALL=0 ";
    EXPECT_EQ(runWithoutDisplay(seam + command + " -gui=0 -auto", state.root() + "/uninstall.out", &said), 0) << said;
    EXPECT_FALSE(fs::exists(at(fileName(kFiles - 1)))) << said;
    std::vector<long long> counts;
    const std::string mark = "fault seam: ";
    for (size_t at = said.find(mark); at != std::string::npos; at = said.find(mark, at + 1))
        counts.push_back(std::strtoll(said.c_str() + at + mark.size(), nullptr, 10));
    ASSERT_EQ(counts.size(), 2u) << "the first process and its copy each say their count\n" << said;
    std::printf("registered uninstall of %d files: %lld syncs in the process that removes, %lld in the first\n",
                kFiles, counts.front(), counts.back());
    EXPECT_GT(counts.front(), 0) << "the removal's own records are synced\n" << said;
    EXPECT_EQ(counts.back(), 0) << "the first process synced what only its child reads\n" << said;
}

}  // namespace reinstall_syncs_test
