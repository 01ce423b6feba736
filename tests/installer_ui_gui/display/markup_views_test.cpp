// The markup text views under a display: Style options, NordaMarkdown and
// RTF in the rich-text control (checked against what the translator gives
// a recording sink), markdown and themed HTML in the HTML view, and plain
// texts, with the conditions and missing files that show nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "../gui_fakes.h"
#include "display_support.h"
#include "installer/core/installer_records.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/markup_views.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/markup/markdown_document.h"
#include "tests/platform/temp_state.h"

namespace {

struct TextInstaller : FakeInstaller {
    std::map<std::string, std::string> aliases;
    bool themed = false;
    Colour activeText = kColourUnset;
    VariableManager variables;
    // Behaves like the one in the main window tests: an unknown alias is an error, and the copy
    // includes a terminator that data.size does not count.
    ErrorChain& GetAliasData(ErrorChain& err, const char* alias, AliasData& data) override {
        ErrorChain::release(err);
        auto found = aliases.find(alias ? alias : "");
        if (found == aliases.end()) return newError(err, "test", -1, "no alias");
        data.size = int64_t(found->second.size());
        data.data = new char[found->second.size() + 1];
        std::memcpy(data.data, found->second.c_str(), found->second.size() + 1);
        return err;
    }
    bool isColourThemeEnabled() override { return themed; }
    // Only slot 10, the text colour, can be set; the other slots read as unset, so backgrounds
    // keep their defaults.
    Colour getThemeColour(int index) override { return index == 10 ? activeText : kColourUnset; }
    VariableManager* getVariableManager() override { return &variables; }
};

// What the markdown translator writes, as text: paragraphs become line
// breaks.
class TextSink : public RichEditSink {
public:
    void clear() override { text.clear(); }
    void appendText(const char* t) override { text += t; }
    // The line break goes before the paragraph's text, so a document may begin with an empty line
    // that the control does not show. trimmedLines evens this out.
    void addParagraph(const char* t) override { text += std::string("\n") + t; }
    // Styles are dropped on purpose: the sink is compared with the control by text alone, and bold
    // is checked on the control itself.
    void beginAlignment(int32_t) override {}
    void beginBold() override {}
    void beginItalic() override {}
    void beginTextColour(uint8_t, uint8_t, uint8_t) override {}
    void beginLeftIndent(int32_t, int32_t) override {}
    void endStyle() override {}
    std::string text;
};

// Removes line breaks at both ends only. Empty lines between paragraphs stay, so a difference in
// spacing inside the text is still found.
std::string trimmedLines(std::string text) {
    while (!text.empty() && text.front() == '\n') text.erase(text.begin());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The details string holds the style options, such as "NordaMarkdown;HAlign=center", and the alias
// names the packaged file to show.
ElementDescriptor element(int type, const char* alias, const char* details, const char* condition = "") {
    ElementDescriptor descriptor;
    descriptor.assign("view", condition, details, alias);
    descriptor.type = type;
    return descriptor;
}

// Sets up the toolkit, a front end without a dialog manager, and a window on whose page the views
// are created. The window is built before the test body runs, so themes and aliases set there are
// read when a view is made.
class MarkupViews : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        setUIScale(1.0);
        ASSERT_TRUE(startToolkit(toolkit_)) << "the toolkit could not start on the display";
        ui = std::make_unique<WxGUI>(0);
        ui->setInstaller(&installer);
        frame = new MainFrame(*ui, "Texts", wxSize(640, 480), kMainFrameFramedStyle);
    }
    void TearDown() override {
        if (toolkitStarted(toolkit_)) {
            // Destroy queues the window and the idle pass deletes it, together with the views in
            // it, before ui and the toolkit are let go.
            if (frame) frame->Destroy();
            wxTheApp->ProcessIdle();
        }
        ui.reset();
        toolkit_.reset();
    }
    // Gives null both when no view was made and when it is of another class; tests that expect a
    // view check for null first.
    wxRichTextCtrl* rich(const ElementDescriptor& descriptor) {
        return dynamic_cast<wxRichTextCtrl*>(
            frame->createRichEditText(descriptor, 300, wxPoint(10, 10), wxSize(400, 300)));
    }

    TempState state;
    TextInstaller installer;
    std::unique_ptr<WxGUI> ui;
    MainFrame* frame = nullptr;
    std::unique_ptr<wxInitializer> toolkit_;
};

