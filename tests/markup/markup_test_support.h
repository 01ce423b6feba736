// Helpers shared by the markup tests: parsing with the options the
// installer's pages use, and the tree as its debug dump.
#pragma once

#include <string>

#include "installer/ui/markup/markdown_document.h"

namespace markup_test {

// The options of the console and the markup views: a list line after a
// paragraph line joins it, lettered lists on, indent width 4, blank join.
inline MarkdownOptions pageOptions(uint8_t extra = 0) {
    MarkdownOptions options;
    options.flags = uint8_t(kMdListJoinsParagraph | kMdLetteredLists | extra);
    options.indentWidth = 4;
    options.joinChar = ' ';
    return options;
}

inline std::string dump(const MarkdownDocument& doc) {
    StringBuilder out;
    MarkdownDocument::dumpTree(out, doc.root(), 0);
    return out.c_str();
}

// Parses and translates; the result flags go to `flags`.
inline std::string translate(const char* text, NDMTranslator& translator, const MarkdownOptions& options,
                             uint8_t* flags = nullptr) {
    MarkdownDocument doc(options);
    MarkdownResult result;
    doc.parse(result, text);
    if (flags) *flags = result.flags;
    doc.translate(translator);
    const char* out = translator.getResultText();
    return out ? out : "";
}

}  // namespace markup_test
