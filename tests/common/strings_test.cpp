/*
 * Checks conversion between UTF-8 and UTF-16, the shared string RefString, the two-form
 * DualString, bounded copying, and helpers for module paths, files and environment variables.
 * Bytes that are not valid UTF-8 travel through UTF-16 as escape pairs and come back as the same
 * bytes; the round-trip tests rest on this. toUtf16 and toUtf8 first measure with a null buffer,
 * then convert, and check the two results against each other. Several tests prefill buffers with a
 * marker value, so that a missing write or one past the expected end shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/strings.h"

namespace {

using Units = std::vector<uint16_t>;

// A fatal ASSERT cannot be used in a function that returns a value, so a mismatch is recorded with
// EXPECT and the conversion goes on. The input ends at the first NUL, because only c_str() is
// passed.
Units toUtf16(const std::string& bytes) {
    int needed = utf8ToUtf16(bytes.c_str(), nullptr, 0);
    // The measured length excludes the terminator, hence the extra place. The filler makes a
    // terminator that was not written fail the check below.
    std::vector<WideChar> buffer(static_cast<size_t>(needed) + 1, 0x7777);
    EXPECT_EQ(utf8ToUtf16(bytes.c_str(), buffer.data(), needed + 1), needed);
    EXPECT_EQ(buffer[static_cast<size_t>(needed)], 0);
    return Units(buffer.begin(), buffer.begin() + needed);
}

std::string toUtf8(const Units& units) {
    std::vector<WideChar> source(units.begin(), units.end());
    // utf16ToUtf8 is given no source length, so the copy must carry its own terminator.
    source.push_back(0);
    int needed = utf16ToUtf8(source.data(), nullptr, 0);
    std::string buffer(static_cast<size_t>(needed) + 1, '\x77');
    EXPECT_EQ(utf16ToUtf8(source.data(), buffer.data(), needed + 1), needed);
    EXPECT_EQ(buffer[static_cast<size_t>(needed)], 0);
    // Cuts off the terminator, so that callers compare text alone.
    buffer.resize(static_cast<size_t>(needed));
    return buffer;
}

// The name becomes part of the generated test name, so it must be unique in the list and use only
// characters valid in an identifier.
struct ConversionCase {
    const char* name;
    std::string bytes;
    Units units;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of
// dumping the struct.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// The expected units follow one escape rule: an invalid byte b becomes the pair 0xDBC0, 0xDC00 +
// b. For 0xFF that is 0xDBC0, 0xDCFF, which as an ordinary pair would be U+1000FF.
class Utf8ToUtf16 : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Utf8ToUtf16, ConvertsAndComesBackUnchanged) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(toUtf16(c.bytes), c.units);
    EXPECT_EQ(toUtf8(c.units), c.bytes);
}

// Invalid sequences are escaped byte by byte, and decoding resumes at the next byte: in "\xE2\x82"
// "A" two bytes are escaped and the A survives. EscapeRangeIsEscaped is well-formed UTF-8 for
// U+100041, but its plain pair 0xDBC0, 0xDC41 would look like an escape, so its four bytes are
// escaped instead. An encoded surrogate is not escaped; it becomes the single unit 0xDC00.
// BeyondUnicode would be 0x110000, one past the largest code point.
INSTANTIATE_TEST_SUITE_P(
    Edges, Utf8ToUtf16,
    ::testing::Values(
        ConversionCase{"Ascii", "abc", {0x61, 0x62, 0x63}},
        ConversionCase{"TwoByte", "\xC3\xA9", {0xE9}},
        ConversionCase{"StrayFF", "A\xFF" "B", {0x41, 0xDBC0, 0xDCFF, 0x42}},
        ConversionCase{"Overlong", "\xC0\x80", {0xDBC0, 0xDCC0, 0xDBC0, 0xDC80}},
        ConversionCase{"OverlongThreeByte", "\xE0\x80\xAF", {0xDBC0, 0xDCE0, 0xDBC0, 0xDC80, 0xDBC0, 0xDCAF}},
        ConversionCase{"EscapeRangeIsEscaped",
                       "\xF4\x80\x81\x81",
                       {0xDBC0, 0xDCF4, 0xDBC0, 0xDC80, 0xDBC0, 0xDC81, 0xDBC0, 0xDC81}},
        ConversionCase{"CutShortByAscii", "\xE2\x82" "A", {0xDBC0, 0xDCE2, 0xDBC0, 0xDC82, 0x41}},
        ConversionCase{"CutShortByEnd", "x\xC3", {0x78, 0xDBC0, 0xDCC3}},
        ConversionCase{"StrayContinuation", "\x80", {0xDBC0, 0xDC80}},
        ConversionCase{"Emoji", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        ConversionCase{"LargestCodePoint", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        ConversionCase{"BeyondUnicode", "\xF4\x90\x80\x80", {0xDBC0, 0xDCF4, 0xDBC0, 0xDC90, 0xDBC0, 0xDC80, 0xDBC0, 0xDC80}},
        ConversionCase{"EncodedSurrogate", "\xED\xB0\x80", {0xDC00}},
        ConversionCase{"FiveByteForm",
                       "\xF8\x88\x80\x80\x80",
                       {0xDBC0, 0xDCF8, 0xDBC0, 0xDC88, 0xDBC0, 0xDC80, 0xDBC0, 0xDC80, 0xDBC0, 0xDC80}},
        ConversionCase{"LeadFEAlone", "\xFE" "a", {0xDBC0, 0xDCFE, 0x61}},
        ConversionCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// A surrogate without its partner is written as a three-byte sequence and takes no neighbour with
// it: after 0xD800 the 0x41 still comes out as "A". The pair 0xDBC0, 0xDCFF is an escape and
// shrinks to one byte.
TEST(Utf16ToUtf8, LoneSurrogatesAreTakenAlone) {
    struct Case {
        Units units;
        std::string bytes;
    };
    const Case cases[] = {
        {{0xDC00}, "\xED\xB0\x80"},
        {{0xDC00, 0xDC01}, "\xED\xB0\x80\xED\xB0\x81"},
        {{0xD800}, "\xED\xA0\x80"},
        {{0xD800, 0x41}, "\xED\xA0\x80" "A"},
        {{0xDBC0, 0xDCFF}, "\xFF"},
        {{0x20AC}, "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) EXPECT_EQ(toUtf8(c.units), c.bytes);
}

TEST(Utf8ToUtf16, AnyByteSequenceSurvivesTheRoundTrip) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(12345);
    // Zero is left out because toUtf16 would take it as the end of the text.
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 24);
    for (int i = 0; i < 3000; ++i) {
        std::string bytes;
        int n = length(random);
        for (int j = 0; j < n; ++j) {
            // Bias towards lead and continuation bytes to reach the edges.
            int b = byte(random);
            // Every third value is folded into 0x80 to 0xBF: 0xC3 is 195, divisible by 3, and
            // becomes 0x83. The result is still not zero.
            bytes.push_back(static_cast<char>(b % 3 == 0 ? 0x80 | (b & 0x3F) : b));
        }
        ASSERT_EQ(toUtf8(toUtf16(bytes)), bytes);
    }
}

// The count includes the place for a terminator, the result does not. A zero count with a real
// buffer returns 0 and writes nothing; it is the null buffer in toUtf16 that asks for the length.
TEST(Utf8ToUtf16, RoomRules) {
    WideChar out[8];
    struct Case {
        const char* input;
        int count;
        int result;
        Units written;  // the units, then the terminator when one fits
    };
    const Case cases[] = {
        {"abc", 3, 3, {0x61, 0x62, 0x63}},
        {"abc", 4, 3, {0x61, 0x62, 0x63, 0}},
        {"\xF0\x9F\x98\x80", 2, 0, {0}},       // a pair needs room for a terminator too
        {"\xF0\x9F\x98\x80", 3, 2, {0xD83D, 0xDE00, 0}},
        {"a\xFF", 3, 1, {0x61, 0}},            // the escaped pair does not fit
        {"\xC3\xA9", 1, 1, {0xE9}},            // a single unit fills the last place
        {"abc", 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(out), std::end(out), WideChar(0x7777));
        EXPECT_EQ(utf8ToUtf16(c.input, out, c.count), c.result) << c.input << " into " << c.count;
        for (size_t i = 0; i < c.written.size(); ++i) EXPECT_EQ(out[i], c.written[i]) << c.input << " unit " << i;
        // The place after the expected units must still hold the filler, which shows that nothing
        // was written beyond them.
        EXPECT_EQ(out[c.written.size()], 0x7777) << c.input;
    }
}

// Here a multi-byte sequence may fill the buffer to the last byte, unlike a surrogate pair in the
// other direction: 0xE9 fits in 2 bytes without a terminator. A sequence that does not fit is left
// out whole, so "a" and 0x20AC in 3 bytes give only "a" and a terminator.
TEST(Utf16ToUtf8, RoomRules) {
    char out[8];
    struct Case {
        Units input;
        int size;
        int result;
        std::string written;  // including a terminator when one fits
    };
    const Case cases[] = {
        {{0x61, 0x62}, 2, 2, "ab"},
        {{0x61, 0x62}, 3, 2, std::string("ab\0", 3)},
        {{0xE9}, 2, 2, "\xC3\xA9"},
        {{0xE9}, 1, 0, std::string("\0", 1)},
        {{0x61, 0x20AC}, 3, 1, std::string("a\0", 2)},
        {{0xDBC0, 0xDC80}, 1, 1, "\x80"},
    };
    for (const Case& c : cases) {
        std::memset(out, 'z', sizeof out);
        std::vector<WideChar> source(c.input.begin(), c.input.end());
        source.push_back(0);
        EXPECT_EQ(utf16ToUtf8(source.data(), out, c.size), c.result);
        // The length is passed explicitly because the expected bytes may include the terminator.
        EXPECT_EQ(std::string(out, c.written.size()), c.written);
        EXPECT_EQ(out[c.written.size()], 'z');
    }
}

// Measures only the first sequence. Zero covers null and empty text as well as a sequence cut
// short, a stray continuation byte and a five-byte lead, so a caller stepping by the result must
// handle 0 or it will stand still.
TEST(Utf8SequenceLength, Cases) {
    struct Case {
        const char* text;
        int length;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"A", 1},
        {"\xC3\xA9", 2},
        {"\xC3", 0},
        {"\xE2\x82\xAC", 3},
        {"\xE2\x82" "A", 0},
        {"\xF0\x9F\x98\x80", 4},
        {"\xF8\x80\x80\x80\x80", 0},
        {"\x80", 0},
        {"\xC0\x80", 2},  // overlong forms are not this function's business
    };
    for (const Case& c : cases) EXPECT_EQ(utf8SequenceLength(c.text), c.length) << (c.text ? c.text : "null");
}

TEST(RefString, NullIsDistinctFromEmpty) {
    RefString s;
    // A length of zero gives null even though the source has text; an empty, non-null string comes
    // from fromCString("").
    s.assign("abc", 0);
    EXPECT_TRUE(s.isNull());
    s.assign(nullptr, 5);
    EXPECT_TRUE(s.isNull());
    RefString empty = RefString::fromCString("");
    EXPECT_FALSE(empty.isNull());
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(RefString::fromCString(nullptr).isNull());
    RefString text = RefString::fromCString("x");
    text.assign(nullptr);
    EXPECT_TRUE(text.isNull());
}

// The length is an upper limit: the first source ends at its inner NUL after two characters, the
// second is cut at three.
TEST(RefString, AssignWithLengthStopsAtNul) {
    RefString s;
    s.assign("ab\0cd", 5);
    EXPECT_STREQ(s.c_str(), "ab");
    s.assign("abcdef", 3);
    EXPECT_STREQ(s.c_str(), "abc");
}

TEST(RefString, WritingASharedStringCopiesItFirst) {
    RefString a = RefString::fromCString("hello");
    RefString b = a;
    EXPECT_EQ(a.block(), b.block());
    EXPECT_EQ(a.useCount(), 2);

    // The append gives b a block of its own, so a is the sole user again and its count falls from
    // 2 to 1.
    b.append(" world");
    EXPECT_STREQ(a.c_str(), "hello");
    EXPECT_STREQ(b.c_str(), "hello world");
    EXPECT_EQ(a.useCount(), 1);

    RefString c = a;
    c.assign("other");
    EXPECT_STREQ(a.c_str(), "hello");

    RefString d = a;
    ASSERT_TRUE(d.reserve(3, true));
    EXPECT_STREQ(d.c_str(), "hel");  // kept contents are cut and terminated
    EXPECT_STREQ(a.c_str(), "hello");
    // The reserve above already separated d from a, so this direct write cannot reach the text of
    // a.
    d.buffer()[1] = 'E';
    EXPECT_STREQ(a.c_str(), "hello");
}

TEST(RefString, OwnTextAsSource) {
    RefString s = RefString::fromCString("abcdef");
    const RefString::Data* block = s.block();
    s.assign(s.c_str());  // the same pointer: nothing happens
    EXPECT_EQ(s.block(), block);
    EXPECT_STREQ(s.c_str(), "abcdef");
    // The source lies inside the string's own block, so it must be read before that block is
    // overwritten or released.
    s.assign(s.c_str() + 2);
    EXPECT_STREQ(s.c_str(), "cdef");
    // Six doublings turn 4 characters into 4 * 64 = 256.
    for (int i = 0; i < 6; ++i) s.append(s.c_str());  // the buffer moves while it is read
    EXPECT_EQ(s.length(), 4u * 64u);
    EXPECT_EQ(std::string(s.c_str()).substr(0, 8), "cdefcdef");
    // The text repeats "cdef", and 250 % 4 is 2, so the three characters start at 'e' and wrap
    // into the next repeat.
    s.assign(s.c_str() + 250, 3);
    EXPECT_STREQ(s.c_str(), "efc");
}

TEST(RefString, Concatenation) {
    EXPECT_STREQ(RefString::concat(nullptr, "x").c_str(), "x");
    EXPECT_STREQ(RefString::concat("a", "b").c_str(), "ab");
    EXPECT_STREQ(RefString::concat("a", nullptr, "c").c_str(), "ac");
    EXPECT_TRUE(RefString::concat(nullptr, nullptr).isNull());

    RefString a = RefString::fromCString("a");
    RefString b = RefString::fromCString("b");
    RefString none;
    RefString ab = RefString::concatRefs(a, b);
    EXPECT_STREQ(ab.c_str(), "ab");
    EXPECT_STREQ(a.c_str(), "a");
    // The two sides are not treated alike: with a null second operand the result shares the block
    // of the first, while with a null first operand the second is copied into a new block.
    RefString shared = RefString::concatRefs(a, none);
    EXPECT_EQ(shared.block(), a.block());
    RefString copied = RefString::concatRefs(none, b);
    EXPECT_STREQ(copied.c_str(), "b");
    EXPECT_NE(copied.block(), b.block());
}

TEST(RefString, MoveAssign) {
    RefString target = RefString::fromCString("old");
    RefString source = RefString::fromCString("new");
    // The target takes over the source's block, and the source is left null.
    RefString::moveAssign(target, source);
    EXPECT_STREQ(target.c_str(), "new");
    EXPECT_TRUE(source.isNull());

    // Both names hold one block here. The call leaves the source non-null, so two uses remain
    // counted.
    RefString other = target;
    RefString::moveAssign(target, other);  // same block: nothing changes
    EXPECT_EQ(target.useCount(), 2);
    EXPECT_FALSE(other.isNull());
}

TEST(RefString, ArraysStartNullAndReleaseTheirElements) {
    RefString keep = RefString::fromCString("kept");
    auto* array = new RefString[3];
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(array[i].isNull());
    array[0] = keep;
    array[1] = RefString::fromCString("owned");
    EXPECT_EQ(keep.useCount(), 2);
    // delete[] runs the destructor of each element, which gives back the use that array[0] held on
    // the block of keep.
    delete[] array;
    EXPECT_EQ(keep.useCount(), 1);
}

// Both the size and the result count the terminator: "hello" into 3 bytes stores "he" and returns
// 3. With size 0 there is no room even for a terminator, so the buffer is left alone.
TEST(CopyBounded, Cases) {
    struct Case {
        const char* source;
        int size;
        int result;
        const char* stored;
    };
    const Case cases[] = {
        {"hello", 6, 6, "hello"},
        {"hello", 3, 3, "he"},
        {"hello", 1, 1, ""},
        {"", 4, 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[8];
        EXPECT_EQ(copyBounded(buffer, c.source, c.size), c.result);
        EXPECT_STREQ(buffer, c.stored);
    }
    char untouched[2] = {'q', 0};
    EXPECT_EQ(copyBounded(untouched, "x", 0), 0);
    EXPECT_EQ(untouched[0], 'q');
}

TEST(DualString, MakesTheOtherFormOnce) {
    DualString narrow = DualString::fromNarrow("caf\xC3\xA9");
    const WideChar* wide = narrow.wide();
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"caf\u00E9");
    // The same pointer on the second call shows that the converted form is kept, not made again.
    EXPECT_EQ(narrow.wide(), wide);
    // wideLength counts the terminator: four characters and one more. The emoji below takes two
    // units, so with '!' and the terminator it gives 4.
    EXPECT_EQ(narrow.wideLength(), 5);

    DualString fromWide = DualString::fromWide(u"\xD83D\xDE00!");
    EXPECT_EQ(fromWide.wideLength(), 4);
    EXPECT_STREQ(fromWide.narrow(), "\xF0\x9F\x98\x80!");
    EXPECT_STREQ(fromWide.toRefString().c_str(), "\xF0\x9F\x98\x80!");

    RefString text = RefString::fromCString("x");
    DualString borrowed = DualString::fromRefString(text);
    // The narrow form is the RefString's own buffer, not a copy.
    EXPECT_EQ(borrowed.narrow(), text.c_str());
    EXPECT_EQ(borrowed.wideLength(), 2);
}

TEST(DualString, WithoutTextEverythingIsEmpty) {
    DualString none = DualString::fromNarrow(nullptr);
    EXPECT_EQ(none.wide(), nullptr);
    EXPECT_EQ(none.narrow(), nullptr);
    EXPECT_EQ(none.wideLength(), 0);
    EXPECT_TRUE(none.toRefString().isNull());
    WideChar wide[3] = {1, 2, 3};
    // With no text the copy calls do not even write a terminator, so a caller must set the buffer
    // beforehand if it reads it afterwards.
    none.copyWide(wide, 3);
    EXPECT_EQ(wide[0], 1);
    char narrow[3] = {'a', 'b', 0};
    none.copyNarrow(narrow, 3);
    EXPECT_STREQ(narrow, "ab");
    RefString nullText;
    DualString noRef = DualString::fromRefString(nullText);
    EXPECT_EQ(noRef.wide(), nullptr);
}

// Copying a form that is already there pads the rest of the buffer with zeros. Converting straight
// into the buffer writes one terminator and no padding, so the fourth unit in the third part still
// holds the 9.
TEST(DualString, CopiesIntoCallerBuffers) {
    WideChar wide[5];
    std::fill(std::begin(wide), std::end(wide), WideChar(9));
    DualString::fromWide(u"ab").copyWide(wide, 5);  // padded like wcsncpy
    EXPECT_EQ(std::u16string(wide, 5), std::u16string(u"ab\0\0\0", 5));

    std::fill(std::begin(wide), std::end(wide), WideChar(9));
    DualString::fromWide(u"abcdefg").copyWide(wide, 3);  // no terminator when full
    EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"abc\x0009", 4));

    std::fill(std::begin(wide), std::end(wide), WideChar(9));
    DualString::fromNarrow("h\xC3\xA9").copyWide(wide, 5);  // converted straight in
    EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"h\u00E9\0\x0009", 4));

    char narrow[6];
    std::memset(narrow, 'z', sizeof narrow);
    DualString::fromNarrow("ab").copyNarrow(narrow, 4);
    EXPECT_EQ(std::string(narrow, 5), std::string("ab\0\0z", 5));
    std::memset(narrow, 'z', sizeof narrow);
    DualString::fromWide(u"\u00E9x").copyNarrow(narrow, 6);
    EXPECT_STREQ(narrow, "\xC3\xA9x");
}

TEST(SystemBridges, ModulePaths) {
    char path[4096];
    ASSERT_TRUE(moduleFileName(path, sizeof path));
    std::string file = path;
    EXPECT_EQ(file.front(), '/');
    EXPECT_EQ(access(path, X_OK), 0) << file;
    // The last path component must match the name glibc recorded from the program's invocation.
    EXPECT_EQ(file.substr(file.rfind('/') + 1), program_invocation_short_name);

    char directory[4096];
    ASSERT_TRUE(moduleDirectory(directory, sizeof directory));
    std::string dir = directory;
    EXPECT_EQ(dir.back(), '/');
    // rfind with position 0 tests for a prefix. Together with the next check, which finds no
    // further slash, it shows that the directory directly contains the file.
    EXPECT_EQ(file.rfind(dir, 0), 0u);
    EXPECT_EQ(file.find('/', dir.size()), std::string::npos);

    char small[5];
    // A path that is too long is cut to 4 characters and a terminator, and the call still returns
    // true, so success does not mean the path is complete.
    EXPECT_TRUE(moduleFileName(small, sizeof small));
    EXPECT_EQ(std::string(small), file.substr(0, 4));
}

TEST(SystemBridges, OpenFileWithUtf8Name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/strings_test_XXXXXX";
    // mkdtemp replaces the trailing X characters in place, so it needs writable memory, and dir
    // stays valid only while pattern is unchanged.
    char* dir = pattern.data();
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string name = std::string(dir) + "/f\xC3\xBCr \xE2\x82\xAC.txt";
    FILE* out = openFileUtf8(name.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("data", out);
    std::fclose(out);
    FILE* in = openFileUtf8(name.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    // At most 7 bytes are read into a zeroed buffer of 8, so the text is terminated for the
    // comparison below.
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer - 1, in), 4u);
    std::fclose(in);
    EXPECT_STREQ(buffer, "data");
    EXPECT_EQ(openFileUtf8((std::string(dir) + "/missing").c_str(), "rb"), nullptr);
    // The file goes first because rmdir only removes an empty directory.
    std::remove(name.c_str());
    rmdir(dir);
}

TEST(SystemBridges, EnvironmentVariables) {
    const char* name = "NORDA_STRINGS_TEST_VARIABLE";
    EXPECT_EQ(setEnvironmentVariable(name, "v\xC3\xA9"), 0);
    ASSERT_NE(std::getenv(name), nullptr);
    EXPECT_STREQ(std::getenv(name), "v\xC3\xA9");
    // A null value removes the variable. Null and empty names are refused with -1, while for a
    // name containing '=' only a non-zero result is required.
    EXPECT_EQ(setEnvironmentVariable(name, nullptr), 0);
    EXPECT_EQ(std::getenv(name), nullptr);
    EXPECT_EQ(setEnvironmentVariable(nullptr, "x"), -1);
    EXPECT_EQ(setEnvironmentVariable("", "x"), -1);
    EXPECT_NE(setEnvironmentVariable("A=B", "x"), 0);
}

}  // namespace
