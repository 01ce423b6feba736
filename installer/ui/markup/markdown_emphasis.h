// The emphasis pass of the NordaMarkdown parser: finds bold ("**", "__")
// and italic ("*", "_") spans in the texts of the parsed tree and turns
// them into nodes, and removes the backslash escapes of texts without
// emphasis.
//
// A text that holds emphasis markers which give no emphasis (a lone "**"
// between blanks) is a problem the writer must see, so it is reported
// rather than shown with stray stars.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/strings.h"
#include "installer/ui/markup/markdown_document.h"

namespace MarkdownEmphasis {

struct Span {
    RefString text;
    int32_t kind = 0;  // kMdPlain, kMdItalic or kMdBold
};

// Splits a text into plain, italic and bold spans. Backslash escapes stay
// in the span texts.
void splitSpans(const char* text, Table<Span>& spans);

// The text without the backslashes that escape one of \ * _ # + - .
RefString unescape(const char* text);

// Runs the pass over the node and its children. `depth` is the node's depth
// in the tree; no node is made below MarkdownDocument::kMaxNesting * 4.
// Problems are added to the result; false when the pass stopped on one
// (options without kMdContinueOnProblems).
bool run(MarkdownNode* node, MarkdownResult& result, uint8_t flags, int32_t depth);

}  // namespace MarkdownEmphasis
