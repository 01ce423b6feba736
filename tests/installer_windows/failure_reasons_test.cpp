// Every failure line says why. An install run and an uninstallation of a
// product with every kind of change are run with each operation the
// platform's seam can fail failed in turn; every line that says "FAILED to
// ..." (a detail or an entry of the error list, which an unattended run
// prints) must end with ": " and a reason, and the sweep must have met
// each kind of failure line at least once.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "platform/error_codes.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;
namespace faults = platform::faults;

// The lines of a run: its details, then its error list.
std::vector<std::string> runLines(const RecordingUI& ui, Wini& wini) {
    std::vector<std::string> lines = ui.journal->details;
    ErrorList* errors = wini.getErrorList();
    for (int i = 0; errors && i < errors->count(); ++i) lines.push_back(errors->at(i));
    return lines;
}

// A failure line without a reason: "FAILED to" not followed, somewhere
// after it, by ": " and some text.
bool lacksReason(const std::string& line) {
    const size_t failed = line.find("FAILED to");
    if (failed == std::string::npos) return false;
    const size_t colon = line.find(": ", failed);
    return colon == std::string::npos || line.find_first_not_of(' ', colon + 2) == std::string::npos;
}

// The failure line's kind: its text up to the first path or name, so that
// the lines of one kind count once whatever they name.
std::string kindOf(const std::string& line) {
    for (const char* kind : {"FAILED to delete",
                             "FAILED to remove registry key",
                             "FAILED to remove registry value",
                             "FAILED to restore registry value",
                             "FAILED to remove the registration",
                             "FAILED to remove port from firewall",
                             "FAILED to remove application from firewall",
                             "FAILED to add port",
                             "FAILED to add exception",
                             "FAILED to remove shortcut",
                             "FAILED to restore files from the backup",
                             "FAILED to restore",
                             "FAILED to remove",
                             "FAILED to save the action log",
                             "FAILED to keep the protected copy of the action log",
                             "FAILED to save the backup file",
                             "FAILED to keep the protected copy",
                             "FAILED to keep the backups",
                             "FAILED to write registry value",
                             "FAILED to create",
                             "FAILED to overwrite",
                             "FAILED to back up"})
        if (line.find(kind) != std::string::npos) return kind;
    return line.substr(line.find("FAILED to"), 24);
}

class FailureReasonsTest : public InstallRunTest {
protected:
    void SetUp() override {
        InstallRunTest::SetUp();
        installationExtra =
            "<Environment><Replace VarName=\"NORDA_WHY_HOME\">/opt/why</Replace></Environment>"
            "<Shortcuts><Add Type=\"File\" Dest=\"@/menu\" Target=\"@/app/bin/tool\" Description=\"Tool\">Tool.lnk"
            "</Add></Shortcuts>"
            "<Firewall><Port Port=\"8769\" Protocol=\"TCP\">Norda Why</Port>"
            "<Application Target=\"@/app/bin/tool\">Norda Why Tool</Application></Firewall>"
            "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Why\\Deep\" "
            "Value=\"V\">1</AddValue></Registry></AdditionalInstall>";
    }

    // A fresh sandbox and platform state for one run of the sweep, with an
    // older configuration file that the installation backs up.
    void fresh(std::unique_ptr<TempState>& own) {
        own.reset();
        own = std::make_unique<TempState>();
        sandbox = own->root() + "/sandbox";
        fs::create_directories(at("app/etc"));
        std::FILE* f = std::fopen(at("app/etc/conf.txt").c_str(), "wb");
        std::fputs("old configuration", f);
        std::fclose(f);
    }

    void install(TestWini& wini, RecordingUI* ui) {
        open(wini, fileSets, files);
        wini.install(ui);
    }

    // The lines of an install run whose `n`th operation of `kinds` fails
    // with `code`; *fired tells whether there was one.
    std::vector<std::string> installFailing(unsigned kinds, std::int64_t n, platform::ErrorCode code, bool* fired) {
        TestWini wini;
        RecordingUI ui;
        open(wini, fileSets, files);
        {
            faults::ScopedFault fault(kinds, n, code);
            wini.install(&ui);
            *fired = faults::fired();
        }
        return runLines(ui, wini);
    }

