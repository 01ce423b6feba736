/*
 * Checks the condition language at two levels. The first three tests hand
 * evaluateExpandedCondition finished text and expect 1 for true, 0 for false and -1 for text it
 * can't evaluate. The last test goes through VariableManager::evaluateCondition, which replaces
 * [Name] references with stored values, passes the result on and logs a warning when evaluation
 * fails. The manager therefore has to be initialised and its variables set before a condition is
 * evaluated.
 */
#include <gtest/gtest.h>

#include <string>

#include "../platform/temp_state.h"
#include "installer/core/conditions.h"
#include "installer/core/variable_manager.h"
#include "variable_test_support.h"

namespace {

// The comma is "and" and binds tighter than the semicolon, "or": "1 ; 0 , 0" is 1 or (0 and 0), so
// 1, where left-to-right reading would give 0. Both sides are parsed even when the first decides,
// so "1 ; x" is an error. A lone quoted text is true even when empty. A leading 0 means base 8 but
// still takes the digit 9: "019" is 1*8+9 = 17.
TEST(Conditions, GrammarOperatorsAndNumbers) {
    struct Case {
        const char* condition;
        int expected;
    } cases[] = {
        {"", 1},
        {"   ", -1},
        {"\t1", 1},
        {"'Yes' =~ 'YES'", 1},
        {"'Yes' == 'YES'", 0},
        {"'Yes' !~ 'yES'", 0},
        {"'Yes' != 'YES'", 1},
        {"'a' < 'b'", 1},
        {"'a' <= 'a'", 1},
        {"'b' > 'a'", 1},
        {"'a' >= 'b'", 0},
        {"'\xC3\xA9' > 'z'", 1},  // bytes compare unsigned
        {"10 > 9", 1},
        {"9 >= 10", 0},
        {"3 < 3", 0},
        {"3 <= 3", 1},
        {"7 != 7", 0},
        {"0x10 == 16", 1},
        {"0XfF == 255", 1},
        {"010 == 8", 1},
        {"019 == 17", 1},
        {"0 == 0", 1},
        {"0x == 0", 1},
        {"0xFFFFFFFF == 2147483647", 1},            // clamped to the 32-bit maximum
        {"0x123456789 == 0x12345678", 1},           // only the first eight digits count
        {"2147483647 == 0x7FFFFFFF", 1},
        {"2147483648 > 0", -1},                     // beyond 32 bits
        {"077777777777 > 0", -1},
        {"('a' == 'a') == 1", 1},
        {"(0) == 0", 1},
        {"yes == 'yes'", -1},
        {"1 = 1", -1},
        {"1 <> 2", -1},
        {"1 ! 2", -1},
        {"1 =~ 1", -1},
        {"'1' !~ 1", -1},
        {"'a' == 1", -1},
        {"5 == 'x'", -1},
        {"''", 1},
        {"'anything'", 1},
        {"0", 0},
        {"7", 1},
        {"-1", -1},
        {"[U] == 1", -1},
        {"1 , 0", 0},
        {"1 ; 0", 1},
        {"0 , 1 ; 1", 1},
        {"1 ; 0 , 0", 1},
        {"0 ; 1 , 0", 0},
        {"1 ,", -1},
        {"1 ;", -1},
        {"1 ; x", -1},
        {"x ; 1", -1},
        {"1 )", 1},             // the rest after a complete condition is not read
        {"1 trailing words", 1},
        {"(1", 1},              // a missing ")" is accepted
        {"('a' == 'a'", 1},
        {"'abc", 1},            // so is a missing closing quote
        {"'abc == 'abc'", 1},
        {"( 1 , ( 0 ; 1 ) )", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluateExpandedCondition(c.condition), c.expected) << c.condition;
}

TEST(Conditions, NestingIsBounded) {
    // nested(2) gives "((1))"; the limit itself is still accepted, one level more is not.
    const auto nested = [](int depth) { return std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')'); };
    EXPECT_EQ(evaluateExpandedCondition(nested(kConditionMaxNesting).c_str()), 1);
    EXPECT_EQ(evaluateExpandedCondition(nested(kConditionMaxNesting + 1).c_str()), -1);
    // Far deeper than any stack holds: an error, not a crash.
    EXPECT_EQ(evaluateExpandedCondition(std::string(200000, '(').c_str()), -1);
}

TEST(Conditions, LongTextsCompareWhole) {
    // The texts differ only in character 2001, so a comparison that cut its operands short would
    // call them equal.
    const std::string a(2000, 'a');
    const std::string same = "'" + a + "x' == '" + a + "x'";
    const std::string differ = "'" + a + "x' == '" + a + "y'";
    EXPECT_EQ(evaluateExpandedCondition(same.c_str()), 1);
    EXPECT_EQ(evaluateExpandedCondition(differ.c_str()), 0);
}

TEST(Conditions, ManagerExpandsThenEvaluates) {
    TempState state;
    CapturingConsole log;
    VariableManager manager;
    ErrorChain err;
    ASSERT_FALSE(manager.init(err, "HostInstallation", nullptr, &log));
    // Reads as (A is x and B is not empty) or N is at least 3. With x, "", 0 both halves fail;
    // with z, y, 3 the second half alone makes it true.
    const char* condition = "'[A]' == 'x' , '[B]' != '' ; [N] >= 3";
    struct Case {
        const char* a;
        const char* b;
        const char* n;
        int expected;
    } cases[] = {
        {"x", "y", "0", 1},
        {"x", "", "0", 0},
        {"z", "y", "3", 1},
        {"z", "y", "2", 0},
        {"x", "", "word", -1},  // an unquoted word is no operand
    };
    for (const Case& c : cases) {
        manager.setValue("A", c.a);
        manager.setValue("B", c.b);
        manager.setValue("N", c.n);
        EXPECT_EQ(manager.evaluateCondition(condition), c.expected) << c.a << c.b << c.n;
    }
    // The row with "word" causes this warning, which quotes the condition as written, before
    // expansion.
    EXPECT_TRUE(log.contains(std::string("WARNING: Encountered errors in condition: \"") + condition + "\""));
    EXPECT_EQ(manager.evaluateCondition(nullptr), 1);
    EXPECT_EQ(manager.evaluateCondition(""), 1);
    EXPECT_EQ(manager.evaluateCondition("[Undefined] == 1"), -1);

    // A value longer than the first expansion buffer.
    manager.setValue("Long", std::string(1500, 'q').c_str());
    manager.setValue("Long2", std::string(1500, 'q').c_str());
    // Each side expands to 3000 equal characters, so the text outgrows the buffer by far.
    EXPECT_EQ(manager.evaluateCondition("'[Long][Long2]' == '[Long2][Long]'"), 1);
}

}  // namespace
