// Feeds arbitrary text to the NordaMarkdown parser under the option bits of
// the first byte, and every parsed tree to each translator. Checks that a
// parse is repeatable and that wrapping changes only blanks and line breaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "installer/ui/markup/html_translators.h"
#include "installer/ui/markup/markdown_document.h"
#include "installer/ui/markup/plain_text_translator.h"
#include "installer/ui/markup/rich_edit_translator.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// A sink that checks what the translator hands it.
class CheckingSink : public RichEditSink {
public:
    void clear() override {}
    void appendText(const char* text) override { check(text && *text); }
    void addParagraph(const char* text) override { check(text != nullptr); }
    void beginAlignment(int32_t a) override { check(a >= 0 && a <= 3); }
    void beginBold() override {}
    void beginItalic() override {}
    void beginTextColour(uint8_t, uint8_t, uint8_t) override {}
    void beginLeftIndent(int32_t left, int32_t) override { check(left >= 0); }
    void endStyle() override {}
};

std::string nonBlank(const char* text) {
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        if (*p != ' ' && *p != '\n') out += *p;
    }
    return out;
}

std::string dump(const MarkdownDocument& doc) {
    StringBuilder out;
    MarkdownDocument::dumpTree(out, doc.root(), 0);
    return out.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t optionByte = data[0];
    const uint8_t layoutByte = data[1];
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    MarkdownOptions options;
    options.flags = optionByte & 0x0F;
    options.indentWidth = (optionByte >> 4) & 7;
    options.joinChar = (optionByte & 0x80) ? 0 : ' ';
    StringBuilder debug;
    if (text.size() < 2048 && (layoutByte & 0x80)) options.debug = &debug;

    MarkdownDocument doc(options);
    MarkdownResult result;
    doc.parse(result, text.c_str());
    check(result.flags == 0 || result.line >= -1);
    if (result.flags == 0) check(result.line == -1 && result.column == -1);

    MarkdownOptions quiet = options;
    quiet.debug = nullptr;
    MarkdownDocument again(quiet);
    MarkdownResult second;
    again.parse(second, text.c_str());
    check(second.flags == result.flags && second.line == result.line && second.column == result.column);
    check(dump(again) == dump(doc));

    TranslatorOptions html;
    html.flags = 0x0F;
    html.indentWidth = 2;
    html.baseLevel = layoutByte & 3;
    html.headingAlignment = (layoutByte >> 2) & 7;
    html.paragraphAlignment = (layoutByte >> 4) & 7;
    BasicHTMLTranslator basic(html);
    doc.translate(basic);
    // The texts' own angle brackets are entities: the page holds exactly
    // the tags the translator wrote, so the only "<!" is the doctype.
    if (doc.root()) {
        const std::string page = basic.getResultText();
        check(page.find("<!") == 0 && page.find("<!", 1) == std::string::npos);
    }
    InstallerHTMLOptions themed;
    themed.useColour = true;
    themed.colour = 0x123456;
    InstallerHTMLTranslator installer(themed);
    doc.translate(installer);
    check(installer.getResult().c_str() != nullptr || doc.root() == nullptr);

    // The same document unwrapped and wrapped: only blanks and line breaks
    // differ.
    TextTranslatorOptions plain;
    plain.flags = TextTranslatorOptions::ListIndent | TextTranslatorOptions::CompoundCollection;
    plain.indentWidth = layoutByte & 3;
    plain.width = (layoutByte >> 2) & 31;
    InstallerPlainTextTranslator unwrapped(plain);
    doc.translate(unwrapped);
    plain.flags |= TextTranslatorOptions::WordWrap;
    InstallerPlainTextTranslator wrapped(plain);
    doc.translate(wrapped);
    check(nonBlank(unwrapped.getResultText()) == nonBlank(wrapped.getResultText()));
    plain.flags |= TextTranslatorOptions::AnsiStyles;
    InstallerPlainTextTranslator styled(plain);
    doc.translate(styled);

    CheckingSink sink;
    TextTranslatorOptions rich;
    rich.flags = 3;
    rich.indentWidth = 120;
    rich.width = 0x00FF00;
    WxRichEditTranslator richText(sink, rich);
    doc.translate(richText);
    return 0;
}
