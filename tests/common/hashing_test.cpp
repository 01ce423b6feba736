#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/hashing.h"

namespace {

struct Known {
    const char* text;
    uint32_t initval;
    uint32_t hash;
};

// Values published with lookup3 itself.
TEST(Lookup3, HashlittleGivesThePublishedValues) {
    const Known cases[] = {
        {"", 0, 0xdeadbeef},
        {"", 0xdeadbeef, 0xbd5b7dde},
        {"Four score and seven years ago", 0, 0x17770551},
        {"Four score and seven years ago", 1, 0xcd628161},
    };
    for (const Known& c : cases)
        EXPECT_EQ(hashlittle(c.text, std::strlen(c.text), c.initval), c.hash) << '"' << c.text << "\" " << c.initval;
}

// hashword over n words equals hashlittle over the same 4n bytes on a
// little-endian machine, for every tail length of the last 12-byte block.
TEST(Lookup3, HashwordAgreesWithHashlittleOnWords) {
    uint32_t words[16];
    for (uint32_t i = 0; i < 16; ++i) words[i] = 0x9e3779b9u * (i + 1);
    for (size_t n = 0; n <= 16; ++n)
        for (uint32_t initval : {0u, 1u, 0xdeadbeefu})
            EXPECT_EQ(hashword(words, n, initval), hashlittle(words, n * 4, initval)) << n;
}

TEST(Lookup3, EveryByteOfEveryTailLengthCounts) {
    // Changing any one byte of keys of 1..40 bytes changes the hash; a
    // dropped tail byte or block would leave it unchanged.
    for (size_t length = 1; length <= 40; ++length) {
        std::string key(length, 'a');
        const uint32_t base = hashlittle(key.data(), length, 0);
        for (size_t i = 0; i < length; ++i) {
            std::string changed = key;
            changed[i] = 'b';
            EXPECT_NE(hashlittle(changed.data(), length, 0), base) << length << " byte " << i;
        }
    }
}

TEST(Lookup3, TextHashIsHashlittleWithoutTheTerminator) {
    EXPECT_EQ(hashText("Four score and seven years ago"), 0x17770551u);
    EXPECT_EQ(hashText(""), 0xdeadbeefu);
}

}  // namespace
