// Previous and legacy installations found and removed, integrated
// uninstallation and both reverts, on hand-made action logs against a
// sandbox folder and the registry store: after a revert the sandbox and the
// registration are what they were before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/failure_reason.h"
#include "installer/core/backup_file.h"
#include "installer/core/placed_file.h"
#include "log_test_support.h"
#include "platform/fault_injection.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/run_folder.h"
#include "recording_installer.h"
#include "recording_ui.h"

using namespace installer_test;
namespace reg = platform::registry;
namespace fs = std::filesystem;

namespace {

// Ends in a separator so that a product name can be appended directly. The functions that read the
// whole tree open it as it stands.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Registrations live in the machine hive of the registry store; the
// temporary installers of integrated uninstallations are of this class too.
class PreviousInstaller : public RecordingInstaller {
public:
    explicit PreviousInstaller(std::string temp) : temp_(std::move(temp)) { elevated = 1; }

    // The key alone decides: a registration without any values still counts as installed, and a
    // null name never does.
    bool isApplicationInstalled(const char* name, int) override {
        reg::KeyHandle* key = nullptr;
        if (!name || reg::openKey(reg::rootKey(reg::Root::LocalMachine), std::string(kUninstallKey) + name,
                                  reg::access::Read, &key) != 0)
            return false;
        reg::closeKey(key);
        return true;
    }
    // Cuts the log path out of the registered uninstall command. The 12 is the length of
    // -uninstall=" with its quote. For installer -uninstall="/x/install.log" -uninstallApp, start
    // is 10, the path begins at 22 and the closing quote is at 36, so 36 - 10 - 12 = 14 characters
    // are copied. The text must keep the form that registerProduct writes.
    bool getApplicationActionLog(const char* name, char* buffer, int size) override {
        reg::KeyHandle* key = nullptr;
        if (!name || reg::openKey(reg::rootKey(reg::Root::LocalMachine), std::string(kUninstallKey) + name,
                                  reg::access::Read, &key) != 0)
            return false;
        reg::ValueType type;
        std::vector<uint8_t> data;
        const bool read = reg::queryValue(key, "UninstallString", &type, &data) == 0;
        reg::closeKey(key);
        if (!read) return false;
        const std::string command = reg::fromUtf16Value(data);
        const size_t start = command.find("-uninstall=\"");
        if (start == std::string::npos) return false;
        const size_t end = command.find('"', start + 12);
        copyBounded(buffer, command.substr(start + 12, end - start - 12).c_str(), size);
        return true;
    }
    // Counts the registrations whose Publisher equals the given one exactly, a null publisher
    // being compared as empty text. A non-null part must also occur in the key's path, with case
    // mattering. The names table may be null when only the count is wanted.
    int findApplicationsByPublisher(Table<RefString>* names, const char* part, const char* publisher,
                                    int) override {
        reg::KeyHandle* key = nullptr;
        if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), kUninstallKey, reg::access::Read, &key) != 0) return 0;
        std::vector<reg::TreeKey> tree;
        // Test set-up: a failure shows in what the test checks next.
        (void)reg::readTree(key, &tree);
        reg::closeKey(key);
        int found = 0;
        for (const reg::TreeKey& k : tree) {
            for (const reg::TreeValue& v : k.values) {
                if (v.name != "Publisher" || reg::fromUtf16Value(v.data) != (publisher ? publisher : "")) continue;
                if (part && k.path.find(part) == std::string::npos) continue;
                if (names) names->append(RefString::fromCString(k.path.c_str()));
                ++found;
            }
        }
        return found;
    }
    // The call is recorded before the key is deleted, so finding it in calls proves the attempt,
    // not its success. Tests that need the success look at registrations() as well.
    bool unregisterApplication(const char* name) override {
        calls.push_back(std::string("unregisterApplication(") + (name ? name : "") + ")");
        return name && reg::deleteKey(reg::rootKey(reg::Root::LocalMachine), std::string(kUninstallKey) + name) == 0;
    }
    // The installer's own temporary names: files made in the run folder.
    int getTempFileName(char* buffer, int size) override { return makeRunTempFileName(buffer, size); }
    // Runs the real integratedUninstall with a second installer of this class, so the nested
    // removal reads the same registry store. The recorded text tells the routes apart:
    // "Demo,<null>,own" is the product's own earlier version found through its registration, while
    // a path in the middle means that the log was named by the description.
    int runIntegratedUninstall(InstallerUI* ui, const char* name, const char* log, bool own) override {
        calls.push_back(std::string("runIntegratedUninstall(") + (name ? name : "") + "," + (log ? log : "<null>") +
                        "," + (own ? "own" : "other") + ")");
        PreviousInstaller uninstaller(temp_);
        return integratedUninstall(&uninstaller, ui, name, log, own);
    }
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

private:
    std::string temp_;
};

// The files and folders below a folder with their content, and the values
// of the registrations.
std::map<std::string, std::string> snapshot(const std::string& root) {
    // The root is cut off each path, so keys start with a slash, as in "/app/data.txt". Folders
    // are entries too, which lets a comparison notice an empty folder such as app/empty that was
    // not put back.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string().substr(root.size());
        out[path] = entry.is_directory() ? "<dir>" : readBytes(entry.path().string());
    }
    return out;
}

// One entry per value, keyed by key path, a bar and the value name, with the raw bytes as content.
// A key without values leaves no entry, and the map is empty when the parent key cannot be opened.
std::map<std::string, std::string> registrations() {
    std::map<std::string, std::string> out;
    reg::KeyHandle* key = nullptr;
    if (reg::openKey(reg::rootKey(reg::Root::LocalMachine), kUninstallKey, reg::access::Read, &key) != 0) return out;
    std::vector<reg::TreeKey> tree;
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::readTree(key, &tree);
    reg::closeKey(key);
    for (const reg::TreeKey& k : tree)
        for (const reg::TreeValue& v : k.values)
            out[k.path + "|" + v.name] = std::string(v.data.begin(), v.data.end());
    return out;
}

