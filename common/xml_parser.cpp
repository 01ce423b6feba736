// The tag reader that fills a PXML document: elements, quoted attributes,
// character data of leaf elements, comments and declarations, the five
// predefined entities, and strictness checks chosen by flag bits. It never
// fetches anything (there are no external entities) and never recurses.
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/memory.h"
#include "common/streams.h"
#include "common/xml_document.h"

namespace {

constexpr int64_t kMaxText = int64_t(1) << 31;  // texts of 2 GiB or more are refused

inline bool isSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Punctuation other than '-', '.', ':' and '_' anywhere; '-', '.' or a digit
// at the start. Bytes above 127 are allowed.
// One lookup per byte: names are checked on every tag and attribute, and a
// chain of range comparisons per character was a tenth of the parse.
struct NameCharacterTable {
    bool forbidden[256] = {};  // anywhere in a name
    bool notFirst[256] = {};   // allowed, but not as the first character

    constexpr NameCharacterTable() {
        for (int c = 0; c < 256; ++c) {
            bool punct = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                         (c >= 0x7B && c <= 0x7E);
            forbidden[c] = punct && c != '-' && c != '.' && c != ':' && c != '_';
            notFirst[c] = c == '-' || c == '.' || (c >= '0' && c <= '9');
        }
    }
};
constexpr NameCharacterTable kNameCharacters;

bool hasForbiddenCharacters(const char* name, size_t length) noexcept {
    if (length && kNameCharacters.notFirst[static_cast<unsigned char>(name[0])]) return true;
    for (size_t i = 0; i < length; ++i)
        if (kNameCharacters.forbidden[static_cast<unsigned char>(name[i])]) return true;
    return false;
}

// Byte classes for reading tags of the common shape in one pass.
enum : uint8_t {
    kNameByte = 1,   // a name byte no check objects to: not blank, control or forbidden
    kNameStart = 2,  // such a byte that may also start a name
    kValueStop = 4,  // a byte a value run stops at: a quote, '<', '>' or '&'
    kTextStop = 8,   // a byte a text run stops at: '<' or '&'
};
struct ByteClassTable {
    uint8_t of[256] = {};

