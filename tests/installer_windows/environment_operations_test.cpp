/*
 * Runs changes to environment variables against the registry, then undoes them from the text entry
 * each change hands back. In the main tests the order is the same: put the variable in a known
 * state, apply the change, compare the entry and the stored value, then pass the entry to the
 * undo. readEnv and writeEnv go straight to the machine's environment key, past the operations
 * under test, so tests that rely on them need ops to be elevated. The later tests cover failed
 * writes, a record too long for a log line, and undo entries whose object is already gone.
 */
#include <algorithm>

#include "installer/core/action_log.h"
#include "operations_fixture.h"
#include "platform/fault_injection.h"
#include "platform/registry.h"

using namespace platform::registry;

namespace {

// Default construction stands for an absent variable, which is why the tables write {} for it. A
// present variable of type None with empty text differs from that only in `present`, so the
// comparison has to include all three fields.
struct EnvValue {
    bool present = false;
    ValueType type = ValueType::None;
    std::string text;
    bool operator==(const EnvValue& o) const { return present == o.present && type == o.type && text == o.text; }
};

// gtest prints both sides of a failed EXPECT_EQ through this. The absent mark is needed because an
// absent value and a present, empty one of type None would otherwise print alike.
std::ostream& operator<<(std::ostream& os, const EnvValue& v) {
    return os << (v.present ? "" : "<absent> ") << static_cast<int>(v.type) << " \"" << v.text << "\"";
}

EnvValue readEnv(const char* name) {
    EnvValue v;
    KeyHandle* k = nullptr;
    // A key that cannot be opened gives the same result as a missing variable; there is no handle
    // to close on this path.
    if (openKey(rootKey(Root::LocalMachine), kMachineEnvironmentKey, access::Read, &k).failed()) return v;
    std::vector<std::uint8_t> data;
    if (queryValue(k, name, &v.type, &data) == 0) {
        v.present = true;
        v.text = fromUtf16Value(data);
    }
    closeKey(k);
    return v;
}

void writeEnv(const char* name, const char* text, ValueType type) {
    KeyHandle* k = nullptr;
    // A failed ASSERT in a helper only returns from the helper: the calling test goes on, with the
    // variable not written.
    ASSERT_EQ(openKey(rootKey(Root::LocalMachine), kMachineEnvironmentKey, access::AllAccess, &k), 0u);
    // Test set-up: a failure shows in what the test checks next.
    (void)setStringValue(k, name, text, type);
    closeKey(k);
}

}  // namespace

