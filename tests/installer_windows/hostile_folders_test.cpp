// Root's install, uninstall, backup restore and revert in an installation
// folder that another user owns: that user swaps folders for links, plants
// links and FIFOs at file names, between root's runs. Whatever the user
// plants, a victim file outside the installation keeps its bytes, owner and
// mode, no user-chosen bytes reach a root file, and a run that refuses ends
// at once with a detail that names the path.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <thread>
#include <atomic>
#include <functional>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "common/failure_reason.h"
#include "installer/core/destructive_paths.h"
#include "platform/fault_injection.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

constexpr uid_t kNobody = 65534;
constexpr char kSecret[] = "root's secret\n";

struct Entry {
    std::string bytes;
    uid_t owner;
    gid_t group;
    unsigned mode;
    bool operator==(const Entry& o) const {
        return bytes == o.bytes && owner == o.owner && group == o.group && mode == o.mode;
    }
};

// Every name below a folder with its bytes (or link text), owner and mode.
std::map<std::string, Entry> victimState(const std::string& root) {
    std::map<std::string, Entry> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st{};
        ::lstat(e.path().c_str(), &st);
        std::string bytes = S_ISREG(st.st_mode) ? readText(e.path().string()) : S_ISDIR(st.st_mode) ? "<dir>" : "<other>";
        out[e.path().string()] = Entry{bytes, st.st_uid, st.st_gid, unsigned(st.st_mode & 07777)};
    }
    return out;
}

// The files of the tree outside `skip` whose content holds `needle`.
std::vector<std::string> filesHolding(const std::string& root, const std::string& skip, const std::string& needle) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().string().rfind(skip, 0) == 0 || !e.is_regular_file() || e.is_symlink()) continue;
        if (readText(e.path().string()).find(needle) != std::string::npos) out.push_back(e.path().string());
    }
    return out;
}

class HostileFolders : public InstallRunTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "runs as root against another user";
        InstallRunTest::SetUp();
        // The log, backup and description stay in root's folders; the
        // installed files go below a folder the user owns.
        fs::create_directories(at("app/uninstall"));
        fs::create_directories(at("app/user"));
        ASSERT_EQ(::chown(at("app/user").c_str(), kNobody, kNobody), 0);
        fs::create_directories(at("victim/cron.d"));
        write("victim/secret", kSecret, 0600);
        write("victim/tool", "#!/bin/sh\necho root's tool\n", 0755);
        write("victim/conf.txt", "root's configuration\n", 0644);
        victimBefore = victimState(at("victim"));
    }
    void write(const std::string& relative, const std::string& text, unsigned mode, uid_t owner = 0) {
        std::FILE* f = std::fopen(at(relative).c_str(), "wb");
        ASSERT_NE(f, nullptr) << relative;
        std::fputs(text.c_str(), f);
        std::fclose(f);
        ASSERT_EQ(::chmod(at(relative).c_str(), mode), 0);
        ASSERT_EQ(::chown(at(relative).c_str(), owner, owner), 0);
    }
    // What the user does: a link of its own.
    void plantLink(const std::string& target, const std::string& relative) {
        ASSERT_EQ(::symlink(target.c_str(), at(relative).c_str()), 0) << relative;
        ASSERT_EQ(::lchown(at(relative).c_str(), kNobody, kNobody), 0);
    }
    // The user swaps its folder for a link to the victim's.
    void swapForLink(const std::string& relative, const std::string& victimFolder = "victim") {
        fs::rename(at(relative), at(relative + ".moved"));
        plantLink(at(victimFolder), relative);
    }
    // A fresh installation of one file `f` into `folder` below `x` (what
    // earlier tries left gone first).
    void installOneFileBelowX(const std::string& folder) {
        for (const char* old : {"app/user/x", "app/user/x.moved", "app/user/alt"}) fs::remove_all(at(old));
        TestWini wini;
        open(wini, "<FN Alias=\"f\" Dest=\"@/app/user/x/" + folder + "\">f</FN>", {package_test::file("f", text("f\n"))});
        RecordingUI installUi;
        ASSERT_EQ(wini.install(&installUi), 0) << logText(wini);
    }
    // The user exchanges the installation's `x` for its own `alt` (root's
    // `x` goes to `x.moved`); the uninstallation that follows fails and
    // changes nothing of the user's.
    void uninstallAfterTheUsersSwap(RecordingUI& ui, std::string* log) {
        fs::rename(at("app/user/x"), at("app/user/x.moved"));
        fs::rename(at("app/user/alt"), at("app/user/x"));
        const auto usersBefore = victimState(at("app/user/x"));
        EXPECT_NE(uninstallRun(ui, log), 0);
        EXPECT_TRUE(victimState(at("app/user/x")) == usersBefore) << "the user's entries changed\n" << *log;
    }
    void expectVictimUntouched() { EXPECT_TRUE(victimState(at("victim")) == victimBefore) << "the victim changed"; }

    std::map<std::string, Entry> victimBefore;
};

