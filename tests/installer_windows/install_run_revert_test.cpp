// The revert of a failed upgrade as a run like the others, and what a run
// that cannot roll back leaves (install_run_revert_fixture.h): a saving
// left by a revert that ended is not put back, a revert that fails leaves
// a registered product that its registered uninstall removes, never an
// unregistered one with files and marks. An upgrade over a folder holding
// the user's file, and the uninstallation after it, keep that folder
// without calling it a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "tests/installer_windows/install_run_revert_fixture.h"
#include "tests/installer_windows/sweep_points.h"

namespace {

using namespace install_run_test;
using namespace install_revert_test;

// A revert killed once it registered the version 1 it put back, before it
// removed the saving (the revert's mark still there). The next run leaves
// version 1 as it is now, a file changed since included, rather than
// putting it back again, and removes the saving; its uninstallation then
// leaves nothing. Where the registered uninstall comes first, it removes
// the saving with version 1, and the next run brings none of it back; where
// it cannot remove the saving, it says so and removes nothing, and its next
// try does.
TEST_F(RevertRunTest, ASavingLeftByARevertThatEndedIsNotPutBackOverTheRegisteredInstallation) {
    const auto [before, storesBefore, versionOne, storesOne] = installedVersionOne();
    ASSERT_FALSE(HasFailure());
    // The saving's list and the revert's mark (which go in this order).
    const auto revertMarkLeft = [&] {
        int left = 0;
        for (const auto& entry : fs::recursive_directory_iterator(state.root() + "/state"))
            if (entry.path().filename() == "reverting" || entry.path().filename() == "saved.list") ++left;
        return left == 2;
    };
    RunHelper reverts(killedReverts());
    const Outcome first = reverts(0);
    ASSERT_FALSE(first.killed);
    ASSERT_EQ(first.code, 0);
    ASSERT_EQ(uninstall(), 0);
    // The last operation before which version 1 is registered and the mark is there.
    std::int64_t killAt = 0;
    for (std::int64_t n = first.counted; n > 0 && killAt == 0; --n) {
        prepare();
        ASSERT_EQ(installVersionOne(), 0);
        if (reverts(n).killed && registeredToUninstall() && revertMarkLeft()) killAt = n;
        nextStart();
        if (registeredToUninstall()) {
            ASSERT_EQ(uninstall(), 0);
        }
    }
    ASSERT_GT(killAt, 0);
    const struct Case {
        const char* label;
        bool uninstalledFirst;
        bool savingStays;  // its first deletion refused
    } cases[] = {{"the next run first", false, false},
                 {"the registered uninstall first", true, false},
                 {"the registered uninstall first, its removal of the saving refused once", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prepare();
        ASSERT_EQ(installVersionOne(), 0);
        ASSERT_TRUE(reverts(killAt).killed);
        ASSERT_TRUE(registeredToUninstall() && revertMarkLeft());
        if (c.savingStays) {
            std::string refused;
            platform::faults::arm(platform::faults::FileDelete, 1);
            EXPECT_NE(uninstallByProtectedCopy(&refused, true), 0);
            platform::faults::disarm();
            EXPECT_NE(refused.find("could not be removed"), std::string::npos) << refused;
            EXPECT_TRUE(registeredToUninstall()) << refused;
            EXPECT_TRUE(revertMarkLeft()) << refused;
            EXPECT_EQ(readText(at("app/doc/en/readme.txt")), "read me 1") << refused;
        }
        if (c.uninstalledFirst) {
            std::string removal;
            EXPECT_EQ(uninstallByProtectedCopy(&removal), 0);
            EXPECT_FALSE(revertMarkLeft()) << removal;
            bool started = false;
            const std::string said = nextStart(&started);
            EXPECT_TRUE(started) << said;
            EXPECT_EQ(said.find("is put back"), std::string::npos) << said;
            EXPECT_FALSE(fs::exists(at("app/doc/en/readme.txt"))) << said;
            expectNothingLeft(before, storesBefore, "after the uninstallation and the next run");
            continue;
        }
        writeText(at("app/doc/en/readme.txt"), "read me, changed since");
        bool started = false;
        const std::string said = nextStart(&started);
        EXPECT_TRUE(started) << said;
        EXPECT_EQ(readText(at("app/doc/en/readme.txt")), "read me, changed since") << said;
        EXPECT_EQ(said.find("is put back"), std::string::npos) << said;
        EXPECT_FALSE(revertMarkLeft()) << said;
        EXPECT_TRUE(registeredToUninstall()) << said;
        EXPECT_EQ(storesText(), storesOne) << said;
        EXPECT_EQ(uninstall(), 0);
        expectNothingLeft(before, storesBefore, "after the uninstallation");
    }
}

// A revert that has put version 1 back but cannot remove its saving's
// list keeps the whole saving: killed a moment later, it leaves a list
// whose every copy is still there (never a list naming copies that are
// gone, a saving no run could put back), and the next run, finding
// version 1 registered, removes the saving and keeps version 1.
TEST_F(RevertRunTest, ASavingWhoseListCannotBeRemovedAfterTheRevertStaysWhole) {
    const std::string top = state.root() + "/state/protected";
    // The saving's list left in the state directory, or "".
    const auto listLeft = [&] {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->path().filename() == "saved.list") return it->path().string();
        return std::string();
    };
    // The copies a list line names: its hex fields that decode to a path
    // inside the saving's folder.
    const auto copiesNamed = [](const std::string& list) {
        const std::string folder = fs::path(list).parent_path().string() + "/";
        std::vector<std::string> copies;
        std::istringstream lines(readText(list));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');) {
                if (field.empty() || field.size() % 2 != 0 ||
                    field.find_first_not_of("0123456789abcdef") != std::string::npos)
                    continue;
                std::string decoded;
                for (size_t i = 0; i < field.size(); i += 2)
                    decoded += char(std::stoi(field.substr(i, 2), nullptr, 16));
                if (decoded.compare(0, folder.size(), folder) == 0) copies.push_back(decoded);
            }
        }
        return copies;
    };
    prepare();
    ASSERT_EQ(installVersionOne(), 0);
    ASSERT_EQ(failedUpgrade([] { platform::faults::arm(platform::faults::FileDelete, 0); }), 0);
    const std::int64_t deletions = platform::faults::counted();
    ASSERT_TRUE(listLeft().empty());
    ASSERT_EQ(uninstall(), 0);
    // The saving goes last: from the revert's last deletion back to the
    // first one that leaves its list, each refused and the run killed
    // before its second deletion after that.
    bool found = false;
    for (std::int64_t n = deletions; n > 0 && !found; --n) {
        SCOPED_TRACE("the revert's deletion " + std::to_string(n) + " of " + std::to_string(deletions) +
                     " refused, the run killed at its second deletion after it");
        prepare();
        ASSERT_EQ(installVersionOne(), 0);
        bool killed = false;
        const int code = forked(
            [this, n] {
                return failedUpgrade([n] {
                    platform::faults::armFailThenKill(platform::faults::FileDelete, n, platform::faults::FileDelete, 2);
                });
            },
            &killed);
        // Refused before the saving's removal: the revert itself failed.
        ASSERT_TRUE(killed || code == 0) << code;
        const std::string list = listLeft();
        if (!list.empty()) {
            found = true;
            const std::vector<std::string> copies = copiesNamed(list);
            EXPECT_GE(copies.size(), 3u) << readText(list);
            for (const std::string& copy : copies) EXPECT_TRUE(fs::exists(copy)) << copy;
            EXPECT_TRUE(registeredToUninstall());
            EXPECT_EQ(readText(at("app/doc/en/readme.txt")), "read me 1");
        }
        bool started = false;
        const std::string next = nextStart(&started);
        EXPECT_TRUE(started) << next;
        EXPECT_TRUE(listLeft().empty()) << next;
        EXPECT_EQ(readText(at("app/doc/en/readme.txt")), "read me 1") << next;
        if (registeredToUninstall()) {
            ASSERT_EQ(uninstall(), 0);
        }
    }
    EXPECT_TRUE(found) << "no refused deletion left the saving's list";
}

