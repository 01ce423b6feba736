/*
 * Byte-wise text routines that split, match, replace, edit in place and convert numbers. Splitting
 * has two stages: findCharPositions records ascending separator indexes and returns the text
 * length, then splitCore cuts the pieces between them. The key-value parsers and listMatchMask
 * build on those splitters, and character lists are turned into CharSet bit maps before texts are
 * scanned against them. The in-place editors produce a result no longer than the input, so they
 * need no second buffer. Apart from two constant character sets built on first use, no state
 * survives a call.
 */
#include "common/text_utils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/string_builder.h"

namespace {

// Tables of positions made here grow in steps of 32.
constexpr int32_t kPositionStep = 32;

// Bytes 9..13 are tab, line feed, vertical tab, form feed and carriage return. The unsigned
// parameter keeps bytes from 0x80 up out of the range tests, and the current locale has no
// influence.
bool isBlankOrControl(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
unsigned char asciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Neither pointer may be null. The mismatch test comes before the end test, so a shorter text ends
// the loop when its NUL meets a different byte and neither pointer passes its terminator.
bool equalsIgnoreCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = asciiLower(static_cast<unsigned char>(*a));
        unsigned char y = asciiLower(static_cast<unsigned char>(*b));
        if (x != y) return false;
        if (!x) return true;
    }
}

// The piece [start, end) of the text: null when empty.
RefString pieceOf(const char* text, int start, int end) {
    RefString piece;
    if (end > start) piece.assign(text + start, static_cast<size_t>(end - start));
    return piece;
}

// Prepares the table for k separators (k + 1 pieces at most) as the split
// flags ask.
template <class T>
void prepareTable(Table<T>& table, int k, int flags) {
    if (flags & kSplitAppend) {
        // Growing asks for room after the existing elements: with 30 elements and 5 separators the
        // new size is 36. The count is then put back to 30 so that new pieces follow the old ones.
        if (table.capacity - table.count < k) {
            int32_t keep = table.count;
            table.resize(keep + k + 1, true);
            table.count = keep;
        }
    } else {
        // The count is zeroed again after the resize, so appending starts at index 0 whatever
        // count the resize leaves.
        table.count = 0;
        table.resize(k + 1, true);
        table.count = 0;
    }
}

void storePiece(Table<RefString>& table, const char* text, int start, int end) {
    table.append(pieceOf(text, start, end));
}

// The overloads on the table's element type let one splitCore fill both kinds of table. The length
// comes from the positions, so an empty piece has a null handle and length 0.
void storePiece(Table<StringToken>& table, const char* text, int start, int end) {
    StringToken token;
    token.piece = pieceOf(text, start, end);
    token.length = end - start;
    table.append(std::move(token));
}

RefString& pieceRef(RefString& element) { return element; }
RefString& pieceRef(StringToken& element) { return element.piece; }

// The split core over ascending separator positions.
template <class T>
int splitCore(const char* text, int length, const Table<int>& positions, Table<T>& out, int flags) {
    const int k = positions.count;
    prepareTable(out, k, flags);
    const bool keepEmpty = flags & kSplitKeepEmpty;
    int added = 0;
    int start = 0;
    // The loop includes i == k because k separators bound k + 1 pieces, the last one closed by the
    // end of the text. For "a;;b" the positions are 1 and 2 and the length is 4, giving [0,1),
    // [2,2) and [3,4): two pieces, or three with kSplitKeepEmpty.
    for (int i = 0; i <= k; ++i) {
        int end = i < k ? positions[i] : length;
        if (end - start > 0 || keepEmpty) {
            storePiece(out, text, start, end);
            ++added;
        }
        start = end + 1;
    }
    if (keepEmpty && (flags & kSplitEmptyText)) {
        // This pass walks the whole table, not just the new pieces, so with kSplitAppend it also
        // changes null or empty elements that were there before the call.
        for (int32_t i = 0; i < out.count; ++i) {
            RefString& piece = pieceRef(out[i]);
            if (piece.empty()) piece.assign("");
        }
    }
    return added;
}

}  // namespace

// ---------------------------------------------------------------------------
// CharSet