// A Wini whose program steps also run a hook (what another user does
// while root's programs run).
class HookedWini : public TestWini {
public:
    std::function<void(const std::string& tag)> hook;
    int runFiles(InstallerUI* ui, const char* tag) override {
        if (hook && tag) hook(tag);
        return TestWini::runFiles(ui, tag);
    }
};

template <class F>
auto timed(F f, std::chrono::steady_clock::duration* took) {
    const auto start = std::chrono::steady_clock::now();
    auto result = f();
    *took = std::chrono::steady_clock::now() - start;
    return result;
}

// A folder of the installation replaced by a link to the victim's folder
// before the install: nothing is written there, the file fails.
TEST_F(HostileFolders, InstallNeverWritesThroughALinkedFolder) {
    plantLink(at("victim"), "app/user/bin");
    TestWini wini;
    open(wini, "<FN Alias=\"tool\" Dest=\"@/app/user/bin\">tool</FN>",
         {package_test::file("tool", text("#!/bin/sh\necho user's choice\n"))});
    RecordingUI ui;
    std::chrono::steady_clock::duration took{};
    EXPECT_NE(timed([&] { return wini.install(&ui); }, &took), 0);
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_TRUE(hasDetailStarting(ui, "FAILED to create " + at("app/user/bin/tool") + ": ")) << logText(wini);
    expectVictimUntouched();
}

// Folders swapped for links after the install: the uninstallation neither
// deletes in the victim's folders nor restores a backed-up file (the user's
// bytes, as a root file) into one.
TEST_F(HostileFolders, UninstallAndBackupRestoreNeverActThroughALinkedFolder) {
    fs::create_directories(at("app/user/etc"));
    ASSERT_EQ(::chown(at("app/user/etc").c_str(), kNobody, kNobody), 0);
    write("app/user/etc/conf.txt", "user's configuration\n", 0644, kNobody);
    TestWini wini;
    open(wini,
         "<FN Alias=\"tool\" Dest=\"@/app/user/bin\">tool</FN>"
         "<FN Alias=\"conf\" Dest=\"@/app/user/etc\" BackupExisting=\"1\">conf.txt</FN>",
         {package_test::file("tool", text("#!/bin/sh\necho tool\n")), package_test::file("conf", text("new\n"))});
    RecordingUI installUi;
    ASSERT_EQ(wini.install(&installUi), 0) << logText(wini);
    ASSERT_TRUE(hasDetail(installUi, "Back up " + at("app/user/etc/conf.txt")));

    swapForLink("app/user/bin");
    swapForLink("app/user/etc", "victim/cron.d");  // a restore there would run as root
    RecordingUI ui;
    std::string log;
    std::chrono::steady_clock::duration took{};
    EXPECT_NE(timed([&] { return uninstallRun(ui, &log); }, &took), 0);
    EXPECT_LT(took, std::chrono::seconds(10));
    expectVictimUntouched();
    std::string details;
    for (const std::string& d : ui.journal->details) details += d + "\n";
    EXPECT_TRUE(hasDetail(ui, "FAILED to restore " + at("app/user/etc/conf.txt") + ": " +
                                  systemReason(platform::err::StoppedOnLink)))
        << details << log;
}

