/*
 * Exercises the registry emulation and the settings store through their public calls, with each
 * test starting on its own TempState. Tests usually create a key, write through one handle and
 * read back through a second one, so that a result has to come from the shared store and not from
 * the handle that wrote it. Outcomes are compared as exact error codes, because callers branch on
 * them. Two tests fork real processes to check that parallel writers keep each other's values and
 * that a hive survives a writer killed at work.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry.h"
#include "platform/state_dir.h"
#include "temp_state.h"

using namespace platform;
using namespace platform::registry;

namespace {

// Owns one key handle and closes it at the end of the scope, also when an ASSERT returns early
// from the test. A null handle is skipped, so an open that failed needs no special handling. Do
// not copy one: both copies would close the same handle.
struct KeyCloser {
    KeyHandle* k = nullptr;
    ~KeyCloser() {
        if (k) closeKey(k);
    }
};

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void.
// A failure is therefore recorded with the path and the test goes on, with a null handle if
// createKey stored none.
KeyHandle* create(Root root, const char* path, std::uint32_t rights = access::AllAccess) {
    KeyHandle* k = nullptr;
    EXPECT_EQ(createKey(rootKey(root), path, rights, &k), err::Success) << path;
    return k;
}

// Any failing query gives "<missing>", a denied one as well as an absent name, so use it only
// where the reason doesn't matter. The value's type is fetched but not checked.
std::string readString(KeyHandle* k, const char* name) {
    ValueType t{};
    std::vector<std::uint8_t> data;
    if (queryValue(k, name, &t, &data) != err::Success) return "<missing>";
    return fromUtf16Value(data);
}

}  // namespace

TEST(Registry, RoundTripsEveryValueType) {
    TempState st;
    KeyCloser key{create(Root::LocalMachine, "Software\\Norda\\Types")};
    // The payloads are raw bytes as stored. "dword" is 0x12345678 in little-endian order, and
    // "multi" is the UTF-16 strings "a" and "b", each with its terminator, then the final empty
    // one. "bin" and the last name carry zero bytes, line breaks, a tab and percent signs, which a
    // careless text encoding would damage.
    struct Case {
        const char* name;
        ValueType type;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"sz", ValueType::String, toUtf16Value("C:\\Program Files\\Norda \xE2\x82\xAC")},
        {"expand", ValueType::ExpandString, toUtf16Value("%SystemRoot%\\x")},
        {"bin", ValueType::Binary, {0, 1, 2, 0xFF, 0x0A, 0x0D, 0x25}},
        {"dword", ValueType::Dword, {0x78, 0x56, 0x34, 0x12}},
        {"qword", ValueType::Qword, {1, 2, 3, 4, 5, 6, 7, 0x80}},
        {"multi", ValueType::MultiString, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {"none", ValueType::None, {}},
        {"name with spaces\tand % signs", ValueType::String, toUtf16Value("v")},
    };
    for (auto& c : cases)
        ASSERT_EQ(setValue(key.k, c.name, c.type, c.data.data(), c.data.size()), err::Success) << c.name;
    // A second handle opened afterwards reads from the stored hive.
    KeyCloser again;
    // Spelled in another case than at creation, so the lookup of each path component must ignore
    // case too.
    ASSERT_EQ(openKey(rootKey(Root::LocalMachine), "SOFTWARE\\norda\\TYPES", access::Read, &again.k), err::Success);
    for (auto& c : cases) {
        ValueType t{};
        std::vector<std::uint8_t> data;
        ASSERT_EQ(queryValue(again.k, c.name, &t, &data), err::Success) << c.name;
        EXPECT_EQ(t, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
    // Starts at 9 so that the expected 0 can only come from queryInfoKey writing it.
    std::uint32_t subKeys = 9, values = 0;
    ASSERT_EQ(queryInfoKey(again.k, &subKeys, &values), err::Success);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, std::size(cases));
}

TEST(Registry, NamesAreCaseInsensitiveAndTheDefaultValueIsTheEmptyName) {
    TempState st;
    KeyCloser key{create(Root::CurrentUser, "Software\\Norda")};
    ASSERT_EQ(setStringValue(key.k, "InstallDir", "/opt/a"), err::Success);
    ASSERT_EQ(setStringValue(key.k, "INSTALLDIR", "/opt/b"), err::Success);  // same value
    ASSERT_EQ(setStringValue(key.k, "", "default"), err::Success);
    EXPECT_EQ(readString(key.k, "installdir"), "/opt/b");
    EXPECT_EQ(readString(key.k, ""), "default");
    std::uint32_t values = 0;
    ASSERT_EQ(queryInfoKey(key.k, nullptr, &values), err::Success);
    // Three writes leave two values: both spellings of InstallDir share one, and the empty name is
    // the other.
    EXPECT_EQ(values, 2u);
    // The name keeps the case it was first written with.
    std::string name;
    ASSERT_EQ(enumValue(key.k, 0, &name, nullptr, nullptr), err::Success);
    EXPECT_EQ(name, "InstallDir");
}

TEST(Registry, ThirtyTwoBitViewIsSeparateForMachineSoftwareOnly) {
    TempState st;
    KeyCloser k32{create(Root::LocalMachine, "Software\\Norda\\App", access::AllAccess | access::View32)};
    ASSERT_EQ(setStringValue(k32.k, "Path", "32"), err::Success);
    KeyHandle* k = nullptr;
    // The ordinary view must not find a key made through the 32-bit view; it shows up there only
    // under WOW6432Node, as the next open checks.
    EXPECT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Norda\\App", access::Read, &k), err::FileNotFound);
    KeyCloser redirected;
    ASSERT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\WOW6432Node\\Norda\\App", access::Read, &redirected.k),
              err::Success);
    EXPECT_EQ(readString(redirected.k, "Path"), "32");
    // The user's hive is shared between the views.
    KeyCloser u32{create(Root::CurrentUser, "Software\\Norda", access::AllAccess | access::View32)};
    ASSERT_EQ(setStringValue(u32.k, "x", "shared"), err::Success);
    KeyCloser u64;
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "Software\\Norda", access::Read, &u64.k), err::Success);
    EXPECT_EQ(readString(u64.k, "x"), "shared");
}

TEST(Registry, ErrorCodesCallersBranchOn) {
    TempState st;
    KeyHandle* k = nullptr;
    EXPECT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Missing", access::Read, &k), err::FileNotFound);
    // A failed open must leave the caller's handle null.
    EXPECT_EQ(k, nullptr);

    KeyCloser parent{create(Root::LocalMachine, "Software\\Norda\\Parent\\Child")};
    KeyCloser p;
    ASSERT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Norda\\Parent", access::AllAccess, &p.k), err::Success);
    EXPECT_EQ(queryValue(p.k, "nothing", nullptr, nullptr), err::FileNotFound);
    EXPECT_EQ(deleteValue(p.k, "nothing"), err::FileNotFound);
    // A key with sub-keys is not deleted.
    EXPECT_EQ(deleteKey(rootKey(Root::LocalMachine), "Software\\Norda\\Parent"), err::AccessDenied);
    EXPECT_EQ(deleteKey(rootKey(Root::LocalMachine), "Software\\Norda\\Nope"), err::FileNotFound);

    std::string name;
    // Parent has the single sub-key Child, so index 0 succeeds and index 1 marks the end of the
    // enumeration.
    ASSERT_EQ(enumKey(p.k, 0, &name), err::Success);
    EXPECT_EQ(name, "Child");
    EXPECT_EQ(enumKey(p.k, 1, &name), err::NoMoreItems);

    // Rights are checked on the handle.
    KeyCloser writeOnly, readOnly;
    ASSERT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Norda\\Parent", access::Write, &writeOnly.k), err::Success);
    ASSERT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Norda\\Parent", access::Read, &readOnly.k), err::Success);
    // No value "x" exists here, so AccessDenied instead of FileNotFound shows that rights are
    // checked before the name is looked up.
    EXPECT_EQ(queryValue(writeOnly.k, "x", nullptr, nullptr), err::AccessDenied);
    EXPECT_EQ(setDwordValue(readOnly.k, "x", 1), err::AccessDenied);

    // A handle whose key was deleted meanwhile.
    ASSERT_EQ(deleteKey(rootKey(Root::LocalMachine), "Software\\Norda\\Parent\\Child"), err::Success);
    KeyCloser child{create(Root::LocalMachine, "Software\\Norda\\Parent\\Child")};
    // Deletes by a path relative to an open handle, while `child` still refers to the deleted key.
    // Writing through that handle must fail and not bring the key back.
    ASSERT_EQ(deleteKey(p.k, "Child"), err::Success);
    EXPECT_EQ(setDwordValue(child.k, "x", 1), err::KeyDeleted);
}

TEST(Registry, SubKeysEnumerateByUpperCaseNameAndValuesInCreationOrder) {
    TempState st;
    // Sub-keys come sorted by their upper-case names, so characters between
    // 'Z' and 'a' ('_', '^', '`', ...) sort after the letters.
    for (const char* name : {"b_tool", "_private", "Abc", "a", "b", "BTool", "^x", "Z"}) {
        KeyCloser k{create(Root::LocalMachine, (std::string("Software\\Order\\") + name).c_str())};
    }
    KeyCloser parent;
    ASSERT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Order", access::Read, &parent.k), err::Success);
    std::vector<std::string> keys;
    std::string name;
    for (std::uint32_t i = 0; enumKey(parent.k, i, &name) == err::Success; ++i) keys.push_back(name);
    // The upper-case comparison decides each place: "A" is a prefix of "ABC" and comes first, and
    // BTOOL precedes B_TOOL because 'T' (0x54) is below '_' (0x5F). For the same reason '^' (0x5E)
    // lands after Z and before '_'.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "Abc", "b", "BTool", "b_tool", "Z", "^x", "_private"}));

    KeyCloser w{create(Root::LocalMachine, "Software\\Order")};
    for (const char* value : {"zeta", "Alpha", "mid", "_last"}) ASSERT_EQ(setDwordValue(w.k, value, 1), err::Success);
    // Deleting and writing Alpha again moves it from second place to the end; overwriting it in
    // place would not test this.
    ASSERT_EQ(deleteValue(w.k, "alpha"), err::Success);
    ASSERT_EQ(setDwordValue(w.k, "Alpha", 2), err::Success);
    std::vector<std::string> values;
    // Reads through `parent`, opened before these values were written, so an open handle must see
    // later changes made through another one.
    for (std::uint32_t i = 0; enumValue(parent.k, i, &name, nullptr, nullptr) == err::Success; ++i)
        values.push_back(name);
    EXPECT_EQ(values, (std::vector<std::string>{"zeta", "mid", "_last", "Alpha"}));
}

TEST(Registry, FreshStateHoldsTheKeysAFreshMachineHas) {
    TempState st;
    const std::pair<Root, const char*> keys[] = {
        {Root::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {Root::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"},
        {Root::CurrentUser, "Environment"},
        {Root::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"},
    };
    for (auto& [root, path] : keys) {
        KeyCloser k;
        EXPECT_EQ(openKey(rootKey(root), path, access::Read, &k.k), err::Success) << path;
    }
    // The seeded Uninstall key must be there in the 32-bit view as well.
    KeyCloser u32;
    EXPECT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                      access::Read | access::View32, &u32.k),
              err::Success);
    // Reading created no file: the seed is what a missing hive reads as.
    EXPECT_FALSE(std::filesystem::exists(st.state() + "/registry/machine.db"));
}

TEST(Registry, ConcurrentWritersInSeparateProcessesLoseNothing) {
    TempState st;
    { KeyCloser k{create(Root::LocalMachine, "Software\\Norda\\Shared")}; }
    constexpr int kWriters = 4, kValues = 25;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves only through _exit, which skips destructors and gtest's reporting;
        // otherwise it would run the parent's TempState clean-up and the rest of the tests. Codes
        // 2 and 3 tell a failed open from a failed write.
        if (pid == 0) {
            KeyHandle* k = nullptr;
            if (openKey(rootKey(Root::LocalMachine), "Software\\Norda\\Shared", access::AllAccess, &k).failed())
                ::_exit(2);
            for (int i = 0; i < kValues; ++i) {
                // Names are unique to each writer, w0_0 to w3_24, so no write replaces another and
                // a missing value means a lost update.
                std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
                if (setDwordValue(k, name, static_cast<std::uint32_t>(w * 1000 + i)).failed()) ::_exit(3);
            }
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    KeyCloser k;
    ASSERT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Norda\\Shared", access::Read, &k.k), err::Success);
    std::uint32_t values = 0;
    ASSERT_EQ(queryInfoKey(k.k, nullptr, &values), err::Success);
    // 4 writers times 25 values: 100 must remain.
    EXPECT_EQ(values, static_cast<std::uint32_t>(kWriters * kValues));
    std::vector<std::uint8_t> data;
    ASSERT_EQ(queryValue(k.k, "w3_24", nullptr, &data), err::Success);
    ASSERT_EQ(data.size(), 4u);
    // Writer 3, value 24 stored 3 * 1000 + 24 = 3024, or 0x0BD0. The low bytes are 0xD0 and 0x0B,
    // and 208 + 11 * 256 gives 3024 again.
    EXPECT_EQ(data[0] | (data[1] << 8), 3024);
}

TEST(Registry, WriterKilledMidWriteLeavesAReadableHive) {
    TempState st;
    {
        KeyCloser k{create(Root::CurrentUser, "Software\\Norda\\Kill")};
        ASSERT_EQ(setStringValue(k.k, "before", "kept"), err::Success);
    }
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        KeyHandle* k = nullptr;
        if (openKey(rootKey(Root::CurrentUser), "Software\\Norda\\Kill", access::AllAccess, &k).failed()) ::_exit(2);
        std::string big(64 * 1024, 'x');
        // Runs until the parent's SIGKILL. Large values make it likely that the kill lands during
        // a write, and cycling through 50 names bounds how far the hive grows.
        for (int i = 0;; ++i) {
            std::string name = "v";
            name += std::to_string(i % 50);
            // Test set-up: a failure shows in what the test checks next.
            (void)setStringValue(k, name, big);
        }
    }
    ::usleep(150 * 1000);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    KeyCloser k;
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "Software\\Norda\\Kill", access::Read, &k.k), err::Success);
    // Written before the fork, so it must survive whatever state the killed write left behind.
    EXPECT_EQ(readString(k.k, "before"), "kept");
    // And it can still be written.
    KeyCloser w;
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "Software\\Norda\\Kill", access::AllAccess, &w.k), err::Success);
    EXPECT_EQ(setStringValue(w.k, "after", "ok"), err::Success);
}

TEST(Registry, ClassesRootIsTheMachinesSoftwareClasses) {
    TempState st;
    KeyCloser k{create(Root::ClassesRoot, ".norda")};
    ASSERT_EQ(setStringValue(k.k, "", "Norda.File"), err::Success);
    KeyCloser m;
    // Reads by the machine path what was written through ClassesRoot, showing that both lead to
    // the same key.
    ASSERT_EQ(openKey(rootKey(Root::LocalMachine), "Software\\Classes\\.norda", access::Read, &m.k), err::Success);
    EXPECT_EQ(readString(m.k, ""), "Norda.File");
}

TEST(Settings, SetReadReplaceRemove) {
    TempState st(TempState::Folders::Default);
    EXPECT_FALSE(setting("folder.desktop").has_value());
    ASSERT_EQ(setSetting("folder.desktop", "/x/Desktop"), err::Success);
    ASSERT_EQ(setSetting("debug.output", "stderr"), err::Success);
    // Setting a name again replaces its value, and the other setting must stay untouched.
    ASSERT_EQ(setSetting("folder.desktop", "/y/Desktop"), err::Success);
    EXPECT_EQ(setting("folder.desktop").value_or(""), "/y/Desktop");
    EXPECT_EQ(setting("debug.output").value_or(""), "stderr");
    ASSERT_EQ(removeSetting("folder.desktop"), err::Success);
    EXPECT_FALSE(setting("folder.desktop").has_value());
    // A line break is refused in the name as well as in the value.
    EXPECT_EQ(setSetting("bad\nname", "x"), err::InvalidParameter);
    EXPECT_EQ(setSetting("name", "two\nlines"), err::InvalidParameter);
}
