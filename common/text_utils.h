// Text algorithms shared by every small list the installer reads: lists
// separated by ";", key=value option strings, "|" flags, tab-separated
// records. Texts are UTF-8 treated byte by byte; comparisons are by byte
// value unless stated as ASCII case-insensitive. Character classes are
// ASCII only: bytes 0x80 and above are never blanks, digits or letters.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/strings.h"

// A set of byte values: byte b is bit (b mod 32) of word b / 32.
class CharSet {
public:
    uint32_t words[8] = {};

    // The empty set.
    CharSet() noexcept = default;
    // The bytes from the smaller to the larger bound inclusive, the bounds
    // compared as signed 8-bit values: (128, 255) is the upper half and
    // (128, 127) every byte.
    CharSet(int a, int b) noexcept;

    // The set of the listed characters (empty for null).
    static CharSet of(const char* characters) noexcept;
    // 32..126 and 128..255 (no control characters, no DEL).
    static CharSet printable() noexcept;
    // " \t\n\r\v\f".
    static CharSet whitespace() noexcept;

    bool contains(unsigned char byte) const noexcept { return (words[byte >> 5] >> (byte & 31)) & 1u; }
    bool contains(char byte) const noexcept { return contains(static_cast<unsigned char>(byte)); }
    CharSet& add(unsigned char byte) noexcept {
        words[byte >> 5] |= 1u << (byte & 31);
        return *this;
    }
    CharSet& add(char byte) noexcept { return add(static_cast<unsigned char>(byte)); }
    CharSet& remove(unsigned char byte) noexcept {
        words[byte >> 5] &= ~(1u << (byte & 31));
        return *this;
    }
    CharSet& remove(char byte) noexcept { return remove(static_cast<unsigned char>(byte)); }
    CharSet& addAll(const char* characters) noexcept;
    // Union.
    CharSet& operator|=(const CharSet& other) noexcept;
    friend CharSet operator|(CharSet a, const CharSet& b) noexcept { return a |= b; }
    friend bool operator==(const CharSet& a, const CharSet& b) noexcept;
};

// Modes of charSetTest.
enum CharSetTestMode {
    kAnyOf = 0,     // the text holds at least one of the characters
    kAllOf = 1,     // the text holds every one of the characters
    kNoneOf = 2,    // the text holds none of the characters
    kOnlyFrom = 3,  // every byte of the text is one of the characters
};

// Answers by mode (see CharSetTestMode). A null or empty text or list is
// true for kNoneOf and kOnlyFrom and false otherwise; unknown modes false.
bool charSetTest(const char* text, const char* characters, int mode);

// Appends to `positions` the index of every occurrence of c (or of any of
// the characters); returns the text's length, 0 for a null or empty text
// (or list).
int findCharPositions(const char* text, char c, Table<int>& positions);
int findCharPositions(const char* text, const char* characters, Table<int>& positions);

// A key=value pair; both start null.
struct KeyValue {
    RefString key;
    RefString value;

    // Splits at the first c: key = the bytes before (null when c is the
    // first byte), value = the bytes after (empty, not null, when c is the
    // last byte). Without c the key is the whole text and the value null.
    // Both null for a null or empty text or c = NUL.
    static KeyValue splitAt(const char* text, char c);
    // The same at the first byte that is one of the characters.
    static KeyValue splitAtAny(const char* text, const char* characters);
};

// One piece of a split text and its length in bytes (0 for an empty piece).
struct StringToken {
    RefString piece;
    int32_t length = 0;
};

// Flags of the splitters.
enum SplitFlags {
    kSplitAppend = 1,      // append to the table (else it is emptied first)
    kSplitKeepEmpty = 2,   // keep empty pieces (as null handles)
    kSplitEmptyText = 4,   // with kSplitKeepEmpty: null or empty elements of
                           // the table become empty, non-null strings
};

// Splits at every separator. Returns the number of pieces added; 0 for a
// null or empty text (or separator list), and the table is then untouched.
int splitText(const char* text, char separator, Table<RefString>& pieces, int flags);
int splitTextAtAny(const char* text, const char* separators, Table<RefString>& pieces, int flags);
int splitTextTokens(const char* text, char separator, Table<StringToken>& tokens, int flags);

