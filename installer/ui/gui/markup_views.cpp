// The markup text views: Style options, the toolkit bindings of the markup
// readers, and the three view builders of the main window.
#include "installer/ui/gui/markup_views.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "common/strings.h"
#include "common/text_utils.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/installer_records.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/markup/html_translators.h"
#include "installer/ui/markup/markdown_document.h"
#include "installer/ui/markup/plain_text_translator.h"

namespace {

// Shared by the rich text view and the plain one. wxTE_READONLY stops typing only; the builders
// can still write the text in.
constexpr long kTextViewStyle = wxVSCROLL | wxBORDER_STATIC | wxTE_MULTILINE | wxTE_READONLY;

// Plain ASCII on purpose: no locale is asked, and the bytes of a multi-byte UTF-8 character pass
// through unchanged.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A null on either side matches nothing, not even another null. The loop stops at the shorter
// text, so the last comparison settles the lengths: "left" against "lefts" ends as NUL against 's'
// and is no match.
bool equalsIgnoringCase(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (asciiLower(*a) != asciiLower(*b)) return false;
    return *a == *b;
}

// 0 stands for a value that is not known; parseTextStyle then leaves the alignment as it was.
uint8_t alignmentCode(const char* value) {
    if (equalsIgnoringCase(value, "left")) return 1;
    if (equalsIgnoringCase(value, "right")) return 2;
    if (equalsIgnoringCase(value, "center")) return 3;
    if (equalsIgnoringCase(value, "justify")) return 4;
    return 0;
}

// Colours are packed with red in the low byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
// Reading it as RRGGBB would swap red and blue.
wxColour toColour(uint32_t colour) {
    return wxColour((unsigned char)(colour & 0xFF), (unsigned char)((colour >> 8) & 0xFF),
                    (unsigned char)((colour >> 16) & 0xFF));
}

// One set of reading options for the rich, HTML and plain views, so that the same packaged
// markdown is parsed alike whichever view shows it.
MarkdownOptions viewMarkdownOptions() {
    MarkdownOptions options;
    options.flags = kMdListJoinsParagraph | kMdLetteredLists;
    options.indentWidth = 4;
    options.joinChar = ' ';
    return options;
}

// The text colour of a themed view: the element's own foreground, else the
// theme's active text colour.
uint32_t themedTextColour(InstallExchangeInfo& installer, const ElementDescriptor& descriptor) {
    const uint32_t own = descriptor.layout.colours[1];
    return own != kColourUnset ? own : installer.getThemeColour(10);
}

// The packaged text of an alias, NUL-free.
bool readAliasPackageText(InstallExchangeInfo& installer, const char* alias, std::string& text) {
    // On failure the caller's text is left untouched. A size of 0 is a success and gives an empty
    // text.
    ErrorChain err;
    AliasData data;
    installer.GetAliasData(err, alias, data);
    // Decided and copied before the two releases below, since both the error chain and the data
    // buffer are gone after them. The releases run on failure too.
    const bool ok = !err && data.data && data.size >= 0;
    if (ok) text.assign(data.data, size_t(data.size));
    delete[] data.data;
    ErrorChain::release(err);
    // The readers take NUL-terminated texts: a NUL inside ends the text.
    if (ok) text.resize(std::strlen(text.c_str()));
    return ok;
}

// What the three builders share: the condition, the packaged text and the
// Style. False when the element shows nothing.
bool prepareView(InstallExchangeInfo* installer, const ElementDescriptor& descriptor, std::string& text,
                 TextStyle& style) {
    if (!installer) return false;
    // The condition comes before the package is read, so a hidden element costs no reading.
    // Without a variable manager the condition is not asked and the element counts as shown.
    if (VariableManager* variables = installer->getVariableManager())
        if (variables->evaluateCondition(descriptor.condition) == 0) return false;
    if (!readAliasPackageText(*installer, descriptor.text ? descriptor.text : "", text)) return false;
    parseTextStyle(style, descriptor.details);
    return true;
}

}  // namespace

