// The package reader's streamed reads: the pieces a sink receives make the
// same bytes as the whole-file read, in any order of reads and for files
// larger than the reader's buffers, and a sink that refuses a piece ends
// that read only. The check value the reader computes itself is zlib's,
// and a stream whose trailer disagrees with it is refused as zlib refuses it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "installer/core/package_stream.h"
#include "installer/core/inflate/stream_check.h"
#include "installer/core/stream_inflate.h"
#include "package_test_support.h"

namespace {

using namespace package_test;
using pkgwriter::PackageLayout;

class Collect : public ByteSink {
public:
    explicit Collect(int64_t refuseAfter = -1) : refuseAfter_(refuseAfter) {}
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        ++pieces;
        if (refuseAfter_ >= 0 && int64_t(bytes.size() + size) > refuseAfter_) {
            return newError(err, "Collect", 112, "Disk full");
        }
        bytes.insert(bytes.end(), data, data + size);
        return err;
    }
    Bytes bytes;
    int pieces = 0;

private:
    int64_t refuseAfter_;
};

struct Layout {
    const char* name;
    bool solid;
    int stripes;
    bool reversed;
};

class StreamedRead : public ::testing::TestWithParam<Layout> {
protected:
    // Writes the files in the layout under test and opens the package.
    void open(DecompressManager& manager, PackageLayout& pkg) {
        pkg.blob2.solid = GetParam().solid;
        pkg.blob2.stripes = GetParam().stripes;
        pkg.blob2.reverseStripeTable = GetParam().reversed;
        const std::string path = writePackage(dir_, "p.bin", pkg);
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, path.c_str(), 0, 3)) << err.toString().c_str();
    }

private:
    TempDir dir_;
};

TEST_P(StreamedRead, PiecesMakeTheWholeFileInAnyOrder) {
    const size_t beyond = PackageFileReader::kBufferSize * 3 + 777;
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"small", text("small")},
        {"noise", makeContent(beyond, 21, false)},
        {"words", makeContent(beyond * 2, 22, true)},
        // Inflated on a thread of its own while the sink takes it (stream_ahead.h).
        {"large", makeContent((size_t(4) << 20) + 12345, 24, true)},
        {"tail", text("the last one")},
    };
    PackageLayout pkg;
    for (const auto& [alias, content] : files) pkg.blob2.files.push_back(file(alias, content));
    pkg.blob2.files.push_back(duplicate("again", "noise"));
    DecompressManager manager;
    open(manager, pkg);
    if (HasFatalFailure()) return;
    ErrorChain err;

    // Front to back, back to front, and the duplicate in between.
    const char* order[] = {"small", "noise", "words", "large", "tail", "tail", "words", "again", "large", "small", "noise"};
    for (const char* alias : order) {
        SCOPED_TRACE(alias);
        Collect sink;
        FileRecordEntry entry;
        ASSERT_FALSE(manager.streamFile(err, alias, sink, &entry)) << err.toString().c_str();
        const std::string wanted = std::strcmp(alias, "again") == 0 ? "noise" : alias;
        const auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == wanted; });
        ASSERT_NE(it, files.end());
        EXPECT_TRUE(sink.bytes == it->second) << "size " << sink.bytes.size() << " of " << it->second.size();
        EXPECT_EQ(int64_t{entry.contentSize}, int64_t(it->second.size()));
        EXPECT_EQ(extract(manager, alias, err), it->second);
        if (it->second.size() >= beyond) {
            EXPECT_GT(sink.pieces, 1) << "a large file comes in pieces";
        }
    }
}

TEST_P(StreamedRead, ARefusedPieceEndsThatReadOnly) {
    // Large enough to be inflated ahead of the sink (stream_ahead.h).
    const Bytes big = makeContent(PackageFileReader::kBufferSize * 20, 23, false);
    PackageLayout pkg;
    pkg.blob2.files = {file("big", big), file("after", text("after"))};
    DecompressManager manager;
    open(manager, pkg);
    if (HasFatalFailure()) return;
    ErrorChain err;

    Collect refusing(int64_t(big.size() / 2));
    manager.streamFile(err, "big", refusing, nullptr);
    EXPECT_EQ(head(err), "[Collect] 112") << "the sink's error comes back as it was";
    for (const char* alias : {"after", "big"}) {
        Collect sink;
        ASSERT_FALSE(manager.streamFile(err, alias, sink, nullptr)) << alias << ": " << err.toString().c_str();
        EXPECT_TRUE(sink.bytes == (std::strcmp(alias, "big") == 0 ? big : text("after"))) << alias;
    }
    // What is missing or holds nothing is reported before any byte.
    Collect none;
    EXPECT_EQ(head(manager.streamFile(err, "absent", none, nullptr)), "[DecompressManager::decompressFile] -7");
    EXPECT_EQ(none.pieces, 0);
}