CharSet::CharSet(int a, int b) noexcept {
    // The casts change what a range crossing 127 means: (100, 200) becomes -56..100, which is
    // bytes 200..255 and 0..100. Give such a range as two sets joined by |.
    int low = static_cast<int8_t>(a);
    int high = static_cast<int8_t>(b);
    if (low > high) std::swap(low, high);
    for (int v = low; v <= high; ++v) add(static_cast<unsigned char>(v));
}

CharSet CharSet::of(const char* characters) noexcept {
    CharSet set;
    set.addAll(characters);
    return set;
}

// The terminating NUL ends the list, so byte 0 cannot be added this way. A null list adds nothing,
// which collapseRuns relies on when it has no set.
CharSet& CharSet::addAll(const char* characters) noexcept {
    if (characters) {
        for (const char* p = characters; *p; ++p) add(*p);
    }
    return *this;
}

CharSet CharSet::printable() noexcept {
    // Two ranges are needed because the bounds are compared as signed bytes: CharSet(32, 255)
    // would be -1..32, that is byte 255 and bytes 0..32. The static is built once, and callers get
    // a copy they may change.
    static const CharSet kPrintable = CharSet(32, 126) | CharSet(128, 255);
    return kPrintable;
}

CharSet CharSet::whitespace() noexcept {
    static const CharSet kWhitespace = CharSet::of(" \t\n\r\v\f");
    return kWhitespace;
}

CharSet& CharSet::operator|=(const CharSet& other) noexcept {
    for (int i = 0; i < 8; ++i) words[i] |= other.words[i];
    return *this;
}

bool operator==(const CharSet& a, const CharSet& b) noexcept {
    return std::memcmp(a.words, b.words, sizeof a.words) == 0;
}

