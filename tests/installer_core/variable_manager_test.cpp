#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../platform/temp_state.h"
#include "installer/core/variable_manager.h"
#include "platform/environment.h"
#include "variable_test_support.h"

namespace {

// Fixture with two managers that share one log. Names such as "child/X" go through the outer
// manager to the embedded one, so both levels can be checked with the same helpers.
class Variables : public ::testing::Test {
protected:
    // Runs before each test. The init and embedding calls give back an error that tests as true,
    // hence ASSERT_FALSE. The child gets a null callback, so the predefined names are answered by
    // the outer manager's installation.
    void SetUp() override {
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, "HostInstallation", &installation, &log));
        ASSERT_FALSE(child.init(err, "child", nullptr, &log));
        ASSERT_FALSE(manager.addEmbeddedVariableManager(err, &child));
        // Test set-up: a failure shows in what the test checks next.
        (void)platform::environment::set("NORDA_VM_TEST", "envval");
        (void)platform::environment::set("NORDA_VM_MISSING", nullptr);
    }
    // The environment belongs to the process and outlives the fixture, so the value set in SetUp
    // is removed here.
    void TearDown() override { (void)platform::environment::set("NORDA_VM_TEST", nullptr); }

    // Reads through the outer manager. The buffer starts as "untouched", so a lookup that writes
    // nothing shows up as that word instead of as random bytes.
    std::string value(const char* name, int* code = nullptr) {
        char buffer[kVariableValueSize] = "untouched";
        const int result = manager.getValue(name, buffer, sizeof buffer);
        if (code) *code = result;
        return buffer;
    }
    // Same idea as value(), for expand. The 4096 bytes leave room for the longest result these
    // tests expect, the 1025 characters of the cut name in brackets.
    std::string expanded(const char* text, bool strict = false, int* count = nullptr) {
        char buffer[4096] = "untouched";
        const int result = manager.expand(text, buffer, sizeof buffer, strict);
        if (count) *count = result;
        return buffer;
    }
    // The null buffer of length 0 asks lookup for the record alone. The result code is dropped, so
    // use this on names known to be stored.
    int flagsOf(const char* name) {
        VariableRecord record;
        manager.lookup(name, nullptr, 0, &record);
        return record.flags;
    }

    // The managers are given the addresses of log and installation. Members are destroyed in
    // reverse order, so those two must stay declared above the managers.
    TempState state;
    CapturingConsole log;
    StandInInstallation installation;
    VariableManager manager;
    VariableManager child;
};

