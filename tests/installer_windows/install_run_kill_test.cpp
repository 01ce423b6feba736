// Runs killed outright: a forked install, uninstall or upgrade of a
// realistic description is killed with SIGKILL just before its Nth
// file-system or store operation (the platform's fault seam), for every N
// up to the run's total, or for a fixed sample of them in the long sweeps
// (every N with NORDA_FAULT_SWEEP=all; sweep_points.h). What the kill
// leaves is then finished the way a user would: the next run of the
// product (which rolls the killed run back or finishes it) and the
// uninstallation. Nothing of the product may be left, the user's file that
// the installation replaced is back byte for byte, and every store is as
// before. Two installations of one product at
// once take turns, and the stale leftovers of killed runs go.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/file_replace.h"
#include "platform/folders.h"
#include "tests/installer_windows/killed_run_support.h"
#include "tests/installer_windows/sweep_points.h"

namespace {

using namespace install_run_test;

// The lines of a text without their line feeds (a CR stays).
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// NORDA_KILL_AT=N (when debugging) runs only that N of each loop.
bool skipped(std::int64_t n) {
    const char* only = std::getenv("NORDA_KILL_AT");
    return only && *only && std::strtoll(only, nullptr, 10) != n;
}

// The operations the long sweeps kill a run at (sweep_points.h): every one
// of a short run, else the first and last four and forty between; every
// one with NORDA_FAULT_SWEEP=all.
constexpr SweepSample kKillSample = {48, 4, 40};
std::vector<std::int64_t> killPoints(std::int64_t total) {
    return sweepPoints(total, kKillSample, "NORDA_KILL_AT");
}

std::string storesText() { return install_run_test::storesText("Kill"); }

class InstallRunKillTest : public KilledRunTest {
protected:
    void SetUp() override {
        KilledRunTest::SetUp();
        installationExtra = storeChanges("Kill", 8768) +
                            "<InstallerControlVariables><ShouldUninstall>SHOULD_UNINSTALL</ShouldUninstall>"
                            "<InstallError>INSTALL_ERROR</InstallError></InstallerControlVariables>";
    }

    std::string fileSets(const char* version) const {
        (void)version;
        return "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN>"
               "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
               "<FN Alias=\"doc\" Dest=\"@/app/doc/en\">readme.txt</FN>" +
               moreFileSets;
    }
    std::vector<pkgwriter::PackageFile> packaged(const char* version) const {
        std::vector<pkgwriter::PackageFile> files = {
            package_test::file("conf", text(std::string("configuration of version ") + version)),
            package_test::file("tool", text(kScript)), package_test::file("doc", text(std::string("read me ") + version))};
        for (const std::string& alias : moreAliases) files.push_back(package_test::file(alias, text(alias)));
        return files;
    }
    // More files (each packaged with its alias as its content) and the
    // size of the install run's batches, for the tests that need them.
    std::string moreFileSets;
    std::vector<std::string> moreAliases;
    int batchOperations = Wini::kBatchOperations;

    // A whole installation as the dialogs run it: install (a failed one
    // reverted), registration, post-installation step. 0 on success.
    int installWhole(const char* version) {
        TestWini wini;
        open(wini, fileSets(version), packaged(version));
        if (::testing::Test::HasFatalFailure()) return -97;
        if (backupPrevious) wini.modeFlags |= InstallerMode::BackupPrevious;
        wini.batchOperations = batchOperations;
        if (wini.install(nullptr) != 0) {
            wini.revertInstallation(nullptr);
            return -1;
        }
        ErrorChain err;
        if (wini.registerApplication(err)) return -2;
        wini.postInstall(nullptr);
        return 0;
    }

    // With the backup option: the previous version is saved (its files and
    // what it set outside them) before its removal.
    bool backupPrevious = false;

    // The next run of the product without installing: its start undoes or
    // finishes a killed run.
    std::string startOnly() {
        TestWini wini;
        open(wini, fileSets("1"), packaged("1"));
        return logText(wini);
    }

