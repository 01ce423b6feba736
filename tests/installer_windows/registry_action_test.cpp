/*
 * Feeds registry actions, written as XML, to processRegistryAction and compares what the registry
 * then holds with the action log's records and the messages on the console. Most tests go through
 * run(), which returns the records in the order they were made, and undo() can play these back the
 * way an uninstallation does. That order matters: a value's old state stands before the value's
 * own record, and a key's record before that of a value in it. Tests that need a log that refuses,
 * or that read the context's failedWrites, build the context themselves.
 */
#include <algorithm>

#include <map>

#include "common/xml_document.h"
#include "installer/core/action_log.h"
#include "installer/core/registry_value_source.h"
#include "installer/windows/registry_action.h"
#include "operations_fixture.h"
#include "platform/fault_injection.h"
#include "platform/registry.h"

using namespace platform::registry;

namespace {

// A value as the registry holds it: its type and its raw bytes, not yet converted to text or
// number. `present` is false both when the key cannot be opened and when it has no such value.
struct Stored {
    bool present = false;
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;
};

// An empty name reads the key's default value. On the early return no handle was obtained, so
// there is nothing to close.
Stored readValue(Root root, const std::string& key, const char* name) {
    Stored s;
    KeyHandle* k = nullptr;
    if (openKey(rootKey(root), key, access::Read, &k).failed()) return s;
    s.present = queryValue(k, name, &s.type, &s.data) == 0;
    closeKey(k);
    return s;
}

// Goes by whether the key opens for reading, so a failure to open for another reason also counts
// as "not there".
bool keyExists(Root root, const std::string& key) {
    KeyHandle* k = nullptr;
    if (openKey(rootKey(root), key, access::Read, &k).failed()) return false;
    closeKey(k);
    return true;
}

class RegistryActionTest : public OperationsTest {
protected:
    // Runs the action of a `Registry` element's children; returns the records.
    std::vector<std::string> run(const std::string& children, bool logOpen = true) {
        PXML doc;
        ErrorChain err;
        std::string text = "<Registry>" + children + "</Registry>";
        doc.ParseTags(err, text.c_str(), -1, 0);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method returns the records.
        EXPECT_FALSE(err) << err.toString().c_str();
        std::vector<std::string> records;
        RegistryActionContext context;
        context.log = &console;
        context.debugLevel = 2;
        // Knows the single placeholder [DIR]. The loop ends because the text put in, "Tindra",
        // does not contain the placeholder again.
        context.expand = [](const char* t) {
            std::string s = t;
            for (size_t at; (at = s.find("[DIR]")) != std::string::npos;) s.replace(at, 5, "Tindra");
            return s;
        };
        // Stands in for the evaluation of conditions: "0" fails and any other text holds.
        context.condition = [](const char* c) { return std::string(c) != "0"; };
        // A log that is not open is a context whose `record` is left empty.
        if (logOpen) context.record = [&records](const std::string& r) {
            records.push_back(r);
            return platform::err::Success;
        };
        processRegistryAction(doc, 0, context, &ui);
        return records;
    }

