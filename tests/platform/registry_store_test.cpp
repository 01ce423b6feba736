// The registry's store as a crash, a hostile local user and a careless
// administrator meet it: damaged hives, deep keys, killed writers, file modes
// and readers without write access.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/process_info.h"
#include "platform/registry.h"
#include "platform/state_dir.h"
#include "platform/store_database.h"
#include "temp_state.h"

using namespace platform;
using namespace platform::registry;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

struct KeyCloser {
    KeyHandle* k = nullptr;
    ~KeyCloser() {
        if (k) closeKey(k);
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Runs `body` in a child process and returns its exit code.
int inChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

bool becomeUser(uid_t uid) { return ::setgid(uid) == 0 && ::setuid(uid) == 0; }

// The bytes of a machine hive of 60 keys with a value each (written once,
// with the log checkpointed into the file).
const std::string& sampleHive() {
    static const std::string bytes = [] {
        TempState st;
        for (int i = 0; i < 60; ++i) {
            KeyCloser k;
            std::string path = "Software\\Norda\\Key" + std::to_string(i);
            EXPECT_EQ(createKey(rootKey(Root::LocalMachine), path, access::AllAccess, &k.k), err::Success);
            EXPECT_EQ(setStringValue(k.k, "Data", std::string(700, static_cast<char>('a' + i % 26))), err::Success);
        }
        store::closeAllStores();
        return readFile(st.state() + "/registry/machine.db");
    }();
    return bytes;
}

std::string deepPath(size_t levels, size_t nameLength = 1) {
    std::string path;
    for (size_t i = 0; i < levels; ++i) {
        if (i) path += '\\';
        path += std::string(nameLength, 'k');
    }
    return path;
}

}  // namespace

TEST(RegistryStore, DamagedHiveIsInvalidDataAndNeverWrittenOver) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
    } cases[] = {
        {"cut in half", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        {"cut to its header", [](const std::string& p) { fs::resize_file(p, 100); }},
        {"cut to nothing", [](const std::string& p) { fs::resize_file(p, 0); }},
        {"garbage over its middle",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(static_cast<std::streamoff>(fs::file_size(p) / 2));
             std::string junk(6000, '\xA5');
             f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
        {"not a hive at all", [](const std::string& p) { std::ofstream(p, std::ios::trunc) << "not a hive\n"; }},
    };
    for (const auto& c : cases) {
        const std::string& sample = sampleHive();
        ASSERT_GT(sample.size(), 40000u);
        TempState st;
        const std::string hive = st.state() + "/registry/machine.db";
        fs::create_directories(st.state() + "/registry");
        std::ofstream(hive, std::ios::binary).write(sample.data(), static_cast<std::streamsize>(sample.size()));
        c.damage(hive);
        const std::string damaged = readFile(hive);

        KeyCloser k;
        // Neither the fresh-state keys nor the keys written last read as missing.
        EXPECT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                          access::Read, &k.k),
                  err::InvalidData)
            << c.what;
        EXPECT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Norda\\Key59", access::Read, &k.k), err::InvalidData)
            << c.what;
        EXPECT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Norda\\After", access::AllAccess, &k.k),
                  err::InvalidData)
            << c.what;
        std::string name;
        EXPECT_EQ(enumKey(rootKey(Root::LocalMachine), 0, &name), err::InvalidData) << c.what;
        EXPECT_EQ(readFile(hive), damaged) << c.what;
        // The other hives are not affected.
        KeyCloser user;
        EXPECT_EQ(createKey(rootKey(Root::CurrentUser), "Software\\Norda", access::AllAccess, &user.k), err::Success);
        store::closeAllStores();
    }
}

TEST(RegistryStore, DamagedSettingsAreInvalidDataAndNeverWrittenOver) {
    TempState st;
    ASSERT_EQ(setSetting("folder.desktop", "/x"), err::Success);
    store::closeAllStores();
    const std::string file = st.state() + "/settings.db";
    std::ofstream(file, std::ios::trunc) << "garbage";
    EXPECT_EQ(setSetting("folder.desktop", "/y"), err::InvalidData);
    EXPECT_FALSE(setting("folder.desktop").has_value());
    EXPECT_EQ(readFile(file), "garbage");
}

