/*
 * Turns a balanced stream of begin, text and end calls into HTML collected in one string builder.
 * beginDocument() has to come first, because it clears that builder and resets the nesting state.
 * Lists, items and quotes raise the depth when they open and lower it when they close, and the
 * depth sets the indentation of the lines between. An item leaves its line open after the opening
 * tag; a block that starts inside it ends that line first, and endItem() uses the same flag to
 * place its closing tag. The installer variant puts a font element inside whatever head and tail
 * the base class writes.
 */
#include "installer/ui/markup/html_translators.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kAlignAttributes[] = {"", " align=\"left\"", " align=\"right\"", " align=\"center\"",
                                        " align=\"justify\""};

// An index past the table gives no attribute. The entries begin with a blank, so they can follow a
// tag name directly, as in "<p" plus " align=\"left\"".
const char* alignAttribute(uint8_t index) {
    return index < sizeof(kAlignAttributes) / sizeof(kAlignAttributes[0]) ? kAlignAttributes[index] : "";
}

// The escape table: each search character with its entity.
struct HtmlEscape {
    char c;
    const char* entity;
};
constexpr HtmlEscape kEscapes[] = {{'&', "&amp;"}, {'"', "&quot;"}, {'<', "&lt;"}, {'>', "&gt;"}};
// Must list the same characters as kEscapes: a text with none of these is appended unescaped by
// the quick path.
constexpr const char kSearchChars[] = "&\"<>";

}  // namespace

RefString formatHtmlColour(uint32_t colour) {
    char text[8];
    // Red sits in the lowest byte: 0x00332211 gives "#112233". Seven characters and the terminator
    // fill the buffer exactly.
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return RefString::fromCString(text);
}

void appendHtmlEscaped(StringBuilder& out, const char* text) {
    if (!text) return;
    if (!std::strpbrk(text, kSearchChars)) {
        out.append(text);
        return;
    }
    // run marks the start of the text not yet written. For "a<b" the loop writes "a" and "&lt;",
    // then moves run to "b", which the final append writes. Entities go straight to the output and
    // are not scanned again, so their own "&" stays as it is.
    const char* run = text;
    for (const char* p = text; *p; ++p) {
        for (const HtmlEscape& e : kEscapes) {
            if (*p == e.c) {
                out.appendCount(run, p - run);
                out.append(e.entity);
                run = p + 1;
                break;
            }
        }
    }
    out.append(run);
}

BasicHTMLTranslator::BasicHTMLTranslator(const TranslatorOptions& options) : options_(options) {}

void BasicHTMLTranslator::indent(int32_t level) {
    if ((options_.flags & TranslatorOptions::IndentLines) && level > 0) {
        // The product is formed in 64 bits, so a deep level cannot overflow it.
        out_.appendRepeated(options_.indentChar, int64_t(options_.indentWidth) * level);
    }
}

void BasicHTMLTranslator::endLine() {
    if (options_.flags & TranslatorOptions::EndLines) out_.appendChar(options_.newlineChar);
}

// Called by each block that can open inside an item, before it indents; otherwise its tag would
// follow "<li>" on the same line.
void BasicHTMLTranslator::closePendingItem() {
    if (itemOpen_) {
        endLine();
        itemOpen_ = false;
    }
}

// The level is taken as given, without baseLevel, which shifts the body lines alone.
void BasicHTMLTranslator::headLine(int32_t level, const char* text) {
    indent(level);
    out_.append(text);
    endLine();
}