    constexpr ByteClassTable() {
        for (int c = 0x21; c < 256; ++c) {
            if (kNameCharacters.forbidden[c]) continue;
            of[c] |= kNameByte;
            if (!kNameCharacters.notFirst[c]) of[c] |= kNameStart;
        }
        for (char c : {'"', '\'', '<', '>', '&'}) of[static_cast<unsigned char>(c)] |= kValueStop;
        of[static_cast<unsigned char>('<')] |= kTextStop;
        of[static_cast<unsigned char>('&')] |= kTextStop;
    }
    uint8_t operator[](char c) const noexcept { return of[static_cast<unsigned char>(c)]; }
};
constexpr ByteClassTable kBytes;

// Eight bytes at a time for the runs of values and texts, which are most of
// the bytes of a document: a word's bytes equal to c are marked by their top
// bit. Only the lowest mark is sure (a borrow may mark bytes above it), which
// is the one wanted: the first stop in the word.
inline uint64_t loadWord(const char* p) noexcept {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}
inline uint64_t bytesEqual(uint64_t w, char c) noexcept {
    const uint64_t x = w ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
    return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}
inline const char* firstMarked(const char* p, uint64_t marks) noexcept {
    return p + std::countr_zero(marks) / 8;
}

// Reads an opening tag of the common shape from just after its '<': a name,
// attributes written name="value" or name='value' with no '<' or '>' in the
// value, blanks between them, and '>' or "/>". Such a tag passes every check
// on its content and readTagContent would give the sink the same spans; this
// reads it touching each byte once. Anything else answers false, and the caller reads
// the tag again by the general rules (which also make every error). Sink as
// for readTagContent; its attribute() is also told whether the value may hold
// an entity.
template <class Sink>
bool readPlainTag(const char* p, const char* end, Sink& sink, const char** gt, bool* selfClosing) {
    if (p >= end || !(kBytes[*p] & kNameStart)) return false;
    const char* name = p;
    while (++p < end && (kBytes[*p] & kNameByte)) {
    }
    if (!sink.name(name, size_t(p - name))) return false;
    for (;;) {
        if (p >= end) return false;
        const char c = *p;
        if (c == '>') {
            *gt = p;
            *selfClosing = false;
            return true;
        }
        if (c == '/') {
            if (p + 1 >= end || p[1] != '>') return false;
            *gt = p + 1;
            *selfClosing = true;
            return true;
        }
        if (isSpace(c)) {
            ++p;
            continue;
        }
        if (!(kBytes[c] & kNameStart)) return false;
        const char* attribute = p;
        while (++p < end && (kBytes[*p] & kNameByte)) {
        }
        if (end - p < 2 || *p != '=' || (p[1] != '"' && p[1] != '\'')) return false;
        const size_t attributeLength = size_t(p - attribute);
        const char quote = p[1];
        p += 2;
        const char* value = p;
        bool entities = false;
        for (;;) {
            if (end - p >= 8) {
                const uint64_t w = loadWord(p);
                const uint64_t stops =
                    bytesEqual(w, quote) | bytesEqual(w, '<') | bytesEqual(w, '>') | bytesEqual(w, '&');
                if (!stops) {
                    p += 8;
                    continue;
                }
                p = firstMarked(p, stops);
            } else {
                while (p < end && !(kBytes[*p] & kValueStop)) ++p;
                if (p >= end) return false;
            }
            if (*p == quote) break;
            if (*p == '&') entities = true;
            else if (*p == '<' || *p == '>') return false;
            ++p;
        }
        if (!sink.attribute(attribute, attributeLength, value, size_t(p - value), entities)) return false;
        ++p;
    }
}

// Decodes the five predefined entities of text[0..length) into out (room for
// length + 1 bytes); returns the decoded length. Out is terminated.
size_t decodeEntities(const char* text, size_t length, char* out) noexcept {
    size_t o = 0;
    const char* end = text + length;
    for (const char* p = text; p < end;) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', size_t(end - p)));
        if (!amp) {
            std::memcpy(out + o, p, size_t(end - p));
            o += size_t(end - p);
            break;
        }
        std::memcpy(out + o, p, size_t(amp - p));
        o += size_t(amp - p);
        size_t left = size_t(end - amp);
        char c = 0;
        size_t used = 0;
        if (left >= 5 && std::memcmp(amp, "&amp;", 5) == 0) c = '&', used = 5;
        else if (left >= 4 && std::memcmp(amp, "&lt;", 4) == 0) c = '<', used = 4;
        else if (left >= 4 && std::memcmp(amp, "&gt;", 4) == 0) c = '>', used = 4;
        else if (left >= 6 && std::memcmp(amp, "&apos;", 6) == 0) c = '\'', used = 6;
        else if (left >= 6 && std::memcmp(amp, "&quot;", 6) == 0) c = '"', used = 6;
        if (used) {
            out[o++] = c;
            p = amp + used;
        } else {
            out[o++] = '&';
            p = amp + 1;
        }
    }
    out[o] = '\0';
    return o;
}

// Copies n bytes. Names and values are mostly a few bytes long, where a
// call to memcpy costs more than the copy: up to 16 bytes move as two
// overlapping words, touching no byte outside either span.
inline void copyBytes(char* out, const char* in, size_t n) noexcept {
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(out, in, n);
            return;
        }
        uint64_t head, tail;
        std::memcpy(&head, in, 8);
        std::memcpy(&tail, in + n - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, in, 4);
        std::memcpy(&tail, in + n - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + n - 4, &tail, 4);
    } else {
        for (size_t i = 0; i < n; ++i) out[i] = in[i];
    }
}

// Whether a[0..n) and b[0..n) are equal, for short names as copyBytes.
inline bool sameBytes(const char* a, const char* b, size_t n) noexcept {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8) {
        uint64_t a1, a2, b1, b2;
        std::memcpy(&a1, a, 8);
        std::memcpy(&a2, a + n - 8, 8);
        std::memcpy(&b1, b, 8);
        std::memcpy(&b2, b + n - 8, 8);
        return a1 == b1 && a2 == b2;
    }
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A terminated copy of n bytes in the arena; null when memory runs out.
inline char* arenaCopy(XmlArena& arena, const char* text, size_t n) noexcept {
    char* p = static_cast<char*>(arena.allocate(n + 1));
    if (!p) return nullptr;
    copyBytes(p, text, n);
    p[n] = '\0';
    return p;
}