// Each change applied to a variable in a known state, then undone from its
// entry: the entry, the value after the change and the value after the undo.
TEST_F(OperationsTest, EnvironmentChangesAndTheirUndo) {
    struct Case {
        const char* label;
        // The rows with null here rely on the loop deleting V first, and beforeType is then not
        // used.
        const char* before;  // null: absent
        ValueType beforeType;
        const char* value;
        // 1 replaces, 2 appends, 3 inserts in front; 7 is a type the operation does not know.
        int type;
        // 2 makes the stored value expandable. Without it a replaced variable keeps its type, and
        // a new one gets its type from the text: "%HOME%/x" is stored as ExpandString, "abc" as
        // String.
        int flags;
        // Fields are separated by tabs. REPLACE carries the old text and ADD the added one. An
        // insert records "/c;" with its separator and an append plain "/c", so undoing the append
        // on "/c;/a;/c" takes the last item and leaves "/c;/a".
        const char* entry;
        EnvValue applied;
        // Not always equal to the state before. An append to "/a;" gives "/a;/c", and its undo
        // leaves "/a" without the old separator. A String replaced with flag 2 comes back with its
        // old text but as ExpandString, since the entry holds no type.
        EnvValue undone;
    } cases[] = {
        {"replace missing creates",
         nullptr,
         ValueType::String,
         "abc",
         1,
         0,
         "CREATE\tV",
         {true, ValueType::String, "abc"},
         {}},
        {"replace missing with % expands",
         nullptr,
         ValueType::String,
         "%HOME%/x",
         1,
         0,
         "CREATE\tV",
         {true, ValueType::ExpandString, "%HOME%/x"},
         {}},
        {"empty new value is REG_NONE",
         nullptr,
         ValueType::String,
         "",
         1,
         0,
         "CREATE\tV",
         {true, ValueType::None, ""},
         {}},
        {"replace keeps the old type",
         "old",
         ValueType::ExpandString,
         "new",
         1,
         0,
         "REPLACE\tV\told",
         {true, ValueType::ExpandString, "new"},
         {true, ValueType::ExpandString, "old"}},
        {"replace expandable",
         "old",
         ValueType::String,
         "new",
         1,
         2,
         "REPLACE\tV\told",
         {true, ValueType::ExpandString, "new"},
         {true, ValueType::ExpandString, "old"}},
        {"append",
         "/a;/b",
         ValueType::String,
         "/c",
         2,
         0,
         "ADD\tV\t/c",
         {true, ValueType::String, "/a;/b;/c"},
         {true, ValueType::String, "/a;/b"}},
        {"append after a trailing separator",
         "/a;",
         ValueType::String,
         "/c",
         2,
         0,
         "ADD\tV\t/c",
         {true, ValueType::String, "/a;/c"},
         {true, ValueType::String, "/a"}},
        {"append an item already there removes the appended one",
         "/c;/a",
         ValueType::String,
         "/c",
         2,
         0,
         "ADD\tV\t/c",
         {true, ValueType::String, "/c;/a;/c"},
         {true, ValueType::String, "/c;/a"}},
        {"append to missing",
         nullptr,
         ValueType::String,
         "/c",
         2,
         0,
         "ADD\tV\t/c",
         {true, ValueType::String, "/c"},
         {}},
        {"insert",
         "/a;/b",
         ValueType::String,
         "/c",
         3,
         0,
         "ADD\tV\t/c;",
         {true, ValueType::String, "/c;/a;/b"},
         {true, ValueType::String, "/a;/b"}},
        {"insert a text that is part of another item",
         "/cc;/a",
         ValueType::String,
         "/c",
         3,
         0,
         "ADD\tV\t/c;",
         {true, ValueType::String, "/c;/cc;/a"},
         {true, ValueType::String, "/cc;/a"}},
        {"unknown type",
         "x",
         ValueType::String,
         "y",
         7,
         0,
         "NONE",
         {true, ValueType::String, "x"},
         {true, ValueType::String, "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // All rows share V, so what the previous row left must go first: "append to missing"
        // follows a row that ends with "/c;/a" in place.
        KeyHandle* k = nullptr;
        ASSERT_EQ(openKey(rootKey(Root::LocalMachine), kMachineEnvironmentKey, access::AllAccess, &k), 0u);
        // Test set-up: a failure shows in what the test checks next.
        (void)deleteValue(k, "V");
        closeKey(k);
        if (c.before) writeEnv("V", c.before, c.beforeType);
        RefString entry;
        ASSERT_TRUE(ops.applyEnvironmentChange("V", c.value, c.type, &entry, nullptr, c.flags));
        EXPECT_STREQ(entry.c_str(), c.entry);
        EXPECT_EQ(readEnv("V"), c.applied);
        // An unknown type is accepted by the apply but changes nothing; its entry names no change,
        // so the undo returns false.
        if (std::strcmp(c.entry, "NONE") == 0) {
            EXPECT_FALSE(ops.undoEnvironmentChange(entry.c_str(), nullptr));
            continue;
        }
        EXPECT_TRUE(ops.undoEnvironmentChange(entry.c_str(), nullptr));
        EXPECT_EQ(readEnv("V"), c.undone);
    }
}

TEST_F(OperationsTest, AppendingAFolderAlreadyListedChangesNothing) {
    std::string folder = tempFolder("bin");
    // The same folder spelled differently, with "/./" and a trailing slash, so that a plain text
    // comparison with the listed item would not match.
    std::string sameOtherWay = state.root() + "/./bin/";
    writeEnv("P", ("/usr/bin;" + folder).c_str(), ValueType::String);
    RefString entry;
    // Flag 1 has the item compared as a folder. The match makes the append a no-op: entry NONE,
    // the list untouched and no detail line.
    ASSERT_TRUE(ops.applyEnvironmentChange("P", sameOtherWay.c_str(), 2, &entry, &ui, 1));
    EXPECT_STREQ(entry.c_str(), "NONE");
    EXPECT_EQ(readEnv("P"), (EnvValue{true, ValueType::String, "/usr/bin;" + folder}));
    EXPECT_TRUE(ui.journal->details.empty());
    // Expandable: only the type changes.
    entry.assign("");
    // Flags 3 is 1 and 2 together. The entry was emptied beforehand so that the NONE of the first
    // call cannot be mistaken for this call's result; it stays empty although the type changes
    // from String to ExpandString.
    ASSERT_TRUE(ops.applyEnvironmentChange("P", sameOtherWay.c_str(), 2, &entry, nullptr, 3));
    EXPECT_STREQ(entry.c_str(), "");
    EXPECT_EQ(readEnv("P"), (EnvValue{true, ValueType::ExpandString, "/usr/bin;" + folder}));
    // The probe file is gone again.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(OperationsTest, EnvironmentDetailLinesAndTheUserEnvironment) {
    ops.elevated = false;
    RefString entry;
    ASSERT_TRUE(ops.applyEnvironmentChange("U", "v", 1, &entry, &ui, 0));
    // The entry is reused, so the undo below gets the one of this append, not of the creation: U
    // goes from "v;w" back to "v", and type 4 then removes it.
    ASSERT_TRUE(ops.applyEnvironmentChange("U", "w", 2, &entry, &ui, 0));
    ASSERT_TRUE(ops.undoEnvironmentChange(entry.c_str(), &ui));
    ASSERT_TRUE(ops.applyEnvironmentChange("U", nullptr, 4, &entry, &ui, 0));
    EXPECT_EQ(ui.journal->details, (std::vector<std::string>{"Create U", "Add to U", "Erase from U", "Removed U"}));
    EXPECT_EQ(errors.count(), 0);
    EXPECT_FALSE(readEnv("U").present);  // the user's environment, not the machine's
    EXPECT_FALSE(ops.undoEnvironmentChange("BOGUS\tU", nullptr));
    EXPECT_TRUE(ops.broadcastEnvironmentChange());
}

// A failed environment change says why, like a failed file write: its
// detail line and error-list line end with the system's message and code.
TEST_F(OperationsTest, FailedEnvironmentChangesSayWhy) {
    using platform::faults::ScopedFault;
    const platform::ErrorCode code = platform::err::AccessDenied;
    const std::string tail = " (" + std::to_string(code.value()) + ")";
    struct Case {
        const char* label;
        int type;  // 1 replace, 2 append, 3 insert, 0: the undo of a creation
        std::string line;
    } cases[] = {
        {"replace", 1, "FAILED to create NORDA_REASON"},
        {"append", 2, "FAILED to add to NORDA_REASON"},
        {"insert", 3, "FAILED to add to NORDA_REASON"},
        {"undo of a replacement", 0, "FAILED to restore NORDA_KEPT"},
    };
    // Used by the row of type 0. NORDA_KEPT is not set up in this test; the undo still tries to
    // write "/old" back, which is the registry write the fault hits.
    const RefString made = RefString::fromCString("REPLACE\tNORDA_KEPT\t/old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui.journal->details.clear();
        // The error list grows from row to row, unlike the detail lines cleared above, so the new
        // line is found by its index.
        const int listed = errors.count();
        RefString entry;
        // Made anew in each row, so that the first registry write of that row fails with this
        // code.
        ScopedFault fault(platform::faults::RegistryWrite, 1, code);
        EXPECT_FALSE(c.type ? ops.applyEnvironmentChange("NORDA_REASON", "/x", c.type, &entry, &ui, 0)
                            : ops.undoEnvironmentChange(made.c_str(), &ui));
        ASSERT_EQ(ui.journal->details.size(), 1u);
        const std::string shown = ui.journal->details[0];
        EXPECT_EQ(shown.rfind(c.line + ": ", 0), 0u) << shown;
        // The 2 is for ": ". Being strictly longer proves that some message text stands between
        // the prefix and the code.
        EXPECT_GT(shown.size(), c.line.size() + 2 + tail.size()) << shown;
        // The min keeps the subtraction from wrapping below zero when the line is shorter than the
        // tail; substr would then throw instead of the check failing.
        EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), tail.size())), tail) << shown;
        ASSERT_EQ(errors.count(), listed + 1);
        EXPECT_EQ(std::string(errors.at(listed)), shown);
    }
}