    // The same for the uninstallation of an installation registered as the
    // dialogs do after the run.
    std::vector<std::string> uninstallFailing(unsigned kinds, std::int64_t n, platform::ErrorCode code, bool* fired) {
        *fired = false;
        {
            TestWini wini;
            install(wini, nullptr);
            EXPECT_EQ(wini.getErrorList()->count(), 0) << logText(wini);
            ErrorChain registered;
            EXPECT_FALSE(wini.registerApplication(registered)) << registered.toString().c_str();
        }
        TestWini u;
        ErrorChain err;
        if (u.init(err, at("app/uninstall/install.log").c_str(), 0, InstallerMode::Uninstall)) {
            ADD_FAILURE() << err.toString().c_str();
            return {};
        }
        RecordingUI ui;
        {
            faults::ScopedFault fault(kinds, n, code);
            try {
                u.initUninstall(&ui, &u.console);
                u.uninstall(&ui, nullptr);
            } catch (const GenericError& error) {
                ui.journal->details.push_back(error.message());
            }
            *fired = faults::fired();
        }
        return runLines(ui, u);
    }

    const std::string fileSets =
        "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN>"
        "<FN Alias=\"tool\" Dest=\"@/app/bin/deep\">tool</FN>";
    const std::vector<pkgwriter::PackageFile> files = {package_test::file("conf", text("new configuration")),
                                                       package_test::file("tool", text(kScript))};
};

struct SweptKind {
    const char* name;
    unsigned kinds;
};
constexpr SweptKind kSwept[] = {{"file deletion", faults::FileDelete},
                                {"store write", faults::StoreWrite},
                                {"registry write", faults::RegistryWrite},
                                {"file write", faults::FileWrite},
                                {"rename", faults::Rename},
                                {"file sync", faults::FileSync},
                                {"folder creation", faults::DirectoryCreate}};

// For each kind and every N, the Nth operation of the uninstallation
// fails: each failure line it shows or lists says why.
TEST_F(FailureReasonsTest, EveryFailureLineOfAnUninstallationSaysWhy) {
    std::unique_ptr<TempState> own;
    std::set<std::string> met;
    for (const SweptKind& swept : kSwept) {
        for (std::int64_t n = 1;; ++n) {
            SCOPED_TRACE(std::string("failing ") + swept.name + " " + std::to_string(n));
            fresh(own);
            bool fired = false;
            for (const std::string& line : uninstallFailing(swept.kinds, n, platform::err::AccessDenied, &fired)) {
                EXPECT_FALSE(lacksReason(line)) << line;
                if (line.find("FAILED to") != std::string::npos) met.insert(kindOf(line));
            }
            if (!fired) break;
        }
    }
    for (const char* kind :
         {"FAILED to delete", "FAILED to remove", "FAILED to restore", "FAILED to restore files from the backup",
          "FAILED to remove registry key", "FAILED to remove registry value", "FAILED to remove the registration",
          "FAILED to remove port from firewall", "FAILED to remove application from firewall",
          "FAILED to remove shortcut"})
        EXPECT_TRUE(met.count(kind)) << "no \"" << kind << "\" line was met";
}

// The same for the install run: the lines of the action log's and the
// backup's saving, of the firewall and of the registry actions.
TEST_F(FailureReasonsTest, EveryFailureLineOfAnInstallRunSaysWhy) {
    std::unique_ptr<TempState> own;
    std::set<std::string> met;
    for (const SweptKind& swept : kSwept) {
        for (std::int64_t n = 1;; ++n) {
            SCOPED_TRACE(std::string("failing ") + swept.name + " " + std::to_string(n));
            fresh(own);
            bool fired = false;
            for (const std::string& line : installFailing(swept.kinds, n, platform::err::AccessDenied, &fired)) {
                EXPECT_FALSE(lacksReason(line)) << line;
                if (line.find("FAILED to") != std::string::npos) met.insert(kindOf(line));
            }
            if (!fired) break;
        }
    }
    for (const char* kind : {"FAILED to save the action log", "FAILED to keep the protected copy of the action log",
                             "FAILED to save the backup file", "FAILED to add port", "FAILED to add exception",
                             "FAILED to write registry value", "FAILED to back up"})
        EXPECT_TRUE(met.count(kind)) << "no \"" << kind << "\" line was met";
}

