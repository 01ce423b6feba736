// The markup text views of the pages: a longer packaged text shown in a
// rich-text control (NordaMarkdown or RTF), an HTML view (NordaMarkdown or
// HTML) or a plain multi-line control (NordaMarkdown or plain text).
//
// The markup readers do not know the toolkit: the markdown translators
// drive a RichEditSink and the RTF reader a RichTextCallback. This file
// binds both to the toolkit's rich-text control; the builders themselves
// are members of the main window (MainFrame::create*EditText).
#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/string.h>

#include "installer/ui/markup/rich_edit_translator.h"
#include "installer/ui/markup/rtf_text_reader.h"

class wxRichTextCtrl;

// The Style options of a markup view's Details text.
struct TextStyle {
    bool markdown = false;
    uint8_t hAlign = 0;  // headings: 0 none, 1 left, 2 right, 3 center, 4 justify
    uint8_t tAlign = 0;  // paragraphs, the same codes
    int fontSize = 0;    // points; 0 = not given
};

// "key=value" items separated by ';' (keys ignoring case): NordaMarkdown,
// font-size (a number, or +n / -n from the default GUI font's size),
// HAlign, TAlign. Other items are ignored.
void parseTextStyle(TextStyle& style, const char* text);

// The markdown translator's operations on a rich-text control.
class WxRichEditSink final : public RichEditSink {
public:
    explicit WxRichEditSink(wxRichTextCtrl& control) : control_(control) {}
    void clear() override;
    void appendText(const char* text) override;
    void addParagraph(const char* text) override;
    void beginAlignment(int32_t alignment) override;
    void beginBold() override;
    void beginItalic() override;
    void beginTextColour(uint8_t red, uint8_t green, uint8_t blue) override;
    void beginLeftIndent(int32_t leftIndent, int32_t subIndent) override;
    void endStyle() override;

private:
    wxRichTextCtrl& control_;
};

// The RTF reader's callback on a rich-text control. Text is collected and
// written in runs; a paragraph break materialises only when text follows,
// so a single paragraph mark at the end adds nothing.
class wxRTFCallback final : public RichTextCallback {
public:
    explicit wxRTFCallback(wxRichTextCtrl* control);
    ~wxRTFCallback() override;

    void writeText(const char* text) override;
    void newParagraph() override;
    void setStyle(int32_t kind, bool on) override;
    void setFontSize(int32_t points) override;
    void setAlignment(int32_t kind) override;
    void resetParagraph() override;
    void setLeftIndent(int32_t tenths) override;
    void flush() override;
    void setColour(const wxColour& colour);
    void writePending();

    void setDefaultFontSize(int points) { defaultFontSize_ = points; }
    int openStyles() const { return openStyles_; }

private:
    void addEmptyParagraph();

    wxString pending_;
    wxColour colour_;
    bool colourSet_ = false;
    bool alignmentOpen_ = false;
    int openStyles_ = 0;  // 1 bold, 2 italic, 4 underline
    int defaultFontSize_ = 0;
    int indentOpen_ = 0;
    int pendingParagraphs_ = 0;
    wxRichTextCtrl* control_;
};

// The HTML colour of a theme colour 0xAABBGGRR: "#rrggbb", lower case.
wxString htmlColourOf(uint32_t colour);
// The themed page: every "<BODY>"/"<body>" opens a font of the colour and
// every "</BODY>"/"</body>" closes it; other letter cases stay as written.
wxString themeHtmlPage(const char* page, uint32_t colour);

// What the HTML view shows of a NordaMarkdown text (empty when it does not
// parse): headings and paragraphs aligned by the Style, in the colour
// (0xAABBGGRR) when themed.
wxString markdownHtmlPage(const char* text, const TextStyle& style, bool themed, uint32_t colour);
// What the plain view shows of a NordaMarkdown text (empty when it does not
// parse).
wxString markdownPlainText(const char* text);