void BasicHTMLTranslator::beginDocument() {
    // The state is reset before the head flag is tested, so a translator without a head can also
    // be used again.
    depth_ = 0;
    itemOpen_ = false;
    out_.clear();
    if (!(options_.flags & TranslatorOptions::WriteHead)) return;
    if (!options_.head.empty()) {
        out_.appendRefString(options_.head);
        return;
    }
    headLine(0, "<!DOCTYPE html>");
    headLine(0, "<html>");
    headLine(1, "<head>");
    indent(2);
    out_.append("<title>");
    if (options_.title.empty()) out_.append("[Untitled]");
    else appendHtmlEscaped(out_, options_.title.c_str());
    out_.append("</title>");
    endLine();
    headLine(2, "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">");
    headLine(1, "</head>");
    headLine(1, "<body>");
}

void BasicHTMLTranslator::endDocument() {
    if (!(options_.flags & TranslatorOptions::WriteTail)) return;
    if (!options_.tail.empty()) {
        out_.appendRefString(options_.tail);
        return;
    }
    headLine(1, "</body>");
    headLine(0, "</html>");
}

void BasicHTMLTranslator::beginHeading(int32_t level) {
    closePendingItem();
    indent(this->level());
    // The level is clamped to 1..6, so 0 gives "<h1" and 9 gives "<h6". endHeading() must clamp
    // the same way for the tags to match.
    out_.append("<h").appendChar(char('0' + (level < 1 ? 1 : level > 6 ? 6 : level)));
    out_.append(alignAttribute(options_.headingAlignment)).append(">");
}

void BasicHTMLTranslator::endHeading(int32_t level) {
    out_.append("</h").appendChar(char('0' + (level < 1 ? 1 : level > 6 ? 6 : level))).append(">");
    endLine();
}

void BasicHTMLTranslator::beginList(int32_t kind) {
    closePendingItem();
    indent(level());
    out_.append(kind == 0 ? "<ul>" : kind == 1 ? "<ol>" : "<ol type=\"a\">");
    endLine();
    ++depth_;
}

void BasicHTMLTranslator::endList(int32_t kind) {
    // Lowered before indenting, so that the closing tag lines up with its opening tag.
    --depth_;
    indent(level());
    out_.append(kind == 0 ? "</ul>" : "</ol>");
    endLine();
}

void BasicHTMLTranslator::beginItem() {
    indent(level());
    out_.append("<li>");
    ++depth_;
    itemOpen_ = true;
}

void BasicHTMLTranslator::endItem() {
    --depth_;
    // An item that held a block closed its first line already; its closing
    // tag then stands on a line of its own.
    if (!itemOpen_) indent(level());
    itemOpen_ = false;
    out_.append("</li>");
    endLine();
}

void BasicHTMLTranslator::beginQuote() {
    closePendingItem();
    indent(level());
    out_.append("<blockquote>");
    endLine();
    ++depth_;
}

void BasicHTMLTranslator::endQuote() {
    --depth_;
    indent(level());
    out_.append("</blockquote>");
    endLine();
}

void BasicHTMLTranslator::beginParagraph() {
    closePendingItem();
    indent(level());
    out_.append("<p").append(alignAttribute(options_.paragraphAlignment)).append(">");
}

void BasicHTMLTranslator::endParagraph() {
    out_.append("</p>");
    endLine();
}

void BasicHTMLTranslator::reserve(int64_t size) {
    // The text is doubled to leave room for tags and entities; the bound keeps the doubling from
    // overflowing.
    if (size > 0 && size < INT64_MAX / 2) out_.reserve(size * 2);
}

// The base class keeps just the TranslatorOptions part of the options, so the colour fields are
// stored here.
InstallerHTMLTranslator::InstallerHTMLTranslator(const InstallerHTMLOptions& options)
    : BasicHTMLTranslator(options), useColour_(options.useColour), colour_(options.colour) {}

void InstallerHTMLTranslator::beginDocument() {
    BasicHTMLTranslator::beginDocument();
    if (!useColour_) return;
    out_.append("<font color=\"").appendRefString(formatHtmlColour(uint32_t(colour_))).append("\">");
    endLine();
}

void InstallerHTMLTranslator::endDocument() {
    if (useColour_) {
        // The font element is closed before the tail, so that it ends inside the body that the
        // tail closes.
        endLine();
        out_.append("</font>");
    }
    BasicHTMLTranslator::endDocument();
}
