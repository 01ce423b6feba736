// The RTF reader: text of the outer group only, control words, escapes,
// failures, re-wrapping, and the calls of the styled callback.
#include <gtest/gtest.h>

#include <string>

#include "installer/ui/markup/rtf_text_reader.h"

namespace {

// Feeds small RTF texts to the reader and compares the returned text and, where a callback is
// attached, the calls it received. Most tables go through convert, which makes a new reader each
// time; tests that need a callback or reuse hold their own. Mode 0 puts ANSI sequences into the
// text, mode 1 reports styles to the callback, and a width of 0 leaves the lines unwrapped. The
// result is copied before the reader goes away, and null becomes "<null>", so a failure cannot
// pass for empty output.
std::string convert(const char* text, int32_t mode, int32_t width) {
    RtfTextReader reader;
    const char* out = reader.convert(text, mode, width);
    return out ? out : "<null>";
}

// Keeps the order of calls but not the number of writeText calls: neighbouring texts merge into
// one quoted run, so a golden holds whether text arrives by character or by word.
class RecordingCallback : public RichTextCallback {
public:
    std::string log;
    void writeText(const char* text) override {
        // Runs of single characters are joined to keep the goldens short.
        if (!log.empty() && log.back() == '\'' && last_ == Kind::Text) {
            // Inserting before the closing quote extends the run: 'w' followed by "o" becomes
            // 'wo'. A text that is itself a quote goes in the same way, which is why "(c)" and
            // then "'" reads '(c)'' in the goldens.
            log.insert(log.size() - 1, text);
        } else {
            add(std::string("'") + text + "'", Kind::Text);
        }
    }
    void newParagraph() override { add("par", Kind::Other); }
    void setStyle(int32_t kind, bool on) override {
        add("style(" + std::to_string(kind) + "," + (on ? "on" : "off") + ")", Kind::Other);
    }
    void setFontSize(int32_t size) override { add("size(" + std::to_string(size) + ")", Kind::Other); }
    void setAlignment(int32_t kind) override { add("align(" + std::to_string(kind) + ")", Kind::Other); }
    void resetParagraph() override { add("reset", Kind::Other); }
    void setLeftIndent(int32_t tenths) override { add("indent(" + std::to_string(tenths) + ")", Kind::Other); }
    void flush() override { add("flush", Kind::Other); }

private:
    enum class Kind { Text, Other };
    void add(const std::string& call, Kind kind) {
        log += (log.empty() ? "" : "|") + call;
        // Any other call ends the run, so text after a style change or paragraph starts a new
        // quoted entry.
        last_ = kind;
    }
    Kind last_ = Kind::Other;
};

// The font, colour and information groups are nested, so their words must not show up in the
// output. The control words of the outer group before "Hello", \fs20 among them, add neither text
// nor a callback entry in the goldens.
const char* const kDocument =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Bold Face;}}"
    "{\\colortbl;\\red255\\green0\\blue255;}{\\info{\\title Inner}{\\author Someone}}\r\n"
    "\\f0\\fs20 Hello\\par\r\nWorld\\par\r\n}";

TEST(RtfTextReader, PlainText) {
    struct Case {
        const char* name;
        const char* text;
        const char* out;
    } cases[] = {
        {"outer group only", kDocument, "Hello\nWorld\n"},
        {"text outside any group", "plain \\b words", "plain words"},
        {"nested group text skipped", "{\\rtf1 a{\\i b}c}", "ac"},
        {"copyright and registered", "{\\'a9 2024 \\'AE\\'e9\\'zz}", "(c) 2024 (r)"},
        {"escaped specials", "{a\\\\b\\{c\\}d\\_e\\~f\\|g\\:h}", "a\\b{c}d-e fgh"},
        {"control word outputs", "{\\tab x\\endash y\\rquote s \\ldblquote q\\rdblquote}", "\tx-y's \"q\""},
        {"one blank after a word is consumed", "{\\ul  two}", " two"},
        {"line breaks and tabs in the source ignored", "{a\r\n\tb}", "ab"},
        {"word cut to its first characters", "{\\parxyzxyz x}", "\nx"},
        // Escapes cut short by the end of the text.
        {"backslash at the end", "abc\\", "abc"},
        {"hex escape without digits", "abc\\'", "abc"},
        {"hex escape with one digit", "abc\\'a", "abc"},
        {"unbalanced: group left open", "{\\rtf1 abc", "<null>"},
        {"unbalanced: closing brace first", "}abc{", "<null>"},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(c.text, 1, 0), c.out) << c.name;
    }
    RtfTextReader reader;
    // Null input gives null, whereas the empty text in the table gives an empty string; callers
    // can tell the two apart.
    EXPECT_EQ(reader.convert(nullptr, 1, 0), nullptr);
}