TEST(RegistryStore, AChangeSurvivesTheWriterDyingRightAfterItsCall) {
    TempState st;
    int rc = inChild([] {
        KeyHandle* k = nullptr;
        if (createKey(rootKey(Root::CurrentUser), "Software\\Norda\\Crash", access::AllAccess, &k).failed()) return 1;
        if (setStringValue(k, "Committed", "yes").failed()) return 2;
        ::raise(SIGKILL);  // no close, no exit handlers
        return 3;
    });
    EXPECT_EQ(rc, 255);
    KeyCloser k;
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "Software\\Norda\\Crash", access::Read, &k.k), err::Success);
    std::vector<std::uint8_t> data;
    ASSERT_EQ(queryValue(k.k, "Committed", nullptr, &data), err::Success);
    EXPECT_EQ(fromUtf16Value(data), "yes");
}

// A commit whose sync fails may have reached the store's log in full: the
// writer hears the failure (naming the store and its file), and the next
// process finds the store as it was before, never the change it was told
// failed.
TEST(RegistryStore, ACommitWhoseSyncFailedIsNotFoundByTheNextProcess) {
    TempState st;
    {
        KeyCloser k;
        ASSERT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Norda\\Sync", access::AllAccess, &k.k),
                  err::Success);
        ASSERT_EQ(setStringValue(k.k, "V", "before"), err::Success);
    }
    store::closeAllStores();
    const std::string hive = st.state() + "/registry/machine.db";
    int rc = inChild([&] {
        KeyCloser k;
        if (openKey(rootKey(Root::LocalMachine), "Software\\Norda\\Sync", access::AllAccess, &k.k).failed()) return 1;
        // A change first, so that the next one's sync is its commit's (the
        // first after opening also syncs the log's new header).
        if (setStringValue(k.k, "V", "first").failed()) return 4;
        faults::arm(faults::StoreSync, 1);
        const ErrorCode e = setStringValue(k.k, "V", "after");
        const bool fired = faults::fired();
        faults::disarm();
        if (!fired || e != err::DiskFull) return 2;
        if (store::failedStore(e) != "the machine's registry, " + hive) return 3;
        return 0;  // the process ends without closing the store
    });
    EXPECT_EQ(rc, 0);
    KeyCloser k;
    ASSERT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Norda\\Sync", access::Read, &k.k), err::Success);
    std::vector<std::uint8_t> data;
    ASSERT_EQ(queryValue(k.k, "V", nullptr, &data), err::Success);
    EXPECT_EQ(fromUtf16Value(data), "first");
}

TEST(RegistryStore, KeyPathsBeyondTheLimitsAreRefused) {
    TempState st;
    struct Case {
        std::string path;
        ErrorCode expected;
    } cases[] = {
        {deepPath(kMaxKeyDepth), err::Success},
        {deepPath(kMaxKeyDepth + 1), err::InvalidParameter},
        {deepPath(600), err::InvalidParameter},
        {std::string(kMaxKeyNameLength, 'n'), err::Success},
        {std::string(kMaxKeyNameLength + 1, 'n'), err::InvalidParameter},
        // 255 characters in UTF-16 units: 255 two-byte letters are allowed.
        {[] {
             std::string s;
             for (size_t i = 0; i < kMaxKeyNameLength; ++i) s += "\xC3\xA9";
             return s;
         }(),
         err::Success},
        // 130 levels of 255 characters: within the depth, beyond the length.
        {deepPath(130, kMaxKeyNameLength), err::InvalidParameter},
        {deepPath(128, kMaxKeyNameLength - 1), err::Success},
    };
    for (const auto& c : cases) {
        KeyCloser k;
        EXPECT_EQ(createKey(rootKey(Root::CurrentUser), c.path, access::AllAccess, &k.k), c.expected) << c.path.size();
        KeyCloser opened;
        EXPECT_EQ(openKey(rootKey(Root::CurrentUser), c.path, access::Read, &opened.k),
                  c.expected == err::Success ? err::Success : err::InvalidParameter);
    }
    // Nothing of a refused key was made.
    KeyCloser top;
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "", access::Read, &top.k), err::Success);
    std::vector<TreeKey> tree;
    ASSERT_EQ(readTree(top.k, &tree), err::Success);
    for (const auto& key : tree) EXPECT_LE(std::count(key.path.begin(), key.path.end(), '\\') + 1, 512) << key.path;
    // The deepest key is reached and read without recursion.
    KeyCloser k;
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "k", access::Read, &k.k), err::Success);
    ASSERT_EQ(readTree(k.k, &tree), err::Success);
    EXPECT_EQ(tree.size(), kMaxKeyDepth);
    EXPECT_EQ(tree.back().path.size(), deepPath(kMaxKeyDepth - 1).size());
}