    // With NORDA_KILL_JOURNALS=<folder> set (by hand, to make the seeds of
    // the recovery's fuzz target), what a killed run left for the next
    // run's recovery is written there as one input of that target: flags,
    // then the protected log, the installed log, the unfinished backup and
    // the noted folders, split by a marker line. This run's temporary
    // folder becomes "/tmp/norda-test-000000" (of the same length, so the
    // backup's length-prefixed paths stay whole).
    void harvestJournal(const std::string& name) const {
        const char* folder = std::getenv("NORDA_KILL_JOURNALS");
        if (!folder || !*folder) return;
        const auto read = [](const std::string& path) {
            std::string text = readText(path);
            return text == "<missing>" ? std::string() : text;
        };
        const std::string protectedLog = read(state.root() + "/state/protected/Demo/install.log");
        const std::string installedLog = read(at("app/uninstall/install.log"));
        if (protectedLog.find("JOURNAL\t") == std::string::npos &&
            installedLog.find("JOURNAL\t") == std::string::npos)
            return;
        std::string backup;
        for (const std::string& log : {protectedLog, installedLog}) {
            const size_t mark = log.find("JOURNAL\t");
            if (mark == std::string::npos || !backup.empty()) continue;
            const size_t path = log.find('\t', mark + 8);
            const size_t end = log.find_first_of("\r\n", path);
            if (path != std::string::npos && end != std::string::npos)
                backup = read(log.substr(path + 1, end - path - 1));
        }
        std::string folders;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(state.root() + "/state/locks", ec))
            if (entry.path().extension() == ".folders") folders = read(entry.path().string());
        const char flags = char((protectedLog.empty() ? 0 : 1) | (installedLog.empty() ? 0 : 2) |
                                (backup.empty() ? 0 : 4) | (folders.empty() ? 0 : 8));
        static constexpr char kPart[] = "\n--part--\n";
        std::string input = std::string(1, flags) + protectedLog + kPart + installedLog + kPart + backup + kPart +
                            folders;
        const std::string fixed = "/tmp/norda-test-000000";
        if (state.root().size() == fixed.size())
            for (size_t at = input.find(state.root()); at != std::string::npos; at = input.find(state.root(), at))
                input.replace(at, fixed.size(), fixed);
        writeText(std::string(folder) + "/" + name, input);
    }

    // Kills the install runs of `installs` before each of a sample of
    // their `total` operations (the syncs counted): after each, the next
    // run's recovery says nothing was left undone (`recovered` checks what
    // else it left), a whole run (`installed` checks it) and the
    // uninstallation leave the sandbox and the stores as `prepareSandbox`
    // made them (`before`, `storesBefore`).
    void killAroundBatches(RunHelper& installs, std::int64_t total, const std::function<void()>& prepareSandbox,
                           const std::map<std::string, std::string>& before, const std::string& storesBefore,
                           const std::function<void(const std::string& said)>& recovered,
                           const std::function<void()>& installed) {
        for (const std::int64_t n : killPoints(total)) {
            const std::string context = "killed before operation " + std::to_string(n) + " of " +
                                        std::to_string(total) + " (syncs counted)";
            SCOPED_TRACE(context);
            prepareSandbox();
            const Outcome killed = installs(n);
            ASSERT_TRUE(killed.killed) << context;
            const std::string said = startOnly();
            EXPECT_EQ(said.find("could not be undone completely"), std::string::npos) << said;
            recovered(said);
            ASSERT_EQ(installWhole("1"), 0);
            installed();
            EXPECT_EQ(uninstall(), 0);
            expectNothingLeft(before, storesBefore, context);
        }
    }

    // Nothing of the product: the sandbox and the stores as before, no
    // registration, no journal, no temporary file beside anything.
    void expectNothingLeft(const std::map<std::string, std::string>& before, const std::string& storesBefore,
                           const std::string& context) {
        expectNothingOfTheProduct(sandbox, "Kill", before, storesBefore, context);
    }
};

