// MarkdownDocument: the parser of NordaMarkdown, the installer's own small
// markup for the long texts of an installation description.
//
// The parser is line-based. Each line is classified by its first
// characters and its indentation (markdown_lines.h), runs of lines are
// grouped into blocks (paragraphs, lists, headings, quotes) and a second
// pass finds bold and italic spans inside the block texts
// (markdown_emphasis.h). The tree is then replayed into an NDMTranslator,
// which makes the output.
//
// The texts come from downloaded packages: bad markup never throws, it is
// reported in the parse result with a line and column, and callers show
// nothing translated unless the result is clean. Nesting (quotes inside
// quotes, lists inside list items, emphasis inside emphasis) is limited to
// kMaxNesting levels so that a hostile text cannot exhaust the stack; a
// deeper text is reported as a block that failed to build.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/string_builder.h"
#include "common/strings.h"
#include "installer/ui/markup/ndm_translator.h"

// Node and line kinds; the numbers are part of the debug dump and of tests.
enum MarkdownKind : int32_t {
    kMdNone = 0,
    kMdBlank = 1,       // blank line (lines only)
    kMdDocument = 2,    // root
    kMdPlain = 3,       // a line, or a paragraph not followed by a blank line
    kMdParagraph = 4,   // paragraph followed by a blank line
    kMdBold = 5,
    kMdItalic = 6,
    kMdBullets = 7,     // bulleted list (as a line: a bullet item)
    kMdNumbers = 8,     // numbered list (as a line: a numbered item)
    kMdLetters = 9,     // lettered list (as a line: a lettered item)
    kMdItem = 10,
    kMdHeading1 = 11,
    kMdHeading2 = 12,
    kMdHeading3 = 13,
    kMdHeading4 = 14,
    kMdHeading5 = 15,
    kMdHeading6 = 16,
    kMdQuote = 17,
    kMdCompound = 18,   // a plain line split into plain, bold and italic parts
};

// The four-character name of a kind used in the debug dump ("????" for an
// unknown number).
const char* markdownKindName(int32_t kind);
inline bool isMarkdownList(int32_t kind) { return kind >= kMdBullets && kind <= kMdLetters; }
inline bool isMarkdownHeading(int32_t kind) { return kind >= kMdHeading1 && kind <= kMdHeading6; }

// One node of the parsed tree. Owns its text and its children.
struct MarkdownNode {
    int32_t kind = kMdNone;
    RefString text;  // may be null
    Table<MarkdownNode*>* children = nullptr;  // null while there are none
    int32_t line = -1;  // first line record of the node; -1 for text nodes made inside items

    MarkdownNode(int32_t k, int32_t l) : kind(k), line(l) {}
    MarkdownNode(const MarkdownNode&) = delete;
    MarkdownNode& operator=(const MarkdownNode&) = delete;
    ~MarkdownNode();

    int32_t childCount() const { return children ? children->count : 0; }
    MarkdownNode* child(int32_t i) const { return children->data[i]; }
    // Takes ownership; false (node deleted) when the table cannot grow.
    bool appendChild(MarkdownNode* node);
    // Deletes every child.
    void dropChildren();
};

// Parser option flags.
enum MarkdownFlags : uint8_t {
    kMdListJoinsParagraph = 1,  // a list line right after a paragraph line joins it as raw text
    kMdLetteredLists = 2,       // "a." items are recognised
    kMdContinueOnProblems = 4,  // build the tree and run emphasis despite problems
    kMdCheckUtf8 = 8,           // report byte sequences that are not UTF-8
};

struct MarkdownOptions {
    uint8_t flags = 0;
    int32_t indentWidth = 4;   // blanks per indentation level
    int32_t joinChar = ' ';    // put between joined lines (0: nothing)
    StringBuilder* debug = nullptr;  // receives the line list and tree dumps
};

// Parse result flags.
enum MarkdownProblem : uint8_t {
    kMdNullText = 1,
    kMdEmptyText = 2,
    kMdBadBlock = 8,
    kMdBadEmphasis = 0x10,
    kMdBadUtf8 = 0x20,
};

struct MarkdownResult {
    uint8_t flags = 0;
    int32_t line = -1;
    int32_t column = -1;

    // ORs the flags in; the position is taken when none was set or it lies
    // before the one set.
    void add(uint8_t problem, int32_t atLine, int32_t atColumn);
};

class MarkdownDocument {
public:
    static constexpr int32_t kMaxNesting = 64;

    explicit MarkdownDocument(const MarkdownOptions& options);
    MarkdownDocument(const MarkdownDocument&) = delete;
    MarkdownDocument& operator=(const MarkdownDocument&) = delete;
    ~MarkdownDocument();

    // Replaces the tree with the parse of the text (NUL-terminated).
    void parse(MarkdownResult& result, const char* text);
    // Replays the tree (when there is one) into the translator.
    void translate(NDMTranslator& translator) const;

    // The root (kind kMdDocument), null before the first parse.
    const MarkdownNode* root() const { return root_; }
    // Appends the tree dump of the debug output for the node.
    static void dumpTree(StringBuilder& out, const MarkdownNode* node, int depth);

private:
    friend class MarkdownTreeBuilder;

    // Parses with an explicit nesting depth (quotes parse their text as a
    // nested document).
    void parseNested(MarkdownResult& result, const char* text, int32_t nesting);

    MarkdownOptions options_;
    StringBuilder* debug_ = nullptr;
    int32_t emphasisEnabled_ = 1;
    StringBuilder text_{8192, 1.6f};
    MarkdownNode* root_ = nullptr;
};