bool charSetTest(const char* text, const char* characters, int mode) {
    // The empty cases are settled before the masks, which would answer some of them differently:
    // an empty list would satisfy kAllOf, and a non-empty text with an empty list would fail
    // kOnlyFrom.
    if (!text || !*text || !characters || !*characters) return mode == kNoneOf || mode == kOnlyFrom;
    // With both sides reduced to 256-bit sets, order and repetition stop mattering and each mode
    // is a few word operations. Text "abca" with characters "ab" passes kAllOf but fails
    // kOnlyFrom, because c is left over.
    CharSet listed = CharSet::of(characters);
    CharSet present = CharSet::of(text);
    switch (mode) {
        case kAnyOf:
            for (int i = 0; i < 8; ++i)
                if (listed.words[i] & present.words[i]) return true;
            return false;
        case kAllOf:
            for (int i = 0; i < 8; ++i)
                if ((listed.words[i] & present.words[i]) != listed.words[i]) return false;
            return true;
        case kNoneOf:
            for (int i = 0; i < 8; ++i)
                if (listed.words[i] & present.words[i]) return false;
            return true;
        case kOnlyFrom:
            for (int i = 0; i < 8; ++i)
                if ((present.words[i] & ~listed.words[i]) != 0) return false;
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------
// Positions and splitting

int findCharPositions(const char* text, char c, Table<int>& positions) {
    // Positions are appended without clearing the table, so the splitters pass a fresh one. The
    // scan runs left to right, which gives the ascending order splitCore needs, and its final
    // index doubles as the text length.
    if (!text || !*text) return 0;
    int i = 0;
    for (; text[i]; ++i) {
        if (text[i] == c) positions.append(i);
    }
    return i;
}

int findCharPositions(const char* text, const char* characters, Table<int>& positions) {
    if (!text || !*text || !characters || !*characters) return 0;
    CharSet set = CharSet::of(characters);
    int i = 0;
    for (; text[i]; ++i) {
        if (set.contains(text[i])) positions.append(i);
    }
    return i;
}

int splitText(const char* text, char separator, Table<RefString>& pieces, int flags) {
    if (!text || !*text) return 0;
    Table<int> positions(kPositionStep);
    // A NUL separator leaves the positions empty, so splitCore returns the whole text as a single
    // piece.
    int length = separator ? findCharPositions(text, separator, positions) : static_cast<int>(std::strlen(text));
    return splitCore(text, length, positions, pieces, flags);
}

int splitTextAtAny(const char* text, const char* separators, Table<RefString>& pieces, int flags) {
    if (!text || !*text || !separators || !*separators) return 0;
    Table<int> positions(kPositionStep);
    int length = findCharPositions(text, separators, positions);
    return splitCore(text, length, positions, pieces, flags);
}

int splitTextTokens(const char* text, char separator, Table<StringToken>& tokens, int flags) {
    if (!text || !*text) return 0;
    Table<int> positions(kPositionStep);
    int length = separator ? findCharPositions(text, separator, positions) : static_cast<int>(std::strlen(text));
    return splitCore(text, length, positions, tokens, flags);
}

// ---------------------------------------------------------------------------
// Key-value lists

namespace {

// A null `at` means no separator was found; otherwise it must point at a byte of the text before
// its terminator, since the value starts at at + 1. "a=b=c" split at index 1 gives key "a" and
// value "b=c", so later separators stay in the value.
KeyValue splitAtPosition(const char* text, const char* at) {
    KeyValue pair;
    if (!at) {
        pair.key.assign(text);
        return pair;
    }
    if (at > text) pair.key.assign(text, static_cast<size_t>(at - text));
    pair.value.assign(at + 1);
    return pair;
}

}  // namespace

KeyValue KeyValue::splitAt(const char* text, char c) {
    // A NUL c must be turned away here: strchr would find the terminator, and the value would then
    // be read from beyond the end of the text.
    if (!text || !*text || !c) return KeyValue();
    return splitAtPosition(text, std::strchr(text, c));
}

KeyValue KeyValue::splitAtAny(const char* text, const char* characters) {
    if (!text || !*text || !characters || !*characters) return KeyValue();
    CharSet set = CharSet::of(characters);
    const char* at = text;
    while (*at && !set.contains(*at)) ++at;
    // Reaching the terminator means no match, so it is passed on as null rather than as a
    // position.
    return splitAtPosition(text, *at ? at : nullptr);
}

int parseKeyValueList(const char* text, Table<KeyValue>& pairs, const char* separators, char keyValueSeparator,
                      int flags) {
    if (!text || !*text) return 0;
    // The clearing follows the empty-text check, so an empty text keeps the old pairs, while a
    // text of separators alone, such as ";;", empties the table and returns 0.
    if (!(flags & kSplitAppend)) pairs.clear();
    Table<RefString> items(kPositionStep);
    if (separators && *separators) {
        splitTextAtAny(text, separators, items, 0);
    } else {
        // Without separators the whole text is one item; splitTextAtAny would return 0 for an
        // empty list and the text would be lost.
        items.append(RefString::fromCString(text));
    }
    int added = 0;
    for (const RefString& item : items) {
        if (item.empty()) continue;
        if (pairs.append(KeyValue::splitAt(item.c_str(), keyValueSeparator))) ++added;
    }
    return added;
}

int parseKeyValueMap(const char* text, StringMap<RefString>& map, const char* separators, char keyValueSeparator,
                     int flags) {
    if (!text || !*text) return 0;
    if (!(flags & kSplitAppend)) map.init(map.initialCount, map.maxLoad);
    Table<KeyValue> pairs(kPositionStep);
    // The flags are 0 because this table is local; kSplitAppend concerns only the map, handled
    // above.
    parseKeyValueList(text, pairs, separators, keyValueSeparator, 0);
    int stored = 0;
    for (const KeyValue& pair : pairs) {
        if (pair.key.empty()) continue;
        // Repeated keys count each time they are stored: "a=1;b=2;a=3" returns 3 although it names
        // only two keys, and a ends up as 3.
        auto position = map.getOrInsert(pair.key.c_str(), pair.value);
        if (!position.valid()) continue;
        position.value() = pair.value;  // a later pair wins
        ++stored;
    }
    return stored;
}

uint64_t listMatchMask(const char* list, const char* items, char separator) {
    if (!list || !*list || !items || !*items || !separator) return 0;
    Table<RefString> listed(kPositionStep);
    Table<RefString> wanted(kPositionStep);
    // Flags 0 drop empty items on both sides, so bit numbers count only non-empty items. With ';'
    // as separator, items ";b;;a" against list "A;C" make b item 0 and a item 1, and the mask is
    // 2.
    splitText(list, separator, listed, 0);
    splitText(items, separator, wanted, 0);
    uint64_t mask = 0;
    for (int32_t i = 0; i < wanted.count; ++i) {
        for (const RefString& candidate : listed) {
            if (equalsIgnoreCase(wanted[i].c_str(), candidate.c_str())) {
                // The remainder keeps the shift below the 64-bit width; item 64 therefore shares
                // bit 0 with item 0.
                mask |= uint64_t(1) << (i % 64);
                break;
            }
        }
    }
    return mask;
}

// ---------------------------------------------------------------------------
// Replacing

RefString replaceAll(const char* text, const Table<KeyValue>& pairs) {
    if (!text) return RefString();
    struct Match {
        size_t position;
        int32_t pair;
    };
    // Every match is gathered from the original text before anything is written, so replacement
    // texts are never searched themselves.
    std::vector<Match> matches;
    for (int32_t i = 0; i < pairs.count; ++i) {
        const char* search = pairs[i].key.c_str();
        // strstr finds an empty search text at every position, and a step of zero length would
        // keep the loop below from ending.
        if (!search || !*search) continue;
        const size_t searchLength = std::strlen(search);
        // The search resumes after the whole hit, so matches of one pair never overlap each other:
        // "aa" in "aaaa" is found at 0 and 2.
        for (const char* hit = std::strstr(text, search); hit; hit = std::strstr(hit + searchLength, search))
            matches.push_back({static_cast<size_t>(hit - text), i});
    }
    if (matches.empty()) return RefString::fromCString(text);
    // Ordering by position and then by pair index is what makes the pass below prefer the earliest
    // start and, on a tie, the earlier pair.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.position != b.position ? a.position < b.position : a.pair < b.pair;
    });
    const size_t textLength = std::strlen(text);
    // Drop the matches that overlap one already taken: the first one wins.
    size_t kept = 0;
    // One past the last byte already claimed by a kept match. For "abcd" with abc=X and cd=Y, the
    // first match covers up to 3, so the one at 2 is dropped; the output is "Xd" and outputLength
    // is 4 + 1 - 3 = 2.
    size_t coveredTo = 0;
    int64_t outputLength = static_cast<int64_t>(textLength);
    for (const Match& match : matches) {
        if (kept > 0 && match.position < coveredTo) continue;
        // Compacting in place works because kept never runs ahead of the element being read.
        matches[kept++] = match;
        const KeyValue& pair = pairs[match.pair];
        size_t searchLength = pair.key.length();
        coveredTo = match.position + searchLength;
        // The lengths are subtracted as signed values because a replacement may be shorter than
        // its search text.
        outputLength += static_cast<int64_t>(pair.value.length()) - static_cast<int64_t>(searchLength);
    }
    matches.resize(kept);

    StringBuilder out;
    out.reserve(outputLength + 1);
    // The text before the first match goes out first; each pass then adds one replacement and the
    // untouched stretch up to the next match or the end.
    out.appendCount(text, static_cast<int64_t>(matches.front().position));
    for (size_t m = 0; m < matches.size(); ++m) {
        const KeyValue& pair = pairs[matches[m].pair];
        out.appendRefString(pair.value);
        size_t from = matches[m].position + pair.key.length();
        size_t to = m + 1 < matches.size() ? matches[m + 1].position : textLength;
        out.appendCount(text + from, static_cast<int64_t>(to - from));
    }
    if (out.allocationFailed()) return RefString();
    RefString result = out.toRefString();
    // A result with no bytes, as when the whole text is replaced by nothing, must be an empty
    // string, since null stands for a null text or a failed allocation.
    if (result.isNull()) result.assign("");
    return result;
}