    // What the uninstallation does with these records: old states first
    // gathered, a value restored or deleted at once, the keys after
    // everything else, last first.
    static void undo(const std::vector<std::string>& records) {
        // Old states are filed by place, key and name, so that a value's record can find its own
        // whatever lies between them. Should two name the same value, the later one would replace
        // the earlier.
        std::map<std::string, OldRegistryValue> old;
        for (const auto& r : records) {
            if (!recordIs(r, ActionLogFormat::kOldStateKey)) continue;
            std::string kind, firewall;
            OldRegistryValue value;
            // A fatal failure here leaves only undo(), not the test that called it; the test goes
            // on to its own checks.
            ASSERT_TRUE(parseOldStateRecord(recordFields(r), kind, value, firewall)) << r;
            old[registryValueIdentity(value.place, value.key, value.name)] = value;
        }
        // Keys are only collected in this pass, since a key can go only once the values and
        // subkeys made in it are gone.
        std::vector<std::vector<std::string>> keys;
        for (const auto& r : records) {
            std::vector<std::string> f = splitFields(recordFields(r));
            if (recordIs(r, "REGKEY")) {
                keys.push_back(f);
            } else if (recordIs(r, "REGVAL")) {
                // The fields here are place, key and name without the record's tag. The default
                // value's record has no name field, so two fields mean an empty name.
                std::string name = f.size() == 3 ? f[2] : "";
                auto it = old.find(registryValueIdentity(f[0], f[1], name));
                // No old state means the installation made the value, so it is deleted. Otherwise
                // the former type and bytes are put back, whatever type the installation wrote
                // over them.
                int rc = it == old.end()
                             ? WinRegistryOperations::deleteValue(f[0].c_str(), f[1].c_str(), name.c_str())
                             : WinRegistryOperations::restoreValue(f[0].c_str(), f[1].c_str(), name.c_str(),
                                                                   it->second.type, it->second.data.data(),
                                                                   it->second.data.size());
                EXPECT_EQ(rc, 0) << r;
            }
        }
        // A later key may lie below an earlier one, so the last made must go first.
        std::reverse(keys.begin(), keys.end());
        // The fields are the number of levels made, the place and the path. The deletion must
        // report just as many levels: with 3 for Software\Norda\Tindra\Settings it takes Settings,
        // Tindra and Norda and leaves Software.
        for (const auto& f : keys)
            EXPECT_EQ(WinRegistryOperations::deleteKey(f[1].c_str(), f[2].c_str(), std::atoi(f[0].c_str())),
                      std::atoi(f[0].c_str()));
    }
};


TEST_F(RegistryActionTest, ValuesOfEveryTypeInEveryPlaceAndTheirUndo) {
    struct Case {
        const char* place;
        Root root;
        // Null leaves the Type attribute out altogether, and the value is then stored as a string.
        const char* type;
        const char* data;
        // The number of path parts the action has to create. The path has four, so 3 where
        // Software is there already and 4 where it is made too.
        int levels;  // "Software" exists only in the machine and user hives
        ValueType stored;
        // Strings are UTF-16 with a two-byte zero at the end, so "ab" takes six bytes. A REG_DWORD
        // is read as hexadecimal with or without 0x and stored lowest byte first: "10" becomes 10
        // 00 00 00. Binary data takes two digits a byte; "xyz1" gives two zero bytes and the
        // odd-length "abc" a single zero byte. REG_MULTI_SZ ends up as a string value without any
        // bytes.
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE", Root::LocalMachine, "REG_SZ", "ab", 3, ValueType::String, {'a', 0, 'b', 0, 0, 0}},
        {"hkey_current_user", Root::CurrentUser, nullptr, "x", 3, ValueType::String, {'x', 0, 0, 0}},
        {"HKEY_CLASSES_ROOT", Root::ClassesRoot, "REG_DWORD", "10", 4, ValueType::Dword, {0x10, 0, 0, 0}},
        {"HKEY_USERS", Root::Users, "reg_dword", "0xFFFFFFFE", 4, ValueType::Dword, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"HKEY_LOCAL_MACHINE", Root::LocalMachine, "REG_BINARY", "0a0B", 3, ValueType::Binary, {0x0A, 0x0B}},
        {"HKEY_LOCAL_MACHINE", Root::LocalMachine, "REG_BINARY", "xyz1", 3, ValueType::Binary, {0, 0}},
        {"HKEY_LOCAL_MACHINE", Root::LocalMachine, "REG_BINARY", "abc", 3, ValueType::Binary, {0}},
        {"HKEY_LOCAL_MACHINE", Root::LocalMachine, "REG_MULTI_SZ", "ignored", 3, ValueType::String, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.place) + " " + (c.type ? c.type : "(none)") + " " + c.data);
        std::string type = c.type ? std::string(" Type=\"") + c.type + "\"" : "";
        // The path mixes a slash, a doubled backslash and a placeholder on purpose: the records
        // and the registry must both have it with single backslashes and "Tindra" filled in.
        auto records = run(std::string("<AddValue Place=\"") + c.place +
                           "\" Path=\"Software/Norda\\\\[DIR]\\Settings\" Value=\"V\" Expand=\"1\"" + type + ">" +
                           c.data + "</AddValue>");
        // Fatal, because both records are indexed below.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0],
                  "REGKEY\t" + std::to_string(c.levels) + "\t" + c.place + "\tSoftware\\Norda\\Tindra\\Settings");
        // The place is recorded as the action spelled it, so "hkey_current_user" stays in lower
        // case, and the undo must accept it that way.
        EXPECT_EQ(records[1], std::string("REGVAL\t") + c.place + "\tSoftware\\Norda\\Tindra\\Settings\tV");
        Stored s = readValue(c.root, "Software\\Norda\\Tindra\\Settings", "V");
        ASSERT_TRUE(s.present);
        EXPECT_EQ(s.type, c.stored);
        EXPECT_EQ(s.data, c.bytes);
        undo(records);
        // Looks at Norda and not at Software, which is there before the action in the machine and
        // user hives and has to stay.
        EXPECT_FALSE(keyExists(c.root, "Software\\Norda"));
    }
    // Looked for once, after the loop, as the console's text gathers over all cases; it does not
    // tell which case gave the warning.
    EXPECT_NE(console.text.find("WARNING: Registry value \"V\""), std::string::npos);
}

