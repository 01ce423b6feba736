// Failures during the install run: each file write, rename, registry write
// and process start failed in turn (the platform's fault seam), and what
// of the additional installations fails the run. The failed run reports
// the failure, and its revert leaves the files and every store as before.
#include <gtest/gtest.h>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

// Every file write and rename of an install run over an older version is
// failed in turn: the run reports the failure (or a fallback absorbs it),
// and its revert (the uninstallation of what its action log holds, the
// replaced files back from its backup) leaves the sandbox as it was before
// the run.
TEST_F(InstallRunTest, EveryFailedStepIsRevertedToTheStateBefore) {
    const std::string fileSets =
        "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN>"
        "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
        "<FN Alias=\"doc\" Dest=\"@/app/doc\">readme.txt</FN>";
    const std::vector<pkgwriter::PackageFile> files = {package_test::file("conf", text("new configuration")),
                                                    package_test::file("tool", text(kScript)),
                                                    package_test::file("doc", text("read me"))};
    auto prepare = [&] {
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        fs::create_directories(at("app/etc"));
        std::FILE* f = std::fopen(at("app/etc/conf.txt").c_str(), "wb");
        std::fputs("old configuration", f);
        std::fclose(f);
    };

    prepare();
    const auto before = snapshot(sandbox);
    std::int64_t total = 0;
    {
        TestWini wini;
        open(wini, fileSets, files);
        platform::faults::ScopedFault counting(platform::faults::FileWrite | platform::faults::Rename, 0);
        ASSERT_EQ(wini.install(nullptr), 0);
        total = platform::faults::counted();
        platform::faults::disarm();
        EXPECT_EQ(readText(at("app/etc/conf.txt")), "new configuration");
        // A successful run reverted gives the old version back as well.
        EXPECT_EQ(wini.revertInstallation(nullptr), 0);
        EXPECT_EQ(snapshot(sandbox), before);
    }
    ASSERT_GT(total, 6);

    for (std::int64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(total));
        prepare();
        TestWini wini;
        open(wini, fileSets, files);
        int result = 0;
        {
            platform::faults::ScopedFault fault(platform::faults::FileWrite | platform::faults::Rename, n);
            result = wini.install(nullptr);
            EXPECT_TRUE(platform::faults::fired());
        }
        // A failure that a fallback absorbed (the action log copied when its
        // rename failed) may leave a successful run; any other is reported.
        if (result != 0) {
            EXPECT_EQ(result, -1);
        }
        // The revert the dialogs offer after a failed run: the same
        // installer uninstalls what its action log holds.
        wini.revertInstallation(nullptr);
        EXPECT_EQ(snapshot(sandbox), before) << logText(wini);
    }
}


// The same with an environment step: every file write, rename and registry
// write failed in turn, then reverted, leaves the files and the machine's
// environment as before.
TEST_F(InstallRunTest, EveryFailedStepWithAStoreChangeIsReverted) {
    installationExtra = "<Environment><Replace VarName=\"NORDA_FAULT_HOME\">/opt/fault</Replace></Environment>";
    const std::string fileSets = "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>";
    const std::vector<pkgwriter::PackageFile> files = {package_test::file("tool", text(kScript))};
    const unsigned kinds = platform::faults::FileWrite | platform::faults::Rename | platform::faults::RegistryWrite;
    std::int64_t total = 0;
    {
        TestWini wini;
        open(wini, fileSets, files);
        platform::faults::ScopedFault counting(kinds, 0);
        ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
        total = platform::faults::counted();
        platform::faults::disarm();
        EXPECT_EQ(machineEnvironment("NORDA_FAULT_HOME"), "/opt/fault");
        EXPECT_EQ(wini.revertInstallation(nullptr), 0);
    }
    EXPECT_EQ(machineEnvironment("NORDA_FAULT_HOME"), "<none>");
    const auto before = snapshot(sandbox);
    for (std::int64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(total));
        TestWini wini;
        open(wini, fileSets, files);
        {
            platform::faults::ScopedFault fault(kinds, n);
            wini.install(nullptr);
        }
        wini.revertInstallation(nullptr);
        EXPECT_EQ(snapshot(sandbox), before) << logText(wini);
        EXPECT_EQ(machineEnvironment("NORDA_FAULT_HOME"), "<none>");
    }
}


