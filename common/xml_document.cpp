/*
 * Keeps an XML document as a flat table of nodes tied together by parent index, and offers
 * lookups, edits and a writer that turns the table back into text. A node's name, text and
 * attribute list lie either in an arena, which frees its blocks together, or on the heap; flag
 * bits in the node tell which, and an edit puts a heap copy in place and clears the bit. Lookups
 * by name or path scan the table in order, while GetChildren uses an index for larger documents,
 * which appendNode drops before the table grows. Saving links children to parents once, then walks
 * each top-level element and passes buffered output to a stream.
 */
#include "common/xml_document.h"

#include <cstring>
#include <new>

#include "common/memory.h"
#include "common/streams.h"
#include "common/string_builder.h"

namespace {

// Folds ASCII letters only; bytes of 128 and above must match exactly. Both strings must be
// non-null and terminated, since the loop ends at the first difference or at a shared terminator.
bool equalsIgnoreCase(const char* a, const char* b) noexcept {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

// Takes n bytes of text, which need not be terminated, so a piece cut from a longer string can be
// passed. With n 0 the text is not read and the result is an empty string, not null.
char* heapCopy(const char* text, size_t n) noexcept {
    char* copy = static_cast<char*>(memAlloc(n + 1));
    if (!copy) return nullptr;
    if (n) std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

bool sameName(const char* nodeName, const char* name) noexcept {
    return nodeName && std::strcmp(nodeName, name) == 0;
}

// Compares with one component of a longer path, which has no terminator of its own. The check at
// nodeName[length] rejects longer names: for the component "item" (length 4) the node name "items"
// has an 's' there. It is reached only after the first length characters matched.
bool sameName(const char* nodeName, const char* name, size_t length) noexcept {
    return nodeName && std::strncmp(nodeName, name, length) == 0 && nodeName[length] == '\0';
}

}  // namespace

// ---------------------------------------------------------------------------
// XmlArena

namespace {
// Blocks stay below the size at which the C runtime maps memory of its own,
// so that the blocks of one document are reused by the next.
constexpr size_t kMaxBlock = 64 * 1024 - 64;
}  // namespace

// Cleanups run before any block is freed, because the Cleanup records themselves were allocated
// from these blocks. They run in reverse order of registration, as destroyLater puts each new one
// at the front of the list.
XmlArena::~XmlArena() {
    while (cleanups_) {
        Cleanup* next = cleanups_->next;
        cleanups_->destroy(cleanups_->object);
        cleanups_ = next;
    }
    while (head_) {
        Block* next = head_->next;
        memFree(head_);
        head_ = next;
    }
}

void* XmlArena::allocateBlock(size_t n, size_t align) noexcept {
    // Keeps the sums below from wrapping around for a huge n.
    if (n > SIZE_MAX / 2 - kHeader - align) return nullptr;
    size_t size = nextSize_;
    // A request above a quarter of the next block size gets a block cut to fit, so it does not use
    // up much of a shared one. Its size of n + align always leaves room for the alignment gap,
    // which is at most align - 1.
    bool own = n + align > size / 4;
    if (own) size = n + align;
    Block* block = static_cast<Block*>(memAlloc(kHeader + size));
    if (!block) return nullptr;
    block->size = size;
    block->used = 0;
    if (own && head_) {
        // A large request gets a block of its own behind the current one,
        // which keeps filling.
        block->next = head_->next;
        head_->next = block;
    } else {
        // Also taken by a large request when the arena has no block yet: its block then becomes
        // the current one, as there is nothing to put it behind.
        block->next = head_;
        head_ = block;
        if (nextSize_ < kMaxBlock) nextSize_ *= 2;
    }
    // Aligns the real address, not the offset, so align must be a power of two. With align 8 and a
    // data address ending in 4 (modulo 8), start becomes 8 - 4 = 4.
    size_t start = (reinterpret_cast<uintptr_t>(block) + kHeader) & (align - 1);
    start = start ? align - start : 0;
    block->used = start + n;
    return reinterpret_cast<char*>(block) + kHeader + start;
}

char* XmlArena::copy(const char* text, size_t n) noexcept {
    char* p = static_cast<char*>(allocate(n + 1));
    if (!p) return nullptr;
    if (n) std::memcpy(p, text, n);
    p[n] = '\0';
    return p;
}

// For objects in the arena that hold heap memory: the arena frees blocks without running
// destructors, so such an object registers one here. On false nothing was registered and the
// object must not come to depend on it.
bool XmlArena::destroyLater(void* object, void (*destroy)(void*)) noexcept {
    auto* cleanup = static_cast<Cleanup*>(allocate(sizeof(Cleanup), alignof(Cleanup)));
    if (!cleanup) return false;
    cleanup->next = cleanups_;
    cleanup->object = object;
    cleanup->destroy = destroy;
    cleanups_ = cleanup;
    return true;
}

// ---------------------------------------------------------------------------
// StringPool

char* StringPool::allocate(size_t n) noexcept {
    // An ordinary block is made first even when n needs a block of its own; the swap further down
    // relies on there being at least two blocks by then.
    if (blocks.count == 0) {
        char* first = static_cast<char*>(memAlloc(kBlockSize));
        if (!first) return nullptr;
        if (!blocks.append(first)) {
            memFree(first);
            return nullptr;
        }
        usedInLastBlock = 0;
    }
    if (n > kBlockSize) {
        // A block of its own, kept before the current block so that the
        // current one keeps filling.
        char* own = static_cast<char*>(memAlloc(n));
        if (!own) return nullptr;
        if (!blocks.append(own)) {
            memFree(own);
            return nullptr;
        }
        // Blocks [A] become [A, own] and then [own, A], so last() and usedInLastBlock still
        // describe A.
        std::swap(blocks[blocks.count - 1], blocks[blocks.count - 2]);
        return own;
    }
    // The comparison is strict, so a request that would fill the block exactly goes to a fresh
    // one.
    if (n < kBlockSize - usedInLastBlock) {
        char* p = blocks.last() + usedInLastBlock;
        usedInLastBlock += unsigned(n);
        return p;
    }
    char* fresh = static_cast<char*>(memAlloc(kBlockSize));
    if (!fresh) return nullptr;
    if (!blocks.append(fresh)) {
        memFree(fresh);
        return nullptr;
    }
    usedInLastBlock = unsigned(n);
    return fresh;
}

char* StringPool::copy(const char* text, size_t n) noexcept {
    if (!text) return nullptr;
    char* p = allocate(n + 1);
    if (!p) return nullptr;
    if (n) std::memcpy(p, text, n);
    p[n] = '\0';
    return p;
}

char* StringPool::copy(const char* text) noexcept {
    return text ? copy(text, std::strlen(text)) : nullptr;
}

// Every string handed out by the pool becomes invalid here; single strings are never freed before
// that.
void StringPool::clear() noexcept {
    for (char* block : blocks) memFree(block);
    blocks.clear();
    usedInLastBlock = 0;
}

// ---------------------------------------------------------------------------
// PXMLAttributes

PXMLAttributes::~PXMLAttributes() {
    // Entries in an arena belong to it.
    if (arena_) {
        items.data = nullptr;
        items.count = 0;
        items.capacity = 0;
    }
}

// Moves the entry table from the arena to the heap so that it can grow; the names and values are
// not copied, and the entries go on pointing into the arena. Both steps that can fail come before
// the list is changed, so on false it is still a valid arena list.
bool PXMLAttributes::detach() noexcept {
    if (!arena_) return true;
    Table<PXMLAttribute> own(items.step);
    const int32_t n = items.count;
    if (!own.resize(n)) return false;
    if (n) std::memcpy(static_cast<void*>(own.data), items.data, sizeof(PXMLAttribute) * size_t(n));
    auto destroy = [](void* list) { static_cast<PXMLAttributes*>(list)->~PXMLAttributes(); };
    // From here on the list owns heap memory although the object itself is not deleted by its
    // node, so the arena has to run its destructor.
    if (!arena_->destroyLater(this, destroy)) return false;
    // The entries stay in the arena; the list now holds the copies.
    items.data = own.data;
    items.capacity = own.capacity;
    // Emptied so that the destructor of own does not free the buffer that items has just taken
    // over.
    own.data = nullptr;
    own.count = 0;
    own.capacity = 0;
    arena_ = nullptr;
    return true;
}

// Searches from the end, so of duplicate names the last one counts; set walks the same way and
// changes that same entry. An attribute stored with a null value gives null too, just like a
// missing one.
const char* PXMLAttributes::find(const char* name) const noexcept {
    if (!name) return nullptr;
    for (int32_t i = items.count - 1; i >= 0; --i) {
        if (equalsIgnoreCase(items[i].name, name)) return items[i].value;
    }
    return nullptr;
}

bool PXMLAttributes::set(const char* name, const char* value) noexcept {
    if (!name || !detach()) return false;
    for (int32_t i = items.count - 1; i >= 0; --i) {
        if (equalsIgnoreCase(items[i].name, name)) {
            char* copy = nullptr;
            // The copy is made before the entry changes, so a failure keeps the old value. The old
            // string stays in the pool, which means value may even point to it.
            if (value && !(copy = pool.copy(value))) return false;
            items[i].value = copy;
            return true;
        }
    }
    return append(name, std::strlen(name), value, value ? std::strlen(value) : 0);
}

// Adds without looking for an entry of the same name, so duplicates are kept in order. Name and
// value need not be terminated; a null value is stored as null, not as an empty string.
bool PXMLAttributes::append(const char* name, size_t nameLength, const char* value, size_t valueLength) noexcept {
    if (!detach()) return false;
    PXMLAttribute entry;
    entry.pool = &pool;
    entry.name = pool.copy(name, nameLength);
    if (!entry.name) return false;
    if (value && !(entry.value = pool.copy(value, valueLength))) return false;
    return items.append(entry);
}

// Copies every string into this list's own pool, so the two lists share nothing. On failure the
// entries added so far remain; setAttributes therefore fills a fresh list and throws it away.
bool PXMLAttributes::appendAll(const PXMLAttributes& other) noexcept {
    for (const PXMLAttribute& a : other.items) {
        if (!append(a.name, std::strlen(a.name), a.value, a.value ? std::strlen(a.value) : 0)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// PXMLNode

PXMLNode& PXMLNode::operator=(PXMLNode&& other) noexcept {
    if (this != &other) {
        release();
        take(other);
    }
    return *this;
}

// Overwrites the pointers without freeing them, so release() must have run on a node that holds
// anything. The arena bits move with the pointers they describe; if they were lost, release would
// free arena memory as if it were heap memory.
void PXMLNode::take(PXMLNode& other) noexcept {
    attributes = other.attributes;
    text = other.text;
    name = other.name;
    index = other.index;
    parent = other.parent;
    textLength = other.textLength;
    inArena = other.inArena;
    other.inArena = 0;
    other.attributes = nullptr;
    other.text = nullptr;
    other.name = nullptr;
}

// Each of the three members has its own bit, because an edit may have moved one to the heap while
// the others still lie in the arena.
void PXMLNode::release() noexcept {
    if (!(inArena & kAttributesInArena)) delete attributes;
    attributes = nullptr;
    if (inArena & kTextInArena) text = nullptr;
    else freeOwned(text);
    if (inArena & kNameInArena) name = nullptr;
    else freeOwned(name);
    inArena = 0;
}

bool PXMLNode::setText(const char* value) noexcept {
    return setText(value, value ? std::strlen(value) : 0);
}

// The copy comes before the old text is freed, so value may point into the current text and a
// failure changes nothing. Null clears the text and sets the length to 0, while "" stores an empty
// string.
bool PXMLNode::setText(const char* value, size_t length) noexcept {
    char* copy = nullptr;
    if (value && !(copy = heapCopy(value, length))) return false;
    if (inArena & kTextInArena) inArena &= uint8_t(~kTextInArena);
    else freeOwned(text);
    text = copy;
    textLength = value ? int32_t(length) : 0;
    return true;
}

bool PXMLNode::setName(const char* value) noexcept {
    return setName(value, value ? std::strlen(value) : 0);
}

bool PXMLNode::setName(const char* value, size_t length) noexcept {
    char* copy = nullptr;
    if (value && !(copy = heapCopy(value, length))) return false;
    if (inArena & kNameInArena) inArena &= uint8_t(~kNameInArena);
    else freeOwned(name);
    name = copy;
    return true;
}

// Replaces the whole list with a deep copy; null gives an empty list rather than none, which is
// what lets SetAttribute work on nodes made by AddNode and SetPathText.
bool PXMLNode::setAttributes(const PXMLAttributes* list) noexcept {
    PXMLAttributes* fresh = new (std::nothrow) PXMLAttributes();
    if (!fresh) return false;
    if (list && !fresh->appendAll(*list)) {
        delete fresh;
        return false;
    }
    if (inArena & kAttributesInArena) inArena &= uint8_t(~kAttributesInArena);
    else delete attributes;
    attributes = fresh;
    return true;
}

// ---------------------------------------------------------------------------
// PXML lookups

PXML::~PXML() = default;

int PXML::Reserved() {
    return 0;
}

// The search starts behind after, so passing -1 finds the first match and passing the previous
// result finds the next. A caller that loops must stop at -1, since passing that back in starts
// again from the top. Parent -1 searches the top-level elements.
int PXML::FindChild(int parent, const char* name, int after) const noexcept {
    if (!name) return -1;
    for (int i = after < -1 ? 0 : after + 1; i < nodes.count; ++i) {
        if (nodes[i].parent == parent && sameName(nodes[i].name, name)) return i;
    }
    return -1;
}

int PXML::FindNode(const char* name, int after) const noexcept {
    if (!name) return -1;
    for (int i = after < -1 ? 0 : after + 1; i < nodes.count; ++i) {
        if (sameName(nodes[i].name, name)) return i;
    }
    return -1;
}

// Takes the first matching child at each level and never goes back: with two elements "a" of which
// only the second has a child "b", "a/b" gives -1. An empty path or "/" gives parent itself.
int PXML::FindPath(int parent, const char* path) const noexcept {
    if (!path) return -1;
    const char* p = path;
    if (*p == '/') ++p;
    int current = parent;
    while (*p) {
        const char* end = std::strchr(p, '/');
        size_t length = end ? size_t(end - p) : std::strlen(p);
        int found = -1;
        for (int i = 0; i < nodes.count; ++i) {
            if (nodes[i].parent == current && sameName(nodes[i].name, p, length)) {
                found = i;
                break;
            }
        }
        if (found < 0) return -1;
        current = found;
        if (!end) break;
        p = end + 1;  // a '/' at the very end ends the walk
    }
    return current;
}

// Resolves the path among the nodes behind start, beginning with start's own siblings, or at the
// top level when start is -1 or past the end. A component without a match leaves current as it is
// and the walk goes on, so the result speaks only for the last component; matches collects the
// index of each component that was found.
int PXML::FindPathFrom(const char* path, int start, Table<int>* matches) const noexcept {
    if (matches) matches->step = -1;
    if (!path) return -1;
    if (start < -1) start = -1;
    int current = start >= 0 && start < nodes.count ? nodes[start].parent : -1;
    const char* p = path;
    if (*p == '/') ++p;
    int result = -1;
    for (;;) {
        const char* end = std::strchr(p, '/');
        size_t length = end ? size_t(end - p) : std::strlen(p);
        result = -1;
        for (int i = start + 1; i < nodes.count; ++i) {
            if (nodes[i].parent == current && sameName(nodes[i].name, p, length)) {
                result = i;
                break;
            }
        }
        if (result >= 0) {
            current = result;
            if (matches) matches->append(result);
        }
        if (!end) break;
        p = end + 1;
    }
    return result;
}

// Appends to out without clearing it, as does PXMLChildIndex::children, so both ways of answering
// GetChildren treat earlier contents alike.
void PXML::scanChildren(int index, Table<int>& out) const {
    out.step = -1;
    for (int i = 0; i < nodes.count; ++i) {
        if (nodes[i].parent == index) out.append(i);
    }
}

void PXML::GetChildren(int index, Table<int>& out) const {
    // Below this size a scan costs less than building the index.
    constexpr int32_t kIndexedFrom = 256;
    if (nodes.count >= kIndexedFrom && index >= -1 && index < nodes.count) {
        // Held while the index is read as well as while it is built, because another reader may
        // replace it. Only the node count is compared: code that changes a parent and keeps the
        // count has to call forgetChildIndex itself.
        std::lock_guard<std::mutex> hold(childIndexLock_);
        // The count tells an index left from before the nodes were cleared.
        if (!childIndex_ || childIndex_->builtFor() != nodes.count) {
            childIndex_.reset(new (std::nothrow) PXMLChildIndex);
            if (childIndex_ && !childIndex_->build(*this)) childIndex_.reset();
        }
        // When memory for the index ran out this is null, and the plain scan below gives the same
        // children.
        if (childIndex_) {
            childIndex_->children(index, out);
            return;
        }
    }
    scanChildren(index, out);
}

void PXML::forgetChildIndex() noexcept {
    std::lock_guard<std::mutex> hold(childIndexLock_);
    childIndex_.reset();
}

// Slot parent + 1 holds a parent's first child, so slot 0 serves the top level. Parents {-1, 0, 0,
// 1} give first_[0] = 0, first_[1] = 1, next_[1] = 2 and first_[2] = 3. Keeping the last child of
// each slot lets one pass append in document order.
bool PXMLChildIndex::build(const PXML& document) {
    document_ = &document;
    first_.clear();
    next_.clear();
    const int32_t n = document.count();
    Table<int32_t> last(-1);
    if (!first_.resize(n + 1) || !next_.resize(n) || !last.resize(n + 1)) {
        first_.clear();
        next_.clear();
        return false;
    }
    for (int32_t i = 0; i <= n; ++i) first_[i] = last[i] = -1;
    for (int32_t i = 0; i < n; ++i) {
        next_[i] = -1;
        // A parent outside the document has no slot: GetChildren finds such
        // nodes only when asked for that very index, which children() then
        // answers by scanning.
        const int32_t parent = document[i].parent;
        if (parent < -1 || parent >= n) continue;
        const int32_t slot = parent + 1;
        if (last[slot] < 0) first_[slot] = i;
        else next_[last[slot]] = i;
        last[slot] = i;
    }
    return true;
}

void PXMLChildIndex::children(int index, Table<int>& out) const {
    if (!document_) return;
    // After a failed build first_ is empty, so every index ends up here and is answered by
    // scanning.
    if (index < -1 || index >= first_.count - 1) {
        document_->scanChildren(index, out);
        return;
    }
    out.step = -1;
    for (int32_t i = first_[index + 1]; i >= 0; i = next_[i]) out.append(i);
}

// Null stands alike for an index out of range, a node without a list, a missing attribute and one
// with a null value.
const char* PXML::GetAttribute(int index, const char* name) const noexcept {
    if (index < 0 || index >= nodes.count || !nodes[index].attributes) return nullptr;
    return nodes[index].attributes->find(name);
}

// ---------------------------------------------------------------------------
// PXML writers

int PXML::appendNode(PXMLNode&& node) {
    forgetChildIndex();
    int index = nodes.count;
    if (!nodes.resize(index + 1)) return -1;
    node.index = index;
    nodes[index] = std::move(node);
    return index;
}

int PXML::SetAttribute(int index, const char* name, const char* value) {
    if (index < 0 || index >= nodes.count) return -1;
    if (nodes[index].attributes) nodes[index].attributes->set(name, value);
    return 0;
}

// The parent is stored unchecked. A null name is accepted, but the lookups by name then never find
// the node.
int PXML::AddNode(int parent, const char* name, const char* text) {
    PXMLNode node;
    if (!node.setName(name) || !node.setText(text) || !node.setAttributes(nullptr)) return -1;
    node.parent = parent;
    return appendNode(std::move(node));
}

// Walks the path, reusing the first matching element at each level and creating those that are
// missing with empty text. At the last component an existing element gets the new text, or with
// appendLast a further sibling is added: "list/item" then adds another "item" under the first
// "list". Elements created before a failure stay in the document.
int PXML::SetPathText(int parent, const char* path, const char* text, bool appendLast) {
    if (!path) return -1;
    const char* p = path;
    if (*p == '/') ++p;
    int current = parent;
    bool any = false;
    while (*p) {
        const char* end = std::strchr(p, '/');
        size_t length = end ? size_t(end - p) : std::strlen(p);
        const char* next = end ? end + 1 : p + length;
        // An empty component (a doubled '/') names nothing; a nameless
        // element could not be written back.
        if (length == 0) {
            p = next;
            continue;
        }
        // Slashes after the component do not count as more path, so in "a/b//" the component "b"
        // is already the last.
        bool last = true;
        for (const char* q = next; *q; ++q) {
            if (*q != '/') {
                last = false;
                break;
            }
        }
        int found = -1;
        for (int i = 0; i < nodes.count; ++i) {
            if (nodes[i].parent == current && sameName(nodes[i].name, p, length)) {
                found = i;
                break;
            }
        }
        any = true;
        if (found >= 0 && !last) {
            current = found;
        } else if (found >= 0 && !appendLast) {
            if (!nodes[found].setText(text)) return -1;
            return found;
        } else {
            PXMLNode node;
            bool ok = node.setName(p, length) && node.setAttributes(nullptr) &&
                      (last ? node.setText(text) : node.setText("", 0));
            node.parent = current;
            int added = ok ? appendNode(std::move(node)) : -1;
            if (added < 0) return -1;
            current = added;
        }
        if (last) break;
        p = next;
    }
    // A path that is empty or holds only slashes named nothing, and parent must not be returned as
    // if it had been written to.
    return any ? current : -1;
}

// ---------------------------------------------------------------------------
// Saving

namespace {

// Copies the stretches between special characters in one piece: "a<b" puts out "a", then "&lt;",
// then "b". The text must not be escaped already, as "&lt;" would become "&amp;lt;".
void appendEscaped(StringBuilder& out, const char* text) {
    const char* run = text;
    for (const char* p = text; *p; ++p) {
        const char* entity;
        switch (*p) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '\'': entity = "&apos;"; break;
        case '"': entity = "&quot;"; break;
        case '>': entity = "&gt;"; break;
        default: continue;
        }
        out.appendCount(run, p - run);
        out.append(entity);
        run = p + 1;
    }
    out.append(run);
}

// Collects output and hands it to the stream in large pieces.
class NodeWriter {
public:
    explicit NodeWriter(PStream* stream) : stream_(stream) {}

    // Writes in pieces of at most 0x40000000 bytes because Write takes an int length. A short
    // write counts as failure, and a failure is final: later calls return false without touching
    // the stream.
    bool flush() {
        if (failed_) return false;
        if (buffer_.length() == 0) return true;
        ErrorChain err;
        int64_t done = 0;
        while (done < buffer_.length()) {
            int64_t left = buffer_.length() - done;
            int piece = left > 0x40000000 ? 0x40000000 : int(left);
            int written = 0;
            if (stream_->Write(err, buffer_.data() + done, piece, &written) || written != piece) {
                failed_ = true;
                return false;
            }
            done += piece;
        }
        buffer_.clear();
        return true;
    }
    bool maybeFlush() { return buffer_.length() < 65536 || flush(); }
    StringBuilder& out() { return buffer_; }
    bool failed() const { return failed_ || buffer_.allocationFailed(); }

private:
    PStream* stream_;
    StringBuilder buffer_{65536};
    bool failed_ = false;
};

}  // namespace

namespace {

// Indentation shows the structure of documents people read; past this depth
// it only adds bytes (a deeply nested document would grow with the square
// of its depth), so deeper lines keep this indentation.
constexpr int32_t kMaxIndent = 32;

// The children of every node in document order, as first-child and
// next-sibling links built in one pass over the nodes. A node whose parent
// does not precede it is skipped: it cannot be reached without a cycle.
struct ChildLinks {
    Table<int32_t> firstChild{-1};
    Table<int32_t> nextSibling{-1};

    bool build(const Table<PXMLNode>& nodes) {
        const int32_t n = nodes.count;
        Table<int32_t> lastChild(-1);
        if (!firstChild.resize(n) || !nextSibling.resize(n) || !lastChild.resize(n)) return false;
        for (int32_t i = 0; i < n; ++i) firstChild[i] = nextSibling[i] = lastChild[i] = -1;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t p = nodes[i].parent;
            // Requiring the parent to come first means every link leads to a higher index, so the
            // walk in writeSubtree must end. Top-level nodes are not linked either; SaveFile
            // starts from each of them itself.
            if (p < 0 || p >= i) continue;
            if (lastChild[p] < 0) firstChild[p] = i;
            else nextSibling[lastChild[p]] = i;
            lastChild[p] = i;
        }
        return true;
    }
};

// Writes one node and its descendants, with an explicit stack so that deep
// documents cannot exhaust the call stack. False on the first failure.
bool writeSubtree(const Table<PXMLNode>& nodes, const ChildLinks& links, int32_t index, int32_t depth,
                  NodeWriter& writer) {
    StringBuilder& out = writer.out();
    struct Frame {
        int32_t node;
        int32_t depth;
        int32_t nextChild;  // -2: not yet opened
    };
    // Holds the path from the starting element down to the current one, so it grows with depth and
    // not with the number of nodes.
    Table<Frame> stack(-1);
    if (!stack.append(Frame{index, depth, -2})) return false;
    while (stack.count > 0) {
        Frame& top = stack.last();
        const PXMLNode& node = nodes[top.node];
        const char* name = node.name ? node.name : "";
        const int32_t indent = top.depth < kMaxIndent ? top.depth : kMaxIndent;
        if (top.nextChild == -2) {
            out.appendRepeated(' ', indent).appendChar('<').append(name);
            if (node.attributes) {
                for (const PXMLAttribute& a : node.attributes->items) {
                    out.appendChar(' ').append(a.name).append("=\"");
                    if (a.value) appendEscaped(out, a.value);
                    out.appendChar('"');
                }
            }
            out.appendChar('>');
            if (links.firstChild[top.node] < 0) {
                // Text is written only for an element without linked children, on the same line as
                // its tags, so no indentation gets into it.
                if (node.text && *node.text) appendEscaped(out, node.text);
                out.append("</").append(name).append(">\n");
                stack.resize(stack.count - 1);
            } else {
                out.appendChar('\n');
                top.nextChild = links.firstChild[top.node];
            }
        } else if (top.nextChild >= 0) {
            const int32_t child = top.nextChild;
            const int32_t childDepth = top.depth < INT32_MAX ? top.depth + 1 : top.depth;
            // The parent's place is moved on before the child is pushed, because append may move
            // the stack's storage and leave top dangling.
            top.nextChild = links.nextSibling[child];
            if (top.nextChild < 0) top.nextChild = -1;
            if (!stack.append(Frame{child, childDepth, -2})) return false;
        } else {
            out.appendRepeated(' ', indent).append("</").append(name).append(">\n");
            stack.resize(stack.count - 1);
        }
        // A failed buffer is noticed before maybeFlush, so output cut short by lack of memory is
        // not passed on as if it were complete.
        if (writer.failed() || !writer.maybeFlush()) return false;
    }
    return true;
}

}  // namespace

int PXML::WriteNode(int index, PStream* stream, int depth) {
    if (index < 0 || index >= nodes.count || !stream) return 1;
    ChildLinks links;
    if (!links.build(nodes)) return 1;
    NodeWriter writer(stream);
    if (!writeSubtree(nodes, links, index, depth < 0 ? 0 : depth, writer)) return 1;
    // The last flush is needed for the rest that stayed below the 65536-byte threshold; a small
    // subtree reaches the stream only here.
    return writer.flush() && !writer.failed() ? 0 : 1;
}

// Returns -1 when the file cannot be created, 1 when anything fails after that, and 0 on success.
// The output goes straight to path, so a failure halfway leaves an incomplete file there.
int PXML::SaveFile(const char* path) {
    PFileStream file;
    ErrorChain err;
    if (file.Create(err, path, 0)) return -1;
    // The child links are built once for the whole document: building them
    // per top-level element made saving quadratic in their number.
    int result = 0;
    ChildLinks links;
    if (!links.build(nodes)) result = 1;
    NodeWriter writer(&file);
    for (int i = 0; i < nodes.count && result == 0; ++i) {
        if (nodes[i].parent == -1 && !writeSubtree(nodes, links, i, 0, writer)) result = 1;
    }
    if (result == 0 && (!writer.flush() || writer.failed())) result = 1;
    // Close comes first in the condition so that it runs even after an earlier failure; its own
    // error counts as a failed save.
    if (file.Close(err) && result == 0) result = 1;
    return result;
}
