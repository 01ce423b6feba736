// What the tests of whole runs killed outright share: the operations a run
// is killed before (every change of a file or a store), a product that
// changes every store besides its files, a run forked so that it can be
// killed (the runs of a loop forked by one helper process), and the
// registered uninstallation, which goes by the protected copy of the log.
// A killed run is a child process: the test itself is never killed, and
// what the child left is what the next run, in the test, finds.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "installer/core/action_log.h"
#include "platform/fault_injection.h"
#include "platform/run_folder.h"
#include "tests/installer_windows/install_run_support.h"

namespace install_run_test {

inline constexpr unsigned kKillKinds = platform::faults::FileWrite | platform::faults::Rename |
                                       platform::faults::RegistryWrite | platform::faults::StoreWrite |
                                       platform::faults::FileDelete | platform::faults::DirectoryCreate;

// What a product named by `word` ("Kill") changes outside its files, as
// elements of <Installation> ("@" the sandbox): the environment value
// NORDA_KILL_HOME, a value in a new INI file and one in the user's, a
// shortcut to its tool, the firewall port `port` ("Norda Kill") and the
// registry value V of Software\Norda\Kill. Each test names its own, so
// that no two tests' stores meet.
inline std::string storeChanges(const std::string& word, int port) {
    std::string upper = word, lower = word;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return "<Environment><Replace VarName=\"NORDA_" + upper + "_HOME\">/opt/" + lower + "</Replace></Environment>"
           "<IniFiles><Add FileName=\"@/app/etc/new.ini\" Section=\"Paths\" Key=\"home\">/opt/" + lower + "</Add>"
           "<Add FileName=\"@/user/settings.ini\" Section=\"Demo\" Key=\"home\">/opt/" + lower + "</Add></IniFiles>"
           "<Shortcuts><Add Type=\"File\" Dest=\"@/menu/Demo\" Target=\"@/app/bin/tool\" Description=\"Tool\">"
           "Tool.lnk</Add></Shortcuts>"
           "<Firewall><Port Port=\"" + std::to_string(port) + "\" Protocol=\"TCP\">Norda " + word + "</Port></Firewall>"
           "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\" + word +
           "\" Value=\"V\">1</AddValue></Registry></AdditionalInstall>";
}

// What a forked run did: killed, or ended with a code; the operations it
// counted (when it was not killed).
struct Outcome {
    bool killed = false;
    int code = -1;
    std::int64_t counted = -1;
};

// Runs `body` in a forked child; with `killAt` > 0 the child is killed
// just before that counted operation (of `kinds`), with 0 it counts them.
inline Outcome forked(std::int64_t killAt, const std::function<int()>& body, unsigned kinds = kKillKinds) {
    const ForkedRun run = runForked([&](std::string* report) {
        if (killAt > 0)
            platform::faults::armKill(kinds, killAt);
        else
            platform::faults::arm(kinds, 0);
        const int code = body();
        const std::int64_t counted = platform::faults::counted();
        platform::faults::disarm();
        report->assign(reinterpret_cast<const char*>(&counted), sizeof counted);
        return code;
    });
    Outcome outcome;
    if (run.report.size() == sizeof outcome.counted)
        std::memcpy(&outcome.counted, run.report.data(), sizeof outcome.counted);
    outcome.killed = WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL;
    outcome.code = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    return outcome;
}

// A helper process, forked once before a test's loop of killed runs, that
// forks each run of the loop, so that the test process itself is forked
// only once. A fork costs the kernel a copy of the parent's page tables,
// and then a copy of every page that either process writes while both
// live; under the sanitizers the test process grows by megabytes with
// every run it checks (freed memory is held back to catch late uses), so
// forking it for every run of a loop cost more and more, in the child and
// in the test process after it. The helper stays as the test process was
// when it was made. Each run is `run(n)` in the helper (a forked run, as
// `forked` makes it): it starts from the memory of the test process of that
// moment, and from the files and stores as they are now.
class RunHelper {
public:
    explicit RunHelper(std::function<Outcome(std::int64_t)> run) {
        int channel[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(channel[0]);
            for (std::int64_t n; ::recv(channel[1], &n, sizeof n, MSG_WAITALL) == sizeof n;) {
                const Outcome outcome = run(n);
                if (::send(channel[1], &outcome, sizeof outcome, MSG_NOSIGNAL) != sizeof outcome) break;
            }
            ::_exit(0);
        }
        ::close(channel[1]);
        channel_ = channel[0];
        if (pid_ < 0) stop();
    }
    RunHelper(const RunHelper&) = delete;
    RunHelper& operator=(const RunHelper&) = delete;
    ~RunHelper() { stop(); }

    // The run killed before operation `n` (0: not killed, its operations
    // counted); a failure of the test, and an outcome of nothing, when the
    // helper is gone.
    Outcome operator()(std::int64_t n) {
        Outcome outcome;
        if (channel_ < 0 || ::send(channel_, &n, sizeof n, MSG_NOSIGNAL) != sizeof n ||
            ::recv(channel_, &outcome, sizeof outcome, MSG_WAITALL) != sizeof outcome) {
            ADD_FAILURE() << "the helper process that forks the runs is gone";
            return Outcome{};
        }
        return outcome;
    }

private:
    void stop() {
        if (channel_ >= 0) ::close(channel_);
        channel_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int channel_ = -1;
};

// The helper for runs of `body` with the seam armed as `forked` arms it.
inline std::function<Outcome(std::int64_t)> forkedRuns(std::function<int()> body, unsigned kinds = kKillKinds) {
    return [body = std::move(body), kinds](std::int64_t n) { return forked(n, body, kinds); };
}

class KilledRunTest : public InstallRunTest {
protected:
    void SetUp() override {
        InstallRunTest::SetUp();
        // The runs are killed, the machine is not: syncs change nothing here.
        platform::faults::skipSyncs(true);
        // The run folder is the parent's: a killed child leaves nothing of
        // its own in the temporary folder.
        std::string folder;
        ASSERT_EQ(platform::runFolder(&folder), 0);
    }
    void TearDown() override {
        platform::faults::skipSyncs(false);
        InstallRunTest::TearDown();
    }

    std::string protectedFolder() const { return state.root() + "/state/protected/Demo"; }

    // What the registered uninstall command does: the protected copy of
    // the log is copied and gone by, with the protected description and
    // backup file. Its result; what it said in `said`. A result other than
    // 0 fails the test unless `mayFail`.
    int uninstallByProtectedCopy(std::string* said = nullptr, bool mayFail = false) {
        const std::string copy = state.root() + "/uninstall-copy.log";
        std::error_code ec;
        fs::remove(copy, ec);
        ErrorChain err;
        if (copyTrustedLog(err, (protectedFolder() + "/install.log").c_str(), copy.c_str())) {
            ADD_FAILURE() << err.toString().c_str();
            return -97;
        }
        TestWini u;
        if (u.init(err, copy.c_str(), 0, InstallerMode::Uninstall)) {
            ADD_FAILURE() << err.toString().c_str();
            return -99;
        }
        u.protectedRegistration = "Demo";
        RecordingUI ui;
        const int result = runUninstall(u, ui);
        u.closeActionLog();
        if (result != 0 && !mayFail) ADD_FAILURE() << logText(u);
        if (said) *said = logText(u);
        return result;
    }
};

}  // namespace install_run_test