TEST_F(Variables, NameFormsAnswerWithTheirCodes) {
    manager.setValue("X", "D:\\Apps\\Tool");
    manager.setValue("Empty", "");
    // No manager is embedded as "nochild", so the slash is just a part of the name and the
    // variable is stored here.
    manager.setValue("nochild/Y", "stored-with-slash");
    child.setValue("X", "inner");
    // Substrings take the form name:start:length, counted from 0. In "D:\Apps\Tool" the A is at 3,
    // so X:3:4 gives "Apps". A "#" with a character searches for it: as a start it means after the
    // first match, as a length it means up to the next one, so a backslash in both places also
    // gives "Apps". A character that isn't found leaves the value whole, and a negative length
    // gives an empty text.
    struct Case {
        const char* name;
        int code;
        const char* value;
    } cases[] = {
        {"X", kVariableStored, "D:\\Apps\\Tool"},
        {"?X", kVariablePredefined, "1"},
        {"?Missing", kVariablePredefined, "0"},
        {"?Empty", kVariablePredefined, "0"},
        {"X:3", kVariableStored, "Apps\\Tool"},
        {"X::2", kVariableStored, "D:"},
        {"X:#\\:", kVariableStored, "Apps\\Tool"},
        {"X::#\\", kVariableStored, "D:"},
        {"X:5:-1", kVariableStored, ""},
        {"X:#abc", kVariableStored, "D:\\Apps\\Tool"},
        {"X:3:4", kVariableStored, "Apps"},
        {"X:100", kVariableStored, ""},
        {"X:-3", kVariableStored, "D:\\Apps\\Tool"},  // a start before the value is its start
        {"X:#\\:#\\", kVariableStored, "Apps"},
        {"child/X", kVariableEmbedded, "inner"},
        {"child/X:1:2", kVariableEmbedded, "nn"},
        {"nochild/Y", kVariableStored, "stored-with-slash"},
        {"$NORDA_VM_TEST", kVariablePredefined, "envval"},
        {"OPERATING_SYSTEM", kVariablePredefined, "linux"},
        {"operating_system", kVariablePredefined, "linux"},
    };
    for (const Case& c : cases) {
        int code = -1;
        EXPECT_EQ(value(c.name, &code), c.value) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    // A modifier doesn't make a missing name defined, and an empty name stays undefined even with
    // one. The null buffer shows that the code can be asked for without a copy.
    const char* undefined[] = {"", "?", "Missing", "child/Missing", ":3", "nochild/X", "Missing:1"};
    for (const char* name : undefined) EXPECT_EQ(manager.getValue(name, nullptr, 0), kVariableUndefined) << name;
}

TEST_F(Variables, LookupWarningsAndCopiesAreBounded) {
    manager.setValue("X", "abcdef");
    // Four bytes hold three characters and the terminator, so "abcdef" arrives as "abc" and the
    // code still reports a stored variable.
    char small[4];
    EXPECT_EQ(manager.getValue("X", small, sizeof small), kVariableStored);
    EXPECT_STREQ(small, "abc");

    char buffer[16] = "untouched";
    // An undefined environment variable empties the buffer, so the earlier text can't be mistaken
    // for a value.
    EXPECT_EQ(manager.getValue("$NORDA_VM_MISSING", buffer, sizeof buffer), kVariableUndefined);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(log.contains("WARNING: Environment variable \"NORDA_VM_MISSING\" is not defined!"));

    // A start that can't be read counts as none and the whole value comes back. In X:1:zz the good
    // start is kept and the bad length is ignored, which gives "bcdef".
    EXPECT_EQ(value("X:zz"), "abcdef");
    EXPECT_TRUE(log.contains("WARNING: Invalid modifier used for substring of a variable: [X:zz]"));
    EXPECT_EQ(value("X:1:zz"), "bcdef");
    EXPECT_TRUE(log.contains("WARNING: Invalid modifier used for length of a substring of variable: [X:1:zz]"));
}

TEST_F(Variables, BracketExpansion) {
    manager.setValue("X", "val");
    manager.setValue("B", "[X]");
    manager.setValue("Empty", "");
    // Strict mode gives up on the whole text when one reference is undefined, while the other mode
    // leaves that reference standing. "[ X]" and "[]" are not taken as references, so strict
    // accepts them. A missing closing bracket at the end of the text still expands, and "[B]"
    // stops at "[X]" because inserted values are not expanded again.
    struct Case {
        const char* text;
        const char* nonStrict;
        const char* strict;  // null: the strict result is empty with count 0
    } cases[] = {
        {"a[X]b", "avalb", "avalb"},
        {"[U]", "[U]", nullptr},
        {"x[U]y[X]", "x[U]yval", nullptr},
        {"[ X]", "[ X]", "[ X]"},
        {"[[X]]", "[val]", "[val]"},
        {"[X", "val", "val"},
        {"end[", "end[", "end["},
        {"[]", "[]", "[]"},
        {"[B]", "[X]", "[X]"},
        {"[?U][?X][?Empty]", "010", "010"},
        {"[$NORDA_VM_TEST]", "envval", "envval"},
        {"[_1]", "[_1]", nullptr},
        {"[child/Z]", "[child/Z]", nullptr},
        {"plain text", "plain text", "plain text"},
    };
    for (const Case& c : cases) {
        int count = 0;
        EXPECT_EQ(expanded(c.text, false, &count), c.nonStrict) << c.text;
        // The count includes the terminator: "avalb" is reported as 6. A count of 0 is therefore
        // free to mean failure.
        EXPECT_EQ(count, int(std::strlen(c.nonStrict)) + 1) << c.text;
        EXPECT_EQ(expanded(c.text, true, &count), c.strict ? c.strict : "") << c.text;
        EXPECT_EQ(count, c.strict ? int(std::strlen(c.strict)) + 1 : 0) << c.text;
    }
    // Empty text is the exception to that count: it gives 0, not 1. The -1 shows that the count
    // was really set.
    int count = -1;
    EXPECT_EQ(expanded("", false, &count), "");
    EXPECT_EQ(count, 0);
}

TEST_F(Variables, ExpansionMeasuresCutsAndWarns) {
    manager.setValue("X", "0123456789");
    // "<0123456789>" is 12 characters, and 13 with the terminator. The same number comes back with
    // no buffer and with one that is too small, so a caller can measure first and then allocate.
    EXPECT_EQ(manager.expand("<[X]>", nullptr, 0, false), 13);
    char small[5];
    EXPECT_EQ(manager.expand("<[X]>", small, sizeof small, false), 13);
    EXPECT_STREQ(small, "<012");

    char untouched[2] = "u";
    EXPECT_EQ(manager.expand("<[X]>", untouched, 0, false), 13);  // no room: nothing written
    EXPECT_STREQ(untouched, "u");

    RefString out;
    EXPECT_EQ(manager.expandToString("<[X]>", out, false), 13);
    EXPECT_STREQ(out.c_str(), "<0123456789>");
    // A failed strict expansion must leave the caller's string as it was, so the string starts
    // with a known text.
    RefString kept = RefString::fromCString("kept");
    EXPECT_EQ(manager.expandToString("[U]", kept, true), 0);
    EXPECT_STREQ(kept.c_str(), "kept");

    // Drops earlier lines so that the size check below counts the warnings of this one expansion.
    log.clear();
    EXPECT_EQ(expanded("[$NORDA_VM_MISSING]"), "[$NORDA_VM_MISSING]");
    EXPECT_EQ(log.lines().size(), 2u);  // undefined environment variable, uninitialised variable
    EXPECT_TRUE(log.contains("WARNING: Variable [$NORDA_VM_MISSING] is not initialized in the expression: "
                             "\"[$NORDA_VM_MISSING]\""));

    // Names inside brackets are cut to 1023 characters. The 1500 letters come back as 1023 in
    // brackets, and the warning carries the cut name too.
    const std::string longName(1500, 'n');
    const std::string text = "[" + longName + "]";
    log.clear();
    EXPECT_EQ(expanded(text.c_str()), "[" + std::string(1023, 'n') + "]");
    EXPECT_TRUE(log.contains("WARNING: Variable [" + std::string(1023, 'n') + "] is too long in the expression"));
}

TEST_F(Variables, SetRefusesNamesThatCannotBeStored) {
    // Refused names give -1 whatever the reason: empty, null, predefined, or starting with the "?"
    // that asks whether a variable has a value.
    EXPECT_EQ(manager.setValue("", "x"), -1);
    EXPECT_EQ(manager.setValue(nullptr, "x"), -1);
    EXPECT_EQ(manager.setValue("OPERATING_SYSTEM", "win"), -1);
    EXPECT_EQ(manager.setValue("TEMP_DIR", "/x"), -1);
    EXPECT_EQ(manager.setValue("?X", "1"), -1);
    EXPECT_EQ(value("OPERATING_SYSTEM"), "linux");

    // INSTALLER_STATE is predefined only in upper case.
    EXPECT_EQ(manager.setValue("installer_state", "mine"), 0);
    EXPECT_EQ(value("installer_state"), "mine");

    // The description may set the environment; nothing is stored.
    EXPECT_EQ(manager.set("$NORDA_VM_SET", nullptr, nullptr, 0, "from-default"), -1);
    EXPECT_EQ(platform::environment::get("NORDA_VM_SET").value_or("<unset>"), "from-default");
    // An empty value removes the environment variable instead of leaving it defined as empty.
    EXPECT_EQ(manager.setValue("$NORDA_VM_SET", ""), -1);
    EXPECT_FALSE(platform::environment::get("NORDA_VM_SET"));
}

TEST_F(Variables, OutsideInputNeverSetsTheEnvironment) {
    // The second name reaches the environment through the embedded manager, so the refusal has to
    // hold on that path as well.
    const char* names[] = {"$NORDA_VM_OUTSIDE", "child/$NORDA_VM_OUTSIDE"};
    for (const char* name : names) {
        // Cleared in each round, or the first name's warning would satisfy the check for the
        // second.
        log.clear();
        EXPECT_EQ(manager.setFromOutside(name, "x", nullptr, kVariableKeepFlags, nullptr), -1) << name;
        EXPECT_FALSE(platform::environment::get("NORDA_VM_OUTSIDE")) << name;
        EXPECT_TRUE(log.contains("NORDA_VM_OUTSIDE")) << name;
    }
    // Ordinary names still pass, both here and through the child prefix, so the refusal is limited
    // to environment names.
    EXPECT_EQ(manager.setFromOutside("Plain", "x", nullptr, kVariableKeepFlags, nullptr), 0);
    EXPECT_EQ(value("Plain"), "x");
    EXPECT_EQ(manager.setFromOutside("child/Inner", "y", nullptr, 0, nullptr), 0);
    EXPECT_EQ(value("child/Inner"), "y");
}

TEST_F(Variables, SetFillsFieldsAndCollapsesSeparators) {
    // New variable: the value comes from the default when missing.
    EXPECT_EQ(manager.set("A", nullptr, nullptr, kVariableTemporary, "dflt"), 0);
    EXPECT_EQ(value("A"), "dflt");
    char buffer[64];
    // The default given at creation is kept in a field of its own, apart from the value that was
    // filled from it.
    EXPECT_EQ(manager.getDefaultValue("A", buffer, sizeof buffer), kVariableStored);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(flagsOf("A"), kVariableTemporary);

    // Existing variable: missing arguments keep their fields; setValue keeps
    // the verbatim and temporary bits.
    EXPECT_EQ(manager.setValue("A", "new"), 0);
    EXPECT_EQ(manager.getDefaultValue("A", buffer, sizeof buffer), kVariableStored);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(value("A"), "new");
    EXPECT_EQ(flagsOf("A"), kVariableTemporary);
    // Changing the default of an existing variable leaves its current value alone. The value takes
    // the default again through resetVariable.
    EXPECT_EQ(manager.setDefault("A", "d2"), 0);
    EXPECT_EQ(value("A"), "new");

    // Runs of separators shrink to their last character unless verbatim.
    EXPECT_EQ(manager.setValue("Net", "\\\\server\\share//dir\\/x"), 0);
    EXPECT_EQ(value("Net"), "\\server\\share/dir/x");
    EXPECT_EQ(manager.set("Raw", "\\\\server\\share", nullptr, kVariableVerbatim, nullptr), 0);
    EXPECT_EQ(value("Raw"), "\\\\server\\share");
    EXPECT_EQ(manager.setValue("Raw", "D:\\\\Dir"), 0);  // keeps the verbatim bit
    EXPECT_EQ(value("Raw"), "D:\\\\Dir");

    // Values are cut to their fields.
    const std::string longValue(3000, 'v');
    // One byte of the field goes to the terminator, so the 3000 letters are cut to
    // kVariableValueSize - 1 and the call still succeeds.
    EXPECT_EQ(manager.setValue("Long", longValue.c_str()), 0);
    EXPECT_EQ(value("Long"), std::string(kVariableValueSize - 1, 'v'));

    // Assignments as dialog buttons write them.
    EXPECT_EQ(manager.assign("[Choice]='yes'"), 0);
    EXPECT_EQ(value("Choice"), "yes");
    // Text without a bracketed name in the right order is refused with -1.
    EXPECT_EQ(manager.assign(""), -1);
    EXPECT_EQ(manager.assign("]Choice['x'"), -1);
}

TEST_F(Variables, RecalculationFollowsReferencesWhateverTheirOrder) {
    // A chain whose links are created last-first: each one must be computed
    // after the one it references, whatever the table's slot order.
    manager.setValue("V0", "base");
    const int links = 12;
    // Counting down creates V12 before V11 and so on, so a single pass in creation order would
    // read links that are not computed yet.
    for (int i = links; i >= 1; --i) {
        std::string name(1, 'V');
        name += std::to_string(i);
        // The "+" ends the name and is copied as it is. With V0 set to "x", V1 becomes "x+", V2
        // becomes "x++", and V12 ends with twelve plus signs.
        const std::string expression = "$V" + std::to_string(i - 1) + "+";
        manager.set(name.c_str(), "", expression.c_str(), kVariableRecalculate, nullptr);
    }
    // Creating variables recomputes nothing.
    EXPECT_EQ(value("V3"), "");
    // One set of an existing variable has to bring the whole chain up to date, not just the first
    // link.
    EXPECT_EQ(manager.setValue("V0", "x"), 0);
    std::string expected = "x";
    for (int i = 1; i <= links; ++i) {
        expected += "+";
        std::string name(1, 'V');
        name += std::to_string(i);
        EXPECT_EQ(value(name.c_str()), expected) << i;
    }
}

TEST_F(Variables, RecalculationRulesAndEdges) {
    manager.setValue("A", "a");
    manager.set("Dep", "", "$A-dep", kVariableRecalculate, nullptr);
    // Nothing named Undefined exists, so this expression fails at every update and the stored
    // "kept" has to survive.
    manager.set("Broken", "kept", "$Undefined", kVariableRecalculate, nullptr);
    manager.set("P", "p", "$Q+", kVariableRecalculate, nullptr);
    manager.set("Q", "q", "$P+", kVariableRecalculate, nullptr);
    child.setValue("Y", "cy");
    child.set("Z", "", "$Y!", kVariableRecalculate, nullptr);
    manager.setValue("A", "b");
    EXPECT_EQ(value("Dep"), "b-dep");
    EXPECT_EQ(value("Broken"), "kept");  // a failed computation keeps the value
    EXPECT_EQ(value("child/Z"), "cy!");  // computed in its own installation
    // A cycle ends: each of the two is computed once, from the other.
    const std::string p = value("P"), q = value("Q");
    // If P goes first it reads "q" and becomes "q+", then Q reads that and becomes "q++". The
    // other order gives "p+" and "p++". Both are accepted, since a cycle has no right order.
    EXPECT_TRUE((p == "q+" && q == "q++") || (q == "p+" && p == "p++")) << p << " " << q;

    // Suspended updates recompute nothing until resumed and set again.
    manager.setDependencyUpdates(false);
    manager.setValue("A", "c");
    EXPECT_EQ(value("Dep"), "b-dep");
    // Switching updates back on doesn't catch up on the missed change. Dep stays at "b-dep" until
    // the next setValue.
    manager.setDependencyUpdates(true);
    EXPECT_EQ(value("Dep"), "b-dep");
    manager.setValue("A", "d");
    EXPECT_EQ(value("Dep"), "d-dep");

    // setValue ends a variable's recalculation.
    EXPECT_EQ(manager.setValue("Dep", "mine"), 0);
    EXPECT_EQ(flagsOf("Dep") & kVariableRecalculate, 0);
    manager.setValue("A", "e");
    EXPECT_EQ(value("Dep"), "mine");

    // A result over 1023 bytes fails to recompute.
    manager.set("Big", "small", "$Huge-", kVariableRecalculate, nullptr);
    // Huge fills the limit by itself and the dash goes over it. Setting A afterwards starts an
    // update with Huge in place, and Big keeps "small" instead of a cut result.
    manager.setValue("Huge", std::string(1200, 'h').c_str());
    manager.setValue("A", "f");
    EXPECT_EQ(value("Big"), "small");
}

// After earlier updates, however a variable gains or loses the recalculate
// flag or changes its expression (here or in an embedded installation), the
// next update follows the variables as they are then.
TEST_F(Variables, RecalculationFollowsLaterFlagAndExpressionChanges) {
    // A first update is run on purpose, so that everything changed below comes after the manager
    // has already worked out an order once.
    manager.setValue("Src", "a");
    manager.set("Early", "", "$Src+e", kVariableRecalculate, nullptr);
    manager.setValue("Src", "b");
    ASSERT_EQ(value("Early"), "b+e");

    // Gained starts as a plain variable and gets its expression later. The null value in the
    // second call keeps "plain" until the next update.
    manager.setValue("Gained", "plain");
    manager.set("Gained", nullptr, "$Src+g", kVariableRecalculate, nullptr);
    manager.set("Late", "", "$Src+l", kVariableRecalculate, nullptr);
    // The child's variable changes without a call on the outer manager, and the outer manager's
    // next update must still compute it.
    child.setValue("Own", "o");
    child.set("ChildLate", "", "$Own+c", kVariableRecalculate, nullptr);
    manager.setValue("Early", "mine");
    manager.set("Again", "", "$Src+a", kVariableRecalculate, nullptr);
    // Again loses the flag through setValue and gets it back with a new expression, so the result
    // must end in "a2" and not in "a".
    manager.setValue("Again", "off");
    manager.set("Again", nullptr, "$Src+a2", kVariableRecalculate, nullptr);
    // First is computed after Second, then new expressions turn the order round.
    manager.set("First", "", "$Second+1", kVariableRecalculate, nullptr);
    manager.set("Second", "", "$Src+2", kVariableRecalculate, nullptr);
    manager.setValue("Src", "c");
    ASSERT_EQ(value("First"), "c+2+1");
    // The dependency now runs the other way. With Src at "d", First becomes "d+1" and Second,
    // computed after it, "d+1+2". An order kept from before would give Second an old First.
    manager.set("Second", nullptr, "$First+2", kVariableRecalculate, nullptr);
    manager.set("First", nullptr, "$Src+1", kVariableRecalculate, nullptr);

    manager.setValue("Src", "d");
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"Gained", "d+g"}, {"Late", "d+l"},  {"child/ChildLate", "o+c"}, {"Early", "mine"},
        {"Again", "d+a2"}, {"First", "d+1"}, {"Second", "d+1+2"},
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.name), c.value) << c.name;
}

