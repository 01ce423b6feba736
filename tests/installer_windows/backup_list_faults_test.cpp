// The list beside an unfinished backup that holds its saved files' owners,
// modes and times, failed write by write and sync by sync. Each saved file
// is written ahead into the list at once (the threshold a backup of many
// files reaches, lowered for the test) and each batch saves one file, so
// every write of the list is the last before a Flush, and the first since
// the last sync. A run whose write or sync of the backup or its list failed
// replaces no file the failure concerns, and a kill after it (the run's
// revert never made: a few steps later, its backup unfinished, or once the
// run ended) leaves what the next run gives back whole: every one of the
// user's files with its content and its mode. A run killed once it wrote
// over the user's files, whose backup is then lost, keeps them: the next
// run cannot give their content back, and never deletes them for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "installer/core/backup_file.h"
#include "tests/installer_windows/killed_run_support.h"
#include "tests/installer_windows/sweep_points.h"

namespace {

using namespace install_run_test;
namespace faults = platform::faults;

constexpr int kUsersFiles = 3;
constexpr unsigned kUsersMode = 0751;

class BackupListFaults : public KilledRunTest {
protected:
    static std::string userFile(int i) { return "app/share/u" + std::to_string(i) + ".txt"; }
    static std::string userContent(int i) { return "the user's file " + std::to_string(i) + "\n"; }

    std::string fileSets() const {
        std::string sets = "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>";
        for (int i = 0; i < kUsersFiles; ++i)
            sets += "<FN Alias=\"u" + std::to_string(i) + "\" Dest=\"@/app/share\" BackupExisting=\"1\">u" +
                    std::to_string(i) + ".txt</FN>";
        return sets;
    }
    std::vector<pkgwriter::PackageFile> packaged() const {
        std::vector<pkgwriter::PackageFile> files = {package_test::file("tool", text(kScript))};
        for (int i = 0; i < kUsersFiles; ++i)
            files.push_back(package_test::file("u" + std::to_string(i), text("packaged " + std::to_string(i))));
        return files;
    }

    void prepareUsersFiles() {
        prepare();
        for (int i = 0; i < kUsersFiles; ++i) {
            writeText(at(userFile(i)), userContent(i));
            ASSERT_EQ(::chmod(at(userFile(i)).c_str(), kUsersMode), 0);
        }
    }

    // In a forked child with the `n`th call of `kind` failed (0: none
    // failed, the calls counted): the install run, its registration when
    // it succeeded, then a kill, before the run's revert or its clean-up.
    // With `early` the kill comes before the second rename after the
    // failure: the run went on from it and placed one file (the one the
    // failure concerned, when it was not refused), its backup still
    // unfinished. The calls the child counted (-1 when it said nothing).
    std::int64_t killedAfterFailure(unsigned kind, std::int64_t n, bool early = false) {
        const ForkedRun run = runForked([&](std::string*) {
            TestWini wini;
            open(wini, fileSets(), packaged());
            if (::testing::Test::HasFatalFailure()) return 97;
            wini.batchOperations = 1;
            // The child's own: the test process keeps the product's threshold.
            BackupFile::setWriteAheadBytesForTesting(1);
            if (early)
                faults::armFailThenKill(kind, n, faults::Rename, 2);
            else
                faults::arm(kind, n);
            if (wini.install(nullptr) == 0) {
                ErrorChain err;
                if (!wini.registerApplication(err)) wini.postInstall(nullptr);
            }
            const std::int64_t counted = faults::counted();
            faults::disarm();
            if (std::getenv("NORDA_SWEEP_DEBUG"))
                std::fprintf(stderr, "=== call %lld failed\n%s\n", static_cast<long long>(n), logText(wini).c_str());
            // The count goes out by the status's way: a killed child sends
            // no report, so the parent runs the count once without a kill.
            if (n == 0) ::_exit(int(counted < 250 ? counted : 250));
            ::kill(::getpid(), SIGKILL);
            return 0;
        });
        if (n == 0) return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL);
        return -1;
    }

