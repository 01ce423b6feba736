// Runs that fail because the disk refuses: a forked whole installation (the
// install run, the registration, the post-installation step), an upgrade
// over a whole first version (its failure reverted), such an upgrade that
// fails at its end so that its revert's calls are failed too, or an uninstallation
// of a realistic description, with the Nth call of one kind
// of the platform's fault seam failed with "no space left": a file write,
// a sync, a rename, a deletion, a folder creation, a store's write
// transaction or a registry write. Every run either succeeds whole (exit
// 0, registered, its journal finished in both copies) or fails (non-zero),
// and then the next run of the product and the uninstallation leave the
// machine as before, with the user's files back byte for byte. A run that
// succeeds although a sync failed says so on its output (a disk that fails
// a sync is news for the person running the installer).
//
// The description replaces a file the user has (BackupExisting), sets an
// environment variable, an INI entry in a file of the user's, a registry
// value, a shortcut and a firewall port.
//
// In a normal test run each kind is failed at every N when the run makes
// few such calls, else at a fixed sample of them (sweep_points.h says
// which). NORDA_FAULT_SWEEP=all fails every call of every kind (long; for a
// change to the journal or the platform's writers). NORDA_FAULT_AT=N runs
// only that N (when debugging); NORDA_SWEEP_DEBUG=1 prints what every
// failed and next run said.
// Cases marked pending in kCases still fail, for the reason given there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/fault_injection.h"
#include "platform/run_folder.h"
#include "tests/installer_windows/install_run_support.h"
#include "tests/installer_windows/sweep_points.h"