TEST(RegistryStore, ReadTreeGivesEveryKeyAfterItsParentInEnumerationOrder) {
    TempState st;
    for (const char* path : {"T\\b\\y", "T\\a", "T\\B\\x", "T\\_z"}) {
        KeyCloser k;
        ASSERT_EQ(createKey(rootKey(Root::CurrentUser), path, access::AllAccess, &k.k), err::Success);
        ASSERT_EQ(setDwordValue(k.k, "v", 7), err::Success);
    }
    KeyCloser t;
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "T", access::Read, &t.k), err::Success);
    std::vector<TreeKey> tree;
    ASSERT_EQ(readTree(t.k, &tree), err::Success);
    std::vector<std::string> paths;
    for (const auto& key : tree) paths.push_back(key.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"", "a", "b", "b\\x", "b\\y", "_z"}));
    ASSERT_EQ(tree[3].values.size(), 1u);
    EXPECT_EQ(tree[3].values[0].name, "v");
    EXPECT_EQ(tree[3].values[0].type, ValueType::Dword);
    KeyCloser readOnlyValues;
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "T", access::QueryValue, &readOnlyValues.k), err::Success);
    EXPECT_EQ(readTree(readOnlyValues.k, &tree), err::AccessDenied);
}

TEST(RegistryStore, KilledWritersLeaveTheOldOrTheNewStateAndNoLeftovers) {
    TempState st;
    {
        KeyCloser k;
        ASSERT_EQ(createKey(rootKey(Root::CurrentUser), "Software\\Norda\\Kill", access::AllAccess, &k.k),
                  err::Success);
    }
    for (int round = 0; round < 4; ++round) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(started[0]);
            const std::string big(32 * 1024, 'x');
            for (int i = 0;; ++i) {
                // One call makes both keys: after a kill, both or neither.
                std::string path =
                    "Software\\Norda\\Kill\\R" + std::to_string(round) + "_" + std::to_string(i) + "\\Inner";
                KeyHandle* k = nullptr;
                if (createKey(rootKey(Root::CurrentUser), path, access::AllAccess, &k).failed()) ::_exit(2);
                // Test set-up: a failure shows in what the test checks next.
                (void)setStringValue(k, "Big", big);
                closeKey(k);
                // The kill comes after the first write, however slow the
                // machine: a round that wrote nothing would show nothing.
                if (i == 0 && ::write(started[1], "1", 1) != 1) ::_exit(3);
            }
        }
        ::close(started[1]);
        char signal = 0;
        const ssize_t got = ::read(started[0], &signal, 1);
        ::close(started[0]);
        if (got == 1) ::usleep(static_cast<useconds_t>(20000 + round * 40000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    KeyCloser parent;
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "Software\\Norda\\Kill", access::Read, &parent.k), err::Success);
    std::string name;
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; enumKey(parent.k, i, &name) == err::Success; ++i, ++count) {
        KeyCloser inner;
        EXPECT_EQ(openKey(parent.k, name + "\\Inner", access::Read, &inner.k), err::Success) << name;
    }
    EXPECT_GT(count, 0u);
    // Only the database, its log and the log's index; the log stays bounded.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(st.state() + "/registry")) files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{"user.db", "user.db-shm", "user.db-wal"}));
    EXPECT_LT(fs::file_size(st.state() + "/registry/user.db-wal"), 16u << 20);
}