// A run whose additional-installation step runs the installed tool twice:
// every process start of the run failed in turn, then reverted, leaves the
// files and the machine's environment as before, and the failed start fails
// the run and is reported in the installer's log with the code the start
// failed with.
TEST_F(InstallRunTest, EveryFailedProcessStartIsReportedAndReverted) {
    installationExtra =
        "<Environment><Replace VarName=\"NORDA_START_HOME\">/opt/start</Replace></Environment>"
        "<AdditionalInstall><RunProgram Wait=\"1\" ResultVariable=\"FIRST\">@/app/bin/tool</RunProgram>"
        "<RunProgram Wait=\"1\" ResultVariable=\"SECOND\">@/app/bin/tool</RunProgram></AdditionalInstall>";
    const std::string fileSets = "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>";
    const std::vector<pkgwriter::PackageFile> files = {package_test::file("tool", text(kScript))};
    std::int64_t total = 0;
    {
        TestWini wini;
        open(wini, fileSets, files);
        platform::faults::ScopedFault counting(platform::faults::ProcessStart, 0);
        ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
        total = platform::faults::counted();
        platform::faults::disarm();
        EXPECT_EQ(logText(wini).find("RunProgram was NOT started"), std::string::npos) << logText(wini);
        EXPECT_EQ(machineEnvironment("NORDA_START_HOME"), "/opt/start");
        EXPECT_EQ(wini.revertInstallation(nullptr), 0);
    }
    EXPECT_EQ(machineEnvironment("NORDA_START_HOME"), "<none>");
    ASSERT_GE(total, 2) << "both programs are started";
    const auto before = snapshot(sandbox);
    for (std::int64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE("failing start " + std::to_string(n) + " of " + std::to_string(total));
        TestWini wini;
        open(wini, fileSets, files);
        {
            platform::faults::ScopedFault fault(platform::faults::ProcessStart, n);
            EXPECT_EQ(wini.install(nullptr), -1) << "a program that cannot start fails the run";
            EXPECT_TRUE(platform::faults::fired());
        }
        EXPECT_NE(logText(wini).find("ERROR: RunProgram was NOT started"), std::string::npos) << logText(wini);
        wini.revertInstallation(nullptr);
        EXPECT_EQ(snapshot(sandbox), before) << logText(wini);
        EXPECT_EQ(machineEnvironment("NORDA_START_HOME"), "<none>");
    }
}


// Everything of the stores a run changes, as text.
std::string storesText() {
    return "env=" + machineEnvironment("NORDA_ALL_HOME") + "\nreg=" + registryValue("Software\\Norda\\AllKinds", "V") +
           "\nshortcuts=" + shortcutList() + "\nfirewall=" + firewallPorts() + "\n";
}

// The sandbox without the installation's own bookkeeping (action log,
// backup, saved description), whose texts depend on the run.
std::map<std::string, std::string> payload(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& [path, content] : snapshot(root))
        if (path.find("/app/uninstall") == std::string::npos) out[path] = content;
    return out;
}