TEST_F(Variables, ExpressionsAndReset) {
    manager.setValue("A", "1");
    manager.setValue("B", "2");
    char buffer[64];
    // A name runs up to a character such as "-" or "." that ends it. In "$$NORDA_VM_TEST" the
    // second "$" belongs to the name and makes it an environment lookup. A lone "$" has no name
    // and fails, while text without references is copied.
    struct Case {
        const char* expression;
        bool ok;
        const char* result;
    } cases[] = {
        {"$A-$B", true, "1-2"},
        {"no refs", true, "no refs"},
        {"$A.$B.", true, "1.2."},
        {"$$NORDA_VM_TEST", true, "envval"},
        {"$Missing", false, nullptr},
        {"cost $", false, nullptr},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.expandReferences(c.expression, buffer, sizeof buffer), c.ok) << c.expression;
        // The buffer's content after a failure is not part of what is promised here, so it is
        // compared on success only.
        if (c.ok) {
            EXPECT_STREQ(buffer, c.result) << c.expression;
        }
    }
    // "1-2" needs four bytes with its terminator and gets three. The call fails instead of cutting
    // the text.
    EXPECT_FALSE(manager.expandReferences("$A-$B", buffer, 3));  // does not fit
    EXPECT_FALSE(manager.expandReferences("$A$B", buffer, sizeof buffer));  // one name, "A$B"

    manager.set("R", "start", "$A+$B", 0, "dflt");
    // Mode 0 computes the value from the expression, giving "1+2". Mode 2 takes the default. R has
    // no recalculate flag, so "start" stands until this call.
    EXPECT_EQ(manager.resetVariable("R", 0), 0);
    EXPECT_EQ(value("R"), "1+2");
    EXPECT_EQ(manager.resetVariable("R", 2), 0);
    EXPECT_EQ(value("R"), "dflt");
    // There is nothing to reset for an unknown name, and a predefined one has no stored value.
    // Both give -1.
    EXPECT_EQ(manager.resetVariable("Missing", 2), -1);
    EXPECT_EQ(manager.resetVariable("OPERATING_SYSTEM", 2), -1);
    child.set("C", "v", nullptr, 0, "cd");
    EXPECT_EQ(manager.resetVariable("child/C", 2), 0);
    EXPECT_EQ(value("child/C"), "cd");
}