// A text of n bytes into out (room for n + 1), terminated; entities are
// decoded only where the reader saw an '&'. Returns the length kept.
size_t copyText(const char* text, size_t n, bool entities, char* out) noexcept {
    if (entities) return decodeEntities(text, n, out);
    copyBytes(out, text, n);
    out[n] = '\0';
    return n;
}

// How many times byte c occurs in text[0..length): a plain loop the compiler
// turns into wide compares.
size_t countByte(const char* text, size_t length, char c) noexcept {
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) n += text[i] == c;
    return n;
}

// About how many times byte c occurs in text[0..length), from 16 windows of
// 16 KiB spread evenly over a longer text: a start unlike the rest (a
// dense head before a long text) moves the guess by a sixteenth only.
size_t sampleCount(const char* text, size_t length, char c) noexcept {
    constexpr size_t kWindows = 16;
    constexpr size_t kWindow = 16 * 1024;
    if (length <= kWindows * kWindow) return countByte(text, length, c);
    size_t seen = 0;
    for (size_t i = 0; i < kWindows; ++i) {
        seen += countByte(text + i * (length - kWindow) / (kWindows - 1), kWindow, c);
    }
    return seen * (length / kWindow) / kWindows;
}

// A scratch buffer for decoded spans, reused across one parse.
class Scratch {
public:
    ~Scratch() { memFree(data_); }
    char* get(size_t n) noexcept {
        if (n > capacity_) {
            size_t want = n < 256 ? 256 : n;
            char* fresh = static_cast<char*>(memRealloc(data_, want));
            if (!fresh) return nullptr;
            data_ = fresh;
            capacity_ = want;
        }
        return data_;
    }

private:
    char* data_ = nullptr;
    size_t capacity_ = 0;
};

}  // namespace

namespace {

// Reads the name and the attributes of one opening tag's content and hands
// them to the sink as raw spans (values not yet decoded). Sink:
//   bool name(const char* p, size_t n);
//   bool attribute(const char* name, size_t n, const char* value, size_t m);
// each false when memory runs out.
template <class Sink>
ErrorChain& readTagContent(ErrorChain& err, const char* content, int length, int flags, Sink& sink) {
    const char* p = content;
    const char* end = content + (length > 0 ? length : 0);
    const char* nameEnd = p;
    while (nameEnd < end && !isSpace(*nameEnd) && *nameEnd != '/') ++nameEnd;
    if (length <= 0 || nameEnd == p) {
        return newError(err, nullptr, -1, "Invalid tag name - no name or leading whitespace");
    }
    size_t nameLength = size_t(nameEnd - p);
    if ((flags & xmlcheck::TagNameCharacters) && hasForbiddenCharacters(p, nameLength)) {
        return newError(err, nullptr, -1, "Invalid characters in tagname: %.*s", int(nameLength), p);
    }
    if (!sink.name(p, nameLength)) return newError(err, nullptr, 8, "Out of memory");
    p = nameEnd;
    for (;;) {
        while (p < end && (isSpace(*p) || *p == '/')) ++p;
        if (p >= end) return err;
        const char* attrName = p;
        while (p < end && !isSpace(*p) && *p != '=') ++p;
        if (p >= end) return newError(err, nullptr, -1, "Invalid attrib name - length overrun (not possible?)");
        size_t attrLength = size_t(p - attrName);
        if ((flags & xmlcheck::AttributeCharacters) && hasForbiddenCharacters(attrName, attrLength)) {
            return newError(err, nullptr, -1, "Invalid attrib name - invalid characters: %.*s", int(attrLength),
                            attrName);
        }
        while (p < end && *p != '"' && *p != '\'') ++p;
        if (p >= end) {
            return newError(err, nullptr, -2, "Missing opening quotation for attribute: %.*s", int(attrLength),
                            attrName);
        }
        char quote = *p++;
        const char* value = p;
        const char* close = static_cast<const char*>(std::memchr(p, quote, size_t(end - p)));
        if (!close) {
            return newError(err, nullptr, -3, "Missing closing quotation for attribute: %.*s", int(attrLength),
                            attrName);
        }
        if (!sink.attribute(attrName, attrLength, value, size_t(close - value))) {
            return newError(err, nullptr, 8, "Out of memory");
        }
        p = close + 1;
    }
}

// Fills a node and a list of the caller's (heap copies).
struct NodeSink {
    PXMLNode* node;
    PXMLAttributes* list;
    Scratch scratch;
    bool name(const char* p, size_t n) { return node->setName(p, n); }
    bool attribute(const char* name, size_t n, const char* value, size_t m) {
        char* decoded = scratch.get(m + 1);
        if (!decoded) return false;
        size_t length = decodeEntities(value, m, decoded);
        return list->append(name, n, decoded, length);
    }
};

}  // namespace