// A change whose record would be longer than a line the log's reader takes
// whole (the user's value it replaces, a name, of a megabyte) is refused
// before it is recorded or made, with the reason; one byte less is made.
TEST_F(OperationsTest, AChangeWhoseRecordALineCannotHoldIsRefused) {
    ops.elevated = true;
    int recorded = 0;
    // Counts the records announced ahead of a change, and returns Success so that the change goes
    // on.
    ops.recordBefore = [&](const std::string&) {
        ++recorded;
        return platform::ErrorCode(platform::err::Success);
    };
    // "ENV", TAB, "REPLACE", TAB, the name, TAB, the value and the CR.
    const std::string name = "NORDA_HUGE";
    // The name has 10 bytes, so the fixed part is 4 + 8 + 10 + 1 + 1 = 24 and the old value may
    // take kMaxLineBytes - 24. The new value "/mine" does not count, as a REPLACE record holds
    // only the old one.
    const size_t fits = ActionLogFormat::kMaxLineBytes - (4 + 8 + name.size() + 1 + 1);
    const std::string users(fits + 1, 'u');
    writeEnv(name.c_str(), users.c_str(), ValueType::String);
    RefString entry;
    EXPECT_FALSE(ops.applyEnvironmentChange(name.c_str(), "/mine", 1, &entry, &ui, 0));
    EXPECT_EQ(recorded, 0);
    EXPECT_EQ(readEnv(name.c_str()).text, users);
    ASSERT_EQ(ui.journal->details.size(), 1u);
    EXPECT_EQ(ui.journal->details[0], "FAILED to replace NORDA_HUGE: its record would be a line of " +
                                          std::to_string(ActionLogFormat::kMaxLineBytes + 1) +
                                          " bytes; a line of the action log holds at most " +
                                          std::to_string(ActionLogFormat::kMaxLineBytes));
    // One byte dropped brings the record to exactly kMaxLineBytes, the longest that is accepted.
    writeEnv(name.c_str(), users.substr(1).c_str(), ValueType::String);
    EXPECT_TRUE(ops.applyEnvironmentChange(name.c_str(), "/mine", 1, &entry, &ui, 0));
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(readEnv(name.c_str()).text, "/mine");
}

