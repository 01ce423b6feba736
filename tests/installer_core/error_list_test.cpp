/*
 * Checks a growing list of error messages: how texts are cut and escaped when stored, how its room
 * grows, and how it is sent to a user interface. The storage tests add texts or resize, then read
 * the result back through count, capacity and at. The show test hands the list a DetailUI, which
 * puts keep-alives and detail lines into one event vector, so their order is compared together
 * with the flush flags.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/failure_reason.h"
#include "installer/core/error_list.h"

namespace {

TEST(ErrorList, NewListIsEmpty) {
    ErrorList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 0);
    EXPECT_EQ(list.step(), -1);
    EXPECT_EQ(list.at(0), nullptr);
}

TEST(ErrorList, TextsAreCutAndNullIgnored) {
    ErrorList list;
    const std::string longText(2000, 'e');
    struct Case {
        const char* text;
        // Bytes kept of each text: 1559 at most. An empty text is still a message, while null adds
        // none, so four calls to add leave a count of 3.
        size_t stored;
    } cases[] = {{"short", 5}, {longText.c_str(), 1559}, {"", 0}};
    for (const Case& c : cases) ASSERT_TRUE(list.add(c.text));
    EXPECT_FALSE(list.add(nullptr));
    ASSERT_EQ(list.count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(list.at(i)).size(), cases[i].stored) << i;
    EXPECT_EQ(std::string(list.at(1)), longText.substr(0, 1559));
}

TEST(ErrorList, CapacityDoubles) {
    ErrorList list;
    // Entry i is the capacity after i + 1 additions. The room doubles only when it is full: the
    // third addition finds 2 slots taken and makes 4, the fifth makes 8, the ninth 16.
    const int expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(list.add(std::to_string(i).c_str()));
        EXPECT_EQ(list.capacity(), expected[i]) << "after " << i + 1 << " additions";
    }
    for (int i = 0; i < 9; ++i) EXPECT_EQ(std::string(list.at(i)), std::to_string(i));
}

TEST(ErrorList, ResizeRules) {
    ErrorList list;
    ASSERT_TRUE(list.resize(5, true));
    EXPECT_EQ(list.capacity(), 5);
    EXPECT_EQ(list.count(), 5);
    EXPECT_STREQ(list.at(4), "");  // new slots are empty
    ASSERT_TRUE(list.resize(2, false));  // shrinking keeps the room
    EXPECT_EQ(list.capacity(), 5);
    EXPECT_EQ(list.count(), 2);
    // Going past the 5 slots doubles them to 10 instead of stopping at the 6 asked for; the first
    // call, from an empty list with true, got exactly 5.
    ASSERT_TRUE(list.resize(6, false));
    EXPECT_EQ(list.capacity(), 10);
    // A negative count is refused and must leave the 6 messages as they were.
    EXPECT_FALSE(list.resize(-1, false));
    EXPECT_EQ(list.count(), 6);
}

TEST(ErrorList, AddingOneOfItsOwnMessagesSurvivesTheGrowth) {
    ErrorList list;
    ASSERT_TRUE(list.add("first"));  // capacity 1: the next add moves the slots
    // The argument points at text the list itself holds while this call grows the room from 1 to
    // 2, so that text has to stay readable until it is copied.
    ASSERT_TRUE(list.add(list.at(0)));
    EXPECT_STREQ(list.at(1), "first");
}

}  // namespace

#include "recording_ui.h"

namespace {

// Records keep-alives and the flush flag of every detail line.
class DetailUI : public RecordingUI {
public:
    void keepAlive() override { events.push_back("keepAlive"); }
    int addDetail(const char* text, bool flush) override {
        events.push_back(std::string(text ? text : "<null>") + (flush ? " +flush" : ""));
        return 0;
    }
    std::vector<std::string> events;
};

TEST(ErrorList, ShowSendsTitleMessagesAndFlushes) {
    struct Case {
        int messages;
        const char* title;
        // A flush falls on index 0 and then on each 32nd message: 33 messages flush at 0 and 32,
        // and 65 also at 64.
        std::vector<int> flushedAfter;  // message indexes sent with flush
    } cases[] = {
        {0, "Encountered errors during installation:", {}},
        {0, nullptr, {}},
        {1, nullptr, {0}},
        {33, "Installation errors summary:", {0, 32}},
        {65, nullptr, {0, 32, 64}},
    };
    for (const Case& c : cases) {
        ErrorList list;
        for (int i = 0; i < c.messages; ++i) list.add(("error " + std::to_string(i)).c_str());
        DetailUI ui;
        list.show(&ui, c.title);

        std::vector<std::string> expected;
        if (c.title) {
            expected.push_back("keepAlive");
            expected.push_back(c.title);
        }
        for (int i = 0; i < c.messages; ++i) {
            expected.push_back("keepAlive");
            bool flush = false;
            for (int f : c.flushedAfter) flush = flush || f == i;
            expected.push_back("error " + std::to_string(i) + (flush ? " +flush" : ""));
        }
        // The closing null line with flush comes even when there is no title and no message; it is
        // then the only event.
        expected.push_back("<null> +flush");
        EXPECT_EQ(ui.events, expected) << c.messages << " messages";
        EXPECT_EQ(list.count(), c.messages);  // the list stays
    }

    ErrorList list;
    list.add("x");
    list.show(nullptr, "title");  // nothing to show it on
    EXPECT_EQ(list.count(), 1);
}

}  // namespace

// A failure line shows a control character escaped: a refused name's line
// break never splits the line, and no byte of it acts on the terminal.
TEST(ErrorList, ControlCharactersAreShownEscaped) {
    // Each text, and how a failure line shows it.
    const std::pair<const char*, const char*> cases[] = {
        {"FAILED to save /opt/a\nb/log: why", "FAILED to save /opt/a<LF>b/log: why"},
        {"[Paths]/home\r in x", "[Paths]/home<CR> in x"},
        {"a\tb", "a<TAB>b"},
        {"/opt/a\x01" "b\x1b\x1f\x7f", "/opt/a<0x01>b<0x1b><0x1f><0x7f>"},
        {"caf\xc3\xa9 <LF> as written", "caf\xc3\xa9 <LF> as written"},
    };
    ErrorList list;
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(shownText(text), shown);
        // Callers may escape a text that add escapes again, so a second pass must change nothing:
        // the marks hold no control characters.
        EXPECT_EQ(shownText(shownText(text)), shown) << "shown once only";
        ASSERT_TRUE(list.add(text));
        EXPECT_STREQ(list.at(list.count() - 1), shown);
    }
}