TEST_F(Variables, InitEmbeddingAndSnapshot) {
    VariableManager fresh;
    ErrorChain err;
    fresh.init(err, "", nullptr, nullptr);
    EXPECT_EQ(err.toString().c_str(),
              std::string("[VariableManager::init] -1: Failed because variable manager's alias is nullptr or empty"));
    // The chain is released after each failure, so that the next check is about its own error.
    ErrorChain::release(err);

    VariableManager noAlias;
    manager.addEmbeddedVariableManager(err, &noAlias);
    EXPECT_STREQ(err.toString().c_str(),
                 "[VariableManager::addEmbeddedVariableManager] -1: Failed adding an embedded variable manager, "
                 "because it has empty alias");
    ErrorChain::release(err);
    // A second manager with the alias "child" would make "child/X" ambiguous, so adding it must
    // fail although its own init succeeded.
    VariableManager twin;
    ASSERT_FALSE(twin.init(err, "child", nullptr, nullptr));
    manager.addEmbeddedVariableManager(err, &twin);
    EXPECT_EQ(err.code(), -1);
    ErrorChain::release(err);

    manager.setValue("S1", "one");
    manager.setValue("S2", "two");
    // A snapshot holds copies: S1 is changed after it is taken and still reads "one" in it. Its
    // size of 2 shows that predefined names are not included.
    VariableSnapshot snapshot;
    manager.copyVariables(snapshot);
    manager.setValue("S1", "changed");
    // Searched by name because the order of the entries is not fixed by this test.
    auto s1 = std::find_if(snapshot.begin(), snapshot.end(), [](const VariableEntry& e) { return e.name == "S1"; });
    ASSERT_NE(s1, snapshot.end());
    EXPECT_EQ(s1->value, "one");
    EXPECT_EQ(snapshot.size(), 2u);
}

