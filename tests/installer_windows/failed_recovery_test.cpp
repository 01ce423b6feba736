// The recovery of a killed installation that cannot finish (a deletion the
// disk refuses): what it says it keeps for another try is there, and it
// says nothing of a registration or an uninstaller the killed run never
// made.
#include <gtest/gtest.h>

#include "common/failure_reason.h"
#include "tests/installer_windows/killed_run_support.h"

namespace {

using namespace install_run_test;

class FailedRecovery : public KilledRunTest {
protected:
    static std::string fileSets() {
        return "<FN Alias=\"installer\" Dest=\"@/app/uninstall\">installer</FN>"
               "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
               "<FN Alias=\"doc\" Dest=\"@/app/doc/en\">readme.txt</FN>";
    }
    static std::vector<pkgwriter::PackageFile> packaged() {
        return {package_test::file("installer", text(kScript)), package_test::file("tool", text(kScript)),
                package_test::file("doc", text("read me"))};
    }
    int installWhole() { return registeredRun(fileSets(), packaged()); }
    // A whole installation, counting its operations, and its removal: the
    // machine as before, the count for the kill points.
    void countOperations(RunHelper& installs, Outcome* whole) {
        prepare();
        *whole = installs(0);
        ASSERT_EQ(whole->code, 0);
        ASSERT_EQ(uninstallByProtectedCopy(), 0);
        TestWini u;
        ASSERT_TRUE(u.unregisterApplication("Demo"));
    }
    // A start of the installer after the kill, its deletions failing: what
    // it said.
    std::string startWithDeletionsFailing() {
        const std::string xml = description(sandbox, fileSets(), installationExtra);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        for (const auto& file : packaged()) layout.blob1.files.push_back(file);
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        platform::faults::ScopedFault fault(platform::faults::FileDelete, 1);
        TestWini wini;
        ErrorChain err;
        // The recovery runs as the installer starts; one that cannot finish
        // ends the start as failed.
        if (!wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles) && !wini.loadRemainingPackageData(err))
            (void)wini.initialize(nullptr);
        return logText(wini);
    }
    // The machine is cleaned for the next kill point: the next start, its
    // deletions working, finishes the recovery.
    void cleanForTheNextKill() {
        TestWini again;
        open(again, fileSets(), packaged());
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        TestWini gone;
        (void)gone.unregisterApplication("Demo");
    }
};

// A killed installation that registered itself: its undo succeeds, but the
// registration cannot be removed. The recovery says so, with the reason,
// instead of passing over it.
TEST_F(FailedRecovery, ARegistrationThatCannotBeRemovedIsSaid) {
    class UnregistrationFails : public TestWini {
    public:
        bool unregisterApplication(const char*) override {
            systemFailure = "Access is denied (5)";
            return false;
        }
    };
    RunHelper installs(forkedRuns([&] { return installWhole(); }));
    Outcome whole;
    ASSERT_NO_FATAL_FAILURE(countOperations(installs, &whole));
    bool tried = false;
    // The last kill points that leave a run to recover are after the
    // registration.
    for (std::int64_t n = whole.counted; n >= 1 && !tried; --n) {
        SCOPED_TRACE("killed before operation " + std::to_string(n));
        prepare();
        const Outcome killed = installs(n);
        if (killed.killed && registered()) {
            UnregistrationFails wini;
            int initialized = 0;
            open(wini, fileSets(), packaged(), &initialized);
            const std::string said = logText(wini);
            tried = said.find("The interrupted run of Demo was undone") != std::string::npos;
            if (tried) {
                EXPECT_NE(said.find("ERROR: The registration of Demo could not be removed: Access is denied (5)"),
                          std::string::npos)
                    << said;
            }
        }
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        TestWini gone;
        (void)gone.unregisterApplication("Demo");
    }
    EXPECT_TRUE(tried);
}

TEST_F(FailedRecovery, SaysKeptOnlyForWhatIsKept) {
    RunHelper installs(forkedRuns([&] { return installWhole(); }));
    Outcome whole;
    ASSERT_NO_FATAL_FAILURE(countOperations(installs, &whole));
    int failedRecoveries = 0;
    for (std::int64_t n = 1; n <= whole.counted; ++n) {
        const std::string context = "killed before operation " + std::to_string(n);
        SCOPED_TRACE(context);
        prepare();
        const Outcome killed = installs(n);
        if (!killed.killed) continue;
        const bool wasRegistered = registered();
        const bool uninstallerThere = fs::exists(at("app/uninstall/installer"));
        const std::string said = startWithDeletionsFailing();
        if (said.find("could not be undone completely") == std::string::npos) continue;
        ++failedRecoveries;
        if (!wasRegistered) {
            EXPECT_EQ(said.find("The registration"), std::string::npos) << said;
        }
        if (!uninstallerThere) {
            EXPECT_EQ(said.find("the uninstaller"), std::string::npos) << said;
        }
        // What is said to be kept is there.
        if (said.find("kept for another try") != std::string::npos) {
            EXPECT_TRUE(fs::exists(at("app/uninstall/install.log")) || fs::exists(protectedFolder() + "/install.log"))
                << said;
        }
        cleanForTheNextKill();
    }
    EXPECT_GT(failedRecoveries, 0);
}

// A recovery that cannot finish says why on the line that says so (the
// line every front end shows at the start): the first failure of its undo,
// with the system's reason, not only a pointer to a log an unattended run
// does not write.
TEST_F(FailedRecovery, ARecoveryThatCannotFinishSaysWhy) {
    RunHelper installs(forkedRuns([&] { return installWhole(); }));
    Outcome whole;
    ASSERT_NO_FATAL_FAILURE(countOperations(installs, &whole));
    bool found = false;
    for (std::int64_t n = 1; n <= whole.counted && !found; ++n) {
        SCOPED_TRACE("killed before operation " + std::to_string(n));
        prepare();
        if (!installs(n).killed) continue;
        const std::string said = startWithDeletionsFailing();
        const size_t at = said.find("could not be undone completely");
        if (at != std::string::npos) {
            found = true;
            const std::string line = said.substr(at, said.find('\n', at) - at);
            EXPECT_EQ(line.find("(see the log)"), std::string::npos) << line;
            EXPECT_NE(line.find("completely: FAILED to "), std::string::npos) << line;
            EXPECT_NE(line.find(": " + systemReason(platform::err::DiskFull)), std::string::npos) << line;
        }
        cleanForTheNextKill();
    }
    EXPECT_TRUE(found);
}

}  // namespace