// Adds to the log sandbox a product that can be installed by hand in two versions. A typical test
// takes state() and registrations(), lets a host installer find and remove version 1, perhaps lays
// version 2 over it, reverts, and compares both maps with the first ones.
class PreviousInstallations : public LogSandbox {
protected:
    void SetUp() override {
        LogSandbox::SetUp();
        fs::create_directories(at("tmp"));
        fs::create_directories(at("meta"));
    }
    // Puts the sandbox path in place of each @. The search resumes behind the inserted text, so an
    // @ inside the sandbox path itself is not replaced again, which would never end. With a
    // sandbox of /s/box, "@/app" becomes "/s/box/app" and the search goes on at index 6.
    std::string fill(std::string text) const {
        for (size_t p = text.find('@'); p != std::string::npos; p = text.find('@', p + sandbox.size()))
            text.replace(p, 1, sandbox);
        return text;
    }
    // Writes the values that the installer class above reads back: the log path inside the quoted
    // -uninstall argument, and the publisher. The log need not exist, and several tests register a
    // path where no file is.
    void registerProduct(const std::string& name, const std::string& log, const char* version) {
        reg::KeyHandle* key = nullptr;
        ASSERT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), std::string(kUninstallKey) + name,
                                 reg::access::AllAccess, &key),
                  0u);
        // Test set-up: a failure shows in what the test checks next.
        (void)reg::setStringValue(key, "UninstallString", "installer -uninstall=\"" + log + "\" -uninstallApp");
        (void)reg::setStringValue(key, "DisplayVersion", version);
        (void)reg::setStringValue(key, "Publisher", "Norda Software Ltd");
        reg::closeKey(key);
    }
    // The two versions differ only in the Version text, so comparing the saved description after a
    // revert shows which one is in place. The control variable section gives the names under which
    // tests set or read values, such as SHOULD, PREVIOUS and LEGACY.
    std::string description(const std::string& version) const {
        return fill("<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname><Version>" + version +
                    "</Version><LegacyApplication>Legacy One</LegacyApplication></ProductDesc>"
                    "<Installation><Uninstall><InstallLogFile>@/meta/install.log</InstallLogFile>"
                    "<InstallBackupFile>@/meta/backup.bin</InstallBackupFile>"
                    "<UninstallXmlFile>@/meta/uninstall.xml</UninstallXmlFile></Uninstall></Installation>"
                    "<InstallerControlVariables><ShouldUninstall>SHOULD</ShouldUninstall>"
                    "<UninstallError>UNINSTALL_ERROR</UninstallError>"
                    "<PreviousInstallation>PREVIOUS</PreviousInstallation>"
                    "<LegacyInstallation>LEGACY</LegacyInstallation></InstallerControlVariables>"
                    "<DefValues/></NordaGroupInstallation>");
    }
    // Version 1 as its installation left it: files, folders, its log, its
    // saved description and its registration.
    void installVersionOne() {
        // A file of the machine that version 1 overwrote, its old content in
        // version 1's backup file.
        writeBytes(at("etc/conf"), "machine conf");
        // Its times fixed: the backup file holds them, and a test that
        // makes version 1 again compares that file byte for byte.
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, at("etc/conf").c_str(), times, 0), 0);
        {
            // The inner scope ends before etc/conf is overwritten below, since the backup has to
            // take in "machine conf". The checksum passed along is that of "conf 1", the content
            // version 1 puts there, and the length counts the terminating null of the path.
            BackupFile backup;
            ASSERT_EQ(backup.create(at("meta/backup.new").c_str()), 0);
            ErrorChain err;
            backup.addFile(err, at("etc/conf").c_str(), int(at("etc/conf").size()) + 1,
                           BackupFile::dataChecksum("conf 1", 6), true);
            ASSERT_FALSE(err);
            backup.close();
            // Renamed only once the backup is closed, so the name that the log refers to belongs
            // to a finished file.
            fs::rename(at("meta/backup.new"), at("meta/backup.bin"));
        }
        writeBytes(at("etc/conf"), "conf 1");
        writeBytes(at("app/bin/tool"), "tool 1");
        writeBytes(at("app/data.txt"), "data 1");
        fs::create_directories(at("app/empty"));
        writeBytes(at("meta/uninstall.xml"), description("1"));
        // The log starts with the saved description and the backup file, then gives the number of
        // variables and one VAR line for each, then the actions. CREATE marks files that a removal
        // deletes; OVER marks etc/conf, whose earlier content a removal takes from the backup
        // file.
        writeBytes(at("meta/install.log"),
                   fill("@/meta/uninstall.xml\r\n@/meta/backup.bin\r\nNUMVARS\t1\r\nVAR\tDIR\t@/app\r\n"
                        "DIR\t1\t@/app/\r\nDIR\t1\t@/app/bin/\r\nDIR\t1\t@/app/empty/\r\n"
                        "FILE\tCREATE\t@/app/bin/tool\r\nFILE\tCREATE\t@/app/data.txt\r\n"
                        "FILE\tOVER\t@/etc/conf\r\n"));
        registerProduct("Demo", at("meta/install.log"), "1.0");
    }
    // Version 2 over it: what an installation run leaves (other files, its
    // own log, description, backup file and registration).
    void installVersionTwo() {
        writeBytes(at("app/bin/tool"), "tool 2");
        // Test set-up: a failure shows in what the test checks next.
        (void)platform::deleteFile(at("meta/backup.bin").c_str());
        writeBytes(at("app/new/extra.txt"), "extra 2");
        writeBytes(at("meta/uninstall.xml"), description("2"));
        // Version 2 overwrites no file of the machine, so its log has no OVER line and its backup
        // file stays without entries.
        BackupFile backup;
        ASSERT_EQ(backup.create(at("meta/backup.new").c_str()), 0);
        backup.close();
        fs::rename(at("meta/backup.new"), at("meta/backup.bin"));
        writeBytes(at("meta/install.log"),
                   fill("@/meta/uninstall.xml\r\n@/meta/backup.bin\r\nNUMVARS\t0\r\n"
                        "DIR\t1\t@/app/\r\nDIR\t1\t@/app/bin/\r\nDIR\t1\t@/app/new/\r\n"
                        "FILE\tCREATE\t@/app/bin/tool\r\nFILE\tCREATE\t@/app/new/extra.txt\r\n"));
        registerProduct("Demo", at("meta/install.log"), "2.0");
        // Adds a value that version 1 never had. A revert that only wrote the old values over the
        // new ones would leave it behind, and the comparison of registrations() would fail.
        reg::KeyHandle* key = nullptr;
        // Test set-up: a failure shows in what the test checks next.
        (void)reg::openKey(reg::rootKey(reg::Root::LocalMachine), std::string(kUninstallKey) + "Demo",
                     reg::access::AllAccess, &key);
        (void)reg::setStringValue(key, "OnlyInTwo", "x");
        reg::closeKey(key);
    }
    // Each call gives a fresh installer that has found nothing yet. The description has to be
    // loaded before the control variable names are read, because the names come from it. The
    // default version 2 makes it the installer of the upgrade, even where only version 1 is on
    // disk.
    std::unique_ptr<PreviousInstaller> host(const std::string& version = "2") {
        auto installer = std::make_unique<PreviousInstaller>(at("tmp"));
        installer->load(description(version).c_str());
        installer->readControlVariableNames();
        return installer;
    }
    // Everything but the host's temporary folder.
    std::map<std::string, std::string> state() {
        // Drops the entries whose path starts with /tmp; rfind with position 0 can match only at
        // the start. Keys begin with a slash because snapshot cuts off the sandbox path.
        auto files = snapshot(sandbox);
        for (auto it = files.begin(); it != files.end();)
            it = it->first.rfind("/tmp", 0) == 0 ? files.erase(it) : std::next(it);
        return files;
    }
    // What the run's temporary names left in its private folder.
    std::map<std::string, std::string> temporaries() {
        // Looks into the run folder and not the sandbox, so state() does not cover what is found
        // here. Tests that removed an own version call closeActionLog first, since the saved state
        // stays until then.
        std::string folder;
        EXPECT_EQ(platform::runFolder(&folder), platform::err::Success);
        return snapshot(folder);
    }

    RecordingUI ui;
    // The run's private folder lives in this test's temporary folder.
    platform::RunFolderGuard runFolder;
};