// Reads a list such as "font-size=12;HAlign=center". The style is reset first, so a null or empty
// text gives the defaults and nothing is left from an earlier use. Keys match in any case, unknown
// ones are passed over, and of two valid entries for the same setting the later wins.
void parseTextStyle(TextStyle& style, const char* text) {
    style = TextStyle{};
    if (!text || !*text) return;
    Table<KeyValue> items;
    parseKeyValueList(text, items, ";", '=', 0);
    for (const KeyValue& item : items) {
        const char* key = item.key.c_str();
        const char* value = item.value.c_str() ? item.value.c_str() : "";
        if (!key) continue;
        if (equalsIgnoringCase(key, "NordaMarkdown")) {
            // The key alone switches markdown on; its value is not looked at.
            style.markdown = true;
        } else if (equalsIgnoringCase(key, "font-size")) {
            // A leading sign makes the size relative to the system's GUI font: a change of 2 on a
            // 9 point font stores 11. A change that can't be read counts as 0 and so stores the
            // system size itself.
            if (value[0] == '+' || value[0] == '-') {
                int32_t change = 0;
                if (!parseIntStrict(change, value)) change = 0;
                style.fontSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize() + change;
            } else {
                // An absolute size that can't be read leaves the field alone. The builders take 0
                // as no size given.
                int32_t size = 0;
                if (parseIntStrict(size, value)) style.fontSize = size;
            }
        } else if (equalsIgnoringCase(key, "HAlign") || equalsIgnoringCase(key, "TAlign")) {
            const uint8_t code = alignmentCode(value);
            // A misspelt value must not wipe out an alignment that an earlier entry set.
            if (code == 0) continue;
            // The key is already known to be one of the two names, so its first letter is enough
            // to tell them apart.
            if (asciiLower(key[0]) == 'h')
                style.hAlign = code;
            else
                style.tAlign = code;
        }
    }
}

// Writes the red-first form HTML wants from the packed value: 0x336699 becomes "#996633". That is
// seven characters and the NUL, well within the buffer.
wxString htmlColourOf(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF),
                  unsigned((colour >> 16) & 0xFF));
    return text;
}

// Colours a ready-made HTML page by putting a font element just inside its body. Only the bare
// tags in all capitals or all small letters are looked for; a body tag with attributes is not
// matched by these keys.
wxString themeHtmlPage(const char* page, uint32_t colour) {
    char prefix[128];
    // The temporary string behind data() lives until the end of this statement, which is long
    // enough because snprintf copies it into prefix.
    std::snprintf(prefix, sizeof prefix, "<body><font color=\"%s\">", htmlColourOf(colour).utf8_str().data());
    Table<KeyValue> pairs;
    const char* const opens[2] = {"<BODY>", "<body>"};
    const char* const closes[2] = {"</BODY>", "</body>"};
    for (const char* open : opens) {
        KeyValue pair;
        pair.key.assign(open);
        pair.value.assign(prefix);
        pairs.append(pair);
    }
    // The font element has to close before the body does, to mirror the order in which the prefix
    // opens them.
    for (const char* close : closes) {
        KeyValue pair;
        pair.key.assign(close);
        pair.value.assign("</font></body>");
        pairs.append(pair);
    }
    const RefString themed = replaceAll(page ? page : "", pairs);
    return wxString::FromUTF8(themed.c_str() ? themed.c_str() : "");
}

// Returns an empty page when the parser reports any flag, so the view then stays blank and shows
// no half-read text. HAlign goes to the headings and TAlign to the paragraphs.
wxString markdownHtmlPage(const char* text, const TextStyle& style, bool themed, uint32_t colour) {
    MarkdownDocument document(viewMarkdownOptions());
    MarkdownResult result;
    document.parse(result, text ? text : "");
    if (result.flags != 0) return wxString();
    InstallerHTMLOptions options;
    options.flags = TranslatorOptions::WriteHead | TranslatorOptions::WriteTail;
    options.indentWidth = 1;
    options.baseLevel = 2;
    options.headingAlignment = style.hAlign;
    options.paragraphAlignment = style.tAlign;
    options.indentChar = '\t';
    options.newlineChar = '\n';
    if (themed) {
        options.useColour = true;
        options.colour = int32_t(colour & 0xFFFFFF);
    }
    InstallerHTMLTranslator translator(options);
    document.translate(translator);
    // The text is copied into the returned wxString while the translator still exists; the pointer
    // must not be kept beyond this function.
    const char* page = translator.getResultText();
    return wxString::FromUTF8(page ? page : "");
}

