// A large file's stream inflated in parts on several threads: whatever the
// stream holds (restart points, none, marks that are no restart points,
// damage), the sink gets the bytes and the result of reading it whole on
// one thread, and the parts are used only where they are proven. Built
// into both test programs: with ISA-L and with zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "installer/core/decompress_manager.h"
#include "installer/core/inflate_in_parts.h"
#include "installer/core/package_stream.h"
#include "installer/core/stream_inflate.h"
#include "package_test_support.h"
#include "tools/package-writer/package_sink.h"

// (A namespace of its own: the unity build puts several test files in one
// unit.)
namespace inflate_parts_test {
namespace {

using namespace package_test;

constexpr size_t kMiB = size_t(1) << 20;

class Collect : public ByteSink {
public:
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
        return err;
    }
    Bytes bytes;
};

struct Outcome {
    int result = Z_OK;
    Bytes bytes;
    InflateInPartsReport report;
};

void writeStream(const std::string& path, const Bytes& stream) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
}

// The stream in the file read in parts (`parts`) or whole on one thread.
Outcome inflateStream(const std::string& path, int64_t limit, bool parts) {
    Outcome out;
    PackageFileReader file;
    ErrorChain err;
    EXPECT_FALSE(file.open(err, path.c_str()));
    BoundedInflater inflater;
    EXPECT_EQ(inflater.begin(file, 0, file.size(), limit), Z_OK);
    Collect sink;
    out.result = parts ? inflateInParts(err, file, inflater, 0, file.size(), limit, sink, 3, &out.report)
                       : inflater.inflateAll(err, sink);
    out.bytes = std::move(sink.bytes);
    return out;
}

// The package writer's stream of a large file: restart points every 4 MiB.
Bytes writersStream(const Bytes& content) {
    Bytes stream;
    pkgwriter::MemorySink sink(stream);
    pkgwriter::Deflater deflater(sink, 6, pkgwriter::kRestartSpacing);
    EXPECT_TRUE(deflater.feed(content.data(), content.size()));
    EXPECT_TRUE(deflater.finish());
    return stream;
}

// A stream made by zlib's deflate, `steps` saying what to feed and how to
// end each piece.
struct Step {
    size_t from, size;
    int flush;
    int level = 6;
};
Bytes deflated(const Bytes& content, const std::vector<Step>& steps) {
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, 6), Z_OK);
    Bytes out(compressBound(uLong(content.size())) + 1024);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    int level = 6;
    for (const Step& step : steps) {
        if (step.level != level) {
            EXPECT_EQ(deflateParams(&zs, step.level, Z_DEFAULT_STRATEGY), Z_OK);
            level = step.level;
        }
        zs.next_in = const_cast<uint8_t*>(content.data() + step.from);
        zs.avail_in = uInt(step.size);
        EXPECT_NE(deflate(&zs, step.flush), Z_STREAM_ERROR);
    }
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Each stream's parts give what one thread gives reading it whole: the
// result, the bytes the sink got (before a failure, the same bytes as far
// as both went), and they are used where they can be proven and nowhere
// else.
TEST(InflateInParts, GiveWhatTheWholeStreamReadByOneThreadGives) {
    TempDir dir;
    // Text, and an odd tail so that the last part is short.
    const size_t size = 3 * pkgwriter::kRestartSpacing + 12345;
    Bytes text = makeContent(size, 31, true);
    // Data with the restart mark's bytes in it, stored as it is when
    // compressed at level 0.
    Bytes marked = text;
    for (size_t at = 5 * kMiB; at < 5 * kMiB + 64 * 1024; at += 4096) {
        const uint8_t mark[4] = {0x00, 0x00, 0xFF, 0xFF};
        std::copy(mark, mark + 4, marked.begin() + long(at));
    }
    const Bytes writers = writersStream(text);
    struct Case {
        const char* name;
        const Bytes* content;
        std::function<Bytes()> stream;
        int64_t limit;
        int handedOver;      // parts proven and handed over
        int64_t serialFrom;  // -1: none; -2: somewhere after the first part; -3: either
    };
    const int64_t whole = int64_t(size);
    const Case cases[] = {
        {"the writer's restart points", &text, [&] { return writers; }, whole, 4, -1},
        {"no restart point (an older writer)", &text,
         [&] { return deflated(text, {{0, size, Z_FINISH}}); }, whole, 0, 0},
        {"a restart mark in a stored block's data", &marked,
         [&] {
             const size_t spacing = pkgwriter::kRestartSpacing;
             return deflated(marked, {{0, spacing, Z_FULL_FLUSH},
                                      {spacing, spacing, Z_FULL_FLUSH, 0},
                                      {2 * spacing, size - 2 * spacing, Z_FINISH}});
         },
         whole, 1, -2},
        {"flushes that keep the history (references across them)", &text,
         [&] {
             const size_t spacing = pkgwriter::kRestartSpacing;
             return deflated(text, {{0, spacing, Z_SYNC_FLUSH},
                                    {spacing, spacing, Z_SYNC_FLUSH},
                                    {2 * spacing, size - 2 * spacing, Z_FINISH}});
         },
         whole, 1, -2},
        {"a changed trailer", &text,
         [&] {
             Bytes s = writers;
             s[s.size() - 2] ^= 0x10;
             return s;
         },
         whole, 4, -1},
        {"a changed byte in the second part", &text,
         [&] {
             Bytes s = writers;
             s[s.size() * 3 / 8] ^= 0x21;
             return s;
         },
         whole, -1, -3},
        {"more output than the limit", &text, [&] { return writers; }, whole - 100, 3, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + StreamInflate::backend());
        const Bytes stream = c.stream();
        const std::string path = dir.file("stream.z");
        writeStream(path, stream);
        const Outcome one = inflateStream(path, c.limit, false);
        const Outcome parts = inflateStream(path, c.limit, true);
        EXPECT_EQ(parts.result, one.result);
        if (one.result == Z_STREAM_END) {
            EXPECT_EQ(parts.bytes.size(), one.bytes.size());
            EXPECT_TRUE(parts.bytes == one.bytes);
        } else {
            // Before a failure each hands over what it has (one thread
            // not its last piece): the same bytes as far as both go.
            const size_t both = std::min(parts.bytes.size(), one.bytes.size());
            EXPECT_TRUE(std::equal(parts.bytes.begin(), parts.bytes.begin() + long(both), one.bytes.begin()));
        }
        if (c.handedOver >= 0) {
            EXPECT_EQ(parts.report.partsHandedOver, c.handedOver);
        }
        if (c.serialFrom == -2) {
            EXPECT_GT(parts.report.serialFrom, 0);
        } else if (c.serialFrom != -3) {
            EXPECT_EQ(parts.report.serialFrom, c.serialFrom);
        }
        if (c.serialFrom == 0) {
            EXPECT_EQ(parts.report.workers, 0) << "no thread for a stream without points";
        }
        // What reading whole gives, against zlib's own.
        Bytes expected(size_t(c.limit));
        uLongf expectedSize = uLongf(c.limit);
        const int want = uncompress(expected.data(), &expectedSize, stream.data(), uLong(stream.size()));
        EXPECT_EQ(one.result == Z_STREAM_END ? Z_OK : one.result, want);
        if (want == Z_OK) {
            EXPECT_TRUE(parts.bytes == *c.content);
        }
    }
}

