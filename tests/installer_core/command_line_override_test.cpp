// The override block: reading it (counts, texts up to the block's end,
// damaged blocks) and the rules that apply to a command line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/core/command_line.h"
#include "installer/core/command_line_override.h"

namespace {

// The bytes keep the order of the machine running the test, so these blocks suit a reader that
// loads its counts the same way.
std::string int32Bytes(int32_t v) {
    std::string out(4, '\0');
    std::memcpy(out.data(), &v, 4);
    return out;
}

// The counts are written as passed, not taken from the texts, so a test can announce 33 conditions
// and supply none. Texts list the conditions first: with counts 2 and 1, the third text is the
// implication.
std::string rule(int32_t conditions, int32_t implications, const std::vector<std::string>& texts) {
    std::string out = int32Bytes(conditions) + int32Bytes(implications);
    for (const std::string& t : texts) out += t + std::string(1, '\0');
    return out;
}

// The mark takes bytes 0 to 3 and the rule count bytes 4 to 7, so the first rule starts at byte 8.
// A nonzero size pads with zeros or cuts to exactly that length; size 0 leaves the bytes as built,
// so a caller can append to them.
std::string block(int32_t rules, const std::string& body, size_t size = 4096) {
    std::string out = "ICO1" + int32Bytes(rules) + body;
    if (size > 0) out.resize(size, '\0');
    return out;
}

ErrorChain read(const std::string& bytes, Table<CommandLineOverride>& rules) {
    ErrorChain err;
    CommandLineOverride::readOverrides(err, rules, bytes.data(), int(bytes.size()));
    return err;
}

// A null value prints the bare name, while an empty one prints "name=", so expected strings can
// tell "quiet" from "configFile=".
std::string describe(const Table<Param>& params) {
    std::string out;
    for (int32_t i = 0; i < params.count; ++i) {
        if (!out.empty()) out += ' ';
        out += params.data[i].name;
        if (params.data[i].value) out += std::string("=") + params.data[i].value;
    }
    return out;
}

}  // namespace

TEST(OverrideBlock, ReadsRulesWithTheirConditionsAndImplications) {
    Table<CommandLineOverride> rules;
    // The block is a temporary that is gone once read() returns, so the checks below need a table
    // that does not depend on its bytes.
    ErrorChain err = read(block(2, rule(0, 2, {"gui=0", "quiet"}) + rule(2, 1, {"auto", "configFile=", "backup=0"})),
                          rules);
    ASSERT_FALSE(err) << err.toString().c_str();
    ASSERT_EQ(rules.count, 2);
    EXPECT_EQ(describe(rules.data[0].conditions), "");
    EXPECT_EQ(describe(rules.data[0].implications), "gui=0 quiet");
    EXPECT_EQ(rules.data[0].implications.data[1].value, nullptr);  // no "=": no value at all
    EXPECT_EQ(describe(rules.data[1].conditions), "auto configFile=");
    EXPECT_STREQ(rules.data[1].conditions.data[1].value, "");
    EXPECT_EQ(describe(rules.data[1].implications), "backup=0");
}

TEST(OverrideBlock, ATextMayEndOnTheBlocksLastByte) {
    std::string body = rule(0, 1, {});
    std::string head = block(1, body, 0);
    // The head is 16 bytes: mark, rule count and two rule counts. 4096 - 16 - 1 gives a text of
    // 4079 bytes, and its terminator lands on byte 4095, the last one.
    std::string text(4096 - head.size() - 1, 'x');
    text.replace(0, 4, "gui=");
    std::string bytes = head + text + std::string(1, '\0');
    ASSERT_EQ(bytes.size(), 4096u);
    Table<CommandLineOverride> rules;
    ErrorChain err = read(bytes, rules);
    ASSERT_FALSE(err) << err.toString().c_str();
    EXPECT_EQ(std::strlen(rules.data[0].implications.data[0].value), text.size() - 4);
}

TEST(OverrideBlock, DamagedBlocksAreErrors) {
    struct Case {
        const char* name;
        // The damage is placed by byte position. Overwriting 4080 bytes from 16 on reaches 4096
        // and leaves no terminator. Cutting at 26 keeps the first rule, which ends at 22, plus
        // four of the eight count bytes of the second.
        std::string bytes;
        int code;
        const char* text;
    } cases[] = {
        {"no rules", block(0, ""), -3, "[CommandLineOverride::readOverrides] -3: Invalid number of overrides read: 0"},
        {"33 rules", block(33, ""), -3, "[CommandLineOverride::readOverrides] -3: Invalid number of overrides read: 33"},
        {"33 conditions", block(1, rule(33, 1, {})), -4,
         "[CommandLineOverride::readOverrides] -4: Invalid number of conditions or implications read: conds: 33, imp: 1"},
        {"negative conditions", block(1, rule(-1, 1, {})), -4,
         "[CommandLineOverride::readOverrides] -4: Invalid number of conditions or implications read: conds: -1, imp: 1"},
        {"no implications", block(1, rule(0, 0, {})), -4,
         "[CommandLineOverride::readOverrides] -4: Invalid number of conditions or implications read: conds: 0, imp: 0"},
        {"empty text", block(1, rule(1, 1, {"", "gui=0"})), -1, "[readParamList] -1: Empty param info read"},
        {"text not ended in the block", block(1, rule(0, 1, {})) .replace(16, 4080, std::string(4080, 'a')), -1,
         "[readParamList] -1: Override text not terminated within the block"},
        {"second rule beyond the end", block(2, rule(0, 1, {"gui=0"})).substr(0, 26), -1,
         "[CommandLineOverride::readOverrides] -1: Unexpected end of the override block"},
        {"too short for the mark", std::string("ICO"), -1,
         "[CommandLineOverride::readOverrides] -1: Unexpected end of the override block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table<CommandLineOverride> rules;
        ErrorChain err = read(c.bytes, rules);
        ASSERT_TRUE(err);
        EXPECT_EQ(err.code(), c.code);
        EXPECT_STREQ(err.toString().c_str(), c.text);
    }
}

// A count of 32 passes the range check that refuses 33 with -4, so the failure comes from the
// texts. They end at byte 24 of 28, leaving four zero bytes. Only the code is checked, as an empty
// text and an unterminated one share -1.
TEST(OverrideBlock, MoreTextsThanFitInTheBlockAreAnError) {
    // 32 implications announced, the block ends after a few of them.
    std::string bytes = block(1, rule(0, 32, {"a=1", "b=2"}), 28);
    Table<CommandLineOverride> rules;
    ErrorChain err = read(bytes, rules);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.code(), -1);
}

