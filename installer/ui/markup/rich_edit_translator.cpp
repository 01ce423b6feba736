/*
 * Translates markup events into rich-text calls on the sink. Text gathers in pending_ and goes out
 * when a style, item or paragraph changes, so a batch lands under the styles that were open when
 * it was written. newParagraph_ delays a paragraph break until text arrives, while markers_ and
 * currentIndent_ carry the list state between begin and end calls, which must come in matching
 * pairs.
 */
#include "installer/ui/markup/rich_edit_translator.h"

WxRichEditTranslator::WxRichEditTranslator(RichEditSink& sink, const TextTranslatorOptions& options)
    : sink_(sink), options_(options) {}

void WxRichEditTranslator::flush() {
    if (pending_.length() == 0) return;
    sink_.appendText(pending_.c_str());
    pending_.clear();
}

void WxRichEditTranslator::beginColour() {
    // Red sits in the lowest byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
    const uint32_t colour = uint32_t(options_.width);
    sink_.beginTextColour(uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF));
}

void WxRichEditTranslator::beginDocument() {
    sink_.clear();
    if (options_.flags & TextTranslatorOptions::TextColour) beginColour();
    sink_.beginAlignment(kRichAlignLeft);
}

void WxRichEditTranslator::endDocument() {
    if (pending_.length() > 0) {
        if (newParagraph_) sink_.addParagraph(pending_.c_str());
        else sink_.appendText(pending_.c_str());
        pending_.clear();
    }
    sink_.endStyle();
}

void WxRichEditTranslator::beginHeading(int32_t) {
    flush();
    // Closes the left alignment that beginDocument or the previous endHeading opened; endHeading
    // opens it again, so the next heading has one to close.
    sink_.endStyle();
    sink_.beginAlignment(kRichAlignCentre);
    sink_.beginBold();
}

void WxRichEditTranslator::endHeading(int32_t) {
    if (pending_.length() > 0) {
        sink_.addParagraph(pending_.c_str());
        pending_.clear();
    }
    sink_.endStyle();
    sink_.endStyle();
    sink_.addParagraph("");
    sink_.beginAlignment(kRichAlignLeft);
}

void WxRichEditTranslator::beginList(int32_t kind) {
    if (markers_.empty()) newParagraph_ = true;
    markers_.push(kind);
    if (options_.flags & TextTranslatorOptions::ListIndent) {
        sink_.endStyle();
        newParagraph_ = true;
        currentIndent_ = 0;
    }
}

void WxRichEditTranslator::endList(int32_t) {
    markers_.pop();
    newParagraph_ = true;
}

void WxRichEditTranslator::beginItem() {
    flush();
    // The marker waits in pending_, so the paragraph opened below, or later by writeText, exists
    // before the marker reaches the sink.
    markers_.writePrefix(pending_);
    if (options_.flags & TextTranslatorOptions::TextColour) beginColour();
    if (options_.flags & TextTranslatorOptions::ListIndent) {
        if (currentIndent_ > 0) {
            sink_.endStyle();
            newParagraph_ = true;
        }
        // Computed in 64 bits and then clamped, so a large width cannot overflow: a width of 50
        // gives 100 at depth 3 and 0 at depth 1.
        const int64_t indent = int64_t(options_.indentWidth) * (markers_.depth() - 1);
        const int32_t clamped = indent > INT32_MAX ? INT32_MAX : indent < 0 ? 0 : int32_t(indent);
        sink_.beginLeftIndent(clamped, 0);
        sink_.addParagraph("");
        newParagraph_ = false;
        currentIndent_ = clamped;
    }
}

void WxRichEditTranslator::endItem() {
    flush();
    if ((options_.flags & TextTranslatorOptions::ListIndent) && currentIndent_ > 0) sink_.endStyle();
    currentIndent_ = 0;
}

void WxRichEditTranslator::beginBold() {
    flush();
    sink_.beginBold();
}

void WxRichEditTranslator::endBold() {
    flush();
    sink_.endStyle();
}

void WxRichEditTranslator::beginItalic() {
    flush();
    sink_.beginItalic();
}

void WxRichEditTranslator::endItalic() {
    flush();
    sink_.endStyle();
}

void WxRichEditTranslator::endParagraph() {
    flush();
    newParagraph_ = true;
}

void WxRichEditTranslator::writeText(const char* text) {
    if (newParagraph_) {
        sink_.addParagraph("");
        newParagraph_ = false;
    }
    pending_.append(text);
}

void WxRichEditTranslator::reserve(int64_t size) {
    if (size > 0) pending_.reserve(size);
}