namespace {

using namespace install_run_test;
namespace faults = platform::faults;

// Every call of a run of up to eight, else the first and last two and four
// between.
constexpr SweepSample kSample = {8, 2, 4};
// What the injected failure reads as (the system's text for "disk full").
constexpr char kInjectedReason[] = "There is not enough space on the disk";

// Upgrade: version 2 (one more file, with the backup option and the
// integrated uninstallation of version 1) run over a whole version 1; a
// failed one reverted, as the dialogs offer. Revert: the same upgrade
// failing at its end (a program that cannot be started), so that every
// call of its revert, which gives the saved version 1 back, is failed in
// turn too.
enum class Scenario { Install, Upgrade, Revert, Uninstall };

struct SweepCase {
    const char* name;
    Scenario scenario;
    unsigned kind;
    // Why the case still fails (null: it passes); such a case runs only with
    // NORDA_FAULT_SWEEP=all or NORDA_FAULT_SWEEP_PENDING=1.
    const char* pending = nullptr;
    // Calls the sample always takes besides its own: where a whole sweep
    // once found a fault (up to six; 0 for none).
    std::int64_t found[6] = {};
    // The run's backup writes each saved file's owner, mode and times
    // ahead into the list beside it at once (as a backup of many files
    // does), and every call is failed in turn: the list's writes and syncs
    // among them.
    bool listAhead = false;
};

const SweepCase kCases[] = {
    {"InstallFileWrite", Scenario::Install, faults::FileWrite},
    {"InstallFileSync", Scenario::Install, faults::FileSync},
    {"InstallRename", Scenario::Install, faults::Rename},
    {"InstallFileDelete", Scenario::Install, faults::FileDelete},
    {"InstallFolderCreation", Scenario::Install, faults::DirectoryCreate},
    {"InstallStoreWrite", Scenario::Install, faults::StoreWrite},
    {"InstallRegistryWrite", Scenario::Install, faults::RegistryWrite},
    {"InstallFileWriteListAhead", Scenario::Install, faults::FileWrite, nullptr, {0, 0}, true},
    {"InstallFileSyncListAhead", Scenario::Install, faults::FileSync, nullptr, {0, 0}, true},
    {"UpgradeFileWrite", Scenario::Upgrade, faults::FileWrite},
    {"UpgradeFileSync", Scenario::Upgrade, faults::FileSync},
    {"UpgradeRename", Scenario::Upgrade, faults::Rename},
    // The removal of version 1 keeps its note (a folder it could not
    // remove) and version 2 goes over it.
    {"UpgradeFileDelete", Scenario::Upgrade, faults::FileDelete, nullptr, {13, 0}},
    {"UpgradeFolderCreation", Scenario::Upgrade, faults::DirectoryCreate},
    // The removal of version 1 keeps its registration (a variable it could
    // not remove) and version 2 goes over it.
    {"UpgradeStoreWrite", Scenario::Upgrade, faults::StoreWrite, nullptr, {1, 0}},
    {"UpgradeRegistryWrite", Scenario::Upgrade, faults::RegistryWrite},
    {"RevertFileWrite", Scenario::Revert, faults::FileWrite},
    // The revert's mark written but its folder's sync failed (call 63 of
    // 81): the revert stops and version 3 stays registered, and the next
    // run took the mark for a revert begun and put version 1 back over it,
    // its plug-in left to nothing that removes it. Calls 25, 28, 37, 44 and
    // 52 (the removal of version 1 and the undo of version 3) once failed
    // the same way.
    {"RevertFileSync", Scenario::Revert, faults::FileSync, nullptr, {25, 28, 37, 44, 52, 63}},
    {"RevertRename", Scenario::Revert, faults::Rename},
    {"RevertFolderCreation", Scenario::Revert, faults::DirectoryCreate},
    {"UninstallFileWrite", Scenario::Uninstall, faults::FileWrite},
    {"UninstallFileSync", Scenario::Uninstall, faults::FileSync},
    {"UninstallRename", Scenario::Uninstall, faults::Rename},
    {"UninstallFileDelete", Scenario::Uninstall, faults::FileDelete},
    {"UninstallFolderCreation", Scenario::Uninstall, faults::DirectoryCreate},
    {"UninstallStoreWrite", Scenario::Uninstall, faults::StoreWrite},
    {"UninstallRegistryWrite", Scenario::Uninstall, faults::RegistryWrite},
};

bool runsPending() {
    const char* pending = std::getenv("NORDA_FAULT_SWEEP_PENDING");
    return wholeSweeps() || (pending && std::string(pending) == "1");
}

// The Ns a case runs: all of them, or a fixed sample.
std::vector<std::int64_t> chosen(std::int64_t total, const SweepCase& c) {
    if (c.listAhead) return sweepPoints(total, {total, 0, 0}, "NORDA_FAULT_AT");
    const std::int64_t* f = c.found;
    return sweepPoints(total, kSample, "NORDA_FAULT_AT", {f[0], f[1], f[2], f[3], f[4], f[5]});
}

std::string storesText() { return install_run_test::storesText("Sweep"); }

class FaultSweepTest : public InstallRunTest, public ::testing::WithParamInterface<SweepCase> {
protected:
    void SetUp() override {
        InstallRunTest::SetUp();
        const std::string upgrade =
            GetParam().scenario == Scenario::Upgrade || GetParam().scenario == Scenario::Revert
                ? "<InstallerControlVariables><ShouldUninstall>SHOULD_UNINSTALL</ShouldUninstall>"
                  "</InstallerControlVariables>"
                : "";
        installationExtra =
            upgrade +
            "<Environment><Replace VarName=\"NORDA_SWEEP_HOME\">/opt/sweep</Replace></Environment>"
            "<IniFiles><Add FileName=\"@/user/settings.ini\" Section=\"Demo\" Key=\"home\">/opt/sweep</Add></IniFiles>"
            "<Shortcuts><Add Type=\"File\" Dest=\"@/menu/Demo\" Target=\"@/app/bin/tool\" Description=\"Tool\">"
            "Tool.lnk</Add></Shortcuts>"
            "<Firewall><Port Port=\"8769\" Protocol=\"TCP\">Norda Sweep</Port></Firewall>"
            "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Sweep\" "
            "Value=\"V\">1</AddValue></Registry></AdditionalInstall>";
        std::string folder;
        ASSERT_EQ(platform::runFolder(&folder), 0);
    }