TEST_F(PreviousInstallations, FindsRegistrationsAndTheOwnLog) {
    installVersionOne();
    registerProduct("Legacy One", at("legacy.log"), "0.9");
    auto installer = host();
    EXPECT_EQ(installer->findLegacyApplications(true), 0);
    // Demo and Legacy One are both registered, yet the result is 1, the same as with Demo alone.
    // The legacy product shows up in legacyApplicationCount instead.
    EXPECT_EQ(installer->findLegacyApplications(false), 1);
    EXPECT_EQ(installer->getPreviousInstallationType(), 1);
    EXPECT_EQ(installer->legacyApplicationCount, 1);
    EXPECT_TRUE(installer->console.contains("Found installed legacy app: \"Legacy One\""));
    // The log of version 1 is on disk as well, but the registration has already been found, so the
    // log is not reported as a further installation. Once the registration is deleted below, the
    // same file gives true and type 2.
    EXPECT_FALSE(installer->findPreviousInstallation(false));
    char value[64] = {};
    installer->variables.getValue("PREVIOUS", value, sizeof value);
    EXPECT_STREQ(value, "1");
    installer->variables.getValue("LEGACY", value, sizeof value);
    EXPECT_STREQ(value, "1");

    // Without the registration the product's own log is the previous
    // installation.
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::deleteKey(reg::rootKey(reg::Root::LocalMachine), std::string(kUninstallKey) + "Demo");
    auto fallback = host();
    EXPECT_EQ(fallback->findLegacyApplications(false), 0);
    EXPECT_TRUE(fallback->findPreviousInstallation(false));
    EXPECT_EQ(fallback->getPreviousInstallationType(), 2);
    ASSERT_EQ(fallback->previousLogs.count, 1);
    EXPECT_STREQ(fallback->previousLogs[0].logOrTag.c_str(), at("meta/install.log").c_str());
    EXPECT_STREQ(fallback->previousLogs[0].applicationName.c_str(), "Demo");
}

