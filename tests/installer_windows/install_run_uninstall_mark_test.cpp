// An uninstallation marks its action log (the protected copy, then the
// installed log) as being uninstalled before it changes anything: a run
// killed halfway is then finished by the next one, which goes by the
// protected copy. A log without a mark gets it appended in place, one line
// synced, not the log of megabytes written again. A mark the disk refuses
// in the protected copy (its write or its sync failed) stops the
// uninstallation there: nothing is removed, no mark stays, the reason is
// said, the product stays registered, and its registered command, run
// again, removes it whole. A mark refused only in the installed log, the
// protected copy holding it, is said with its reason and the
// uninstallation goes on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "installer/core/protected_copy.h"
#include "platform/fault_injection.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;
namespace faults = platform::faults;

std::string protectedLog() { return protected_copy::pathOf("Demo", protected_copy::Kind::Log); }

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What the injected failure reads as (the system's text for "disk full").
constexpr char kInjectedReason[] = "There is not enough space on the disk";

struct MarkFault {
    const char* what;
    unsigned kind;
    std::int64_t n;  // the call of that kind the uninstallation makes first for it
    bool stops;      // whether the uninstallation stops before it removes anything
};

// The protected copy's line is written and synced first; the installed
// log's after it, not synced (the protected copy holds the mark).
const MarkFault kMarkFaults[] = {
    {"the write of the protected copy's mark", faults::FileWrite, 1, true},
    {"the sync of the protected copy's mark", faults::FileSync, 1, true},
    {"the write of the installed log's mark", faults::FileWrite, 2, false},
};

TEST_F(InstallRunTest, AMarkTheDiskRefusesStopsTheUninstallationUnlessTheProtectedCopyHoldsIt) {
    for (const MarkFault& fault : kMarkFaults) {
        SCOPED_TRACE(fault.what);
        prepare();
        const auto before = snapshot(sandbox);
        {
            TestWini wini;
            open(wini,
                 "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN>"
                 "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>",
                 {package_test::file("conf", text("configuration of the product")),
                  package_test::file("tool", text(kScript))});
            ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
            ErrorChain err;
            ASSERT_FALSE(wini.registerApplication(err));
        }
        const auto installed = snapshot(sandbox);

        RecordingUI ui;
        std::string log;
        int result = 0;
        {
            faults::ScopedFault full(fault.kind, fault.n);
            result = uninstallRun(ui, &log);
            EXPECT_TRUE(faults::fired());
        }
        // The line that says so, with the system's reason.
        const std::string said = fault.stops ? "FAILED to mark the action log" : "WARNING: The action log";
        bool reasonSaid = false;
        for (const std::string& line : ui.journal->details)
            if (line.rfind(said, 0) == 0 && line.find(kInjectedReason) != std::string::npos) reasonSaid = true;
        EXPECT_TRUE(reasonSaid) << log;
        if (fault.stops) {
            EXPECT_NE(result, 0) << log;
            EXPECT_EQ(readText(protectedLog()).find("JOURNAL\t"), std::string::npos) << "no mark stays";
            EXPECT_EQ(snapshot(sandbox), installed) << "nothing removed";
            EXPECT_TRUE(registered());
            EXPECT_EQ(uninstall(), 0);
        } else {
            EXPECT_EQ(result, 0) << log;
        }
        EXPECT_EQ(snapshot(sandbox), before);
        EXPECT_FALSE(registered());
        if (HasFailure()) break;
    }
}

// The two logs as the first change of the uninstallation finds them (its
// second sync: the first is the protected copy's mark): the same files as
// before, each its old text and one line more, the mark.
TEST_F(InstallRunTest, AnUninstallationAppendsItsMarkToBothLogsInPlace) {
    prepare();
    ASSERT_EQ(registeredRun("<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>",
                            {package_test::file("tool", text(kScript))}),
              0);
    struct Logs {
        std::string path[2];
        ino_t inode[2] = {};
        std::string text[2];
        bool seen = false;
    } logs;
    logs.path[0] = protectedLog();
    logs.path[1] = at("app/uninstall/install.log");
    for (int i = 0; i < 2; ++i) {
        logs.inode[i] = inodeOf(logs.path[i]);
        logs.text[i] = readText(logs.path[i]);
        ASSERT_NE(logs.inode[i], 0u) << logs.path[i];
        ASSERT_EQ(logs.text[i].find("JOURNAL\t"), std::string::npos) << logs.text[i];
    }
    faults::armAction(
        faults::FileSync, 2,
        [](void* context) {
            auto* l = static_cast<Logs*>(context);
            l->seen = true;
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(inodeOf(l->path[i]), l->inode[i]) << l->path[i] << " was written again";
                EXPECT_EQ(readText(l->path[i]), l->text[i] + "JOURNAL\tUNINSTALL\t-\r\n") << l->path[i];
            }
        },
        &logs, 0);
    RecordingUI ui;
    std::string log;
    const int result = uninstallRun(ui, &log);
    faults::disarm();
    EXPECT_TRUE(logs.seen);
    EXPECT_EQ(result, 0) << log;
    EXPECT_FALSE(registered());
}

}  // namespace