// Collects the spans of one tag for the parser, which copies them into the
// document's arena.
struct PXML::ParsedTag {
    struct Attribute {
        const char* name;
        size_t nameLength;
        const char* value;
        size_t valueLength;
        bool entities;  // the value may hold an entity
    };
    const char* tagName = nullptr;
    size_t tagNameLength = 0;
    Table<Attribute> attributes{-1};
    bool name(const char* p, size_t n) {
        tagName = p;
        tagNameLength = n;
        attributes.count = 0;
        return true;
    }
    bool attribute(const char* name, size_t n, const char* value, size_t m, bool entities = true) {
        if (attributes.count < attributes.capacity) {
            attributes.data[attributes.count++] = Attribute{name, n, value, m, entities};
            return true;
        }
        return attributes.append(Attribute{name, n, value, m, entities});
    }
};

ErrorChain& PXML::ParseTagContent(ErrorChain& err, const char* content, int length, PXMLNode* node,
                                  PXMLAttributes* list, int flags) {
    ErrorChain::release(err);
    NodeSink sink{node, list, {}};
    return readTagContent(err, content, length, flags, sink);
}

int PXML::addParsedNode(const ParsedTag& spans, int parent) {
    int index = nodes.count;
    if (!nodes.resize(index + 1)) return -1;
    PXMLNode& node = nodes[index];
    node.index = index;
    node.parent = parent;
    node.textLength = 0;
    node.name = arenaCopy(arena_, spans.tagName, spans.tagNameLength);
    if (!node.name) return -1;
    node.inArena |= PXMLNode::kNameInArena;
    void* place = arena_.allocate(sizeof(PXMLAttributes), alignof(PXMLAttributes));
    if (!place) return -1;
    node.attributes = new (place) PXMLAttributes();
    node.inArena |= PXMLNode::kAttributesInArena;
    const int32_t n = spans.attributes.count;
    PXMLAttribute* entries = nullptr;
    if (n > 0) {
        entries = static_cast<PXMLAttribute*>(arena_.allocate(sizeof(PXMLAttribute) * size_t(n),
                                                              alignof(PXMLAttribute)));
        if (!entries) return -1;
        for (int32_t i = 0; i < n; ++i) {
            const ParsedTag::Attribute& a = spans.attributes[i];
            entries[i].pool = &node.attributes->pool;
            entries[i].name = arenaCopy(arena_, a.name, a.nameLength);
            char* value = static_cast<char*>(arena_.allocate(a.valueLength + 1));
            if (!entries[i].name || !value) return -1;
            copyText(a.value, a.valueLength, a.entities, value);
            entries[i].value = value;
        }
    }
    node.attributes->adoptExternal(&arena_, entries, n);
    return index;
}

bool PXML::setParsedText(int index, const char* raw, size_t length, bool entities) {
    char* decoded = static_cast<char*>(arena_.allocate(length + 1));
    if (!decoded) return false;
    size_t decodedLength = copyText(raw, length, entities, decoded);
    PXMLNode& node = nodes[index];
    if (!(node.inArena & PXMLNode::kTextInArena)) freeOwned(node.text);
    node.text = decoded;
    node.inArena |= PXMLNode::kTextInArena;
    node.textLength = int32_t(decodedLength);
    return true;
}

ErrorChain& PXML::ParseTags(ErrorChain& err, const char* text, int parent, int flags) {
    return ParseText(err, text, text ? std::strlen(text) : 0, parent, flags);
}

