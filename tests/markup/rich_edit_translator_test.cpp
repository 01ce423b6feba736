// The rich-text translator, seen through a sink that records every call.
#include <gtest/gtest.h>

#include <string>

#include "installer/ui/markup/rich_edit_translator.h"
#include "markup_test_support.h"

namespace {

using markup_test::pageOptions;

// Parses Markdown, runs the rich-text translator over the tree and compares the sink calls it
// makes with a golden string. richCalls wires the parts together: the translator calls the sink,
// whose methods turn each call and its arguments into a short word in one log. Since the whole log
// is compared, a missing, extra or reordered call fails a case just as a wrong text does.
class RecordingSink : public RichEditSink {
public:
    std::string log;
    void clear() override { add("clear"); }
    void appendText(const char* text) override { add(std::string("text(") + text + ")"); }
    void addParagraph(const char* text) override { add(std::string("para(") + text + ")"); }
    void beginAlignment(int32_t a) override { add("align(" + std::to_string(a) + ")"); }
    void beginBold() override { add("bold"); }
    void beginItalic() override { add("italic"); }
    void beginTextColour(uint8_t r, uint8_t g, uint8_t b) override {
        add("colour(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")");
    }
    void beginLeftIndent(int32_t left, int32_t sub) override {
        add("indent(" + std::to_string(left) + "," + std::to_string(sub) + ")");
    }
    void endStyle() override { add("end"); }

private:
    // The bar goes in front of a call only when something is logged already, so clear followed by
    // beginAlignment(0) gives "clear|align(0)", with no bar at either end.
    void add(const std::string& call) { log += (log.empty() ? "" : "|") + call; }
};

std::string richCalls(const char* text, uint8_t flags, int32_t colour = 0) {
    TextTranslatorOptions options;
    options.flags = flags;
    // One list level is 120 units, so in the nested case the outer item is expected at indent 0
    // and the inner one at 120.
    options.indentWidth = 120;
    // For this translator width carries the text colour, red in the lowest byte: 0x563412 reaches
    // the sink as 18, 52, 86.
    options.width = colour;
    // Declared before the translator that calls it, so it is destroyed after it.
    RecordingSink sink;
    WxRichEditTranslator translator(sink, options);
    MarkdownDocument doc(pageOptions());
    MarkdownResult result;
    doc.parse(result, text);
    EXPECT_EQ(result.flags, 0) << text;
    doc.translate(translator);
    return sink.log;
}

TEST(RichEditTranslator, SinkCalls) {
    struct Case {
        const char* name;
        const char* text;
        uint8_t flags;
        int32_t colour;
        const char* calls;
    } cases[] = {
        {"heading, paragraph with bold, list", "# Title\n\nSome **bold** text\n\n- one\n- two",
         TextTranslatorOptions::ListIndent, 0,
         "clear|align(0)|end|align(1)|bold|para(Title)|end|end|para()|align(0)"
         "|para()|text(Some )|bold|text(bold)|end|text( text)"
         "|end|indent(0,0)|para()|text(- one)|indent(0,0)|para()|text(- two)|end"},
        {"nested list in colour", "- a\n    - b", TextTranslatorOptions::ListIndent | TextTranslatorOptions::TextColour,
         0x0000FF,
         "clear|colour(255,0,0)|align(0)|end|colour(255,0,0)|indent(0,0)|para()|end|text(- a)"
         "|colour(255,0,0)|indent(120,0)|para()|text(- b)|end|end"},
        {"numbered list without indentation", "1. a\n2. *b*", 0, 0,
         "clear|align(0)|para()|text(1. a)|text(2. )|italic|text(b)|end|end"},
        {"two paragraphs", "p1\n\np2\n\n", 0, 0, "clear|align(0)|para()|text(p1)|para()|para()|text(p2)|end"},
        {"plain text left pending until the end", "plain", 0, 0, "clear|align(0)|text(plain)|end"},
        {"colour bytes", "x", TextTranslatorOptions::TextColour, 0x563412,
         "clear|colour(18,52,86)|align(0)|text(x)|end"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(richCalls(c.text, c.flags, c.colour), c.calls) << c.name;
    }
}

}  // namespace
