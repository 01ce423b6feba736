// WxRichEditTranslator: NordaMarkdown as rich text (paragraphs, bold,
// italic, alignment, list indentation, text colour).
//
// The translator does not talk to a toolkit control itself: it drives a
// RichEditSink, the handful of rich-text operations it needs (append,
// paragraph, and a style stack closed by endStyle). The graphical pages
// bind the sink to their rich-text control; tests record the calls. Text
// reaches the sink in batches (whole runs between style changes), never
// character by character.
#pragma once

#include <cstdint>

#include "common/string_builder.h"
#include "installer/ui/markup/list_markers.h"
#include "installer/ui/markup/ndm_translator.h"
#include "installer/ui/markup/plain_text_translator.h"

enum RichAlignment : int32_t { kRichAlignLeft = 0, kRichAlignCentre = 1, kRichAlignRight = 2, kRichAlignJustify = 3 };

class RichEditSink {
public:
    virtual ~RichEditSink() = default;
    // Empties the control.
    virtual void clear() = 0;
    // Appends text to the current paragraph.
    virtual void appendText(const char* text) = 0;
    // Starts a new paragraph holding the text (which may be empty).
    virtual void addParagraph(const char* text) = 0;
    // Style stack: each begin pushes a style, endStyle pops the newest.
    virtual void beginAlignment(int32_t alignment) = 0;
    virtual void beginBold() = 0;
    virtual void beginItalic() = 0;
    virtual void beginTextColour(uint8_t red, uint8_t green, uint8_t blue) = 0;
    // Left indent and the indent of the first line relative to it, in
    // tenths of a millimetre.
    virtual void beginLeftIndent(int32_t leftIndent, int32_t subIndent) = 0;
    virtual void endStyle() = 0;
};

class WxRichEditTranslator : public NDMTranslator {
public:
    // options.width is the text colour 0xBBGGRR (red in the low byte) and
    // options.indentWidth the indent per list level in tenths of a
    // millimetre. The sink must outlive the translator.
    WxRichEditTranslator(RichEditSink& sink, const TextTranslatorOptions& options);

    void beginDocument() override;
    void endDocument() override;
    void beginHeading(int32_t level) override;
    void endHeading(int32_t level) override;
    void beginList(int32_t kind) override;
    void endList(int32_t kind) override;
    void beginItem() override;
    void endItem() override;
    void beginBold() override;
    void endBold() override;
    void beginItalic() override;
    void endItalic() override;
    void beginParagraph() override { sink_.addParagraph(""); }
    void endParagraph() override;
    void writeText(const char* text) override;
    void reserve(int64_t size) override;

private:
    void flush();
    void beginColour();

    RichEditSink& sink_;
    TextTranslatorOptions options_;
    ListMarkerStack markers_{'-'};
    StringBuilder pending_{16384, 1.6f};
    bool newParagraph_ = false;
    int32_t currentIndent_ = 0;
};