ErrorChain& PXML::ParseText(ErrorChain& err, const char* text, size_t length, int parent, int flags) {
    ErrorChain::release(err);
    forgetChildIndex();
    if (length >= size_t(kMaxText)) {
        return newError(err, nullptr, -1, "XML text too large (%lld bytes)", (long long)length);
    }
    if (!text) length = 0;
    const char* const end = text + length;
    int current = parent;
    int lastOpened = -1;
    size_t lastOpenedNameLength = 0;  // as strlen gives it
    bool openedAny = false;
    const char* pos = text;
    ParsedTag spans;

    // Room for the elements up front, so that the node array is not copied
    // again and again while it grows: about one per two '<', counted in
    // samples spread over a large text and scaled to its length (a count
    // over all of it was a twelfth of the parse). Should the guess fall
    // short, the array grows by what the part read so far predicts for the
    // rest.
    const int32_t firstNode = nodes.count;
    auto reserveNodes = [this](size_t room) {
        if (room < size_t(INT32_MAX / 2) && int64_t(nodes.capacity) - nodes.count < int64_t(room)) {
            nodes.reserve(int32_t(room));
        }
    };
    if (length > 4096) {
        size_t room = sampleCount(text, length, '<') / 2 + 1;
        // A text full of '<' in comments or character data must not make
        // the array much larger than the text.
        if (room > length / 8) room = length / 8;
        reserveNodes(room);
    }
    // Room for the rest when the array is full at `at`: the elements so far
    // scaled to the text left, kept between half and all of the array so
    // that it grows as a doubling array would (many small texts parsed into
    // one document cost linear time, and a dense start cannot make a long
    // sparse text reserve far more records than it fills). When this text
    // made most of the records, no more is reserved than the rest of it can
    // hold (an element takes three bytes or more).
    auto growNodes = [&](const char* at) {
        const size_t read = size_t(at - text) + 1;
        const size_t rest = size_t(end - at);
        const size_t made = size_t(nodes.count - firstNode);
        const size_t count = size_t(nodes.count);
        size_t room = made * rest / read + made / 8 + 64;
        if (room > count + 64) room = count + 64;
        if (room < count / 2 + 16) room = count / 2 + 16;
        if (made >= count / 2 && room > rest / 3 + 1) room = rest / 3 + 1;
        reserveNodes(room);
    };

    auto offset = [text](const char* at) { return int(at - text); };
    auto nameOf = [this](int index) -> const char* {
        return index >= 0 && index < nodes.count && nodes[index].name ? nodes[index].name : "";
    };

    while (pos < end) {
        // The text up to the next '<', noting whether it holds an '&', so
        // that a leaf text without one is copied, not decoded. A long run
        // is left to memchr, which takes wider steps (and the decoding then
        // looks for '&' itself).
        const char* lt = pos;
        bool textEntities = false;
        for (;;) {
            if (lt - pos >= 64) {
                lt = static_cast<const char*>(std::memchr(lt, '<', size_t(end - lt)));
                if (!lt) lt = end;
                textEntities = true;
                break;
            }
            if (end - lt >= 8) {
                const uint64_t w = loadWord(lt);
                const uint64_t stops = bytesEqual(w, '<') | bytesEqual(w, '&');
                if (!stops) {
                    lt += 8;
                    continue;
                }
                lt = firstMarked(lt, stops);
            } else {
                while (lt < end && !(kBytes[*lt] & kTextStop)) ++lt;
                if (lt >= end) break;
            }
            if (*lt == '<') break;
            textEntities = true;
            ++lt;
        }
        if (lt >= end) break;
        const char* pendingStart = pos;
        const char* pendingEnd = lt;
        size_t left = size_t(end - lt);

        if (left >= 4 && lt[1] == '!' && lt[2] == '-' && lt[3] == '-') {
            // A comment ends at the first '>' preceded by exactly two dashes.
            int dashes = 0;
            const char* p = lt + 4;
            for (; p < end; ++p) {
                if (*p == '-' && dashes < 2) {
                    ++dashes;
                } else if (*p == '>' && dashes == 2) {
                    break;
                } else {
                    dashes = 0;
                }
            }
            pos = p < end ? p + 1 : end;
            continue;
        }
        if (left >= 2 && lt[1] == '?') {
            // A declaration: reading resumes at its next '?' or just before
            // its '>', whichever comes first.
            const char* p = lt + 2;
            while (p < end && *p != '?' && *p != '>') ++p;
            if (p >= end) pos = end;
            else pos = *p == '?' ? p : p - 1;
            continue;
        }

        // A tag: its content runs to the next '>'. The common shapes, an
        // opening tag of plain names and quoted values or a closing tag of
        // a plain name, are read in one pass; any other tag, and one that
        // would be reported, by the general rules below.
        const char* contentStart = lt + 1;
        const char* gt = nullptr;
        bool closing = false;
        bool selfClosing = false;
        bool spansRead = false;
        const char* trimStart = contentStart;
        const char* trimEnd = nullptr;
        if (left >= 2 && lt[1] == '/') {
            const char* p = contentStart + 1;
            while (p < end && (kBytes[*p] & kNameByte)) ++p;
            if (p < end && *p == '>' && p > contentStart + 1) {
                gt = trimEnd = p;
                closing = true;
            }
        } else if (!((flags & xmlcheck::MultipleRoots) && openedAny && current == -1)) {
            spansRead = readPlainTag(contentStart, end, spans, &gt, &selfClosing);
            if (!spansRead) gt = nullptr;
        }
        bool cutShort = false;
        if (!gt) {
            gt = static_cast<const char*>(std::memchr(contentStart, '>', size_t(end - contentStart)));
            if (!gt) gt = end;
            if (flags & xmlcheck::LessThanInTag) {
                const char* inner =
                    static_cast<const char*>(std::memchr(contentStart, '<', size_t(gt - contentStart)));
                if (inner) {
                    if (lastOpened < 0) {
                        return newError(err, nullptr, 1, "Opening tag at byte %d before root tag is closed",
                                        offset(inner));
                    }
                    return newError(err, nullptr, 1,
                                    "Opening tag at byte %d before previous tag (<%s>) is closed", offset(inner),
                                    nameOf(lastOpened));
                }
            }
            cutShort = gt >= end;
            if (cutShort && (flags & xmlcheck::UnclosedTag)) {
                if (lastOpened < 0) return newError(err, nullptr, 1, "Reached EOF before closing root tag");
                return newError(err, nullptr, 1, "Reached EOF before closing tag <%s>", nameOf(lastOpened));
            }
            closing = gt > contentStart && *contentStart == '/';
            selfClosing = !closing && gt > contentStart && gt[-1] == '/';
            trimEnd = gt;
            while (trimStart < trimEnd && isSpace(*trimStart)) ++trimStart;
            while (trimEnd > trimStart && isSpace(trimEnd[-1])) --trimEnd;
        }
        const char* contentEnd = gt;
        pos = cutShort ? end : gt + 1;

        if (!closing) {
            if (!spansRead) {
                if ((flags & xmlcheck::MultipleRoots) && openedAny && current == -1) {
                    return newError(err, nullptr, -1, "Multiple root tags: <%s> and then <%.*s> at byte %d",
                                    nameOf(0), int(trimEnd - trimStart), trimStart, offset(contentStart));
                }
                if (readTagContent(err, trimStart, int(trimEnd - trimStart), flags, spans)) {
                    if (current != -1) {
                        wrapError(err, err, nullptr, err.code(), "Tag parent: %s (%d)", nameOf(current), current);
                    }
                    return err;
                }
            }
            if (nodes.count >= nodes.capacity) growNodes(lt);
            int index = addParsedNode(spans, current);
            if (index < 0) return newError(err, nullptr, 8, "Out of memory");
            openedAny = true;
            current = index;
            lastOpened = index;
            // A name read by the general rules may hold a NUL byte.
            lastOpenedNameLength = spansRead ? spans.tagNameLength : std::strlen(nodes[index].name);
            if (selfClosing) {
                if (!setParsedText(index, "", 0, false)) return newError(err, nullptr, 8, "Out of memory");
                nodes[index].textLength = 1;
                current = nodes[index].parent;
            }
        } else {
            if (current == parent || lastOpened < 0) {
                const char* closeName = contentStart + 1;
                return newError(err, nullptr, 1, "Closing tag (</%.*s>) at byte %d without an open element",
                                int(contentEnd - closeName), closeName, offset(contentEnd));
            }
            PXMLNode& last = nodes[lastOpened];
            if (!last.text) {
                // The name runs from right after the '/' to the end of the
                // trimmed content: a blank after the '/' belongs to it.
                const char* closeName = contentStart + 1;
                const char* closeEnd = trimEnd > closeName ? trimEnd : closeName;
                size_t closeLength = size_t(closeEnd - closeName);
                if ((flags & xmlcheck::ClosingTagName) &&
                    !(last.name && lastOpenedNameLength == closeLength &&
                      sameBytes(last.name, closeName, closeLength))) {
                    return newError(err, nullptr, 1,
                                    "Closing tag (</%.*s>) at byte %d doesn't match last opening tag (<%s>)",
                                    int(closeLength), closeName, offset(contentEnd), nameOf(lastOpened));
                }
                while (pendingStart < pendingEnd && isSpace(*pendingStart)) ++pendingStart;
                while (pendingEnd > pendingStart && isSpace(pendingEnd[-1])) --pendingEnd;
                size_t pendingLength = size_t(pendingEnd - pendingStart);
                if (!setParsedText(lastOpened, pendingStart, pendingLength, textEntities)) {
                    return newError(err, nullptr, 8, "Out of memory");
                }
            }
            current = nodes[current].parent;
        }
        if (cutShort) break;
    }

    if ((flags & xmlcheck::UnclosedElement) && current != parent) {
        return newError(err, nullptr, 1, "Root tag (<%s>) never closed", parent == -1 ? nameOf(0) : nameOf(parent));
    }
    return err;
}