// Kills an install run at its operations in turn (a sample of them); the
// next run rolls it back (and says so), then installs; the uninstallation
// leaves nothing.
TEST_F(InstallRunKillTest, AnInstallationKilledAtAnyOperationIsRolledBackByTheNextRun) {
    prepare();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    // A first run makes what the state directory keeps for every later one
    // (its lock folder): the runs that are killed find it there.
    ASSERT_EQ(installWhole("1"), 0);
    ASSERT_EQ(uninstall(), 0);
    RunHelper installs(forkedRuns([&] { return installWhole("1"); }));
    const Outcome whole = installs(0);
    ASSERT_EQ(whole.code, 0);
    ASSERT_GT(whole.counted, 10);
    EXPECT_TRUE(registered());
    EXPECT_EQ(uninstall(), 0);
    expectNothingLeft(before, storesBefore, "after a whole run");

    for (const std::int64_t n : killPoints(whole.counted)) {
        const std::string context = "killed before operation " + std::to_string(n) + " of " +
                                    std::to_string(whole.counted);
        SCOPED_TRACE(context);
        prepare();
        const Outcome killed = installs(n);
        ASSERT_TRUE(killed.killed) << context;
        harvestJournal("install-killed-" + std::to_string(n));
        const bool marked = fs::exists(at("app/uninstall/install.log"));
        ASSERT_EQ(installWhole("1"), 0);
        EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of version 1");
        EXPECT_EQ(uninstall(), 0);
        expectNothingLeft(before, storesBefore, context + (marked ? " (journal found)" : ""));
    }
}

// The next run says in one line what its recovery undid: the killed run's
// changes counted by kind, read here from the records the run had written.
TEST_F(InstallRunKillTest, TheRecoverySaysWhatItUndidInOneLine) {
    prepare();
    ASSERT_EQ(installWhole("1"), 0);
    ASSERT_EQ(uninstall(), 0);
    const Outcome whole = forked(0, [&] { return installWhole("1"); });
    ASSERT_EQ(whole.code, 0);
    ASSERT_EQ(uninstall(), 0);
    prepare();
    const Outcome killed = forked(whole.counted * 2 / 3, [&] { return installWhole("1"); });
    ASSERT_TRUE(killed.killed);
    int files = 0, folders = 0, registry = 0;
    for (const std::string& line : lines(readText(protectedFolder() + "/install.log"))) {
        if (line.rfind("FILE\t", 0) == 0) ++files;
        // "DIR" TAB levels TAB folder: the folder and the levels above it.
        if (line.rfind("DIR\t", 0) == 0) folders += std::stoi(line.substr(4));
        if (line.rfind("REGKEY\t", 0) == 0 || line.rfind("REGVAL\t", 0) == 0) ++registry;
    }
    ASSERT_GT(files, 1);
    ASSERT_GT(folders, 1);
    const std::string said = startOnly();
    std::string expected = "Undone: " + std::to_string(files) + " files, " + std::to_string(folders) + " folders";
    if (registry > 0) expected += ", " + std::to_string(registry) + (registry == 1 ? " registry entry" : " registry entries");
    EXPECT_NE(said.find(expected), std::string::npos) << expected << "\n" << said;
    EXPECT_LT(said.find(expected), said.find("The interrupted run of")) << said;
}

// The install run's files go in batches: the records of a batch's new
// folders and files are synced together, then the folders are made and the
// files written. Kills with the syncs counted too, over batches of three
// operations in nested new folders: before a batch's sync (its records
// written, not synced), after it (before its first folder is made), and
// at every folder and file it makes (a sample of these points, spread over
// the batches). The next run passes over the records
// of what was never made, as undone, and finishes the rollback.
TEST_F(InstallRunKillTest, AnInstallationKilledAroundTheSyncsAndChangesOfItsBatchesIsRolledBack) {
    moreFileSets = "<FN Alias=\"deep\" Dest=\"@/app/share/a/b\">deep.txt</FN>"
                   "<FN Alias=\"near\" Dest=\"@/app/share/a\">near.txt</FN>"
                   "<FN Alias=\"side\" Dest=\"@/app/share/c\">side.txt</FN>";
    moreAliases = {"deep", "near", "side"};
    batchOperations = 3;
    constexpr unsigned kinds = kKillKinds | platform::faults::FileSync;
    prepare();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    ASSERT_EQ(installWhole("1"), 0);
    ASSERT_EQ(uninstall(), 0);
    const Outcome changesOnly = forked(0, [&] { return installWhole("1"); });
    ASSERT_EQ(changesOnly.code, 0);
    ASSERT_EQ(uninstall(), 0);
    RunHelper installs(forkedRuns([&] { return installWhole("1"); }, kinds));
    const Outcome whole = installs(0);
    ASSERT_EQ(whole.code, 0);
    ASSERT_GT(whole.counted, changesOnly.counted + 4) << "the batches' syncs are counted";
    ASSERT_EQ(uninstall(), 0);
    expectNothingLeft(before, storesBefore, "after a whole run");

    killAroundBatches(
        installs, whole.counted, [&] { prepare(); }, before, storesBefore, [](const std::string&) {},
        [&] { EXPECT_EQ(readText(at("app/share/a/b/deep.txt")), "deep"); });
}