namespace {

// Undo entries whose object is gone by the time the undo runs: deleted by
// someone else, never made by a run killed after its record, or removed by
// an earlier try of the uninstallation. Each counts as done, with no error.
TEST_F(OperationsTest, AnUndoThatFindsItsObjectGoneIsDone) {
    ops.elevated = true;
    writeEnv("NORDA_LISTED", "/usr/bin;/opt/other", ValueType::String);
    const std::string gone = state.root() + "/gone";  // never made
    struct Case {
        const char* label;
        std::string entry;
        // A member pointer lets one loop drive the environment, INI and shortcut undos, which
        // share this signature.
        bool (SystemOperations::*undo)(const char*, InstallerUI*);
    } cases[] = {
        {"appended to a deleted variable", "ADD\tNORDA_GONE\t/opt/app/bin", &SystemOperations::undoEnvironmentChange},
        {"inserted into a deleted variable", "ADD\tNORDA_GONE\t/opt/app/bin;", &SystemOperations::undoEnvironmentChange},
        {"appended item taken out since", "ADD\tNORDA_LISTED\t/opt/app/bin", &SystemOperations::undoEnvironmentChange},
        {"created variable deleted", "CREATE\tNORDA_GONE", &SystemOperations::undoEnvironmentChange},
        {"replaced INI value, file and folder deleted", "REPLACE\t" + gone + "/app.ini\tS\tk\told",
         &SystemOperations::undoIniChange},
        {"created INI value, file and folder deleted", "CREATE_NEWFILE\t" + gone + "/app.ini\tS\tk\tnew",
         &SystemOperations::undoIniChange},
        {"shortcut whose folder was deleted", "CREATE\t" + gone + "/menu/app.desktop", &SystemOperations::removeShortcut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int errorsBefore = errors.count();
        // The parentheses around ops.*c.undo are required, as a call binds tighter than .*. The
        // empty check matters because back() on an empty vector is undefined.
        EXPECT_TRUE((ops.*c.undo)(c.entry.c_str(), &ui)) << (ui.journal->details.empty() ? "" : ui.journal->details.back());
        EXPECT_EQ(errors.count(), errorsBefore);
    }
    // Taking out an item that is not listed must leave the other items as they were.
    EXPECT_EQ(readEnv("NORDA_LISTED").text, "/usr/bin;/opt/other");
    // Undoing an ADD on a deleted variable must not bring it back as an empty one.
    EXPECT_FALSE(readEnv("NORDA_GONE").present);
    EXPECT_FALSE(std::filesystem::exists(gone)) << "no undo makes what is gone again";
}

}  // namespace