TEST_F(PreviousInstallations, LegacyLogsAndManualStepsAreCounted) {
    writeBytes(at("legacy.log"), "x\r\n");
    auto installer = std::make_unique<PreviousInstaller>(at("tmp"));
    installer->load(fill("<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname>"
                         "<ExternalLegacyApplication>Old Tool</ExternalLegacyApplication>"
                         "<ExternalLegacyApplication Details='substring' Publisher='Other Maker'>Suite"
                         "</ExternalLegacyApplication></ProductDesc>"
                         "<Installation><Uninstall><InstallLogFile>@/none.log</InstallLogFile>"
                         "<LegacyInstallLogFile AppName='Legacy One'>@/legacy.log</LegacyInstallLogFile>"
                         "<LegacyInstallLogFile AppName='Legacy Two'>@/absent.log</LegacyInstallLogFile>"
                         "<LegacyInstallLogFile>@/legacy.log</LegacyInstallLogFile>"
                         "<ManualUninstall AppName='Manual'>CleanOld</ManualUninstall>"
                         "<ManualUninstall Condition=\"[X] == 'unclosed\">Never</ManualUninstall>"
                         "</Uninstall></Installation>"
                         "<InstallerControlVariables><ShouldUninstall>SHOULD</ShouldUninstall>"
                         "<ExternalLegacyInstallation>EXTERNAL</ExternalLegacyInstallation>"
                         "</InstallerControlVariables></NordaGroupInstallation>")
                        .c_str());
    installer->readControlVariableNames();
    EXPECT_FALSE(installer->findPreviousInstallation(false));
    // Of the five entries two count. The log of Legacy One exists and the CleanOld step has no
    // condition. The log of Legacy Two is absent, the entry without AppName only brings a warning,
    // and the step whose condition cannot be parsed is left out.
    EXPECT_EQ(installer->legacyLogCount, 2) << "the existing log and the manual step";
    ASSERT_EQ(installer->previousLogs.count, 2);
    EXPECT_EQ(installer->previousLogs[1].manual, 1);
    EXPECT_TRUE(installer->console.contains("WARNING: No Application name specified to a legacy application!"));
    EXPECT_TRUE(installer->console.contains("more than detected from registry (2 > 0)"));
    // Keeps the publisher that registerProduct writes, so it can be found only by its exact name.
    // Other Thing has the right publisher but no "Suite" in its name, which leaves Old Tool, Suite
    // A and Suite B: three.
    registerProduct("Old Tool", at("x.log"), "1");
    for (const char* name : {"Suite A", "Suite B", "Other Thing"}) {
        registerProduct(name, at("x.log"), "1");
        reg::KeyHandle* key = nullptr;
        // Test set-up: a failure shows in what the test checks next.
        (void)reg::openKey(reg::rootKey(reg::Root::LocalMachine), std::string(kUninstallKey) + name,
                           reg::access::AllAccess, &key);
        (void)reg::setStringValue(key, "Publisher", "Other Maker");
        reg::closeKey(key);
    }
    EXPECT_EQ(installer->findExternalLegacyApplications(), 3) << "by name, and two by publisher and name part";
    char value[8] = {};
    installer->variables.getValue("EXTERNAL", value, sizeof value);
    EXPECT_STREQ(value, "1");

    // Removal: a legacy log that names no description is an error, reported
    // and ending the removal.
    installer->variables.set("SHOULD", "1", nullptr, 0, nullptr);
    installer->legacyApplicationCount = 0;
    // The file holds only the line "x", so the nested run gets a log with no usable description.
    // The result is 1, with one entry in the error list and a detail line for the user.
    EXPECT_EQ(installer->uninstallLegacyApplications(&ui), 1);
    EXPECT_TRUE(installer->has("runIntegratedUninstall(Legacy One," + at("legacy.log") + ",other)"));
    EXPECT_EQ(installer->getErrorList()->count(), 1);
    EXPECT_FALSE(ui.journal->details.empty());
    // A log gone since it was found is passed over; the manual step runs.
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::deleteFile(at("legacy.log").c_str());
    // Cleared so that the check for CleanOld sees only the second pass. A failed removal leaves
    // the installer able to run again, and this time the missing log is skipped and the manual
    // step is reached.
    installer->calls.clear();
    EXPECT_EQ(installer->uninstallLegacyApplications(&ui), 0);
    EXPECT_TRUE(installer->has("runFiles(CleanOld)"));
    EXPECT_TRUE(installer->console.contains("Manual uninstallation with label: Manual"));
}

TEST_F(PreviousInstallations, NothingIsRemovedUnlessAsked) {
    installVersionOne();
    const auto before = state();
    auto installer = host();
    EXPECT_EQ(installer->uninstallLegacyApplications(&ui), 0);
    // SHOULD was never set, so nothing is removed and the result is still 0. The removal step
    // counts as done all the same, which is why the search after it answers -1 instead of looking
    // again.
    EXPECT_EQ(installer->previousUninstalled, 1);
    EXPECT_EQ(installer->findLegacyApplications(false), -1) << "removed once, never searched again";
    EXPECT_EQ(state(), before);
}

TEST_F(PreviousInstallations, ALegacyApplicationIsUninstalledAndUnregistered) {
    installVersionOne();
    // The legacy product is version 1 under another name.
    registerProduct("Legacy One", at("meta/install.log"), "1.0");
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::deleteKey(reg::rootKey(reg::Root::LocalMachine), std::string(kUninstallKey) + "Demo");
    // Only Legacy One is registered now, and it points at version 1's log. The removal therefore
    // runs as that of another product: the log argument is null because the path comes from the
    // registration, and no saved state is kept.
    auto installer = host();
    installer->variables.set("SHOULD", "1", nullptr, 0, nullptr);
    EXPECT_EQ(installer->uninstallLegacyApplications(&ui), 0);
    EXPECT_TRUE(installer->has("runIntegratedUninstall(Legacy One,<null>,other)"));
    EXPECT_TRUE(installer->has("unregisterApplication(Legacy One)"));
    EXPECT_FALSE(exists(at("app/bin/tool")));
    EXPECT_TRUE(registrations().empty());
    EXPECT_EQ(installer->uninstallTempFiles.count, 0) << "a legacy application is not saved";
    EXPECT_TRUE(installer->console.contains("Skipping creation of uninstall backup file for \"Legacy One\""));
    EXPECT_TRUE(temporaries().empty()) << "no temporary log copy is left";
}