TEST(OverrideBlock, TheExecutablesOwnBlockIsEmptyUntilPatched) {
    EXPECT_FALSE(CommandLineOverride::hasStaticOverrides());
}

// One matching condition is enough: "-AUTO" alone triggers the second rule although it also lists
// configFile. A rule without conditions applies to any command line, which is why "backup=0" is in
// each expected result.
TEST(OverrideMatching, RulesApplyByTheirConditions) {
    struct Case {
        const char* name;
        std::vector<const char*> given;
        const char* implied;
    } cases[] = {
        {"no options", {}, "backup=0"},
        {"name only", {"-AUTO"}, "backup=0 quiet=0"},
        {"value matches the last occurrence", {"-gui=1", "-gui=0"}, "backup=0 ignoreErrors=1"},
        {"value of an earlier occurrence does not count", {"-gui=0", "-gui=1"}, "backup=0"},
        {"value compared without case", {"-configfile=A.XML"}, "backup=0 quiet=0"},
        {"empty given value never matches a value", {"-gui"}, "backup=0"},
    };
    // Implications are collected in block order, so backup=0 comes first. For "-gui=1 -gui=0" the
    // last value, 0, meets the third rule's condition and adds ignoreErrors=1; in the reverse
    // order the last value is 1 and the rule stays out.
    std::string bytes = block(3, rule(0, 1, {"backup=0"}) + rule(2, 1, {"auto", "configFile=a.xml", "quiet=0"}) +
                                     rule(1, 1, {"gui=0", "ignoreErrors=1"}));
    Table<CommandLineOverride> rules;
    ASSERT_FALSE(read(bytes, rules));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamList given;
        ASSERT_EQ(given.fromArguments(int(c.given.size()), c.given.data()), 0);
        Table<Param> implied;
        CommandLineOverride::applyMatching(rules, implied, given);
        EXPECT_EQ(describe(implied), c.implied);
    }
}

TEST(OverrideMatching, ImplicationsWinOverGivenOptionsAndFailuresAreWrapped) {
    const char* argv[] = {"-gui=1", "-quiet=0"};
    ParamList given;
    ASSERT_EQ(given.fromArguments(2, argv), 0);
    {
        // initArguments gets a pointer without a length, so the block keeps its default padding to
        // 4096 bytes.
        std::string bytes = block(1, rule(1, 2, {"gui=1", "gui=0", "quiet"}));
        CommandLineArguments arguments;
        PFileConsole console;
        ErrorChain err;
        EXPECT_FALSE(arguments.initArguments(err, given, console, bytes.data()));
        EXPECT_EQ(arguments.gui, 0);
        // The implied "quiet" has no value and counts as 1, replacing the 0 that was given.
        EXPECT_EQ(arguments.quiet, 1);
        EXPECT_EQ(given.count(), 2);  // the option list itself is unchanged
    }
    {
        // Both implications are invalid, which shows that applying goes on after the first
        // failure.
        std::string bytes = block(1, rule(0, 2, {"binaryOffset", "help=x"}));
        CommandLineArguments arguments;
        PFileConsole console;
        ErrorChain err;
        arguments.initArguments(err, given, console, bytes.data());
        // The chain prints its newest record first, so help, the second implication, precedes
        // binaryOffset. A missing value is shown as <null>.
        EXPECT_STREQ(err.toString().c_str(),
                     "[CommandLineArguments::initArguments] -2: Invalid value set to parameter help from override "
                     "(value: x) | [CommandLineArguments::initArguments] -2: Invalid value set to parameter "
                     "binaryOffset from override (value: <null>)");
    }
    {
        std::string bytes = block(40, "");
        CommandLineArguments arguments;
        PFileConsole console;
        ErrorChain err;
        arguments.initArguments(err, given, console, bytes.data());
        EXPECT_STREQ(err.toString().c_str(),
                     "[CommandLineArguments::initArguments] -1: Error reading command line overrides | "
                     "[CommandLineOverride::readOverrides] -3: Invalid number of overrides read: 40");
    }
}