// The same over files of the user's that the installation replaces, several
// in one batch: the batch saves their old content and makes the backup
// durable once, then syncs its records, then replaces them. A kill at any
// point, the syncs counted too, leaves each of the user's files as it was
// or restorable: the next run gives every one back byte for byte (or, once
// the run was registered, finishes it, and the uninstallation gives them
// back).
TEST_F(InstallRunKillTest, AnInstallationOverTheUsersFilesKilledAroundItsBatchesGivesEachBack) {
    constexpr int kUsersFiles = 5;
    const auto userFile = [](int i) { return "app/share/u" + std::to_string(i) + ".txt"; };
    const auto userContent = [](int i) { return "the user's file " + std::to_string(i) + "\n"; };
    for (int i = 0; i < kUsersFiles; ++i) {
        const std::string alias = "u" + std::to_string(i);
        moreFileSets += "<FN Alias=\"" + alias + "\" Dest=\"@/app/share\" BackupExisting=\"1\">" + alias + ".txt</FN>";
        moreAliases.push_back(alias);
    }
    moreFileSets += "<FN Alias=\"side\" Dest=\"@/app/share/c\">side.txt</FN>";
    moreAliases.push_back("side");
    batchOperations = 4;
    const auto prepareUsersFiles = [&] {
        prepare();
        fs::create_directories(at("app/share"));
        for (int i = 0; i < kUsersFiles; ++i) writeText(at(userFile(i)), userContent(i));
    };
    constexpr unsigned kinds = kKillKinds | platform::faults::FileSync;
    prepareUsersFiles();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    ASSERT_EQ(installWhole("1"), 0);
    ASSERT_EQ(uninstall(), 0);
    RunHelper installs(forkedRuns([&] { return installWhole("1"); }, kinds));
    const Outcome whole = installs(0);
    ASSERT_EQ(whole.code, 0);
    EXPECT_EQ(readText(at(userFile(kUsersFiles - 1))), "u" + std::to_string(kUsersFiles - 1));
    ASSERT_EQ(uninstall(), 0);
    expectNothingLeft(before, storesBefore, "after a whole run");

    killAroundBatches(
        installs, whole.counted, prepareUsersFiles, before, storesBefore,
        [&](const std::string& said) {
            // Rolled back, or (killed once it was registered) finished.
            const bool finished = registered();
            for (int i = 0; i < kUsersFiles; ++i)
                EXPECT_EQ(readText(at(userFile(i))), finished ? "u" + std::to_string(i) : userContent(i)) << said;
        },
        [] {});
}

// Kills the uninstallation at every operation in turn: while the product is
// registered, its uninstaller still works and finishes; once it is not,
// the next run of the product finishes what is left.
TEST_F(InstallRunKillTest, AnUninstallationKilledAtAnyOperationIsFinished) {
    prepare();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    ASSERT_EQ(installWhole("1"), 0);
    RunHelper uninstalls(forkedRuns([&] { return uninstall(); }));
    const Outcome whole = uninstalls(0);
    ASSERT_EQ(whole.code, 0);
    ASSERT_GT(whole.counted, 5);
    expectNothingLeft(before, storesBefore, "after a whole uninstallation");

    for (std::int64_t n = 1; n <= whole.counted; ++n) {
        const std::string context = "uninstallation killed before operation " + std::to_string(n) + " of " +
                                    std::to_string(whole.counted);
        if (skipped(n)) continue;
        SCOPED_TRACE(context);
        prepare();
        ASSERT_EQ(installWhole("1"), 0);
        const Outcome killed = uninstalls(n);
        ASSERT_TRUE(killed.killed) << context;
        harvestJournal("uninstall-killed-" + std::to_string(n));
        if (registered()) {
            // The registered command finds what it needs.
            EXPECT_TRUE(fs::exists(at("app/uninstall/install.log"))) << context;
            EXPECT_TRUE(fs::exists(at("app/uninstall/install.xml"))) << context;
            EXPECT_EQ(uninstall(), 0);
        } else {
            const std::string log = startOnly();
            if (fs::exists(at("app/uninstall/install.log")))
                ADD_FAILURE() << context << ": the log outlived the next run\n" << log;
        }
        expectNothingLeft(before, storesBefore, context);
    }
}