TEST_F(RegistryActionTest, PreExistingValueIsRestoredOnUndo) {
    KeyHandle* k = nullptr;
    ASSERT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Theirs", access::AllAccess, &k), 0u);
    // Test set-up: a failure shows in what the test checks next.
    (void)setDwordValue(k, "Level", 7);
    (void)setStringValue(k, "", "default text");
    closeKey(k);
    auto records =
        run("<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Theirs\" Value=\"Level\" Type=\"REG_SZ\">"
            "ours</AddValue>"
            "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Theirs\">ours too</AddValue>"
            "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Theirs\" Value=\"New\">n</AddValue>");
    // Two records each for Level and the default value, old state first, and one for New, which
    // had no old state. There is no REGKEY record because the key was there before.
    ASSERT_EQ(records.size(), 5u);
    // The 4 is the type REG_DWORD, and 07000000 are the stored bytes of 7 in hexadecimal, lowest
    // byte first.
    EXPECT_EQ(records[0], "OLDSTATE\tREGVAL\tHKEY_LOCAL_MACHINE\t:Software\\Theirs\t:Level\t4\t07000000");
    EXPECT_EQ(records[1], "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Theirs\tLevel");
    EXPECT_EQ(records[3], "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Theirs");  // the default value: three fields
    EXPECT_EQ(readValue(Root::LocalMachine, "Software\\Theirs", "Level").type, ValueType::String);
    undo(records);
    // The action had turned Level into a string, so the undo has to bring back the type as well as
    // the bytes.
    Stored level = readValue(Root::LocalMachine, "Software\\Theirs", "Level");
    EXPECT_EQ(level.type, ValueType::Dword);
    EXPECT_EQ(level.data, (std::vector<std::uint8_t>{7, 0, 0, 0}));
    Stored def = readValue(Root::LocalMachine, "Software\\Theirs", "");
    EXPECT_EQ(fromUtf16Value(def.data), "default text");
    // New had no old state and is deleted. The key has no record of its own, so the undo leaves it
    // alone.
    EXPECT_FALSE(readValue(Root::LocalMachine, "Software\\Theirs", "New").present);
    EXPECT_TRUE(keyExists(Root::LocalMachine, "Software\\Theirs"));
}

TEST_F(RegistryActionTest, KeysAddedAndRemoved) {
    auto records =
        run("<AddKey Place=\"HKEY_CURRENT_USER\" Path=\"Software\\A\\B\"/>"
            "<AddKey Place=\"HKEY_CURRENT_USER\" Path=\"Software\\A\\B\"/>"
            "<AddKey Place=\"HKEY_CURRENT_USER\" Path=\"Software\\A\\C\" ActionLog=\"0\"/>");
    // Three actions, one record: the second finds the key already there and changes nothing, and
    // the third makes its key but is told by ActionLog="0" not to record it. The 2 counts A and B.
    EXPECT_EQ(records, (std::vector<std::string>{"REGKEY\t2\tHKEY_CURRENT_USER\tSoftware\\A\\B"}));
    EXPECT_TRUE(keyExists(Root::CurrentUser, "Software\\A\\C"));
    // A still has C: only B goes.
    run("<RemoveKey Place=\"HKEY_CURRENT_USER\" Path=\"Software\\A\\B\" KeyCount=\"2\"/>");
    EXPECT_FALSE(keyExists(Root::CurrentUser, "Software\\A\\B"));
    EXPECT_TRUE(keyExists(Root::CurrentUser, "Software\\A"));
    // With B gone, A holds only C, so this time both levels go and the result is 2.
    EXPECT_EQ(WinRegistryOperations::deleteKey("HKEY_CURRENT_USER", "Software\\A\\C", 2), 2);
    EXPECT_EQ(WinRegistryOperations::deleteKey("HKEY_CURRENT_USER", "Software\\A\\C", 0), -1);
    // The short form HKCU is not taken as a place, so no level is removed and the result is 0.
    EXPECT_EQ(WinRegistryOperations::deleteKey("HKCU", "Software", 1), 0);
}

