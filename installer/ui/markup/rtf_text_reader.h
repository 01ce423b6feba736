// RtfTextReader: turns the RTF texts of an installation description into
// plain text, and optionally reports paragraphs, styles, alignment and
// indentation to a RichTextCallback so that a rich-text control can be
// filled.
//
// It knows a small part of RTF on purpose: groups, a handful of control
// words, hexadecimal character escapes and the escaped special characters.
// Only the outermost group is text: nested groups (font and colour tables,
// document information, pictures) are skipped with everything in them,
// control words included, so a colour table's "\blue255" is not bold.
//
// The text comes from a downloaded package: every escape is checked
// against the end of the text, the output grows only through one checked
// path, and unbalanced braces or a failed allocation give no output at all
// rather than part of one.
#pragma once

#include <cstdint>

class RichTextCallback {
public:
    enum Style : int32_t { Bold = 0, Italic = 1, Underline = 2 };
    enum Alignment : int32_t { Left = 0, Centre = 1, Right = 2, Justified = 3 };

    virtual ~RichTextCallback() = default;
    // Every character or text added to the output, except the line break
    // of a paragraph mark.
    virtual void writeText(const char* /*text*/) {}
    virtual void newParagraph() {}
    virtual void setStyle(int32_t /*Style*/, bool /*on*/) {}
    // Not called by the reader; for callers that size the text themselves.
    virtual void setFontSize(int32_t /*points*/) {}
    virtual void setAlignment(int32_t /*Alignment*/) {}
    virtual void resetParagraph() {}
    // Left indent in tenths of a millimetre.
    virtual void setLeftIndent(int32_t /*tenths*/) {}
    // Once at the end of a successful conversion.
    virtual void flush() {}
};

class RtfTextReader {
public:
    RtfTextReader() = default;
    RtfTextReader(const RtfTextReader&) = delete;
    RtfTextReader& operator=(const RtfTextReader&) = delete;
    ~RtfTextReader();

    // The callback (not owned) that later conversions report to; null for
    // none.
    void setCallback(RichTextCallback* callback) { callback_ = callback; }

    // Converts a NUL-terminated RTF text. Mode 0 writes bold, italic and
    // underline as ANSI escape sequences into the text; any other mode
    // reports them to the callback (dropped without one). A width above 0
    // re-wraps the text to that many columns, justifying full lines. The
    // result is owned by the reader and valid until the next conversion;
    // null for a null text, unbalanced braces or a failed allocation.
    const char* convert(const char* text, int32_t mode, int32_t width);

    // Acts on one control word (without its backslash). False only when
    // the output could not grow.
    bool controlWord(const char* word, bool ansiMode);
    // Add to the output while the group depth is 1 or less; false when the
    // output could not grow. putChar reports the character to the callback
    // unless withoutCallback is set.
    bool putChar(char c, bool withoutCallback);
    bool appendText(const char* text);
    // Appends one line (no line break in it) wrapped and justified to the
    // width (at least 1).
    bool appendWrapped(const char* line, int32_t length, int32_t width);

    int32_t groupDepth() const { return depth_; }

private:
    // Room for n more bytes and the terminator.
    bool ensure(int64_t n);
    bool appendRaw(const char* bytes, int64_t n);
    bool appendRepeated(char c, int64_t n);

    int32_t inputLength_ = 0;
    int32_t outputLength_ = 0;
    int32_t outputCapacity_ = 0;
    int32_t depth_ = 0;
    char* output_ = nullptr;
    RichTextCallback* callback_ = nullptr;
};