// The uninstallation's last part: a kill once the registration is gone
// leaves nothing of the product but the uninstaller's own files and the
// folder holding them (and the protected copies), which the next run
// removes.
TEST_F(InstallRunKillTest, AnUninstallationKilledAfterItsRegistrationWentLeavesOnlyTheUninstallersOwnFolder) {
    prepare();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    ASSERT_EQ(installWhole("1"), 0);
    RunHelper uninstalls(forkedRuns([&] { return uninstall(); }));
    const Outcome whole = uninstalls(0);
    ASSERT_EQ(whole.code, 0);
    int unregistered = 0;
    for (std::int64_t n = whole.counted; n >= 1; --n) {
        const std::string context = "uninstallation killed before operation " + std::to_string(n) + " of " +
                                    std::to_string(whole.counted);
        if (skipped(n)) continue;
        SCOPED_TRACE(context);
        prepare();
        ASSERT_EQ(installWhole("1"), 0);
        const Outcome killed = uninstalls(n);
        ASSERT_TRUE(killed.killed) << context;
        if (registered()) break;  // the part before the registration went
        ++unregistered;
        EXPECT_EQ(storesText(), storesBefore) << context;
        for (const auto& [path, content] : snapshot(sandbox)) {
            if (before.count(path) || path == at("app") || path.rfind(at("app/uninstall"), 0) == 0) continue;
            ADD_FAILURE() << context << ": " << path << " is left after the registration went";
        }
        startOnly();
        expectNothingLeft(before, storesBefore, context);
    }
    EXPECT_GT(unregistered, 0) << "the last part was killed at least once";
}

// Kills an upgrade (the previous version uninstalled with its backup for a
// revert, then the new one installed) at its operations in turn (a sample
// of them); the next run and the uninstallation leave nothing, and the
// user's file that the first version replaced is back.
TEST_F(InstallRunKillTest, AnUpgradeKilledAtAnyOperationLeavesNothingAfterTheNextRun) {
    prepare();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    ASSERT_EQ(installWhole("1"), 0);
    RunHelper upgrades(forkedRuns([&] { return installWhole("2"); }));
    const Outcome whole = upgrades(0);
    ASSERT_EQ(whole.code, 0);
    EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of version 2");
    EXPECT_EQ(uninstall(), 0);
    expectNothingLeft(before, storesBefore, "after a whole upgrade");

    for (const std::int64_t n : killPoints(whole.counted)) {
        const std::string context = "upgrade killed before operation " + std::to_string(n) + " of " +
                                    std::to_string(whole.counted);
        SCOPED_TRACE(context);
        prepare();
        ASSERT_EQ(installWhole("1"), 0);
        const Outcome killed = upgrades(n);
        ASSERT_TRUE(killed.killed) << context;
        ASSERT_EQ(installWhole("2"), 0);
        EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of version 2");
        EXPECT_EQ(uninstall(), 0);
        expectNothingLeft(before, storesBefore, context);
    }
}

// The same with the backup option: the saving of the previous version
// (files, folders, what it set outside its files) before its removal is
// killed too.
TEST_F(InstallRunKillTest, AnUpgradeWithItsBackupKilledAtAnyOperationLeavesNothingAfterTheNextRun) {
    backupPrevious = true;
    prepare();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    ASSERT_EQ(installWhole("1"), 0);
    RunHelper upgrades(forkedRuns([&] { return installWhole("2"); }));
    const Outcome whole = upgrades(0);
    ASSERT_EQ(whole.code, 0);
    EXPECT_EQ(uninstall(), 0);
    expectNothingLeft(before, storesBefore, "after a whole upgrade");

    for (const std::int64_t n : killPoints(whole.counted)) {
        const std::string context = "upgrade with backup killed before operation " + std::to_string(n) + " of " +
                                    std::to_string(whole.counted);
        SCOPED_TRACE(context);
        prepare();
        ASSERT_EQ(installWhole("1"), 0);
        const Outcome killed = upgrades(n);
        ASSERT_TRUE(killed.killed) << context;
        ASSERT_EQ(installWhole("2"), 0);
        EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of version 2");
        EXPECT_EQ(uninstall(), 0);
        expectNothingLeft(before, storesBefore, context);
    }
}

