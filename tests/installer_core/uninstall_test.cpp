/*
 * Runs uninstallations from handwritten action logs and checks what is left on disk and in the
 * registry, which undo operations were called, and what the user is told. A typical test creates
 * files and values, passes a log to useLog, which opens it as the installer's action log, and then
 * calls uninstall. The undo operations are replaced by ones that note their call and can be made
 * to fail; failures show up in uninstallCounts, in the result -1 and in the last status. Other
 * tests cover the saving of an older installation, direct registry deletions, and the refusal of
 * logs and descriptions that other users can write.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/registry_value_source.h"
#include "platform/fault_injection.h"
#include "log_test_support.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "recording_installer.h"
#include "recording_ui.h"

using namespace installer_test;
namespace reg = platform::registry;

namespace {

// The recording installer with undo operations that fail on request.
class UndoInstaller : public RecordingInstaller {
public:
    // The entry arrives without its record key, so "MODIFYFILE\tADDAFTER\t..." is noted as
    // "undoFileModification(ADDAFTER\t...)".
    bool undoFileModification(const char* entry, InstallerUI*) override {
        return answer("undoFileModification", entry);
    }
    bool undoEnvironmentChange(const char* entry, InstallerUI*) override {
        // The hook runs before the call is noted, so a test can look at the disk exactly as it
        // stands when the log's ENV record is reached.
        if (beforeEnvironmentUndo) beforeEnvironmentUndo();
        return answer("undoEnvironmentChange", entry);
    }
    bool undoIniChange(const char* entry, InstallerUI*) override { return answer("undoIniChange", entry); }
    bool removeShortcut(const char* entry, InstallerUI*) override { return answer("removeShortcut", entry); }
    // The firewall operations answer with a number instead of a bool and so do not consult
    // `failing`. In these tests 0 is success, 1 means the service is off, which is no failure, and
    // 2 is counted as one.
    int removeFirewallApplication(const char* path) override {
        undoCalls.push_back(std::string("removeFirewallApplication(") + path + ")");
        return firewallResult;
    }
    int removeFirewallPort(const char* entry) override {
        undoCalls.push_back(std::string("removeFirewallPort(") + entry + ")");
        return firewallResult;
    }
    int runFiles(InstallerUI* ui, const char* tag) override {
        undoCalls.push_back(std::string("runFiles(") + (tag ? tag : "") + ")");
        // The call is noted here and then still passed to the recording base class, so its own
        // bookkeeping goes on as in other tests.
        return RecordingInstaller::runFiles(ui, tag);
    }
    bool broadcastEnvironmentChange() override {
        undoCalls.push_back("broadcastEnvironmentChange()");
        return true;
    }

    // Calls in the order they were made; one test compares the whole list, so an extra, missing or
    // misplaced call fails it.
    std::vector<std::string> undoCalls;
    std::function<void()> beforeEnvironmentUndo;
    std::set<std::string> failing;  // "operation" names that answer false
    int firewallResult = 0;

private:
    // Shared by the operations that answer with a bool. The lookup uses the bare operation name
    // without the entry, so one name in `failing` makes that operation fail for every entry; a
    // null entry is noted as an empty one.
    bool answer(const char* operation, const char* entry) {
        undoCalls.push_back(std::string(operation) + "(" + (entry ? entry : "") + ")");
        return !failing.count(operation);
    }
};

class UninstallTest : public LogSandbox {
protected:
    // Writes the log (every "@" becomes the sandbox folder) and opens it as
    // the installer's action log.
    void useLog(const std::string& text) {
        std::string content = text;
        // The search goes on behind the inserted folder, so an "@" inside the sandbox path itself
        // is not replaced again, which would never end. Within the loop `at` is a position and
        // hides the at() helper, which is usable again after it.
        for (size_t at = content.find('@'); at != std::string::npos; at = content.find('@', at + sandbox.size()))
            content.replace(at, 1, sandbox);
        logPath = at("install.log");
        writeBytes(logPath, content);
        // A test may call this several times; the log opened before is closed first, so no handle
        // is left behind.
        if (installer.actionLogFile) std::fclose(installer.actionLogFile);
        installer.actionLogFile = platform::openCFile(logPath.c_str(), "rb");
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_NE(installer.actionLogFile, nullptr);
    }
    void file(const std::string& relative, const std::string& content = "x") { writeBytes(at(relative), content); }
    // Creates the key with its parents under HKEY_LOCAL_MACHINE when needed. An empty name sets
    // the key's default value.
    void value(const char* key, const char* name, const char* text) {
        reg::KeyHandle* handle = nullptr;
        ASSERT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), key, reg::access::AllAccess, &handle), 0u);
        ASSERT_EQ(reg::setStringValue(handle, name, text), 0u);
        reg::closeKey(handle);
    }
    bool keyExists(const char* key) {
        reg::KeyHandle* handle = nullptr;
        // Any error on opening counts as "not there", not just a missing key.
        if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), key, reg::access::Read, &handle) != 0) return false;
        reg::closeKey(handle);
        return true;
    }
    std::string readValue(const char* key, const char* name) {
        reg::KeyHandle* handle = nullptr;
        if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), key, reg::access::Read, &handle) != 0)
            return "<no key>";
        reg::ValueType type;
        std::vector<uint8_t> data;
        std::string out = reg::queryValue(handle, name, &type, &data) == 0 ? reg::fromUtf16Value(data) : "<none>";
        reg::closeKey(handle);
        return out;
    }
    bool hasDetail(const std::string& text) const {
        const auto& d = ui.journal->details;
        // The whole line has to match; tests whose line ends in a system's reason compare its
        // beginning themselves.
        return std::find(d.begin(), d.end(), text) != d.end();
    }
    bool called(const std::string& call) const {
        const auto& c = installer.undoCalls;
        return std::find(c.begin(), c.end(), call) != c.end();
    }
    // Looks at the very last call the front end received, so it also fails when anything follows
    // the closing status.
    bool statusIs(const std::string& text) const {
        const auto& c = ui.journal->calls;
        return !c.empty() && c.back() == "setStatus " + text;
    }

    UndoInstaller installer;
    RecordingUI ui;
    std::string logPath;
};

// One log with a record of each kind, run to a full success. Some records have nothing to do:
// never-written is not on disk, the NONE entries changed nothing, and port 8080 was open before
// the installation. None of them may count as a failure.
TEST_F(UninstallTest, UndoesEveryRecordKind) {
    file("app/bin/tool");
    file("etc/config.ini", "installed");
    file("etc/other.ini", "installed");
    value("SOFTWARE\\NordaNew\\Tool", "Version", "2");
    value("SOFTWARE\\NordaNew\\Tool", "", "default");
    value("SOFTWARE\\Norda", "Path", "/new");
    value("SOFTWARE\\Norda", "Keep", "kept");
    // The backup holds config.ini (as it was) but not other.ini.
    file("etc/config.ini", "original");
    {
        // The backup is made while config.ini holds "original", and is given the checksum of the 9
        // bytes "installed", the content the file has when the uninstallation runs. That is why
        // the file is written three times: installed, original for the backup, then installed
        // again.
        BackupFile backup;
        ASSERT_EQ(backup.create(at("backup.bin").c_str()), 0);
        ErrorChain err;
        backup.addFile(err, at("etc/config.ini").c_str(), 1560, BackupFile::dataChecksum("installed", 9), true);
        ASSERT_FALSE(err);
        backup.close();
    }
    file("etc/config.ini", "installed");

    // What the value held before the installation, in the registry's own UTF-16 form. Its record
    // stands in the log beside the REGVAL record for the same value, and the outcome must be
    // "/old", not a removed value.
    OldRegistryValue old;
    old.place = "HKEY_LOCAL_MACHINE";
    old.key = "SOFTWARE\\Norda";
    old.name = "Path";
    old.type = uint32_t(reg::ValueType::String);
    old.data = reg::toUtf16Value("/old");
    // The first line names the description, the second the backup; NUMVARS gives the number of VAR
    // lines that follow, and the records start after them. "DIR\t2" covers two levels, app/bin and
    // app. The second REGVAL has no name field and stands for the key's default value.
    useLog(
        "@/uninstall/install.xml\r\n@/backup.bin\r\nNUMVARS\t1\r\nVAR\tDIR\t@/app\r\n"
        "DIR\t2\t@/app/bin/\r\n"
        "FILE\tCREATE\t@/app/bin/tool\r\n"
        "FILE\tOVER\t@/etc/config.ini\r\n"
        "FILE\tOVER\t@/etc/other.ini\r\n"
        "FILE\tCREATE\t@/app/bin/never-written\r\n"
        "REGKEY\t2\tHKEY_LOCAL_MACHINE\tSOFTWARE\\NordaNew\\Tool\r\n"
        "REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\NordaNew\\Tool\tVersion\r\n"
        "REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\NordaNew\\Tool\r\n" +
        oldRegistryValueRecord(old) +
        "\r\n"
        "REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Norda\tPath\r\n"
        "ENV\tCREATE\tNORDA_HOME\r\n"
        "ENV\tNONE\r\n"
        "INI\tCREATE\t/etc/n.ini\tS\tK\tV\r\n"
        "INI\tNONE\r\n"
        "SHORTCUT\tCREATE\t@/n.desktop\r\n" +
        oldFirewallRecord("PORT\t8080\tTCP\tWeb") +
        "\r\n"
        "FIREWALL\tAPP\t@/app/bin/tool\r\n"
        "FIREWALL\tPORT\t8080\tTCP\tWeb\r\n"
        "MODIFYFILE\tADDAFTER\t/etc/t\t/etc/s\r\n");

    EXPECT_EQ(installer.uninstall(&ui, nullptr), 0);
    EXPECT_EQ(installer.uninstallCounts.total(), 0);

    EXPECT_FALSE(exists(at("app/bin/tool")));
    EXPECT_FALSE(exists(at("app/bin")));
    EXPECT_FALSE(exists(at("app")));
    EXPECT_TRUE(exists(sandbox)) << "only the two recorded levels go";
    EXPECT_EQ(readBytes(at("etc/config.ini")), "original") << "restored from the backup and kept";
    EXPECT_FALSE(exists(at("etc/other.ini"))) << "an overwritten file without a backup record is deleted";
    EXPECT_TRUE(hasDetail("Missing " + at("app/bin/never-written")));
    EXPECT_TRUE(hasDetail("Delete " + at("app/bin/tool")));
    EXPECT_TRUE(hasDetail("Restore " + at("etc/config.ini")));

    // REGKEY was recorded with 2 levels, so both Tool and its parent NordaNew go, while the
    // SOFTWARE key above them is out of its reach.
    EXPECT_FALSE(keyExists("SOFTWARE\\NordaNew"));
    EXPECT_EQ(readValue("SOFTWARE\\Norda", "Path"), "/old") << "the value that existed before is put back";
    EXPECT_EQ(readValue("SOFTWARE\\Norda", "Keep"), "kept");

    // The file modification is undone first although its record is the last in the log; the other
    // undo operations follow in the log's order. The broadcast comes once, after the last of them.
    const std::vector<std::string> expected = {
        "runFiles(PreUninstall)",
        "undoFileModification(ADDAFTER\t/etc/t\t/etc/s)",
        "undoEnvironmentChange(CREATE\tNORDA_HOME)",
        "undoIniChange(CREATE\t/etc/n.ini\tS\tK\tV)",
        "removeShortcut(CREATE\t" + sandbox + "/n.desktop)",
        "removeFirewallApplication(" + sandbox + "/app/bin/tool)",
        "broadcastEnvironmentChange()",
    };
    EXPECT_EQ(installer.undoCalls, expected)
        << "the port that existed before is not removed; NONE entries undo nothing";

    const auto& calls = ui.journal->calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "setStatus Updating environment");
    EXPECT_TRUE(statusIs("The uninstall was successful."));
    ASSERT_FALSE(ui.journal->progress.empty());
    // The bar must reach exactly 100 at the end and may not pass it on the way, even though some
    // records had nothing to undo.
    EXPECT_EQ(ui.journal->progress.back(), 100);
    for (int p : ui.journal->progress) EXPECT_LE(p, 100);
}

// Each fault: what fails, which count it lands in.
TEST_F(UninstallTest, FailuresAreCountedAndReported) {
    // Each case is a log with one record that goes wrong in one way. The run must finish with -1,
    // one failure in the expected count and no other.
    struct Case {
        const char* name;
        const char* records;
        const char* failing;  // undo operation made to fail, or ""
        int firewall;
        // A pointer to the member of UninstallCounts the failure belongs in, so one loop can check
        // a different count for each case.
        int UninstallCounts::*count;
    } cases[] = {
        // (its deletion failed by the fault seam)
        {"file that stays", "FILE\tCREATE\t@/stays\r\n", "", 0, &UninstallCounts::files},
        {"environment", "ENV\tCREATE\tX\r\n", "undoEnvironmentChange", 0, &UninstallCounts::environment},
        {"ini", "INI\tCREATE\t/f\ts\tk\tv\r\n", "undoIniChange", 0, &UninstallCounts::ini},
        {"shortcut", "SHORTCUT\tCREATE\t/s\r\n", "removeShortcut", 0, &UninstallCounts::shortcuts},
        {"firewall", "FIREWALL\tAPP\t/a\r\n", "", 2, &UninstallCounts::firewall},
        {"modification", "MODIFYFILE\tADDAFTER\t/t\t/s\r\n", "undoFileModification", 0,
         &UninstallCounts::modifications},
        {"registry value of an unknown place", "REGVAL\tHKLM\tSOFTWARE\\X\tV\r\n", "", 0, &UninstallCounts::registry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts, failing operations and noted calls belong to the installer object, so each case
        // gets a new one and starts from zero.
        UndoInstaller fresh;
        RecordingUI freshUi;
        file("stays");
        file("kept/user-file");
        value("SOFTWARE\\Grown\\AddedLater", "v", "1");
        if (*c.failing) fresh.failing.insert(c.failing);
        fresh.firewallResult = c.firewall;
        fresh.load("<NordaGroupInstallation/>");
        // Gives the error role a variable name; the uninstallation then reports its failure by
        // setting that variable to "1", which is read back at the end of the case.
        copyBounded(fresh.controlVariableNames[UninstallErrorRole], "UNINSTALL_ERROR", Installer::kControlVariableSize);
        std::string content = std::string("a\r\nb\r\nNUMVARS\t0\r\n") + c.records;
        for (size_t at = content.find('@'); at != std::string::npos; at = content.find('@', at + sandbox.size()))
            content.replace(at, 1, sandbox);
        writeBytes(at("case.log"), content);
        fresh.actionLogFile = platform::openCFile(at("case.log").c_str(), "rb");
        {
            const bool deletionFails = c.count == &UninstallCounts::files;
            // With 1 the first file deletion fails with "access denied"; with 0 the fault does not
            // fire, so the other cases delete normally. The check of fired() confirms both.
            platform::faults::ScopedFault fault(platform::faults::FileDelete, deletionFails ? 1 : 0,
                                                platform::err::AccessDenied);
            EXPECT_EQ(fresh.uninstall(&freshUi, nullptr), -1);
            EXPECT_EQ(platform::faults::fired(), deletionFails);
        }
        EXPECT_EQ(fresh.uninstallCounts.*(c.count), 1);
        // Together with the line above this shows that the failure was counted once and did not
        // spill into another kind.
        EXPECT_EQ(fresh.uninstallCounts.total(), 1);
        const auto& calls = freshUi.journal->calls;
        EXPECT_EQ(calls.back(), "setStatus There were errors during the uninstall.");
        char flag[8] = {};
        fresh.variables.getValue("UNINSTALL_ERROR", flag, sizeof flag);
        EXPECT_STREQ(flag, "1");
    }
    // No record names this file or the registry key made beside it, and neither may be touched.
    // "stays" is still there because its only record was the one whose deletion failed.
    EXPECT_TRUE(exists(at("kept/user-file")));
    EXPECT_TRUE(exists(at("stays")));
}

// A key the installation created that someone has since given a sub-key
// stays with it: a detail line names it, and the uninstallation succeeds.
TEST_F(UninstallTest, ACreatedKeyHoldingAForeignSubKeyIsKeptAndNoFailure) {
    value("SOFTWARE\\Grown\\Mine\\AddedLater", "v", "1");
    // Grown\Mine is recorded with 2 levels, but its sub-key AddedLater holds Mine, and Mine in
    // turn holds Grown, so neither goes. SOFTWARE\Gone does not exist at all, and a key that is
    // already missing is no failure either.
    useLog("a\r\nb\r\nNUMVARS\t0\r\nREGKEY\t2\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Grown\\Mine\r\n"
           "REGKEY\t1\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Gone\r\n");
    EXPECT_EQ(installer.uninstall(&ui, nullptr), 0);
    EXPECT_EQ(installer.uninstallCounts.total(), 0);
    EXPECT_TRUE(hasDetail("Kept registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Grown\\Mine: it holds keys the "
                          "installation did not create"));
    EXPECT_EQ(readValue("SOFTWARE\\Grown\\Mine\\AddedLater", "v"), "1");
    EXPECT_TRUE(statusIs("The uninstall was successful."));
    EXPECT_FALSE(installer.removalKeptForAnotherTry);
}

// A folder the installation created that holds a file of the user's
// stays with it: a detail line names it, and the uninstallation succeeds.
TEST_F(UninstallTest, ACreatedFolderHoldingAUsersFileIsKeptAndNoFailure) {
    file("kept/user-file");
    // No FILE record names user-file, so the folder is not empty when its turn comes and has to
    // stay.
    useLog("a\r\nb\r\nNUMVARS\t0\r\nDIR\t1\t@/kept/\r\n");
    EXPECT_EQ(installer.uninstall(&ui, nullptr), 0);
    EXPECT_EQ(installer.uninstallCounts.total(), 0);
    EXPECT_TRUE(hasDetail("Kept folder " + at("kept") + ": it holds what the installation did not create"));
    EXPECT_TRUE(exists(at("kept/user-file")));
    EXPECT_TRUE(statusIs("The uninstall was successful."));
    EXPECT_FALSE(installer.removalKeptForAnotherTry);
}

// A log of many files (more than one thread deletes): every file's line
// comes in the log's order with its own outcome, a file logged twice is
// deleted once and then missing, and a record that acts on something else
// comes after the files logged before it are gone.
TEST_F(UninstallTest, ManyFilesAreSaidInTheLogsOrderAndGoneBeforeTheRecordsAfterThem) {
    std::string log = "a\r\nb\r\nNUMVARS\t0\r\n";
    std::vector<std::string> expected;
    // Keeps the disk, the log and the expected lines in step: a file that is not written is still
    // logged and is expected as "Missing".
    auto logFile = [&](const std::string& relative, bool written) {
        if (written) file(relative);
        log += "FILE\tCREATE\t@/" + relative + "\r\n";
        expected.push_back((written ? "Delete " : "Missing ") + at(relative));
    };
    // Three folders of 60 files make 180 records. Numbers with i % 7 == 2 (2, 9, 16 up to 58) are
    // never written, 9 in each folder, so "Missing" lines fall among the "Delete" lines and a
    // mixed-up order would show.
    for (int folder = 0; folder < 3; ++folder) {
        log += "DIR\t1\t@/m" + std::to_string(folder) + "/\r\n";
        for (int i = 0; i < 60; ++i)
            logFile("m" + std::to_string(folder) + "/f" + std::to_string(i), i % 7 != 2);
        if (folder == 0) {
            // Logged again: deleted by the first record, missing at the second.
            log += "FILE\tCREATE\t@/m0/f0\r\n";
            // f0 was written, since 0 % 7 is not 2, so its first record deletes it and this second
            // one finds nothing.
            expected.push_back("Missing " + at("m0/f0"));
            std::filesystem::create_directories(at("m0/blocked"));
            log += "FILE\tCREATE\t@/m0/blocked\r\n";
            expected.push_back("Kept " + at("m0/blocked") + ": a folder, not a file of the installation");
            // Placed after the files of m0 and before those of m1 and m2: by the time this record
            // is undone, the files of m0 must be gone.
            log += "ENV\tCREATE\tNORDA_HOME\r\n";
        }
    }
    // Stays at -1 if the undo never runs, so a missing call cannot pass for "no files left".
    int leftAtTheUndo = -1;
    installer.beforeEnvironmentUndo = [&] {
        leftAtTheUndo = 0;
        for (int i = 0; i < 60; ++i) leftAtTheUndo += exists(at("m0/f" + std::to_string(i))) ? 1 : 0;
    };
    useLog(log);
    EXPECT_EQ(installer.uninstall(&ui, nullptr), 0);
    EXPECT_EQ(installer.uninstallCounts.total(), 0);
    EXPECT_EQ(leftAtTheUndo, 0) << "the variable's undo came before the files logged before it were gone";
    std::vector<std::string> said;
    // The folder m0 still holds "blocked" and can get a "Kept folder" line of its own; the narrow
    // "Kept" prefix lets in only the line about the logged path m0/blocked.
    for (const std::string& line : ui.journal->details)
        if (line.starts_with("Delete ") || line.starts_with("Missing ") || line.starts_with("Kept " + at("m0/b")))
            said.push_back(line);
    EXPECT_EQ(said, expected);
    // f1 was written in each folder, as 1 % 7 is not 2, so its absence is the work of the
    // uninstallation.
    for (int folder = 0; folder < 3; ++folder) EXPECT_FALSE(exists(at("m" + std::to_string(folder) + "/f1")));
}

// A folder at a logged file's path (the run's write met it, or it is
// someone's since) is no file of the installation: the registered
// uninstallation keeps it, as the revert does, and nothing fails.
TEST_F(UninstallTest, AFolderAtALoggedFilesPathIsKeptAndNoFailure) {
    std::filesystem::create_directories(at("blocker/blocked"));
    useLog("a\r\nb\r\nNUMVARS\t0\r\nFILE\tCREATE\t@/blocker/blocked\r\n");
    EXPECT_EQ(installer.uninstall(&ui, nullptr), 0);
    EXPECT_EQ(installer.uninstallCounts.total(), 0);
    EXPECT_TRUE(hasDetail("Kept " + at("blocker/blocked") + ": a folder, not a file of the installation"));
    EXPECT_TRUE(std::filesystem::is_directory(at("blocker/blocked")));
    EXPECT_TRUE(statusIs("The uninstall was successful."));
}

TEST_F(UninstallTest, FirewallServiceOffIsNoFailure) {
    // 1 is the answer for a service that is switched off: the user gets a detail line, but the
    // count stays at zero, unlike the answer 2 used in the failure cases.
    installer.firewallResult = 1;
    useLog("a\r\nb\r\nNUMVARS\t0\r\nFIREWALL\tPORT\t1\tTCP\tn\r\n");
    EXPECT_EQ(installer.uninstall(&ui, nullptr), 0);
    EXPECT_TRUE(hasDetail("Firewall: Service is NOT switched on and no exceptions can be removed!"));
}

// Three kinds of guard in one run: wildcard folders that are not full paths, conditions that
// cannot be read, and logged paths that are relative or are the root. What they turn away is
// warned about or passed over, and the run still succeeds.
TEST_F(UninstallTest, DeletionGuards) {
    file("a/b/kept");
    std::filesystem::create_directories(at("x/y"));
    std::filesystem::create_directories(at("p/q"));
    file("w/one.tmp");
    file("w/two.txt");
    file("rel.tmp");
    installer.load(
        "<NordaGroupInstallation><UninstallWildcards>"
        "<Files Dest=\"\">*.tmp</Files>"
        "<Files>*.tmp</Files>"
        "<Files Dest=\"relative\">*.tmp</Files>"
        "<Files Dest=\"/\">*.tmp</Files>"
        "<Files Dest=\"[UNDEFINED_VARIABLE]\">*.tmp</Files>"
        "<Files Dest=\"@/w\" Condition=\"((\">*.txt</Files>"
        "<Files Dest=\"@/w\" DeleteDirs=\"((\">*.tmp</Files>"
        "</UninstallWildcards></NordaGroupInstallation>");
    // The document's "@" stands for the sandbox as well.
    for (int32_t i = 0; i < installer.document.count(); ++i) {
        const char* dest = installer.document.GetAttribute(i, "Dest");
        if (dest && dest[0] == '@') installer.document.SetAttribute(i, "Dest", (sandbox + (dest + 1)).c_str());
    }
    // rel.tmp does exist in the sandbox, but its record is relative and is refused. "/" has no
    // level that could be removed. The records for x/y and p/q differ only in the trailing
    // separator, and both remove exactly one level.
    useLog(
        "a\r\nb\r\nNUMVARS\t0\r\n"
        "FILE\tCREATE\trel.tmp\r\n"
        "DIR\t1\t/\r\n"
        "DIR\t1\t@/x/y/\r\n"
        "DIR\t1\t@/p/q\r\n");
    EXPECT_EQ(installer.uninstall(&ui, nullptr), 0);
    EXPECT_FALSE(exists(at("x/y")));
    EXPECT_TRUE(exists(at("x"))) << "folder removal stops at the recorded levels";
    EXPECT_FALSE(exists(at("p/q")));
    EXPECT_TRUE(exists(at("p"))) << "a record without its trailing separator climbs no further";
    // The element that matched this file has an unreadable DeleteDirs, which is taken as false:
    // the file goes, its folder stays.
    EXPECT_FALSE(exists(at("w/one.tmp")));
    EXPECT_TRUE(exists(at("w/two.txt"))) << "a guard with an error is false";
    EXPECT_TRUE(exists(at("w"))) << "DeleteDirs with an error is false";
    EXPECT_TRUE(installer.console.contains("WARNING: Uninstall: not deleting a path that is not absolute: rel.tmp"));
    int skipped = 0;
    for (const std::string& line : installer.console.lines)
        if (line.find("is not a full path") != std::string::npos) ++skipped;
    // One for each of the first five elements: an empty Dest, none at all, a relative one, the
    // root, and a variable that is not defined.
    EXPECT_EQ(skipped, 5);
}

// A wildcard match that cannot be deleted (the fault seam fails the walk's
// deletion) fails the removal with its reason: the product stays for
// another try instead of passing for removed.
TEST_F(UninstallTest, AWildcardMatchThatCannotBeDeletedFailsTheRemoval) {
    file("w/one.tmp");
    const std::string xml = "<NordaGroupInstallation><UninstallWildcards><Files Dest=\"" + at("w") +
                            "\">*.tmp</Files></UninstallWildcards></NordaGroupInstallation>";
    installer.load(xml.c_str());
    // The log has no records, so the first deletion of the run is the wildcard match, and that is
    // the one the fault below hits.
    useLog("a\r\nb\r\nNUMVARS\t0\r\n");
    int result = 0;
    {
        platform::faults::ScopedFault fault(platform::faults::FileDelete, 1, platform::err::AccessDenied);
        result = installer.uninstall(&ui, nullptr);
        EXPECT_TRUE(platform::faults::fired());
    }
    EXPECT_NE(result, 0);
    EXPECT_TRUE(exists(at("w/one.tmp")));
    bool said = false;
    // Only the beginning is compared, because the system's reason follows the colon. The line
    // names the folder and the pattern, not the single file.
    for (const std::string& line : ui.journal->details)
        said = said || line.rfind("FAILED to delete " + at("w") + "/*.tmp: ", 0) == 0;
    EXPECT_TRUE(said);
    EXPECT_TRUE(installer.removalKeptForAnotherTry);
}

// The note of what an interrupted removal left, when it cannot be read,
// is kept (what it names stays named) and said to be, never deleted.
TEST_F(UninstallTest, AnUnreadableRemovalNoteIsKeptAndSaid) {
    installer.load("<NordaGroupInstallation><ProductDesc><Fullname>Noted</Fullname></ProductDesc>"
                   "</NordaGroupInstallation>");
    // Asked for after the description is loaded; the full name Noted given there is also the
    // product passed to finishInterruptedRemoval below.
    const std::string note = installer.removalNotePath();
    ASSERT_FALSE(note.empty());
    std::filesystem::create_directories(std::filesystem::path(note).parent_path());
    // Not a regular file: the note's reader refuses it.
    ASSERT_EQ(::mkfifo(note.c_str(), 0600), 0);
    EXPECT_TRUE(installer.finishInterruptedRemoval("Noted", &ui));
    EXPECT_TRUE(std::filesystem::is_fifo(note));
    bool said = false;
    // find() == 0 asks for the text at the start of the line; more may follow it.
    for (const std::string& line : ui.journal->details)
        said = said || line.find("WARNING: The note " + note + " of what the removal of Noted left cannot be read; "
                                 "it is kept") == 0;
    EXPECT_TRUE(said);
}

// A logged file is judged and deleted as the path it resolves to: white
// space trimmed at its ends (a blank before a separator belongs to its name,
// as the run that wrote the file used it), separators made native, "." and
// ".." resolved; one that resolves to the root is not deleted.
TEST_F(UninstallTest, LoggedFilePathsAreActedOnAsResolved) {
    // Each pair gives a path as logged and the file it has to lead to. "@/u//double" drops a
    // separator, "@/u/sub/../up" steps out of sub, and "@/u /blank" keeps the blank in the folder
    // name "u ", which is a different folder from "u".
    struct Case {
        const char* logged;  // "@" is the sandbox
        const char* removed;
    } cases[] = {
        {"@/u/plain", "u/plain"},      {"@/u/./dot", "u/dot"},         {"@\\u\\back", "u/back"},
        {"@/u//double", "u/double"},   {"  @/u/lead", "u/lead"},       {"@/u /blank", "u /blank"},
        {"@/u/sub/../up", "u/up"},     {"@/u/slash/", "u/slash"},
    };
    std::string records = "a\r\nb\r\nNUMVARS\t0\r\n";
    for (const Case& c : cases) {
        file(c.removed);
        records += std::string("FILE\tCREATE\t") + c.logged + "\r\n";
    }
    // This folder occurs in a logged path only on the way to u/up; neither it nor u/kept is the
    // target of a record, so both must survive.
    std::filesystem::create_directories(at("u/sub"));
    file("u/kept");
    // Both resolve to the root, "/.." because the root has no parent. They are refused with a
    // warning whether the record says CREATE or OVER, and the run still returns 0.
    records += "FILE\tCREATE\t/..\r\nFILE\tOVER\t/./\r\n";
    useLog(records);
    EXPECT_EQ(installer.uninstall(&ui, nullptr), 0);
    for (const Case& c : cases) EXPECT_FALSE(exists(at(c.removed))) << c.logged;
    EXPECT_TRUE(exists(at("u/kept")));
    EXPECT_TRUE(exists(at("u/sub")));
    int refused = 0;
    for (const std::string& line : installer.console.lines)
        if (line.find("WARNING: Uninstall: not deleting a path that is not absolute: /") != std::string::npos) ++refused;
    EXPECT_EQ(refused, 2);
}

// The third line is already a record, so a log without NUMVARS must not lose it as a header. Four
// records cannot be read: REGKEY without its level count, REGVAL without a key, the broken
// OLDSTATE, and SOMETHING. The rest are still carried out.
TEST_F(UninstallTest, LogWithoutVariableSectionAndMalformedRecords) {
    file("gone");
    // No REGVAL record names this value, yet the key B goes with it in it: values do not keep a
    // key, only sub-keys do.
    value("SOFTWARE\\A\\B", "v", "1");
    useLog(
        "@/desc.xml\r\n@/backup\r\n"
        "FILE\tCREATE\t@/gone\r\n"
        "REGKEY\tHKEY_LOCAL_MACHINE\tSOFTWARE\\A\r\n"
        "REGVAL\tHKEY_LOCAL_MACHINE\r\n"
        "REGKEY\t1\tHKEY_LOCAL_MACHINE\tSOFTWARE\\A\r\n"
        "REGKEY\t1\tHKEY_LOCAL_MACHINE\tSOFTWARE\\A\\B\r\n"
        "OLDSTATE\tREGVAL\tbroken\r\n"
        "SOMETHING\telse\r\n");
    // What the readable records say is undone; the four it cannot read are
    // counted and reported, and the run is not successful.
    EXPECT_EQ(installer.uninstall(&ui, nullptr), -1);
    EXPECT_EQ(installer.uninstallCounts.unreadable, 4);
    EXPECT_EQ(installer.uninstallCounts.total(), 4);
    EXPECT_TRUE(hasDetail("FAILED to read 4 records of the action log: they are damaged or of an unknown kind"));
    EXPECT_TRUE(statusIs("There were errors during the uninstall."));
    EXPECT_FALSE(exists(at("gone")));
    EXPECT_TRUE(installer.console.contains("WARNING: (Dev) Wrong number of tokens in the install.log for REGKEY"));
    EXPECT_TRUE(installer.console.contains("WARNING: (Dev) Wrong number of tokens in the install.log for REGVAL"));
    EXPECT_TRUE(installer.console.contains("WARNING: (Dev) Wrong number of tokens in the install.log for OLDSTATE"));
    // A is logged before A\B. Taken in the log's order, A would still hold B at its turn and would
    // stay.
    EXPECT_FALSE(keyExists("SOFTWARE\\A")) << "the keys are removed in the opposite order of the log";
}

// A record with an empty field before its last (written by an earlier
// version for an empty key path) is read as written, each TAB ending one
// field: never shifted so that the key path becomes the value's name, which
// would remove another product's value.
TEST_F(UninstallTest, AnEmptyInnerFieldIsReadInItsPlace) {
    // With the empty field dropped, the first record would read as key Software\Other with no name
    // and delete its default value; the second would delete the key Software\Other, and the third
    // its value v. Each case therefore watches the value that such a reading would remove.
    struct Case {
        const char* label;
        const char* record;
        const char* otherKey;   // another product's value, which stays
        const char* otherName;
    } cases[] = {
        {"a value record with an empty key path", "REGVAL\tHKEY_LOCAL_MACHINE\t\tSoftware\\Other", "Software\\Other",
         ""},
        {"a key record with an empty place", "REGKEY\t1\t\tHKEY_LOCAL_MACHINE\tSoftware\\Other", "Software\\Other",
         "v"},
        {"a value record with an empty place", "REGVAL\t\tHKEY_LOCAL_MACHINE\tSoftware\\Other\tv", "Software\\Other",
         "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Written anew in each pass, so the check does not depend on what an earlier case did to
        // the key.
        value(c.otherKey, c.otherName, "another product's");
        useLog(std::string("@/desc.xml\r\n@/backup\r\nNUMVARS\t0\r\n") + c.record + "\r\n");
        // The result is left out on purpose: whether the odd record counts as a failure is not the
        // point here, only that the other value survives.
        installer.uninstall(&ui, nullptr);
        EXPECT_EQ(readValue(c.otherKey, c.otherName), "another product's");
    }
}

TEST_F(UninstallTest, EveryFolderRemovalLineReachesABatchingFrontEnd) {
    // 40 folders: one batch of 32 lines and 8 after it.
    std::string records = "a\r\nb\r\nNUMVARS\t0\r\n";
    for (int i = 0; i < 40; ++i) {
        std::filesystem::create_directories(at("made/d" + std::to_string(i)));
        records += "DIR\t1\t@/made/d" + std::to_string(i) + "/\r\n";
    }
    useLog(records);
    EXPECT_EQ(installer.uninstall(&ui, nullptr), 0);
    int removed = 0;
    for (const std::string& line : ui.journal->flushedDetails)
        if (line.rfind("Remove ", 0) == 0) ++removed;
    EXPECT_EQ(removed, 40);
    // The last 8 lines do not fill a batch and nothing after them would push them out, so the end
    // of the run has to flush them.
    EXPECT_TRUE(ui.journal->pendingDetails.empty());
    // Equal lists mean that no line was lost, doubled or moved on its way through the batches.
    EXPECT_EQ(ui.journal->flushedDetails, ui.journal->details);
}

// Bit-flipped records (a damaged key, a damaged field) are counted; the
// header lines of a log without a variable section are no records.
TEST_F(UninstallTest, DamagedRecordsAreCountedAndTheRunFails) {
    file("gone");
    file("kept");
    // Three records are damaged: an unknown key FIME, an unknown action CREAVE, and a level count
    // "x" that is no number. The blank line at the end is not a record and is not counted. The
    // intact record is still carried out, so "gone" must disappear.
    useLog(
        "@/desc.xml\r\n@/backup\r\nNUMVARS\t0\r\n"
        "FILE\tCREATE\t@/gone\r\n"
        "FIME\tCREATE\t@/kept\r\n"
        "FILE\tCREAVE\t@/kept\r\n"
        "DIR\tx\t@/\r\n"
        "\r\n");
    EXPECT_EQ(installer.uninstall(&ui, nullptr), -1);
    EXPECT_EQ(installer.uninstallCounts.unreadable, 3);
    EXPECT_FALSE(exists(at("gone")));
    // Both damaged FILE records name this file, so acting on a guess at what they meant would
    // delete it.
    EXPECT_TRUE(exists(at("kept")));
    EXPECT_TRUE(hasDetail("FAILED to read 3 records of the action log: they are damaged or of an unknown kind"));
    EXPECT_TRUE(installer.console.contains("ERROR: Uninstall: 3 records of the action log could not be read"));
    EXPECT_FALSE(statusIs("The uninstall was successful."));
}

// With a null path the backup named on the log's second line is used. The first preparation
// settles it: later calls succeed, but their paths are ignored and the PreUninstall actions are
// not run again.
TEST_F(UninstallTest, PreparationRunsOnce) {
    useLog("desc\r\n/first/backup\r\nNUMVARS\t0\r\n");
    EXPECT_EQ(installer.prepareUninstall(&ui, nullptr), 0);
    EXPECT_STREQ(installer.backupFilePath, "/first/backup");
    EXPECT_EQ(installer.prepareUninstall(&ui, "/second"), 0);
    EXPECT_EQ(installer.uninstall(&ui, "/third"), 0);
    EXPECT_STREQ(installer.backupFilePath, "/first/backup");
    // One run over all three calls, two of prepareUninstall and one of uninstall, which includes a
    // preparation of its own.
    EXPECT_EQ(std::count(installer.undoCalls.begin(), installer.undoCalls.end(), "runFiles(PreUninstall)"), 1);
}

TEST_F(UninstallTest, InitialisationReadsTheSavedDescription) {
    writeBytes(at("saved.xml"),
               "<NordaGroupInstallation><ProductDesc><Fullname>P</Fullname></ProductDesc></NordaGroupInstallation>");
    // Both sources are needed: the product's name comes from the description the first line points
    // to, INSTALL_DIR from the log's variable section.
    useLog("@/saved.xml\r\n@/backup\r\nNUMVARS\t1\r\nVAR\tINSTALL_DIR\t/opt/p\r\n");
    EXPECT_NO_THROW(installer.initUninstall(&ui, &installer.console));
    char name[16];
    ASSERT_EQ(installer.getFullname(name, sizeof name), 0);
    EXPECT_STREQ(name, "P");
    char value[64];
    installer.variables.getValue("INSTALL_DIR", value, sizeof value);
    EXPECT_STREQ(value, "/opt/p");
    EXPECT_TRUE(installer.console.contains("Uninstall: Parsing installation file"));
}

TEST_F(UninstallTest, InitialisationRefusals) {
    // Each case spoils one thing and leaves the rest in order, so the message found belongs to
    // that fault. Mode 0666 lets everyone write the file; the owner alone can write it with 0644.
    struct Case {
        const char* name;
        unsigned logMode;
        unsigned descriptionMode;
        const char* firstLine;
        const char* message;
    } cases[] = {
        {"log writable by others", 0666, 0644, "@/saved.xml", "can be changed by users other than its owner"},
        {"description writable by others", 0644, 0666, "@/saved.xml", "can be changed by users other than its owner"},
        {"missing description", 0644, 0644, "@/none.xml", "ERROR: Unable to read installation file"},
        {"description without product", 0644, 0644, "@/saved.xml", "ERROR: Unable to get product description"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(at("saved.xml"), "<NordaGroupInstallation/>");
        ::chmod(at("saved.xml").c_str(), c.descriptionMode);
        // Both modes are set again in each pass, so the 0666 of one case does not carry over. The
        // log is already open when its mode changes, so the refusal has to come from its state at
        // initialisation.
        useLog(std::string(c.firstLine) + "\r\nb\r\nNUMVARS\t0\r\n");
        ::chmod(logPath.c_str(), c.logMode);
        UndoInstaller fresh;
        // The open log moves to the new installer, and the fixture's pointer is cleared so that
        // the next useLog does not close the same file a second time.
        fresh.actionLogFile = installer.actionLogFile;
        installer.actionLogFile = nullptr;
        try {
            fresh.initUninstall(nullptr, nullptr);
            // Reached only when no exception came, which would mean that the refusal is gone.
            ADD_FAILURE();
        } catch (const InstallerError& e) {
            EXPECT_NE(std::string(e.message()).find(c.message), std::string::npos) << e.message();
        }
    }
    UndoInstaller none;
    // An installer without any log open refuses as well, with the same exception type.
    EXPECT_THROW(none.initUninstall(nullptr, nullptr), InstallerError);
}

TEST_F(UninstallTest, ClosingTheLogRemovesTheRunsTemporaryFiles) {
    file("t/backup");
    file("t/dirs");
    file("t/copy");
    file("t/source");
    useLog("a\r\nb\r\n");
    UninstallTempFiles temp;
    temp.backupFile.assign(at("t/backup").c_str());
    temp.directoryListFile.assign(at("t/dirs").c_str());
    installer.uninstallTempFiles.append(temp);
    // Of this pair only temporaryPath is the run's own and is deleted; sourcePath is the file it
    // was copied from and has to stay.
    BackupTempFile copy;
    copy.sourcePath.assign(at("t/source").c_str());
    copy.temporaryPath.assign(at("t/copy").c_str());
    installer.backupTempFiles.append(copy);
    EXPECT_EQ(installer.closeActionLog(), 0);
    EXPECT_EQ(installer.actionLogFile, nullptr);
    EXPECT_FALSE(exists(at("t/backup")));
    EXPECT_FALSE(exists(at("t/dirs")));
    EXPECT_FALSE(exists(at("t/copy")));
    EXPECT_TRUE(exists(at("t/source")));
    // The list is emptied together with the files, so a later close has nothing left to delete.
    EXPECT_EQ(installer.uninstallTempFiles.count, 0);
}

// The files and shortcuts an older log names go into saved.bin and its folders, one to a line,
// into dirs.txt. A file that has disappeared gets a "FAILED" line but does not make the saving
// fail.
TEST_F(UninstallTest, BackupOfAnOlderInstallation) {
    file("old/a", "aaa");
    file("old/link.desktop", "d");
    useLog(
        "x\r\ny\r\nNUMVARS\t0\r\nDIR\t1\t@/old/\r\nFILE\tCREATE\t@/old/a\r\nFILE\tCREATE\t@/old/missing\r\n"
        "SHORTCUT\tCREATE\t@/old/link.desktop\r\n");
    EXPECT_TRUE(installer.backupOldFiles(&ui, at("saved.bin").c_str(), at("dirs.txt").c_str(), logPath.c_str()));
    EXPECT_EQ(readBytes(at("dirs.txt")), sandbox + "/old/\n");
    EXPECT_TRUE(hasDetail("FAILED to back up " + at("old/missing") + ": File does not exist"));
    EXPECT_TRUE(hasDetail("Back up " + at("old/link.desktop")));
    for (int p : ui.journal->progress) EXPECT_LE(p, 100) << "shortcuts count in the total";
    BackupFile reader;
    ASSERT_EQ(reader.openForReading(at("saved.bin").c_str()), 0);
    // Reading the backup through with no further arguments fills recordedPaths. Two are expected,
    // old/a and the shortcut's file; the missing one left no record.
    EXPECT_EQ(reader.restore(nullptr, nullptr), 0);
    EXPECT_EQ(reader.recordedPaths.size(), 2u);
    // Without a readable log the saving fails before it creates its output, so no empty backup is
    // left to be mistaken for a real one.
    EXPECT_FALSE(installer.backupOldFiles(&ui, at("s2").c_str(), at("d2").c_str(), at("nothing.log").c_str()));
    EXPECT_FALSE(exists(at("s2")));
}

// The saving of an earlier installation whose folder another user can
// change (one of user 65534's): the files of the folder one after another,
// each judged by what stands at its name and by the folder's owner, the
// same for the last of them as for the first.
TEST_F(UninstallTest, BackupOfAnOlderInstallationInAFolderAnotherUserCanChange) {
    // Giving files to other users takes root's rights, so the test is skipped for anyone else.
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root against another user";
    ASSERT_EQ(::mkdir(at("shared").c_str(), 0755), 0);
    file("shared/kept", "kept");
    file("shared/root-only", "root's");
    // The log names only second-name, but its file now has two names, and in a folder another user
    // controls that is enough to leave it out.
    ASSERT_EQ(::link(at("shared/root-only").c_str(), at("shared/second-name").c_str()), 0);
    file("shared/third", "a third user's");
    ASSERT_EQ(::chown(at("shared/third").c_str(), 65533, 65533), 0);
    file("shared/owners", "the folder owner's");
    ASSERT_EQ(::chown(at("shared/owners").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::mkfifo(at("shared/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(at("shared/kept").c_str(), at("shared/link").c_str()), 0);
    ASSERT_EQ(::mkdir(at("shared/folder").c_str(), 0755), 0);
    file("shared/last", "last");
    // From here the folder belongs to user 65534, who can replace any name in it. Files of root
    // and of that owner are still saved, but one of user 65533 is not.
    ASSERT_EQ(::chown(at("shared").c_str(), 65534, 65534), 0);
    const struct {
        const char* name;
        const char* detail;  // "@" stands for the file's path
    } cases[] = {
        {"kept", "Back up @"},
        {"second-name", "Nothing to back up at @: it has 2 names (hard links) in a folder another user can change"},
        {"third", "Nothing to back up at @: it belongs to user 65533, neither root nor the owner of its folder, "
                  "which another user can change"},
        {"owners", "Back up @"},
        {"fifo", "Nothing to back up at @: it is a FIFO, not a plain file"},
        {"link", "Nothing to back up at @: it is a symbolic link"},
        {"folder", "Nothing to back up at @: it is a folder, not a plain file"},
        {"missing", "FAILED to back up @: File does not exist"},
        {"last", "Back up @"},
    };
    std::string log = "x\r\ny\r\nNUMVARS\t0\r\nDIR\t1\t@/shared/\r\n";
    for (const auto& c : cases) log += std::string("FILE\tCREATE\t@/shared/") + c.name + "\r\n";
    useLog(log);
    // Refused and missing files are reported one by one, and the saving as a whole still succeeds.
    ASSERT_TRUE(installer.backupOldFiles(&ui, at("saved.bin").c_str(), at("dirs.txt").c_str(), logPath.c_str()));
    for (const auto& c : cases) {
        std::string detail = c.detail;
        // Each text has a single "@", so one replacement is enough.
        detail.replace(detail.find('@'), 1, at(std::string("shared/") + c.name));
        EXPECT_TRUE(hasDetail(detail)) << detail;
    }
}

TEST(RegistryDeletions, KeysAndValuesOfThePlatformStore) {
    TempState state;
    reg::KeyHandle* handle = nullptr;
    ASSERT_EQ(
        reg::createKey(reg::rootKey(reg::Root::CurrentUser), "Software\\T\\A\\B", reg::access::AllAccess, &handle), 0u);
    ASSERT_EQ(reg::setStringValue(handle, "", "d"), 0u);
    ASSERT_EQ(reg::setStringValue(handle, "n", "v"), 0u);
    reg::closeKey(handle);
    // deleteValue answers 0 when the value went, 2 when it was not there, and -1 for a place it
    // does not know; the short form HKCU is such a place, and so is null. The key may be written
    // with either kind of slash.
    EXPECT_EQ(WinRegistryOperations::deleteValue("HKEY_CURRENT_USER", "Software/T/A/B", "n"), 0);
    EXPECT_EQ(WinRegistryOperations::deleteValue("HKEY_CURRENT_USER", "Software\\T\\A\\B", ""), 0);
    EXPECT_EQ(WinRegistryOperations::deleteValue("HKEY_CURRENT_USER", "Software\\T\\A\\B", "n"), 2);
    EXPECT_EQ(WinRegistryOperations::deleteValue("HKCU", "Software\\T", "n"), -1);
    EXPECT_EQ(WinRegistryOperations::deleteValue(nullptr, "Software\\T", "n"), -1);
    // deleteKey answers with the number of levels it removed. Asking for 0 levels is an error, -1,
    // while a key that does not exist gives 0 even when 5 levels are asked for.
    EXPECT_EQ(WinRegistryOperations::deleteKey("HKEY_CURRENT_USER", "Software\\T\\A\\B", 0), -1);
    EXPECT_EQ(WinRegistryOperations::deleteKey("HKEY_CURRENT_USER", "T\\A", 5), 0);
    ASSERT_EQ(
        reg::createKey(reg::rootKey(reg::Root::CurrentUser), "Software\\T\\A\\Other", reg::access::AllAccess, &handle),
        0u);
    reg::closeKey(handle);
    // Two levels are asked for, but A now holds Other as well, so only B goes and the answer is 1.
    // The next call, with 3 levels, then removes Other, A and T.
    EXPECT_EQ(WinRegistryOperations::deleteKey("HKEY_CURRENT_USER", "Software\\T\\A\\B", 2), 1)
        << "A keeps its other sub-key";
    EXPECT_EQ(WinRegistryOperations::deleteKey("HKEY_CURRENT_USER", "Software\\T\\A\\Other", 3), 3);
}

// A key that cannot be deleted keeps its parents (they hold it): the
// reason given is the one the deepest deletion met, not the parents'.
TEST(RegistryDeletions, AFailedDeletionGivesItsOwnReasonNotItsParentsOne) {
    TempState state;
    reg::KeyHandle* handle = nullptr;
    ASSERT_EQ(
        reg::createKey(reg::rootKey(reg::Root::CurrentUser), "Software\\T\\A\\B", reg::access::AllAccess, &handle), 0u);
    reg::closeKey(handle);
    std::uint32_t failure = 0;
    {
        // The first write to the store fails, and that is the deletion of B. A cannot go either
        // because it still holds B, but the reason handed back must remain "disk full".
        platform::faults::ScopedFault full(platform::faults::StoreWrite, 1);
        EXPECT_EQ(WinRegistryOperations::deleteKey("HKEY_CURRENT_USER", "Software\\T\\A\\B", 2, &failure), 0);
        EXPECT_TRUE(platform::faults::fired());
    }
    EXPECT_EQ(failure, platform::err::DiskFull.value());
    EXPECT_EQ(WinRegistryOperations::deleteKey("HKEY_CURRENT_USER", "Software\\T\\A\\B", 2, &failure), 2);
    // A success resets the reason, so the value left by the failed call before it does not linger.
    EXPECT_EQ(failure, 0u);
}

}  // namespace

namespace {

TEST_F(UninstallTest, UninstallModeBindingRefusesUntrustedFiles) {
    writeBytes(at("saved.xml"), "<NordaGroupInstallation><ProductDesc/></NordaGroupInstallation>");
    // Written directly and not through useLog, because init opens the log by its path. In this
    // test a returned error chain that is false means success.
    writeBytes(at("install.log"), at("saved.xml") + "\r\nb\r\nNUMVARS\t0\r\n");
    {
        UndoInstaller trusted;
        ErrorChain err;
        EXPECT_FALSE(trusted.init(err, at("install.log").c_str(), 0, InstallerMode::Uninstall));
        EXPECT_FALSE(trusted.unpackAndParseXML(err)) << ErrorChain::toString(err).c_str();
    }
    ::chmod(at("saved.xml").c_str(), 0666);
    {
        // Hides the fixture's installer of the same name. Only the description is open to others
        // here, so init still accepts the log and the refusal comes when the description is read.
        UndoInstaller installer;
        ErrorChain err;
        EXPECT_FALSE(installer.init(err, at("install.log").c_str(), 0, InstallerMode::Uninstall));
        EXPECT_TRUE(installer.unpackAndParseXML(err)) << "a description others can write is not read";
    }
    ::chmod(at("install.log").c_str(), 0666);
    UndoInstaller installer;
    ErrorChain err;
    EXPECT_TRUE(installer.init(err, at("install.log").c_str(), 0, InstallerMode::Uninstall));
    // A refused log is not kept open, so nothing after the failed init can work from it.
    EXPECT_FALSE(installer.hasActionLog());
    EXPECT_NE(std::string(ErrorChain::toString(err).c_str()).find("can be changed by users other than its owner"),
              std::string::npos);
}

}  // namespace