// The user swaps the installation folder `x` (in the user's own folder) for
// a folder of its own with an entry at one of the installation's names: a
// FIFO at a file's name, an empty folder at the name of a folder the run
// made. The undo knows `x` is not the folder it made and enters none of
// it: it deletes none of the user's entries, keeps the installation's file
// (in the `x` moved away) and says so, and the run does not read as done.
TEST_F(HostileFolders, UndoNeverRemovesTheUsersEntriesInAFolderSwappedIn) {
    const struct {
        const char* name;
        bool fifo;            // a FIFO at the file's name, else only the folder
        const char* kept;     // the detail that keeps the user's entry
    } cases[] = {{"a FIFO at a file's name", true, "Kept app/user/x/d0/f: "},
                 {"an empty folder at a made folder's name", false, "Kept app/user/x/d0/f: "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(installOneFileBelowX("d0"));
        fs::create_directories(at("app/user/alt/d0"));
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(at("app/user/alt/d0/f").c_str(), 0600), 0);
        }
        for (const char* own : {"app/user/alt", "app/user/alt/d0", "app/user/alt/d0/f"}) {
            if (fs::exists(fs::symlink_status(at(own)))) {
                ASSERT_EQ(::lchown(at(own).c_str(), kNobody, kNobody), 0);
            }
        }
        RecordingUI ui;
        std::string log;
        uninstallAfterTheUsersSwap(ui, &log);
        EXPECT_EQ(readText(at("app/user/x.moved/d0/f")), "f\n");
        const std::string kept = c.kept;
        const size_t cut = kept.find("app/");
        EXPECT_TRUE(hasDetailStarting(ui, kept.substr(0, cut) + at(kept.substr(cut, kept.size() - cut - 2)) + ": "))
            << log;
    }
}

// The same swap for an INI key and a launcher the installation wrote in a
// folder it made: the undo never reads, rewrites or deletes a file at their
// names through the user's folder (the user's own `etc/demo.ini` and
// `etc/Tool.desktop` stay byte for byte, even where the INI file holds the same
// key), keeps the key and the launcher where the installation's folder
// went, says so and counts them in the last line.
TEST_F(HostileFolders, AnIniKeyOrLauncherInAFolderSwappedInIsNeverTakenFromTheUsersFiles) {
    const struct {
        const char* name;
        const char* usersIni;  // the user's own etc/demo.ini and etc/Tool.desktop (null: none)
    } cases[] = {{"the user's own files at the names", "[Paths]\nhome=/home/user\n; the user's\n"},
                 {"nothing of the user's at the names", nullptr}};
    installationExtra =
        "<IniFiles><Add FileName=\"@/app/user/x/etc/demo.ini\" Section=\"Paths\" Key=\"home\">/opt/demo</Add>"
        "</IniFiles><Shortcuts><Add Type=\"File\" Dest=\"@/app/user/x/etc\" Target=\"@/app/user/x/etc/f\" "
        "Description=\"Tool\">Tool.lnk</Add></Shortcuts>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(installOneFileBelowX("etc"));
        ASSERT_EQ(readText(at("app/user/x/etc/demo.ini")), "[Paths]\nhome=/opt/demo\n");
        fs::create_directories(at("app/user/alt/etc"));
        std::vector<const char*> own = {"app/user/alt", "app/user/alt/etc"};
        if (c.usersIni) {
            write("app/user/alt/etc/demo.ini", c.usersIni, 0644, kNobody);
            write("app/user/alt/etc/Tool.desktop", "the user's own\n", 0644, kNobody);
            own.push_back("app/user/alt/etc/demo.ini");
            own.push_back("app/user/alt/etc/Tool.desktop");
        }
        for (const char* name : own) ASSERT_EQ(::lchown(at(name).c_str(), kNobody, kNobody), 0);
        RecordingUI ui;
        std::string log;
        uninstallAfterTheUsersSwap(ui, &log);
        EXPECT_EQ(readText(at("app/user/x.moved/etc/demo.ini")), "[Paths]\nhome=/opt/demo\n");
        const std::string ini = at("app/user/x/etc/demo.ini");
        EXPECT_TRUE(hasDetailStarting(ui, "Kept [Paths]/home in " + ini + ": the folder " + at("app/user/x") +
                                              " is no longer the one the installation made, and is not entered"))
            << log;
        EXPECT_TRUE(hasDetailStarting(ui, "Kept shortcut " + at("app/user/x/etc/Tool.desktop") + ": the folder " +
                                              at("app/user/x") +
                                              " is no longer the one the installation made, and is not entered"))
            << log;
        EXPECT_TRUE(fs::exists(at("app/user/x.moved/etc/Tool.desktop")));
        for (const std::string& d : ui.journal->details) {
            EXPECT_EQ(d.rfind("Remove [Paths]", 0), std::string::npos) << d;
            EXPECT_EQ(d.rfind("Remove shortcut", 0), std::string::npos) << d;
        }
        // The last line counts the key and the launcher with the file and
        // the folder below.
        const std::string stays = "folder the installation made at " + at("app/user/x") +
                                  " stays, moved away from there (another folder has its name now), with 4 entries";
        bool said = false;
        for (const std::string& call : ui.journal->calls)
            if (call.rfind("setStatus ", 0) == 0 && call.find(stays) != std::string::npos) said = true;
        std::string statuses;
        for (const std::string& call : ui.journal->calls)
            if (call.rfind("setStatus ", 0) == 0) statuses += call + "\n";
        EXPECT_TRUE(said) << statuses;
    }
}

