// The revert of a failed upgrade as a run like the others, and what a run
// that cannot roll back leaves. Version 1 of a product (a file of the
// user's it replaces and saves, an environment value, INI values, a
// shortcut, a firewall port, a registry value) is upgraded, with its
// backup, by a version 2 that fails on a program that cannot be started;
// its revert gives version 1 back.
//
// Killed with SIGKILL just before the Nth file-system or store operation
// of that revert, the next run of the product gives version 1 back whole
// (files, protected copies, stores, registration) and its uninstallation
// leaves nothing, the user's file back. The CI run kills at a fixed sample
// of the revert's operations (every kEvery-th, and the last ones); with
// NORDA_FAULT_SWEEP=all in the environment it kills at every one, as every
// sweep then does (sweep_points.h; NORDA_KILL_AT=N, when debugging, at that
// one only).
//
// A revert that fails leaves a registered product that its registered
// uninstall removes, never an unregistered one with files and marks. An
// upgrade over a folder holding the user's file, and the uninstallation
// after it, keep that folder without calling it a failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "installer/core/installer_ui.h"
#include "platform/deletion_batch.h"
#include "tests/installer_windows/killed_run_support.h"
#include "tests/installer_windows/sweep_points.h"

namespace {

using namespace install_run_test;

constexpr std::int64_t kEvery = 5;
constexpr char kRegistration[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";

std::string storesText() {
    return "env=" + machineEnvironment("NORDA_REVERT_HOME") + "\nreg=" + registryValue("Software\\Norda\\Revert", "V") +
           "\nshortcuts=" + shortcutList() + "\nfirewall=" + firewallPorts() + "\nregistration=" +
           registryValue(kRegistration, "DisplayName") + " " + registryValue(kRegistration, "UninstallString") + "\n";
}

// Registered with an uninstall command.
bool registeredToUninstall() {
    const std::string command = registryValue(kRegistration, "UninstallString");
    return command != "<no key>" && command != "<none>";
}

class RevertRunTest : public KilledRunTest {
protected:
    void TearDown() override {
        platform::faults::disarm();
        KilledRunTest::TearDown();
    }

    // The user's files, and no protected copies left by an earlier run.
    void prepare() {
        KilledRunTest::prepare();
        std::error_code ec;
        fs::remove_all(state.root() + "/state/protected", ec);
    }

    // Version 2 fails after all its changes; `port` is the firewall port's
    // name.
    void describe(int version, const std::string& port = "Norda Revert") {
        installationExtra =
            "<Environment><Replace VarName=\"NORDA_REVERT_HOME\">/opt/v" + std::to_string(version) +
            "</Replace></Environment>"
            "<IniFiles><Add FileName=\"@/app/etc/new.ini\" Section=\"Paths\" Key=\"home\">/opt/revert</Add>"
            "<Add FileName=\"@/user/settings.ini\" Section=\"Demo\" Key=\"home\">/opt/v" + std::to_string(version) +
            "</Add></IniFiles>"
            "<Shortcuts><Add Type=\"File\" Dest=\"@/menu/Demo\" Target=\"@/app/bin/tool\" Description=\"Tool\">"
            "Tool.lnk</Add></Shortcuts>"
            "<Firewall><Port Port=\"876" + std::to_string(version) + "\" Protocol=\"TCP\">" + port +
            "</Port></Firewall>"
            "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Revert\" "
            "Value=\"V\">" + std::to_string(version) + "</AddValue></Registry>" +
            (version == 2 ? "<RunProgram Wait=\"1\">@/app/bin/missing</RunProgram>" : "") +
            "</AdditionalInstall>"
            "<InstallerControlVariables><ShouldUninstall>SHOULD_UNINSTALL</ShouldUninstall>"
            "<InstallError>INSTALL_ERROR</InstallError><UninstallError>UNINSTALL_ERROR</UninstallError>"
            "</InstallerControlVariables>";
        for (size_t at = installationExtra.find('@'); at != std::string::npos;
             at = installationExtra.find('@', at + sandbox.size()))
            installationExtra.replace(at, 1, sandbox);
    }
    std::string fileSets(int version) const {
        std::string sets = "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN>"
                           "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
                           "<FN Alias=\"doc\" Dest=\"@/app/doc/en\">readme.txt</FN>" +
                           std::string(version == 2 ? "<FN Alias=\"extra\" Dest=\"@/app/lib/v2\">extra.txt</FN>" : "");
        for (int i = 0; i < sharedFiles; ++i)
            sets += "<FN Alias=\"shared" + std::to_string(i) + "\" Dest=\"@/app/share/d" + std::to_string(i / 10) +
                    "\">shared-" + std::to_string(i) + ".txt</FN>";
        if (emptyInVersionOne) sets += "<FN Alias=\"empty\" Dest=\"@/app/same\">empty.txt</FN>";
        for (int i = 0; i < sameFiles; ++i)
            sets += "<FN Alias=\"same" + std::to_string(i) + "\" Dest=\"@/app/same\">same-" + std::to_string(i) +
                    ".txt</FN>";
        for (int i = 0; version == 2 && i < manyFiles; ++i)
            sets += "<FN Alias=\"many" + std::to_string(i) + "\" Dest=\"@/app/etc\">many-" + std::to_string(i) +
                    ".txt</FN>";
        return sets;
    }
    std::vector<pkgwriter::PackageFile> packaged(int version) const {
        const std::string v = std::to_string(version);
        std::vector<pkgwriter::PackageFile> files = {
            package_test::file("conf", text("configuration of version " + v)),
            package_test::file("tool", text(kScript)), package_test::file("doc", text("read me " + v)),
            package_test::file("extra", text("extra"))};
        for (int i = 0; i < manyFiles; ++i)
            files.push_back(package_test::file("many" + std::to_string(i), text("file " + std::to_string(i))));
        if (emptyInVersionOne) files.push_back(package_test::file("empty", text(version == 1 ? "" : "not empty")));
        for (int i = 0; i < sameFiles; ++i)
            files.push_back(package_test::file("same" + std::to_string(i), text("the same file " + std::to_string(i))));
        for (int i = 0; i < sharedFiles; ++i)
            files.push_back(package_test::file("shared" + std::to_string(i),
                                               text("shared file " + std::to_string(i) + " of version " + v)));
        return files;
    }
    // Files version 2 adds to app/etc besides the others ("many-N.txt").
    int manyFiles = 0;
    // Files both versions have, ten to a folder ("app/share/dN/shared-M.txt").
    int sharedFiles = 0;
    // Files both versions have with the same content ("app/same/same-N.txt").
    int sameFiles = 0;
    // A file empty in version 1 and not in version 2 ("app/same/empty.txt").
    bool emptyInVersionOne = false;

    // Version 1 installed whole, as the dialogs run it.
    int installVersionOne() {
        describe(1);
        TestWini wini;
        open(wini, fileSets(1), packaged(1));
        if (::testing::Test::HasFatalFailure()) return -97;
        wini.modeFlags |= InstallerMode::BackupPrevious;
        if (wini.install(nullptr) != 0) return -1;
        ErrorChain err;
        if (wini.registerApplication(err)) return -2;
        wini.postInstall(nullptr);
        wini.closeActionLog();
        return 0;
    }

    // Version 2 over it: its installation fails, then `beforeRevert` runs
    // (arms the seam) and the revert. The revert's result; -90 when the
    // installation did not fail.
    int failedUpgrade(const std::function<void()>& beforeRevert, std::string* said = nullptr,
                      const std::string& port = "Norda Revert") {
        describe(2, port);
        TestWini wini;
        open(wini, fileSets(2), packaged(2));
        if (::testing::Test::HasFatalFailure()) return -97;
        wini.modeFlags |= InstallerMode::BackupPrevious;
        if (wini.install(nullptr) == 0) return -90;
        beforeRevert();
        const int result = wini.revertInstallation(nullptr);
        platform::faults::disarm();
        wini.closeActionLog();
        if (said) *said = logText(wini);
        return result;
    }

    // The next run of the product (version 2's setup started again): its
    // start finishes what a killed run left. What it said; `started` is
    // whether its initialisation let it go on.
    std::string nextStart(bool* started = nullptr) {
        describe(2);
        TestWini wini;
        const std::string xml = description(sandbox, fileSets(2), installationExtra);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        for (const auto& file : packaged(2)) layout.blob1.files.push_back(file);
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        ErrorChain err;
        EXPECT_FALSE(wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
        EXPECT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
        const int code = wini.initialize(nullptr);
        if (started) *started = code == 0;
        wini.closeActionLog();
        return logText(wini);
    }

    // Runs `body` in a forked child; its exit code, or -1 when it was killed.
    int forked(const std::function<int()>& body, bool* killed, std::int64_t* counted = nullptr) {
        int channel[2];
        if (::pipe(channel) != 0) return -2;
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(channel[0]);
            const int code = body();
            const std::int64_t n = platform::faults::counted();
            [[maybe_unused]] ssize_t put = ::write(channel[1], &n, sizeof n);
            ::_exit(code == 0 ? 0 : 1);
        }
        ::close(channel[1]);
        std::int64_t n = -1;
        if (::read(channel[0], &n, sizeof n) != sizeof n) n = -1;
        ::close(channel[0]);
        if (counted) *counted = n;
        int status = 0;
        ::waitpid(pid, &status, 0);
        *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The failed upgrade, its revert counted (n = 0) or killed before its
    // nth operation: the runs of a RunHelper.
    std::function<Outcome(std::int64_t)> killedReverts() {
        return [this](std::int64_t n) {
            Outcome outcome;
            outcome.code = forked(
                [&] {
                    return failedUpgrade([n] {
                        if (n == 0)
                            platform::faults::arm(kKillKinds, 0);
                        else
                            platform::faults::armKill(kKillKinds, n);
                    });
                },
                &outcome.killed, &outcome.counted);
            return outcome;
        };
    }

    // The sandbox and the protected copies (the saved previous installation
    // among them while it is kept).
    std::map<std::string, std::string> files() const {
        auto out = snapshot(sandbox);
        for (const auto& [path, content] : snapshot(state.root() + "/state/protected")) out[path] = content;
        return out;
    }

    // The machine before version 1 and with it, files and stores, for the
    // tests that kill its upgrade's revert.
    struct States {
        std::map<std::string, std::string> before;
        std::string storesBefore;
        std::map<std::string, std::string> versionOne;
        std::string storesOne;
    };
    States installedVersionOne() {
        States states;
        prepare();
        states.before = files();
        states.storesBefore = storesText();
        EXPECT_EQ(installVersionOne(), 0);
        states.versionOne = files();
        states.storesOne = storesText();
        return states;
    }

    // After a killed revert: the next run gives version 1 back whole and
    // registered, and its uninstallation then leaves nothing.
    // `alsoBack` checks more of version 1 before the uninstallation.
    void expectFinishedByTheNextRun(const std::map<std::string, std::string>& versionOne,
                                    const std::string& storesOne, const std::map<std::string, std::string>& before,
                                    const std::string& storesBefore, const std::string& context,
                                    const std::function<void()>& alsoBack = {}) {
        bool started = false;
        const std::string said = nextStart(&started);
        EXPECT_TRUE(started) << said;
        EXPECT_TRUE(registeredToUninstall()) << said;
        EXPECT_EQ(files(), versionOne) << said;
        EXPECT_EQ(storesText(), storesOne) << said;
        EXPECT_EQ(readText(at("app/etc/conf.txt")), "configuration of version 1") << said;
        if (alsoBack) alsoBack();
        EXPECT_EQ(uninstall(), 0);
        expectNothingLeft(before, storesBefore, context);
    }

    void expectNothingLeft(const std::map<std::string, std::string>& before, const std::string& storesBefore,
                           const std::string& context) {
        EXPECT_EQ(files(), before) << context;
        EXPECT_EQ(storesText(), storesBefore) << context;
        EXPECT_FALSE(registeredToUninstall()) << context;
        EXPECT_EQ(readText(at("app/etc/conf.txt")), kUserConf) << context;
        EXPECT_EQ(readText(at("user/settings.ini")), kUserIni) << context;
    }
};

// Killed at (a sample of) every operation of the revert, the next run gives
// version 1 back whole and registered; its uninstallation then leaves
// nothing, and the user's file is back.
TEST_F(RevertRunTest, ARevertKilledAtAnyOperationIsFinishedByTheNextRun) {
    const auto [before, storesBefore, versionOne, storesOne] = installedVersionOne();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(registeredToUninstall());

    // Forked from a helper made now.
    RunHelper reverts(killedReverts());
    const Outcome first = reverts(0);
    bool killed = first.killed;
    const std::int64_t counted = first.counted;
    const int whole = first.code;
    ASSERT_FALSE(killed);
    ASSERT_EQ(whole, 0) << "the revert gives version 1 back";
    ASSERT_GT(counted, 10);
    EXPECT_EQ(files(), versionOne);
    EXPECT_EQ(storesText(), storesOne);
    EXPECT_EQ(uninstall(), 0);
    expectNothingLeft(before, storesBefore, "after a whole revert");

    const bool every = wholeSweeps();
    const char* only = std::getenv("NORDA_KILL_AT");
    int kills = 0;
    for (std::int64_t n = 1; n <= counted; ++n) {
        if (only && *only) {
            if (std::strtoll(only, nullptr, 10) != n) continue;
        } else if (!every && n % kEvery != 1 && n < counted - 2) {
            continue;
        }
        const std::string context =
            "revert killed before operation " + std::to_string(n) + " of " + std::to_string(counted);
        SCOPED_TRACE(context);
        prepare();
        ASSERT_EQ(installVersionOne(), 0);
        killed = reverts(n).killed;
        // (A run may count an operation or two fewer than the whole one:
        // one near the end then ends on its own.)
        if (killed) ++kills;
        expectFinishedByTheNextRun(versionOne, storesOne, before, storesBefore, context);
    }
    EXPECT_GT(kills, 5);
}

// A reinstall over an installation of many files in several folders,
// stopped (its failed step stands in for the person's cancel: the revert
// is the same), its revert killed at points of its restore, where it puts
// the saved version 1 back file by file, unsynced (keeping the files of
// version 2 that hold version 1's bytes, which its undo left at their
// names, and emptying the one version 1 had empty), then gives its
// folders their times, makes all of it durable at once and registers it
// again: the next run finishes the restore, and leaves version 1 whole,
// registered, its folders' times back, and the user's files; its
// uninstallation then leaves nothing.
TEST_F(RevertRunTest, ARevertKilledWhileItRestoresManyFilesIsFinishedByTheNextRun) {
    sharedFiles = 40;
    sameFiles = 10;
    emptyInVersionOne = true;
    const auto [before, storesBefore, versionOne, storesOne] = installedVersionOne();
    ASSERT_FALSE(HasFailure());
    RunHelper reverts(killedReverts());
    // The times folders of version 1 have (their own, not the run's), given
    // before each reinstall: folders it made, and the user's folder that
    // holds the file it saved.
    const std::vector<std::string> folders = {"app/share", "app/share/d0", "app/share/d3", "app/etc", "app/bin"};
    auto giveFoldersTimes = [&] {
        for (size_t i = 0; i < folders.size(); ++i) {
            const struct timespec times[2] = {{1000000000, 0}, {1000000000 + long(i), 123456789}};
            EXPECT_EQ(::utimensat(AT_FDCWD, at(folders[i]).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << folders[i];
        }
    };
    auto expectFoldersTimes = [&](const std::string& context) {
        for (size_t i = 0; i < folders.size(); ++i) {
            struct stat st{};
            EXPECT_EQ(::stat(at(folders[i]).c_str(), &st), 0) << folders[i];
            EXPECT_EQ(st.st_mtim.tv_sec, 1000000000 + long(i)) << folders[i] << ", " << context;
            EXPECT_EQ(st.st_mtim.tv_nsec, 123456789) << folders[i] << ", " << context;
        }
    };
    ASSERT_EQ(uninstall(), 0);
    prepare();
    ASSERT_EQ(installVersionOne(), 0);
    giveFoldersTimes();
    const Outcome first = reverts(0);
    ASSERT_FALSE(first.killed);
    ASSERT_EQ(first.code, 0) << "the revert gives version 1 back";
    const std::int64_t counted = first.counted;
    EXPECT_EQ(files(), versionOne);
    expectFoldersTimes("after a whole revert");
    EXPECT_EQ(uninstall(), 0);
    expectNothingLeft(before, storesBefore, "after a whole revert");

    // The restore is the revert's last part: each of version 1's files
    // written and renamed into place, after it only the folders' times and
    // the registration. Killed at points spread over its last writes and
    // renames, from before its first file to its very end.
    const std::int64_t restoring = 2 * (sharedFiles + 3);
    ASSERT_GT(counted, restoring + 10);
    const char* only = std::getenv("NORDA_KILL_AT");
    int kills = 0;
    for (std::int64_t n = counted - restoring - 6; n <= counted; n += wholeSweeps() ? 1 : 9) {
        if (only && *only && std::strtoll(only, nullptr, 10) != n) continue;
        const std::string context =
            "revert killed before operation " + std::to_string(n) + " of " + std::to_string(counted);
        SCOPED_TRACE(context);
        prepare();
        ASSERT_EQ(installVersionOne(), 0);
        giveFoldersTimes();
        if (reverts(n).killed) ++kills;
        expectFinishedByTheNextRun(versionOne, storesOne, before, storesBefore, context,
                                   [&] { expectFoldersTimes(context); });
        if (HasFailure()) break;
    }
    EXPECT_GT(kills, 5);
}

// A revert of many files (enough for its deletions to run in threads)
// killed while those threads delete them, each having deleted one name in
// whatever order the threads took them: the next run finishes the revert
// and gives version 1 back whole, and its uninstallation leaves nothing.
TEST_F(RevertRunTest, ARevertKilledWhileItsThreadsDeleteItsFilesIsFinishedByTheNextRun) {
    manyFiles = 300;
    const auto [before, storesBefore, versionOne, storesOne] = installedVersionOne();
    ASSERT_FALSE(HasFailure());

    // The killed run's deletions are seen in app/etc, where the many files
    // are (and the user's file, which the run put back before it).
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, at("app/etc").c_str(), IN_DELETE), 0);
    // The run's end closes its end of the pipe: a run that ended without
    // reaching the batch is not waited for.
    int ended[2];
    ASSERT_EQ(::pipe2(ended, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ended[0]);
        failedUpgrade([] { platform::holdDeletionBatchesAfterFirstUnlinks(true); });
        ::_exit(3);  // not reached when the batch is held
    }
    ::close(ended[1]);
    ASSERT_GT(pid, 0);
    // The first many-N.txt deleted: the batch's threads are at work, each
    // held after its first name. (Ten minutes at most, for a loaded machine.)
    bool seen = false, gone = false;
    alignas(inotify_event) char events[4096];
    for (int polls = 0; !seen && !gone && polls < 600; ++polls) {
        pollfd ready[2] = {{watch, POLLIN, 0}, {ended[0], POLLIN, 0}};
        if (::poll(ready, 2, 1000) <= 0) continue;
        gone = ready[1].revents != 0;
        if (!(ready[0].revents & POLLIN)) continue;
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; got > 0 && at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len && std::string(event->name).rfind("many-", 0) == 0) seen = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    ::close(ended[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(seen) << "no file of the revert was deleted";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    int left = 0;
    for (int i = 0; i < manyFiles; ++i) left += fs::exists(at("app/etc/many-" + std::to_string(i) + ".txt"));
    // Part done: at most one name a thread went (16 threads at most).
    EXPECT_GE(left, manyFiles - 16);
    EXPECT_LT(left, manyFiles);

    expectFinishedByTheNextRun(versionOne, storesOne, before, storesBefore,
                               "after the revert killed while its threads deleted");
}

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
        prepare();
        const auto before = files();
        const std::string storesBefore = storesText();
        ASSERT_EQ(installVersionOne(), 0);
        std::string said;
        const int result = failedUpgrade([n] { platform::faults::arm(platform::faults::FileDelete, n); }, &said);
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

}  // namespace

namespace {

using namespace install_run_test;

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