// The front end's thread and the worker thread use one manager at once.
TEST_F(Variables, TwoThreadsSetLookUpAndEvaluate) {
    manager.setValue("Shared", "0");
    manager.set("Derived", "", "$Shared!", kVariableRecalculate, nullptr);
    // Written by both threads, hence atomic. The result is checked once, after the joins.
    std::atomic<bool> failed{false};
    auto worker = [&](int id) {
        char buffer[kVariableValueSize];
        for (int i = 0; i < 400; ++i) {
            std::string own(1, 'T');
            own += std::to_string(id);
            own += '_';
            // Each thread cycles through 20 names of its own, T1_0 to T1_19 for the first, so the
            // table sees new names and then overwrites, and no other thread touches the name read
            // back.
            own += std::to_string(i % 20);
            manager.setValue(own.c_str(), std::to_string(i).c_str());
            manager.setValue("Shared", std::to_string(i).c_str());
            if (manager.getValue(own.c_str(), buffer, sizeof buffer) != kVariableStored) failed = true;
            // Shared may come from either thread, but it is a number from 0 up in both cases, and
            // Derived is filled since the first update. The condition holds in any interleaving.
            if (manager.evaluateCondition("[Shared] >= 0 , '[Derived]' != ''") != 1) failed = true;
            // Strict expansion gives 0 if one reference is undefined, so a variable that vanished
            // for a moment during a write would show here.
            if (manager.expand("[Shared]/[Derived]/[?Shared]", buffer, sizeof buffer, true) <= 0) failed = true;
            // Eight times per thread the whole table is copied while the other thread may be
            // writing.
            if (i % 50 == 0) {
                VariableSnapshot snapshot;
                manager.copyVariables(snapshot);
            }
        }
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_FALSE(failed.load());
    // Both loops end with i at 399, so whichever thread writes last, Shared is "399" and Derived
    // has to be "399!". A different Derived would mean that an update was lost.
    const std::string shared = value("Shared");
    EXPECT_EQ(value("Derived"), shared + "!");
}

}  // namespace