// The counterpart of markdownHtmlPage for the plain view, with the same empty result when parsing
// reports a flag. List levels are indented with tabs, and no colour or alignment is passed on.
wxString markdownPlainText(const char* text) {
    MarkdownDocument document(viewMarkdownOptions());
    MarkdownResult result;
    document.parse(result, text ? text : "");
    if (result.flags != 0) return wxString();
    TextTranslatorOptions options;
    options.flags = TextTranslatorOptions::ListIndent;
    options.indentChar = '\t';
    options.bulletChar = '-';
    options.indentWidth = 1;
    options.width = 0;
    InstallerPlainTextTranslator translator(options);
    document.translate(translator);
    const char* plain = translator.getResultText();
    return wxString::FromUTF8(plain ? plain : "");
}

// ---- the markdown sink -------------------------------------------------

void WxRichEditSink::clear() { control_.Clear(); }
void WxRichEditSink::appendText(const char* text) { control_.WriteText(wxString::FromUTF8(text ? text : "")); }
// New paragraphs go to the end; the text that follows must go there too.
void WxRichEditSink::addParagraph(const char* text) {
    control_.AddParagraph(wxString::FromUTF8(text ? text : ""));
    control_.SetInsertionPointEnd();
}

// Any code other than the three tested falls back to left.
void WxRichEditSink::beginAlignment(int32_t alignment) {
    wxTextAttrAlignment value = wxTEXT_ALIGNMENT_LEFT;
    if (alignment == kRichAlignCentre) value = wxTEXT_ALIGNMENT_CENTRE;
    if (alignment == kRichAlignRight) value = wxTEXT_ALIGNMENT_RIGHT;
    if (alignment == kRichAlignJustify) value = wxTEXT_ALIGNMENT_JUSTIFIED;
    control_.BeginAlignment(value);
}

void WxRichEditSink::beginBold() { control_.BeginBold(); }
void WxRichEditSink::beginItalic() { control_.BeginItalic(); }
void WxRichEditSink::beginTextColour(uint8_t red, uint8_t green, uint8_t blue) {
    control_.BeginTextColour(wxColour(red, green, blue));
}
void WxRichEditSink::beginLeftIndent(int32_t leftIndent, int32_t subIndent) {
    control_.BeginLeftIndent(leftIndent, subIndent);
}
// The control keeps its styles on a stack, and this ends the one begun last, whatever its kind.
// Each begin call above therefore needs one matching end, in reverse order.
void WxRichEditSink::endStyle() { control_.EndStyle(); }

// ---- the RTF callback --------------------------------------------------

wxRTFCallback::wxRTFCallback(wxRichTextCtrl* control) : control_(control) {}
wxRTFCallback::~wxRTFCallback() = default;

// The insertion point moves into the new paragraph, or the next text would not land there. Callers
// check control_ first.
void wxRTFCallback::addEmptyParagraph() {
    control_->AddParagraph(wxEmptyString);
    control_->SetInsertionPointEnd();
}

// Text is gathered and written in one piece. It has to go out before a style changes, because
// WriteText uses the style in force at that moment, and text written late would take on the new
// one.
void wxRTFCallback::writePending() {
    if (pending_.empty() || !control_) return;
    control_->WriteText(pending_);
    pending_.clear();
}

// A paragraph mark is only noted by newParagraph and carried out here, once text follows. "A",
// mark, "B" thus makes two paragraphs, while a mark after the last text leaves no empty line at
// the end.
void wxRTFCallback::writeText(const char* text) {
    if (control_)
        for (; pendingParagraphs_ > 0; --pendingParagraphs_) addEmptyParagraph();
    pendingParagraphs_ = 0;
    pending_ += wxString::FromUTF8(text ? text : "");
}

