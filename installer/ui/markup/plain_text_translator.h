// InstallerPlainTextTranslator: NordaMarkdown as word-wrapped plain text
// for the console and the plain-text view.
//
// Lines are filled greedily and the slack of every line but the last of a
// text is spread over its gaps, unless the lines are to stay ragged (the
// console: stretched blanks read as gaps in the text). Items are prefixed ("- ", "1. ", "a. ")
// and the lines after an item's first line are indented under it. Bold and
// italic may be written as ANSI escape sequences, and with compound
// collection the parts of a paragraph or line are gathered first and
// wrapped as one text.
//
// Wrapping always makes progress: the width left for text is at least one
// character, and a word longer than that is cut into pieces that fit.
#pragma once

#include <cstdint>

#include "common/string_builder.h"
#include "installer/ui/markup/list_markers.h"
#include "installer/ui/markup/ndm_translator.h"

struct TextTranslatorOptions {
    enum Flags : uint8_t {
        // Plain text: bold and italic as ANSI sequences. Rich text: text colour.
        AnsiStyles = 1,
        TextColour = 1,
        // List indentation (and, for plain text, the prefix width in wrapping).
        ListIndent = 2,
        WordWrap = 4,            // plain text only
        CompoundCollection = 8,  // plain text only
        Ragged = 16,             // plain text only: wrapped lines keep single blanks
    };
    uint8_t flags = 0;
    char indentChar = ' ';
    char bulletChar = '-';
    int32_t indentWidth = 2;  // characters per level; tenths of a millimetre for rich text
    int32_t width = 80;       // wrap width; for rich text the text colour 0xBBGGRR
};

class InstallerPlainTextTranslator : public NDMTranslator {
public:
    explicit InstallerPlainTextTranslator(const TextTranslatorOptions& options);

    void beginHeading(int32_t level) override;
    void endHeading(int32_t level) override;
    void beginList(int32_t kind) override;
    void endList(int32_t kind) override;
    void beginItem() override;
    void endItem() override;
    void beginBold() override { beginStyle(bold_); }
    void endBold() override { endStyle(bold_); }
    void beginItalic() override { beginStyle(italic_); }
    void endItalic() override { endStyle(italic_); }
    void beginQuote() override { prefixPending_ = false; }
    void beginParagraph() override;
    void endParagraph() override;
    void beginCompound() override { beginSpan(compound_); }
    void endCompound() override { endSpan(compound_); }
    void writeText(const char* text) override;
    void reserve(int64_t size) override;
    RefString getResult() override { return out_.toRefString(); }
    const char* getResultText() override { return out_.c_str(); }

private:
    bool anyOpen() const { return paragraph_ || compound_ || bold_ || italic_; }
    bool collecting() const { return (options_.flags & TextTranslatorOptions::CompoundCollection) != 0; }
    void beginSpan(int32_t& counter);
    void endSpan(int32_t& counter);
    void beginStyle(int32_t& counter);
    void endStyle(int32_t& counter);
    void flushCompound();
    int32_t prefixWidth() const;
    void wrap(const char* text);

    TextTranslatorOptions options_;
    int32_t paragraph_ = 0, compound_ = 0, bold_ = 0, italic_ = 0;
    ListMarkerStack markers_;
    StringBuilder out_{16384, 1.6f};
    StringBuilder compoundText_{256, 1.6f};
    bool prefixPending_ = false;
    bool textSinceItem_ = false;
};