// The goldens end with a reset sequence even when no style was switched on, as the last case
// shows. In the first case \b0 writes its own reset, and the blank after it belongs to the control
// word, so "word" and "end" are parted by the sequence alone.
TEST(RtfTextReader, AnsiMode) {
    struct Case {
        const char* name;
        const char* text;
        const char* out;
    } cases[] = {
        {"bold on and off", "{\\rtf1 \\b word\\b0 end}", "\033[1mword\033[0mend\033[0m"},
        {"a word that begins with b is bold", "{\\brdrs x}", "\033[1mx\033[0m"},
        {"italic and underline", "{\\i a\\i0 \\ul b\\ulnone c}", "\033[1ma\033[0m\033[4mb\033[0mc\033[0m"},
        // Control words of nested groups do nothing: the colour table's
        // blue is not bold and the information group is not italic.
        {"nested control words ignored", "{{\\colortbl;\\blue255;}{\\info x}t}", "t\033[0m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(c.text, 0, 0), c.out) << c.name;
    }
}

// Style kinds are 0 for bold, 1 for italic and 2 for underline; alignments are 0 left, 1 centred,
// 2 right and 3 justified. An \li without a number means 0. The huge indent is held to the int32_t
// range: 2147483647 twips times 127/720 is 378792254.4, cut to 378792254.
TEST(RtfTextReader, CallbackCalls) {
    struct Case {
        const char* name;
        const char* text;
        const char* calls;
        const char* out;
    } cases[] = {
        {"bold around a word", "{\\rtf1 \\b word\\b0 end}", "style(0,on)|'word'|style(0,off)|'end'|reset|flush",
         "wordend"},
        {"paragraphs", kDocument, "'Hello'|par|'World'|par|reset|flush", "Hello\nWorld\n"},
        {"paragraph reset, alignment, indent", "{\\pard\\qc\\li720 a\\qj\\qr\\ql\\li b}",
         "reset|align(1)|indent(126)|'a'|align(3)|align(2)|align(0)|indent(0)|'b'|reset|flush", "ab"},
        {"styles of every kind", "{\\i x\\i0\\ul y\\ulnone}",
         "style(1,on)|'x'|style(1,off)|style(2,on)|'y'|style(2,off)|reset|flush", "xy"},
        {"texts and quotes", "{\\'a9\\rquote}", "'(c)''|reset|flush", "(c)'"},
        {"nested groups report nothing", "{{\\colortbl;\\red0\\blue255;}{\\info{\\i x}\\par}t}", "'t'|reset|flush",
         "t"},
        // Twips to tenths of a millimetre, cut toward zero.
        {"negative and huge indents", "{\\li-1440\\li99999999999999}", "indent(-253)|indent(378792254)|reset|flush",
         ""},
    };
    for (const Case& c : cases) {
        // A fresh callback and reader for each case keep the logs apart, and the callback,
        // declared first, outlives the reader that points to it.
        RecordingCallback callback;
        RtfTextReader reader;
        reader.setCallback(&callback);
        const char* out = reader.convert(c.text, 1, 0);
        ASSERT_NE(out, nullptr) << c.name;
        EXPECT_EQ(callback.log, c.calls) << c.name;
        EXPECT_STREQ(out, c.out) << c.name;
    }
}

// With no callback set, mode 1 must neither call through a null pointer nor fall back to ANSI
// sequences. The blanks after \b0 and \qc end those control words, which leaves "boldx".
TEST(RtfTextReader, CallbackModeWithoutCallbackDropsStyles) {
    EXPECT_EQ(convert("{\\b bold\\b0 \\qc x}", 1, 0), "boldx");
}

// The open group is an error, so flush marks a completed conversion. Only its absence is checked:
// calls made before the failure may still be in the log.
TEST(RtfTextReader, FailureReportsNoFlush) {
    RecordingCallback callback;
    RtfTextReader reader;
    reader.setCallback(&callback);
    EXPECT_EQ(reader.convert("{a", 1, 0), nullptr);
    EXPECT_EQ(callback.log.find("flush"), std::string::npos);
}

// In the first case four words and three blanks take 19 of 20 columns, and the one spare blank
// widens the last gap. In the tab case 8 columns plus "ab" fill the width of 10 exactly, so "cd"
// moves down. With a width set, text after the last \par also ends in a line feed, unlike at width
// 0.
TEST(RtfTextReader, Rewrapping) {
    struct Case {
        const char* name;
        const char* text;
        int32_t width;
        const char* out;
    } cases[] = {
        // Full lines are justified over their single-blank gaps; the last
        // line of a paragraph stays as it is.
        {"justified paragraph", "{aaaa bbbb cccc dddd eeee ffff gggg\\par}", 20,
         "aaaa bbbb cccc  dddd\neeee ffff gggg\n"},
        {"longer paragraph", "{The quick brown fox jumps over the lazy dog and runs away\\par}", 20,
         "The quick brown  fox\njumps over the  lazy\ndog and runs away\n"},
        {"runs of several blanks stay", "{one   two three four\\par}", 12, "one   two\nthree four\n"},
        {"a word wider than the line stands alone", "{abcdefghijklmnop xy\\par}", 5, "abcdefghijklmnop\nxy\n"},
        // The last word of a paragraph does not overrun the width either.
        {"last word moves to the next line", "{Hello world\\par}", 10, "Hello\nworld\n"},
        {"empty lines kept", "{a\\par\\par b\\par}", 10, "a\n\nb\n"},
        {"text after the last paragraph", "{a\\par b}", 10, "a\nb\n"},
        {"a tab counts eight columns", "{\\tab ab cd\\par}", 10, "\tab\ncd\n"},
        {"width one never stalls", "{ab c\\par}", 1, "ab\nc\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(c.text, 1, c.width), c.out) << c.name;
    }
}

// The failed call in the middle leaves a group open; the next conversion must start again at depth
// zero, with nothing of the earlier output left in front of "second".
TEST(RtfTextReader, ReaderIsReusable) {
    RtfTextReader reader;
    EXPECT_STREQ(reader.convert("{first}", 1, 0), "first");
    EXPECT_EQ(reader.convert("{", 1, 0), nullptr);
    EXPECT_STREQ(reader.convert("{second\\par}", 1, 4), "second\n");
    // Output much longer than the input's estimate grows as needed.
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "\\'a9";
    // Each escape yields the three characters "(c)", so 2000 of them make 6000.
    EXPECT_EQ(std::string(reader.convert(many.c_str(), 1, 0)).size(), 6000u);
}

}  // namespace