// A run over an older version with every kind of change (files with a
// backup, environment, INI entries in a new and in an existing file,
// shortcut, firewall rule, registry value, two programs, one of them
// asynchronous). For each kind of operation (file write, rename, registry
// write, process start) and every N up to the run's number of them, the
// Nth fails: the run either reports the failure (-1 and InstallError set),
// or a fallback absorbed it and the whole installation is in place; a
// program that cannot be started is always reported. The revert then
// leaves the files and every store as before the run.
TEST_F(InstallRunTest, EveryFailedOperationOfAFullRunIsReportedAndReverted) {
    installationExtra =
        "<Environment><Replace VarName=\"NORDA_ALL_HOME\">/opt/all</Replace></Environment>"
        "<IniFiles><Add FileName=\"@/app/etc/new.ini\" Section=\"Paths\" Key=\"home\">/opt/all</Add>"
        "<Add FileName=\"@/app/etc/old.ini\" Section=\"Paths\" Key=\"home\">/opt/all</Add></IniFiles>"
        "<Shortcuts><Add Type=\"File\" Dest=\"@/menu\" Target=\"@/app/bin/tool\" Description=\"Tool\">Tool.lnk</Add>"
        "</Shortcuts><Firewall><Port Port=\"8767\" Protocol=\"TCP\">Norda All</Port></Firewall>"
        "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\AllKinds\" "
        "Value=\"V\">1</AddValue></Registry>"
        "<RunProgram Wait=\"1\">@/app/bin/tool</RunProgram>"
        "<RunProgram Asynchronous=\"1\">@/app/bin/tool</RunProgram></AdditionalInstall>"
        "<InstallerControlVariables><InstallError>INSTALL_ERROR</InstallError></InstallerControlVariables>";
    const std::string fileSets =
        "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN>"
        "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>";
    const std::vector<pkgwriter::PackageFile> files = {package_test::file("conf", text("new configuration")),
                                                    package_test::file("tool", text(kScript))};
    auto prepare = [&] {
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        fs::create_directories(at("app/etc"));
        for (const auto& [name, content] : {std::pair<const char*, const char*>{"app/etc/conf.txt", "old configuration"},
                                            {"app/etc/old.ini", "; kept\n[Other]\nx=1\n"}}) {
            std::FILE* f = std::fopen(at(name).c_str(), "wb");
            std::fputs(content, f);
            std::fclose(f);
        }
    };
    auto installError = [](TestWini& wini) {
        char value[16] = {};
        wini.variables.getValue("INSTALL_ERROR", value, sizeof value);
        return std::string(value);
    };

    prepare();
    const auto before = snapshot(sandbox);
    const std::string storesBefore = storesText();
    std::map<std::string, std::string> installed;
    std::string storesInstalled;
    struct Kind {
        const char* name;
        unsigned kind;
        std::int64_t total = 0;
    } kinds[] = {{"file write", platform::faults::FileWrite},
                 {"rename", platform::faults::Rename},
                 {"registry write", platform::faults::RegistryWrite},
                 {"process start", platform::faults::ProcessStart}};
    for (Kind& kind : kinds) {
        TestWini wini;
        open(wini, fileSets, files);
        {
            platform::faults::ScopedFault counting(kind.kind, 0);
            ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
            kind.total = platform::faults::counted();
        }
        // The asynchronous program has ended before the run does.
        installed = payload(sandbox);
        storesInstalled = storesText();
        EXPECT_EQ(wini.revertInstallation(nullptr), 0) << logText(wini);
        EXPECT_EQ(snapshot(sandbox), before);
        EXPECT_EQ(storesText(), storesBefore);
        ASSERT_GT(kind.total, 0) << kind.name;
    }
    EXPECT_EQ(kinds[3].total, 2) << "both programs are started";
    EXPECT_NE(storesInstalled, storesBefore);

    for (const Kind& kind : kinds) {
        for (std::int64_t n = 1; n <= kind.total; ++n) {
            SCOPED_TRACE(std::string("failing ") + kind.name + " " + std::to_string(n) + " of " +
                         std::to_string(kind.total));
            prepare();
            TestWini wini;
            open(wini, fileSets, files);
            int result = 0;
            {
                platform::faults::ScopedFault fault(kind.kind, n);
                result = wini.install(nullptr);
                EXPECT_TRUE(platform::faults::fired());
            }
            if (result == 0) {
                EXPECT_NE(kind.kind, unsigned(platform::faults::ProcessStart)) << logText(wini);
                EXPECT_EQ(payload(sandbox), installed) << logText(wini);
                EXPECT_EQ(storesText(), storesInstalled);
            } else {
                EXPECT_EQ(result, -1);
                EXPECT_EQ(installError(wini), "1") << logText(wini);
            }
            wini.revertInstallation(nullptr);
            EXPECT_EQ(snapshot(sandbox), before) << logText(wini);
            EXPECT_EQ(storesText(), storesBefore) << logText(wini);
        }
    }
}


// Every folder a run makes failed in turn: the files of a folder that could
// not be made are not written and each says why, the run fails, and its
// revert leaves the sandbox as it was.
TEST_F(InstallRunTest, EveryFolderThatCannotBeMadeFailsItsFilesWithTheReason) {
    const std::string fileSets = "<FN Alias=\"tool\" Dest=\"@/app/bin/deep\">tool</FN>"
                                 "<FN Alias=\"doc\" Dest=\"@/app/doc\">readme.txt</FN>";
    const std::vector<pkgwriter::PackageFile> files = {package_test::file("tool", text(kScript)),
                                                    package_test::file("doc", text("read me"))};
    const std::vector<std::string> installed = {at("app/bin/deep/tool"), at("app/doc/readme.txt")};
    const auto before = snapshot(sandbox);
    std::int64_t total = 0;
    // Counted on the second run: the first also makes the state's folders
    // that outlive a revert.
    for (int run = 0; run < 2; ++run) {
        TestWini wini;
        open(wini, fileSets, files);
        platform::faults::ScopedFault counting(platform::faults::DirectoryCreate, 0);
        ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
        total = platform::faults::counted();
        platform::faults::disarm();
        EXPECT_EQ(wini.revertInstallation(nullptr), 0);
        EXPECT_EQ(snapshot(sandbox), before);
    }
    int ofFiles = 0;
    for (std::int64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE("failing folder " + std::to_string(n) + " of " + std::to_string(total));
        TestWini wini;
        open(wini, fileSets, files);
        RecordingUI ui;
        int result = 0;
        {
            platform::faults::ScopedFault fault(platform::faults::DirectoryCreate, n, platform::err::DiskFull);
            result = wini.install(&ui);
            EXPECT_TRUE(platform::faults::fired());
        }
        // A folder of the run's own (the state's, a store's) refuses the
        // run before its files, or is done without; one of the files'
        // fails them.
        if (logText(wini).find("Main installation complete") == std::string::npos) {
            EXPECT_NE(result, 0);
        } else {
            int missing = 0;
            for (const std::string& path : installed) {
                if (fs::exists(path)) continue;
                ++missing;
                const auto& d = ui.journal->details;
                const bool reasoned = std::any_of(d.begin(), d.end(), [&](const std::string& line) {
                    return line.rfind("FAILED to create " + path + ": ", 0) == 0 &&
                           line.find("(112)") != std::string::npos;
                });
                EXPECT_TRUE(reasoned) << path << "\n" << logText(wini);
            }
            if (missing > 0) {
                ++ofFiles;
                EXPECT_EQ(result, -1) << logText(wini);
            }
        }
        wini.revertInstallation(nullptr);
        EXPECT_EQ(snapshot(sandbox), before) << logText(wini);
    }
    EXPECT_GE(ofFiles, 3) << "app/bin, app/bin/deep and app/doc";
}

