// The fixture of the revert tests: version 1 of a product (a file of the
// user's it replaces and saves, an environment value, INI values, a
// shortcut, a firewall port, a registry value) is upgraded, with its
// backup, by a version 2 that fails on a program that cannot be started;
// its revert gives version 1 back. The fixture installs version 1, runs the
// failed upgrade with a seam armed before its revert (in a forked child
// when it is to be killed), starts the next run of the product, and reads
// the machine's files and stores to compare them with those of before.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "installer/core/installer_ui.h"
#include "tests/installer_windows/killed_run_support.h"

namespace install_revert_test {

using namespace install_run_test;

inline constexpr std::int64_t kEvery = 5;
inline constexpr char kRegistration[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";

inline std::string storesText() {
    return "env=" + machineEnvironment("NORDA_REVERT_HOME") + "\nreg=" + registryValue("Software\\Norda\\Revert", "V") +
           "\nshortcuts=" + shortcutList() + "\nfirewall=" + firewallPorts() + "\nregistration=" +
           registryValue(kRegistration, "DisplayName") + " " + registryValue(kRegistration, "UninstallString") + "\n";
}

// Registered with an uninstall command.
inline bool registeredToUninstall() {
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
        revertStays = wini.whatStays();
        wini.closeActionLog();
        if (said) *said = logText(wini);
        return result;
    }

    // From the machine as it was: version 1 installed, then version 2's
    // failed upgrade with `beforeRevert` run before its revert.
    struct FailedRevert {
        std::map<std::string, std::string> before;
        std::string storesBefore;
        std::string said;
        int result = -98;  // the revert's; -98 when version 1 failed
    };
    FailedRevert revertFrom(const std::function<void()>& beforeRevert) {
        FailedRevert out;
        prepare();
        out.before = files();
        out.storesBefore = storesText();
        if (installVersionOne() == 0) out.result = failedUpgrade(beforeRevert, &out.said);
        return out;
    }

    // What the last failed upgrade's revert said stays, for the run's last
    // line (empty when nothing).
    std::string revertStays;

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

}  // namespace install_revert_test