    // The next run's start (its recovery), then the uninstallation when
    // the killed run was registered: every one of the user's files is
    // back with its content and its mode, and nothing of the product is
    // left in the protected state. A run that lost its protected copy of
    // the log went on with the installed one, whose mark names the
    // unfinished backup beside the protected copies: the recovery undoes
    // by it, and a saved file never replaced stays as it is.
    void expectUsersFilesBack(const std::string& context) {
        if (std::getenv("NORDA_SWEEP_DEBUG")) {
            std::fprintf(stderr, "=== left: journal\n%s\n", readText(at("app/uninstall/install.log")).c_str());
            for (int i = 0; i < kUsersFiles; ++i)
                std::fprintf(stderr, "%s: %s\n", userFile(i).c_str(), readText(at(userFile(i))).c_str());
        }
        TestWini next;
        int started = -1;
        open(next, fileSets(), packaged(), &started);
        const std::string said = logText(next);
        EXPECT_EQ(said.find("could not be undone completely"), std::string::npos) << context << "\n" << said;
        if (registered()) {
            EXPECT_EQ(uninstall(), 0) << context;
        }
        for (int i = 0; i < kUsersFiles; ++i) {
            EXPECT_EQ(readText(at(userFile(i))), userContent(i)) << context << "\n" << said;
            struct stat st {};
            if (::stat(at(userFile(i)).c_str(), &st) != 0) {
                ADD_FAILURE() << context << ": " << userFile(i) << " is gone";
                continue;
            }
            EXPECT_EQ(st.st_mode & 07777, kUsersMode) << context << ": " << userFile(i) << "\n" << said;
        }
        EXPECT_FALSE(registered()) << context;
        EXPECT_FALSE(fs::exists(state.root() + "/state/protected/Demo")) << context;
    }
};

