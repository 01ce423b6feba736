// The install run against a real package in a sandbox: files with their
// digests and modes, the action log's records, the backup of replaced
// files, post-installation, files from aliases, each kind of action end to
// end, and the uninstallation of what the run logged.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

// Every file lands with its packaged bytes; a script gets its execute bits
// without being marked, a marked program gets them too, plain files do not;
// the log holds DIR and FILE records in order and the run's variables.
TEST_F(InstallRunTest, FilesLandWithTheirContentModesAndRecords) {
    TestWini wini;
    open(wini,
         "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
         "<FN Alias=\"prog\" Dest=\"@/app\\bin\" Executable=\"1\">prog</FN>"
         "<FN Alias=\"readme\" Dest=\"@/app/doc//en\" Log=\"Uninstall;Cleanup\">readme.txt</FN>"
         "<FN Alias=\"skipped\" Dest=\"@/app\" Condition=\"1 == 0\">skipped.txt</FN>",
         {package_test::file("tool", text(kScript)), package_test::file("prog", text("binary")),
          package_test::file("readme", text("read me")), package_test::file("skipped", text("s"))});
    RecordingUI ui;
    ASSERT_EQ(wini.install(&ui), 0) << logText(wini);

    EXPECT_EQ(md5Hex(readText(at("app/bin/tool"))), md5Hex(kScript));
    EXPECT_EQ(readText(at("app/doc/en/readme.txt")), "read me");
    EXPECT_FALSE(fs::exists(at("app/skipped.txt")));
    struct stat st{};
    ASSERT_EQ(::stat(at("app/bin/tool").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0111u & ((st.st_mode & 0444) >> 2)) << "a script is made runnable";
    ASSERT_EQ(::stat(at("app/bin/prog").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0100, 0u) << "Executable is applied";
    ASSERT_EQ(::stat(at("app/doc/en/readme.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);

    const std::string log = readText(at("app/uninstall/install.log"));
    const std::string expectedStart =
        at("app/uninstall/install.xml") + "\r\n" + at("app/uninstall/backup.bin") + "\r\nNUMVARS\t";
    EXPECT_EQ(log.substr(0, expectedStart.size()), expectedStart);
    // The log's own folders are made (and recorded) first; the file table is
    // walked from the description's last file to its first.
    for (const std::string& record :
         {"DIR\t2\t" + at("app/uninstall/"), "DIR\t2\t" + at("app/doc/en/"),
          "FILE\tCREATE\t" + at("app/doc/en/readme.txt"), "FILE\tCREATE\t" + at("app/bin/tool"),
          "FILE\tCREATE\t" + at("app/uninstall/install.xml")}) {
        EXPECT_NE(log.find(record + "\r\n"), std::string::npos) << record << "\n" << log;
    }
    EXPECT_EQ(log.find("skipped"), std::string::npos);
    EXPECT_TRUE(fs::exists(at("app/uninstall/backup.bin")));
    // Nothing of the run's temporary files stays beside the results.
    EXPECT_EQ(std::count_if(fs::directory_iterator(at("app/uninstall")), fs::directory_iterator(),
                            [](const auto&) { return true; }),
              3);
    EXPECT_TRUE(hasDetail(ui, "Create " + at("app/bin/tool")));

    // The uninstallation removes all of it and leaves the sandbox empty.
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(snapshot(sandbox), (std::map<std::string, std::string>{})) << "everything logged is gone";
}

// Installing over an older version with BackupExisting, then uninstalling:
// the sandbox is byte-identical to the state before the install. An
// identical file is neither backed up nor rewritten.
TEST_F(InstallRunTest, OverwriteWithBackupThenUninstallRestoresTheOldFiles) {
    fs::create_directories(at("app/etc"));
    std::FILE* f = std::fopen(at("app/etc/conf.txt").c_str(), "wb");
    std::fputs("old configuration", f);
    std::fclose(f);
    f = std::fopen(at("app/etc/same.txt").c_str(), "wb");
    std::fputs("same", f);
    std::fclose(f);
    ::chmod(at("app/etc/conf.txt").c_str(), 0640);
    const auto before = snapshot(sandbox);

    TestWini wini;
    open(wini,
         "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN>"
         "<FN Alias=\"same\" Dest=\"@/app/etc\" BackupExisting=\"1\">same.txt</FN>",
         {package_test::file("conf", text("new configuration")), package_test::file("same", text("same"))});
    RecordingUI ui;
    ASSERT_EQ(wini.install(&ui), 0) << logText(wini);
    EXPECT_EQ(readText(at("app/etc/conf.txt")), "new configuration");
    struct stat st{};
    ASSERT_EQ(::stat(at("app/etc/conf.txt").c_str(), &st), 0);
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow);
    EXPECT_EQ(st.st_mode & 07777, 0644u & ~unsigned(umaskNow))
        << "a replaced file is a new one with the package's mode, not the mode of what it replaced";
    EXPECT_TRUE(hasDetail(ui, "Back up " + at("app/etc/conf.txt")));
    EXPECT_FALSE(hasDetail(ui, "Back up " + at("app/etc/same.txt")));
    EXPECT_TRUE(hasDetail(ui, "Overwrite " + at("app/etc/conf.txt")));
    EXPECT_TRUE(hasDetail(ui, "Create " + at("app/etc/same.txt")));
    const std::string log = readText(at("app/uninstall/install.log"));
    EXPECT_NE(log.find("FILE\tOVER\t" + at("app/etc/conf.txt") + "\r\n"), std::string::npos) << log;

    EXPECT_EQ(uninstall(), 0);
    auto after = snapshot(sandbox);
    // "same.txt" was identical and logged OVER without a backup record: the
    // uninstallation deletes it, as it deletes what the product installed.
    auto expected = before;
    expected.erase(at("app/etc/same.txt"));
    EXPECT_EQ(after, expected);
}

// Failures of single entries never stop the run: a missing alias fails it
// (OkIfMissing does not), a destination left with an unexpanded variable or
// a relative one is refused; the rest is installed and the result is -1.
TEST_F(InstallRunTest, FailedEntriesAreReportedAndTheRestInstalled) {
    TestWini wini;
    open(wini,
         "<FN Alias=\"missing\" Dest=\"@/app\">missing.txt</FN>"
         "<FN Alias=\"optional\" Dest=\"@/app\" OkIfMissing=\"1\">optional.txt</FN>"
         "<FN Alias=\"good\" Dest=\"@/app\">good.txt</FN>"
         "<FN Alias=\"good\" Dest=\"@/app\" Log=\"None\">unlogged.txt</FN>"
         "<FN Alias=\"good\" Dest=\"[UNDEFINED_FOLDER]/x\">bad.txt</FN>"
         "<FN Alias=\"good\" Dest=\"relative/folder\">rel.txt</FN>",
         {package_test::file("good", text("good"))});
    RecordingUI ui;
    EXPECT_EQ(wini.install(&ui), -1);
    EXPECT_EQ(readText(at("app/good.txt")), "good");
    EXPECT_TRUE(wini.console.contains("ERROR: File missing from the compressed cabinet! (alias: missing"))
        << logText(wini);
    EXPECT_FALSE(wini.console.contains("alias: optional"));
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_FALSE(fs::exists("[UNDEFINED_FOLDER]"));
    EXPECT_TRUE(wini.console.contains("WARNING: An error ocurred during installation"));
    const std::string log = readText(at("app/uninstall/install.log"));
    EXPECT_NE(log.find("FILE\tCREATE\t" + at("app/good.txt")), std::string::npos) << "a failed run still leaves its log";
    EXPECT_EQ(readText(at("app/unlogged.txt")), "good");
    EXPECT_EQ(log.find("unlogged"), std::string::npos) << "Log=\"None\" writes no record";
}

// An entry the package may lack and does lack writes nothing and is
// recorded nowhere: a file the user puts at its name later is the user's,
// and the uninstallation leaves it.
TEST_F(InstallRunTest, AnOptionalEntryThePackageLacksGetsNoRecord) {
    // A folder that was there: the uninstallation leaves it, with what the
    // user put into it.
    fs::create_directories(at("etc"));
    {
        TestWini wini;
        open(wini,
             "<FN Alias=\"optional\" Dest=\"@/etc\" OkIfMissing=\"1\">optional.conf</FN>"
             "<FN Alias=\"good\" Dest=\"@/etc\">good.conf</FN>",
             {package_test::file("good", text("good"))});
        ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
        wini.postInstall(nullptr);
    }
    EXPECT_FALSE(fs::exists(at("etc/optional.conf")));
    const std::string log = readText(at("app/uninstall/install.log"));
    EXPECT_EQ(log.find("optional.conf"), std::string::npos) << log;
    EXPECT_NE(log.find("FILE\tCREATE\t" + at("etc/good.conf")), std::string::npos) << log;
    std::ofstream(at("etc/optional.conf"), std::ios::binary) << "the user's own";
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(readText(at("etc/optional.conf")), "the user's own");
    EXPECT_FALSE(fs::exists(at("etc/good.conf")));
}

// The action log is never lost: when it cannot be put at its path, the run
// fails and the old log stays.
TEST_F(InstallRunTest, AnActionLogThatCannotBeSavedFailsTheRun) {
    fs::create_directories(at("app/uninstall/install.log"));  // a folder in the way
    TestWini wini;
    open(wini, "", {});
    EXPECT_EQ(wini.install(nullptr), -1);
    EXPECT_TRUE(wini.console.contains("ERROR: Could not save the action log")) << logText(wini);
    EXPECT_TRUE(fs::is_directory(at("app/uninstall/install.log")));
}

// Variables are expanded in small files only.
TEST_F(InstallRunTest, ExpandVarsInFileBelowTheLimit) {
    TestWini wini;
    std::string big(8192, 'x');
    big += "[PRODUCT_NAME]";
    open(wini,
         "<FN Alias=\"small\" Dest=\"@/app\" ExpandVarsInFile=\"1\">small.txt</FN>"
         "<FN Alias=\"big\" Dest=\"@/app\" ExpandVarsInFile=\"1\">big.txt</FN>",
         {package_test::file("small", text("name=[PRODUCT_NAME];[UNDEFINED]")),
          package_test::file("big", text(big))});
    wini.variables.setValue("PRODUCT_NAME", "Demo");
    ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
    EXPECT_EQ(readText(at("app/small.txt")), "name=Demo;[UNDEFINED]");
    EXPECT_EQ(readText(at("app/big.txt")), big);
}

// An embedded installation is installed whole by its host: its files, its
// own action log; an unknown alias is an error naming it.
TEST_F(InstallRunTest, EmbeddedInstallationIsInstalledWithItsOwnLog) {
    const std::string childRoot = sandbox + "/child";
    pkgwriter::PackageLayout child;
    child.blob1.files.push_back(package_test::file(
        "install.xml", text(description(childRoot, "<FN Alias=\"lib\" Dest=\"@/lib\">lib.txt</FN>"))));
    child.blob1.files.push_back(package_test::file("lib", text("library")));
    const std::string hostXml =
        "<NordaGroupInstallation><ProductDesc><Fullname>Host</Fullname></ProductDesc><DefValues/><Dialogs/>"
        "<InstallationBinary Alias=\"sub\">sub.exe</InstallationBinary></NordaGroupInstallation>";
    pkgwriter::PackageLayout host;
    host.blob1.files.push_back(package_test::file("install.xml", text(hostXml)));
    host.installations = {{"sub", package_test::build(child)}};
    const std::string path = state.root() + "/host.bin";
    ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(host), 0));
    TestWini wini;
    ErrorChain err;
    ASSERT_FALSE(wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
    ASSERT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
    ASSERT_EQ(wini.initialize(nullptr), 0);
    wini.initEmbeddedInstallations(err);
    ASSERT_FALSE(err) << err.toString().c_str();
    // The child's console installation leaves its answer file in its
    // installer's folder: the sandbox's, not the test program's.
    for (Installer* embedded : wini.embeddedInstallers) embedded->setInstallerDirectory((state.root() + "/").c_str());

    wini.installEmbedded(err, "nothing", nullptr);
    EXPECT_NE(std::string(err.toString().c_str()).find("Could not find embedded installer with alias \"nothing\""),
              std::string::npos);
    wini.installEmbedded(err, "sub", nullptr);
    EXPECT_FALSE(err) << err.toString().c_str();
    EXPECT_EQ(readText(childRoot + "/lib/lib.txt"), "library");
    EXPECT_NE(readText(childRoot + "/app/uninstall/install.log").find("FILE\tCREATE\t" + childRoot + "/lib/lib.txt"),
              std::string::npos);
}

// forceDeleteFile refuses destructive paths and files that are no program.
TEST_F(InstallRunTest, ForceDeleteRefusesWhatIsNoProgramOrNoSafePath) {
    TestWini wini;
    std::FILE* f = std::fopen(at("plain.txt").c_str(), "wb");
    std::fputs("x", f);
    std::fclose(f);
    f = std::fopen(at("prog").c_str(), "wb");
    std::fputs("x", f);
    std::fclose(f);
    ::chmod(at("prog").c_str(), 0755);
    EXPECT_FALSE(wini.forceDeleteFile(nullptr, at("plain.txt").c_str(), 200));
    EXPECT_TRUE(fs::exists(at("plain.txt")));
    for (const char* path : {"", "/", "relative.exe", "/opt/[DIR]/a.exe"}) {
        EXPECT_FALSE(wini.forceDeleteFile(nullptr, path, 200)) << path;
    }
    EXPECT_TRUE(wini.forceDeleteFile(nullptr, at("prog").c_str(), 200));
    EXPECT_FALSE(fs::exists(at("prog")));
}


// The post-installation step writes the answer file of a console run once,
// in the installer's folder; graphical runs, runs from an answer file and
// a CreateConfigFile that is not true write none.
TEST_F(InstallRunTest, PostInstallWritesTheAnswerFileOfAConsoleRunOnce) {
    struct Case {
        const char* name;
        int graphical;
        const char* configFile;
        const char* createSetting;  // null: no GlobalSettings element
        bool written;
    } cases[] = {
        {"console", 0, nullptr, nullptr, true},
        {"graphical", 1, nullptr, nullptr, false},
        {"from an answer file", 0, "/answers.xml", nullptr, false},
        {"setting false", 0, nullptr, "1 == 0", false},
        {"setting broken", 0, nullptr, "((", false},
        {"setting true", 0, nullptr, "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installationExtra = c.createSetting ? std::string("<GlobalSettings><CreateConfigFile>") + c.createSetting +
                                                  "</CreateConfigFile></GlobalSettings>"
                                            : "";
        TestWini wini;
        open(wini, "", {});
        const std::string folder = sandbox + "/setup/";
        fs::create_directories(folder);
        fs::remove(folder + "config.xml");
        wini.setInstallerDirectory(folder.c_str());
        wini.setGraphical(c.graphical);
        if (c.configFile) wini.setConfigFilePath(c.configFile);
        RecordingUI ui;
        EXPECT_EQ(wini.postInstall(&ui), 0);
        EXPECT_EQ(fs::exists(folder + "config.xml"), c.written);
        if (c.written) {
            EXPECT_NE(readText(folder + "config.xml").find("<Value Name=\"EDITION\" DataType=\"value\">demo</Value>"),
                      std::string::npos);
            EXPECT_TRUE(hasDetail(ui, " -configFile=\"" + folder + "config.xml\""));
            fs::remove(folder + "config.xml");
            EXPECT_EQ(wini.postInstall(&ui), 0);
            EXPECT_FALSE(fs::exists(folder + "config.xml")) << "the step runs once";
        }
    }
}


// An answer file that cannot be written says why after its line (here a
// folder stands at its name).
TEST_F(InstallRunTest, AnAnswerFileThatCannotBeWrittenSaysWhy) {
    TestWini wini;
    open(wini, "", {});
    const std::string folder = sandbox + "/setup/";
    fs::create_directories(folder + "config.xml");
    wini.setInstallerDirectory(folder.c_str());
    RecordingUI ui;
    EXPECT_EQ(wini.postInstall(&ui), 0);
    const std::string start = "The installer could not create configuration file!: ";
    const auto& details = ui.journal->details;
    const auto line = std::find_if(details.begin(), details.end(),
                                   [&](const std::string& d) { return d.rfind(start, 0) == 0; });
    ASSERT_NE(line, details.end()) << "no line with a reason among " << details.size() << " details";
    EXPECT_GT(line->size(), start.size()) << *line;
    EXPECT_TRUE(fs::is_directory(folder + "config.xml"));
}

// The CreateFile action's file: written under its packaged name into an
// existing folder with the given mode; the folder is never created, and
// missing arguments, a missing alias or an unsafe folder are errors.
TEST_F(InstallRunTest, FileFromAliasIsWrittenWithItsModeIntoAnExistingFolder) {
    TestWini wini;
    open(wini, "",
         {package_test::file("tools/setup.exe", text("#!/bin/sh\n")), package_test::file("conf", text("[EDITION]"))});
    fs::create_directories(at("dest"));
    RefString path;
    wini.writeFileFromAlias(path, "tools/setup.exe", at("dest").c_str(), false, true, 0640);
    EXPECT_STREQ(path.c_str(), at("dest/setup").c_str());
    struct stat st{};
    ASSERT_EQ(::stat(at("dest/setup").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u) << "the mode, and execute bits for a script";
    wini.writeFileFromAlias(path, "conf", (at("dest") + "/").c_str(), true, false, 0600);
    EXPECT_EQ(readText(at("dest/conf")), "demo");

    struct Case {
        const char* alias;
        std::string folder;
        const char* message;
    } cases[] = {
        {"", at("dest"), "Alias and/or destingation are not specified"},
        {"conf", "", "Alias and/or destingation are not specified"},
        {"nothing", at("dest"), "Could not decompress alias: nothing"},
        {"conf", at("missing"), "Destination directory does NOT exist"},
        {"conf", "relative", "Destination directory does NOT exist"},
        {"conf", "/opt/[DIR]", "Destination directory does NOT exist"},
    };
    for (const Case& c : cases) {
        try {
            wini.writeFileFromAlias(path, c.alias, c.folder.c_str(), false, false, -1);
            ADD_FAILURE() << c.alias << " " << c.folder;
        } catch (const GenericError& error) {
            EXPECT_NE(std::string(error.message()).find(c.message), std::string::npos) << error.message();
        }
    }
    EXPECT_FALSE(fs::exists(at("missing")));
}

// One small package per kind of action, installed by the real install run
// and uninstalled from its action log: the packaged file lands with its
// digest, the kind's effect shows in its store (read through the platform,
// not through the installer), the action log holds the kind's record, and
// the uninstallation leaves the sandbox and the store as they were.
TEST_F(InstallRunTest, EachKindOfActionIsInstalledAndUninstalledEndToEnd) {
    const std::string ran = state.root() + "/ran.txt";
    struct Case {
        const char* kind;
        std::string extra;                   // the action, in <Installation>
        std::function<std::string()> store;  // the kind's store as text
        std::string installed;               // the store after the run ("" for the sandbox file below)
        const char* record;                  // a text of the action log's record
        const char* file = nullptr;          // a sandbox file the action writes or changes
        std::string fileBefore = {};           // its content before the run ("" for none)
        std::string fileAfter = {};            // and after
    };
    const std::string modification = "1\nkeep\n1\nadded\n";
    // An INI file the installation creates goes at the uninstallation (its
    // entry, then the file left empty, then its folder); one that was there
    // before is left as it was.
    const Case cases[] = {
        {"files", "", [&] { return std::string(); }, "", "FILE"},
        {"registry value",
         "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\EndToEnd\" "
         "Value=\"Version\">1.2</AddValue></Registry></AdditionalInstall>",
         [] { return registryValue("Software\\Norda\\EndToEnd", "Version"); }, "1.2", "EndToEnd"},
        {"environment", "<Environment><Replace VarName=\"NORDA_E2E_HOME\">/opt/e2e</Replace></Environment>",
         [] { return machineEnvironment("NORDA_E2E_HOME"); }, "/opt/e2e", "NORDA_E2E_HOME"},
        {"ini entry",
         "<IniFiles><Add FileName=\"@/app/etc/e2e.ini\" Section=\"Paths\" Key=\"home\">/opt/e2e</Add></IniFiles>",
         [] { return std::string(); }, "", "e2e.ini", "app/etc/e2e.ini", "", "[Paths]\nhome=/opt/e2e\n"},
        {"ini entry in an existing file",
         "<IniFiles><Add FileName=\"@/app/etc/old.ini\" Section=\"Paths\" Key=\"home\">/opt/e2e</Add></IniFiles>",
         [] { return std::string(); }, "", "old.ini", "app/etc/old.ini", "; kept\n[Other]\nx=1\n",
         "; kept\n[Other]\nx=1\n[Paths]\nhome=/opt/e2e\n"},
        {"shortcut",
         "<Shortcuts><Add Type=\"File\" Dest=\"@/menu\" Target=\"@/app/bin/tool\" Description=\"Tool\">Tool.lnk</Add>"
         "</Shortcuts>",
         shortcutList, "@/menu/Tool.desktop -> @/app/bin/tool;", "Tool.desktop"},
        {"firewall rule", "<Firewall><Port Port=\"8766\" Protocol=\"TCP\">Norda E2E</Port></Firewall>", firewallPorts,
         "8766/6 Norda E2E;", "8766"},
        {"program run",
         "<AdditionalInstall><RunProgram Wait=\"1\" Arguments=\"" + ran + "\">@/app/bin/tool</RunProgram>"
         "</AdditionalInstall>",
         [&] { return fs::exists(ran) ? readText(ran) : "<none>"; }, "tool\n", "FILE"},
        {"file modification",
         "<ModifyFiles><File Path=\"@/app/etc/target.conf\" Command=\"AddAfter\">@/app/etc/mod.txt</File>"
         "</ModifyFiles>",
         [] { return std::string(); }, "", "target.conf", "app/etc/target.conf", "first\nkeep\nlast\n",
         "first\nkeep\nadded\nlast\n"},
    };
    const std::string fileSets = "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
                                 "<FN Alias=\"mod\" Dest=\"@/app/etc\">mod.txt</FN>";
    const std::string script = "#!/bin/sh\nif [ -n \"$1\" ]; then echo tool > \"$1\"; fi\n";
    const std::vector<pkgwriter::PackageFile> files = {package_test::file("tool", text(script)),
                                                    package_test::file("mod", text(modification))};
    auto sandboxed = [&](std::string s) {
        for (size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + sandbox.size()))
            s.replace(at, 1, sandbox);
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        fs::remove(ran, ec);
        fs::create_directories(sandbox);
        if (c.file && !c.fileBefore.empty()) {
            fs::create_directories(fs::path(at(c.file)).parent_path());
            std::FILE* f = std::fopen(at(c.file).c_str(), "wb");
            std::fputs(c.fileBefore.c_str(), f);
            std::fclose(f);
        }
        const auto before = snapshot(sandbox);
        const std::string storeBefore = c.store();
        installationExtra = sandboxed(c.extra);
        {
            TestWini wini;
            open(wini, fileSets, files);
            ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
        }
        EXPECT_EQ(md5Hex(readText(at("app/bin/tool"))), md5Hex(script));
        EXPECT_EQ(md5Hex(readText(at("app/etc/mod.txt"))), md5Hex(modification));
        if (c.file) {
            EXPECT_EQ(readText(at(c.file)), c.fileAfter);
        }
        EXPECT_EQ(c.store(), sandboxed(c.installed));
        const std::string log = readText(at("app/uninstall/install.log"));
        EXPECT_NE(log.find(c.record), std::string::npos) << log;

        EXPECT_EQ(uninstall(), 0) << log;
        EXPECT_EQ(snapshot(sandbox), before);
        if (std::string(c.kind) != "program run") {
            EXPECT_EQ(c.store(), storeBefore);
        }
    }
}

}  // namespace