// Holds a heading, a bold word and a list, so one text can serve the rich-text, HTML and plain
// views.
const char* kMarkdown = "# Welcome\n\nThis installs **Demo** for you.\n\n- first\n- second\n";


TEST_F(MarkupViews, StyleOptionsAreParsedAsWritten) {
    // Relative font sizes start from the system's font, which differs between machines, so the
    // expected values are worked out from it.
    const int gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    struct Case {
        const char* text;
        bool markdown;
        int hAlign, tAlign, fontSize;
    } cases[] = {
        {"", false, 0, 0, 0},
        {"NordaMarkdown", true, 0, 0, 0},
        {"nordamarkdown=no;font-size=14", true, 0, 0, 14},
        {"font-size=+2", false, 0, 0, gui + 2},
        {"font-size=-1", false, 0, 0, gui - 1},
        {"font-size=+x", false, 0, 0, gui},
        {"font-size=big", false, 0, 0, 0},
        {"HAlign=Center;TAlign=justify", false, 3, 4, 0},
        {"halign=left;talign=RIGHT;colour=red", false, 1, 2, 0},
        {"HAlign=middle", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TextStyle style;
        // Starts from a value no case expects, to prove that parseTextStyle resets the size even
        // when the text has no font-size.
        style.fontSize = 99;
        // Names and values are read without regard to case. Only the presence of NordaMarkdown
        // counts, so "=no" still turns it on. A signed size is relative, and "+x" adds nothing to
        // the system size; an unsigned word such as "big" gives 0. The alignments are numbers:
        // left 1, right 2, centre 3, justify 4.
        parseTextStyle(style, c.text);
        EXPECT_EQ(style.markdown, c.markdown) << c.text;
        EXPECT_EQ(style.hAlign, c.hAlign) << c.text;
        EXPECT_EQ(style.tAlign, c.tAlign) << c.text;
        EXPECT_EQ(style.fontSize, c.fontSize) << c.text;
    }
}

TEST_F(MarkupViews, MarkdownInTheRichTextControlIsWhatTheTranslatorWrites) {
    installer.aliases["licence.md"] = kMarkdown;
    wxRichTextCtrl* control = rich(element(13, "licence.md", "NordaMarkdown"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetName(), "text");
    EXPECT_TRUE(control->IsShown());
    EXPECT_FALSE(control->IsEditable());

    MarkdownOptions options;
    // These flags and the indent of 120 below have to match what the window uses for its own
    // translation, or the two texts would differ.
    options.flags = kMdListJoinsParagraph | kMdLetteredLists;
    MarkdownDocument document(options);
    MarkdownResult result;
    document.parse(result, kMarkdown);
    TextSink sink;
    TextTranslatorOptions translatorOptions;
    translatorOptions.flags = TextTranslatorOptions::ListIndent;
    translatorOptions.indentWidth = 120;
    WxRichEditTranslator translator(sink, translatorOptions);
    document.translate(translator);
    // Compares the control with the translator's own output, not with a fixed text, so a change in
    // how markdown is written out does not break this test.
    EXPECT_EQ(trimmedLines(control->GetValue().utf8_string()), trimmedLines(sink.text));

    const long bold = control->GetValue().Find("Demo");
    ASSERT_GE(bold, 0);
    wxRichTextAttr attr;
    // Asks one position into the word, away from its edge, where the style of the text before it
    // could be reported.
    ASSERT_TRUE(control->GetStyle(bold + 1, attr));
    EXPECT_EQ(attr.GetFontWeight(), wxFONTWEIGHT_BOLD);
    ASSERT_TRUE(control->GetStyle(control->GetValue().Find("installs") + 1, attr));
    EXPECT_NE(attr.GetFontWeight(), wxFONTWEIGHT_BOLD);
}

// The first paragraph is correct, but a parse error further down throws away the whole text. The
// view itself is still created, only empty.
TEST_F(MarkupViews, BrokenMarkdownLeavesTheControlEmpty) {
    installer.aliases["bad.md"] = "fine\n\n**unclosed bold";
    wxRichTextCtrl* control = rich(element(13, "bad.md", "NordaMarkdown"));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->GetValue().empty());
}

TEST_F(MarkupViews, RtfParagraphsStylesAndResets) {
    // One space after a control word belongs to that word and is not text. So "\b0" followed by
    // two spaces leaves one space before "plain", and the space after the last \pard vanishes,
    // which puts X and Y side by side.
    installer.aliases["readme.rtf"] =
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}Hello \\b bold\\b0  plain\\par\\par\\qc Centre\\par\\pard \\b X\\pard "
        "Y\\par}";
    wxRichTextCtrl* control = rich(element(13, "readme.rtf", ""));
    ASSERT_NE(control, nullptr);
    // Two paragraph marks in a row: one empty paragraph; the last mark adds
    // nothing.
    EXPECT_EQ(control->GetValue(), "Hello bold plain\n\nCentre\nXY");
    wxRichTextAttr attr;
    ASSERT_TRUE(control->GetStyle(control->GetValue().Find("bold") + 1, attr));
    EXPECT_EQ(attr.GetFontWeight(), wxFONTWEIGHT_BOLD);
    ASSERT_TRUE(control->GetStyle(control->GetValue().Find("plain") + 1, attr));
    EXPECT_NE(attr.GetFontWeight(), wxFONTWEIGHT_BOLD);
    // \pard closed the bold that X opened.
    ASSERT_TRUE(control->GetStyle(control->GetValue().Find("Y"), attr));
    EXPECT_NE(attr.GetFontWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(MarkupViews, RtfAlignmentReachesTheFirstParagraphToo) {
    // The first \qc comes before any text, when no paragraph has been started yet; the alignment
    // must not get lost there. \pard then takes it back to the left for Body.
    installer.aliases["centred.rtf"] = "{\\rtf1\\qc Title\\par\\pard Body\\par\\qr Right\\par}";
    wxRichTextCtrl* control = rich(element(13, "centred.rtf", ""));
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->GetValue(), "Title\nBody\nRight");
    const struct {
        const char* word;
        wxTextAttrAlignment alignment;
    } cases[] = {{"Title", wxTEXT_ALIGNMENT_CENTRE}, {"Body", wxTEXT_ALIGNMENT_LEFT}, {"Right", wxTEXT_ALIGNMENT_RIGHT}};
    for (const auto& c : cases) {
        wxRichTextAttr attr;
        // The position after the first letter lies inside the word, so the answer belongs to its
        // paragraph and not to the one before.
        ASSERT_TRUE(control->GetStyle(control->GetValue().Find(c.word) + 1, attr)) << c.word;
        EXPECT_EQ(attr.GetAlignment(), c.alignment) << c.word;
    }
}

// Drives the callback directly, without an RTF text, to look at its record of open styles.
TEST_F(MarkupViews, ResetParagraphClearsTheStyleBits) {
    auto* control = new wxRichTextCtrl(frame->panel(), wxID_ANY);
    wxRTFCallback callback(control);
    callback.setStyle(RichTextCallback::Bold, true);
    callback.setStyle(RichTextCallback::Italic, true);
    // The value is a set of bits and not a count: two open styles give 3.
    EXPECT_EQ(callback.openStyles(), 3);
    callback.resetParagraph();
    EXPECT_EQ(callback.openStyles(), 0);
    callback.setStyle(RichTextCallback::Underline, true);
    callback.writeText("u");
    // Bold is not open here, but the call ends the underline, since the rich-text control closes
    // styles in the reverse order of opening.
    callback.setStyle(RichTextCallback::Bold, false);  // closes the newest style
    callback.writeText("v");
    // Written text may still be held back in the callback, so it is flushed before the control is
    // read.
    callback.flush();
    EXPECT_EQ(control->GetValue(), "uv");
}

// There are two ways to get no view: a condition that is false and a file that is not in the
// package. In both cases the caller gets null and not an empty control.
TEST_F(MarkupViews, FalseConditionsAndMissingFilesShowNothing) {
    installer.aliases["a.txt"] = "text";
    installer.variables.setValue("SHOW", "0");
    EXPECT_EQ(rich(element(13, "a.txt", "", "[SHOW] == 1")), nullptr);
    EXPECT_EQ(frame->createHtmlEditText(element(19, "missing.html", ""), 301, wxPoint(0, 0), wxSize(100, 100)),
              nullptr);
    EXPECT_EQ(frame->createPlainEditText(element(20, "missing.txt", ""), 302, wxPoint(0, 0), wxSize(100, 100)),
              nullptr);
    // An expression error shows the view.
    EXPECT_NE(rich(element(13, "a.txt", "", "((")), nullptr);
}

TEST_F(MarkupViews, ThemedHtmlWrapsOnlyLowerOrUpperCaseBodies) {
    // The tag is found in all capitals but written back in small letters, and the font tag goes
    // just inside the body. The mixed-case "Body" below is not recognised, so that page comes back
    // unchanged.
    EXPECT_EQ(themeHtmlPage("<HTML><BODY>x</BODY></HTML>", 0xFF0000FFu),
              "<HTML><body><font color=\"#ff0000\">x</font></body></HTML>");
    EXPECT_EQ(themeHtmlPage("<Body>x</Body>", 0xFF0000FFu), "<Body>x</Body>");
    // The lowest byte is red: 0xFF336699 has red 99, green 66 and blue 33, which HTML writes as
    // #996633. The opacity byte is dropped.
    EXPECT_EQ(htmlColourOf(0xFF336699u), "#996633");

    installer.themed = true;
    installer.activeText = 0xFF0000FFu;
    installer.aliases["page.html"] = "<html><body><p>Red text</p></body></html>";
    auto* view = dynamic_cast<wxCustomHtmlWindow*>(
        frame->createHtmlEditText(element(19, "page.html", ""), 301, wxPoint(0, 0), wxSize(300, 200)));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetName(), "htmlWindow");
    EXPECT_TRUE(view->hasContent());
    // The text conversion may add white space around the content; the two Trim calls remove it on
    // the right and then on the left.
    EXPECT_EQ(view->ToText().Trim().Trim(false), "Red text");
}