ErrorChain& PXML::ParseAndInsertStreamStrict(ErrorChain& err, PStream* stream, int parent, int flags) {
    ErrorChain::release(err);
    if (parent >= nodes.count || parent < -1) {
        return newError(err, nullptr, 4, "Trying to insert XML with non-existent parent tag");
    }
    if (!stream) return newError(err, "PXML::ParseAndInsertStreamStrict", -1, "No stream");
    if (stream->OpenCount() == 0 && stream->Open(err)) {
        return wrapError(err, err, "PXML::ParseAndInsertStreamStrict", -1, "The provided stream could not be opened");
    }
    ErrorChain ignored;
    int64_t size = stream->Size();
    if (size < 0 || size >= kMaxText) {
        stream->Close(ignored);
        if (size < 0) return newError(err, "PXML::ParseAndInsertStreamStrict", -1, "The stream's size is unknown");
        return newError(err, "PXML::ParseAndInsertStreamStrict", -1, "XML text too large (%lld bytes)",
                        (long long)size);
    }
    int n = int(size);
    char* buffer = static_cast<char*>(memAlloc(size_t(n) + 2));
    if (!buffer) {
        stream->Close(ignored);
        return newError(err, "PXML::ParseAndInsertStreamStrict", 8, "Could not allocate %d bytes", n + 2);
    }
    int got = 0;
    if (stream->Read(err, buffer, n, &got)) {
        memFree(buffer);
        stream->Close(ignored);
        RefString inner = err.toString();
        return wrapError(err, err, "PXML::ParseAndInsertStreamStrict", -1,
                         "Error occurred while reading the input stream: %s", inner.c_str());
    }
    if (got != n) {
        memFree(buffer);
        stream->Close(ignored);
        return newError(err, nullptr, 3, "Read data does not match file size (read: %d, file size: %d)", got, n);
    }
    buffer[n] = '\0';
    // The text ends at its first NUL byte.
    ParseText(err, buffer, std::strlen(buffer), parent, flags);
    memFree(buffer);
    stream->Close(ignored);
    return err;
}

ErrorChain& PXML::ParseStreamStrict(ErrorChain& err, PStream* stream, int flags) {
    return ParseAndInsertStreamStrict(err, stream, -1, flags);
}

ErrorChain& PXML::ParseFileStrict(ErrorChain& err, const char* path, int flags) {
    ErrorChain::release(err);
    if (!path || !*path) return newError(err, "PXML::ParseFileStrict", -1, "Empty file name");
    PFileStream file;
    if (file.OpenFile(err, path, platform::file::GenericRead, platform::file::ShareRead, 0)) {
        return wrapError(err, err, "PXML::ParseFileStrict", -1, "Could not open file %s for parsing.", path);
    }
    if (ParseStreamStrict(err, &file, flags)) {
        wrapError(err, err, "PXML::ParseFileStrict", err.code(), "Failed parsing XML file: %s", path);
    }
    ErrorChain ignored;
    if (file.OpenCount() != 0) file.Close(ignored);
    return err;
}
