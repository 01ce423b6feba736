// Inflating ahead of the writes (stream_ahead.h): the sink gets the bytes
// and the outcome the read would have given it directly, the thread stays
// within its bound, and a refusing sink stops the read.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "installer/core/stream_ahead.h"

namespace {

constexpr size_t kChunk = 1000;
constexpr size_t kMost = 4000;

// Gives `total` bytes (byte i is i * 7 + 3) in pieces of `piece`, failing
// with code 77 after `failAfter` bytes (when not negative).
struct Source {
    size_t total;
    size_t piece;
    long failAfter = -1;
    std::atomic<size_t> given{0};
    std::atomic<size_t>* written = nullptr;
    std::atomic<size_t> mostAhead{0};
    ErrorChain& operator()(ErrorChain& err, ByteSink& sink) {
        ErrorChain::release(err);
        std::vector<uint8_t> bytes;
        while (given < total) {
            if (failAfter >= 0 && given >= size_t(failAfter)) return newError(err, "Source", 77, "Broken");
            const size_t n = std::min(piece, total - given);
            bytes.resize(n);
            for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t((given + i) * 7 + 3);
            if (sink.put(err, bytes.data(), n)) return err;
            given += n;
            if (written) mostAhead = std::max(mostAhead.load(), given - written->load());
        }
        return err;
    }
};

struct Collect : ByteSink {
    std::vector<uint8_t> bytes;
    long refuseAt = -1;
    size_t largestPiece = 0;
    std::atomic<size_t> written{0};
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        ErrorChain::release(err);
        largestPiece = std::max(largestPiece, size);
        if (refuseAt >= 0 && bytes.size() + size > size_t(refuseAt)) return newError(err, "Collect", 112, "Disk full");
        bytes.insert(bytes.end(), data, data + size);
        written = bytes.size();
        return err;
    }
};

bool expectedBytes(const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != uint8_t(i * 7 + 3)) return false;
    return true;
}

TEST(StreamAhead, TheSinkGetsTheReadsBytesAndOutcome) {
    struct Case {
        const char* name;
        size_t total, piece;
        long failAfter;
        long refuseAt;
        size_t wantBytes;
        int wantCode;
    };
    const Case cases[] = {
        {"empty", 0, 100, -1, -1, 0, 0},
        {"less than a chunk", 10, 3, -1, -1, 10, 0},
        {"pieces across chunks", 123457, 333, -1, -1, 123457, 0},
        {"pieces larger than a chunk", 50000, 2500, -1, -1, 50000, 0},
        {"the read fails midway: the bytes before, then its error", 100000, 700, 35000, -1, 35000, 77},
        {"the read fails at once", 100000, 700, 0, -1, 0, 77},
        {"the sink refuses: its error", 100000, 700, -1, 20500, 20000, 112},
    };
    for (const Case& c : cases) {
        Source source{c.total, c.piece, c.failAfter};
        Collect sink;
        sink.refuseAt = c.refuseAt;
        source.written = &sink.written;
        ErrorChain err;
        streamAhead(err, [&](ErrorChain& e, ByteSink& s) -> ErrorChain& { return source(e, s); }, sink, kChunk, kMost);
        EXPECT_EQ(err.code(), c.wantCode) << c.name;
        EXPECT_EQ(sink.bytes.size(), c.wantBytes) << c.name;
        EXPECT_TRUE(expectedBytes(sink.bytes)) << c.name;
        EXPECT_LE(sink.largestPiece, kChunk) << c.name;
        // Ahead of the writes at most: the chunks handed over, the one
        // being written, the one being filled and the piece being put.
        EXPECT_LE(source.mostAhead.load(), kMost + 2 * kChunk + c.piece) << c.name;
        if (c.refuseAt >= 0) {
            EXPECT_LE(source.given.load(), size_t(c.refuseAt) + kMost + 2 * kChunk + c.piece) << c.name;
        }
    }
}

}  // namespace

namespace {

// A producer that makes its bytes in the memory the sink offers (as the
// inflater does) and puts them from there.
struct InPlaceSource {
    size_t total;
    size_t offered = 0;  // bytes made in the sink's own memory
    ErrorChain& operator()(ErrorChain& err, ByteSink& sink) {
        ErrorChain::release(err);
        size_t given = 0;
        uint8_t own[300];
        while (given < total) {
            size_t room = 0;
            uint8_t* out = sink.room(&room);
            if (!out) {
                out = own;
                room = sizeof own;
            }
            const size_t n = std::min({room, total - given, sizeof own});
            if (out != own) offered += n;
            for (size_t i = 0; i < n; ++i) out[i] = uint8_t((given + i) * 7 + 3);
            if (sink.put(err, out, n)) return err;
            given += n;
        }
        return err;
    }
};

}  // namespace

TEST(StreamAhead, AProducerMakesItsBytesInTheChunksWithoutACopy) {
    // A large file's inflater writes its output straight into the chunk
    // being filled: the bytes arrive whole and in order, and none passes
    // through memory of the producer's own.
    InPlaceSource source{123457};
    Collect sink;
    ErrorChain err;
    streamAhead(err, [&](ErrorChain& e, ByteSink& s) -> ErrorChain& { return source(e, s); }, sink, kChunk, kMost);
    EXPECT_EQ(err.code(), 0);
    EXPECT_EQ(sink.bytes.size(), size_t(123457));
    EXPECT_TRUE(expectedBytes(sink.bytes));
    EXPECT_EQ(source.offered, size_t(123457));
}