// ---------------------------------------------------------------------------
// Between, trimming, removing

namespace {

// The range between the first open and the last close; false when the
// close lies before the open.
bool betweenRange(const char* text, char open, char close, size_t& start, size_t& end) {
    const size_t length = std::strlen(text);
    // The NUL tests matter because strchr and strrchr would find the terminator. In "a(b(c)d)e"
    // the first '(' gives start 2 and the last ')' gives end 7, so the range is "b(c)d". If open
    // and close are the same character and it occurs once, start is one past end and the result is
    // false.
    const char* first = open ? std::strchr(text, open) : nullptr;
    const char* last = close ? std::strrchr(text, close) : nullptr;
    start = first ? static_cast<size_t>(first - text) + 1 : 0;
    end = last ? static_cast<size_t>(last - text) : length;
    return end >= start;
}

}  // namespace

bool textBetween(const char* text, char open, char close, char* buffer, int size) {
    if (!text || !buffer || size <= 0) return false;
    size_t start = 0;
    size_t end = 0;
    if (!betweenRange(text, open, close, start, end)) return false;
    // One byte is held back for the terminator. A cut copy still returns true, and on false the
    // buffer is left as it was.
    size_t n = std::min(end - start, static_cast<size_t>(size - 1));
    std::memcpy(buffer, text + start, n);
    buffer[n] = 0;
    return true;
}