// Splits the text at every separator character, drops empty items and
// splits each at its first keyValueSeparator (KeyValue::splitAt). Pairs are
// appended in text order; without kSplitAppend the table is emptied first.
// A null or empty text changes nothing. Returns the pairs added.
int parseKeyValueList(const char* text, Table<KeyValue>& pairs, const char* separators, char keyValueSeparator,
                      int flags);

// The same into a map: without kSplitAppend the map is emptied and set up
// again with its stored initial count and load factor; then every pair with
// a non-empty key is stored, a later pair replacing the value of an earlier
// one (a null value included). A null or empty text changes nothing.
// Returns the pairs stored.
int parseKeyValueMap(const char* text, StringMap<RefString>& map, const char* separators, char keyValueSeparator,
                     int flags);

// Bit i is set when the i-th non-empty item of `items` equals, ignoring
// ASCII case, some non-empty item of `list` (item i uses bit i mod 64).
// 0 when either text is null or empty or the separator is NUL.
uint64_t listMatchMask(const char* list, const char* items, char separator);

// Replaces every occurrence of every search text (key) by its replacement
// (value) in one pass. Null for a null text; a copy when nothing matches.
// Empty search texts match nothing. Where matches overlap, the one that
// starts first wins, and at the same position the earlier pair.
RefString replaceAll(const char* text, const Table<KeyValue>& pairs);

// Copies the bytes after the first `open` and before the last `close` (a
// missing or NUL open means from the start, a missing or NUL close to the
// end), cut to size - 1 bytes and terminated. False for a null text or
// buffer, size <= 0, or a close before the open.
bool textBetween(const char* text, char open, char close, char* buffer, int size);
// The same as a new string; empty (not null) when nothing lies between.
RefString textBetweenRef(const char* text, char open, char close);

// Removes leading and trailing blanks and bytes 9..13 in place; returns the
// number removed (0 for null).
int trimWhitespace(char* text);

// Removes the first n occurrences of c in place (all when n is negative);
// returns the number removed, -1 for a null text.
int removeChar(char* text, char c, int n);

// Collapses runs in place: after each byte c (scanning forwards, or
// backwards with backwards = 1) the bytes that follow it in the scanning
// direction are removed while they are in `set` (or, without a set, equal
// to c). With c = NUL every byte followed by the same byte absorbs the
// following bytes that equal it or are in the set. Returns the number of
// bytes removed, -1 for a null or empty text.
int collapseRuns(char* text, char c, const char* set, int backwards);

// In place: an escape byte before a byte of `set` is removed (the byte
// after it stays, so a doubled escape leaves one when the escape is in the
// set); any other escape stays. Returns the escapes handled, -1 when the
// text or the set is null.
int unescapeChars(char* text, char escape, const char* set);

// A whole decimal number in 32-bit range (optional sign, no blanks, nothing
// after it). False leaves `out` unchanged.
bool parseIntStrict(int32_t& out, const char* text);

// A whole unsigned number in 32-bit range in the given base (2..36, or 0:
// "0x" selects hexadecimal and a leading 0 octal). The first byte must be a
// digit (or, above base 10, a letter): no sign, no blank. False leaves `out`
// unchanged.
bool parseUIntStrict(uint32_t& out, const char* text, int base);

// Skips leading blanks and bytes 9..13, takes an optional sign and reads
// decimal digits to the end of the text; any other byte after the sign
// makes the result 0, as does a null text. Values beyond 32 bits are
// clamped to the 32-bit range.
int32_t parseIntLoose(const char* text);

// Writes a value in base 2..16 (digits "0123456789ABCDEF") into
// buffer[size], at most size - 1 characters (the leading digits when
// longer); a minus sign only in base 10 and only when room remains. An
// invalid base writes an empty text. Returns the characters written.
int intToText(int64_t value, char* buffer, int base, int size);
int intToText32(int32_t value, char* buffer, int base, int size);
int uintToText(uint64_t value, char* buffer, int base, int size);