TEST_F(MarkupViews, MarkdownHtmlCarriesTheStyleAlignments) {
    TextStyle style;
    parseTextStyle(style, "NordaMarkdown;HAlign=center;TAlign=justify");
    // Headings follow HAlign and paragraphs TAlign. With the theme switched off no font tag may
    // appear, and the colour argument of 0 does not matter.
    const wxString page = markdownHtmlPage(kMarkdown, style, false, 0);
    EXPECT_TRUE(page.Contains("<h1 align=\"center\">Welcome</h1>")) << page;
    EXPECT_TRUE(page.Contains("<p align=\"justify\">")) << page;
    EXPECT_FALSE(page.Contains("<font")) << page;
    EXPECT_TRUE(markdownHtmlPage(kMarkdown, style, true, 0xFF0000FFu).Contains("#ff0000"));

    installer.aliases["welcome.md"] = kMarkdown;
    auto* view = dynamic_cast<wxCustomHtmlWindow*>(frame->createHtmlEditText(
        element(19, "welcome.md", "NordaMarkdown;HAlign=center"), 301, wxPoint(0, 0), wxSize(300, 200)));
    ASSERT_NE(view, nullptr);
    // The first and the last word of the sample are looked for, so a page that was cut short would
    // be noticed.
    EXPECT_TRUE(view->ToText().Contains("Welcome"));
    EXPECT_TRUE(view->ToText().Contains("second"));
}