void wxRTFCallback::newParagraph() {
    writePending();
    // A mark already owed means that two came in a row, so the first becomes a real empty
    // paragraph and one stays owed. "A", mark, mark, "B" gives A, an empty line and B.
    if (pendingParagraphs_ != 0 && control_) addEmptyParagraph();
    pendingParagraphs_ = 1;
}

void wxRTFCallback::setStyle(int32_t kind, bool on) {
    writePending();
    if (!control_ || kind < 0 || kind > 2) return;
    // One bit per kind, 1, 2 or 4, so that resetParagraph can tell which styles are still open.
    const int bit = 1 << kind;
    if (on) {
        if (kind == Bold) control_->BeginBold();
        if (kind == Italic) control_->BeginItalic();
        if (kind == Underline) control_->BeginUnderline();
        openStyles_ |= bit;
    } else {
        control_->EndStyle();
        openStyles_ &= ~bit;
    }
}

void wxRTFCallback::setFontSize(int32_t points) {
    writePending();
    if (!control_) return;
    // 0 asks for the default size given through setDefaultFontSize. If that was not set to a
    // positive value either, the font stays as it is.
    const int size = points == 0 ? defaultFontSize_ : points;
    if (size <= 0) return;
    wxFont font = control_->GetFont();
    font.SetPointSize(size);
    control_->SetFont(font);
}

void wxRTFCallback::setAlignment(int32_t kind) {
    writePending();
    if (!control_) return;
    // A new alignment replaces the former one instead of nesting in it; the first call has nothing
    // to end.
    if (alignmentOpen_) control_->EndStyle();
    wxTextAttrAlignment value = wxTEXT_ALIGNMENT_LEFT;
    if (kind == Centre) value = wxTEXT_ALIGNMENT_CENTRE;
    if (kind == Right) value = wxTEXT_ALIGNMENT_RIGHT;
    if (kind == Justified) value = wxTEXT_ALIGNMENT_JUSTIFIED;
    control_->BeginAlignment(value);
    alignmentOpen_ = true;
    // A paragraph made from here on takes the alignment from the style
    // stack; the paragraph the text goes into now (the first one, or one
    // whose mark came before this) does not, so it is set on it directly.
    if (pendingParagraphs_ == 0) {
        wxRichTextParagraphLayoutBox* box = control_->GetFocusObject();
        if (wxRichTextParagraph* paragraph = box ? box->GetParagraphAtPosition(control_->GetInsertionPoint()) : nullptr)
            paragraph->GetAttributes().SetAlignment(value);
    }
}

void wxRTFCallback::resetParagraph() {
    writePending();
    setAlignment(Left);
    if (!control_) return;
    if (indentOpen_) {
        control_->EndStyle();
        indentOpen_ = 0;
    }
    // One end for each kind still open: openStyles_ of 5 holds bits 1 and 4 and so ends two
    // styles.
    for (int bit : {1, 2, 4}) {
        if (openStyles_ & bit) control_->EndStyle();
    }
    openStyles_ = 0;
    // The view's colour is begun anew, so that the text after the reset keeps it whatever the ends
    // above took off the stack.
    if (colourSet_) control_->BeginTextColour(colour_);
    setFontSize(0);
}

// BeginLeftIndent counts in tenths of a millimetre, so 100 is one centimetre. resetParagraph ends
// the indent.
void wxRTFCallback::setLeftIndent(int32_t tenths) {
    if (!control_) return;
    indentOpen_ = 1;
    control_->BeginLeftIndent(tenths);
}

// Brings out the last run of text, which no later style or paragraph change would push out. A
// paragraph mark still owed is not carried out.
void wxRTFCallback::flush() { writePending(); }

// Besides taking effect at once, the colour is kept for resetParagraph to begin again.
void wxRTFCallback::setColour(const wxColour& colour) {
    colour_ = colour;
    colourSet_ = true;
    if (control_) control_->BeginTextColour(colour);
}

// ---- the builders ------------------------------------------------------

