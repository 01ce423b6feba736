/*
 * Parses markup into a tree of nodes and replays that tree into a translator. Parsing drops
 * carriage returns, splits the text into line records, optionally checks their UTF-8, builds
 * blocks from runs of records and then runs the emphasis pass over the finished tree. Lists build
 * their items' contents by recursion over a range of the same records, while a quote parses its
 * contents as a separate document and takes over the resulting root. Each stage adds its problems
 * to one result, and a problem stops the later stages unless kMdContinueOnProblems is set.
 * translate() relies on a tree from an earlier parse().
 */
#include "installer/ui/markup/markdown_document.h"

#include <cstring>

#include "installer/ui/markup/markdown_emphasis.h"
#include "installer/ui/markup/markdown_lines.h"

namespace {

const char* const kKindNames[] = {"NONE", "BLNK", "DOC ", "PLN ", "PAR ", "BOLD", "ITAL", "UNLI", "OLNU", "OLAL",
                                  " LI ", " H1 ", " H2 ", " H3 ", " H4 ", " H5 ", " H6 ", "BLKQ", "CMPS"};

}  // namespace

const char* markdownKindName(int32_t kind) {
    if (kind < 0 || kind >= int32_t(sizeof(kKindNames) / sizeof(kKindNames[0]))) return "????";
    return kKindNames[kind];
}

MarkdownNode::~MarkdownNode() { dropChildren(); }

// The child table is made on first use. After a false return the node is gone, so a caller must
// not touch it again.
bool MarkdownNode::appendChild(MarkdownNode* node) {
    if (!children) children = new Table<MarkdownNode*>(16);
    if (!children->append(node)) {
        delete node;
        return false;
    }
    return true;
}

// Deleting a child runs its destructor, which drops its own children in turn. The pointer is
// cleared so that the node counts as childless and can take new children.
void MarkdownNode::dropChildren() {
    if (!children) return;
    for (int32_t i = 0; i < children->count; ++i) delete children->data[i];
    delete children;
    children = nullptr;
}

void MarkdownResult::add(uint8_t problem, int32_t atLine, int32_t atColumn) {
    flags |= problem;
    if (line == -1 || atLine < line || (atLine == line && atColumn < column)) {
        line = atLine;
        column = atColumn;
    }
}

// Builds the block tree from the line records of one (possibly nested)
// document.
class MarkdownTreeBuilder {
public:
    MarkdownTreeBuilder(MarkdownDocument& doc, const Table<MarkdownLine>& lines, MarkdownResult& result)
        : doc_(doc), lines_(lines), result_(result) {}

    // Builds records from..to into the parent; false when building stopped
    // on a problem.
    bool build(MarkdownNode* parent, int32_t from, int32_t to, int32_t nesting);

private:
    // Tells the builder to give up: a problem has been recorded and the options do not ask to go
    // on.
    bool stopped() const { return result_.flags && !(doc_.options_.flags & kMdContinueOnProblems); }
    void appendJoined(StringBuilder& text, const RefString& part) {
        if (doc_.options_.joinChar) text.appendChar(char(doc_.options_.joinChar));
        text.appendRefString(part);
    }
    MarkdownNode* buildPlain(int32_t first, int32_t last);
    MarkdownNode* buildList(int32_t first, int32_t last, int32_t nesting);
    MarkdownNode* buildQuote(int32_t first, int32_t last, int32_t nesting);

    MarkdownDocument& doc_;
    const Table<MarkdownLine>& lines_;
    MarkdownResult& result_;
};

// Joins the records first..last into one text node. With a blank as the join character, "one",
// "two" and a blank line become "one two" as a paragraph; without the blank line the node stays
// plain.
MarkdownNode* MarkdownTreeBuilder::buildPlain(int32_t first, int32_t last) {
    StringBuilder text(256, 1.6f);
    text.appendRefString(lines_[first].content);
    bool blank = false;
    for (int32_t j = first + 1; j <= last; ++j) {
        const MarkdownLine& record = lines_[j];
        if (record.kind == kMdBlank) blank = true;
        if (record.content.empty()) continue;
        // A record of another kind, such as a list line joined to the paragraph, contributes its
        // whole line, so its marker stays visible in the text.
        appendJoined(text, record.kind == kMdPlain ? record.content : record.line);
    }
    auto* node = new MarkdownNode(blank ? kMdParagraph : kMdPlain, first);
    node->text = text.toRefString();
    return node;
}

