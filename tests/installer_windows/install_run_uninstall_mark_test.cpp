// An uninstallation marks its action log (the protected copy, then the
// installed log) as being uninstalled before it changes anything: a run
// killed halfway is then finished by the next one, which goes by the
// protected copy. A mark the disk refuses in the protected copy (its
// write, its sync or its rename failed) stops the uninstallation there:
// nothing is removed, the reason is said, the product stays registered,
// and its registered command, run again, removes it whole. A mark refused
// only in the installed log, the protected copy holding it, is said with
// its reason and the uninstallation goes on.
#include <gtest/gtest.h>

#include "platform/fault_injection.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;
namespace faults = platform::faults;

// What the injected failure reads as (the system's text for "disk full").
constexpr char kInjectedReason[] = "There is not enough space on the disk";

struct MarkFault {
    const char* what;
    unsigned kind;
    std::int64_t n;  // the call of that kind the uninstallation makes first for it
    bool stops;      // whether the uninstallation stops before it removes anything
};

// The protected copy is written, synced, renamed and its folder synced
// first; the installed log after it.
const MarkFault kMarkFaults[] = {
    {"the write of the protected copy", faults::FileWrite, 1, true},
    {"the sync of the protected copy's folder", faults::FileSync, 2, true},
    {"the rename of the protected copy", faults::Rename, 1, true},
    {"the write of the installed log", faults::FileWrite, 2, false},
    {"the sync of the installed log", faults::FileSync, 3, false},
    {"the rename of the installed log", faults::Rename, 2, false},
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

}  // namespace
