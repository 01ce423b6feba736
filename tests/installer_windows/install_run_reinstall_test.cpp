// A product installed over itself without being uninstalled first (its
// description names no ShouldUninstall control variable): whole runs, runs
// that fail and stay registered (no revert), and runs killed outright and
// rolled back by the next one, in sequences; the registered uninstallation
// at the end leaves the machine as before the first run, with the user's
// file that the product replaced back byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/installer_windows/killed_run_support.h"
#include "tests/installer_windows/sweep_points.h"

namespace {

using namespace install_run_test;

std::string storesText() { return install_run_test::storesText("Again"); }

// What the user's configuration is besides its bytes, which every way of
// giving it back keeps: a mode and a modification time no run would give a
// file, and (run as root) another user as its owner.
struct UserFileState {
    uid_t owner = 0;
    gid_t group = 0;
    unsigned mode = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool operator==(const UserFileState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const UserFileState& state) {
    return out << "owner " << state.owner << ":" << state.group << ", mode 0" << std::oct << state.mode << std::dec
               << ", modified " << state.modifiedSeconds << "." << state.modifiedNanoseconds;
}

UserFileState userFileState(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {st.st_uid, st.st_gid, unsigned(st.st_mode & 07777), std::int64_t(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

UserFileState giveUserFileItsState(const std::string& path) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0) {
        EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
    EXPECT_EQ(::chmod(path.c_str(), 0604), 0);
    const struct timespec times[2] = {{1000000000, 250000000}, {1000000000, 123456789}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    return userFileState(path);
}

// One run of a sequence: whole, failed at the Nth operation of `kinds`
// and kept (registered all the same: the description has no revert), or
// killed just before it (the next run rolls it back).
struct Step {
    enum Kind { Whole, FailedKept, Killed } kind;
    const char* version;
};

class ReinstallTest : public KilledRunTest {
protected:
    void SetUp() override {
        KilledRunTest::SetUp();
        // No ShouldUninstall: a second run goes over the first.
        installationExtra = storeChanges("Again", 8769) +
                            "<InstallerControlVariables><InstallError>INSTALL_ERROR</InstallError>"
                            "</InstallerControlVariables>";
    }

    // The configuration replaces (and saves) the user's; the other files
    // are new, one of them saved too if something were there.
    static std::string fileSets() {
        return "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN>"
               "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
               "<FN Alias=\"doc\" Dest=\"@/app/doc/en\" BackupExisting=\"1\">readme.txt</FN>";
    }
    static std::vector<pkgwriter::PackageFile> packaged(const std::string& version) {
        return {package_test::file("conf", text("configuration of version " + version)),
                package_test::file("tool", text(kScript)), package_test::file("doc", text("read me " + version))};
    }

    // One run as the dialogs make it, the fault seam armed (kinds, failAt)
    // over its install step only; 0 when the step succeeded. A failed step
    // is not reverted: the run registers and ends as the dialogs go on.
    // (A package that cannot be opened fails the test in open.)
    int installRun(const std::string& version, unsigned kinds = 0, std::int64_t failAt = 0,
                   std::int64_t* counted = nullptr) {
        TestWini wini;
        open(wini, fileSets(), packaged(version));
        int result = 0;
        if (kinds != 0) {
            platform::faults::ScopedFault fault(kinds, failAt);
            result = wini.install(nullptr);
            if (counted) *counted = platform::faults::counted();
        } else {
            result = wini.install(nullptr);
        }
        // A failed run that could not end its backup file says so.
        for (int i = 0; wini.errorList && i < wini.errorList->count(); ++i)
            if (std::string(wini.errorList->at(i)).rfind("FAILED to keep the backups of replaced files", 0) == 0)
                backupNotEnded = true;
        ErrorChain err;
        if (wini.registerApplication(err)) return -2;
        wini.postInstall(nullptr);
        wini.closeActionLog();
        return result;
    }
    // A run of the sequence failed to end its backup file (its lists of
    // the saved files' owners, modes and times): they come back all the
    // same, from the file that held them beside the backup, which goes
    // where the backup goes. Counted, so that a sweep shows it met one.
    bool backupNotEnded = false;
    int backupsNotEnded = 0;

    // The runs in turn from a machine without the product, then the
    // registered uninstallation: the machine is as before the first run.
    // `n` is the N of the failed or killed run.
    // With `changedSince`, the user writes it into the configuration after
    // the runs: the uninstallation leaves that alone.
    void expectSequenceLeavesNothing(const std::vector<Step>& runs, std::int64_t n, unsigned failKinds,
                                     const std::string& context, const char* changedSince = nullptr) {
        SCOPED_TRACE(context);
        prepare();
        const UserFileState userConf = giveUserFileItsState(at("app/etc/conf.txt"));
        backupNotEnded = false;
        const auto before = snapshot(sandbox);
        const std::string storesBefore = storesText();
        for (const Step& run : runs) {
            if (run.kind == Step::Whole) {
                ASSERT_EQ(installRun(run.version), 0);
            } else if (run.kind == Step::FailedKept) {
                // (A fault the run goes on after leaves it whole.)
                installRun(run.version, failKinds, n);
                ASSERT_TRUE(registered()) << "a failed run without a revert stays registered";
            } else {
                ASSERT_TRUE(killedRuns) << "a killed run needs its helper";
                ASSERT_EQ(killedRuns->version, std::string(run.version));
                ASSERT_TRUE(killedRuns->runs(n).killed);
            }
        }
        EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of version " + std::string(runs.back().version));
        auto expected = before;
        if (changedSince) {
            writeText(at("app/etc/conf.txt"), changedSince);
            expected[at("app/etc/conf.txt")] = changedSince;
        }
        std::string said;
        EXPECT_EQ(uninstallByProtectedCopy(&said), 0) << said;
        EXPECT_EQ(readText(at("app/etc/conf.txt")), changedSince ? changedSince : kUserConf) << said;
        // Given back as it was saved: its owner, mode and time too, also
        // after a run that could not end its backup.
        if (backupNotEnded) ++backupsNotEnded;
        if (!changedSince) {
            EXPECT_EQ(userFileState(at("app/etc/conf.txt")), userConf) << said;
        }
        EXPECT_EQ(readText(at("user/settings.ini")), kUserIni) << said;
        EXPECT_EQ(snapshot(sandbox), expected) << said;
        EXPECT_EQ(storesText(), storesBefore) << said;
        EXPECT_FALSE(registered());
        EXPECT_FALSE(fs::exists(state.root() + "/state/protected/Demo"));
    }

    // The runs of one version that a sequence kills, forked from a helper.
    struct KilledRuns {
        std::string version;
        RunHelper runs;
    };
    KilledRuns* killedRuns = nullptr;

    // The operations of `kinds` that the install step of `runs`' last run
    // counts (the runs before it whole).
    std::int64_t countedInLast(const std::vector<Step>& runs, unsigned kinds) {
        prepare();
        for (size_t i = 0; i + 1 < runs.size(); ++i) installRun(runs[i].version);
        std::int64_t counted = 0;
        installRun(runs.back().version, kinds, 0, &counted);
        std::string said;
        uninstallByProtectedCopy(&said);
        return counted;
    }
};

TEST_F(ReinstallTest, InstallsOverAnInstalledProductThenItsUninstallationLeaveTheMachineAsBefore) {
    struct Case {
        const char* label;
        std::vector<Step> runs;
        const char* changedSince;
    } cases[] = {
        {"the same setup twice", {{Step::Whole, "1"}, {Step::Whole, "1"}}, nullptr},
        {"a newer version over it", {{Step::Whole, "1"}, {Step::Whole, "2"}}, nullptr},
        {"three versions", {{Step::Whole, "1"}, {Step::Whole, "2"}, {Step::Whole, "3"}}, nullptr},
        {"a newer version, the configuration changed since", {{Step::Whole, "1"}, {Step::Whole, "2"}},
         "the user's later configuration\n"},
    };
    for (const Case& c : cases) expectSequenceLeavesNothing(c.runs, 0, 0, c.label, c.changedSince);
}

// A run that fails at any write or rename of its install step stays
// registered; the next run goes over it, and the uninstallation gives
// back what was there before the failed one.
TEST_F(ReinstallTest, AFailedRunKeptThenRunAgainAndUninstalledLeavesTheMachineAsBefore) {
    struct Case {
        const char* label;
        std::vector<Step> runs;
    } cases[] = {
        {"failed first, then the same setup", {{Step::FailedKept, "1"}, {Step::Whole, "1"}}},
        {"installed, failed over it, then again", {{Step::Whole, "1"}, {Step::FailedKept, "2"}, {Step::Whole, "2"}}},
    };
    for (const Case& c : cases) {
        for (unsigned kinds : {unsigned(platform::faults::Rename), unsigned(platform::faults::FileWrite)}) {
            std::vector<Step> upToFailed;
            for (const Step& run : c.runs) {
                upToFailed.push_back(run);
                if (run.kind == Step::FailedKept) break;
            }
            const std::int64_t total = countedInLast(upToFailed, kinds);
            ASSERT_GT(total, 3) << c.label;
            for (std::int64_t n = 1; n <= total; ++n)
                expectSequenceLeavesNothing(c.runs, n, kinds,
                                            std::string(c.label) + ", " +
                                                (kinds == platform::faults::Rename ? "rename " : "write ") +
                                                std::to_string(n) + " of " + std::to_string(total) + " failed");
        }
    }
    EXPECT_GT(backupsNotEnded, 0) << "some failed write was one of the backup's ending";
}

// A run that fails on a file where the user's folder stood before any run
// stays registered with that file's record. The folder is no file of the
// product: the next run carries no record of it into its journal, and the
// registered uninstallation keeps it and succeeds.
TEST_F(ReinstallTest, AUsersFolderAtAFailedRunsFileIsNeitherCarriedNorRemoved) {
    prepare();
    fs::create_directories(at("blocker/blocked"));
    writeText(at("blocker/blocked/mine"), "the user's");
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    ASSERT_EQ(installRun("1"), 0);
    // Later versions bring one more file, where the user's folder stands.
    auto blockedRun = [&](const std::string& version) {
        TestWini wini;
        auto files = packaged(version);
        files.push_back(package_test::file("blocked", text("never written")));
        open(wini, fileSets() + "<FN Alias=\"blocked\" Dest=\"@/blocker\">blocked</FN>", files);
        const int result = wini.install(nullptr);
        ErrorChain err;
        EXPECT_FALSE(wini.registerApplication(err)) << err.toString().c_str();
        wini.postInstall(nullptr);
        wini.closeActionLog();
        return result;
    };
    const std::string record = "FILE\tCREATE\t" + at("blocker/blocked") + "\r\n";
    auto recordsOfTheFolder = [&] {
        const std::string log = readText(protectedFolder() + "/install.log");
        int count = 0;
        for (size_t at = log.find(record); at != std::string::npos; at = log.find(record, at + 1)) ++count;
        return count;
    };
    EXPECT_NE(blockedRun("2"), 0);
    ASSERT_TRUE(registered());
    EXPECT_EQ(recordsOfTheFolder(), 1);
    EXPECT_NE(blockedRun("3"), 0);
    EXPECT_EQ(recordsOfTheFolder(), 1) << "the run's own record only: the failed run's is not carried";

    std::string said;
    EXPECT_EQ(uninstallByProtectedCopy(&said), 0) << said;
    EXPECT_NE(said.find("Kept " + at("blocker/blocked") + ": a folder, not a file of the installation"),
              std::string::npos)
        << said;
    EXPECT_EQ(snapshot(sandbox), before) << said;
    EXPECT_EQ(storesText(), storesBefore) << said;
    EXPECT_FALSE(registered());
}

// The second run killed at its operations (every one of its first 30,
// where it carries the first run's log and backup over and puts its own
// journal in place, then every third): the next run rolls it back or finds
// the first installed, goes over it, and the uninstallation gives back
// what was there before the first.
TEST_F(ReinstallTest, ARunKilledOverAnInstalledProductThenRunAgainAndUninstalledLeavesTheMachineAsBefore) {
    const std::vector<Step> runs = {{Step::Whole, "1"}, {Step::Killed, "2"}, {Step::Whole, "2"}};
    prepare();
    installRun("1");
    KilledRuns second{"2", RunHelper(forkedRuns([&] { return installRun("2"); }))};
    killedRuns = &second;
    const Outcome whole = second.runs(0);
    ASSERT_FALSE(whole.killed);
    const std::int64_t total = whole.counted;
    ASSERT_GT(total, 10);
    std::string said;
    ASSERT_EQ(uninstallByProtectedCopy(&said), 0) << said;
    // Every operation up to the 30th, then every third (every one with
    // NORDA_FAULT_SWEEP=all).
    for (std::int64_t n = 1; n <= total; n += n < 30 || wholeSweeps() ? 1 : 3)
        expectSequenceLeavesNothing(runs, n, 0, "killed before operation " + std::to_string(n) + " of " +
                                                    std::to_string(total));
}

}  // namespace