// An I/O error of the disk reads as an I/O error, with its own code and
// text, wherever a sync fails: the action log's, the backup's, an INI
// file's, a store's commit. Each sync of an installation and of its
// uninstallation fails in turn with the code the platform gives for EIO.
TEST_F(FailureReasonsTest, AnIoErrorOnASyncReadsAsAnIoError) {
    const platform::ErrorCode io = platform::fromErrno(EIO);
    ASSERT_EQ(io, platform::err::IoDevice);
    const std::string reason = systemReason(io);
    ASSERT_EQ(reason, "The request could not be performed because of an I/O device error (1117)");
    installationExtra += "<IniFiles><Add FileName=\"@/app/etc/why.ini\" Section=\"Paths\" Key=\"home\">/opt/why</Add>"
                         "</IniFiles>";
    std::unique_ptr<TempState> own;
    std::set<std::string> met;
    // The failure lines of the run: each that gives a system's reason (a
    // code in brackets) gives this one; the others say what followed from
    // it ("its old content could not be backed up").
    const std::regex code("\\(([0-9]+)\\)");
    auto check = [&](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            if (line.find("FAILED to") == std::string::npos) continue;
            met.insert(kindOf(line));
            for (auto it = std::sregex_iterator(line.begin(), line.end(), code); it != std::sregex_iterator(); ++it) {
                EXPECT_EQ((*it)[1].str(), "1117") << line;
            }
            if (std::regex_search(line, code)) {
                EXPECT_NE(line.find(reason), std::string::npos) << line;
            }
        }
    };
    for (unsigned kind : {unsigned(faults::FileSync), unsigned(faults::StoreSync)}) {
        for (bool uninstalling : {false, true}) {
            for (std::int64_t n = 1;; ++n) {
                SCOPED_TRACE(std::string(kind == faults::FileSync ? "file" : "store") + " sync " + std::to_string(n) +
                             (uninstalling ? " of the uninstallation" : " of the installation"));
                fresh(own);
                bool fired = false;
                check(uninstalling ? uninstallFailing(kind, n, io, &fired) : installFailing(kind, n, io, &fired));
                if (!fired) break;
            }
        }
    }
    for (const char* kind : {"FAILED to save the action log", "FAILED to save the backup file", "FAILED to create",
                             "FAILED to add port", "FAILED to remove"})
        EXPECT_TRUE(met.count(kind)) << "no \"" << kind << "\" line was met";
}

// The packaged content of a file that replaces a saved one is read twice:
// once for the checksum the backup keeps, once to write it. A content that
// cannot be read is found at the first reading: the file is neither saved
// nor replaced, and its one failure line says why.
TEST_F(FailureReasonsTest, PackagedContentThatCannotBeReadIsNeitherSavedNorWritten) {
    std::unique_ptr<TempState> own;
    fresh(own);
    std::string configuration;
    for (int i = 0; configuration.size() < 64 * 1024; ++i) configuration += "setting" + std::to_string(i * 7919) + "\n";
    pkgwriter::PackageLayout layout;
    // First in the package: the fault flips a byte of the first payload.
    layout.blob1.files.push_back(package_test::file("conf", text(configuration)));
    layout.blob1.files.push_back(package_test::file("install.xml", text(description(sandbox, fileSets, installationExtra))));
    layout.blob1.files.push_back(package_test::file("tool", text(kScript)));
    layout.fault = pkgwriter::Fault::CorruptPayload;
    const std::string path = own->root() + "/setup.bin";
    ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
    TestWini wini;
    ErrorChain err;
    ASSERT_FALSE(wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
    ASSERT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
    ASSERT_EQ(wini.initialize(nullptr), 0);
    RecordingUI ui;
    wini.install(&ui);
    const std::string conf = at("app/etc/conf.txt");
    int failures = 0;
    for (const std::string& line : runLines(ui, wini)) {
        EXPECT_NE(line, "Back up " + conf) << "saved under the checksum of content that was never read whole";
        if (line.rfind("FAILED to overwrite " + conf + ": its packaged content could not be read: ", 0) == 0) ++failures;
        EXPECT_FALSE(lacksReason(line)) << line;
    }
    EXPECT_GE(failures, 1) << logText(wini);
    EXPECT_EQ(readText(conf), "old configuration");
}

}  // namespace