    // A whole installation as the dialogs run it: the install run (a
    // failed one reverted, as the dialogs offer), the registration, the
    // post-installation step. 0 only when all of it succeeded. Version 3 is
    // version 2 with a program that cannot be started at its end.
    int installWhole(int version = 1) {
        const std::string described = installationExtra;
        struct Described {
            std::string& extra;
            const std::string kept;
            ~Described() { extra = kept; }
        } restoreDescription{installationExtra, described};
        if (version == 3) {
            const std::string list = "<AdditionalInstall>";
            installationExtra.insert(installationExtra.find(list) + list.size(),
                                     "<RunProgram Wait=\"1\">" + at("app/bin/missing") + "</RunProgram>");
        }
        TestWini wini;
        RecordingUI ui;
        int started = 0;
        struct Said {
            std::string& out;
            RecordingUI& ui;
            ~Said() {
                for (const std::string& line : ui.journal->details) out += line + "\n";
            }
        } said{this->said, ui};
        open(wini,
             std::string("<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN>"
                         "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
                         "<FN Alias=\"doc\" Dest=\"@/app/doc/en\">readme.txt</FN>") +
                 (version >= 2 ? "<FN Alias=\"plugin\" Dest=\"@/app/lib/v2\">extra.txt</FN>" : ""),
             {package_test::file("conf", text("configuration of the product")), package_test::file("tool", text(kScript)),
              package_test::file("doc", text("read me")), package_test::file("plugin", text("a plug-in"))},
             &started);
        if (::testing::Test::HasFatalFailure()) return -97;
        // A start that stops (its recovery of an earlier run could not
        // check or finish it) changes nothing of its own.
        if (started != 0) {
            this->said += wini.loadRefusal + "\n";
            return -4;
        }
        if (GetParam().scenario == Scenario::Upgrade || GetParam().scenario == Scenario::Revert)
            wini.modeFlags |= InstallerMode::BackupPrevious;
        if (wini.install(&ui) != 0) {
            wini.revertInstallation(&ui);
            return -1;
        }
        ErrorChain err;
        if (wini.registerApplication(err)) return -2;
        if (wini.postInstall(&ui) != 0) return -3;
        return 0;
    }

    // The next run of the product: its start finishes or rolls back what
    // a failed run left, then it installs.
    int nextRun() {
        said.clear();
        const int r = installWhole();
        if (std::getenv("NORDA_SWEEP_DEBUG")) std::fprintf(stderr, "=== next run exit %d\n%s\n", r, said.c_str());
        return r;
    }


    // What the runs of this process showed on their output.
    std::string said;

    struct Outcome {
        int code = -1;
        std::int64_t counted = -1;
        bool fired = false;
        std::string said;
    };
    // Runs `body` in a forked child with the `n`th call of `kind` failed
    // (0: none): its exit code (0 or 1), the calls it counted, whether the
    // failure fired and what the run showed.
    Outcome forked(unsigned kind, std::int64_t n, const std::function<int()>& body) {
        const ForkedRun run = runForked([&](std::string* report) {
            said.clear();
            if (GetParam().listAhead) BackupFile::setWriteAheadBytesForTesting(1);
            faults::arm(kind, n);
            const int code = body();
            const std::int64_t counted[2] = {faults::counted(), faults::fired() ? 1 : 0};
            faults::disarm();
            report->assign(reinterpret_cast<const char*>(counted), sizeof counted);
            report->append(said);
            return code;
        });
        Outcome outcome;
        std::int64_t counted[2] = {-1, 0};
        if (run.report.size() >= sizeof counted) {
            std::memcpy(counted, run.report.data(), sizeof counted);
            outcome.said = run.report.substr(sizeof counted);
        }
        outcome.counted = counted[0];
        outcome.fired = counted[1] != 0;
        outcome.code = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
        return outcome;
    }

    bool journalFinished() const {
        for (const std::string& log :
             {readText(state.root() + "/state/protected/Demo/install.log"), readText(at("app/uninstall/install.log"))})
            if (log.find("JOURNAL\t") != std::string::npos) return false;
        return true;
    }