// The same kills with the installation folder owned by another user
// (root installs into it): the installed journal there is rightly refused,
// so the rollback of a killed install and the end of a killed uninstall go
// by the protected copy, which got every record (and the backup of the
// user's file) before the change it describes. Every third operation is
// killed at, to keep the test short (every one with NORDA_FAULT_SWEEP=all);
// the operations in between are of the same kinds.
class ProtectedJournalKillTest : public InstallRunKillTest {
protected:
    static constexpr uid_t kNobody = 65534;
    static constexpr std::int64_t kEvery = 3;

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "runs as root against another user";
        InstallRunKillTest::SetUp();
    }
    // The user's files, and the installation folder the other user's.
    void prepareForeign() {
        prepare();
        fs::create_directories(at("app/uninstall"));
        ASSERT_EQ(::chown(at("app").c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(at("app/uninstall").c_str(), kNobody, kNobody), 0);
    }
    // As expectNothingLeft, and no protected copy is left either.
    void expectNothingLeftForeign(const std::map<std::string, std::string>& before, const std::string& storesBefore,
                                  const std::string& context) {
        expectNothingLeft(before, storesBefore, context);
        if (fs::exists(protectedFolder())) {
            std::string left;
            for (const auto& entry : fs::directory_iterator(protectedFolder())) left += entry.path().string() + " ";
            ADD_FAILURE() << context << ": the protected copies outlived the product: " << left;
        }
    }
};

TEST_F(ProtectedJournalKillTest, AnInstallationKilledInAFolderOfAnotherUserIsRolledBackByTheProtectedCopy) {
    prepareForeign();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    ASSERT_EQ(installWhole("1"), 0);
    ASSERT_EQ(uninstallByProtectedCopy(), 0);
    RunHelper installs(forkedRuns([&] { return installWhole("1"); }));
    const Outcome whole = installs(0);
    ASSERT_EQ(whole.code, 0);
    ASSERT_GT(whole.counted, 10);
    EXPECT_EQ(uninstallByProtectedCopy(), 0);
    expectNothingLeftForeign(before, storesBefore, "after a whole run");

    for (std::int64_t n = 1; n <= whole.counted; n += wholeSweeps() ? 1 : kEvery) {
        const std::string context = "killed before operation " + std::to_string(n) + " of " +
                                    std::to_string(whole.counted);
        if (skipped(n)) continue;
        SCOPED_TRACE(context);
        prepareForeign();
        const Outcome killed = installs(n);
        ASSERT_TRUE(killed.killed) << context;
        ASSERT_EQ(installWhole("1"), 0);
        EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of version 1");
        EXPECT_EQ(uninstallByProtectedCopy(), 0);
        expectNothingLeftForeign(before, storesBefore, context);
    }
}

TEST_F(ProtectedJournalKillTest, AnUninstallationKilledInAFolderOfAnotherUserIsFinishedByTheProtectedCopy) {
    prepareForeign();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    ASSERT_EQ(installWhole("1"), 0);
    RunHelper uninstalls(forkedRuns([&] { return uninstallByProtectedCopy(); }));
    const Outcome whole = uninstalls(0);
    ASSERT_EQ(whole.code, 0);
    ASSERT_GT(whole.counted, 5);
    expectNothingLeftForeign(before, storesBefore, "after a whole uninstallation");

    for (std::int64_t n = 1; n <= whole.counted; n += wholeSweeps() ? 1 : kEvery) {
        const std::string context = "uninstallation killed before operation " + std::to_string(n) + " of " +
                                    std::to_string(whole.counted);
        if (skipped(n)) continue;
        SCOPED_TRACE(context);
        prepareForeign();
        ASSERT_EQ(installWhole("1"), 0);
        const Outcome killed = uninstalls(n);
        ASSERT_TRUE(killed.killed) << context;
        if (registered()) {
            EXPECT_EQ(uninstallByProtectedCopy(), 0);
        } else {
            const std::string log = startOnly();
            if (fs::exists(at("app/uninstall/install.log")))
                ADD_FAILURE() << context << ": the log outlived the next run\n" << log;
        }
        expectNothingLeftForeign(before, storesBefore, context);
    }
}