TEST_F(PreviousInstallations, RevertInstallationPutsTheOlderVersionBackWhole) {
    installVersionOne();
    // Both maps are taken before the host does anything; they are what the revert has to reproduce
    // exactly, including the old backup file byte for byte.
    const auto files = state();
    const auto registered = registrations();
    auto installer = host();
    installer->variables.set("SHOULD", "1", nullptr, 0, nullptr);
    ASSERT_EQ(installer->findLegacyApplications(false), 1);
    // The search has to come first, because the removal works on what it found. The removal saves
    // version 1 before deleting it, which gives the single entry in uninstallTempFiles that the
    // revert later draws on.
    ASSERT_EQ(installer->uninstallLegacyApplications(&ui), 0);
    EXPECT_TRUE(installer->has("runIntegratedUninstall(Demo,<null>,own)"));
    EXPECT_FALSE(exists(at("app/bin/tool")));
    ASSERT_EQ(installer->uninstallTempFiles.count, 1);
    EXPECT_EQ(readBytes(at("etc/conf")), "machine conf") << "version 1's removal put the machine's file back";

    installVersionTwo();
    // One call does both halves: it undoes version 2 from the log now on disk, then puts back the
    // saved version 1. Files that only version 2 has, such as app/new/extra.txt, must be gone for
    // the maps to match.
    EXPECT_EQ(installer->revertInstallation(&ui), 0);
    EXPECT_EQ(state(), files);
    EXPECT_EQ(registrations(), registered);
    // The restored version can still be uninstalled: its registration names
    // its own log, which names its own description.
    EXPECT_EQ(readBytes(at("meta/uninstall.xml")), description("1"));
    // Ends the run, which deletes the saved state. Looking at the temporaries before this call
    // would still find it.
    installer->closeActionLog();
    EXPECT_TRUE(temporaries().empty()) << "the saved state goes at the end of the run";
}

TEST_F(PreviousInstallations, RevertUninstallationRestoresWithoutANewInstallation) {
    installVersionOne();
    const auto files = state();
    const auto registered = registrations();
    auto installer = host();
    installer->variables.set("SHOULD", "1", nullptr, 0, nullptr);
    installer->findLegacyApplications(false);
    ASSERT_EQ(installer->uninstallLegacyApplications(&ui), 0);
    // Makes sure that the removal changed something; without it, a removal that did nothing would
    // let the comparison after the revert pass.
    EXPECT_NE(state(), files);
    EXPECT_EQ(installer->revertUninstallation(&ui), 0);
    EXPECT_EQ(state(), files);
    EXPECT_EQ(registrations(), registered);
}

TEST_F(PreviousInstallations, RevertsThatCannotGiveBackReportFailure) {
    // Nothing found before installing: nothing to give back.
    auto nothing = host();
    EXPECT_EQ(nothing->revertUninstallation(&ui), 0);
    EXPECT_TRUE(nothing->console.contains("Reverting uninstallation"));
    // No log of this run exists: it changed nothing, and nothing to undo is
    // success.
    EXPECT_EQ(nothing->revertInstallation(&ui), 0);

    // Found, but removed without the backup option: nothing was saved.
    installVersionOne();
    // The removal itself succeeds here, so version 1 is gone when the revert is asked for. With no
    // entry in uninstallTempFiles there is nothing to restore from, and the revert has to return 1
    // instead of passing for done.
    auto unsaved = host();
    unsaved->modeFlags = 0;
    unsaved->variables.set("SHOULD", "1", nullptr, 0, nullptr);
    unsaved->findLegacyApplications(false);
    ASSERT_EQ(unsaved->uninstallLegacyApplications(&ui), 0);
    EXPECT_EQ(unsaved->uninstallTempFiles.count, 0);
    EXPECT_EQ(unsaved->revertUninstallation(&ui), 1);

    // A saved installation whose folder list is gone.
    installVersionOne();
    auto broken = host();
    broken->variables.set("SHOULD", "1", nullptr, 0, nullptr);
    broken->findLegacyApplications(false);
    ASSERT_EQ(broken->uninstallLegacyApplications(&ui), 0);
    // The entry must exist before its folder list is deleted, both because the next line reads
    // index 0 and because the failure wanted here is a damaged saved state, not a missing one.
    ASSERT_EQ(broken->uninstallTempFiles.count, 1);
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::deleteFile(broken->uninstallTempFiles[0].directoryListFile.c_str());
    EXPECT_EQ(broken->revertUninstallation(&ui), 1);
    EXPECT_TRUE(broken->console.contains("ERROR: Could not open backup dirs file"));
}