// Many files per stripe read last to first, as the install run reads
// them, each twice (a backup's checksum, then the write), and then in a
// scattered order: every read gives the file's bytes, and walking back
// costs about one inflation of the blob (the walk that loaded it left its
// points), not one per file.
TEST_P(StreamedRead, ManyFilesPerStripeInAnyOrderInflateTheBlobAboutTwice) {
    if (!GetParam().solid) GTEST_SKIP() << "a plain blob inflates each file on its own";
    std::vector<Bytes> contents;
    PackageLayout pkg;
    int64_t total = 0;
    for (int i = 0; i < 600; ++i) {
        contents.push_back(makeContent(size_t(2000 + (i * 7919) % 30000), uint32_t(100 + i), i % 3 != 0));
        total += int64_t(contents.back().size());
        pkg.blob2.files.push_back(file(std::string("f").append(std::to_string(i)), contents.back()));
    }
    DecompressManager manager;
    open(manager, pkg);
    if (HasFatalFailure()) return;
    ErrorChain err;
    ASSERT_TRUE(manager.blob2().solidStream);
    const SolidStream& solid = *manager.blob2().solidStream;

    const auto readBack = [&](int i) {
        const std::string alias = std::string("f").append(std::to_string(i));
        Collect sink;
        ASSERT_FALSE(manager.streamFile(err, alias.c_str(), sink, nullptr)) << alias << ": " << err.toString().c_str();
        ASSERT_TRUE(sink.bytes == contents[size_t(i)]) << alias << ": size " << sink.bytes.size();
    };
    const int64_t atStart = solid.inflated();
    for (int i = int(contents.size()) - 1; i >= 0; --i) {
        readBack(i);
        readBack(i);
    }
    EXPECT_LE(solid.inflated() - atStart, 3 * total) << "of " << total << " plain bytes";
    EXPECT_LE(solid.inflated() - atStart, total + total / 4) << "of " << total << " plain bytes";

    for (int k = 0; k < 60; ++k) readBack((k * 389) % int(contents.size()));
}

