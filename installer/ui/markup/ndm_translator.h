// The receiving side of a NordaMarkdown walk.
//
// MarkdownDocument::translate replays a parsed tree as a flat sequence of
// begin/end calls with the texts in between, so each output format (HTML,
// wrapped plain text, rich text) is one small class that never sees the
// tree. The order of the operations is fixed: callers and translators agree
// on it as on a binary interface. Every operation does nothing unless a
// translator gives it a meaning.
#pragma once

#include <cstdint>

#include "common/strings.h"

// Kinds of list passed to beginList/endList.
enum NDMListKind : int32_t { kListBullets = 0, kListNumbers = 1, kListLetters = 2 };

class NDMTranslator {
public:
    virtual ~NDMTranslator() = default;

    virtual void beginDocument() {}
    virtual void endDocument() {}
    virtual void beginHeading(int32_t /*level 1-6*/) {}
    virtual void endHeading(int32_t /*level*/) {}
    virtual void beginList(int32_t /*NDMListKind*/) {}
    virtual void endList(int32_t /*NDMListKind*/) {}
    virtual void beginItem() {}
    virtual void endItem() {}
    virtual void beginBold() {}
    virtual void endBold() {}
    virtual void beginItalic() {}
    virtual void endItalic() {}
    virtual void beginQuote() {}
    virtual void endQuote() {}
    virtual void beginParagraph() {}
    virtual void endParagraph() {}
    virtual void beginCompound() {}
    virtual void endCompound() {}
    // A non-empty text of a node.
    virtual void writeText(const char* /*text*/) {}
    // Called once before the walk with the size of the parsed text, so the
    // output can be reserved in one step.
    virtual void reserve(int64_t /*size*/) {}
    // The output, read by the caller after the walk (null when the
    // translator writes elsewhere).
    virtual RefString getResult() { return RefString(); }
    virtual const char* getResultText() { return nullptr; }
};