// Works in two passes: the first collects the records that start an item at the list's own level,
// the second builds an item from each start up to the record before the next one. Records at other
// levels therefore fall inside an item and are built as its children.
MarkdownNode* MarkdownTreeBuilder::buildList(int32_t first, int32_t last, int32_t nesting) {
    const int32_t kind = lines_[first].kind;
    const int32_t level = lines_[first].level;
    Table<int32_t> starts(16);
    int32_t blanks = 0;
    for (int32_t j = first; j <= last; ++j) {
        const MarkdownLine& record = lines_[j];
        if (record.kind == kMdBlank) ++blanks;
        // Before the first blank line the items may switch between bullets,
        // numbers and letters; after it only the list's own kind continues.
        if (record.level == level && (record.kind == kind || (blanks == 0 && isMarkdownList(record.kind)))) {
            starts.append(j);
        }
    }
    // The first record matches its own level and kind, so an empty table means that it could not
    // be stored.
    if (starts.count == 0) {
        result_.add(kMdBadBlock, first + 1, 0);
        return nullptr;
    }
    // Blank lines decide whether item texts become paragraphs, and the choice holds for the whole
    // list. Three items with two blank lines among their records give paragraphs (2 < 2 fails);
    // with one blank line they stay plain (1 < 2). Blank lines inside nested content count too.
    const int32_t textKind = (blanks == 0 || blanks < starts.count - 1) ? kMdPlain : kMdParagraph;
    auto* list = new MarkdownNode(kind, first);
    for (int32_t s = 0; s < starts.count; ++s) {
        const int32_t itemFirst = starts[s];
        const int32_t itemLast = s + 1 < starts.count ? starts[s + 1] - 1 : last;
        StringBuilder text(256, 1.6f);
        text.appendRefString(lines_[itemFirst].content);
        int32_t next = itemFirst + 1;
        // Plain lines directly after the item's first line continue its text. The first record of
        // another kind ends this, and the rest of the range goes to build() as child blocks.
        while (next <= itemLast && lines_[next].kind == kMdPlain) {
            appendJoined(text, lines_[next].content);
            ++next;
        }
        auto* item = new MarkdownNode(kMdItem, itemFirst);
        auto* textNode = new MarkdownNode(textKind, -1);
        textNode->text = text.toRefString();
        if (textNode->text.isNull()) textNode->text.assign("");
        item->appendChild(textNode);
        const bool built = build(item, next, itemLast, nesting);
        // A list cut short here is still returned, so that the caller can attach it and the tree
        // owns what was built.
        if (!list->appendChild(item) || (!built && stopped())) break;
    }
    return list;
}

// Puts the contents of the quote's records back together as text and parses that as a document of
// its own, so a quote can hold the same blocks as the top level. The nesting count is handed on,
// which makes the depth limit hold across quotes as well.
MarkdownNode* MarkdownTreeBuilder::buildQuote(int32_t first, int32_t last, int32_t nesting) {
    StringBuilder text(256, 1.6f);
    for (int32_t j = first; j <= last; ++j) {
        text.appendRefString(lines_[j].content);
        text.appendChar('\n');
    }
    MarkdownOptions nested = doc_.options_;
    nested.flags &= uint8_t(~kMdListJoinsParagraph);
    nested.indentWidth = 2;
    MarkdownDocument inner(nested);
    // The outer document runs the emphasis pass after its tree is complete, quotes included, so
    // the inner parse must not run it as well.
    inner.emphasisEnabled_ = 0;
    MarkdownResult innerResult;
    inner.parseNested(innerResult, text.c_str(), nesting);
    if (innerResult.flags) {
        result_.add(innerResult.flags, innerResult.line >= 0 ? innerResult.line + first : first + 1,
                    innerResult.column);
    }
    MarkdownNode* quote = inner.root_;
    // The tree now belongs to this quote; clearing the pointer keeps the inner document's
    // destructor from deleting it.
    inner.root_ = nullptr;
    if (!quote) quote = new MarkdownNode(kMdQuote, first);
    // The inner root arrives as kMdDocument. Left so, walk() would call beginDocument() in the
    // middle of the output, which makes the HTML translator clear all it has written.
    quote->kind = kMdQuote;
    quote->line = first;
    return quote;
}

