/*
 * Pins down the text helpers for byte sets, splitting, key and value parsing, replacing, in-place
 * editing and number conversion. Many tests walk a table of inputs and expected results, so a new
 * edge case is usually one more row. Two distinctions run through them: a null result against an
 * empty one, and a refused call that leaves its output alone against one that clears it. To see
 * the second, outputs are often filled with a known value such as "old" or 4242 before the call.
 * Helpers that edit text in place run on a writable copy made by inPlace.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/text_utils.h"

namespace {

// A piece as the test sees it: nullopt for a null handle.
using Piece = std::optional<std::string>;

// Keeps null and "" apart, which the split flags depend on; comparing through a default text would
// hide the difference.
Piece pieceOf(const RefString& s) { return s.isNull() ? Piece() : Piece(s.c_str()); }

std::vector<Piece> piecesOf(const Table<RefString>& table) {
    std::vector<Piece> out;
    for (const RefString& s : table) out.push_back(pieceOf(s));
    return out;
}

TEST(CharSetTest, Ranges) {
    const struct {
        // The sizes fit ends that are read as signed bytes and then put in order. 128 and 127
        // become -128..127, which is all 256 values, while 255 and 128 become -128..-1, the upper
        // 128 values only.
        int a, b;
        int first, last;  // the set is exactly first..last (wrapping through 255)
        int size;
    } cases[] = {
        {'a', 'c', 'a', 'c', 3},
        {'c', 'a', 'a', 'c', 3},
        {128, 255, 128, 255, 128},
        {255, 128, 128, 255, 128},
        {128, 127, 0, 255, 256},
        {0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        CharSet set(c.a, c.b);
        int size = 0;
        // contains() adds 0 or 1 per byte value, so the sum is the size of the set; a range that
        // is too wide fails even though both of its ends are present.
        for (int v = 0; v < 256; ++v) size += set.contains(static_cast<unsigned char>(v));
        EXPECT_EQ(size, c.size) << c.a << ".." << c.b;
        EXPECT_TRUE(set.contains(static_cast<unsigned char>(c.first)));
        EXPECT_TRUE(set.contains(static_cast<unsigned char>(c.last)));
    }
}

TEST(CharSetTest, PrintableAndWhitespace) {
    CharSet printable = CharSet::printable();
    for (int v = 0; v < 256; ++v) {
        // Control characters and 127 are out, but bytes from 128 up are in, so the bytes of
        // multi-byte UTF-8 characters count as printable.
        bool expected = (v >= 32 && v <= 126) || v >= 128;
        EXPECT_EQ(printable.contains(static_cast<unsigned char>(v)), expected) << v;
    }
    CharSet whitespace = CharSet::whitespace();
    int size = 0;
    for (int v = 0; v < 256; ++v) size += whitespace.contains(static_cast<unsigned char>(v));
    EXPECT_EQ(size, 6);
    // Six members in total and these six all present means that the set holds nothing else.
    for (char c : std::string(" \t\n\r\v\f")) EXPECT_TRUE(whitespace.contains(c));
    CharSet withLineFeed = printable | CharSet::of("\n");
    EXPECT_TRUE(withLineFeed.contains('\n'));
    EXPECT_FALSE(printable.contains('\n'));  // the copy is separate
}

// kAllOf asks whether each of the given characters occurs in the text, and kOnlyFrom whether the
// text uses no others. Empty text passes kNoneOf but fails kAnyOf, and an unknown mode such as 9
// gives false even for equal strings. A null character list passes kOnlyFrom. Matching is by byte,
// so \xA9 is found inside the two-byte sequence \xC3\xA9.
TEST(CharSetTest, ModesOfCharSetTest) {
    const struct {
        const char* text;
        const char* chars;
        int mode;
        bool result;
    } cases[] = {
        {"abc", "xc", kAnyOf, true},     {"abc", "xy", kAnyOf, false},
        {"abc", "ca", kAllOf, true},     {"abc", "cx", kAllOf, false},
        {"abc", "xy", kNoneOf, true},    {"abc", "xa", kNoneOf, false},
        {"abba", "ab", kOnlyFrom, true}, {"abc", "ab", kOnlyFrom, false},
        {"abc", "abc", 9, false},
        {"", "a", kAnyOf, false},        {nullptr, "a", kAllOf, false},
        {"", "a", kNoneOf, true},        {"a", nullptr, kOnlyFrom, true},
        {"\xC3\xA9", "\xA9", kAnyOf, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(charSetTest(c.text, c.chars, c.mode), c.result)
            << (c.text ? c.text : "null") << " / " << (c.chars ? c.chars : "null") << " mode " << c.mode;
}

TEST(Positions, FoundAndAppended) {
    Table<int> positions;
    positions.append(99);
    // The result is the length of the text, 6, and not the number of hits. The hits 1, 3 and 4 go
    // after the 99 already in the table, which makes four entries.
    EXPECT_EQ(findCharPositions("a;b;;c", ';', positions), 6);
    ASSERT_EQ(positions.count, 4);
    EXPECT_EQ(positions[0], 99);
    EXPECT_EQ(positions[1], 1);
    EXPECT_EQ(positions[3], 4);
    Table<int> any;
    EXPECT_EQ(findCharPositions("a,b;c", ",;", any), 5);
    EXPECT_EQ(any.count, 2);
    EXPECT_EQ(findCharPositions("", ';', any), 0);
    // An empty character set gives 0 even though the text has three characters, so 0 does not
    // prove that the text was empty.
    EXPECT_EQ(findCharPositions("abc", "", any), 0);
}

// "a;;b;" has four fields: a, empty, b, empty. Without flags the empty ones are dropped and two
// remain; kSplitKeepEmpty keeps them as null handles, and kSplitEmptyText added to it turns those
// into "". A lone ";" likewise has two empty fields, so it gives nothing or two nulls.
TEST(Split, PiecesByFlags) {
    const Piece null;
    const struct {
        const char* text;
        int flags;
        std::vector<Piece> pieces;
    } cases[] = {
        {"a;;b;", 0, {"a", "b"}},
        {"a;;b;", kSplitKeepEmpty, {"a", null, "b", null}},
        {"a;;b;", kSplitKeepEmpty | kSplitEmptyText, {"a", "", "b", ""}},
        {";", 0, {}},
        {";", kSplitKeepEmpty, {null, null}},
        {"abc", 0, {"abc"}},
        {";lead", kSplitKeepEmpty, {null, "lead"}},
    };
    for (const auto& c : cases) {
        Table<RefString> pieces;
        // This entry must be gone afterwards: without kSplitAppend the table is emptied before the
        // pieces go in.
        pieces.append(RefString::fromCString("old"));
        EXPECT_EQ(splitText(c.text, ';', pieces, c.flags), static_cast<int>(c.pieces.size())) << c.text;
        EXPECT_EQ(piecesOf(pieces), c.pieces) << c.text << " flags " << c.flags;
    }
}

// Empty or null text, or an empty separator set, returns before the table is emptied. A caller
// that reuses a table therefore still finds the old pieces and has to look at the returned 0.
TEST(Split, EmptyTextLeavesTheTableAlone) {
    for (int flags : {0, 1, 2, 6, 7}) {
        Table<RefString> pieces;
        pieces.append(RefString::fromCString("old"));
        EXPECT_EQ(splitText("", ';', pieces, flags), 0);
        EXPECT_EQ(splitText(nullptr, ';', pieces, flags), 0);
        EXPECT_EQ(splitTextAtAny("a;b", "", pieces, flags), 0);
        EXPECT_EQ(piecesOf(pieces), std::vector<Piece>{"old"});
    }
}

// kSplitEmptyText works on the whole table and not just on the new pieces, so the null that was
// there before the call becomes "" as well. The result still counts only the two pieces added,
// although the table then holds four.
TEST(Split, AppendAndEmptyTextFlagsReachEarlierElements) {
    Table<RefString> pieces;
    pieces.append(RefString());
    pieces.append(RefString::fromCString("x"));
    EXPECT_EQ(splitText("y;", ';', pieces, kSplitAppend | kSplitKeepEmpty | kSplitEmptyText), 2);
    EXPECT_EQ(piecesOf(pieces), (std::vector<Piece>{"", "x", "y", ""}));
}

TEST(Split, AtAnyAndTokens) {
    Table<RefString> pieces;
    // Any character of the set separates, and the empty field between the two semicolons is
    // dropped.
    EXPECT_EQ(splitTextAtAny("a,b;;c", ",;", pieces, 0), 3);
    EXPECT_EQ(piecesOf(pieces), (std::vector<Piece>{"a", "b", "c"}));

    Table<StringToken> tokens;
    EXPECT_EQ(splitTextTokens("ab\t\tcde", '\t', tokens, kSplitKeepEmpty), 3);
    ASSERT_EQ(tokens.count, 3);
    EXPECT_STREQ(tokens[0].piece.c_str(), "ab");
    EXPECT_EQ(tokens[0].length, 2);
    EXPECT_TRUE(tokens[1].piece.isNull());
    // A kept empty field has length 0 along with its null piece, so the length can be used without
    // looking at the handle.
    EXPECT_EQ(tokens[1].length, 0);
    EXPECT_EQ(tokens[2].length, 3);
    EXPECT_EQ(splitTextTokens("x\t", '\t', tokens, kSplitKeepEmpty | kSplitEmptyText), 2);
    EXPECT_STREQ(tokens[1].piece.c_str(), "");
}

// The split is at the first separator, so "a=b=c" gives the value "b=c". A value is "" when the
// separator is there with nothing after it and null when there is no separator, so "k=" and "k"
// stay distinct. An empty key is null in both "=v" and "". A '\0' separator gives two nulls, even
// for text with a key.
TEST(KeyValues, SplitAt) {
    const Piece null;
    const struct {
        const char* text;
        char c;
        Piece key, value;
    } cases[] = {
        {"k=v", '=', "k", "v"},   {"k=", '=', "k", ""},     {"=v", '=', null, "v"},
        {"k", '=', "k", null},    {"a=b=c", '=', "a", "b=c"}, {"", '=', null, null},
        {nullptr, '=', null, null}, {"k=v", '\0', null, null},
    };
    for (const auto& c : cases) {
        KeyValue pair = KeyValue::splitAt(c.text, c.c);
        EXPECT_EQ(pieceOf(pair.key), c.key) << (c.text ? c.text : "null");
        EXPECT_EQ(pieceOf(pair.value), c.value) << (c.text ? c.text : "null");
    }
    // The position in the text decides, not the order in the set: ':' comes first in the text
    // although '=' is listed first.
    KeyValue any = KeyValue::splitAtAny("a:b=c", "=:");
    EXPECT_STREQ(any.key.c_str(), "a");
    EXPECT_STREQ(any.value.c_str(), "b=c");
    EXPECT_TRUE(KeyValue::splitAtAny("abc", "").key.isNull());
}

TEST(KeyValues, ListInTextOrder) {
    Table<KeyValue> pairs;
    EXPECT_EQ(parseKeyValueList("Version=1;Flags=3", pairs, ";", '=', 0), 2);
    ASSERT_EQ(pairs.count, 2);
    EXPECT_STREQ(pairs[0].key.c_str(), "Version");
    EXPECT_STREQ(pairs[0].value.c_str(), "1");
    EXPECT_STREQ(pairs[1].key.c_str(), "Flags");

    // Empty items between separators are dropped and not counted, so this adds two pairs to the
    // two already there. An item without '=' keeps its key and gets a null value.
    EXPECT_EQ(parseKeyValueList(";;a=1;;b;", pairs, ";", '=', kSplitAppend), 2);
    ASSERT_EQ(pairs.count, 4);
    EXPECT_STREQ(pairs[3].key.c_str(), "b");
    EXPECT_TRUE(pairs[3].value.isNull());

    EXPECT_EQ(parseKeyValueList("", pairs, ";", '=', 0), 0);
    EXPECT_EQ(pairs.count, 4);  // not even emptied
    // Without kSplitAppend a text that has items replaces the four old pairs.
    EXPECT_EQ(parseKeyValueList("only=one", pairs, ";", '=', 0), 1);
    EXPECT_EQ(pairs.count, 1);
}

TEST(KeyValues, MapLaterPairsWin) {
    StringMap<RefString> map;
    // The result counts parsed pairs, not distinct keys: A appears twice, so three pairs leave two
    // entries.
    EXPECT_EQ(parseKeyValueMap("A=1;B=2;A=3", map, ";", '=', 0), 3);
    ASSERT_NE(map.lookup("A"), nullptr);
    EXPECT_STREQ(map.lookup("A")->c_str(), "3");
    EXPECT_STREQ(map.lookup("B")->c_str(), "2");

    parseKeyValueMap("C=4;B", map, ";", '=', kSplitAppend);
    // With kSplitAppend, keys that the new text does not mention keep their values.
    EXPECT_STREQ(map.lookup("A")->c_str(), "3");
    ASSERT_NE(map.lookup("B"), nullptr);
    EXPECT_TRUE(map.lookup("B")->isNull());  // an item without value replaces with null

    parseKeyValueMap("=x;D=5", map, ";", '=', 0);  // emptied first; empty keys skipped
    EXPECT_EQ(map.count, 1u);
    EXPECT_STREQ(map.lookup("D")->c_str(), "5");
    parseKeyValueMap(nullptr, map, ";", '=', 0);
    // Null text returns before the map is emptied, so D is still there.
    EXPECT_EQ(map.count, 1u);
}

// Bit i is set when item i occurs in the list, whatever the order of the list. For
// "uninstall;repair;install" bits 0 and 2 are set, which gives 5. Empty items take no bit: in
// ";b;;A" b is item 0 and A is item 1, which gives 3 and not 10.
TEST(ListMatchMask, Cases) {
    const struct {
        const char* list;
        const char* items;
        char separator;
        uint64_t mask;
    } cases[] = {
        {"Install;Uninstall", "uninstall;repair;install", ';', 5},
        {"a;;b", ";b;;A", ';', 3},
        {"x", "y", ';', 0},
        {"", "a", ';', 0},
        {"a", nullptr, ';', 0},
        {"a", "a", '\0', 0},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", ';', 0},  // case folding is ASCII only
    };
    for (const auto& c : cases)
        EXPECT_EQ(listMatchMask(c.list, c.items, c.separator), c.mask) << (c.items ? c.items : "null");

    std::string items;
    // Builds 64 misses followed by one hit at index 64. The mask has 64 bits, so the index wraps
    // around, and a caller with more items than that cannot tell item 0 from item 64.
    for (int i = 0; i < 65; ++i) items += i == 64 ? "hit" : "miss;";
    EXPECT_EQ(listMatchMask("HIT", items.c_str(), ';'), 1u);  // item 64 uses bit 0
}

// The scan goes left to right and carries on after each match, so "aaa" with "aa" to "b" gives
// "ba". Pairs with an empty or null search text are skipped, since they could match anywhere,
// while a null replacement deletes the match.
TEST(ReplaceAll, Cases) {
    const struct {
        const char* text;
        std::vector<std::pair<const char*, const char*>> pairs;
        const char* expected;
    } cases[] = {
        {"aXbYc", {{"X", "12"}, {"Y", ""}}, "a12bc"},
        {"abc", {{"z", "1"}}, "abc"},
        {"[a][b]", {{"[", "<"}, {"]", ">"}}, "<a><b>"},
        {"aaa", {{"aa", "b"}}, "ba"},
        {"abc", {{"ab", "1"}, {"bc", "2"}}, "1c"},       // overlap: the earlier start wins
        {"abc", {{"a", "x"}, {"ab", "y"}}, "xbc"},       // same start: the earlier pair wins
        {"abc", {{"", "x"}, {nullptr, "y"}, {"b", nullptr}}, "ac"},
        {"%DIR%\\%DIR%", {{"%DIR%", "C:\\Program Files"}}, "C:\\Program Files\\C:\\Program Files"},
        {"", {{"a", "b"}}, ""},
    };
    for (const auto& c : cases) {
        Table<KeyValue> pairs;
        for (const auto& [search, replacement] : c.pairs) {
            KeyValue pair;
            pair.key.assign(search);
            pair.value.assign(replacement);
            pairs.append(pair);
        }
        RefString result = replaceAll(c.text, pairs);
        // Text that is not null gives a result that is not null, even when it is empty; only null
        // text gives null, as checked after the loop.
        ASSERT_FALSE(result.isNull()) << c.text;
        EXPECT_STREQ(result.c_str(), c.expected) << c.text;
    }
    Table<KeyValue> none;
    EXPECT_TRUE(replaceAll(nullptr, none).isNull());
}

// A '\0' opener means the start of the text and a '\0' closer its end. The closer is searched from
// the back, so "x[a]b]" gives "a]b". Text with neither delimiter is returned whole, but a closer
// before the opener fails, and so does a single quote that would have to serve as both. The size
// includes the terminator: with 4, "abcdef" is cut to "abc", and with 0 nothing can be written.
TEST(TextBetween, Cases) {
    const struct {
        const char* text;
        char open, close;
        int size;
        bool ok;
        const char* expected;
    } cases[] = {
        {"[abc]", '[', ']', 16, true, "abc"},
        {"abc", '[', ']', 16, true, "abc"},
        {"x[a]b]", '[', ']', 16, true, "a]b"},
        {"key=value", '\0', '=', 16, true, "key"},
        {"a=b=c", '=', '\0', 16, true, "b=c"},
        {"say 'hi' now", '\'', '\'', 16, true, "hi"},
        {"[abcdef]", '[', ']', 4, true, "abc"},
        {"[]", '[', ']', 16, true, ""},
        {"a]b[", '[', ']', 16, false, nullptr},
        {"only'one", '\'', '\'', 16, false, nullptr},
        {nullptr, '[', ']', 16, false, nullptr},
        {"[a]", '[', ']', 0, false, nullptr},
    };
    for (const auto& c : cases) {
        char buffer[16] = "untouched";
        EXPECT_EQ(textBetween(c.text, c.open, c.close, buffer, c.size), c.ok) << (c.text ? c.text : "null");
        // The buffer is compared only after success; what a failed call leaves in it is not pinned
        // down here.
        if (c.ok) {
            EXPECT_STREQ(buffer, c.expected);
        }
    }
    EXPECT_STREQ(textBetweenRef("[abc]", '[', ']').c_str(), "abc");
    // The handle version returns "" both for an empty match and for a failure, so callers who need
    // to tell them apart must use the buffer version.
    RefString nothing = textBetweenRef("[]", '[', ']');
    EXPECT_FALSE(nothing.isNull());
    EXPECT_STREQ(nothing.c_str(), "");
    EXPECT_STREQ(textBetweenRef(nullptr, '[', ']').c_str(), "");
    EXPECT_STREQ(textBetweenRef("a]b[", '[', ']').c_str(), "");
}

// Runs an in-place operation on a copy of `input`; returns {result, text}.
template <class Op>
std::pair<int, std::string> inPlace(const char* input, Op op) {
    // String literals must not be written to, hence the copy; the extra byte carries the
    // terminator.
    std::vector<char> buffer(input, input + std::strlen(input) + 1);
    int result = op(buffer.data());
    // The string is built up to the first terminator, so it shows the shortened text and not the
    // leftover bytes behind it.
    return {result, buffer.data()};
}

// The result counts both ends together: two leading spaces and one tab make 3. Blanks inside the
// text stay.
TEST(InPlace, TrimWhitespace) {
    const struct {
        const char* text;
        int removed;
        const char* expected;
    } cases[] = {
        {"  ab\t", 3, "ab"}, {"ab", 0, "ab"}, {" \r\n\v\f", 5, ""}, {"", 0, ""},
        {"a b", 0, "a b"},   {"\xA0x\xA0", 0, "\xA0x\xA0"},  // non-ASCII bytes are no blanks
    };
    for (const auto& c : cases) {
        auto [removed, text] = inPlace(c.text, [](char* t) { return trimWhitespace(t); });
        EXPECT_EQ(removed, c.removed) << c.text;
        EXPECT_EQ(text, c.expected);
    }
    EXPECT_EQ(trimWhitespace(nullptr), 0);
}

// n limits the removals, counted from the left, and -1 removes them all. A limit above the number
// of hits is no error: 5 removes the two that exist. Null text gives -1, where trimWhitespace
// gives 0.
TEST(InPlace, RemoveChar) {
    const struct {
        const char* text;
        char c;
        int n;
        int removed;
        const char* expected;
    } cases[] = {
        {"a;b;c", ';', 1, 1, "ab;c"}, {"a;b;c", ';', -1, 2, "abc"}, {"a;b;c", ';', 0, 0, "a;b;c"},
        {"a;b;c", ';', 5, 2, "abc"},  {"abc", 'x', -1, 0, "abc"},
    };
    for (const auto& c : cases) {
        auto [removed, text] = inPlace(c.text, [&](char* t) { return removeChar(t, c.c, c.n); });
        EXPECT_EQ(removed, c.removed) << c.text;
        EXPECT_EQ(text, c.expected);
    }
    EXPECT_EQ(removeChar(nullptr, ';', -1), -1);
}

// Each run of c or of characters from the set shrinks to a single c, so "\\/" becomes one
// backslash. With backwards set, only set characters directly before c are swallowed: three blanks
// before the first backslash and one before the second make 4. When c is '\0', any repeated
// character collapses, and characters from the set vanish completely: "aa--b" loses one a and both
// dashes, 3 in all.
TEST(InPlace, CollapseRuns) {
    const struct {
        const char* text;
        char c;
        const char* set;
        int backwards;
        int removed;
        const char* expected;
    } cases[] = {
        {"a;;;b;;", ';', nullptr, 0, 3, "a;b;"},
        {"C:\\\\/dir\\/x", '\\', "\\/", 0, 3, "C:\\dir\\x"},
        {"a  \t\\b \\", '\\', " \t\n\v\f\r", 1, 4, "a\\b\\"},
        {"  \\x", '\\', " ", 1, 2, "\\x"},
        {"aabbbc", '\0', nullptr, 0, 3, "abc"},
        {"aa--b", '\0', "-", 0, 3, "ab"},
        {"xyz", ';', nullptr, 0, 0, "xyz"},
        {"a;;", ';', nullptr, 1, 1, "a;"},
    };
    for (const auto& c : cases) {
        auto [removed, text] = inPlace(c.text, [&](char* t) { return collapseRuns(t, c.c, c.set, c.backwards); });
        EXPECT_EQ(removed, c.removed) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
    char empty[1] = {0};
    // Empty text gives -1, not 0; 0 is the answer for text that had nothing to collapse, such as
    // "xyz".
    EXPECT_EQ(collapseRuns(empty, ';', nullptr, 0), -1);
    EXPECT_EQ(collapseRuns(nullptr, ';', nullptr, 0), -1);
}

// An escape is dropped only before a character from the set, and the scan goes on after that
// character. In a\\\; the first two backslashes give one and the last pair gives ';', so two are
// handled and a\; remains. An escape at the very end has nothing to act on and stays.
TEST(InPlace, UnescapeChars) {
    const struct {
        const char* text;
        const char* set;
        int handled;
        const char* expected;
    } cases[] = {
        {"a\\;b", ";", 1, "a;b"},
        {"a\\\\b", "\\;", 1, "a\\b"},
        {"a\\\\\\;", "\\;", 2, "a\\;"},
        {"a\\xb", ";", 0, "a\\xb"},
        {"ab\\", "\\", 0, "ab\\"},
        {"\\\\", ";", 0, "\\\\"},  // the escape itself is not in the set
    };
    for (const auto& c : cases) {
        auto [handled, text] = inPlace(c.text, [&](char* t) { return unescapeChars(t, '\\', c.set); });
        EXPECT_EQ(handled, c.handled) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
    char text[] = "a";
    EXPECT_EQ(unescapeChars(text, '\\', nullptr), -1);
    EXPECT_EQ(unescapeChars(nullptr, '\\', ";"), -1);
}

TEST(Numbers, ParseIntStrict) {
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"-12", true, -12},        {"+7", true, 7},           {"0", true, 0},
        {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},  {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
        {" 5", false, 0},          {"5x", false, 0},          {"5 ", false, 0},
        {"", false, 0},            {"-", false, 0},           {"0x10", false, 0},
        {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        // A value that no row expects, so a refused parse that still wrote its output, even a 0,
        // is caught.
        int32_t out = 4242;
        EXPECT_EQ(parseIntStrict(out, c.text), c.ok) << (c.text ? c.text : "null");
        EXPECT_EQ(out, c.ok ? c.value : 4242) << (c.text ? c.text : "null");
    }
}

// Base 0 takes the base from the prefix, so "017" is octal 15 while "17" is decimal. Base 16
// accepts the 0x prefix but does not need it. "zz" in base 36 is 35 * 36 + 35 = 1295. Signs and
// leading blanks are refused, although strtoul would take both, and a wrapped "-1" would otherwise
// pass as a large value.
TEST(Numbers, ParseUIntStrict) {
    const struct {
        const char* text;
        int base;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"4294967295", 10, true, UINT32_MAX}, {"4294967296", 10, false, 0},
        {"0x1F", 0, true, 31},   {"017", 0, true, 15},    {"17", 0, true, 17},
        {"ff", 16, true, 255},   {"0xff", 16, true, 255}, {"zz", 36, true, 1295},
        {"101", 2, true, 5},     {"102", 2, false, 0},
        {"-1", 10, false, 0},    {"-1", 16, false, 0},    {"+1", 10, false, 0},
        {" 1", 16, false, 0},    {"\t1", 0, false, 0},    {"a", 10, false, 0},
        {"12", 37, false, 0},    {"12", -1, false, 0},    {"1", 1, false, 0},
        {"", 10, false, 0},      {nullptr, 10, false, 0}, {"0x", 0, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t out = 4242;
        EXPECT_EQ(parseUIntStrict(out, c.text, c.base), c.ok) << (c.text ? c.text : "null") << " base " << c.base;
        EXPECT_EQ(out, c.ok ? c.value : 4242u) << (c.text ? c.text : "null");
    }
}

// Leading blanks are skipped, but anything after the digits makes the whole result 0 instead of
// the number before it. Values out of range stop at the nearest limit. A caller cannot tell a real
// "0" from bad text and needs parseIntStrict for that.
TEST(Numbers, ParseIntLoose) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"  42", 42},  {"4 2", 0},     {"-17", -17},  {"+5", 5},   {"\t\n9", 9},
        {"12a", 0},    {"", 0},        {nullptr, 0},  {"-", 0},    {"42 ", 0},
        {"99999999999", INT32_MAX},    {"-99999999999", INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(parseIntLoose(c.text), c.value) << (c.text ? c.text : "null");
}

// The sign is written only in base 10; in base 16, -255 gives "FF". The size includes the
// terminator, so 12345 with size 3 gives "12", and size 1 leaves room for no digit at all. Bases 1
// and 17 give "". INT64_MIN is listed because its magnitude, 9223372036854775808, does not fit in
// int64_t.
TEST(Numbers, IntToText) {
    const struct {
        int64_t value;
        int base;
        int size;
        const char* expected;
    } cases[] = {
        {-255, 16, 16, "FF"},  {-255, 10, 16, "-255"}, {0, 10, 1, ""},     {0, 10, 16, "0"},
        {255, 2, 16, "11111111"}, {5, 17, 16, ""},    {5, 1, 16, ""},
        {-5, 10, 2, "5"},       // no room left for the sign
        {12345, 10, 3, "12"},   // cut to the leading digits
        {INT64_MIN, 10, 32, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        // Left uninitialized, so a refused base has to write a terminator as well, or the
        // comparison would read garbage.
        char buffer[32];
        int written = intToText(c.value, buffer, c.base, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.value << " base " << c.base << " size " << c.size;
        EXPECT_EQ(written, static_cast<int>(std::strlen(c.expected)));
    }
    char buffer[40];
    intToText32(INT32_MIN, buffer, 10, 16);
    EXPECT_STREQ(buffer, "-2147483648");
    // As a signed value this would be -1; sixteen F digits show that the full unsigned range is
    // kept.
    uintToText(UINT64_MAX, buffer, 16, sizeof buffer);
    EXPECT_STREQ(buffer, "FFFFFFFFFFFFFFFF");
}

}  // namespace