// The other user rewrites the installed journal of a killed run (adding a
// record that would delete root's file, and dropping the record of the
// user's file the run replaced): the next run's rollback does what the
// protected copy says, and says that the installed journal differs.
TEST_F(ProtectedJournalKillTest, ATamperedJournalOfAKilledRunDoesNotSteerItsRollback) {
    prepareForeign();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    const std::string victim = state.root() + "/victim.conf";
    writeText(victim, "root's file");
    const Outcome whole = forked(0, [&] { return installWhole("1"); });
    ASSERT_EQ(whole.code, 0);
    EXPECT_EQ(uninstallByProtectedCopy(), 0);
    // Killed late, once the user's file was replaced and more was done.
    prepareForeign();
    const Outcome killed = forked(whole.counted * 2 / 3, [&] { return installWhole("1"); });
    ASSERT_TRUE(killed.killed);
    ASSERT_NE(readText(at("app/etc/conf.txt")), kUserConf) << "the user's file was replaced";
    const std::string log = at("app/uninstall/install.log");
    std::string forged;
    for (const std::string& line : lines(readText(log)))
        if (line.find("conf.txt") == std::string::npos) forged += line + "\n";
    forged += "FILE\tCREATE\t" + victim + "\r\n";
    const std::string own = log + ".mine";
    writeText(own, forged);
    ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
    fs::rename(own, log);

    TestWini next;
    open(next, fileSets("1"), packaged("1"));
    const std::string said = logText(next);
    EXPECT_NE(said.find("An interrupted installation of Demo was found"), std::string::npos) << said;
    EXPECT_NE(said.find(log + " is not the one the installation wrote"), std::string::npos) << said;
    EXPECT_EQ(readText(victim), "root's file");
    EXPECT_EQ(readText(at("app/etc/conf.txt")), kUserConf) << said;
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(protectedFolder()));
    EXPECT_EQ(storesText(), storesBefore);
    EXPECT_FALSE(registered());
    EXPECT_EQ(snapshot(sandbox), before);
}

// Two installations of one product at once: the second waits for the
// first (saying so) and then upgrades it; one uninstallation leaves
// nothing. A run that waits too long refuses and changes nothing.
TEST_F(InstallRunKillTest, TwoInstallationsOfOneProductTakeTurns) {
    prepare();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(ready[0]);
        TestWini wini;
        open(wini, fileSets("1"), packaged("1"));
        // Holds the product's lock now; lets the other one start.
        [[maybe_unused]] ssize_t put = ::write(ready[1], "x", 1);
        ::usleep(300 * 1000);
        int code = wini.install(nullptr);
        ErrorChain err;
        if (code == 0 && wini.registerApplication(err)) code = 2;
        wini.postInstall(nullptr);
        ::_exit(code == 0 ? 0 : 1);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    const Outcome second = forked(0, [&] {
        TestWini wini;
        open(wini, fileSets("2"), packaged("2"));
        const bool waited = wini.console.contains("is running; waiting for it to finish");
        int code = wini.install(nullptr);
        ErrorChain err;
        if (code == 0 && wini.registerApplication(err)) code = 2;
        return waited && code == 0 ? 0 : 1;
    });
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(second.code, 0) << "the second run waited, then installed";
    EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of version 2");
    EXPECT_EQ(uninstall(), 0);
    expectNothingLeft(before, storesBefore, "after two runs at once");

    // A run that cannot get its turn refuses before it changes anything.
    // The holder is a process of its own, not one that started the run: a
    // run refuses at once to wait for a lock that a process which started
    // it holds.
    int held[2], letGo[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(letGo), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(held[0]);
        ::close(letGo[1]);
        TestWini wini;
        open(wini, fileSets("1"), packaged("1"));
        [[maybe_unused]] ssize_t put = ::write(held[1], "x", 1);
        char done = 0;
        [[maybe_unused]] ssize_t got = ::read(letGo[0], &done, 1);
        ::_exit(0);
    }
    ::close(held[1]);
    ::close(letGo[0]);
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    ::close(held[0]);
    const auto untouched = snapshot(sandbox);
    const Outcome refused = forked(0, [&] {
        TestWini wini;
        wini.productLockWaitMs = 200;
        const std::string xml = description(sandbox, fileSets("2"), installationExtra);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        for (const auto& file : packaged("2")) layout.blob1.files.push_back(file);
        const std::string path = state.root() + "/setup2.bin";
        if (!pkgwriter::writeFile(path, package_test::build(layout), 0)) return 3;
        ErrorChain err;
        if (wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles) || wini.loadRemainingPackageData(err)) return 4;
        if (wini.initialize(nullptr) != -1) return 5;
        return wini.console.contains("is still running; nothing was changed") ? 0 : 6;
    });
    ::close(letGo[1]);
    ::waitpid(holder, &status, 0);
    EXPECT_EQ(refused.code, 0);
    EXPECT_EQ(snapshot(sandbox), untouched);
}