TEST_F(MarkupViews, PlainViewsShowSingleLineBreaksAndTranslatedMarkdown) {
    // Windows line ends: each pair has to become a single line break, or the view would show empty
    // lines between the two.
    installer.aliases["notes.txt"] = "line one\r\nline two\r\n";
    installer.aliases["notes.md"] = kMarkdown;
    installer.themed = true;
    // Green sits in the second byte from the bottom, so 0xFF00FF00 becomes (0, 255, 0) on the
    // view.
    installer.activeText = 0xFF00FF00u;
    auto* plain = dynamic_cast<wxTextCtrl*>(
        frame->createPlainEditText(element(20, "notes.txt", "font-size=15"), 302, wxPoint(0, 0), wxSize(300, 200)));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetValue(), "line one\nline two\n");
    EXPECT_EQ(plain->GetFont().GetPointSize(), 15);
    EXPECT_EQ(plain->GetForegroundColour(), wxColour(0, 255, 0));
    auto* markdown = dynamic_cast<wxTextCtrl*>(
        frame->createPlainEditText(element(20, "notes.md", "NordaMarkdown"), 303, wxPoint(0, 0), wxSize(300, 200)));
    ASSERT_NE(markdown, nullptr);
    // The view has to show exactly what the translation gives. The two checks below make sure that
    // this shared result is not itself empty or without its list marks.
    EXPECT_EQ(markdown->GetValue(), markdownPlainText(kMarkdown));
    EXPECT_TRUE(markdown->GetValue().Contains("Welcome"));
    EXPECT_TRUE(markdown->GetValue().Contains("- first"));
}

}  // namespace
