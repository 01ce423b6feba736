/*
 * Runs StringBuilder through setup, growth, caller-supplied buffers and its append calls,
 * comparing the result with text written out by hand. Append tests chain calls on one builder, so
 * a later expectation includes what earlier calls left there. A builder may have no buffer at all,
 * and toRefString() then gives a null string, which is distinct from an empty one.
 * expectConsistent follows steps that make the storage grow or move, where the length, capacity
 * and terminator could fall out of step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/containers.h"
#include "common/string_builder.h"
#include "common/text_utils.h"

namespace {

// The builder's invariant: with a buffer, the text is terminated and fits.
void expectConsistent(const StringBuilder& b) {
    if (!b.data()) return;
    EXPECT_EQ(b.data()[b.length()], 0);
    EXPECT_LE(b.length() + 1, b.capacity());
    // strlen stops at the first NUL, so equality also shows that no NUL sits inside the text.
    EXPECT_EQ(static_cast<int64_t>(std::strlen(b.data())), b.length());
}

TEST(StringBuilderSetup, BlockSizeAndGrowthFactorAreClamped) {
    const struct {
        int64_t asked;
        int64_t taken;
    } blocks[] = {{10, 16}, {-5, 16}, {1024, 1024}, {0x50000000, 0x40000000}};
    // The constructor and the setter must clamp alike: 10 and -5 rise to 16, 0x50000000 drops to
    // 0x40000000.
    for (const auto& c : blocks) {
        StringBuilder b(c.asked);
        EXPECT_EQ(b.blockSize(), c.taken);
        b.setBlockSize(c.asked);
        EXPECT_EQ(b.blockSize(), c.taken);
    }
    const struct {
        float asked;
        float taken;
    } factors[] = {{0.5f, 0.0f}, {1.0f, 0.0f}, {1.5f, 1.5f}, {5000.0f, 1024.0f}, {-2.0f, 0.0f}};
    // A factor of 1 or less cannot enlarge a buffer and is stored as 0. The expected values are
    // exact in a float, so plain equality is enough.
    for (const auto& c : factors) {
        StringBuilder b(1024, c.asked);
        EXPECT_EQ(b.growthFactor(), c.taken);
    }
}

// The block size follows the character count without the terminator: 100 gives 128, and 128 stays
// 128 although that text takes 129 bytes to store. Empty and null text both give 1024.
TEST(StringBuilderSetup, TextConstructorFitsTheBlockSize) {
    const struct {
        std::string text;
        int64_t block;
    } cases[] = {{"hello", 16}, {std::string(100, 'x'), 128}, {std::string(128, 'x'), 128}, {"", 1024}};
    for (const auto& c : cases) {
        StringBuilder b(c.text.c_str());
        EXPECT_EQ(b.blockSize(), c.block);
        EXPECT_STREQ(b.c_str(), c.text.c_str());
    }
    StringBuilder none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.blockSize(), 1024);
    EXPECT_TRUE(none.toRefString().isNull());
}

TEST(StringBuilderGrowth, WholeBlocks) {
    StringBuilder b(1024);
    b.appendChar('a');
    EXPECT_EQ(b.capacity(), 1024);
    b.appendRepeated('b', 1022);
    EXPECT_EQ(b.capacity(), 1024);  // 1023 bytes of text and the terminator
    // 1024 characters and the terminator need 1025 bytes, which rounds up to two blocks.
    b.appendChar('c');
    EXPECT_EQ(b.capacity(), 2048);
    EXPECT_EQ(b.length(), 1024);
    expectConsistent(b);
}

TEST(StringBuilderGrowth, GeometricFactorWinsWhenLarger) {
    StringBuilder b(128, 1.7f);
    b.appendRepeated('x', 1023);
    // Eight full blocks of 128. The next expectation is computed from this capacity, so the test
    // stops here if it differs.
    ASSERT_EQ(b.capacity(), 1024);
    b.appendChar('y');  // needs 1025: 1152 by blocks, 1740 by the factor
    // The larger figure, 1740, is still rounded up to whole blocks: 14 * 128 = 1792.
    EXPECT_EQ(b.capacity(), 1792);
    expectConsistent(b);
}

TEST(StringBuilderCallerBuffer, MovesToTheHeapOnlyWhenFull) {
    char stack[16];
    StringBuilder b(stack, sizeof stack);
    b.append("0123456789abcde");  // 15 characters
    EXPECT_EQ(b.data(), stack);
    EXPECT_STREQ(stack, "0123456789abcde");
    b.appendChar('f');
    EXPECT_NE(b.data(), stack);
    // The flag has to go together with the buffer it describes.
    EXPECT_EQ(b.flags() & StringBuilder::CallerBuffer, 0);
    EXPECT_STREQ(b.c_str(), "0123456789abcdef");
    EXPECT_STREQ(stack, "0123456789abcde");  // left as it was
    expectConsistent(b);
}

TEST(StringBuilderCallerBuffer, KeepsOrEmptiesTheTextAlreadyThere) {
    char buffer[32] = "abc";
    {
        StringBuilder keep(buffer, sizeof buffer, StringBuilder::KeepText);
        EXPECT_EQ(keep.length(), 3);
        keep.append("d");
        EXPECT_STREQ(buffer, "abcd");
    }
    {
        // Without KeepText the buffer is terminated at once, so the "abcd" left by the block above
        // is gone before any append.
        StringBuilder fresh(buffer, sizeof buffer);
        EXPECT_EQ(fresh.length(), 0);
        EXPECT_STREQ(buffer, "");
        EXPECT_FALSE(fresh.toRefString().isNull());  // a buffer with no text: empty, not null
    }
    char full[4] = {'w', 'x', 'y', 'z'};  // no terminator inside the buffer
    // The last of the four bytes is given up for the terminator, so 'z' is lost.
    StringBuilder cut(full, sizeof full, StringBuilder::KeepText);
    EXPECT_EQ(cut.length(), 3);
    EXPECT_STREQ(cut.c_str(), "wxy");
    StringBuilder none(nullptr, 16);
    EXPECT_EQ(none.data(), nullptr);
    none.append("x");
    EXPECT_STREQ(none.c_str(), "x");
}

TEST(StringBuilderAppend, TextForms) {
    StringBuilder b(16);
    EXPECT_TRUE(b.toRefString().isNull());
    // appendCount takes a limit, not an exact length: 3 of "abcdef" gives "abc", while 5 of "xy"
    // stops at the terminator. A count of -1 adds nothing; it does not mean the whole text.
    b.append(nullptr).append("").appendCount("abcdef", 3).appendCount("xy", 5).appendCount("zz", 0).appendCount("zz", -1);
    EXPECT_STREQ(b.c_str(), "abcxy");
    // NUL characters are dropped, since one inside the text would make strlen disagree with
    // length().
    b.appendChar('\0').appendRepeated('-', 3).appendRepeated('\0', 4).appendRepeated('q', 0).appendRepeated('q', -2);
    EXPECT_STREQ(b.c_str(), "abcxy---");
    b.appendRefString(RefString()).appendRefString(RefString::fromCString("!"));
    EXPECT_STREQ(b.c_str(), "abcxy---!");
    // 9 characters become 18, more than a block of 16 holds, so the source text must stay readable
    // while its own storage is replaced.
    b.appendBuilder(b);  // doubling itself across a growth
    EXPECT_STREQ(b.c_str(), "abcxy---!abcxy---!");
    expectConsistent(b);
    b.clear();
    EXPECT_STREQ(b.c_str(), "");
    EXPECT_STREQ(b.toRefString().c_str(), "");
}

// In these cases a sign appears only in base 10; -255 in base 16 is written as its magnitude, FF.
// The magnitude of INT32_MIN does not fit in int32_t, so plain negation would overflow. Bases 1
// and 17 append nothing.
TEST(StringBuilderAppend, Numbers) {
    const struct {
        int32_t value;
        int base;
        const char* expected;
    } cases[] = {
        {-255, 10, "-255"}, {-255, 16, "FF"}, {255, 2, "11111111"},
        {INT32_MIN, 10, "-2147483648"}, {0, 8, "0"}, {5, 17, ""}, {5, 1, ""},
    };
    for (const auto& c : cases) {
        StringBuilder b;
        b.appendInt(c.value, c.base);
        EXPECT_STREQ(b.c_str(), c.expected) << c.value << " base " << c.base;
    }
    StringBuilder b;
    b.appendInt(-7).appendChar(' ').appendUnsigned(UINT64_MAX);
    EXPECT_STREQ(b.c_str(), "-7 18446744073709551615");
}

TEST(StringBuilderAppend, Joining) {
    const char* texts[] = {"a", nullptr, "c"};
    StringBuilder b;
    // A null entry counts as empty text but keeps its separators.
    b.appendJoined(texts, 3, ", ");
    EXPECT_STREQ(b.c_str(), "a, , c");
    b.clear();
    b.appendJoined(nullptr, 3, ",").appendJoined(texts, 0, ",");
    EXPECT_EQ(b.length(), 0);

    // More texts than the measuring array on the stack holds.
    std::vector<std::string> many;
    std::vector<const char*> pointers;
    std::string expected;
    // The strings are all in place before a pointer is taken: a later push_back could reallocate
    // the vector and leave earlier c_str() pointers dangling.
    for (int i = 0; i < 100; ++i) many.push_back(std::to_string(i));
    for (int i = 0; i < 100; ++i) {
        pointers.push_back(many[static_cast<size_t>(i)].c_str());
        expected += (i ? "|" : "") + many[static_cast<size_t>(i)];
    }
    StringBuilder big(16);
    big.appendJoined(pointers.data(), 100, "|");
    EXPECT_EQ(big.c_str(), expected);
    expectConsistent(big);

    Table<RefString> list;
    list.append(RefString::fromCString("x"));
    list.append(RefString());
    list.append(RefString::fromCString("z"));
    StringBuilder fromList;
    // The calls add "x;;z", "/" and "x+"; the last one joins two entries, of which the second is
    // null.
    fromList.appendList(list, ";").appendChar('/').appendJoinedRefs(list.data, 2, "+");
    EXPECT_STREQ(fromList.c_str(), "x;;z/x+");

    Table<const char*> table;
    table.append("p");
    table.append("q");
    StringBuilder fromTable;
    fromTable.appendTable(table, "-");
    EXPECT_STREQ(fromTable.c_str(), "p-q");
    Table<const char*> empty;
    fromTable.appendTable(empty, "-");
    EXPECT_STREQ(fromTable.c_str(), "p-q");
}

TEST(StringBuilderAppend, Filtered) {
    const struct {
        const char* text;
        char replacement;
        const char* expected;
    } cases[] = {
        {"a\tb", '?', "a?b"},
        {"a\tb", '\0', "ab"},
        {"\x7F\xC3\xA9", '_', "_\xC3\xA9"},  // DEL is out, the upper half is in
        {"", '?', ""},
    };
    for (const auto& c : cases) {
        StringBuilder b;
        // A character outside the set becomes the replacement, or disappears when the replacement
        // is NUL.
        b.appendFiltered(c.text, CharSet::printable(), c.replacement);
        EXPECT_STREQ(b.c_str(), c.expected);
    }
}

TEST(StringBuilderAppend, Format) {
    char stack[32];
    StringBuilder b(stack, sizeof stack);
    b.appendFormat("%s=%d", "n", 42);
    EXPECT_EQ(b.data(), stack);
    EXPECT_STREQ(b.c_str(), "n=42");
    // The temporary string lives until the end of the statement, so its pointer is good for both
    // formatting passes.
    b.appendFormat("%s", std::string(100, 'x').c_str());  // does not fit: grows and formats again
    EXPECT_NE(b.data(), stack);
    EXPECT_EQ(b.c_str(), "n=42" + std::string(100, 'x'));
    expectConsistent(b);

    StringBuilder noBuffer;
    noBuffer.appendFormat("%05d|%s", 7, "end");
    EXPECT_STREQ(noBuffer.c_str(), "00007|end");
    const char* noFormat = nullptr;
    noBuffer.appendFormat(noFormat);
    noBuffer.appendFormat("%s", "");
    EXPECT_STREQ(noBuffer.c_str(), "00007|end");
    expectConsistent(noBuffer);
}

TEST(StringBuilderAppend, ReserveKeepsTheText) {
    StringBuilder b(16);
    b.append("keep");
    ASSERT_TRUE(b.reserve(1000));
    EXPECT_GE(b.capacity(), 1000);
    EXPECT_STREQ(b.c_str(), "keep");
    int64_t capacity = b.capacity();
    // A smaller request is already met, so it succeeds without shrinking the buffer.
    ASSERT_TRUE(b.reserve(10));
    EXPECT_EQ(b.capacity(), capacity);
}

}  // namespace