// What of the additional installations fails the install run: a program
// that cannot be started (also one whose FileName cannot be expanded) and a
// registry value that cannot be written, each with its line in the error
// list; not a waited-for program's exit code (that goes to ResultVariable),
// and not an action marked IgnoreErrors.
TEST_F(InstallRunTest, AdditionalInstallationsThatCannotRunFailTheRun) {
    const std::string fileSets = "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>";
    const std::vector<pkgwriter::PackageFile> files = {package_test::file("tool", text(kScript))};
    struct Case {
        const char* label;
        std::string actions;   // children of <AdditionalInstall>
        int result;
        const char* errorLine;  // the start of a line of the error list, or null
    } cases[] = {
        {"missing program", "<RunProgram Wait=\"1\">@/app/bin/missing</RunProgram>", -1,
         "FAILED to start @/app/bin/missing: "},
        {"missing program, not waited for", "<RunProgram>@/app/bin/missing</RunProgram>", -1,
         "FAILED to start @/app/bin/missing: "},
        {"missing program marked IgnoreErrors", "<RunProgram Wait=\"1\" IgnoreErrors=\"1\">@/app/bin/missing</RunProgram>",
         0, nullptr},
        {"program ending with code 3", "<RunProgram Wait=\"1\" Arguments=\"-c &quot;exit 3&quot;\" "
                                       "ResultVariable=\"CODE\">/bin/sh</RunProgram>",
         0, nullptr},
        {"extended program whose file cannot be expanded",
         "<RunProgramEx Wait=\"1\"><FileName>[UNDEFINED_TOOL]</FileName></RunProgramEx>", -1,
         "FAILED to start RunProgramEx: "},
        {"registry value in no known place",
         "<Registry><AddValue Place=\"HKLM\" Path=\"Software\\Norda\\Nowhere\" Value=\"V\">1</AddValue></Registry>", -1,
         "FAILED to write registry value HKLM\\Software\\Norda\\Nowhere\\V"},
        {"registry value marked IgnoreErrors",
         "<Registry IgnoreErrors=\"\"><AddValue Place=\"HKLM\" Path=\"Software\\Norda\\Nowhere\" Value=\"V\">1</AddValue>"
         "</Registry>",
         0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        fs::create_directories(sandbox);
        installationExtra = "<AdditionalInstall>" + c.actions + "</AdditionalInstall>";
        for (size_t at = installationExtra.find('@'); at != std::string::npos;
             at = installationExtra.find('@', at + sandbox.size()))
            installationExtra.replace(at, 1, sandbox);
        TestWini wini;
        open(wini, fileSets, files);
        RecordingUI ui;
        EXPECT_EQ(wini.install(&ui), c.result) << logText(wini);
        if (c.actions.find("CODE") != std::string::npos) {
            char code[16] = {};
            wini.variables.getValue("CODE", code, sizeof code);
            EXPECT_STREQ(code, "3") << "the program ran and ended with its code";
        }
        std::vector<std::string> lines;
        for (int i = 0; i < wini.errorList->count(); ++i) lines.push_back(wini.errorList->at(i));
        if (c.errorLine) {
            std::string wanted = c.errorLine;
            if (wanted.find('@') != std::string::npos) wanted.replace(wanted.find('@'), 1, sandbox);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.rfind(wanted, 0) == 0; }))
                << wanted << "\n" << logText(wini);
            EXPECT_TRUE(hasDetail(ui, "Error during: Running additional installations"));
        } else {
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
        EXPECT_EQ(uninstall(), 0);
        EXPECT_EQ(snapshot(sandbox), (std::map<std::string, std::string>{}));
    }
}

}  // namespace
