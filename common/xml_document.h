// XML documents: a flat array of element nodes in document order, each
// knowing its parent by index, with lookups by name and path, a few writers
// and saving to a file. The parser that fills a document (ParseFileStrict
// and friends) lives in xml_parser.cpp.
//
// Indices never change, but node records move when the array grows:
// pointers to a node are valid only until the next node is added. Parsed
// names and texts live in the document's arena, so a node belongs to its
// document and is never moved out of it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "common/containers.h"
#include "common/error.h"

class PStream;
class PXML;

// Bump allocation in large blocks for the texts and records of parsed
// nodes; everything is freed together with the document.
class XmlArena {
public:
    XmlArena() noexcept = default;
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;
    ~XmlArena();

    // n bytes aligned to `align` (a power of two); null when memory runs out.
    // The common case, room in the current block, is inline: the parser
    // asks for every node, attribute and text.
    void* allocate(size_t n, size_t align = 1) noexcept {
        if (head_) {
            size_t start = (head_->used + align - 1) & ~(align - 1);
            if (start <= head_->size && n <= head_->size - start) {
                head_->used = start + n;
                return reinterpret_cast<char*>(head_) + kHeader + start;
            }
        }
        return allocateBlock(n, align);
    }
    // A terminated copy of n bytes.
    char* copy(const char* text, size_t n) noexcept;
    // Has destroy(object) run when the arena goes, before its blocks are
    // freed, newest first: for a record in the arena that has come to own
    // memory of its own. False (nothing registered) when memory runs out.
    bool destroyLater(void* object, void (*destroy)(void*)) noexcept;

private:
    struct Block {
        Block* next;
        size_t size;
        size_t used;
    };
    struct Cleanup {
        Cleanup* next;
        void* object;
        void (*destroy)(void*);
    };
    static constexpr size_t kHeader = (sizeof(Block) + 15) & ~size_t(15);
    // A request that does not fit the current block.
    void* allocateBlock(size_t n, size_t align) noexcept;
    Block* head_ = nullptr;
    Cleanup* cleanups_ = nullptr;
    size_t nextSize_ = 16 * 1024;
};

// An arena of 256-byte blocks for short texts; a longer request gets a block
// of its own. Texts are freed only all together.
class StringPool {
public:
    static constexpr unsigned kBlockSize = 256;

    StringPool() noexcept = default;
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;
    ~StringPool() { clear(); }

    // n bytes; null when memory runs out.
    char* allocate(size_t n) noexcept;
    // A terminated copy of n bytes of text (null for a null text).
    char* copy(const char* text, size_t n) noexcept;
    char* copy(const char* text) noexcept;
    void clear() noexcept;

    unsigned usedInLastBlock = 0;
    Table<char*> blocks{8};
};

struct PXMLAttribute {
    char* name = nullptr;
    char* value = nullptr;  // may be null
    StringPool* pool = nullptr;
};

// The attributes of one element; their texts live in the list's pool. The
// lists that the parser makes live in the document's arena with their
// entries and texts, and own nothing until they are first changed: the
// document then frees them with its arena without visiting each one. A
// change goes through set or append, which move the entries into an array of
// the list's own and have the arena destroy the list when it goes.
class PXMLAttributes {
public:
    PXMLAttributes() noexcept = default;
    PXMLAttributes(const PXMLAttributes&) = delete;
    PXMLAttributes& operator=(const PXMLAttributes&) = delete;
    ~PXMLAttributes();

    // The value of the last attribute whose name equals `name` ignoring
    // (ASCII) case; null when none.
    const char* find(const char* name) const noexcept;
    // Replaces the value of the last attribute of that name (ignoring case),
    // else appends one. A null value is stored as null. False when memory
    // runs out.
    bool set(const char* name, const char* value) noexcept;
    // Appends without looking for an existing name.
    bool append(const char* name, size_t nameLength, const char* value, size_t valueLength) noexcept;
    // Copies of every attribute of `other` appended here.
    bool appendAll(const PXMLAttributes& other) noexcept;

