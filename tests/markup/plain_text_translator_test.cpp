// The plain-text translator: wrapping at several widths, list prefixes and
// their widths, ANSI styles and compound collection.
#include <gtest/gtest.h>

#include <string>

#include "installer/ui/markup/plain_text_translator.h"
#include "markup_test_support.h"

namespace {

using markup_test::pageOptions;
using markup_test::translate;

TextTranslatorOptions textOptions(uint8_t flags, int32_t width, int32_t indentWidth = 2) {
    TextTranslatorOptions options;
    options.flags = flags;
    options.indentChar = ' ';
    options.bulletChar = '-';
    options.indentWidth = indentWidth;
    options.width = width;
    return options;
}

std::string plain(const char* text, const TextTranslatorOptions& options) {
    InstallerPlainTextTranslator translator(options);
    uint8_t flags = 0xFF;
    std::string out = translate(text, translator, pageOptions(), &flags);
    EXPECT_EQ(flags, 0) << text;
    return out;
}

constexpr uint8_t kWrap = TextTranslatorOptions::WordWrap;
constexpr uint8_t kList = TextTranslatorOptions::ListIndent;
constexpr uint8_t kAnsi = TextTranslatorOptions::AnsiStyles;
constexpr uint8_t kCollect = TextTranslatorOptions::CompoundCollection;

TEST(PlainTextTranslator, WrapsAtSeveralWidths) {
    const char* line = "aa bbb ccc ddd eee fff ggg hhh";  // 30 characters
    struct Case {
        int32_t width;
        const char* text;
    } cases[] = {
        {40, "aa bbb ccc ddd eee fff ggg hhh\n"},
        {30, "aa bbb ccc ddd eee fff ggg hhh\n"},
        // The first line carries the slack in wider gaps; the last does not.
        {20, "aa  bbb ccc ddd eee\nfff ggg hhh\n"},
        {10, "aa   bbb\nccc  ddd\neee  fff\nggg hhh\n"},
        {4, "aa\nbbb\nccc\nddd\neee\nfff\nggg\nhhh\n"},
        // Words longer than the room are cut into pieces that fit.
        {2, "aa\nbb\nb\ncc\nc\ndd\nd\nee\ne\nff\nf\ngg\ng\nhh\nh\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain(line, textOptions(kWrap, c.width)), c.text) << c.width;
    }
}

TEST(PlainTextTranslator, WrappingNeverStalls) {
    // No width (or less than the list prefix) still leaves one character per line.
    EXPECT_EQ(plain("abc", textOptions(kWrap, 0)), "a\nb\nc\n");
    EXPECT_EQ(plain("ab", textOptions(kWrap, -5)), "a\nb\n");
    EXPECT_EQ(plain("- ab cd", textOptions(kWrap | kList, 1)), "- a\n  b\n  c\n  d\n\n");
}

TEST(PlainTextTranslator, ItemWordsLongerThanTheRoomAreCut) {
    // Nine characters fit the width of 10, but not beside the item prefix:
    // the word is cut so that no line runs past the width.
    EXPECT_EQ(plain("- abcdefghi", textOptions(kWrap | kList, 10)), "- abcdefgh\n  i\n\n");
}

TEST(PlainTextTranslator, WithoutWrapTextIsAppendedUnchanged) {
    EXPECT_EQ(plain("one\ntwo\n\nthree", textOptions(0, 3)), "one two\nthree");
    EXPECT_EQ(plain("- a\n- b", textOptions(0, 0)), "- a\n- b\n");
}

TEST(PlainTextTranslator, TenNumberedItems) {
    std::string text;
    for (int i = 1; i <= 10; ++i) {
        text += std::to_string(i) + ". " + (i == 9 ? "alpha beta gamma delta" : "i") + "\n";
    }
    // The ninth prefix "9. " is three wide, but its text wraps as if it were
    // four (the width of the number that follows); the tenth prefix is four.
    EXPECT_EQ(plain(text.c_str(), textOptions(kWrap | kList, 16)),
              "1. i\n\n2. i\n\n3. i\n\n4. i\n\n5. i\n\n6. i\n\n7. i\n\n8. i\n\n"
              "9. alpha  beta\n    gamma delta\n\n"
              "10. i\n\n");
}

TEST(PlainTextTranslator, NestedListsIndentByLevel) {
    // Unwrapped item texts end without a line break: a nested item still
    // starts on a line of its own.
    EXPECT_EQ(plain("- a\n    1. b\n    2. c\n- d", textOptions(kList, 0, 3)), "- a\n   1. b\n   2. c\n\n- d\n");
    TextTranslatorOptions tabs = textOptions(kList, 0, 1);
    tabs.indentChar = '\t';
    tabs.bulletChar = '*';
    EXPECT_EQ(plain("- a\n    - b", tabs), "* a\n\t* b\n\n");
}

TEST(PlainTextTranslator, LettersContinuePastZ) {
    std::string text;
    for (int i = 0; i < 28; ++i) text += "a. x\n";
    const std::string out = plain(text.c_str(), textOptions(0, 0));
    EXPECT_NE(out.find("y. x\nz. x\n{. x\n|. x\n"), std::string::npos) << out;
}

TEST(PlainTextTranslator, LaterTextsOfAnItemAreIndentedUnderIt) {
    EXPECT_EQ(plain("- first\n\n  second para", textOptions(kWrap | kList, 40)), "- first\n\n  second para\n\n");
    EXPECT_EQ(plain("- first\n\n  second para", textOptions(kWrap | kList | kCollect, 40)),
              "- first\n\n  second para\n\n");
}

TEST(PlainTextTranslator, AnsiStyles) {
    // Italic gets the same sequences as bold.
    EXPECT_EQ(plain("*it* and **bd**", textOptions(kAnsi, 0)), "\033[1mit\033[0m and \033[1mbd\033[0m");
    EXPECT_EQ(plain("# Head", textOptions(kAnsi, 0)), "\033[1mHead\033[0m\n\n");
    EXPECT_EQ(plain("# Head", textOptions(kAnsi | kWrap, 40)), "\033[1mHead\n\033[0m\n\n");
}

TEST(PlainTextTranslator, CompoundCollectionWrapsALineAsOneText) {
    const char* text = "word **bold words** and *more* words here";
    // Without collection each part is wrapped on its own line.
    EXPECT_EQ(plain(text, textOptions(kWrap, 80)), "word \nbold words\n and \nmore\n words here\n");
    EXPECT_EQ(plain(text, textOptions(kWrap | kCollect, 80)), "word bold words and more words here\n");
    EXPECT_EQ(plain(text, textOptions(kWrap | kCollect, 20)), "word bold words and\nmore words here\n");
    EXPECT_EQ(plain(text, textOptions(kWrap | kCollect | kAnsi, 80)),
              "word \033[1mbold words\033[0m and \033[1mmore\033[0m words here\n");
    EXPECT_EQ(plain("para *it*\n\nnext", textOptions(kWrap | kCollect, 80)), "para it\n\nnext\n");
}

}  // namespace