wxWindow* MainFrame::createRichEditText(const ElementDescriptor& descriptor, int id, const wxPoint& position,
                                        const wxSize& size) {
    std::string text;
    TextStyle style;
    // Null tells the caller that there is nothing to show; no control has been made by then.
    if (!prepareView(installer(), descriptor, text, style)) return nullptr;
    const bool themed = installer()->isColourThemeEnabled();
    auto* control = new wxRichTextCtrl(panel(), id, wxEmptyString, position, size, kTextViewStyle,
                                       wxDefaultValidator, "text");
    // Hidden while it is filled, so that the many small writes are not drawn one by one.
    control->Hide();
    if (style.fontSize != 0) control->BeginFontSize(style.fontSize);
    if (style.markdown) {
        MarkdownDocument document(viewMarkdownOptions());
        MarkdownResult result;
        document.parse(result, text.c_str());
        if (result.flags == 0) {
            TextTranslatorOptions options;
            options.flags = TextTranslatorOptions::ListIndent;
            if (themed) {
                options.flags |= TextTranslatorOptions::TextColour;
                // With TextColour set, the width field carries the packed colour, not a measure.
                options.width = int32_t(themedTextColour(*installer(), descriptor) & 0xFFFFFF);
            }
            options.indentWidth = 120;
            WxRichEditSink sink(*control);
            WxRichEditTranslator translator(sink, options);
            document.translate(translator);
        }
    } else {
        wxRTFCallback callback(control);
        // Colour and default size must be set before convert, which drives the callback. Unlike
        // the markdown branch, this one takes the theme's colour even if the element has its own.
        if (themed) callback.setColour(toColour(installer()->getThemeColour(10)));
        callback.setDefaultFontSize(control->GetFont().GetPointSize());
        RtfTextReader reader;
        reader.setCallback(&callback);
        reader.convert(text.c_str(), 1, 0);
    }
    if (style.fontSize != 0) control->EndStyle();
    control->Show();
    return control;
}

wxWindow* MainFrame::createHtmlEditText(const ElementDescriptor& descriptor, int id, const wxPoint& position,
                                        const wxSize& size) {
    std::string text;
    TextStyle style;
    if (!prepareView(installer(), descriptor, text, style)) return nullptr;
    const bool themed = installer()->isColourThemeEnabled();
    auto* view = new wxCustomHtmlWindow(panel(), id, position, size, kHtmlViewStyle, "htmlWindow");
    // Drawing goes to a buffer first, which keeps the view from flickering.
    view->SetDoubleBuffered(true);
    wxString page;
    if (style.markdown) {
        page = markdownHtmlPage(text.c_str(), style, themed, themed ? themedTextColour(*installer(), descriptor) : 0);
    } else if (themed) {
        page = themeHtmlPage(text.c_str(), installer()->getThemeColour(10));
    } else {
        page = wxString::FromUTF8(text.c_str());
    }
    // Set before the page, so that its first layout already uses this size. The empty face names
    // leave the choice of fonts to the toolkit.
    if (style.fontSize != 0) view->SetStandardFonts(style.fontSize, wxEmptyString, wxEmptyString);
    view->SetPage(page);
    return view;
}

wxWindow* MainFrame::createPlainEditText(const ElementDescriptor& descriptor, int id, const wxPoint& position,
                                         const wxSize& size) {
    std::string text;
    TextStyle style;
    if (!prepareView(installer(), descriptor, text, style)) return nullptr;
    auto* control =
        new wxTextCtrl(panel(), id, wxEmptyString, position, size, kTextViewStyle, wxDefaultValidator, "text");
    control->Hide();
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // 0 is the platform's default height.
    if (style.fontSize > 0) font.SetPointSize(style.fontSize);
    control->SetFont(font);
    if (style.markdown) {
        control->AppendText(markdownPlainText(text.c_str()));
    } else {
        // The control takes '\n' alone as a line break, so "a\r\nb" goes in as "a\nb". Dropping
        // single bytes can't damage UTF-8, where '\r' never occurs inside a longer character.
        std::string plain;
        plain.reserve(text.size());
        for (char c : text)
            if (c != '\r') plain.push_back(c);
        control->AppendText(wxString::FromUTF8(plain.c_str()));
    }
    if (installer()->isColourThemeEnabled()) control->SetForegroundColour(toColour(installer()->getThemeColour(10)));
    control->Show();
    return control;
}