RefString textBetweenRef(const char* text, char open, char close) {
    size_t start = 0;
    size_t end = 0;
    RefString result;
    // A null text, a close before the open and an empty range all end in the same empty string;
    // callers that must tell them apart need textBetween.
    if (text && betweenRange(text, open, close, start, end) && end > start) {
        result.assign(text + start, end - start);
    } else {
        result.assign("");
    }
    return result;
}

int trimWhitespace(char* text) {
    if (!text) return 0;
    size_t length = std::strlen(text);
    size_t start = 0;
    while (start < length && isBlankOrControl(static_cast<unsigned char>(text[start]))) ++start;
    // The backward scan stops at start, so a text of blanks alone is not counted twice: three
    // blanks give start 3 and end 3, and 3 is returned.
    size_t end = length;
    while (end > start && isBlankOrControl(static_cast<unsigned char>(text[end - 1]))) --end;
    // Source and destination overlap, hence memmove, and the terminator is written only after the
    // bytes are in place.
    if (start > 0) std::memmove(text, text + start, end - start);
    text[end - start] = 0;
    return static_cast<int>(length - (end - start));
}

int removeChar(char* text, char c, int n) {
    if (!text) return -1;
    if (!c) return 0;
    int removed = 0;
    char* write = text;
    for (char* read = text; *read; ++read) {
        // Once n bytes are gone, later occurrences are copied like any other byte: removing 'a'
        // from "banana" with n = 2 leaves "bnna".
        if (*read == c && (n < 0 || removed < n)) {
            ++removed;
            continue;
        }
        *write++ = *read;
    }
    *write = 0;
    return removed;
}

int collapseRuns(char* text, char c, const char* set, int backwards) {
    if (!text || !*text) return -1;
    // A null set and an empty set differ when c is given: null absorbs repeats of c, while an
    // empty set absorbs nothing.
    const bool haveSet = set != nullptr;
    const CharSet absorbed = CharSet::of(set);
    const int length = static_cast<int>(std::strlen(text));
    // Whether the byte at `next` is absorbed by the run that `kept` starts.
    auto absorbs = [&](char kept, char next) {
        // With c = '/' and no set, "a//b///c" becomes "a/b/c". When c is given, the set alone
        // decides, so c absorbs its own repeats only if the set lists it.
        if (c) return haveSet ? absorbed.contains(next) : next == c;
        return next == kept || (haveSet && absorbed.contains(next));
    };
    // With c = NUL a run needs an equal neighbour before the set applies: with set " ", "aa b"
    // becomes "ab" but "a b" stays. The two-sided index check serves both scanning directions.
    auto startsRun = [&](char kept, int nextIndex) {
        if (nextIndex < 0 || nextIndex >= length) return false;
        return c ? kept == c : text[nextIndex] == kept;
    };
    if (!backwards) {
        int write = 0;
        for (int read = 0; read < length;) {
            char kept = text[read];
            text[write++] = kept;
            int next = read + 1;
            if (startsRun(kept, next)) {
                while (next < length && absorbs(kept, text[next])) ++next;
            }
            read = next;
        }
        text[write] = 0;
        return length - write;
    }
    // Backwards: the kept bytes gather at the end, then move to the front.
    int write = length;
    // Direction decides which side of c loses bytes: with c = ',' and set " ", "a , b" becomes "a
    // ,b" forwards and "a, b" backwards. The write index never drops below the read index, so
    // unread bytes are not overwritten.
    for (int read = length - 1; read >= 0;) {
        char kept = text[read];
        text[--write] = kept;
        int next = read - 1;
        if (startsRun(kept, next)) {
            while (next >= 0 && absorbs(kept, text[next])) --next;
        }
        read = next;
    }
    std::memmove(text, text + write, static_cast<size_t>(length - write));
    text[length - write] = 0;
    // The kept bytes fill [write, length), so write itself is the number removed.
    return write;
}