// A part inflated from an empty history that refers to output before its
// start is broken, whichever library inflates: it is never filled with a
// guess. (After a sync flush the history goes on.)
TEST(StreamInflate, AResumedPartThatRefersBeforeItsStartIsRefused) {
    const Bytes content = makeContent(2 * kMiB, 41, true);
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 6), Z_OK);
    Bytes out(compressBound(uLong(content.size())) + 64);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    zs.next_in = const_cast<uint8_t*>(content.data());
    zs.avail_in = uInt(kMiB);
    ASSERT_EQ(deflate(&zs, Z_SYNC_FLUSH), Z_OK);
    const size_t flushedAt = zs.total_out;
    zs.avail_in = uInt(kMiB);
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    const size_t end = zs.total_out;
    deflateEnd(&zs);
    for (const bool withHistory : {false, true}) {
        SCOPED_TRACE(withHistory ? "with the history" : "from an empty history");
        StreamInflate inflate;
        const uint8_t* history = content.data() + kMiB - 32768;
        ASSERT_EQ(inflate.resumeAt(withHistory ? history : nullptr, withHistory ? 32768 : 0,
                                   uint32_t(adler32(1, content.data(), uInt(kMiB))), true),
                  Z_OK);
        inflate.setInput(out.data() + flushedAt, end - flushedAt);
        Bytes got(kMiB + 1);
        size_t made = 0;
        int result = Z_OK;
        while (result == Z_OK) {
            size_t piece = 0;
            result = inflate.run(got.data() + made, got.size() - made, &piece);
            made += piece;
        }
        if (withHistory) {
            EXPECT_EQ(result, Z_STREAM_END);
            EXPECT_EQ(made, kMiB);
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + long(kMiB), content.begin() + long(kMiB)));
        } else {
            EXPECT_EQ(result, Z_DATA_ERROR);
        }
    }
}

// Through the package reader, as the install run reads a large file: the
// writer's file in parts comes out whole, and a sink that refuses a piece
// ends the read with its own error.
TEST(InflateInParts, ALargePackagedFileStreamsWholeAndStopsWhereTheSinkRefuses) {
    TempDir dir;
    const Bytes content = makeContent(2 * pkgwriter::kRestartSpacing + 999, 61, true);
    pkgwriter::PackageLayout pkg;
    pkg.blob2.files.push_back(file("large", content));
    const std::string path = writePackage(dir, "p.bin", pkg);
    DecompressManager manager;
    ErrorChain err;
    ASSERT_FALSE(manager.init(err, path.c_str(), 0, DecompressManager::LoadBlob2)) << err.toString().c_str();
    Collect whole;
    EXPECT_FALSE(manager.streamFile(err, "large", whole, nullptr)) << err.toString().c_str();
    EXPECT_TRUE(whole.bytes == content) << whole.bytes.size() << " of " << content.size() << " bytes";
    struct Refusing : ByteSink {
        size_t taken = 0;
        ErrorChain& put(ErrorChain& e, const uint8_t*, size_t size) override {
            if (taken + size > pkgwriter::kRestartSpacing + 5) return newError(e, "Refusing", 112, "Disk full");
            taken += size;
            return e;
        }
    } refusing;
    EXPECT_EQ(manager.streamFile(err, "large", refusing, nullptr).code(), 112);
    ErrorChain::release(err);
    // The reader serves the next read as before.
    Collect again;
    EXPECT_FALSE(manager.streamFile(err, "large", again, nullptr)) << err.toString().c_str();
    EXPECT_TRUE(again.bytes == content);
}

}  // namespace
}  // namespace inflate_parts_test
