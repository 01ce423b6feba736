// Loading a solid blob with its later stripes checked on helper threads:
// the walk finds the same records and meets the same faults as a walk that
// inflates every stripe itself, also when file contents hold record heads
// that the walk never comes to, and the helpers' work is not done twice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "installer/core/decompress_manager.h"
#include "installer/core/solid_prewalk.h"
#include "package_test_support.h"

namespace {

using namespace package_test;
using pkgwriter::PackageLayout;

// Copies what it is handed into a fixed buffer.
struct Into : ByteSink {
    uint8_t* out;
    explicit Into(void* buffer) : out(static_cast<uint8_t*>(buffer)) {}
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        std::memcpy(out, data, size);
        out += size;
        return err;
    }
};

struct Loaded {
    std::string error;  // "ok" or the newest error record's text
    std::vector<std::string> records;
    int64_t inflated = 0;    // by the loading thread
    int64_t handedOver = 0;  // records the helpers saw
};

// The solid blob 2 of the package at `path`, loaded as the package reader
// loads it: the walk of its records, then the check of every stripe.
Loaded load(const std::string& path, bool helpers, std::vector<Bytes>* contents = nullptr) {
    Loaded loaded;
    PackageFileReader file;
    ErrorChain err;
    EXPECT_FALSE(file.open(err, path.c_str()));
    PackageHeader header;
    EXPECT_FALSE(file.read(err, 0, &header, sizeof header));
    SolidStream stream;
    if (stream.open(err, file, int64_t(sizeof header) + header.blob1Size, header.blob2Size)) {
        loaded.error = err.newest()->text;
        return loaded;
    }
    Table<FileRecordEntry> records{100};
    RecordTexts texts;
    ErrorChain walk;
    {
        SolidPrewalk prewalk(stream, file);
        const auto read = [&](ErrorChain& e, int64_t at, void* out, int64_t n) -> ErrorChain& {
            if (helpers && n == int64_t(sizeof(FileRecord)) && prewalk.record(at, static_cast<FileRecord*>(out))) {
                ErrorChain::release(e);
                return e;
            }
            Into sink(out);
            return stream.read(e, at, n, sink);
        };
        DecompressHelpers::readCompressHeaders(walk, read, stream.plainSize(), records, texts);
        prewalk.finish();
        loaded.handedOver = prewalk.handedOver();
    }
    if (stream.verifyRemaining(err)) {
        loaded.error = err.newest()->text;
    } else if (walk) {
        loaded.error = walk.newest()->text;
    } else {
        loaded.error = "ok";
    }
    loaded.inflated = stream.inflated();
    for (const FileRecordEntry& entry : records) {
        loaded.records.push_back(std::string(entry.aliasView()) + "|" + std::string(entry.targetAliasView()) + "|" +
                                 std::to_string(entry.recordPosition) + "|" + std::to_string(entry.contentSize) +
                                 "|" + std::to_string(entry.flags) + "|" +
                                 std::string(reinterpret_cast<const char*>(entry.digest), sizeof entry.digest));
        if (contents && loaded.error == "ok" && !(entry.flags & package::kDuplicateFlag)) {
            // What the walk left (its points among it) serves the reads.
            Bytes bytes(size_t(entry.contentSize));
            ErrorChain readError;
            Into sink(bytes.data());
            stream.read(readError, entry.recordPosition + int64_t(sizeof(FileRecord)), entry.contentSize, sink);
            EXPECT_FALSE(readError) << entry.alias();
            contents->push_back(bytes);
        }
    }
    return loaded;
}

// Loads the package both ways: the same records, the same bytes read
// afterwards. Returns the load with helpers.
Loaded loadBothWays(const std::string& path) {
    std::vector<Bytes> alone, helped;
    const Loaded own = load(path, false, &alone);
    const Loaded withHelpers = load(path, true, &helped);
    EXPECT_EQ(own.error, "ok");
    EXPECT_EQ(withHelpers.error, "ok");
    EXPECT_EQ(withHelpers.records, own.records);
    EXPECT_TRUE(helped == alone) << "the points the helpers kept serve the reads";
    return withHelpers;
}

bool haveHelpers() { return std::thread::hardware_concurrency() >= 2; }

