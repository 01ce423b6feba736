#include <gtest/gtest.h>

#include <string>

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
    ASSERT_TRUE(list.resize(6, false));
    EXPECT_EQ(list.capacity(), 10);
    EXPECT_FALSE(list.resize(-1, false));
    EXPECT_EQ(list.count(), 6);
}

TEST(ErrorList, AddingOneOfItsOwnMessagesSurvivesTheGrowth) {
    ErrorList list;
    ASSERT_TRUE(list.add("first"));  // capacity 1: the next add moves the slots
    ASSERT_TRUE(list.add(list.at(0)));
    EXPECT_STREQ(list.at(1), "first");
}

}  // namespace
