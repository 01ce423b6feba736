// How often a run waits on the disk, counted through the installer
// executable as an administrator runs it: a product of many files installed
// afresh, then installed again over itself ("... is installed already: it
// is removed first ..."), which saves the earlier installation whole before
// it removes it. The saving is made durable once, after the backup and
// before the first file it describes is removed: not once per file it
// saves. The syncs are counted by the fault seam (the test installer,
// NORDA_FAULT_CALL=0), so the count is the same on a disk and on a tmpfs,
// where a sync costs nothing and a benchmark would never see one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fault_injection.h"
#include "tests/installer_windows/install_run_support.h"

namespace reinstall_syncs_test {

using namespace install_run_test;
namespace faults = platform::faults;

constexpr int kFiles = 5000;
constexpr int kFilesPerFolder = 100;

class ReinstallSyncs : public InstallRunTest {
protected:
    // The product "Demo", its files in folders of a hundred, removed first
    // by a run that finds it installed (ShouldUninstall), registered with
    // an uninstall command.
    std::string writePackage() {
        std::string files;
        pkgwriter::PackageLayout layout;
        for (int i = 0; i < kFiles; ++i) {
            const std::string alias = "f" + std::to_string(i);
            files += "<FN Alias=\"" + alias + "\" Dest=\"@/app/d" + std::to_string(i / kFilesPerFolder) + "\">" +
                     alias + ".txt</FN>";
            layout.blob1.files.push_back(package_test::file(alias, text("file " + std::to_string(i) + "\n")));
        }
        files += "<FN Alias=\"installer\" Dest=\"@/app/uninstall\">installer</FN>";
        const std::string xml = withUnattendedDialogs(
            description(sandbox, files,
                        "<InstallerControlVariables><ShouldUninstall>SHOULD_UNINSTALL</ShouldUninstall>"
                        "</InstallerControlVariables>"));
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        layout.blob1.files.push_back(package_test::file(
            "installer", text(std::string("#!/bin/sh\nexec '") + INSTALLER_EXE + "' \"$@\"\n")));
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
    // stores); the count, or -1 when the run did not say it.
    std::int64_t countedInstall(const std::string& package, std::string* said,
                                unsigned kinds = faults::FileSync | faults::StoreSync) {
        const std::string seam = "NORDA_FAULT_EVERY_RUN=1 NORDA_FAULT_KINDS=" + std::to_string(kinds) +
                                 " NORDA_FAULT_CALL=0 ";
        const int code = runWithoutDisplay(seam + "'" + setupProgram() + "' -gui=0 -auto '-bin=" + package + "'",
                                           state.root() + "/install.out", said);
        EXPECT_EQ(code, 0) << *said;
        const std::string mark = "fault seam: ";
        const size_t at = said->find(mark);
        return at == std::string::npos ? -1 : std::strtoll(said->c_str() + at + mark.size(), nullptr, 10);
    }
};

TEST_F(ReinstallSyncs, ASameVersionReinstallSyncsAFewTimesAsOftenAsAFreshInstallNotOncePerFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writePackage();
    std::string said;
    const std::int64_t fresh = countedInstall(package, &said);
    ASSERT_GT(fresh, 0) << "the seam counts the run's syncs\n" << said;
    ASSERT_TRUE(fs::exists(at("app/d49/f4999.txt"))) << said;

    const std::int64_t again = countedInstall(package, &said);
    ASSERT_NE(said.find("Demo 1.0 is installed already: it is removed first"), std::string::npos)
        << "the second run removes the first\n" << said;
    ASSERT_GT(again, 0) << said;
    EXPECT_TRUE(fs::exists(at("app/d49/f4999.txt"))) << said;
    std::printf("fresh install of %d files: %lld syncs; same-version reinstall: %lld syncs\n", kFiles,
                static_cast<long long>(fresh), static_cast<long long>(again));
    // A fresh install of 5,000 files syncs a few dozen times (its journal's
    // batches, the stores); the reinstall adds the saving of the earlier
    // installation and its removal, each a batch: a few times that, far
    // from one per file.
    EXPECT_LE(again, 4 * fresh) << "fresh install: " << fresh << " syncs, same-version reinstall: " << again;
    EXPECT_LT(again, kFiles / 10) << "fresh install: " << fresh << " syncs, same-version reinstall: " << again;
}

// The saving of the earlier installation reads each of its files once and
// writes each file's record (its path, size, checksum and the content of
// a small file) in one piece: a few writes a file, as the install that
// follows makes, not one for every field of the record.
TEST_F(ReinstallSyncs, ASameVersionReinstallWritesEachSavedFileInOnePiece) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::string package = writePackage();
    std::string said;
    const std::int64_t fresh = countedInstall(package, &said, faults::FileWrite);
    ASSERT_GT(fresh, 0) << "the seam counts the run's writes\n" << said;
    const std::int64_t again = countedInstall(package, &said, faults::FileWrite);
    ASSERT_NE(said.find("Demo 1.0 is installed already: it is removed first"), std::string::npos)
        << "the second run removes the first\n" << said;
    EXPECT_TRUE(fs::exists(at("app/d49/f4999.txt"))) << said;
    std::printf("fresh install of %d files: %lld writes; same-version reinstall: %lld writes\n", kFiles,
                static_cast<long long>(fresh), static_cast<long long>(again));
    // The reinstall installs the same files again (the fresh install's
    // writes) and saves each of the earlier ones first: one write each,
    // with room for the saving's own lists and copies.
    EXPECT_LE(again - fresh, kFiles + kFiles / 2) << "fresh install: " << fresh << " writes, reinstall: " << again;
}

}  // namespace reinstall_syncs_test