TEST(RegistryStore, LeftoversOfAKilledFirstWriteAreCleared) {
    TempState st;
    fs::create_directories(st.state() + "/registry");
    fs::permissions(st.state(), fs::perms(0755));
    fs::permissions(st.state() + "/registry", fs::perms(0755));
    for (const char* name : {"machine.db.new", "machine.db.new-journal"})
        std::ofstream(st.state() + "/registry/" + name) << "half made";
    KeyCloser k;
    ASSERT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Norda", access::AllAccess, &k.k), err::Success);
    EXPECT_FALSE(fs::exists(st.state() + "/registry/machine.db.new"));
    EXPECT_FALSE(fs::exists(st.state() + "/registry/machine.db.new-journal"));
}

TEST(RegistryStore, FilesHaveTheirModesWhateverTheUmask) {
    for (mode_t mask : {mode_t(0), mode_t(077)}) {
        TempState st;
        mode_t old = ::umask(mask);
        {
            KeyCloser m, u;
            ASSERT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Norda", access::AllAccess, &m.k), err::Success);
            ASSERT_EQ(createKey(rootKey(Root::CurrentUser), "Software\\Norda", access::AllAccess, &u.k), err::Success);
            ASSERT_EQ(setSetting("debug.output", "stderr"), err::Success);
        }
        ::umask(old);
        const std::string s = st.state();
        const std::pair<std::string, unsigned> expected[] = {
            {s, 0755u},  // root's state directory: readable by all
            {s + "/registry", 0755u},
            {s + "/registry/machine.db", 0644u},
            {s + "/registry/machine.db-wal", 0644u},
            {s + "/registry/machine.db-shm", 0644u},
            {s + "/registry/user.db", 0600u},
            {s + "/registry/user.db-wal", 0600u},
            {s + "/registry/user.db-shm", 0600u},
            {s + "/settings.db", 0600u},
        };
        for (const auto& [path, mode] : expected)
            EXPECT_EQ(modeOf(path), mode) << path << " under umask " << std::oct << mask;
        store::closeAllStores();
    }
}