    int32_t count() const noexcept { return items.count; }
    const PXMLAttribute& operator[](int32_t i) const noexcept { return items[i]; }

    Table<PXMLAttribute> items{20};
    StringPool pool;

private:
    friend class PXML;
    // Marks a fresh list placed in `arena` and takes its n entries (none is
    // fine), which live there too and are never freed by the list.
    void adoptExternal(XmlArena* arena, PXMLAttribute* entries, int32_t n) noexcept {
        items.data = entries;
        items.count = n;
        items.capacity = n;
        arena_ = arena;
    }
    // Before the first change of an arena list: its entries move into an
    // array of its own and the arena is told to destroy it.
    bool detach() noexcept;

    // The arena holding this list and its entries while it is unchanged;
    // null for every other list.
    XmlArena* arena_ = nullptr;
};

struct PXMLNode {
    PXMLNode() noexcept = default;
    PXMLNode(const PXMLNode&) = delete;
    PXMLNode& operator=(const PXMLNode&) = delete;
    PXMLNode(PXMLNode&& other) noexcept { take(other); }
    PXMLNode& operator=(PXMLNode&& other) noexcept;
    ~PXMLNode() { release(); }

    // Replace the text (a heap copy; null clears it), the name, or the
    // attribute list (by a new list holding copies). False when memory runs
    // out.
    bool setText(const char* value) noexcept;
    bool setText(const char* value, size_t length) noexcept;
    bool setName(const char* value) noexcept;
    bool setName(const char* value, size_t length) noexcept;
    bool setAttributes(const PXMLAttributes* list) noexcept;

    PXMLAttributes* attributes = nullptr;  // owned
    char* text = nullptr;                  // owned; null for elements with children
    char* name = nullptr;                  // owned
    int32_t index = -1;
    int32_t parent = -1;
    int32_t textLength = 0;

    // Which of name, text and attribute list live in the document's arena
    // (and so are not freed by the node: an arena list that came to own
    // memory is destroyed by the arena).
    enum : uint8_t { kNameInArena = 1, kTextInArena = 2, kAttributesInArena = 4 };
    uint8_t inArena = 0;

private:
    void take(PXMLNode& other) noexcept;
    void release() noexcept;
};

// The children of every node of one document, found in one pass over its
// nodes: for a walk that asks for the children of many nodes, where
// PXML::GetChildren would scan the whole document each time (quadratic in
// the size of the document). It answers exactly as GetChildren does, in
// document order, as long as the document is not changed after build.
class PXMLChildIndex {
public:
    // False when memory runs out (the index is then empty and children()
    // falls back to scanning).
    bool build(const PXML& document);
    // Appends the children of `index` (-1: top level) in document order.
    void children(int index, Table<int>& out) const;
    // How many nodes the document had when the index was built.
    int32_t builtFor() const noexcept { return first_.count - 1; }

private:
    const PXML* document_ = nullptr;
    // Slot 0 is the top level, slot i + 1 node i; -1 ends a chain.
    Table<int32_t> first_{-1};
    Table<int32_t> next_{-1};
};

// Parse checks, combined as flags.
namespace xmlcheck {
inline constexpr int LessThanInTag = 1;          // '<' inside a tag is an error
inline constexpr int ClosingTagName = 2;         // a leaf's closing tag must name it
inline constexpr int UnclosedTag = 4;            // a tag cut by the end of the text
inline constexpr int MultipleRoots = 8;          // a second top-level element
inline constexpr int UnclosedElement = 0x10;     // an element open at the end
inline constexpr int TagNameCharacters = 0x20;   // forbidden characters in tag names
inline constexpr int AttributeCharacters = 0x40; // forbidden characters in attribute names
inline constexpr int All = 0x7F;
}  // namespace xmlcheck

