/*
 * Checks MD5 digests and a reference-counted buffer. Digests are made in one call with Md5, or in
 * pieces with init, update and finish of Md5Context, and are compared with known values, with each
 * other, or with the md5sum command on files in a temporary directory. The buffer tests copy
 * holders to share one block and release them in different orders; a logging callback counts how
 * often adopted memory is handed back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/md5.h"
#include "common/shared_buffer.h"

namespace {

std::string hex(const uint8_t digest[16]) {
    // Room for 32 digits and a terminator. Each snprintf writes two digits and a terminator, which
    // the next one overwrites.
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

std::string md5Hex(const std::string& data) {
    uint8_t digest[16];
    Md5(data.data(), int(data.size()), digest);
    return hex(digest);
}

// Deterministic pseudo-random bytes (xorshift64).
std::vector<uint8_t> noise(size_t size, uint64_t seed) {
    std::vector<uint8_t> bytes(size);
    // A xorshift state of zero would stay zero for ever, so the lowest bit is forced on. As a
    // result seeds 2 and 3 give the same bytes.
    uint64_t x = seed | 1;
    for (size_t i = 0; i < size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The last step copies just what is left: for 13 bytes, 8 and then 5.
        std::memcpy(bytes.data() + i, &x, std::min<size_t>(8, size - i));
    }
    return bytes;
}

TEST(Md5, MatchesTheTestSuiteOfTheStandard) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(md5Hex(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5, ChunksOfAnySizeGiveTheOneShotDigest) {
    const std::vector<uint8_t> data = noise(200, 7);
    // The lengths sit around the edges of MD5's 64-byte blocks. Padding needs one byte and an
    // 8-byte length, so 55 bytes still fit in one block while 56 need a second; 119 and 120 are
    // the same edge one block later.
    for (int length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 200}) {
        uint8_t expected[16];
        Md5(data.data(), length, expected);
        for (size_t chunk : {1, 3, 7, 55, 56, 63, 64, 65}) {
            Md5Context context;
            context.init();
            // The last piece is shortened to what remains: 57 bytes in chunks of 55 go in as 55
            // and 2. Length 0 makes no update call at all, so finish must work straight after
            // init.
            for (int done = 0; done < length; done += int(chunk))
                context.update(data.data() + done, std::min<size_t>(chunk, size_t(length - done)));
            uint8_t digest[16];
            context.finish(digest);
            EXPECT_EQ(hex(digest), hex(expected)) << "length " << length << ", chunks of " << chunk;
        }
    }
}

TEST(Md5, FinishingWipesTheContext) {
    Md5Context context;
    context.init();
    // The 70 bytes are the 69 characters and the terminator. That is one full block plus 6 bytes,
    // so the context has both processed and buffered data to wipe.
    context.update("some secret text that spans one block and a bit more, beyond 64 bytes", 70);
    uint8_t digest[16];
    context.finish(digest);
    // Reading any object through unsigned char is allowed, so the loop can look at the whole
    // context, whatever members it has.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&context);
    for (size_t i = 0; i < sizeof context; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(Md5, NegativeLengthHashesNothing) {
    uint8_t digest[16];
    Md5("abc", -1, digest);
    // This is the digest of empty input: a negative length counts as zero and "abc" is not read.
    EXPECT_EQ(hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

class Md5Files : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/md5_test_XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and dir_ can take the name just after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // With an error code passed in, a failed removal is ignored instead of throwing out of the
        // teardown.
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string dir_;
};

std::string md5sumOf(const std::string& path) {
    const std::string command = "md5sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    char line[256] = "";
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    // md5sum prints the 32 digits before the file name, so the rest of the line is cut off. The
    // texts returned on failure cannot equal a digest, so the comparison fails and shows the
    // reason.
    return got ? std::string(line, strnlen(line, 32)) : "no output";
}

TEST_F(Md5Files, AgreesWithMd5sumOnRandomFiles) {
    // 4096 and 4097 are the edge of the read size used below: one full read, and one full read
    // followed by a single byte.
    const size_t sizes[] = {0, 1, 63, 4096, 4097, (1u << 20) + 13, 64u << 20};
    uint64_t seed = 1;
    for (size_t size : sizes) {
        const std::vector<uint8_t> data = noise(size, seed++);
        const std::string path = dir_ + "/file" + std::to_string(size);
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // An empty vector may have a null data pointer, so nothing is written for size 0.
        if (size) {
            ASSERT_EQ(std::fwrite(data.data(), 1, size, file), size);
        }
        // Closing flushes the stream; until then md5sum and the second read could see a shorter
        // file.
        ASSERT_EQ(std::fclose(file), 0);

        uint8_t whole[16];
        Md5(data.data(), int(size), whole);

        // The way the download checksum reads: 4096 bytes at a time.
        Md5Context context;
        context.init();
        file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::vector<uint8_t> chunk(4096);
        size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) context.update(chunk.data(), got);
        std::fclose(file);
        uint8_t streamed[16];
        context.finish(streamed);

        const std::string reference = md5sumOf(path);
        EXPECT_EQ(hex(whole), reference) << size << " bytes";
        EXPECT_EQ(hex(streamed), reference) << size << " bytes";
        std::filesystem::remove(path);
    }
}

// ---------------------------------------------------------------------------

TEST(SharedBuffer, CopiesShareAndTheLastReleaseFrees) {
    SharedBuffer first;
    ASSERT_TRUE(first.allocate(100));
    EXPECT_EQ(first.mode, 1);
    EXPECT_EQ(first.size, 100);
    std::memset(first.data, 1, 100);
    // Copying the holder shares the block instead of duplicating it: the pointers are equal and
    // the count rises to 2.
    SharedBuffer second = first;
    EXPECT_EQ(second.data, first.data);
    EXPECT_EQ(first.useCount(), 2);
    // Release clears the fields of this holder alone; the block lives on as long as second holds
    // it, so the byte set before the copy is still readable at the end.
    first.release();
    EXPECT_EQ(first.data, nullptr);
    EXPECT_EQ(first.control, nullptr);
    EXPECT_EQ(first.size, 0);
    EXPECT_EQ(first.mode, 0);
    first.release();  // a second release does nothing (no double free)
    EXPECT_EQ(second.useCount(), 1);
    EXPECT_EQ(static_cast<unsigned char*>(second.data)[99], 1);
}

struct ReleaseLog {
    std::atomic<int> calls{0};
    void* data = nullptr;
    int size = 0;
};

// The user pointer carries the ReleaseLog. The count goes up last, after data and size are stored.
void logRelease(void* data, int size, void* user) {
    auto* log = static_cast<ReleaseLog*>(user);
    log->data = data;
    log->size = size;
    log->calls.fetch_add(1);
}

TEST(SharedBuffer, AdoptedBufferGoesToTheCallbackOnceAfterTheLastHolder) {
    char storage[32];
    ReleaseLog log;
    {
        SharedBuffer holder;
        ASSERT_TRUE(holder.adopt(storage, 32, logRelease, &log));
        EXPECT_EQ(holder.mode, 2);
        // Declared inside the block, copy is the last holder, and its destructor at the closing
        // brace triggers the callback. That is why the count is still 0 after holder.release().
        SharedBuffer copy(holder);
        holder.release();
        EXPECT_EQ(log.calls.load(), 0);
    }
    EXPECT_EQ(log.calls.load(), 1);
    EXPECT_EQ(log.data, storage);
    EXPECT_EQ(log.size, 32);
}

TEST(SharedBuffer, HoldersReleasedOnManyThreadsFreeOnce) {
    char storage[8];
    ReleaseLog log;
    for (int round = 0; round < 20; ++round) {
        log.calls = 0;
        std::vector<SharedBuffer> holders(8);
        ASSERT_TRUE(holders[0].adopt(storage, 8, logRelease, &log));
        // The copies are made before any thread starts, so the threads race just on the release,
        // each with a holder of its own.
        for (size_t i = 1; i < holders.size(); ++i) holders[i] = holders[0];
        std::vector<std::thread> threads;
        for (auto& h : holders) threads.emplace_back([&h] { h.release(); });
        for (auto& t : threads) t.join();
        ASSERT_EQ(log.calls.load(), 1);
    }
}

}  // namespace
