// A registered uninstallation, run through its registered command as an
// administrator runs it, with one call the database makes of a store's
// files failed: each write (the store's file, its log, the log's
// shared-memory index; a cut or growth of them) and each sync in turn, in
// the child that does the removal, on a full disk and on one that fails
// (and one that goes on failing every later call from there). Whatever the
// run then says, what a new process finds must agree with it: a
// registration that is still there keeps its command and log, and that
// command removes the rest; one that is gone is a removal that happened,
// with the user's files back and what is left named, and the next run of
// the installer and its uninstallation leave the machine as before.
//
// Each kind is failed at the points of sweep_points.h (a sample, every
// call with NORDA_FAULT_SWEEP=all, only call N with NORDA_FAULT_AT=N;
// NORDA_SWEEP_DEBUG=1 prints what each run said).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fault_injection.h"
#include "platform/store_database.h"
#include "tests/installer_windows/killed_run_support.h"
#include "tests/installer_windows/sweep_points.h"

namespace {

using namespace install_run_test;
namespace faults = platform::faults;

constexpr unsigned kUserConfMode = 0640;
// Each point is an installation and an uninstallation or two through the
// executable.
constexpr SweepSample kSample{8, 2, 5};

struct FaultKind {
    const char* name;
    unsigned kinds;
    // What the failed call reads as: a full disk, or one that fails.
    int error;
    // Every later call of the kinds fails as well.
    bool onward;
    // Calls the sample always takes: where a whole sweep once found a fault.
    std::int64_t found[3] = {0, 0, 0};
};

// The calls found: the first write of the settings' index (the removal
// stopped before its first change, and a later step removed the
// registration all the same), the frames and the sync of the registration's
// removal (the same).
const FaultKind kKinds[] = {
    {"StoreFileWritesOnAFullDisk", faults::StoreFileWrite, ENOSPC, false, {2, 26, 33}},
    {"StoreFileWritesThatFail", faults::StoreFileWrite, EIO, false, {2, 26, 33}},
    {"StoreSyncsOnAFullDisk", faults::StoreSync, ENOSPC, false, {7, 0, 0}},
    {"StoreSyncsThatFail", faults::StoreSync, EIO, false, {7, 0, 0}},
    {"StoreCallsOfADiskThatGoesOnFailing", faults::StoreFileWrite | faults::StoreSync, EIO, true, {0, 0, 0}},
};

// Whether a run's output says that the registration stays: its removal
// failed, and the run does not say that it cannot tell.
bool saysKept(const std::string& said) {
    for (size_t start = 0; start < said.size();) {
        size_t end = said.find('\n', start);
        if (end == std::string::npos) end = said.size();
        const std::string line = said.substr(start, end - start);
        if (line.rfind("FAILED to remove the registration of Demo", 0) == 0 &&
            line.find("cannot be read") == std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

class RegisteredUninstallFaults : public InstallRunTest, public ::testing::WithParamInterface<FaultKind> {
protected:
    void SetUp() override {
        InstallRunTest::SetUp();
        installationExtra = storeChanges("Faults", 8771);
    }

    // The product "Demo" (every store changed, the user's configuration
    // replaced and saved); its registered command runs the installer with
    // the seam that the environment arms.
    std::string writePackage() {
        const std::string xml = withUnattendedDialogs(description(
            sandbox,
            "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN>"
            "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
            "<FN Alias=\"doc\" Dest=\"@/app/doc/en\">readme.txt</FN>"
            "<FN Alias=\"installer\" Dest=\"@/app/uninstall\">installer</FN>",
            installationExtra));
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        layout.blob1.files.push_back(package_test::file("conf", text("configuration of the product")));
        layout.blob1.files.push_back(package_test::file("tool", text(kScript)));
        layout.blob1.files.push_back(package_test::file("doc", text("read me")));
        layout.blob1.files.push_back(package_test::file(
            "installer", text(std::string("#!/bin/sh\nexec '") + FAULTY_INSTALLER + "' \"$@\"\n")));
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }

    int install(std::string* said) {
        return runWithoutDisplay("'" + installerIn(state.root() + "/setup") + "' -gui=0 -auto '-bin=" + package + "'",
                          state.root() + "/install.out", said);
    }
    std::string registeredCommand() const {
        return registryValue("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo", "UninstallString");
    }
    // The registered uninstallation with call `n` of `kind` failed in its
    // child (none without a kind); the calls the child counted.
    int uninstall(const FaultKind* kind, std::int64_t n, std::string* said, std::int64_t* counted = nullptr) {
        const std::string command = registeredCommand();
        const std::string seam = kind ? "NORDA_FAULT_KINDS=" + std::to_string(kind->kinds) + " NORDA_FAULT_CALL=" +
                                            std::to_string(n) + " NORDA_FAULT_ERRNO=" + std::to_string(kind->error) +
                                            (kind->onward ? " NORDA_FAULT_ONWARD=1 " : " ")
                                      : "";
        // No connection of this process keeps a store's index made: the
        // run finds the stores as a run started from a shell does.
        platform::store::closeAllStores();
        const int code = runWithoutDisplay(seam + command + " -gui=0 -auto", state.root() + "/uninstall.out", said);
        const std::string mark = "fault seam: ";
        if (counted) {
            const size_t at = said->find(mark);
            *counted = at == std::string::npos ? -1 : std::strtoll(said->c_str() + at + mark.size(), nullptr, 10);
        }
        // What the next process finds, not what this one last read.
        platform::store::closeAllStores();
        return code;
    }

    unsigned confMode() const {
        struct stat st {};
        return ::lstat(at("app/etc/conf.txt").c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    bool userConfBack() const { return readText(at("app/etc/conf.txt")) == kUserConf && confMode() == kUserConfMode; }

    void prepareUserFiles() {
        prepare();
        ASSERT_EQ(::chmod(at("app/etc/conf.txt").c_str(), kUserConfMode), 0);
    }
    void expectAsBefore(const std::string& context) {
        expectNothingOfTheProduct(sandbox, "Faults", before, storesBefore, context);
        EXPECT_EQ(confMode(), kUserConfMode) << context;
    }

    // What the failed run said and left must agree with what a new process
    // finds.
    void expectAgreement(int code, const std::string& said, const std::string& context) {
        const bool kept = registered();
        if (code == 0) {
            EXPECT_FALSE(kept) << context << ": exit 0 with the product still registered\n" << said;
            expectAsBefore(context + ": exit 0");
            return;
        }
        if (kept) {
            // Its command and log stay, so that it can run again.
            EXPECT_TRUE(fs::exists(at("app/uninstall/installer"))) << context << "\n" << said;
            EXPECT_TRUE(fs::exists(at("app/uninstall/install.log"))) << context << "\n" << said;
            return;
        }
        // Gone: a removal that happened, whatever the failure was.
        EXPECT_FALSE(saysKept(said)) << context << ": the run says the registration is kept, and it is gone\n" << said;
        EXPECT_TRUE(userConfBack()) << context << ": the registration is gone and the user's file is not back ("
                                    << readText(at("app/etc/conf.txt")) << ", mode " << std::oct << confMode()
                                    << ")\n" << said;
        if (snapshot(sandbox) != before) {
            EXPECT_NE(said.find("is removed by the next run of the installer"), std::string::npos)
                << context << ": the registration is gone, and nothing names what is left\n" << said;
        }
    }

    std::string package;
    std::map<std::string, std::string> before;
    std::string storesBefore;
};

TEST_P(RegisteredUninstallFaults, EveryFailedStoreCallLeavesTheRegistrationTheFolderAndTheUsersFilesInAgreement) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const FaultKind& kind = GetParam();
    prepareUserFiles();
    before = snapshot(sandbox);
    storesBefore = storesText("Faults");
    package = writePackage();

    std::string said;
    ASSERT_EQ(install(&said), 0) << said;
    std::int64_t total = 0;
    ASSERT_EQ(uninstall(&kind, 0, &said, &total), 0) << said;
    expectAsBefore("a whole uninstallation");
    ASSERT_GT(total, 0) << "the seam reaches the child's store calls\n" << said;

    for (const std::int64_t n :
         sweepPoints(total, kSample, "NORDA_FAULT_AT", {kind.found[0], kind.found[1], kind.found[2]})) {
        const std::string context =
            std::string(kind.name) + ": call " + std::to_string(n) + " of " + std::to_string(total) + " failed";
        SCOPED_TRACE(context);
        prepareUserFiles();
        ASSERT_EQ(install(&said), 0) << context << "\n" << said;
        ASSERT_TRUE(registered()) << said;
        const int code = uninstall(&kind, n, &said);
        if (std::getenv("NORDA_SWEEP_DEBUG")) std::fprintf(stderr, "=== %s: exit %d\n%s\n", context.c_str(), code, said.c_str());
        expectAgreement(code, said, context);
        // Finished as a user would: the registered command again while the
        // product is registered, else the next installation and its removal.
        if (code != 0) {
            if (!registered()) {
                EXPECT_EQ(install(&said), 0) << context << ": the next installation\n" << said;
            }
            if (registered()) {
                EXPECT_EQ(uninstall(nullptr, 0, &said), 0) << context << ": the uninstallation after\n" << said;
            }
        }
        expectAsBefore(context);
        if (::testing::Test::HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegisteredUninstallFaults, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<FaultKind>& info) { return std::string(info.param.name); });

}  // namespace
