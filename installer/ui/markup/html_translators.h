// The HTML translators of NordaMarkdown: BasicHTMLTranslator writes a whole
// HTML page (or only its body, when the caller brings its own head and
// tail), InstallerHTMLTranslator the same page inside a font colour for the
// installer's themed HTML view.
//
// Every text that comes from the markup, and the page title, is written
// with &, ", < and > as entities: the texts come from downloaded packages
// and must not be able to add markup or script to the page. The head and
// tail options are HTML that the calling code supplies and are written as
// they are.
#pragma once

#include <cstdint>

#include "common/string_builder.h"
#include "common/strings.h"
#include "installer/ui/markup/ndm_translator.h"

struct TranslatorOptions {
    enum Flags : uint8_t { WriteHead = 1, WriteTail = 2, IndentLines = 4, EndLines = 8 };
    uint8_t flags = WriteHead | WriteTail;
    uint8_t indentWidth = 0;         // indent characters per level
    uint8_t baseLevel = 0;           // levels added to every indented line of the body
    uint8_t headingAlignment = 0;    // kHtmlAlign* index
    uint8_t paragraphAlignment = 0;  // kHtmlAlign* index
    char indentChar = ' ';
    char newlineChar = '\n';
    RefString title;  // replaces "[Untitled]" when not empty
    RefString head;   // when not empty, written instead of the standard head
    RefString tail;   // when not empty, written instead of the standard tail
};

// Indexes of the alignment attributes.
enum HtmlAlignment : uint8_t { kHtmlAlignNone = 0, kHtmlAlignLeft, kHtmlAlignRight, kHtmlAlignCenter, kHtmlAlignJustify };

// The colour 0xAABBGGRR as "#rrggbb" (lower-case; the top byte unused).
RefString formatHtmlColour(uint32_t colour);

// Appends the text with &, ", < and > written as entities.
void appendHtmlEscaped(StringBuilder& out, const char* text);

class BasicHTMLTranslator : public NDMTranslator {
public:
    explicit BasicHTMLTranslator(const TranslatorOptions& options);

    void beginDocument() override;
    void endDocument() override;
    void beginHeading(int32_t level) override;
    void endHeading(int32_t level) override;
    void beginList(int32_t kind) override;
    void endList(int32_t kind) override;
    void beginItem() override;
    void endItem() override;
    void beginBold() override { out_.append("<strong>"); }
    void endBold() override { out_.append("</strong>"); }
    void beginItalic() override { out_.append("<em>"); }
    void endItalic() override { out_.append("</em>"); }
    void beginQuote() override;
    void endQuote() override;
    void beginParagraph() override;
    void endParagraph() override;
    void writeText(const char* text) override { appendHtmlEscaped(out_, text); }
    void reserve(int64_t size) override;
    RefString getResult() override { return out_.toRefString(); }
    const char* getResultText() override { return out_.c_str(); }

protected:
    void indent(int32_t level);
    void endLine();
    void closePendingItem();
    int32_t level() const { return options_.baseLevel + depth_; }
    void headLine(int32_t level, const char* text);

    TranslatorOptions options_;
    bool itemOpen_ = false;
    int32_t depth_ = 0;
    StringBuilder out_{16384, 1.6f};
};

struct InstallerHTMLOptions : TranslatorOptions {
    bool useColour = false;
    int32_t colour = 0;  // 0x..BBGGRR; the low 24 bits are written
};

class InstallerHTMLTranslator : public BasicHTMLTranslator {
public:
    explicit InstallerHTMLTranslator(const InstallerHTMLOptions& options);

    void beginDocument() override;
    void endDocument() override;

private:
    bool useColour_;
    int32_t colour_;
};