// What killed runs leave beside files and in the temporary folder goes:
// the temporary siblings of a file (and an INI writer's unheld lock file),
// not other names; dead run folders of this user, not live ones or recent
// ones.
TEST_F(InstallRunKillTest, StaleTemporariesAndDeadRunFoldersAreRemoved) {
    fs::create_directories(at("d"));
    const std::vector<std::string> stale = {".demo.ini.tmp-abcdef012345", ".demo.ini.k3j4h5g6", "demo.ini.lock"};
    const std::vector<std::string> kept = {"demo.ini", ".demo.ini.tmp-short", ".other.ini.tmp-abcdef012345",
                                           ".demo.ini.UPPERCAS"};
    for (const auto& name : stale) std::fclose(std::fopen(at("d/" + name).c_str(), "wb"));
    for (const auto& name : kept) std::fclose(std::fopen(at("d/" + name).c_str(), "wb"));
    EXPECT_EQ(platform::removeStaleSiblings(at("d/demo.ini")), int(stale.size()));
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(at("d/" + name))) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(at("d/" + name))) << name;

    // Many files in a few folders at once (each folder listed once), with a
    // name longer than the 32 characters a temporary keeps of it.
    const std::string longName(40, 'n');
    fs::create_directories(at("e"));
    const std::vector<std::string> staleMany = {"d/.a.tmp-abcdef012345", "d/.a.b.k3j4h5g6", "d/a.b.lock",
                                                "e/." + longName.substr(0, 32) + ".tmp-0123456789ab",
                                                "e/." + longName + ".zz99yy88"};
    const std::vector<std::string> keptMany = {"d/a", "d/a.b", "d/.a.b.tmp-abcdef01234", "d/.c.tmp-abcdef012345",
                                               "e/" + longName, "e/.n.zz99yy88"};
    for (const auto& name : staleMany) std::fclose(std::fopen(at(name).c_str(), "wb"));
    for (const auto& name : keptMany) std::fclose(std::fopen(at(name).c_str(), "wb"));
    EXPECT_EQ(platform::removeStaleSiblings(std::vector<std::string>{at("d/a"), at("e/" + longName), at("d/a.b"),
                                                                     at("missing/x")}),
              int(staleMany.size()));
    for (const auto& name : staleMany) EXPECT_FALSE(fs::exists(at(name))) << name;
    for (const auto& name : keptMany) EXPECT_TRUE(fs::exists(at(name))) << name;

    const std::string temp = platform::tempDirectory();
    const std::string dead = temp + "/norda-run-dead01";
    const std::string recent = temp + "/norda-run-recent";
    const std::string other = temp + "/not-a-run-folder";
    for (const auto& folder : {dead, recent, other}) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        std::fclose(std::fopen((folder + "/program").c_str(), "wb"));
    }
    struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(dead.c_str(), old), 0);
    ASSERT_EQ(::utimes(other.c_str(), old), 0);
    std::string own;
    ASSERT_EQ(platform::runFolder(&own), 0);
    ASSERT_EQ(::utimes(own.c_str(), old), 0);
    EXPECT_EQ(platform::removeDeadRunFolders(), 1);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(recent)) << "changed within the last minute";
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(own)) << "this run's own folder";
}

}  // namespace