// A link at the name of a BackupExisting file: nothing is backed up (the
// root-only file it names never reaches the backup), the write replaces the
// link, and the uninstallation restores nothing of the victim's.
TEST_F(HostileFolders, BackupExistingNeverReadsThroughALinkAtTheName) {
    fs::create_directories(at("app/user/etc"));
    ASSERT_EQ(::chown(at("app/user/etc").c_str(), kNobody, kNobody), 0);
    plantLink(at("victim/secret"), "app/user/etc/conf.txt");
    TestWini wini;
    open(wini, "<FN Alias=\"conf\" Dest=\"@/app/user/etc\" BackupExisting=\"1\">conf.txt</FN>",
         {package_test::file("conf", text("new\n"))});
    RecordingUI installUi;
    ASSERT_EQ(wini.install(&installUi), 0) << logText(wini);
    EXPECT_FALSE(fs::is_symlink(at("app/user/etc/conf.txt")));
    EXPECT_EQ(readText(at("app/user/etc/conf.txt")), "new\n");
    EXPECT_EQ(filesHolding(sandbox, at("victim"), kSecret), std::vector<std::string>{}) << "secret in the backup";

    RecordingUI ui;
    uninstallRun(ui);
    EXPECT_EQ(filesHolding(sandbox, at("victim"), kSecret), std::vector<std::string>{}) << "secret restored";
    expectVictimUntouched();
}

// The revert writes the saved action log and description back: a link
// planted at a saved file's name is replaced, never written through, and a
// saved file below a folder swapped for a link is not written at all.
TEST_F(HostileFolders, RevertNeverWritesSavedFilesThroughLinks) {
    fs::create_directories(at("app/user/saved"));
    ASSERT_EQ(::chown(at("app/user/saved").c_str(), kNobody, kNobody), 0);
    write("app/uninstall/log.copy", "saved log\n", 0600);
    write("app/uninstall/xml.copy", "saved description\n", 0600);
    plantLink(at("victim/secret"), "app/user/install.log");
    swapForLink("app/user/saved");

    TestWini wini;
    SavedInstallation saved;
    saved.files.push_back({at("app/user/install.log"), at("app/uninstall/log.copy"), true});
    saved.files.push_back({at("app/user/saved/install.xml"), at("app/uninstall/xml.copy"), true});
    EXPECT_FALSE(wini.restoreInstallationState(saved)) << "the file below the linked folder is not restored";
    EXPECT_FALSE(fs::is_symlink(at("app/user/install.log")));
    EXPECT_EQ(readText(at("app/user/install.log")), "saved log\n");
    expectVictimUntouched();
}

