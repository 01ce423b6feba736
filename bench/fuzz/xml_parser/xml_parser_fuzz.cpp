// Feeds arbitrary bytes to the XML parser under every combination of checks,
// walks the resulting document, and checks that a document parsed under all
// checks survives being saved and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/streams.h"
#include "common/xml_document.h"

namespace {

// Aborts instead of using assert, so a broken rule stops the fuzzer in builds with NDEBUG too.
void check(bool condition) {
    if (!condition) std::abort();
}

// A null matches only another null: a missing text and an empty one count as different.
bool sameText(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

// Holds for failed parses too: whatever nodes the document keeps must have a parent that comes
// before them, or -1 at the top level.
void walk(const PXML& doc) {
    Table<int> children;
    for (int i = 0; i < doc.count(); ++i) {
        const PXMLNode& node = doc[i];
        check(node.index == i);
        check(node.parent >= -1 && node.parent < i);
        check(node.name != nullptr && node.attributes != nullptr);
        // Siblings may share a name, and the search may then answer with the earlier one, hence <=
        // and not ==.
        check(doc.FindChild(node.parent, node.name, -1) <= i);
        for (int a = 0; a < node.attributes->count(); ++a) {
            check(doc.GetAttribute(i, (*node.attributes)[a].name) != nullptr);
        }
    }
    doc.GetChildren(-1, children);
    if (doc.count() > 0) {
        doc.FindPathFrom(doc[0].name, -1, &children);
        doc.FindPath(-1, doc[doc.count() - 1].name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The top bit of the first byte is dropped, so 0x80 and 0x00 both parse with no flag set.
    const int flags = data[0] & 0x7F;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    PXML doc;
    ErrorChain err;
    doc.ParseText(err, text, length, -1, flags);
    // Comes before the look at err, so that a document left half built by an error is walked as
    // well.
    walk(doc);
    if (err) {
        RefString message = err.toString();
        check(message.c_str() != nullptr);
        return 0;
    }

    // A clean parse under all checks must read back the same after saving.
    if (flags != xmlcheck::All || std::memchr(text, 0, length) != nullptr) return 0;
    // Six bytes for each input byte, as many as &quot; takes for one quote, and 4096 on top: 100
    // bytes of text get 4,696.
    PBufStream out(int64_t(length) * 6 + 4096);
    int result = 0;
    for (int i = 0; i < doc.count() && result == 0; ++i) {
        // Only top-level nodes are started here; the count check below fails unless WriteNode
        // writes their descendants too.
        if (doc[i].parent == -1) result = doc.WriteNode(i, &out, 0);
    }
    check(result == 0);
    PXML back;
    back.ParseText(err, out.Buffer(), size_t(out.Tell()), -1, xmlcheck::All);
    check(!err);
    // Must come before the loop, which indexes both documents with the same i.
    check(back.count() == doc.count());
    for (int i = 0; i < doc.count(); ++i) {
        check(sameText(back[i].name, doc[i].name));
        check(sameText(back[i].text, doc[i].text));
        check(back[i].parent == doc[i].parent);
        check(back[i].attributes->count() == doc[i].attributes->count());
        for (int a = 0; a < doc[i].attributes->count(); ++a) {
            check(sameText((*back[i].attributes)[a].name, (*doc[i].attributes)[a].name));
            check(sameText((*back[i].attributes)[a].value, (*doc[i].attributes)[a].value));
        }
    }
    return 0;
}