TEST_F(BackupListFaults, ARunKilledAfterAFailedWriteOrSyncOfItsBackupGivesEveryFileBackWithItsMode) {
    for (const unsigned kind : {unsigned(faults::FileWrite), unsigned(faults::FileSync)}) {
        const char* what = kind == faults::FileWrite ? "write" : "sync";
        prepareUsersFiles();
        const std::int64_t total = killedAfterFailure(kind, 0);
        ASSERT_GT(total, 2 * kUsersFiles) << what;
        ASSERT_LT(total, 250) << what;
        ASSERT_TRUE(registered()) << what << ": a run without a failure";
        ASSERT_EQ(uninstall(), 0);
        // Every call: the run is small (NORDA_FAULT_AT=N takes only N).
        for (const std::int64_t n : sweepPoints(total, {total, 0, 0}, "NORDA_FAULT_AT")) {
            const std::string context = std::string("the ") + what + " " + std::to_string(n) + " of " +
                                        std::to_string(total) + " failed, then the run killed";
            SCOPED_TRACE(context);
            for (const bool early : {true, false}) {
                SCOPED_TRACE(early ? "killed before the second rename after it" : "killed once the run ended");
                prepareUsersFiles();
                killedAfterFailure(kind, n, early);
                expectUsersFilesBack(context);
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

// The backup removed, or emptied, after the kill: the files written over
// stay (with the product's content: the backup alone held the user's),
// each said in a line, and the recovery does not say the run was undone.
// What the run made on its own goes.
TEST_F(BackupListFaults, AKilledRunWhoseBackupIsLostKeepsTheFilesItWroteOver) {
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "the backup removed" : "the backup emptied");
        prepareUsersFiles();
        const ForkedRun run = runForked([&](std::string*) {
            TestWini wini;
            open(wini, fileSets(), packaged());
            if (::testing::Test::HasFatalFailure() || wini.install(nullptr) != 0) return 97;
            ::kill(::getpid(), SIGKILL);
            return 0;
        });
        ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL);
        ASSERT_EQ(readText(at(userFile(0))), "packaged 0");
        // The backup wherever the run left it (its protected copy, the
        // installed one, its list), and nothing else.
        std::vector<fs::path> backups;
        for (const auto& entry : fs::recursive_directory_iterator(state.root()))
            if (entry.is_regular_file() && entry.path().filename().string().find("backup.bin") != std::string::npos)
                backups.push_back(entry.path());
        ASSERT_FALSE(backups.empty());
        for (const fs::path& backup : backups) {
            if (removed) ASSERT_TRUE(fs::remove(backup));
            else fs::resize_file(backup, 0);
        }
        TestWini next;
        int started = -1;
        open(next, fileSets(), packaged(), &started);
        const std::string said = logText(next);
        for (int i = 0; i < kUsersFiles; ++i) {
            EXPECT_EQ(readText(at(userFile(i))), "packaged " + std::to_string(i)) << said;
            EXPECT_NE(said.find("Kept " + at(userFile(i)) + ": it may be a file the installation wrote over, and the "
                                "backup file "),
                      std::string::npos)
                << said;
        }
        EXPECT_NE(said.find(removed ? " is missing, so what stood there before cannot be given back"
                                    : " cannot be read, so what stood there before cannot be given back"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("could not be undone completely"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(at("app/bin/tool"))) << said;
        next.closeActionLog();
        // The kept log would be undone again by the next case's run.
        std::error_code ec;
        fs::remove_all(state.root() + "/state/protected", ec);
    }
}

// The backup damaged part way, after a kill: in the middle of its second
// record (its length made one no record has, or the file cut there). A
// backup put in place may end after a whole record (its writer could not
// end it), never inside one; in the unfinished backup of a run killed while
// it replaced the files, the list beside names the saved files the cut
// lost. The file of the first record comes back; the two the damaged
// records would have given back stay with the product's content, each said
// in a line, and the recovery does not say the run was undone. What the
// run made on its own goes.
TEST_F(BackupListFaults, AKilledRunWhoseBackupIsDamagedPartWayKeepsTheFilesItCannotGiveBack) {
    const std::string header(BackupFile::kHeader, size_t(BackupFile::kHeaderSize));
    // The length word and path of a user file's record.
    const auto recordOf = [&](int i) {
        const std::string path = at(userFile(i));
        std::string record(1, char((path.size() + 1) & 0xFF));
        record += char((path.size() + 1) >> 8);
        return record + path + '\0';
    };
    for (const bool ended : {true, false}) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::string(ended ? "the backup put in place" : "the backup unfinished") +
                         (cut ? ", cut inside a record" : ", a record's length damaged"));
            // The run killed once it ended, or at the first rename after
            // which every user file holds the product's content.
            bool killedInPlace = false;
            for (std::int64_t n = ended ? 0 : 1; n < 250 && !killedInPlace; ++n) {
                prepareUsersFiles();
                const ForkedRun run = runForked([&](std::string*) {
                    TestWini wini;
                    open(wini, fileSets(), packaged());
                    if (::testing::Test::HasFatalFailure()) return 97;
                    wini.batchOperations = 1;
                    if (n > 0) faults::armKill(faults::Rename, n);
                    if (wini.install(nullptr) != 0) return 97;
                    faults::disarm();
                    ::kill(::getpid(), SIGKILL);
                    return 0;
                });
                ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL) << n;
                killedInPlace = true;
                for (int i = 0; i < kUsersFiles; ++i)
                    killedInPlace = killedInPlace && readText(at(userFile(i))) == "packaged " + std::to_string(i);
                if (!killedInPlace) {
                    TestWini next;
                    int started = -1;
                    open(next, fileSets(), packaged(), &started);
                    next.closeActionLog();
                }
            }
            ASSERT_TRUE(killedInPlace);
            // Every backup file, wherever the run left it; the user files
            // in the order of their records.
            std::vector<int> order;
            int damaged = 0;
            for (const auto& entry : fs::recursive_directory_iterator(state.root())) {
                if (!entry.is_regular_file()) continue;
                const std::string bytes = readText(entry.path().string());
                if (bytes.compare(0, header.size(), header) != 0) continue;
                std::vector<std::pair<size_t, int>> records;
                for (int i = 0; i < kUsersFiles; ++i) records.emplace_back(bytes.find(recordOf(i)), i);
                std::sort(records.begin(), records.end());
                ASSERT_NE(records.back().first, std::string::npos) << entry.path();
                order.clear();
                for (const auto& record : records) order.push_back(record.second);
                const size_t middle = records[1].first;
                if (cut) {
                    fs::resize_file(entry.path(), middle + recordOf(order[1]).size() + 3);
                } else {
                    std::string changed = bytes;
                    changed[middle] = changed[middle + 1] = char(0xFF);
                    writeText(entry.path().string(), changed);
                }
                ++damaged;
            }
            ASSERT_GT(damaged, 0);
            TestWini next;
            int started = -1;
            open(next, fileSets(), packaged(), &started);
            const std::string said = logText(next);
            EXPECT_EQ(readText(at(userFile(order[0]))), userContent(order[0])) << said;
            for (int k = 1; k < kUsersFiles; ++k) {
                const int i = order[size_t(k)];
                EXPECT_EQ(readText(at(userFile(i))), "packaged " + std::to_string(i)) << said;
                EXPECT_NE(said.find("Kept " + at(userFile(i)) + ": it may be a file the installation wrote over, and "
                                    "the backup file "),
                          std::string::npos)
                    << said;
            }
            EXPECT_NE(said.find(" is damaged, so what stood there before cannot be given back"), std::string::npos)
                << said;
            EXPECT_NE(said.find("could not be undone completely"), std::string::npos) << said;
            EXPECT_EQ(said.find("was undone"), std::string::npos) << said;
            EXPECT_FALSE(fs::exists(at("app/bin/tool"))) << said;
            next.closeActionLog();
            // The kept log would be undone again by the next case's run.
            std::error_code ec;
            fs::remove_all(state.root() + "/state/protected", ec);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A reinstall over an installation of the tool and the first user file,
// killed once it wrote over the two others, whose unfinished backup (and
// the list beside it) is then lost. What the undo falls back to is the
// earlier installation's backup: the first file comes back from it, and
// the two it does not name stay, each said in a line; the recovery does
// not say the run was undone.
TEST_F(BackupListFaults, AKilledReinstallWhoseUnfinishedBackupIsLostKeepsTheFilesItWroteOver) {
    const std::string earlierSets = "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
                                    "<FN Alias=\"u0\" Dest=\"@/app/share\" BackupExisting=\"1\">u0.txt</FN>";
    // Whatever a try left: undone by the next run, then uninstalled.
    const auto clear = [&] {
        {
            TestWini next;
            int started = -1;
            open(next, fileSets(), packaged(), &started);
            next.closeActionLog();
        }
        if (registered()) uninstall();
        std::error_code ec;
        fs::remove_all(state.root() + "/state/protected", ec);
    };
    bool killedInPlace = false;
    for (std::int64_t n = 1; n < 250 && !killedInPlace; ++n) {
        prepareUsersFiles();
        {
            TestWini earlier;
            open(earlier, earlierSets, packaged());
            ASSERT_EQ(earlier.install(nullptr), 0);
            ErrorChain err;
            ASSERT_FALSE(earlier.registerApplication(err));
            earlier.postInstall(nullptr);
        }
        ASSERT_TRUE(registered());
        const ForkedRun run = runForked([&](std::string*) {
            TestWini wini;
            open(wini, fileSets(), packaged());
            if (::testing::Test::HasFatalFailure()) return 97;
            wini.batchOperations = 1;
            faults::armKill(faults::Rename, n);
            (void)wini.install(nullptr);
            return 98;
        });
        ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL) << n;
        killedInPlace = true;
        for (int i = 0; i < kUsersFiles; ++i)
            killedInPlace = killedInPlace && readText(at(userFile(i))) == "packaged " + std::to_string(i);
        if (!killedInPlace) clear();
    }
    ASSERT_TRUE(killedInPlace);
    // The unfinished backup the journal's mark names, and its list.
    const std::string journal = readText(at("app/uninstall/install.log"));
    const std::string mark = std::string(ActionLogFormat::kJournalKey) + "\tINSTALL\t";
    const size_t marked = journal.find(mark);
    ASSERT_NE(marked, std::string::npos) << journal;
    const std::string unfinished =
        journal.substr(marked + mark.size(), journal.find_first_of("\r\n", marked) - marked - mark.size());
    ASSERT_TRUE(fs::remove(unfinished)) << unfinished;
    fs::remove(BackupFile::attributesPathOf(unfinished));
    TestWini next;
    int started = -1;
    open(next, fileSets(), packaged(), &started);
    const std::string said = logText(next);
    EXPECT_EQ(readText(at(userFile(0))), userContent(0)) << said;
    for (int i = 1; i < kUsersFiles; ++i) {
        EXPECT_EQ(readText(at(userFile(i))), "packaged " + std::to_string(i)) << said;
        EXPECT_NE(said.find("Kept " + at(userFile(i)) + ": it may be a file the installation wrote over, and the "
                            "backup file " + unfinished +
                            " is missing, so what stood there before cannot be given back"),
                  std::string::npos)
            << said;
    }
    EXPECT_NE(said.find("could not be undone completely"), std::string::npos) << said;
    EXPECT_EQ(said.find("was undone"), std::string::npos) << said;
    next.closeActionLog();
}

}  // namespace