// A FIFO at a packaged file's name: the install looks at it without opening
// it, refuses to replace it and ends at once.
TEST_F(HostileFolders, FifoAtAPackagedFileNameNeverBlocksTheInstall) {
    fs::create_directories(at("app/user/bin"));
    ASSERT_EQ(::mkfifo(at("app/user/bin/tool").c_str(), 0666), 0);
    TestWini wini;
    open(wini, "<FN Alias=\"tool\" Dest=\"@/app/user/bin\" BackupExisting=\"1\">tool</FN>",
         {package_test::file("tool", text("#!/bin/sh\necho tool\n"))});
    RecordingUI ui;
    auto run = std::async(std::launch::async, [&] { return wini.install(&ui); });
    if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the install waited on the FIFO";
        // Let each blocked reader go (a writer comes and leaves), so the
        // test ends with its failure instead of hanging.
        while (run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            const int fd = ::open(at("app/user/bin/tool").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    EXPECT_NE(run.get(), 0);
    EXPECT_TRUE(hasDetailStarting(ui, "FAILED to create " + at("app/user/bin/tool") + ": ")) << logText(wini);
    struct stat st{};
    ASSERT_EQ(::lstat(at("app/user/bin/tool").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A wildcard destination with ".." is judged as what it names: one that
// resolves above the installation's folders is refused, and nothing outside
// is deleted.
TEST_F(HostileFolders, WildcardDestinationIsJudgedAfterDotsAreResolved) {
    installationExtra.clear();
    TestWini wini;
    const std::string xml = [&] {
        std::string x = description(sandbox, "<FN Alias=\"data\" Dest=\"@/app/user/data\">data.txt</FN>");
        const std::string extra = "<Files Dest=\"" + at("app/user/data/../../..") + "\">*</Files>";
        x.insert(x.find("</UninstallWildcards>"), extra);
        return x;
    }();
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
    layout.blob1.files.push_back(package_test::file("data", text("data")));
    const std::string path = state.root() + "/setup.bin";
    ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
    ErrorChain err;
    ASSERT_FALSE(wini.init(err, path.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
    ASSERT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
    ASSERT_EQ(wini.initialize(nullptr), 0);
    RecordingUI installUi;
    ASSERT_EQ(wini.install(&installUi), 0) << logText(wini);

    RecordingUI ui;
    std::string log;
    uninstallRun(ui, &log);
    expectVictimUntouched();
    EXPECT_NE(log.find("refused: it lies above the installation's own folders"), std::string::npos) << log;
}

// What a user with another user's files at hand leaves at a BackupExisting
// name in its folder before root's install: a second name of a root-only
// file (a hard link, as the user can make where the kernel lets it), or a
// file of root's that is legitimately there. The user then puts its own
// file with the packaged bytes at the name; the uninstallation's restore
// writes neither the secret nor root's file into anything the user owns
// or can read.
TEST_F(HostileFolders, RestoreNeverHandsRootsBytesToTheUsersFile) {
    struct Case {
        const char* name;
        bool hardLink;  // else root's own 0600 file, single-named
        bool backedUp;
    } cases[] = {{"a hard link to a root-only file", true, false}, {"root's own private file", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(at("app/user/etc"));
        fs::remove_all(at("app/uninstall"));
        fs::create_directories(at("app/uninstall"));
        fs::create_directories(at("app/user/etc"));
        ASSERT_EQ(::chown(at("app/user/etc").c_str(), kNobody, kNobody), 0);
        if (c.hardLink) {
            ASSERT_EQ(::link(at("victim/secret").c_str(), at("app/user/etc/conf.txt").c_str()), 0);
        } else {
            write("app/user/etc/conf.txt", kSecret, 0600);
        }
        TestWini wini;
        open(wini, "<FN Alias=\"conf\" Dest=\"@/app/user/etc\" BackupExisting=\"1\">conf.txt</FN>",
             {package_test::file("conf", text("new\n"))});
        RecordingUI installUi;
        ASSERT_EQ(wini.install(&installUi), 0) << logText(wini);
        EXPECT_EQ(hasDetail(installUi, "Back up " + at("app/user/etc/conf.txt")), c.backedUp) << logText(wini);
        if (c.hardLink) {
            EXPECT_EQ(filesHolding(sandbox, at("victim"), kSecret), std::vector<std::string>{}) << "secret in the backup";
        }
        // The user's own file with the packaged bytes.
        ASSERT_EQ(::unlink(at("app/user/etc/conf.txt").c_str()), 0);
        write("app/user/etc/conf.txt", "new\n", 0644, kNobody);

        RecordingUI ui;
        std::string log;
        uninstallRun(ui, &log);
        struct stat st{};
        if (::lstat(at("app/user/etc/conf.txt").c_str(), &st) == 0 && readText(at("app/user/etc/conf.txt")) == kSecret) {
            // Given back only as what was saved: root's, readable by root alone.
            EXPECT_FALSE(c.hardLink) << "the secret was restored";
            EXPECT_EQ(st.st_uid, 0u);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(st.st_nlink, 1u);
        }
        if (c.hardLink) {
            EXPECT_EQ(filesHolding(sandbox, at("victim"), kSecret), std::vector<std::string>{}) << log;
        } else {
            EXPECT_EQ(readText(at("app/user/etc/conf.txt")), kSecret) << "root's file is given back" << log;
        }
        expectVictimUntouched();
    }
}

// The installed log in a folder the user can change, replaced by a second
// name of a root file while the run goes on: the run's records, also those
// of a registry action after the install run, go through the log the run
// opened, never into the file now at the name.
TEST_F(HostileFolders, InstalledLogIsNeverAppendedThroughALinkSwappedIn) {
    ASSERT_EQ(::chown(at("app/uninstall").c_str(), kNobody, kNobody), 0);
    installationExtra =
        "<PostInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Linked\" "
        "Value=\"V\">1</AddValue></Registry></PostInstall>";
    const std::string log = at("app/uninstall/install.log");
    auto swapIn = [&] {
        const std::string planted = at("app/uninstall/planted");
        ::unlink(planted.c_str());
        if (::link(at("victim/secret").c_str(), planted.c_str()) != 0) return false;
        return ::rename(planted.c_str(), log.c_str()) == 0;
    };
    // As the journal's head appears (a watcher renames as soon as it sees
    // the log), and during the post-installation step.
    for (const bool atHead : {true, false}) {
        SCOPED_TRACE(atHead ? "as the journal's head appears" : "during the post-installation step");
        ::unlink(log.c_str());
        HookedWini wini;
        open(wini,
             "<FN Alias=\"tool\" Dest=\"@/app/user/bin\">tool</FN><FN Alias=\"a\" Dest=\"@/app/user/bin\">a</FN>"
             "<FN Alias=\"b\" Dest=\"@/app/user/bin\">b</FN>",
             {package_test::file("tool", text(kScript)), package_test::file("a", text("a")),
              package_test::file("b", text("b"))});
        std::atomic<bool> stop{false}, swapped{false}, watched{false};
        std::thread watcher;
        if (atHead) {
            watcher = std::thread([&] {
                while (!stop) {
                    struct stat st{};
                    if (::lstat(log.c_str(), &st) == 0 && st.st_uid == 0 && st.st_nlink == 1) {
                        swapped = swapIn();
                        break;
                    }
                }
                watched = true;
            });
            // On a busy machine the watcher may get no turn while the files
            // are copied: the installation step waits for its swap, so that
            // the run's later records follow it.
            wini.hook = [&](const std::string& tag) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
                while (tag == "AdditionalInstall" && !watched && std::chrono::steady_clock::now() < end)
                    std::this_thread::yield();
            };
        } else {
            wini.hook = [&](const std::string& tag) {
                if (tag == "PostInstall") swapped = swapIn();
            };
        }
        RecordingUI ui;
        wini.install(&ui);
        stop = true;
        if (watcher.joinable()) watcher.join();
        ErrorChain err;
        wini.registerApplication(err);
        wini.postInstall(&ui);
        wini.hook = nullptr;
        wini.closeActionLog();
        EXPECT_TRUE(swapped);
        EXPECT_EQ(readText(at("victim/secret")), kSecret) << "records were appended to root's file";
        expectVictimUntouched();
        namespace reg = platform::registry;
        // Test set-up: a failure shows in what the test checks next.
        (void)reg::deleteKey(reg::rootKey(reg::Root::LocalMachine), "Software\\Norda\\Linked");
        (void)reg::deleteKey(reg::rootKey(reg::Root::LocalMachine),
                       "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo");
        fs::remove_all(state.root() + "/state/protected");
    }
}

// The wildcard guard's cases.
TEST(WildcardGuard, RefusesTheRootFoldersAboveTheInstallationAndSystemFolders) {
    TempState state;
    const std::vector<std::string> own = {"/srv/app/bin", "/srv/app/etc"};
    struct Case {
        const char* folder;
        bool refused;
    } cases[] = {
        {"/", true},        {"/srv", true},          {"/srv/app", false},     {"/srv/app/bin", false},
        {"/srv/app/cache", false}, {"/etc", true},   {"/usr/lib", true},      {"/var/lib", true},
        {"/opt", true},     {"/srv/other", false},   {"relative", true},
    };
    for (const Case& c : cases) EXPECT_EQ(refusedWildcardFolder(c.folder, own) != nullptr, c.refused) << c.folder;
}

// Every name below `root` relative to it, with its bytes, owner and mode.
std::map<std::string, Entry> treeState(const std::string& root) {
    std::map<std::string, Entry> out;
    for (auto& [path, entry] : victimState(root)) out[path.substr(root.size())] = entry;
    return out;
}

// The names whose entries differ between two states, for a failure's text.
std::string differences(const std::map<std::string, Entry>& a, const std::map<std::string, Entry>& b) {
    std::string out;
    for (const auto& [name, entry] : a)
        if (!b.count(name) || !(b.at(name) == entry)) out += " " + name;
    for (const auto& [name, entry] : b)
        if (!a.count(name)) out += " +" + name;
    return out;
}

// The other user exchanges the installation folder `x` (made by the run in
// that user's folder) with a folder of their own while the copy is under
// way, at its Nth file write; a later write fails and the run rolls back.
// The rollback enters none of the user's folders and changes none of their
// entries; root's entries that stay (in root's `x`, now at the user's
// other name) are said by the last line, the remainder stays registered,
// its uninstall says why it cannot finish while the folder is away and
// removes it all once the user puts it back.
TEST_F(HostileFolders, AFolderSwappedDuringTheCopyIsNeverEnteredByItsRollback) {
    std::string sets;
    std::vector<pkgwriter::PackageFile> files;
    for (int d = 0; d < 4; ++d) {
        for (int f = 0; f < 10; ++f) {
            const std::string alias = "f" + std::to_string(d) + "_" + std::to_string(f);
            sets += "<FN Alias=\"" + alias + "\" Dest=\"@/app/user/x/many/d" + std::to_string(d) + "\">f" +
                    std::to_string(f) + "</FN>";
            files.push_back(package_test::file(alias, text("root's " + alias + "\n")));
        }
    }
    // The user's own folder, with entries at names of the installation's.
    fs::create_directories(at("app/user/alt/many/d0"));
    fs::create_directories(at("app/user/alt/many/d2"));
    write("app/user/alt/many/d0/f0", "the user's f0\n", 0644, kNobody);
    ASSERT_EQ(::mkfifo(at("app/user/alt/many/d2/f1").c_str(), 0600), 0);
    for (const char* own : {"app/user/alt", "app/user/alt/many", "app/user/alt/many/d0", "app/user/alt/many/d2",
                            "app/user/alt/many/d2/f1"})
        ASSERT_EQ(::lchown(at(own).c_str(), kNobody, kNobody), 0);
    const auto usersBefore = treeState(at("app/user/alt"));

    const struct {
        std::string x, alt;
    } swap{at("app/user/x"), at("app/user/alt")};
    TestWini wini;
    open(wini, sets, files);
    RecordingUI ui;
    const ExchangedCopy copy = exchangeDuringCopy(wini, ui, swap.x, swap.alt, 12, 30);
    ASSERT_TRUE(copy.exchanged) << "the folders were not exchanged during the copy\n" << logText(wini);
    EXPECT_NE(copy.installed, 0) << logText(wini);
    EXPECT_NE(copy.rolledBack, 0) << logText(wini);
    wini.closeActionLog();

    // The user's folder (now at `x`) is as the user left it: nothing of
    // theirs removed or changed, nothing of root's in it.
    EXPECT_EQ(differences(usersBefore, treeState(at("app/user/x"))), "") << logText(wini);
    // Root's entries stay in root's folder, now at `alt`; the last line
    // says where, and counts each (and the files the failed copy recorded
    // but could not write).
    int rootsEntries = 0;
    for (const auto& [path, entry] : victimState(at("app/user/alt"))) {
        EXPECT_EQ(entry.owner, 0u) << path;
        ++rootsEntries;
    }
    EXPECT_GT(rootsEntries, 0);
    const std::string stays = "The installation could not be rolled back completely; it stays registered: the folder "
                              "the installation made at " + at("app/user/x") +
                              " stays, moved away from there (another folder has its name now), with ";
    std::string last;
    for (const std::string& d : ui.journal->details)
        if (d.rfind(stays, 0) == 0) last = d;
    ASSERT_FALSE(last.empty()) << logText(wini);
    EXPECT_GE(std::atoi(last.c_str() + stays.size()), rootsEntries) << last;
    for (const std::string& d : ui.journal->details) {
        EXPECT_EQ(d.find("is undone"), std::string::npos) << d;
        EXPECT_EQ(d.find("nothing of it is left"), std::string::npos) << d;
    }
    // The rollback's own status says that it did not finish, before what
    // stays; never that the changes were undone.
    bool unfinished = false;
    for (const std::string& call : ui.journal->calls) {
        if (call.rfind("setStatus ", 0) != 0) continue;
        EXPECT_EQ(call.find(" were undone"), std::string::npos) << call;
        if (call.rfind("setStatus The changes of this installation could not all be undone. The folder the "
                       "installation made at " + at("app/user/x") + " stays",
                       0) == 0)
            unfinished = true;
    }
    EXPECT_TRUE(unfinished);

    // While the folder is away the registered uninstall says why it
    // cannot finish, and again changes nothing of the user's.
    {
        RecordingUI again;
        std::string log;
        EXPECT_NE(uninstallRun(again, &log), 0);
        EXPECT_TRUE(hasDetailStarting(again, "Kept " + at("app/user/x/many/d0/f0") + ": the folder " +
                                                 at("app/user/x") + " is no longer the one the installation made"))
            << log;
        EXPECT_EQ(differences(usersBefore, treeState(at("app/user/x"))), "") << log;
    }
    // The user puts it back: the uninstall removes the rest.
    ASSERT_EQ(::renameat2(AT_FDCWD, swap.x.c_str(), AT_FDCWD, swap.alt.c_str(), RENAME_EXCHANGE), 0);
    {
        RecordingUI again;
        std::string log;
        EXPECT_EQ(uninstallRun(again, &log), 0) << log;
        EXPECT_FALSE(fs::exists(at("app/user/x"))) << log;
        EXPECT_EQ(differences(usersBefore, treeState(at("app/user/alt"))), "") << log;
    }
    expectVictimUntouched();
}

}  // namespace

namespace {

using namespace install_run_test;

// The uninstallation's mark is written into the installed log by reading
// it whole and renaming the new text over it. A second name planted at the
// log's name (a hard link to another file) is refused like every log the
// uninstaller reads: that file's lines never become the log's records, and
// neither file is rewritten.
TEST_F(InstallRunTest, TheUninstallationsMarkNeverTakesALogWithASecondName) {
    TestWini wini;
    open(wini, "", {});
    ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
    wini.closeActionLog();
    const std::string log = at("app/uninstall/install.log");
    const std::string other = at("other.txt");
    const std::string text = "not this product's log\r\nFILE\tCREATE\t" + at("precious") + "\r\n";
    {
        std::FILE* f = std::fopen(other.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    ASSERT_EQ(::chmod(other.c_str(), 0600), 0);
    ASSERT_TRUE(fs::remove(log));
    ASSERT_EQ(::link(other.c_str(), log.c_str()), 0);

    EXPECT_FALSE(wini.markJournalUninstalling(log.c_str()));
    EXPECT_EQ(readText(log), text) << "the linked file's lines became a log";
    EXPECT_EQ(readText(other), text);
    EXPECT_EQ(fs::hard_link_count(other), 2u);
}

}  // namespace