class PXML {
public:
    PXML() noexcept = default;
    PXML(const PXML&) = delete;
    PXML& operator=(const PXML&) = delete;
    virtual ~PXML();
    // A hook a derived document may give a meaning; returns 0 here.
    virtual int Reserved();

    // ---- lookups: node index, or -1 ----
    int FindChild(int parent, const char* name, int after) const noexcept;
    int FindNode(const char* name, int after) const noexcept;
    int FindPath(int parent, const char* path) const noexcept;
    // Walks `path` from the parent of `start`, looking only at nodes after
    // `start`; a component that finds nothing is passed over. Each node found
    // is appended to `matches` (may be null).
    int FindPathFrom(const char* path, int start, Table<int>* matches) const noexcept;
    // Appends the children of `index` (-1: top level) in document order.
    // A large document answers from a child index made at the first call
    // after it changed, so that a walk asking for the children of every
    // section costs one pass over the document, not one per section. Calls
    // from several threads may overlap; a change may not overlap any call.
    void GetChildren(int index, Table<int>& out) const;
    const char* GetAttribute(int index, const char* name) const noexcept;

    // ---- writers ----
    // -1 for an index out of range, else 0.
    int SetAttribute(int index, const char* name, const char* value);
    // Creates or updates the node at `path` under `parent`; returns its
    // index (-1 when the path has no component or memory runs out).
    int SetPathText(int parent, const char* path, const char* text, bool appendLast);
    // Appends a node; returns its index or -1.
    int AddNode(int parent, const char* name, const char* text);

    // 0 on success, -1 when the file cannot be created, 1 when a write
    // fails. Lines end in "\n"; no declaration is written. A line is
    // indented by one blank per level, up to 32 blanks, so that the size of
    // the output stays linear in the size of the document however deep it
    // is nested.
    [[nodiscard]] int SaveFile(const char* path);
    // Writes a node and its descendants to the stream, the node at `depth`;
    // 0 or 1 on failure.
    int WriteNode(int index, PStream* stream, int depth);

    // ---- parser ----
    ErrorChain& ParseFileStrict(ErrorChain& err, const char* path, int flags);
    ErrorChain& ParseStreamStrict(ErrorChain& err, PStream* stream, int flags);
    ErrorChain& ParseAndInsertStreamStrict(ErrorChain& err, PStream* stream, int parent, int flags);
    // Parses a NUL-terminated text under `parent` (-1: top level).
    ErrorChain& ParseTags(ErrorChain& err, const char* text, int parent, int flags);
    // Parses `length` bytes of text (which need not be terminated).
    ErrorChain& ParseText(ErrorChain& err, const char* text, size_t length, int parent, int flags);
    // Reads the name and attributes of one opening tag's content.
    static ErrorChain& ParseTagContent(ErrorChain& err, const char* content, int length, PXMLNode* node,
                                       PXMLAttributes* list, int flags);

    int32_t count() const noexcept { return nodes.count; }
    PXMLNode& operator[](int32_t i) noexcept { return nodes[i]; }
    const PXMLNode& operator[](int32_t i) const noexcept { return nodes[i]; }

private:
    // Declared before the nodes, so that the nodes go first.
    XmlArena arena_;

public:
    Table<PXMLNode> nodes{-1};

private:
    friend class PXMLChildIndex;
    // Every node whose parent is `index`, found by scanning.
    void scanChildren(int index, Table<int>& out) const;
    // Drops GetChildren's index: the nodes are about to change.
    void forgetChildIndex() noexcept;
    mutable std::mutex childIndexLock_;
    mutable std::unique_ptr<PXMLChildIndex> childIndex_;

    int appendNode(PXMLNode&& node);
    // Parser helpers: a node from one tag's spans, and a leaf text decoded
    // into the arena.
    struct ParsedTag;
    int addParsedNode(const ParsedTag& tag, int parent);
    bool setParsedText(int index, const char* raw, size_t length, bool entities);
};