    void expectAsBefore(const std::map<std::string, std::string>& before, const std::string& storesBefore,
                        const std::string& context) {
        expectNothingOfTheProduct(sandbox, "Sweep", before, storesBefore, context);
    }
};

TEST_P(FaultSweepTest, EveryRunSucceedsWholeOrTheNextRunAndTheUninstallationLeaveTheMachineAsBefore) {
    const SweepCase& c = GetParam();
    if (c.pending && !runsPending()) GTEST_SKIP() << c.pending;
    prepare();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    // A first whole run makes what the state directory keeps for every
    // later one (its lock folder).
    ASSERT_EQ(installWhole(), 0);
    ASSERT_EQ(uninstall(), 0);
    expectAsBefore(before, storesBefore, "after a whole installation and its uninstallation");

    std::int64_t total = 0;
    if (c.scenario == Scenario::Install) {
        const Outcome whole = forked(c.kind, 0, [&] { return installWhole(); });
        ASSERT_EQ(whole.code, 0) << whole.said;
        total = whole.counted;
        ASSERT_EQ(uninstall(), 0);
    } else if (c.scenario == Scenario::Upgrade) {
        ASSERT_EQ(installWhole(1), 0);
        const Outcome whole = forked(c.kind, 0, [&] { return installWhole(2); });
        ASSERT_EQ(whole.code, 0) << whole.said;
        ASSERT_TRUE(fs::exists(at("app/lib/v2/extra.txt"))) << "version 2 installed";
        total = whole.counted;
        ASSERT_EQ(uninstall(), 0);
    } else if (c.scenario == Scenario::Revert) {
        ASSERT_EQ(installWhole(1), 0);
        const Outcome whole = forked(c.kind, 0, [&] { return installWhole(3); });
        ASSERT_NE(whole.code, 0) << "version 3 fails\n" << whole.said;
        EXPECT_FALSE(fs::exists(at("app/lib/v2/extra.txt"))) << whole.said;
        EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of the product") << whole.said;
        EXPECT_TRUE(registered()) << "the revert gives version 1 back registered\n" << whole.said;
        total = whole.counted;
        ASSERT_EQ(uninstall(), 0);
    } else {
        ASSERT_EQ(installWhole(), 0);
        const Outcome whole = forked(c.kind, 0, [&] { return uninstall(); });
        ASSERT_EQ(whole.code, 0);
        total = whole.counted;
    }
    expectAsBefore(before, storesBefore, "after a whole run");
    if (total == 0) GTEST_SKIP() << "the run makes no call of this kind";

    for (const std::int64_t n : chosen(total, c)) {
        const std::string context = std::string(c.name) + ": call " + std::to_string(n) + " of " +
                                    std::to_string(total) + " failed";
        SCOPED_TRACE(context);
        prepare();
        if (c.scenario != Scenario::Uninstall) {
            const bool upgrade = c.scenario != Scenario::Install;
            if (upgrade) {
                ASSERT_EQ(installWhole(1), 0) << context;
            }
            const int version = c.scenario == Scenario::Revert ? 3 : upgrade ? 2 : 1;
            const Outcome run = forked(c.kind, n, [&] { return installWhole(version); });
            if (std::getenv("NORDA_SWEEP_DEBUG"))
                std::fprintf(stderr, "=== run exit %d fired %d\n%s\n", run.code, run.fired, run.said.c_str());
            if (run.code == 0) {
                EXPECT_TRUE(registered()) << context << ": exit 0 without the registration\n" << run.said;
                EXPECT_TRUE(journalFinished()) << context << ": exit 0 with the journal still in progress\n"
                                               << run.said;
                EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of the product") << context;
                if (upgrade) {
                    EXPECT_TRUE(fs::exists(at("app/lib/v2/extra.txt"))) << context;
                }
                if (c.kind == faults::FileSync && run.fired) {
                    EXPECT_NE(run.said.find(kInjectedReason), std::string::npos)
                        << context << ": exit 0 after a failed sync, and nothing said of it\n"
                        << run.said;
                }
            } else {
                EXPECT_EQ(nextRun(), 0) << context << ": the next run";
            }
            EXPECT_EQ(uninstall(), 0) << context;
        } else {
            ASSERT_EQ(installWhole(), 0) << context;
            const int code = forked(c.kind, n, [&] { return uninstall(); }).code;
            if (code != 0) {
                // The registered command is tried again while the product is
                // registered; once it is not, the next run finishes.
                if (registered()) {
                    EXPECT_EQ(uninstall(), 0) << context;
                } else {
                    EXPECT_EQ(nextRun(), 0) << context;
                }
                if (registered()) {
                    EXPECT_EQ(uninstall(), 0) << context;
                }
            }
        }
        expectAsBefore(before, storesBefore, context);
        if (::testing::Test::HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultSweepTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

}  // namespace