TEST(RegistryStore, ANormalUserReadsTheMachineHiveButNeitherWritesItNorReadsTheUsers) {
    TempState st;
    fs::permissions(st.root(), fs::perms(0755));
    {
        KeyCloser m, u;
        ASSERT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Norda", access::AllAccess, &m.k), err::Success);
        ASSERT_EQ(setStringValue(m.k, "InstallDir", "/opt/norda"), err::Success);
        ASSERT_EQ(createKey(rootKey(Root::CurrentUser), "Software\\Norda", access::AllAccess, &u.k), err::Success);
        ASSERT_EQ(setSetting("debug.output", "stderr"), err::Success);
    }
    // The parent keeps its connection open: the last change is still in the log.
    int rc = inChild([] {
        if (!becomeUser(kNobody)) return 10;
        KeyHandle* k = nullptr;
        if (openKey(rootKey(Root::LocalMachine), "Software\\Norda", access::AllAccess, &k) != err::Success) return 11;
        std::vector<std::uint8_t> data;
        if (queryValue(k, "InstallDir", nullptr, &data) != err::Success) return 12;
        if (fromUtf16Value(data) != "/opt/norda") return 13;
        if (setStringValue(k, "InstallDir", "/tmp/evil") != err::AccessDenied) return 14;
        closeKey(k);
        KeyHandle* created = nullptr;
        if (createKey(rootKey(Root::LocalMachine), "Software\\Evil", access::AllAccess, &created) != err::AccessDenied)
            return 15;
        if (openKey(rootKey(Root::CurrentUser), "Software\\Norda", access::Read, &k) != err::AccessDenied) return 16;
        if (setting("debug.output").has_value()) return 17;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// The look before a run's first change: a store without a file is its seed
// and is neither checked nor made; one that has a file is read whole, and a
// damaged one, or a link in its place, is the failure and is named.
TEST(RegistryStore, TheCheckBeforeAChangeReadsEveryStoreThatHasAFileAndMakesNone) {
    {
        TempState st;
        EXPECT_EQ(store::checkStoreFiles(), err::Success);
        for (const char* name : {"/registry", "/firewall.db", "/shortcuts.db"})
            EXPECT_FALSE(fs::exists(st.state() + name)) << name;
    }
    struct Case {
        const char* what;
        const char* file;
        std::function<void(const std::string&)> damage;
        ErrorCode expected;
        const char* named;
    } cases[] = {
        {"a sound hive", "/registry/machine.db", [](const std::string&) {}, err::Success, ""},
        {"a hive cut in half", "/registry/machine.db",
         [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }, err::InvalidData,
         "the machine's registry"},
        {"a user's hive that is no hive", "/registry/user.db",
         [](const std::string& p) { std::ofstream(p, std::ios::trunc) << "not a hive\n"; }, err::InvalidData,
         "the user's registry"},
        {"rules that are no store", "/firewall.db",
         [](const std::string& p) { std::ofstream(p, std::ios::trunc) << "not a store\n"; }, err::InvalidData,
         "the firewall's rules"},
        {"a link at the shortcuts' store", "/shortcuts.db",
         [](const std::string& p) {
             fs::remove(p);
             fs::create_symlink(fs::path(p).parent_path() / "registry" / "machine.db", p);
         },
         err::AccessDenied, "shortcuts"},
    };
    for (const auto& c : cases) {
        TempState st;
        const std::string& sample = sampleHive();
        fs::create_directories(st.state() + "/registry");
        std::ofstream(st.state() + "/registry/machine.db", std::ios::binary)
            .write(sample.data(), static_cast<std::streamsize>(sample.size()));
        const std::string file = st.state() + c.file;
        if (!fs::exists(file)) std::ofstream(file) << "";
        c.damage(file);
        const ErrorCode code = store::checkStoreFiles();
        EXPECT_EQ(code, c.expected) << c.what;
        if (code.failed()) {
            EXPECT_NE(store::failedStore(code).find(c.named), std::string::npos) << c.what;
        }
        store::closeAllStores();
    }
}

TEST(RegistryStore, AHivePlantedAsALinkIsRefused) {
    TempState st(TempState::Folders::Default);
    {
        KeyCloser k;
        ASSERT_EQ(createKey(rootKey(Root::CurrentUser), "Software\\Norda", access::AllAccess, &k.k), err::Success);
    }
    store::closeAllStores();
    const std::string target = st.root() + "/elsewhere.db";
    std::ofstream(target) << "someone else's file";
    for (const char* name : {"/registry/machine.db", "/settings.db"}) fs::create_symlink(target, st.state() + name);
    KeyHandle* k = nullptr;
    EXPECT_EQ(openKey(rootKey(Root::LocalMachine), "Software", access::Read, &k), err::AccessDenied);
    EXPECT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Norda", access::AllAccess, &k), err::AccessDenied);
    EXPECT_EQ(setSetting("debug.output", "stderr"), err::AccessDenied);
    EXPECT_FALSE(setting("debug.output").has_value());
    EXPECT_EQ(readFile(target), "someone else's file");
    // Nor is the log of a hive.
    for (const char* name : {"/registry/user.db-wal", "/registry/user.db-shm"}) fs::remove(st.state() + name);
    fs::create_symlink(target, st.state() + "/registry/user.db-wal");
    EXPECT_EQ(createKey(rootKey(Root::CurrentUser), "Software\\Norda\\More", access::AllAccess, &k), err::AccessDenied);
    EXPECT_EQ(readFile(target), "someone else's file");
    // The lock files of the state directory are not followed either: a
    // link at a lock file's name is replaced by a lock file of its own.
    fs::create_symlink(target, st.state() + "/planted.lock");
    FileLock lock(st.state() + "/planted.lock", true);
    EXPECT_TRUE(lock.locked());
    EXPECT_FALSE(fs::is_symlink(st.state() + "/planted.lock"));
    EXPECT_EQ(readFile(target), "someone else's file");
}

TEST(StateDirectory, AFolderSomeoneElseCanChangeIsRefused) {
    struct Case {
        const char* what;
        const char* folder;  // below the state directory ("" for itself)
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"state folder owned by another user", "",
         [](const std::string& p) { ASSERT_EQ(::chown(p.c_str(), kNobody, 0), 0); }},
        {"state folder writable by all", "", [](const std::string& p) { fs::permissions(p, fs::perms(0777)); }},
        {"state folder writable by another group", "",
         [](const std::string& p) {
             ASSERT_EQ(::chown(p.c_str(), 0, kNobody), 0);
             fs::permissions(p, fs::perms(0775));
         }},
        {"registry folder writable by all", "/registry",
         [](const std::string& p) { fs::permissions(p, fs::perms(0777)); }},
        {"registry folder owned by another user", "/registry",
         [](const std::string& p) { ASSERT_EQ(::chown(p.c_str(), kNobody, 0), 0); }},
    };
    for (const auto& c : cases) {
        TempState st;
        {
            KeyCloser k;
            ASSERT_EQ(createKey(rootKey(Root::CurrentUser), "Software\\Norda", access::AllAccess, &k.k), err::Success);
        }
        store::closeAllStores();
        c.change(st.state() + c.folder);
        KeyHandle* k = nullptr;
        EXPECT_EQ(openKey(rootKey(Root::CurrentUser), "Software\\Norda", access::Read, &k), err::AccessDenied)
            << c.what;
        EXPECT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Norda", access::AllAccess, &k), err::AccessDenied)
            << c.what;
        EXPECT_FALSE(fs::exists(st.state() + "/registry/machine.db")) << c.what;
        if (std::strlen(c.folder) == 0) {
            EXPECT_EQ(setSetting("debug.output", "stderr"), err::AccessDenied) << c.what;
            std::string path;
            EXPECT_EQ(openStateDirectory(false, &path), err::AccessDenied) << c.what;
        }
    }
}

TEST(StateDirectory, WithoutHomeTheUsersHomeComesFromThePasswordDatabaseNeverTmp) {
    TempState st;
    for (const char* name : {"NORDA_INSTALLER_PLATFORM_DIR", "HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
    struct Case {
        uid_t uid;
        std::string expected;  // empty: no home at all
    } cases[] = {
        {kNobody, std::string(::getpwuid(kNobody)->pw_dir) + "/.local/state/norda-installer-platform"},
        {54321, ""},  // a user the password database does not know
    };
    const char* const kTmpFallback = "/tmp/.local/state/norda-installer-platform";
    const bool existedInTmp = fs::exists(kTmpFallback);
    for (const auto& c : cases) {
        int rc = inChild([&] {
            if (!becomeUser(c.uid)) return 10;
            if (stateDirectoryPath() != c.expected) return 11;
            KeyHandle* k = nullptr;
            ErrorCode e = createKey(rootKey(Root::CurrentUser), "Software\\Norda", access::AllAccess, &k);
            if (e == err::Success) return 12;
            if (c.expected.empty() && e != err::PathNotFound) return 13;
            if (!existedInTmp && fs::exists(kTmpFallback)) return 14;
            return 0;
        });
        EXPECT_EQ(rc, 0) << c.uid;
    }
}

TEST(RegistryStore, AnEnumerationWalksTheListReadAtIndexZero) {
    TempState st;
    for (const char* name : {"a", "c", "e"}) {
        KeyCloser k;
        ASSERT_EQ(createKey(rootKey(Root::CurrentUser), std::string("List\\") + name, access::AllAccess, &k.k),
                  err::Success);
    }
    KeyCloser list;
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "List", access::AllAccess, &list.k), err::Success);
    auto names = [&] {
        std::vector<std::string> out;
        std::string name;
        for (std::uint32_t i = 0; enumKey(list.k, i, &name) == err::Success; ++i) out.push_back(name);
        return out;
    };
    std::string name;
    ASSERT_EQ(enumKey(list.k, 0, &name), err::Success);
    // Another process adds a key in the middle: the enumeration under way
    // neither repeats nor skips an item.
    ASSERT_EQ(inChild([] {
                  KeyHandle* k = nullptr;
                  return static_cast<int>(createKey(rootKey(Root::CurrentUser), "List\\b", access::AllAccess, &k));
              }),
              0);
    ASSERT_EQ(enumKey(list.k, 1, &name), err::Success);
    EXPECT_EQ(name, "c");
    // A new enumeration sees it, and a change by this process shows at once.
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c", "e"}));
    ASSERT_EQ(enumKey(list.k, 0, &name), err::Success);
    ASSERT_EQ(deleteKey(list.k, "a"), err::Success);
    ASSERT_EQ(enumKey(list.k, 1, &name), err::Success);
    EXPECT_EQ(name, "c");
}

// A lock's holder notes who it is for a waiter to name: its process id and
// program while it holds the lock; nothing once the lock has gone, nor when
// the process noted has ended (a killed holder), nor through a link.
TEST(StateDirectory, ALockNamesItsHolderOnlyWhileTheHolderHoldsIt) {
    TempState st;
    const std::string path = st.state() + "/locks/product.lock";
    std::string self;
    ASSERT_EQ(executablePath(&self), err::Success);
    int pid = 0;
    std::string program;
    {
        FileLock held(path, true, false);
        ASSERT_TRUE(held.locked());
        EXPECT_FALSE(lockHolder(path, &pid, &program)) << "named before it noted itself";
        ASSERT_EQ(held.noteHolder(), err::Success);
        ASSERT_TRUE(lockHolder(path, &pid, &program));
        EXPECT_EQ(pid, int(::getpid()));
        EXPECT_EQ(program, self);
    }
    EXPECT_FALSE(lockHolder(path, &pid, &program)) << "a released lock still names its holder";
    EXPECT_EQ(readFile(path), "");

    // A holder killed while it held the lock left its note behind.
    const pid_t child = ::fork();
    if (child == 0) {
        FileLock held(path, true, false);
        // Test set-up: a failure shows in what the test checks next.
        (void)held.noteHolder();
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_NE(readFile(path), "");
    EXPECT_FALSE(lockHolder(path, &pid, &program)) << "a process that has ended is named";

    const std::string planted = st.state() + "/locks/planted.lock";
    fs::create_symlink(path, planted);
    FileLock held(path, true, false);
    ASSERT_EQ(held.noteHolder(), err::Success);
    EXPECT_FALSE(lockHolder(planted, &pid, &program)) << "read through a link";
}

// A holder ended by Ctrl+C or a termination request empties its note on
// the way out: the lock file names nobody once the holder is gone.
TEST(StateDirectory, AHolderEndedByASignalLeavesNoNote) {
    TempState st;
    const std::string path = st.state() + "/locks/product.lock";
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(signal, SIG_DFL);
            FileLock held(path, true, false);
            if (!held.locked() || held.noteHolder() != err::Success) ::_exit(3);
            ::raise(signal);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(readFile(path), "");
    }
}

// Whatever stands at a lock file's name that is not a lock file of the
// user's own (a link to another file, a FIFO, a second name of another
// file, another user's file) is replaced by one, and the lock still lets
// one holder in at a time: processes that all find the odd entry at once
// never hold the lock together, and the file the entry led to is left as
// it was.
TEST(StateDirectory, AnOddEntryAtALockFileIsReplacedAndTheLockStillExcludes) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
    TempState st;
    const std::string path = st.state() + "/locks/product.lock";
    const std::string elsewhere = st.root() + "/elsewhere";
    const std::string inside = st.root() + "/inside";
    struct Case {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"link to another file", [&] { fs::create_symlink(elsewhere, path); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"second name of another file", [&] { fs::create_hard_link(elsewhere, path); }},
        {"another user's file",
         [&] {
             std::ofstream(path) << "";
             ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
         }},
    };
    fs::create_directories(st.state() + "/locks");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(elsewhere, std::ios::trunc) << "another file";
        fs::remove(path);
        c.plant();
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 4; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                char byte;
                ::close(start[1]);
                if (::read(start[0], &byte, 1) != 1) ::_exit(2);
                FileLock held(path, true, true);
                if (!held.locked()) ::_exit(3);
                if (held.noteHolder().failed()) ::_exit(5);
                const int mark = ::open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
                if (mark < 0) ::_exit(4);  // another holder is inside
                ::close(mark);
                ::usleep(30000);
                ::unlink(inside.c_str());
                ::_exit(0);
            }
            children.push_back(child);
        }
        ::close(start[0]);
        ASSERT_EQ(::write(start[1], "abcd", 4), 4);
        ::close(start[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(readFile(elsewhere), "another file");
        struct stat entry {};
        ASSERT_EQ(::lstat(path.c_str(), &entry), 0);
        EXPECT_TRUE(S_ISREG(entry.st_mode));
        EXPECT_EQ(entry.st_uid, ::geteuid());
        EXPECT_EQ(entry.st_nlink, 1u);
    }
}