// The install run's reads with the read-ahead: each entry's read gives the
// bytes and results of the run's own read, whether the thread read it (a
// small file), or the run reads it itself (a file larger than the thread
// holds, a duplicate, one of another entry, one that is missing).
TEST_P(StreamedRead, ReadingAheadGivesTheBytesAndResultsOfTheRunsOwnReads) {
    const Bytes big = makeContent((size_t(1) << 20) + 4321, 31, true);
    PackageLayout pkg;
    pkg.blob2.files = {file("small", text("small file")), file("big", big)};
    for (int i = 0; i < 40; ++i) pkg.blob2.files.push_back(file(std::string("f").append(std::to_string(i)), makeContent(3000 + i, uint32_t(40 + i), i % 2)));
    pkg.blob2.files.push_back(duplicate("again", "f7"));
    DecompressManager manager;
    open(manager, pkg);
    if (HasFatalFailure()) return;
    ErrorChain err;

    std::vector<const char*> entries = {"f3", "small", "big", "again", "absent", nullptr, "f7", "f7"};
    std::vector<std::string> names;
    for (int i = 39; i >= 0; --i) names.push_back(std::string("f").append(std::to_string(i)));
    for (const std::string& name : names) entries.push_back(name.c_str());
    manager.readAhead(entries);
    ASSERT_NE(manager.readingAhead(), nullptr);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        SCOPED_TRACE(entries[i]);
        manager.readAheadAt(i);
        // Each entry read twice, as a backup's checksum and the write do;
        // one entry reads another's file in between.
        for (const char* alias : {entries[i], entries[i], i == 6 ? "f3" : entries[i]}) {
            Collect sink;
            const int32_t code = manager.streamFile(err, alias, sink, nullptr).code();
            ErrorChain own;
            const Bytes whole = extract(manager, alias, own);
            EXPECT_EQ(code, own.code()) << alias;
            EXPECT_TRUE(sink.bytes == whole) << alias << ": size " << sink.bytes.size() << " of " << whole.size();
        }
    }
    EXPECT_GE(manager.readingAhead()->readsAhead(), 40) << "the small files came from the thread";
    manager.stopReadAhead();
    EXPECT_EQ(manager.readingAhead(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, StreamedRead,
                         ::testing::Values(Layout{"plain", false, 1, false}, Layout{"solid1", true, 1, false},
                                           Layout{"solid3", true, 3, false}, Layout{"solid5reversed", true, 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Lengths around the 16-byte blocks and the runs after which the sums are
// reduced, at several alignments, from a fresh and a running value; bytes
// of all 0xFF give the largest sums.
TEST(StreamCheck, IsZlibsAdler32) {
    const size_t lengths[] = {0, 1, 15, 16, 17, 31, 33, 5551, 5552, 5553, 5568, 11104, 65536 + 7, 300000};
    const size_t offsets[] = {0, 1, 7};
    const Bytes noise = package_test::makeContent(300016, 7, false);
    const Bytes full(300016, 0xFF);
    for (const Bytes* bytes : {&noise, &full}) {
        for (const size_t length : lengths) {
            for (const size_t offset : offsets) {
                for (const uint32_t start : {1u, (65520u << 16) | 65520u}) {
                    const uint8_t* data = bytes->data() + offset;
                    EXPECT_EQ(streamCheck(start, data, length), uint32_t(adler32(start, data, uInt(length))))
                        << "length " << length << ", offset " << offset << ", start " << start
                        << (bytes == &full ? ", all 0xFF" : ", noise");
                }
            }
        }
    }
}

// A zlib stream written to a file, inflated whole through BoundedInflater:
// its result and bytes.
struct Inflated {
    int result = Z_OK;
    Bytes bytes;
};

Inflated inflateFile(const std::string& path, int64_t limit) {
    PackageFileReader file;
    ErrorChain err;
    Inflated out;
    if (file.open(err, path.c_str())) {
        out.result = BoundedInflater::kReadFailed;
        return out;
    }
    BoundedInflater inflater;
    if ((out.result = inflater.begin(file, 0, file.size(), limit)) != Z_OK) return out;
    for (;;) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        out.result = inflater.next(err, &data, &size);
        out.bytes.insert(out.bytes.end(), data, data + size);
        if (out.result != Z_OK) return out;
    }
}

// Each byte of the trailer changed, and a stream whose trailer lies across
// the end of the reader's first piece of input (stored blocks: the size is
// exact), or within it.
TEST(StreamCheck, AStreamWhoseTrailerDisagreesIsRefused) {
    package_test::TempDir dir;
    struct Case {
        const char* name;
        size_t size;
        int level;
    };
    // Stored: 2 + n + 5 per block of 65,535 + 4 bytes; 262,120 bytes make
    // 262,146, the trailer at 262,142-262,145 across the piece's end.
    const Case cases[] = {{"small, compressed", 3000, 6},
                          {"trailer across the first piece's end", 262120, 0},
                          {"several pieces", 700000, 0}};
    for (const Case& c : cases) {
        const Bytes content = package_test::makeContent(c.size, 11, c.level != 0);
        uLongf packedSize = compressBound(uLong(content.size()));
        Bytes packed(packedSize);
        ASSERT_EQ(compress2(packed.data(), &packedSize, content.data(), uLong(content.size()), c.level), Z_OK);
        packed.resize(packedSize);
        if (c.level == 0 && c.size == 262120) {
            ASSERT_EQ(packed.size(), size_t(262146)) << c.name;
        }
        for (int changed = -1; changed < 4; ++changed) {
            Bytes stream = packed;
            if (changed >= 0) stream[stream.size() - 4 + size_t(changed)] ^= 0x20;
            const std::string path = dir.file("stream.z");
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
            const Inflated got = inflateFile(path, int64_t(content.size()));
            if (changed < 0) {
                EXPECT_EQ(got.result, Z_STREAM_END) << c.name;
                EXPECT_TRUE(got.bytes == content) << c.name;
            } else {
                EXPECT_EQ(got.result, Z_DATA_ERROR) << c.name << ", trailer byte " << changed;
            }
        }
    }
}

// The program inflates with the library its build asked for: the test
// program of the reader with zlib does not end up with ISA-L by the order
// of its libraries, or the other way round.
TEST(StreamInflate, IsTheOneTheBuildChose) {
    const std::string backend = StreamInflate::backend();
    EXPECT_EQ(backend == "ISA-L" ? "isal" : backend, std::string(EXPECTED_INFLATER));
}

// A zlib header of these fields, its check bits right.
void setHeader(Bytes& stream, uint8_t cmf, uint8_t flags) {
    stream[0] = cmf;
    stream[1] = uint8_t(flags + (31 - (unsigned(cmf) * 256 + flags) % 31) % 31);
}

// Streams broken in each part (header, data, trailer, length) and limits
// around the output's size: BoundedInflater gives what one `uncompress`
// call into a buffer of the limit gives, whichever library inflates.
TEST(StreamInflate, BrokenStreamsGetUncompresssResults) {
    package_test::TempDir dir;
    struct Change {
        const char* name;
        void (*apply)(Bytes& stream);
    };
    const Change changes[] = {
        {"intact", [](Bytes&) {}},
        {"header check bits", [](Bytes& s) { s[1] ^= 1; }},
        {"method 9", [](Bytes& s) { setHeader(s, 0x79, 0x80); }},
        {"window of 64 KiB", [](Bytes& s) { setHeader(s, 0x88, 0x80); }},
        {"preset dictionary", [](Bytes& s) { setHeader(s, 0x78, 0xA0); }},
        {"a data byte changed", [](Bytes& s) { s[s.size() / 2] ^= 0x55; }},
        {"first block's type invalid", [](Bytes& s) { s[2] |= 0x06; }},
        {"cut in the trailer", [](Bytes& s) { s.pop_back(); }},
        {"cut in the data", [](Bytes& s) { s.resize(s.size() / 2); }},
        {"header only", [](Bytes& s) { s.resize(2); }},
        {"empty", [](Bytes& s) { s.clear(); }},
        {"bytes after the trailer", [](Bytes& s) { s.insert(s.end(), {1, 2, 3, 4, 5}); }},
    };
    struct Content {
        size_t size;
        int level;
    };
    for (const Content content : {Content{3000, 6}, Content{700000, 6}, Content{300000, 0}}) {
        const Bytes original = package_test::makeContent(content.size, 5, content.level != 0);
        uLongf packedSize = compressBound(uLong(original.size()));
        Bytes packed(packedSize);
        ASSERT_EQ(compress2(packed.data(), &packedSize, original.data(), uLong(original.size()), content.level), Z_OK);
        packed.resize(packedSize);
        for (const Change& change : changes) {
            Bytes stream = packed;
            change.apply(stream);
            const std::string path = dir.file("stream.z");
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
            // (Not 0: `uncompress` then inflates into a byte of its own.)
            for (const int64_t limit :
                 {int64_t(1), int64_t(original.size()) - 1, int64_t(original.size()), int64_t(original.size()) + 100}) {
                Bytes expected(size_t(limit) + 1);
                uLongf expectedSize = uLongf(limit);
                const int want = uncompress(expected.data(), &expectedSize, stream.data(), uLong(stream.size()));
                const Inflated got = inflateFile(path, limit);
                const std::string what = std::string(change.name) + ", " + std::to_string(content.size) +
                                         " bytes at level " + std::to_string(content.level) + ", limit " +
                                         std::to_string(limit) + ", " + StreamInflate::backend();
                EXPECT_EQ(got.result == Z_STREAM_END ? Z_OK : got.result, want) << what;
                if (want == Z_OK) {
                    EXPECT_EQ(got.bytes.size(), size_t(expectedSize)) << what;
                    EXPECT_TRUE(std::equal(got.bytes.begin(), got.bytes.end(), expected.begin())) << what;
                }
            }
        }
    }
}

}  // namespace