// Every file write of the upgrade's removal of version 1 failed in turn:
// when the backup cannot be made, version 1 is not touched and the run
// reports why; otherwise the revert gives back version 1 whole.
TEST_F(PreviousInstallations, AnUpgradeWhoseBackupFailsChangesNothing) {
    installVersionOne();
    const auto files = state();
    const auto registered = registrations();
    int backupFailures = 0;
    // Round n makes the nth file write fail. The loop has no fixed bound: it ends with the first
    // round in which the fault does not fire. If the removal made five writes, rounds 1 to 5 would
    // fire and round 6 would run undisturbed and be the last.
    for (int n = 1;; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        auto installer = host();
        installer->variables.set("SHOULD", "1", nullptr, 0, nullptr);
        ASSERT_EQ(installer->findLegacyApplications(false), 1);
        bool fired;
        {
            // The scope limits the fault to the removal, so the checks and reverts after it write
            // normally. fired() is read while the fault is still set up. The result of the removal
            // is left unchecked because the right one depends on which write failed.
            platform::faults::ScopedFault fault(platform::faults::FileWrite, n);
            installer->uninstallLegacyApplications(&ui);
            fired = platform::faults::fired();
        }
        if (installer->uninstallBackupFailed) {
            ++backupFailures;
            EXPECT_EQ(state(), files) << "nothing of version 1 was removed";
            EXPECT_EQ(registrations(), registered);
            EXPECT_TRUE(installer->console.contains("could not be backed up; it was left as it was"));
            ASSERT_GT(installer->getErrorList()->count(), 0);
            EXPECT_TRUE(installer->stopWhenPreviousNotSaved(&ui)) << "the installation does not go on";
            // Nothing was removed and nothing new was installed, but the log in the sandbox is
            // that of version 1. The revert must not take it for the log of this run, or it would
            // delete the version it should keep.
            EXPECT_EQ(installer->revertInstallation(&ui), 0);
            EXPECT_EQ(state(), files) << "a revert does not remove the version left in place";
        } else {
            // The backup was complete, so the failed write, if any, came later in the removal.
            // However far the removal got, restoring must give the same files and registration as
            // before.
            installer->revertUninstallation(&ui);
            EXPECT_EQ(state(), files);
            EXPECT_EQ(registrations(), registered);
        }
        installer->closeActionLog();
        for (const auto& left : temporaries()) ADD_FAILURE() << "left: " << left.first;
        if (!fired) break;
        // Version 1 as it was, for the next round.
        installVersionOne();
    }
    // Guards the branch above: if no round had made the backup fail, its checks would never have
    // run and the loop would still have passed.
    EXPECT_GT(backupFailures, 0);
}

// Every write, sync, rename and folder creation of the upgrade's saving of
// version 1 failed in turn, as a full state directory fails them: the line
// that says version 1 was left as it was names what could not be saved and
// the system's reason, in the error list the run shows and in the detail
// lines of an unattended run, not only in the debug log.
TEST_F(PreviousInstallations, AnUpgradeWhoseSavingFailsSaysWhy) {
    // The injected faults fail as a full disk does, so this is the system text that the message
    // has to carry.
    const std::string reason = systemReason(platform::err::DiskFull);
    const std::string stopped = "could not be backed up; it was left as it was: ";
    struct Kind {
        const char* name;
        unsigned kind;
    };
    for (const Kind& k :
         {Kind{"write", platform::faults::FileWrite}, Kind{"sync", platform::faults::FileSync},
          Kind{"rename", platform::faults::Rename}, Kind{"folder creation", platform::faults::DirectoryCreate}}) {
        int stops = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(n));
            // Made again at the start of every round, because a round here ends without a revert
            // and may leave version 1 removed.
            installVersionOne();
            auto installer = host();
            // A new one for each round, so a detail line shown in an earlier round cannot satisfy
            // the check at the end of this one.
            RecordingUI shown;
            installer->variables.set("SHOULD", "1", nullptr, 0, nullptr);
            ASSERT_EQ(installer->findLegacyApplications(false), 1);
            bool fired;
            {
                platform::faults::ScopedFault fault(k.kind, n);
                installer->uninstallLegacyApplications(&shown);
                fired = platform::faults::fired();
            }
            if (installer->uninstallBackupFailed) {
                ++stops;
                // Stays empty when no line of the error list reports the stop, and the first check
                // below then fails. The full line is kept because the details have to contain
                // exactly the same text, not just a similar one.
                std::string listed;
                for (int i = 0; i < installer->getErrorList()->count(); ++i) {
                    const std::string line = installer->getErrorList()->at(i);
                    if (line.find(stopped) != std::string::npos) listed = line;
                }
                EXPECT_NE(listed.find(stopped), std::string::npos) << "the stop is in the error list";
                EXPECT_NE(listed.find(reason), std::string::npos) << listed;
                const auto& details = shown.journal->details;
                EXPECT_NE(std::find(details.begin(), details.end(), listed), details.end()) << "the same line is shown";
            }
            installer->closeActionLog();
            if (!fired) break;
        }
        // Checked for each kind on its own, so a kind that never stops the backup cannot hide
        // behind the others.
        EXPECT_GT(stops, 0) << k.name;
    }
}

TEST_F(PreviousInstallations, IntegratedUninstallationFailuresLeaveNoTemporaryFile) {
    auto installer = host();
    PreviousInstaller uninstaller(at("tmp"));
    // Without a name and a log there is nothing to look up, and the answer is -1. The two cases
    // below throw instead: a name with no registration, and a log path that cannot be copied.
    // ADD_FAILURE is reached only when the expected throw does not come.
    EXPECT_EQ(installer->integratedUninstall(&uninstaller, &ui, nullptr, nullptr, false), -1);
    try {
        installer->integratedUninstall(&uninstaller, &ui, "Unregistered", nullptr, false);
        ADD_FAILURE() << "no action log: an error";
    } catch (const InstallerError& e) {
        EXPECT_STREQ(e.message(), "ERROR: Obtaining actionlog filename for \"Unregistered\"");
    }
    try {
        PreviousInstaller second(at("tmp"));
        installer->integratedUninstall(&second, &ui, "Gone", at("missing.log").c_str(), false);
        ADD_FAILURE() << "a log that cannot be copied: an error";
    } catch (const InstallerError& e) {
        EXPECT_NE(std::string(e.message()).find("Unable to copy temporary log file"), std::string::npos);
    }
    EXPECT_TRUE(temporaries().empty());
}

