// The NordaMarkdown parser: line classification, block grouping, lists,
// quotes, emphasis, problem reports and the nesting limit. Trees are
// compared as their debug dumps.
#include <gtest/gtest.h>

#include <string>

#include "installer/ui/markup/markdown_document.h"
#include "installer/ui/markup/markdown_lines.h"
#include "markup_test_support.h"

namespace {

using markup_test::dump;
using markup_test::pageOptions;

// Feeds short texts to the parser and compares the outcome at three points: the kind of a single
// line, the dumped tree with its problem report, and the calls a translator receives. Most tests
// go through this helper, which parses with a new document each time and returns the tree as text.
// Parsing first classifies lines, then groups them into blocks, and only then resolves emphasis
// and escapes inside the blocks, as the debug test shows. A translator can walk the tree only
// after a parse.
std::string parseDump(const char* text, const MarkdownOptions& options, MarkdownResult* out = nullptr) {
    MarkdownDocument doc(options);
    MarkdownResult result;
    doc.parse(result, text);
    // A caller that passes no result expects a text without problems, so any flag fails the test
    // here. With a result pointer the caller does the checking, and the whole result is
    // overwritten, so nothing remains from an earlier text.
    if (out) *out = result;
    else EXPECT_EQ(result.flags, 0) << text;
    return dump(doc);
}

TEST(MarkdownLines, Classification) {
    // Markers decide the kind, and a near miss is plain text: "12.twelve" lacks the blank after
    // the dot, and "A. upper" is not a lower-case letter. One to six hashes make a heading, seven
    // make a quote, and an eighth stays in the content. Letters count as list markers only with
    // kMdLetteredLists, so that flag is set row by row.
    struct Case {
        const char* line;
        uint8_t flags;
        int32_t kind;
        const char* content;
        // Indentation in steps rather than blanks: two or four blanks give 1 and eight give 2. A
        // tab counts as one step, and two blanks after it add nothing, although two blanks alone
        // reach level 1.
        int32_t level;
    } cases[] = {
        {"plain words", 0, kMdPlain, "plain words", 0},
        {"   ", 0, kMdBlank, "", 0},
        {"#Word", 0, kMdHeading1, "Word", 0},
        {"### Three", 0, kMdHeading3, "Three", 0},
        {"######Six", 0, kMdHeading6, "Six", 0},
        {"#######Seven", 0, kMdQuote, "Seven", 0},
        {"########Eight", 0, kMdQuote, "#Eight", 0},
        {"-word", 0, kMdPlain, "-word", 0},
        {"- word", 0, kMdBullets, "word", 0},
        {"*\tstar", 0, kMdBullets, "star", 0},
        {"+ plus", 0, kMdBullets, "plus", 0},
        {"12. twelve", 0, kMdNumbers, "twelve", 0},
        {"12.twelve", 0, kMdPlain, "12.twelve", 0},
        {"2024 was", 0, kMdPlain, "2024 was", 0},
        {"a. letter", kMdLetteredLists, kMdLetters, "letter", 0},
        {"a.", kMdLetteredLists, kMdLetters, "", 0},
        {"a. letter", 0, kMdPlain, "a. letter", 0},
        {"A. upper", kMdLetteredLists, kMdPlain, "A. upper", 0},
        {"> quoted", 0, kMdQuote, "quoted", 0},
        // The character after ">" is dropped whatever it is.
        {">quoted", 0, kMdQuote, "uoted", 0},
        {">", 0, kMdQuote, "", 0},
        {"  two blanks", 0, kMdPlain, "two blanks", 1},
        {"    four", 0, kMdPlain, "four", 1},
        {"        eight", 0, kMdPlain, "eight", 2},
        {"\t\t- tabs", 0, kMdBullets, "tabs", 2},
        {"\t  tab and two", 0, kMdPlain, "tab and two", 1},
        {"\v\fvt", 0, kMdPlain, "vt", 0},
    };
    for (const Case& c : cases) {
        // The last argument is the indent width; the levels in the table hold for 4 only.
        MarkdownLine line = MarkdownLines::classify(c.line, int32_t(std::strlen(c.line)), c.flags, 4);
        EXPECT_EQ(line.kind, c.kind) << c.line;
        // Empty content may come back as a null pointer, which EXPECT_STREQ does not treat as
        // equal to "", so null is turned into an empty text first.
        EXPECT_STREQ(line.content.c_str() ? line.content.c_str() : "", c.content) << c.line;
        EXPECT_EQ(line.level, c.level) << c.line;
        // The original line is kept with its indentation and marker, beside the stripped content.
        EXPECT_STREQ(line.line.c_str(), c.line);
    }
}

TEST(MarkdownParser, Trees) {
    // PLN is text with no blank line after it, PAR is text that a blank line ended. The first item
    // sets the type of a list, so "- two" directly after "1. one" joins the numbered list, but
    // after a blank line it starts a new one. Plain text takes in the following lines, even one
    // that looks like a heading or a list item, while a quote line ends it.
    struct Case {
        const char* name;
        const char* text;
        uint8_t extraFlags;
        // One line per node, indented by depth, with the text after the colon for a node without
        // children. A line that is emphasised as a whole becomes that node itself. Mixed text in a
        // plain line goes under a CMPS node, but in a paragraph, heading or bold node the parts
        // hang directly below it. A backslash disappears before a star, a hash or another
        // backslash and stays before other text such as "x".
        const char* tree;
    } cases[] = {
        {"no final newline", "Hello", 0, "+[DOC ]\n|     +[PLN ] : Hello\n"},
        {"only blank lines", "\n  \n\n", 0, "+[DOC ]\n"},
        {"carriage returns removed", "one\r\n\r\ntwo\r\n", 0,
         "+[DOC ]\n|     +[PAR ] : one\n|     +[PLN ] : two\n"},
        {"paragraph only before a blank line", "one\n\ntwo", 0,
         "+[DOC ]\n|     +[PAR ] : one\n|     +[PLN ] : two\n"},
        {"lines joined", "one\ntwo\nthree\n", 0, "+[DOC ]\n|     +[PLN ] : one two three\n"},
        {"heading without blank", "#Word", 0, "+[DOC ]\n|     +[ H1 ] : Word\n"},
        {"seven hashes quote", "#######Word", 0, "+[DOC ]\n|     +[BLKQ]\n|     |     +[PLN ] : Word\n"},
        {"dash and word", "-word", 0, "+[DOC ]\n|     +[PLN ] : -word\n"},
        {"bullet item", "- word", 0,
         "+[DOC ]\n|     +[UNLI]\n|     |     +[ LI ]\n|     |     |     +[PLN ] : word\n"},
        {"list line joins paragraph", "para\n- item", 0, "+[DOC ]\n|     +[PLN ] : para - item\n"},
        {"numbers then bullet: one list", "1. one\n- two", 0,
         "+[DOC ]\n|     +[OLNU]\n|     |     +[ LI ]\n|     |     |     +[PLN ] : one\n"
         "|     |     +[ LI ]\n|     |     |     +[PLN ] : two\n"},
        {"bullet after blank starts a new list", "1. one\n\n- two", 0,
         "+[DOC ]\n|     +[OLNU]\n|     |     +[ LI ]\n|     |     |     +[PAR ] : one\n"
         "|     +[UNLI]\n|     |     +[ LI ]\n|     |     |     +[PLN ] : two\n"},
        {"lettered list", "a. one\nb. two\n", 0,
         "+[DOC ]\n|     +[OLAL]\n|     |     +[ LI ]\n|     |     |     +[PLN ] : one\n"
         "|     |     +[ LI ]\n|     |     |     +[PLN ] : two\n"},
        {"nested list", "- a\n    - b\n- c", 0,
         "+[DOC ]\n|     +[UNLI]\n|     |     +[ LI ]\n|     |     |     +[PLN ] : a\n"
         "|     |     |     +[UNLI]\n|     |     |     |     +[ LI ]\n|     |     |     |     |     +[PLN ] : b\n"
         "|     |     +[ LI ]\n|     |     |     +[PLN ] : c\n"},
        {"item text joins plain lines", "- first\nsecond\n- third", 0,
         "+[DOC ]\n|     +[UNLI]\n|     |     +[ LI ]\n|     |     |     +[PLN ] : first second\n"
         "|     |     +[ LI ]\n|     |     |     +[PLN ] : third\n"},
        {"item with a later paragraph", "- first\n\n  second para", 0,
         "+[DOC ]\n|     +[UNLI]\n|     |     +[ LI ]\n|     |     |     +[PAR ] : first\n"
         "|     |     |     +[PLN ] : second para\n"},
        {"quote as last line", "text\n> quoted words", 0,
         "+[DOC ]\n|     +[PLN ] : text\n|     +[BLKQ]\n|     |     +[PLN ] : quoted words\n"},
        {"quote with lazy line and nested quote", "> a\nb\n> > c\n", 0,
         "+[DOC ]\n|     +[BLKQ]\n|     |     +[PLN ] : a b\n|     |     +[BLKQ]\n"
         "|     |     |     +[PLN ] : c\n"},
        {"heading after paragraph", "text\n## Head\nmore", 0,
         "+[DOC ]\n|     +[PLN ] : text ## Head more\n"},
        {"bold line", "**word**", 0, "+[DOC ]\n|     +[BOLD] : word\n"},
        {"compound", "a **b** c", 0,
         "+[DOC ]\n|     +[CMPS]\n|     |     +[PLN ] : a \n|     |     +[BOLD] : b\n|     |     +[PLN ] :  c\n"},
        {"italic underscores in paragraph", "an _it_ word\n\n", 0,
         "+[DOC ]\n|     +[PAR ]\n|     |     +[PLN ] : an \n|     |     +[ITAL] : it\n|     |     +[PLN ] :  word\n"},
        {"bold in heading", "# **Big**", 0, "+[DOC ]\n|     +[ H1 ]\n|     |     +[BOLD] : Big\n"},
        {"italic inside bold", "**a *b* c**", 0,
         "+[DOC ]\n|     +[BOLD]\n|     |     +[PLN ] : a \n|     |     +[ITAL] : b\n|     |     +[PLN ] :  c\n"},
        {"escaped stars", "\\*word\\*", 0, "+[DOC ]\n|     +[PLN ] : *word*\n"},
        {"escapes removed", "a\\#b \\\\ c\\x", 0, "+[DOC ]\n|     +[PLN ] : a#b \\ c\\x\n"},
        {"single star is text", "5 * 3", 0, "+[DOC ]\n|     +[PLN ] : 5 * 3\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseDump(c.text, pageOptions(c.extraFlags)), c.tree) << c.name;
    }
}

TEST(MarkdownParser, ListLineEndsParagraphWithoutJoinFlag) {
    MarkdownOptions options = pageOptions();
    // The complement is computed as int, so it is cast back to the width of the flags.
    options.flags &= uint8_t(~kMdListJoinsParagraph);
    EXPECT_EQ(parseDump("para\n- item", options),
              "+[DOC ]\n|     +[PLN ] : para\n|     +[UNLI]\n|     |     +[ LI ]\n|     |     |     +[PLN ] : item\n");
}

TEST(MarkdownParser, Problems) {
    // Null and empty text have separate flags, and both leave the position at -1. Bad UTF-8 is
    // reported only when kMdCheckUtf8 asks for it; without that flag the same bytes pass with no
    // report.
    struct Case {
        const char* name;
        const char* text;
        uint8_t extraFlags;
        uint8_t flags;
        // The two kinds of report count differently: emphasis counts lines from 1, so "a ** b" on
        // the third line gives 3, while UTF-8 counts from 0, so the second line gives 1.
        int32_t line;
        // For UTF-8 this counts whole characters before the bad byte: two characters of two bytes
        // each give 2, not 4. The emphasis reports here give 0 even where the stars stand later in
        // the line.
        int32_t column;
    } cases[] = {
        {"null text", nullptr, 0, kMdNullText, -1, -1},
        {"empty text", "", 0, kMdEmptyText, -1, -1},
        {"stars without emphasis", "fine\n\na ** b", 0, kMdBadEmphasis, 3, 0},
        {"unclosed bold", "**abc", 0, kMdBadEmphasis, 1, 0},
        {"bad UTF-8", "ok\nab\xff", kMdCheckUtf8, kMdBadUtf8, 1, 2},
        {"UTF-8 column counts characters", "\xc3\xa9\xc3\xa9\xc3", kMdCheckUtf8, kMdBadUtf8, 0, 2},
        {"bad UTF-8 not checked", "ok\nab\xff", 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        MarkdownResult result;
        parseDump(c.text, pageOptions(c.extraFlags), &result);
        EXPECT_EQ(result.flags, c.flags) << c.name;
        EXPECT_EQ(result.line, c.line) << c.name;
        EXPECT_EQ(result.column, c.column) << c.name;
    }
}

TEST(MarkdownParser, ProblemsStopTheTreeUnlessContinuing) {
    MarkdownResult result;
    // A problem leaves only the document node, so a caller must look at the flags before it takes
    // an empty tree for an empty text.
    EXPECT_EQ(parseDump("ok\nab\xff", pageOptions(kMdCheckUtf8), &result), "+[DOC ]\n");
    // When continuing, the bad byte goes into the tree unchanged and the flag is still reported,
    // so later steps have to cope with invalid UTF-8.
    EXPECT_EQ(parseDump("ok\nab\xff", pageOptions(kMdCheckUtf8 | kMdContinueOnProblems), &result),
              "+[DOC ]\n|     +[PLN ] : ok ab\xff\n");
    EXPECT_EQ(result.flags, kMdBadUtf8);
}

TEST(MarkdownParser, DeepNestingIsRefusedNotRecursed) {
    // A hostile text must not exhaust the stack: quotes and lists nested
    // far deeper than any real text are reported as a bad block.
    std::string quotes(3000, '>');
    // Some text after the markers gives the innermost quote something to hold.
    quotes += "x";
    MarkdownResult result;
    parseDump(quotes.c_str(), pageOptions(), &result);
    EXPECT_EQ(result.flags, kMdBadBlock);

    std::string lists;
    // Line i starts with i tabs, so each item opens a list one level below the item before it,
    // down to 300 levels.
    for (int i = 0; i < 300; ++i) lists += std::string(size_t(i), '\t') + "- item\n";
    parseDump(lists.c_str(), pageOptions(), &result);
    EXPECT_EQ(result.flags, kMdBadBlock);

    // Sixty levels are still fine.
    lists.clear();
    // A limit set below this depth would reject lists that must parse without any flag; the actual
    // limit lies somewhere from here to below 300 levels.
    for (int i = 0; i < 60; ++i) lists += std::string(size_t(i), '\t') + "- item\n";
    parseDump(lists.c_str(), pageOptions(), &result);
    EXPECT_EQ(result.flags, 0);

    std::string emphasis;
    // Each round opens an italic and a bold, so 400 rounds nest 800 deep. The second loop closes
    // them in reverse order, which keeps the text well paired and leaves depth as the only reason
    // to refuse it.
    for (int i = 0; i < 400; ++i) emphasis += "*__";
    emphasis += "x";
    for (int i = 0; i < 400; ++i) emphasis += "__*";
    parseDump(emphasis.c_str(), pageOptions(), &result);
    // Tests the one bit, so other problems may be reported along with it.
    EXPECT_NE(result.flags & kMdBadEmphasis, 0);
}

TEST(MarkdownParser, DebugOutput) {
    StringBuilder debug;
    MarkdownOptions options = pageOptions();
    // The document writes through this pointer, so the builder is declared first and outlives it.
    options.debug = &debug;
    MarkdownDocument doc(options);
    MarkdownResult result;
    doc.parse(result, "# T\n**b**");
    EXPECT_EQ(std::string(debug.c_str()),
              "   0 : [ H1 ] (   0) T\n"
              "   1 : [PLN ] (   1) **b**\n"
              "   2 : [BLNK] (   2)\n"
              "\n\n============ Topology Tree: ============\n\n"
              "+[DOC ]\n|     +[ H1 ] : T\n|     +[PLN ] : **b**\n"
              "\n\n"
              "\n\n============ Finalized Tree: ============\n\n"
              "+[DOC ]\n|     +[ H1 ] : T\n|     +[BOLD] : b\n"
              "\n\n");
}

// Records the walk as one token per call.
class WalkRecorder : public NDMTranslator {
public:
    std::string log;
    void beginDocument() override { log += "<doc>"; }
    void endDocument() override { log += "</doc>"; }
    void beginHeading(int32_t n) override { log += "<h" + std::to_string(n) + ">"; }
    void endHeading(int32_t n) override { log += "</h" + std::to_string(n) + ">"; }
    // The number is the kind of list: in the walk below 1 stands for the numbered list and 2 for
    // the lettered one.
    void beginList(int32_t k) override { log += "<list" + std::to_string(k) + ">"; }
    void endList(int32_t k) override { log += "</list" + std::to_string(k) + ">"; }
    void beginItem() override { log += "<li>"; }
    void endItem() override { log += "</li>"; }
    void beginBold() override { log += "<b>"; }
    void endBold() override { log += "</b>"; }
    void beginItalic() override { log += "<i>"; }
    void endItalic() override { log += "</i>"; }
    void beginQuote() override { log += "<q>"; }
    void endQuote() override { log += "</q>"; }
    void beginParagraph() override { log += "<p>"; }
    void endParagraph() override { log += "</p>"; }
    void beginCompound() override { log += "<c>"; }
    void endCompound() override { log += "</c>"; }
    // The quote marks make blanks at the edges visible, as in 'para ' before the italic. The text
    // must not be null, since it is appended to a string.
    void writeText(const char* t) override { log += std::string("'") + t + "'"; }
    // Kept out of the log, because the size is only an estimate and the test checks just its lower
    // bound.
    void reserve(int64_t n) override { reserved = n; }
    // Stays -1 when the walk does not call reserve.
    int64_t reserved = -1;
};

TEST(MarkdownParser, WalkCallsEveryKind) {
    MarkdownDocument doc(pageOptions());
    MarkdownResult result;
    // Three blanks before "a." are enough for a nested list. The blank line after the list turns
    // the texts of all its items into paragraphs, x and y included, though neither has a blank
    // line right after it. The quote at the end has none and stays plain text.
    doc.parse(result, "## H\n\npara *i*\n\n1. x\n2. y\n   a. z\n\n> q\n");
    ASSERT_EQ(result.flags, 0);
    WalkRecorder recorder;
    doc.translate(recorder);
    EXPECT_EQ(recorder.log,
              "<doc><h2>'H'</h2><p>'para '<i>'i'</i></p><list1><li><p>'x'</p></li><li><p>'y'</p><list2><li><p>'z'</p></li>"
              "</list2></li></list1><q>'q'</q></doc>");
    // The translator is told to expect more than the length of the source, which leaves room for
    // tags.
    EXPECT_GT(recorder.reserved, int64_t(std::strlen("## H\n\npara *i*\n\n1. x\n2. y\n   a. z\n\n> q\n")));
}

TEST(MarkdownParser, NoTreeNoWalk) {
    MarkdownDocument doc(pageOptions());
    WalkRecorder recorder;
    // Without a parse there is no tree, and then not even beginDocument is called, so a translator
    // cannot count on the begin and end pair.
    doc.translate(recorder);
    EXPECT_EQ(recorder.log, "");
}

}  // namespace
