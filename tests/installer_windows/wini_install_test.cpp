// The install run against a real package in a sandbox: files with their
// digests and modes, the action log's records, the backup of replaced
// files, and the uninstallation of what the run logged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/md5.h"
#include "installer/core/backup_file.h"
#include "tests/installer_core/package_test_support.h"
#include "platform/fault_injection.h"
#include "platform/firewall.h"
#include "platform/registry.h"
#include "platform/run_folder.h"
#include "platform/shortcuts.h"
#include "tests/platform/temp_state.h"
#include "wini_support.h"

namespace {

namespace fs = std::filesystem;
using package_test::text;
using wini_test::readText;
using wini_test::TestWini;

const char kScript[] = "#!/bin/sh\necho tool\n";

// A description whose Uninstall paths and file destinations lie under the
// sandbox ("@" in the texts); the description itself is one of the files,
// so that an uninstallation finds it.
std::string description(const std::string& sandbox, const std::string& fileSets,
                        const std::string& installationExtra = "") {
    std::string xml =
        "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname><Title>Demo</Title><MajorVersion>1</MajorVersion>"
        "<MinorVersion>0</MinorVersion></ProductDesc><DefValues><Value Name=\"EDITION\" DataType=\"value\">demo</Value>"
        "</DefValues>"
        "<Installation>" + installationExtra + "<Uninstall><InstallLogFile>@/app/uninstall/install.log</InstallLogFile>"
        "<InstallBackupFile>@/app/uninstall/backup.bin</InstallBackupFile>"
        "<UninstallXmlFile>@/app/uninstall/install.xml</UninstallXmlFile>"
        "<UninstallCmd>@/app/uninstall/installer</UninstallCmd></Uninstall></Installation>"
        "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"@/app/uninstall\">install.xml</FN>" +
        fileSets +
        "</FileSet><UninstallWildcards><Files Dest=\"@/app/uninstall\">*</Files></UninstallWildcards>"
        "<Dialogs/></NordaGroupInstallation>";
    for (size_t at = xml.find('@'); at != std::string::npos; at = xml.find('@', at + sandbox.size()))
        xml.replace(at, 1, sandbox);
    return xml;
}

// A snapshot of a tree: every path with its content (folders as "<dir>").
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        out[entry.path().string()] = entry.is_directory() ? "<dir>" : readText(entry.path().string());
    }
    return out;
}

bool hasDetail(const RecordingUI& ui, const std::string& text) {
    const auto& d = ui.journal->details;
    return std::find(d.begin(), d.end(), text) != d.end();
}

std::string logText(const TestWini& wini) {
    std::string out;
    for (const std::string& line : wini.console.lines) out += line + "\n";
    return out;
}

std::string md5Hex(const std::string& data) {
    uint8_t digest[16];
    Md5(data.data(), int(data.size()), digest);
    char out[33];
    for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
    return out;
}

class InstallRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox = state.root() + "/sandbox";
        fs::create_directories(sandbox);
    }
    std::string at(const std::string& relative) const { return sandbox + "/" + relative; }

    // Writes the package (the description plus the files) and initialises
    // an installer on it.
    void open(TestWini& wini, const std::string& fileSets, const std::vector<pkgwriter::PackageFile>& files) {
        const std::string xml = description(sandbox, fileSets, installationExtra);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        for (const auto& file : files) layout.blob1.files.push_back(file);
        const std::string path = state.root() + "/setup.bin";
        ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        ErrorChain err;
        ASSERT_FALSE(wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
        ASSERT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
        ASSERT_EQ(wini.initialize(nullptr), 0);
    }

    // Uninstalls with a fresh installer on the action log the run left.
    int uninstall() {
        TestWini u;
        ErrorChain err;
        const std::string log = at("app/uninstall/install.log");
        if (u.init(err, log.c_str(), 0, InstallerMode::Uninstall)) {
            ADD_FAILURE() << err.toString().c_str();
            return -99;
        }
        RecordingUI ui;
        try {
            u.initUninstall(&ui, &u.console);
        } catch (const GenericError& error) {
            ADD_FAILURE() << error.message();
            return -98;
        }
        const int result = u.uninstall(&ui, nullptr);
        if (result != 0) ADD_FAILURE() << logText(u);
        return result;
    }

    std::string installationExtra;  // more elements of <Installation>
    TempState state;
    // The run's private folder lives in this test's temporary folder.
    platform::RunFolderGuard runFolder;
    std::string sandbox;
};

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
    // The file table is walked from the description's last file to its first.
    for (const std::string& record :
         {"DIR\t3\t" + at("app/doc/en/"), "FILE\tCREATE\t" + at("app/doc/en/readme.txt"),
          "FILE\tCREATE\t" + at("app/bin/tool"), "DIR\t1\t" + at("app/uninstall/"),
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
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "a replaced file keeps its mode";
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

// Variables are expanded in small files only; the backup checksum is that
// of the packaged content.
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

}  // namespace

namespace {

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

}  // namespace

namespace {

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
            EXPECT_TRUE(hasDetail(ui, " -configFile=\"" + folder + "config.xml\" {-ignoreErrors=1}"));
            fs::remove(folder + "config.xml");
            EXPECT_EQ(wini.postInstall(&ui), 0);
            EXPECT_FALSE(fs::exists(folder + "config.xml")) << "the step runs once";
        }
    }
}

}  // namespace

namespace {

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

}  // namespace

namespace {

std::string machineEnvironment(const char* name) {
    namespace reg = platform::registry;
    reg::KeyHandle* key = nullptr;
    if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                     reg::access::Read, &key) != 0)
        return "<no key>";
    reg::ValueType type;
    std::vector<uint8_t> data;
    std::string out = reg::queryValue(key, name, &type, &data) == 0 ? reg::fromUtf16Value(data) : "<none>";
    reg::closeKey(key);
    return out;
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

}  // namespace

namespace {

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

}  // namespace

namespace {

std::string registryValue(const char* path, const char* name) {
    namespace reg = platform::registry;
    reg::KeyHandle* key = nullptr;
    if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), path, reg::access::Read, &key) != 0) return "<no key>";
    reg::ValueType type;
    std::vector<uint8_t> data;
    std::string out = reg::queryValue(key, name, &type, &data) == 0 ? reg::fromUtf16Value(data) : "<none>";
    reg::closeKey(key);
    return out;
}

std::string firewallPorts() {
    std::vector<platform::firewall::PortRule> rules;
    if (platform::firewall::listPorts(&rules) != 0) return "<unreadable>";
    std::string out;
    for (const auto& r : rules) out += std::to_string(r.port) + "/" + std::to_string(r.protocol) + " " + r.name + ";";
    return out;
}

std::string shortcutList() {
    std::vector<platform::shortcuts::Shortcut> list;
    if (platform::shortcuts::listShortcuts(&list) != 0) return "<unreadable>";
    std::string out;
    for (const auto& s : list) out += s.path + " -> " + s.target + ";";
    return out;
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

namespace {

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

}  // namespace

namespace {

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