TEST_F(RegistryActionTest, RemoveValueAndSkippedOrFailedChildren) {
    KeyHandle* k = nullptr;
    ASSERT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\X", access::AllAccess, &k), 0u);
    // Test set-up: a failure shows in what the test checks next.
    (void)setStringValue(k, "Gone", "1");
    closeKey(k);
    // Several of these children fail or are skipped, and the one that must work comes last: a
    // failure must not stop those after it.
    auto records =
        run("<RemoveValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\X\" Value=\"Gone\"/>"
            "<AddValue Place=\"HKLM\" Path=\"Software\\X\" Value=\"Short\">1</AddValue>"
            "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\X\" Value=\"Skipped\" "
            "Condition=\"0\">1</AddValue>"
            "<AddValue Path=\"Software\\X\" Value=\"NoPlace\">1</AddValue>"
            "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\X\" Value=\"Empty\"/>"
            "<Rename Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\X\"/>"
            "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\X\" Value=\"Last\" "
            "Log=\"Wrote [DIR]\" Expand=\"1\">1</AddValue>");
    // Only the last child is recorded. The removal of Gone succeeds, as the next check shows, but
    // leaves no record, so an undo would not bring that value back.
    EXPECT_EQ(records, (std::vector<std::string>{"REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\X\tLast"}));
    EXPECT_FALSE(readValue(Root::LocalMachine, "Software\\X", "Gone").present);
    EXPECT_FALSE(readValue(Root::LocalMachine, "Software\\X", "Skipped").present);
    EXPECT_NE(console.text.find("ERROR: No registry value supplied!"), std::string::npos);
    EXPECT_NE(console.text.find("ERROR: Usupported registry action \"Rename\""), std::string::npos);
    // The message repeats place, path and value, which ties it to the child with the unaccepted
    // place HKLM.
    EXPECT_NE(console.text.find("ERROR: Registry action returned error result: AddValue (Place: HKLM|Path: "
                                "Software\\X|Value: Short)"),
              std::string::npos);
    // A Log attribute gives the line shown to the user and is expanded like the path. The other
    // children have none and must add no line.
    EXPECT_EQ(ui.journal->details, (std::vector<std::string>{"Wrote Tindra"}));
}

TEST_F(RegistryActionTest, NoRecordsWithoutAnOpenLog) {
    // Unlike a record that is refused, a log that is not open does not hold the change back.
    auto records = run("<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Y\" Value=\"V\">1</AddValue>", false);
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(readValue(Root::LocalMachine, "Software\\Y", "V").present);
}

// A record the log refuses: the key or value it would describe is not
// made, and the refusal is listed with its reason. A key that is there
// already needs no record and is no change.
TEST_F(RegistryActionTest, ARefusedRecordMakesNothing) {
    PXML doc;
    ErrorChain err;
    const std::string text =
        "<Registry><AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Refused\\Key\"/>"
        "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Refused\\Value\" Value=\"V\">1</AddValue></Registry>";
    doc.ParseTags(err, text.c_str(), -1, 0);
    ASSERT_FALSE(err) << err.toString().c_str();
    RegistryActionContext context;
    context.log = &console;
    std::vector<std::string> tried;
    // Notes the record before refusing it, so that the test sees what was attempted and in which
    // order.
    context.record = [&tried](const std::string& r) {
        tried.push_back(r);
        return platform::ErrorCode(platform::err::DiskFull);
    };
    processRegistryAction(doc, 0, context, &ui);
    EXPECT_FALSE(keyExists(Root::LocalMachine, "Software\\Refused"));
    // The value's action tries its key's record first and gives up there, so no REGVAL record is
    // tried. The second record again says 2 levels, which shows that the first refusal left not
    // even Software\Refused behind.
    EXPECT_EQ(tried, (std::vector<std::string>{"REGKEY\t2\tHKEY_LOCAL_MACHINE\tSoftware\\Refused\\Key",
                                                "REGKEY\t2\tHKEY_LOCAL_MACHINE\tSoftware\\Refused\\Value"}));
    ASSERT_EQ(context.failedWrites.size(), 2u);
    // rfind with position 0 asks whether the line starts with this text; the reason follows the
    // colon and is checked in the loop below.
    EXPECT_EQ(context.failedWrites[0].rfind("key HKEY_LOCAL_MACHINE\\Software\\Refused\\Key: ", 0), 0u)
        << context.failedWrites[0];
    EXPECT_EQ(context.failedWrites[1].rfind("value HKEY_LOCAL_MACHINE\\Software\\Refused\\Value\\V: ", 0), 0u)
        << context.failedWrites[1];
    for (const std::string& line : context.failedWrites)
        EXPECT_NE(line.find("its record could not be written"), std::string::npos) << line;
}