// Files of many sizes, some made of record heads (a package inside a
// package does that): the walk never comes to those heads.
PackageLayout manyFiles(int stripes) {
    PackageLayout pkg;
    pkg.blob2.solid = true;
    pkg.blob2.stripes = stripes;
    FileRecord fake{};
    fake.tag = package::kFileRecordTag;
    fake.contentSize = 5;
    fake.storedSize = 1 << 30;
    std::memcpy(fake.alias, "fake", 5);
    for (int i = 0; i < 240; ++i) {
        Bytes content = makeContent(size_t(300 + (i * 7919) % 9000), uint32_t(500 + i), i % 3 != 0);
        if (i % 17 == 5) {
            // Heads at every offset the tag can take, one whole at the end.
            content.clear();
            for (int k = 0; k < 40; ++k) {
                const auto* bytes = reinterpret_cast<const uint8_t*>(&fake);
                content.insert(content.end(), bytes, bytes + 4 + k % 5);
            }
            content.insert(content.end(), reinterpret_cast<const uint8_t*>(&fake),
                           reinterpret_cast<const uint8_t*>(&fake) + sizeof fake);
        }
        pkg.blob2.files.push_back(file(std::string("f").append(std::to_string(i)), content));
    }
    pkg.blob2.files.push_back(duplicate("again", "f7"));
    return pkg;
}

TEST(SolidPrewalk, TheWalkFindsTheSameRecordsAndTheHelpersWorkIsNotDoneTwice) {
    TempDir dir;
    for (const int stripes : {2, 5, 9}) {
        SCOPED_TRACE(stripes);
        const PackageLayout pkg = manyFiles(stripes);
        const std::string path = writePackage(dir, std::string("p").append(std::to_string(stripes)).append(".bin"), pkg);
        const Loaded withHelpers = loadBothWays(path);
        ASSERT_EQ(withHelpers.records.size(), pkg.blob2.files.size());
        if (!haveHelpers()) continue;
        EXPECT_GT(withHelpers.handedOver, int64_t(pkg.blob2.files.size()) / 3);
    }
}

TEST(SolidPrewalk, TheLoadingThreadInflatesLessWhenHelpersCheckTheLaterStripes) {
    if (!haveHelpers()) GTEST_SKIP() << "one processor: no helpers";
    TempDir dir;
    const std::string path = writePackage(dir, "p.bin", manyFiles(4));
    const Loaded own = load(path, false);
    const Loaded withHelpers = load(path, true);
    ASSERT_EQ(withHelpers.error, "ok");
    EXPECT_LT(withHelpers.inflated, own.inflated / 2) << "of " << own.inflated;
}

// A file made of nothing but record tags gives a stripe more heads than
// records fit in it: that stripe's records come from the stream, the same.
TEST(SolidPrewalk, ContentMadeOfRecordTagsIsWalkedFromTheStream) {
    TempDir dir;
    PackageLayout pkg;
    pkg.blob2.solid = true;
    pkg.blob2.stripes = 4;
    Bytes tags;
    for (int i = 0; i < (1 << 18); ++i) {
        const uint32_t tag = i % 2 ? package::kFileRecordTag : package::kEndRecordTag;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&tag);
        tags.insert(tags.end(), bytes, bytes + 4);
    }
    for (int i = 0; i < 60; ++i) {
        pkg.blob2.files.push_back(file(std::string("f").append(std::to_string(i)),
                                       i == 30 ? tags : makeContent(size_t(2000 + i * 97), uint32_t(i), i % 2 == 0)));
    }
    loadBothWays(writePackage(dir, "tags.bin", pkg));
}

// A broken later stripe, or one that ends short: the same error as the
// walk that inflates it itself gives (the first broken stripe in table
// order).
TEST(SolidPrewalk, ABrokenLaterStripeGivesTheSameError) {
    TempDir dir;
    for (const int broken : {1, 3}) {
        SCOPED_TRACE(broken);
        Bytes package = build(manyFiles(4));
        PackageHeader header;
        std::memcpy(&header, package.data(), sizeof header);
        const size_t blob = sizeof header + size_t(header.blob1Size);
        StripeRecord stripe;
        std::memcpy(&stripe, package.data() + blob + sizeof(SolidHeader) + size_t(broken) * sizeof stripe,
                    sizeof stripe);
        package[blob + size_t(stripe.compressedOffset + stripe.compressedSize / 2)] ^= 0x5a;
        const std::string path = dir.file(std::string("broken").append(std::to_string(broken)).append(".bin"));
        ASSERT_TRUE(pkgwriter::writeFile(path, package));
        const Loaded own = load(path, false);
        EXPECT_NE(own.error, "ok");
        EXPECT_EQ(load(path, true).error, own.error);
    }
}

}  // namespace