bool MarkdownTreeBuilder::build(MarkdownNode* parent, int32_t from, int32_t to, int32_t nesting) {
    const uint8_t flags = doc_.options_.flags;
    int32_t i = from;
    while (i <= to) {
        const MarkdownLine& record = lines_[i];
        MarkdownNode* node = nullptr;
        int32_t next = i + 1;
        if (record.kind == kMdBlank) {
            i = next;
            continue;
        }
        const bool nests = isMarkdownList(record.kind) || record.kind == kMdQuote;
        // Nesting values 0 to 63 may open one more level, so 64 levels are built and the 65th is
        // reported.
        if (nests && nesting >= MarkdownDocument::kMaxNesting) {
            // Deeper than any real text goes: refuse rather than recurse on.
            result_.add(kMdBadBlock, i + 1, 0);
        } else if (record.kind == kMdPlain) {
            const int32_t last = MarkdownLines::blockEnd(lines_, i, flags, to);
            node = buildPlain(i, last);
            next = last + 1;
        } else if (isMarkdownList(record.kind)) {
            const int32_t last = MarkdownLines::blockEnd(lines_, i, flags, to);
            node = buildList(i, last, nesting + 1);
            next = last + 1;
        } else if (isMarkdownHeading(record.kind)) {
            node = new MarkdownNode(record.kind, i);
            node->text = record.content;
        } else if (record.kind == kMdQuote) {
            const int32_t last = MarkdownLines::blockEnd(lines_, i, flags, to);
            node = buildQuote(i, last, nesting + 1);
            next = last + 1;
        } else {
            result_.add(kMdBadBlock, i + 1, 0);
        }
        // Attached before the stop check, so that a partly built node is freed with the tree.
        if (node) parent->appendChild(node);
        if (stopped()) return false;
        i = next;
    }
    return true;
}

MarkdownDocument::MarkdownDocument(const MarkdownOptions& options) : options_(options), debug_(options.debug) {}

MarkdownDocument::~MarkdownDocument() { deleteOwned(root_); }

void MarkdownDocument::parse(MarkdownResult& result, const char* text) { parseNested(result, text, 0); }

// A null or empty text, or a failed split, returns before the old tree is replaced, so the result
// has to be checked before translate() is called. Null and empty texts set their flag directly and
// leave the position at -1.
void MarkdownDocument::parseNested(MarkdownResult& result, const char* text, int32_t nesting) {
    result = MarkdownResult();
    if (!text) {
        result.flags = kMdNullText;
        return;
    }
    if (!*text) {
        result.flags = kMdEmptyText;
        return;
    }
    const size_t length = std::strlen(text);
    StringBuilder copy(int64_t(length) + 1);
    for (const char* p = text; *p; ++p) {
        // Turns CR LF into LF. A CR on its own vanishes too, so "a\rb" becomes "ab".
        if (*p != '\r') copy.appendChar(*p);
    }
    Table<MarkdownLine> lines(256);
    if (copy.allocationFailed() || !MarkdownLines::split(copy.c_str(), options_.flags, options_.indentWidth, lines)) {
        result.add(kMdBadBlock, 0, 0);
        return;
    }

    if (debug_) {
        for (int32_t i = 0; i < lines.count; ++i) {
            debug_->appendFormat("%4d : [%s] (%4d)", i, markdownKindName(lines[i].kind),
                                 MarkdownLines::blockEnd(lines, i, options_.flags, lines.count - 1));
            if (!lines[i].content.empty()) debug_->append(" ").appendRefString(lines[i].content);
            debug_->appendChar('\n');
        }
    }

    if (options_.flags & kMdCheckUtf8) {
        for (int32_t i = 0; i < lines.count && !result.flags; ++i) {
            const char* p = lines[i].line.c_str();
            // The column counts characters, not bytes: a bad byte after one two-byte character is
            // reported at column 1. The outer loop ends at the first line with a problem.
            for (int32_t column = 0; p && *p; ++column) {
                const int n = utf8SequenceLength(p);
                if (n == 0) {
                    result.add(kMdBadUtf8, i, column);
                    break;
                }
                p += n;
            }
        }
    }

    text_.clear();
    // translate() passes this capacity to the translator as its size hint.
    text_.reserve(int64_t(length) + 1);
    deleteOwned(root_);
    root_ = new MarkdownNode(kMdDocument, -1);

    const bool goOn = (options_.flags & kMdContinueOnProblems) != 0;
    if (!result.flags || goOn) {
        // Building and emphasis each report into a result of their own; add() then merges it, so
        // that the flags gather and the earliest position is kept.
        MarkdownResult built;
        MarkdownTreeBuilder builder(*this, lines, built);
        builder.build(root_, 0, lines.count - 1, nesting);
        if (built.flags) result.add(built.flags, built.line, built.column);
    }
    if (debug_) {
        debug_->append("\n\n============ Topology Tree: ============\n\n");
        dumpTree(*debug_, root_, 0);
        debug_->append("\n\n");
    }
    if ((!result.flags || goOn) && emphasisEnabled_) {
        MarkdownResult emphasis;
        MarkdownEmphasis::run(root_, emphasis, options_.flags, 0);
        if (emphasis.flags) result.add(emphasis.flags, emphasis.line, emphasis.column);
    }
    if (debug_) {
        debug_->append("\n\n============ Finalized Tree: ============\n\n");
        dumpTree(*debug_, root_, 0);
        debug_->append("\n\n");
    }
}