// A revert that cannot undo everything (a store that refuses a write)
// leaves the product registered, with no in-progress mark: its registered
// uninstall is what finishes it. Where the cause was passing, that
// uninstallation leaves nothing and gives the user's file back. (A firewall
// port without a name, whose record could not be read back, was the other
// case; such a description is now refused at load.)
TEST_F(RevertRunTest, ARevertThatFailsLeavesARegisteredRemovableProduct) {
    struct Case {
        const char* label;
        std::string port;
        bool storeFails;
        bool removable;  // the registered uninstall then removes everything
    } cases[] = {
        {"a store write refused during the revert", "Norda Revert", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prepare();
        const auto before = files();
        const std::string storesBefore = storesText();
        ASSERT_EQ(installVersionOne(), 0);
        std::string said;
        const int result = failedUpgrade(
            [&] {
                if (c.storeFails) platform::faults::arm(platform::faults::StoreWrite, 1);
            },
            &said, c.port);
        ASSERT_NE(result, -90) << said;
        EXPECT_NE(result, 0) << said;
        EXPECT_TRUE(registeredToUninstall()) << said;
        const std::string installedLog = readText(at("app/uninstall/install.log"));
        const std::string protectedLog = readText(state.root() + "/state/protected/Demo/install.log");
        EXPECT_NE(installedLog, "<missing>") << said;
        EXPECT_EQ(installedLog.find("JOURNAL\t"), std::string::npos) << installedLog;
        EXPECT_EQ(protectedLog.find("JOURNAL\t"), std::string::npos) << protectedLog;
        EXPECT_TRUE(fs::exists(at("app/uninstall/install.xml"))) << said;
        EXPECT_EQ(readText(at("app/etc/conf.txt")), kUserConf) << said;
        // Said only where something is kept: it is.
        if (said.find("kept for another try") != std::string::npos) {
            EXPECT_TRUE(registeredToUninstall());
        }
        if (!c.removable) {
            // What a later fix of the cause lets the registered uninstall
            // finish; the test's machine is cleaned for the next case.
            std::error_code ec;
            fs::remove_all(at("app"), ec);
            EXPECT_FALSE(platform::registry::deleteKey(
                             platform::registry::rootKey(platform::registry::Root::LocalMachine), kRegistration)
                             .failed());
            continue;
        }
        RecordingUI ui;
        std::string log;
        EXPECT_EQ(uninstallRun(ui, &log), 0) << log;
        TestWini u;
        EXPECT_TRUE(u.unregisterApplication("Demo"));
        expectNothingLeft(before, storesBefore, c.label);
    }
}

// A revert whose undo has a deletion refused leaves what stays of version 2
// registered; the registered uninstall, going by the protected copies
// alone, removes it and gives the user's files back, whichever deletion
// was refused: among them the uninstaller's own files, refused after the
// undo's removal took the registration away (the revert registers it
// again). The revert never says the next run removes what its registered
// uninstall is to remove, and no note of a removal is left behind.
TEST_F(RevertRunTest, WhatARevertWithARefusedDeletionLeavesItsRegisteredUninstallRemoves) {
    const auto notesLeft = [&] {
        std::string notes;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(state.root() + "/state", ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".removal") notes += it->path().string() + " ";
        return notes;
    };
    prepare();
    ASSERT_EQ(installVersionOne(), 0);
    ASSERT_EQ(failedUpgrade([] { platform::faults::arm(platform::faults::FileDelete, 0); }), 0);
    const std::int64_t deletions = platform::faults::counted();
    ASSERT_GT(deletions, 4);
    ASSERT_EQ(uninstall(), 0);
    int failedReverts = 0;
    for (std::int64_t n = 1; n <= deletions; ++n) {
        const std::string context =
            "the revert's deletion " + std::to_string(n) + " of " + std::to_string(deletions) + " refused";
        SCOPED_TRACE(context);
        const auto [before, storesBefore, said, result] =
            revertFrom([n] { platform::faults::arm(platform::faults::FileDelete, n); });
        ASSERT_NE(result, -98);
        ASSERT_NE(result, -90) << said;
        if (result == 0) {
            // That refusal did not stop the revert (version 1 is back): the
            // next run finishes what it kept, which another test shows.
            ASSERT_EQ(uninstall(), 0);
            continue;
        }
        ++failedReverts;
        ASSERT_TRUE(registeredToUninstall()) << said;
        EXPECT_NE(said.find("it stays registered"), std::string::npos) << said;
        EXPECT_EQ(said.find("removed by the next run"), std::string::npos) << said;
        std::string removed;
        EXPECT_EQ(uninstallByProtectedCopy(&removed, true), 0) << said << "\n----\n" << removed;
        expectNothingLeft(before, storesBefore, context);
        EXPECT_EQ(notesLeft(), "") << removed;
        if (HasFailure()) break;
    }
    EXPECT_GT(failedReverts, 0) << "no refused deletion made the revert fail";
}

// Version 2 installed over version 1 whose documentation folder now holds
// a file of the user's: the built-in removal of version 1 keeps that
// folder and counts no failure, the installation ends whole, its log
// carries no outcome of that removal, and version 2's uninstallation
// (which found the folder there) leaves it and succeeds. An older log that still
// carries a failed removal's outcome variable does not make a later
// uninstallation end as failed.
TEST_F(RevertRunTest, AnUpgradeOverAFolderHoldingTheUsersFileEndsWholeAndItsUninstallAgrees) {
    prepare();
    ASSERT_EQ(installVersionOne(), 0);
    std::ofstream(at("app/doc/en/my-notes.txt")) << "the user's notes\n";

    describe(2);
    // Version 2 without its failing program.
    const size_t failing = installationExtra.find("<RunProgram");
    installationExtra.erase(failing, installationExtra.find("</RunProgram>") + 13 - failing);
    TestWini wini;
    open(wini, fileSets(2), packaged(2));
    RecordingUI ui;
    ASSERT_EQ(wini.install(&ui), 0) << logText(wini);
    ErrorChain err;
    ASSERT_FALSE(wini.registerApplication(err));
    wini.postInstall(nullptr);
    wini.closeActionLog();
    const std::string said = logText(wini);
    EXPECT_EQ(said.find("FAILED"), std::string::npos) << said;
    EXPECT_EQ(said.find("kept for another try"), std::string::npos) << said;
    EXPECT_NE(said.find("Kept folder " + at("app/doc/en") + ": it holds what the installation did not create"),
              std::string::npos)
        << said;
    char value[16] = {};
    wini.variables.getValue("UNINSTALL_ERROR", value, sizeof value);
    EXPECT_STRNE(value, "1");
    const std::string log = readText(at("app/uninstall/install.log"));
    EXPECT_EQ(log.find("VAR\tUNINSTALL_ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("VAR\tINSTALL_ERROR"), std::string::npos) << log;

    // A log as an older run wrote it: its removal's outcome among its
    // variables.
    std::string older = log;
    const size_t count = older.find("NUMVARS\t");
    ASSERT_NE(count, std::string::npos);
    const size_t end = older.find("\r\n", count);
    const int vars = std::atoi(older.substr(count + 8, end - count - 8).c_str());
    older.replace(count, end - count, "NUMVARS\t" + std::to_string(vars + 1) + "\r\nVAR\tUNINSTALL_ERROR\t1");
    const std::string olderPath = state.root() + "/older.log";
    std::ofstream(olderPath, std::ios::binary) << older;
    {
        TestWini u;
        ASSERT_FALSE(u.init(err, olderPath.c_str(), 0, InstallerMode::Uninstall)) << err.toString().c_str();
        u.initUninstall(nullptr, &u.console);
        // As the initialisation reads them, once the log's variables are in.
        u.readControlVariableNames();
        u.readExcludedVariables();
        char flag[16] = {};
        u.variables.getValue("UNINSTALL_ERROR", flag, sizeof flag);
        EXPECT_STREQ(flag, "0") << "an older run's outcome does not decide this one's";
        u.closeActionLog();
    }

    RecordingUI removal;
    std::string removed;
    EXPECT_EQ(uninstallRun(removal, &removed), 0) << removed;
    EXPECT_FALSE(hasDetailStarting(removal, "FAILED")) << removed;
    EXPECT_EQ(readText(at("app/doc/en/my-notes.txt")), "the user's notes\n");
    EXPECT_FALSE(fs::exists(at("app/doc/en/readme.txt")));
}

// An installation's folder lies in a folder another user owns: the saving
// removes version 1's folders, the revert makes them again (other folders,
// other identities) and puts version 1's log back. That log knows the
// folders made again by what they are now, so its uninstall removes them
// rather than taking them for folders the user put in their place.
TEST_F(RevertRunTest, FoldersARevertMadeAgainInAUsersFolderAreRemovedByItsUninstall) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root";
    prepare();
    fs::create_directories(at("app/doc"));
    ASSERT_EQ(::chown(at("app/doc").c_str(), 65534, 65534), 0);
    ASSERT_EQ(installVersionOne(), 0);
    std::string said;
    ASSERT_EQ(failedUpgrade([] {}, &said), 0) << said;
    ASSERT_TRUE(fs::is_directory(at("app/doc/en"))) << said;
    RecordingUI removal;
    std::string removed;
    EXPECT_EQ(uninstallRun(removal, &removed), 0) << removed;
    EXPECT_FALSE(hasDetailStarting(removal, "FAILED")) << removed;
    EXPECT_FALSE(fs::exists(at("app/doc/en"))) << removed;
}

}  // namespace

namespace {

using namespace install_run_test;
using namespace install_revert_test;

// A revert that fails at a write, a sync, a rename, a folder's creation, a
// store's or a registry write says, where the run's last line ends, what stays, where,
// and what removes it, never that anything is undone or restored. What it
// names removes it: the registered uninstall, going by the protected copies
// alone, or the next run, which finishes the revert and whose uninstall
// then leaves nothing.
TEST_F(RevertRunTest, ARevertThatFailsSaysWhatStaysAndWhatRemovesIt) {
    struct Case {
        const char* label;
        unsigned kind;
    };
    const Case cases[] = {{"a write", platform::faults::FileWrite},
                          {"a sync", platform::faults::FileSync},
                          {"a rename", platform::faults::Rename},
                          {"a folder's creation", platform::faults::DirectoryCreate},
                          {"a store's write", platform::faults::StoreWrite},
                          {"a registry write", platform::faults::RegistryWrite}};
    for (const Case& c : cases) {
        prepare();
        ASSERT_EQ(installVersionOne(), 0);
        ASSERT_EQ(failedUpgrade([&] { platform::faults::arm(c.kind, 0); }), 0) << c.label;
        const std::int64_t total = platform::faults::counted();
        ASSERT_EQ(uninstall(), 0);
        for (const std::int64_t n : sweepPoints(total, {12, 4, 4}, "NORDA_FAULT_AT")) {
            const std::string context = std::string("the revert's ") + c.label + " " + std::to_string(n) + " of " +
                                        std::to_string(total) + " failed";
            SCOPED_TRACE(context);
            const auto [before, storesBefore, said, result] = revertFrom([&] { platform::faults::arm(c.kind, n); });
            ASSERT_NE(result, -98);
            ASSERT_NE(result, -90) << said;
            if (result == 0) {
                ASSERT_EQ(uninstall(), 0);
                continue;
            }
            const std::string stays = revertStays;
            EXPECT_NE(stays.find(" stays"), std::string::npos) << said;
            EXPECT_EQ(stays.find("undone"), std::string::npos) << stays;
            EXPECT_EQ(stays.find("as it was before"), std::string::npos) << stays;
            if (stays.find("the next run") != std::string::npos) {
                EXPECT_FALSE(registeredToUninstall()) << stays;
                bool started = false;
                const std::string next = nextStart(&started);
                EXPECT_TRUE(started) << next;
                EXPECT_TRUE(registeredToUninstall()) << next;
                EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of version 1") << next;
                std::string removed;
                EXPECT_EQ(uninstallByProtectedCopy(&removed, true), 0) << next << "\n----\n" << removed;
            } else {
                EXPECT_NE(stays.find("registered uninstall removes"), std::string::npos) << stays;
                ASSERT_TRUE(registeredToUninstall()) << said;
                std::string removed;
                EXPECT_EQ(uninstallByProtectedCopy(&removed, true), 0) << said << "\n----\n" << removed;
            }
            expectNothingLeft(before, storesBefore, context);
            if (HasFailure()) return;
        }
    }
}

// A revert that cannot make its private copy of the run's log (here its
// run folder is gone) undoes nothing, so it puts nothing back either:
// version 1 put back over version 2's files would leave those with nothing
// that removes them. Both are left to the next run, which undoes version 2
// and gives version 1 back whole and registered.
TEST_F(RevertRunTest, ARevertWithoutACopyOfItsLogPutsNothingBackAndLeavesItToTheNextRun) {
    prepare();
    const auto before = files();
    const std::string storesBefore = storesText();
    ASSERT_EQ(installVersionOne(), 0);
    const auto versionOne = files();
    const std::string storesOne = storesText();
    std::string runFolder, away;
    std::string said;
    const int result = failedUpgrade(
        [&] {
            ASSERT_EQ(platform::runFolder(&runFolder), platform::err::Success);
            away = runFolder + ".away";
            ASSERT_EQ(::rename(runFolder.c_str(), away.c_str()), 0);
        },
        &said);
    if (!away.empty()) {
        ASSERT_EQ(::rename(away.c_str(), runFolder.c_str()), 0);
    }
    EXPECT_EQ(result, 1) << said;
    EXPECT_NE(revertStays.find("the next run"), std::string::npos) << revertStays << "\n" << said;
    EXPECT_FALSE(registeredToUninstall()) << said;
    expectFinishedByTheNextRun(versionOne, storesOne, before, storesBefore,
                               "after a revert without a copy of its log");
}

}  // namespace