int unescapeChars(char* text, char escape, const char* set) {
    if (!text || !set) return -1;
    const CharSet escaped = CharSet::of(set);
    int handled = 0;
    char* write = text;
    for (char* read = text; *read; ++read) {
        // Both bytes are consumed together, so the second cannot act as an escape for what
        // follows. With escape '\' and set ";", a\;b\c becomes a;b\c and 1 is returned; an escape
        // at the very end stays.
        if (*read == escape && read[1] && escaped.contains(read[1])) {
            ++handled;
            *write++ = *++read;  // the escaped byte stays, the escape goes
            continue;
        }
        *write++ = *read;
    }
    *write = 0;
    return handled;
}

// ---------------------------------------------------------------------------
// Numbers

bool parseIntStrict(int32_t& out, const char* text) {
    if (!text) return false;
    auto first = static_cast<unsigned char>(text[0]);
    // strtol would skip leading blanks, so the first byte is checked here. A lone sign passes this
    // test but fails below, where end == text.
    if (!isAsciiDigit(first) && first != '+' && first != '-') return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old value would look
    // like a failure.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end || errno != 0) return false;
    // Needed where long has 64 bits, as 2147483648 then converts without an error; where it has 32
    // bits, errno reports the overflow.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool parseUIntStrict(uint32_t& out, const char* text, int base) {
    if (!text || !*text || base < 0 || base > 36 || base == 1) return false;
    auto first = static_cast<unsigned char>(text[0]);
    // strtoul accepts a minus sign and wraps the value, so "-1" has to be stopped here. The letter
    // test is coarse: "z" in base 16 passes it, but strtoul converts nothing and end == text
    // rejects it.
    if (!isAsciiDigit(first) && !(base > 10 && isAsciiLetter(first))) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, base);
    if (end == text || *end || errno != 0) return false;
    if (value > UINT32_MAX) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

int32_t parseIntLoose(const char* text) {
    if (!text) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (isBlankOrControl(*p)) ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p; ++p) {
        if (!isAsciiDigit(*p)) return 0;
        // Accumulation stops once the value exceeds 2^31, so it stays below about 2.2e10 and
        // cannot overflow 64 bits. The loop still checks the remaining bytes: "99999999999" is
        // clamped to INT32_MAX, but "99999999999x" gives 0.
        if (value <= int64_t(INT32_MAX) + 1) value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

namespace {

int writeNumber(uint64_t magnitude, bool negative, char* buffer, int base, int size) {
    if (!buffer || size <= 0) return 0;
    // Terminating first means an invalid base leaves an empty text rather than old contents.
    buffer[0] = 0;
    if (base < 2 || base > 16) return 0;
    static const char kDigits[] = "0123456789ABCDEF";
    // Base 2 needs the most room, 64 digits for a 64-bit value. Digits come out lowest first and
    // are copied back in reverse; the do loop runs at least once, so zero gives "0".
    char reversed[65];
    int digits = 0;
    do {
        reversed[digits++] = kDigits[magnitude % static_cast<unsigned>(base)];
        magnitude /= static_cast<unsigned>(base);
    } while (magnitude);
    const int room = size - 1;
    int written = 0;
    // The sign is written only if it fits together with all the digits: -123 gives "-123" with
    // size 5, but "123" with size 4 and "12" with size 3.
    if (negative && base == 10 && digits < room) buffer[written++] = '-';
    for (int i = digits - 1; i >= 0 && written < room; --i) buffer[written++] = reversed[i];
    buffer[written] = 0;
    return written;
}

}  // namespace

int intToText(int64_t value, char* buffer, int base, int size) {
    // Negating as unsigned is defined even for INT64_MIN, whose magnitude 2^63 does not fit in
    // int64_t. Outside base 10 the sign is lost, so -255 in base 16 reads "FF".
    uint64_t magnitude = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return writeNumber(magnitude, value < 0, buffer, base, size);
}

int intToText32(int32_t value, char* buffer, int base, int size) { return intToText(value, buffer, base, size); }

int uintToText(uint64_t value, char* buffer, int base, int size) { return writeNumber(value, false, buffer, base, size); }