// Overrides copy variables from the host into the uninstaller. From names the host's variable and
// the element text the uninstaller's; without From the same name serves for both. AppList limits
// an entry to the listed applications, and Condition can switch off a whole group.
TEST_F(PreviousInstallations, UninstallOverridesFollowTheirApplicationList) {
    auto installer = std::make_unique<PreviousInstaller>(at("tmp"));
    installer->load(
        "<NordaGroupInstallation><Installation>"
        "<UninstallOverrides><Variable AppList='Alpha;Beta' From='SRC'>TARGET</Variable>"
        "<Variable>PLAIN</Variable><Variable From='NOPE'>MISSING</Variable>"
        "<Variable From='INSTALLER_FILE_NAME'>PREDEF</Variable></UninstallOverrides>"
        "<UninstallOverrides Condition='0'><Variable>SKIPPED</Variable></UninstallOverrides>"
        "</Installation></NordaGroupInstallation>");
    installer->variables.set("SRC", "from-host", nullptr, 0, nullptr);
    installer->variables.set("PLAIN", "plain", nullptr, 0, nullptr);
    installer->variables.set("SKIPPED", "no", nullptr, 0, nullptr);
    struct Case {
        const char* application;
        // The list is Alpha;Beta, and "alpha" and "BETA" both match, so case does not matter.
        // Gamma is not in it and gets no TARGET, while PLAIN, which has no list, reaches all
        // three.
        const char* target;
    } cases[] = {{"alpha", "from-host"}, {"BETA", "from-host"}, {"Gamma", ""}};
    for (const Case& c : cases) {
        PreviousInstaller uninstaller(at("tmp"));
        installer->applyUninstallOverrides(&uninstaller, c.application);
        // Zeroed so that a TARGET that was never set reads as empty text, which is what the Gamma
        // case expects.
        char value[64] = {};
        uninstaller.variables.getValue("TARGET", value, sizeof value);
        EXPECT_STREQ(value, c.target) << c.application;
        uninstaller.variables.getValue("PLAIN", value, sizeof value);
        EXPECT_STREQ(value, "plain");
        EXPECT_EQ(uninstaller.variables.getValue("SKIPPED", nullptr, 0), kVariableUndefined);
    }
    EXPECT_TRUE(installer->console.contains("nonexisting variable name NOPE"));
    EXPECT_TRUE(installer->console.contains("with a predefined one INSTALLER_FILE_NAME"));
}

// What another user who owns (a folder above) an installation's files can
// plant for root's next run there. Each case starts from version 1 with a
// line added to its log that would delete a file outside the installation.
struct Forgery {
    const char* name;
    const char* file;  // relative to the sandbox
    // Gets the full sandbox path of file. The function returns void because the ASSERT macros need
    // that, and a failed one leaves only this function, not the test that called it.
    std::function<void(const std::string& path)> plant;
    // Looked for together with the file's path in the same message, so it may be any part of the
    // text that sets this refusal apart.
    const char* reason;  // a part of the refusal
};

// The expected refusals spell this number out as "belongs to user 65534", so a change here has to
// be made in those texts too.
constexpr uid_t kNobody = 65534;

// Covers three properties of the log, the saved description and the backup file: the owner of the
// file or of a folder above it, the write permission, and the kind of file. In the folder case the
// log itself is unchanged, and the refusal must still name the log.
const Forgery kForgeries[] = {
    {"a log of another user", "meta/install.log",
     [](const std::string& p) { ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0); }, "belongs to user 65534"},
    {"a log anyone can write", "meta/install.log", [](const std::string& p) { ASSERT_EQ(::chmod(p.c_str(), 0666), 0); },
     "(mode 0666)"},
    {"a log in a folder of another user", "meta/install.log",
     [](const std::string& p) { ASSERT_EQ(::chown(fs::path(p).parent_path().c_str(), kNobody, kNobody), 0); },
     "above it belongs to user 65534"},
    {"a link to /dev/zero as the log", "meta/install.log",
     [](const std::string& p) {
         // symlink fails when the name is taken, so the real log has to go first. The same holds
         // for the mkfifo cases below.
         fs::remove(p);
         ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0);
     },
     "it is a symbolic link"},
    {"a FIFO as the log", "meta/install.log",
     [](const std::string& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
     },
     "it is a FIFO"},
    {"a FIFO as the saved description", "meta/uninstall.xml",
     [](const std::string& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
     },
     "it is a FIFO"},
    {"a backup file of another user", "meta/backup.bin",
     [](const std::string& p) { ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0); }, "belongs to user 65534"},
};

