// The HTML translators: the page frame, indentation and line ends, lists,
// alignment, escaping of every text (the title included) and the colour of
// the installer's HTML view.
#include <gtest/gtest.h>

#include <string>

#include "installer/ui/markup/html_translators.h"
#include "markup_test_support.h"

namespace {

using markup_test::pageOptions;
using markup_test::translate;

// Compares the exact HTML that translators produce from short markdown texts, so a changed blank
// or line end fails a test. This helper builds the options, with a blank for indentation and a
// line feed for line ends; the tests then pass a translator to translate(), which returns the
// finished text. As the expected pages show, flags 1 and 2 together add the page frame, 4 turns on
// indentation and 8 turns on line ends. The installer's own translator is checked last, with its
// font colour inside the frame.
TranslatorOptions indented(uint8_t flags, uint8_t width, uint8_t base) {
    TranslatorOptions options;
    options.flags = flags;
    options.indentWidth = width;
    options.baseLevel = base;
    options.indentChar = ' ';
    options.newlineChar = '\n';
    return options;
}

TEST(HtmlTranslator, FullPageOfOneParagraph) {
    // The body starts at baseLevel times indentWidth, here 1 * 2 = 2 blanks before the paragraph,
    // while the frame counts its own levels from zero.
    BasicHTMLTranslator html(indented(1 | 2 | 4 | 8, 2, 1));
    EXPECT_EQ(translate("Hello world\n\n", html, pageOptions()),
              "<!DOCTYPE html>\n"
              "<html>\n"
              "  <head>\n"
              "    <title>[Untitled]</title>\n"
              "    <meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n"
              "  </head>\n"
              "  <body>\n"
              "  <p>Hello world</p>\n"
              "  </body>\n"
              "</html>\n");
}

TEST(HtmlTranslator, BodyCases) {
    // An item with plain text stays on one line unless a nested list follows, and then its end tag
    // gets a line of its own. A blank line between two items puts both texts in paragraphs, the
    // last one included. Text without a tag gets neither indentation nor a line end, even at base
    // level 3.
    struct Case {
        const char* name;
        const char* text;
        TranslatorOptions options;
        const char* html;
    } cases[] = {
        {"item with text on one line, nested list closes on its own line", "- a\n    - b\n- c",
         indented(4 | 8, 2, 0),
         "<ul>\n"
         "  <li>a\n"
         "    <ul>\n"
         "      <li>b</li>\n"
         "    </ul>\n"
         "  </li>\n"
         "  <li>c</li>\n"
         "</ul>\n"},
        {"numbered and lettered lists", "1. one\n2. two\n    a. sub", indented(8, 0, 0),
         "<ol>\n<li>one</li>\n<li>two\n<ol type=\"a\">\n<li>sub</li>\n</ol>\n</li>\n</ol>\n"},
        {"item holding a paragraph", "- a\n\n- b\n", indented(4 | 8, 1, 0),
         "<ul>\n <li>\n  <p>a</p>\n </li>\n <li>\n  <p>b</p>\n </li>\n</ul>\n"},
        {"quote, heading, emphasis without line ends", "# T\n> **b** and *i*\n", indented(0, 0, 0),
         "<h1>T</h1><blockquote><strong>b</strong> and <em>i</em></blockquote>"},
        {"entities around a word", "a <b> & \"c\"", indented(0, 0, 0), "a &lt;b&gt; &amp; &quot;c&quot;"},
        {"plain line without tags", "just text", indented(4 | 8, 2, 3), "just text"},
    };
    for (Case& c : cases) {
        BasicHTMLTranslator html(c.options);
        EXPECT_EQ(translate(c.text, html, pageOptions()), c.html) << c.name;
    }
}

TEST(HtmlTranslator, Alignment) {
    TranslatorOptions options = indented(8, 0, 0);
    options.headingAlignment = kHtmlAlignCenter;
    options.paragraphAlignment = kHtmlAlignJustify;
    BasicHTMLTranslator html(options);
    EXPECT_EQ(translate("## Head\n\nbody\n\n", html, pageOptions()),
              "<h2 align=\"center\">Head</h2>\n<p align=\"justify\">body</p>\n");
    options.headingAlignment = 99;  // out of range: no attribute
    BasicHTMLTranslator plain(options);
    EXPECT_EQ(translate("# H", plain, pageOptions()), "<h1>H</h1>\n");
}

TEST(HtmlTranslator, TitleIsEscapedHeadAndTailAreNot) {
    // Without flag 8 the page is a single line, so the title can be searched for as one piece.
    TranslatorOptions options = indented(1 | 2, 0, 0);
    options.title.assign("Terms & <Conditions>");
    BasicHTMLTranslator html(options);
    const std::string page = translate("x", html, pageOptions());
    EXPECT_NE(page.find("<title>Terms &amp; &lt;Conditions&gt;</title>"), std::string::npos) << page;

    // Head and tail replace the built-in frame as a whole: the title set above no longer appears,
    // and their markup is written as given.
    options.head.assign("<html><body class=\"a\">");
    options.tail.assign("</body></html>");
    BasicHTMLTranslator custom(options);
    EXPECT_EQ(translate("x", custom, pageOptions()), "<html><body class=\"a\">x</body></html>");
}

TEST(HtmlTranslator, ResultAsSharedString) {
    BasicHTMLTranslator html(indented(0, 0, 0));
    translate("a", html, pageOptions());
    EXPECT_STREQ(html.getResult().c_str(), "a");
}

TEST(HtmlTranslator, FormatColour) {
    EXPECT_STREQ(formatHtmlColour(0xFF0000FFu).c_str(), "#ff0000");
    // The lowest byte is red and the highest is ignored: 0x00563412 gives 12, 34, 56, and
    // 0xAABBCCDD gives dd, cc, bb with aa dropped.
    EXPECT_STREQ(formatHtmlColour(0x00563412u).c_str(), "#123456");
    EXPECT_STREQ(formatHtmlColour(0xAABBCCDDu).c_str(), "#ddccbb");
}

TEST(InstallerHtmlTranslator, FontColourAroundTheBody) {
    InstallerHTMLOptions options;
    options.flags = 1 | 2 | 8;
    options.newlineChar = '\n';
    options.useColour = true;
    // The top byte 7F has no effect, which leaves #00ff00.
    options.colour = int32_t(0x7F00FF00);
    InstallerHTMLTranslator html(options);
    // The font element lies inside the body, and its end tag brings a line end of its own in
    // front, hence the empty line after the paragraph.
    EXPECT_EQ(translate("p\n\n", html, pageOptions()),
              "<!DOCTYPE html>\n<html>\n<head>\n<title>[Untitled]</title>\n"
              "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n</head>\n<body>\n"
              "<font color=\"#00ff00\">\n"
              "<p>p</p>\n"
              "\n</font></body>\n</html>\n");

    // The colour value stays set, so this shows that useColour alone decides whether the font
    // element is written.
    options.useColour = false;
    options.flags = 0;
    InstallerHTMLTranslator plain(options);
    EXPECT_EQ(translate("p\n\n", plain, pageOptions()), "<p>p</p>");
}

}  // namespace