// A value name longer than an action takes is refused whole, with the
// reason, and nothing is written or recorded: cut, it would name another
// value (the user's, here), which the change and its undo would then
// reach. One at the limit is written and recorded whole.
TEST_F(RegistryActionTest, AnOverlongValueNameIsRefusedNeverCut) {
    // One byte over the limit of 1023. Cut to that limit it would be cutName, which is the name
    // the user's value gets here.
    const std::string longName(1024, 'n');
    const std::string cutName = longName.substr(0, 1023);
    int made = 0;
    ASSERT_EQ(WinRegistryOperations::setValue("HKEY_LOCAL_MACHINE", "Software\\Long", "REG_SZ", cutName.c_str(),
                                              "the user's", &made),
              0);
    EXPECT_TRUE(run("<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Long\" Value=\"" + longName +
                    "\">1</AddValue>")
                    .empty());
    // "the user's" has 10 characters, 11 with the closing zero, at two bytes each: 22. The
    // action's "1" would have left 4.
    EXPECT_EQ(readValue(Root::LocalMachine, "Software\\Long", cutName.c_str()).data.size(), 22u) << "the user's value";
    EXPECT_FALSE(readValue(Root::LocalMachine, "Software\\Long", longName.c_str()).present);
    EXPECT_NE(console.text.find("the value name is 1024 bytes long; a value name may have at most 1023"),
              std::string::npos)
        << console.text;
    // A key that does not exist yet, so the key's record comes first and the value's is the last
    // one.
    const std::vector<std::string> records =
        run("<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Mine\" Value=\"" + cutName + "\">1</AddValue>");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Mine\t" + cutName);
}

// A value whose store reports that its commit failed (its sync) is read
// again, and the store holds what it holds: a failed commit is undone for
// every reader, so the value is not there, and the failure, which names
// the store and its file, stands. Its records stay: the uninstallation
// takes a value already gone for one removed.
TEST_F(RegistryActionTest, AFailedCommitGoesByWhatTheStoreHolds) {
    namespace faults = platform::faults;
    {
        // The key is there, and a change of the store came first, so that
        // the next sync is the value's commit's.
        KeyHandle* key = nullptr;
        ASSERT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Synced", access::AllAccess, &key),
                  platform::err::Success);
        ASSERT_EQ(setStringValue(key, "Other", "x"), platform::err::Success);
        closeKey(key);
    }
    PXML doc;
    ErrorChain err;
    doc.ParseTags(err,
                  "<Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Synced\" "
                  "Value=\"V\">1</AddValue></Registry>",
                  -1, 0);
    ASSERT_FALSE(err) << err.toString().c_str();
    RegistryActionContext context;
    context.log = &console;
    std::vector<std::string> records;
    // Accepts every record, so that a failure below can come only from the store.
    context.record = [&records](const std::string& r) {
        records.push_back(r);
        return platform::ErrorCode(platform::err::Success);
    };
    {
        // Makes the next sync of the store fail. The block ends the fault before the value is read
        // back, and fired() makes sure the test does not pass without the failure having happened.
        faults::ScopedFault fault(faults::StoreSync, 1);
        processRegistryAction(doc, 0, context, &ui);
        ASSERT_TRUE(faults::fired());
    }
    EXPECT_FALSE(readValue(Root::LocalMachine, "Software\\Synced", "V").present);
    // The record is written before the change it describes, so it is already in the log when the
    // commit fails.
    EXPECT_NE(std::find(records.begin(), records.end(), "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Synced\tV"),
              records.end());
    ASSERT_EQ(context.failedWrites.size(), 1u);
    EXPECT_EQ(context.failedWrites[0], "value HKEY_LOCAL_MACHINE\\Software\\Synced\\V: There is not enough space on "
                                       "the disk (112) in the machine's registry, " +
                                           state.state() + "/registry/machine.db");
}

}  // namespace