class ForgedFiles : public PreviousInstallations {
protected:
    // A fresh sandbox with version 1 installed, its log naming the victim.
    void installVersionOneWithVictim() {
        // The function runs once for each case, so the sandbox of the case before is still there,
        // possibly with links, FIFOs or another owner. Deleting it whole gives each case the same
        // start.
        if (fs::exists(sandbox)) {
            ::chown(at("meta").c_str(), 0, 0);
            fs::remove_all(sandbox);
        }
        fs::create_directories(at("tmp"));
        fs::create_directories(at("meta"));
        installVersionOne();
        writeBytes(victim(), "root's file");
        // Appended after installVersionOne, which writes the log anew. The stream is a temporary
        // that closes at the end of the statement, so the line is in the file before an installer
        // reads it.
        std::ofstream(at("meta/install.log"), std::ios::app | std::ios::binary)
            << "FILE\tCREATE\t" << victim() << "\r\n";
    }
    // The qualifier is needed because PreviousInstallations has a function named state that hides
    // the base class's member of the same name.
    std::string victim() const { return LogSandbox::state.root() + "/victim.conf"; }
    // The refusal reached the log or the details, naming the file and why.
    static bool said(PreviousInstaller& installer, const RecordingUI& ui, const std::string& file,
                     const std::string& reason) {
        // Gathers the console lines and the details shown to the user, since a refusal may reach
        // either. File and reason must stand in the same text, so two unrelated messages cannot
        // add up to a match.
        std::vector<std::string> texts = installer.console.lines;
        texts.insert(texts.end(), ui.journal->details.begin(), ui.journal->details.end());
        for (const std::string& text : texts)
            if (text.find(file) != std::string::npos && text.find(reason) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ForgedFiles, AReinstallRemovesNothingOnAForgedPreviousInstallation) {
    // Giving files to another user with chown takes root, so without it the cases could not be set
    // up.
    if (::geteuid() != 0) GTEST_SKIP() << "other users' files need root";
    for (const Forgery& forgery : kForgeries) {
        SCOPED_TRACE(forgery.name);
        installVersionOneWithVictim();
        forgery.plant(at(forgery.file));
        auto installer = host();
        installer->variables.set("SHOULD", "1", nullptr, 0, nullptr);
        installer->findLegacyApplications(false);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(installer->uninstallLegacyApplications(&ui), 0);
        // A plain open of a FIFO waits for a writer and a read of /dev/zero never comes to an end,
        // so the removal has to refuse such a file before reading it. The limit turns a slow run
        // into a failure.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(readBytes(victim()), "root's file");
        EXPECT_EQ(readBytes(at("app/bin/tool")), "tool 1") << "nothing of the installation was removed";
        // "conf 1" is version 1's content. Had the backup file been used, "machine conf" would be
        // back here.
        EXPECT_EQ(readBytes(at("etc/conf")), "conf 1") << "nothing was restored";
        EXPECT_TRUE(said(*installer, ui, at(forgery.file), forgery.reason)) << installer->console.lines.back();
        installer->closeActionLog();
    }
}

TEST_F(ForgedFiles, ARevertUndoesNothingOnAForgedLog) {
    if (::geteuid() != 0) GTEST_SKIP() << "other users' files need root";
    installVersionOneWithVictim();
    auto installer = host();
    installer->variables.set("SHOULD", "1", nullptr, 0, nullptr);
    installer->findLegacyApplications(false);
    // The same victim line is carried out while the log and its folder belong to root, which shows
    // that the refusal further down comes from the change of owner and not from the line itself.
    ASSERT_EQ(installer->uninstallLegacyApplications(&ui), 0) << "version 1's own log is trusted";
    EXPECT_FALSE(exists(victim())) << "version 1's own log is carried out";
    writeBytes(victim(), "root's file");
    installVersionTwo();
    std::ofstream(at("meta/install.log"), std::ios::app | std::ios::binary) << "FILE\tCREATE\t" << victim() << "\r\n";
    // Only the folder changes hands; the log in it keeps its owner. Whoever owns the folder can
    // replace the log, so the folder counts as well, and the revert has to return 1 before it
    // undoes any line.
    ASSERT_EQ(::chown(at("meta").c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(installer->revertInstallation(&ui), 1);
    EXPECT_EQ(readBytes(victim()), "root's file");
    EXPECT_EQ(readBytes(at("app/new/extra.txt")), "extra 2") << "nothing of version 2 was undone";
    EXPECT_TRUE(said(*installer, ui, at("meta/install.log"), "above it belongs to user 65534"));
    installer->closeActionLog();
}

TEST_F(ForgedFiles, AForgedModificationSourceChoosesNoLineOfASystemFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "other users' files need root";
    installVersionOneWithVictim();
    writeBytes(at("etc/system.conf"), "keep me\nroot line\n");
    // The user's source names the root line as the installation's addition.
    writeBytes(at("app/lines.txt"), "1\nkeep me\n1\nroot line\n");
    ASSERT_EQ(::chown(at("app/lines.txt").c_str(), kNobody, kNobody), 0);
    std::ofstream(at("meta/install.log"), std::ios::app | std::ios::binary)
        << "MODIFYFILE\tADDAFTER\t" << at("etc/system.conf") << "\t" << at("app/lines.txt") << "\r\n";
    auto installer = host();
    installer->variables.set("SHOULD", "1", nullptr, 0, nullptr);
    installer->findLegacyApplications(false);
    // The log is still root's and only the source it names is not. The source has to be checked
    // before the first action, since app/bin/tool, listed earlier in the log, must still be there.
    EXPECT_NE(installer->uninstallLegacyApplications(&ui), 0);
    EXPECT_EQ(readBytes(at("etc/system.conf")), "keep me\nroot line\n");
    EXPECT_EQ(readBytes(at("app/bin/tool")), "tool 1") << "the uninstallation stopped before any change";
    EXPECT_TRUE(said(*installer, ui, at("app/lines.txt"), "belongs to user 65534"));
    installer->closeActionLog();

    // The same source as root's own is undone as before.
    ASSERT_EQ(::chown(at("app/lines.txt").c_str(), 0, 0), 0);
    // Now the source names a line that stands between the two others. Taking out "added line"
    // after "keep me" leaves "keep me" and "root line", the text expected below.
    writeBytes(at("etc/system.conf"), "keep me\nadded line\nroot line\n");
    writeBytes(at("app/lines.txt"), "1\nkeep me\n1\nadded line\n");
    // A fresh installer, because the one above has already been through its removal and the end of
    // its run.
    auto again = host();
    again->variables.set("SHOULD", "1", nullptr, 0, nullptr);
    again->findLegacyApplications(false);
    again->uninstallLegacyApplications(&ui);
    EXPECT_EQ(readBytes(at("etc/system.conf")), "keep me\nroot line\n");
    again->closeActionLog();
}

}  // namespace
