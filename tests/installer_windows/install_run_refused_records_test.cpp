// A journal that refuses records: every change site of an installation
// (packaged files and their folders, registry keys and values, the
// environment, INI values, shortcuts, firewall exceptions, modified files,
// a registry action after the run) run with each write and sync of a file
// failed in turn. The journal's records are written and synced before
// their changes, so among these failures is each record refused. A change is never made
// without its record: what the failed run made, its revert (or, after the
// run, the uninstallation) takes away again, and the failure is reported.
#include <gtest/gtest.h>

#include "platform/fault_injection.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;
namespace faults = platform::faults;

// What the injected failure reads as.
constexpr char kRefusedReason[] = "There is not enough space on the disk";

struct ElementKind {
    const char* name;
    std::string fileSets;     // more packaged files
    std::string installation; // more elements of <Installation>
    bool afterRun = false;    // a change of the post-installation step
};

// Everything of the machine the element kinds change besides the sandbox.
std::string recordsStores() {
    return install_run_test::storesText("Records") + "key=" + (registryKeyExists("Software\\Norda\\Records") ? "yes" : "no") + "\n";
}

std::string saidBy(const TestWini& wini, const RecordingUI& ui) {
    std::string out = logText(wini);
    for (const std::string& line : ui.journal->details) out += line + "\n";
    // The run's errors, which its front end shows at its end.
    for (int i = 0; wini.errorList && i < wini.errorList->count(); ++i) out += std::string(wini.errorList->at(i)) + "\n";
    return out;
}

class RefusedRecords : public InstallRunTest, public ::testing::WithParamInterface<ElementKind> {
protected:
    void prepareKind() {
        prepare();
        writeText(at("user/one.conf"), "[x]\nkey=1\n");
        writeText(at("user/mod.txt"), "1\n[x]\n1\nadded=2\n");
    }

    // One run of the kind's step with the `n`th file write or sync failed
    // (0: none, only counted), then its revert (or the uninstallation of the whole
    // installation, for a step after the run). The calls counted; `fired`
    // and what the run said.
    std::int64_t runWith(std::int64_t n, bool* fired, int* result, std::string* said) {
        const ElementKind& kind = GetParam();
        TestWini wini;
        RecordingUI ui;
        open(wini, "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>" + kind.fileSets,
             {package_test::file("tool", text(kScript)), package_test::file("doc", text("read me"))});
        if (::testing::Test::HasFatalFailure()) return 0;
        std::int64_t counted = 0;
        if (kind.afterRun) {
            EXPECT_EQ(wini.install(&ui), 0);
            ErrorChain err;
            EXPECT_FALSE(wini.registerApplication(err));
            faults::arm(faults::FileWrite | faults::FileSync, n);
            *result = wini.postInstall(&ui);
        } else {
            faults::arm(faults::FileWrite | faults::FileSync, n);
            *result = wini.install(&ui);
        }
        counted = faults::counted();
        *fired = faults::fired();
        faults::disarm();
        *said = saidBy(wini, ui);
        if (kind.afterRun) {
            wini.closeActionLog();
            EXPECT_EQ(uninstall(), 0) << *said;
        } else {
            wini.revertInstallation(&ui);
        }
        return counted;
    }
};

TEST_P(RefusedRecords, NoChangeWithoutItsRecordAndTheFailureIsReported) {
    const ElementKind& kind = GetParam();
    installationExtra = kind.installation;
    prepareKind();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = recordsStores();
    bool fired = false;
    int result = 0;
    std::string said;
    const std::int64_t total = runWith(0, &fired, &result, &said);
    ASSERT_EQ(result, 0) << said;
    ASSERT_GT(total, 0);
    EXPECT_EQ(snapshot(sandbox), before) << "a whole run undone";
    EXPECT_EQ(recordsStores(), storesBefore) << "a whole run undone";

    for (std::int64_t n = 1; n <= total; ++n) {
        const std::string context = std::string(kind.name) + ": write or sync " + std::to_string(n) + " of " +
                                    std::to_string(total) + " failed";
        SCOPED_TRACE(context);
        prepareKind();
        runWith(n, &fired, &result, &said);
        // A failed write or sync fails the run, or (absorbed by a fallback, or in
        // the post-installation step) is said.
        if (fired) {
            EXPECT_TRUE((result != 0 && !kind.afterRun) || said.find(kRefusedReason) != std::string::npos)
                << "the failure is not reported (result " << result << ")\n" << said;
        }
        EXPECT_EQ(snapshot(sandbox), before) << said;
        EXPECT_EQ(recordsStores(), storesBefore) << said;
        if (::testing::Test::HasFailure()) break;
    }
}

const ElementKind kKinds[] = {
    {"files and folders", "<FN Alias=\"doc\" Dest=\"@/app/doc/en/deep\">readme.txt</FN>", ""},
    {"registry key", "",
     "<AdditionalInstall><Registry><AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Records\\Made\"/>"
     "</Registry></AdditionalInstall>"},
    {"registry value", "",
     "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Records\" "
     "Value=\"V\">1</AddValue></Registry></AdditionalInstall>"},
    {"environment", "", "<Environment><Replace VarName=\"NORDA_RECORDS_HOME\">/opt/records</Replace></Environment>"},
    {"INI value", "",
     "<IniFiles><Add FileName=\"@/user/settings.ini\" Section=\"Demo\" Key=\"home\">/opt/records</Add></IniFiles>"},
    {"shortcut", "",
     "<Shortcuts><Add Type=\"File\" Dest=\"@/menu/Demo\" Target=\"@/app/bin/tool\" Description=\"Tool\">"
     "Tool.lnk</Add></Shortcuts>"},
    {"firewall", "", "<Firewall><Port Port=\"8771\" Protocol=\"TCP\">Norda Records</Port></Firewall>"},
    {"modified file", "",
     "<ModifyFiles><File Path=\"@/user/one.conf\" Command=\"AddAfter\">@/user/mod.txt</File></ModifyFiles>"},
    {"registry action after the run", "",
     "<PostInstall><Registry><AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Records\\Later\"/>"
     "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Records\" Value=\"V\">1</AddValue>"
     "</Registry></PostInstall>",
     true},
};

INSTANTIATE_TEST_SUITE_P(ElementKinds, RefusedRecords, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<ElementKind>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