namespace {

// Replays one node: begin call, own text, children in order, end call. Plain nodes have no begin
// or end call and add just their text and children. Both switches must cover the same kinds, or a
// translator that tracks depth would lose its balance.
void walk(const MarkdownNode* node, NDMTranslator& t) {
    const int32_t kind = node->kind;
    // List kinds become 0 for bullets, 1 for numbers and 2 for letters; headings become levels 1
    // to 6, so kMdHeading3 (13) gives 3. Each value has meaning just for its own group of kinds.
    const int32_t listKind = kind - kMdBullets;
    const int32_t level = kind - kMdHeading1 + 1;
    switch (kind) {
    case kMdDocument: t.beginDocument(); break;
    case kMdParagraph: t.beginParagraph(); break;
    case kMdBold: t.beginBold(); break;
    case kMdItalic: t.beginItalic(); break;
    case kMdBullets:
    case kMdNumbers:
    case kMdLetters: t.beginList(listKind); break;
    case kMdItem: t.beginItem(); break;
    case kMdQuote: t.beginQuote(); break;
    case kMdCompound: t.beginCompound(); break;
    default:
        if (isMarkdownHeading(kind)) t.beginHeading(level);
        break;
    }
    if (!node->text.empty()) t.writeText(node->text.c_str());
    for (int32_t i = 0; i < node->childCount(); ++i) walk(node->child(i), t);
    switch (kind) {
    case kMdDocument: t.endDocument(); break;
    case kMdParagraph: t.endParagraph(); break;
    case kMdBold: t.endBold(); break;
    case kMdItalic: t.endItalic(); break;
    case kMdBullets:
    case kMdNumbers:
    case kMdLetters: t.endList(listKind); break;
    case kMdItem: t.endItem(); break;
    case kMdQuote: t.endQuote(); break;
    case kMdCompound: t.endCompound(); break;
    default:
        if (isMarkdownHeading(kind)) t.endHeading(level);
        break;
    }
}

}  // namespace

// Leaves the tree unchanged, so one parse can be replayed into several translators.
void MarkdownDocument::translate(NDMTranslator& translator) const {
    if (!root_) return;
    translator.reserve(text_.capacity());
    walk(root_, translator);
}

void MarkdownDocument::dumpTree(StringBuilder& out, const MarkdownNode* node, int depth) {
    if (!node) return;
    for (int i = 0; i < depth; ++i) out.append("|     ");
    out.append("+[").append(markdownKindName(node->kind)).append("]");
    if (!node->text.empty()) out.append(" : ").appendRefString(node->text);
    out.appendChar('\n');
    for (int32_t i = 0; i < node->childCount(); ++i) dumpTree(out, node->child(i), depth + 1);
}
