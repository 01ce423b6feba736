/*
 * Tests DecompressManager against packages that the tests build themselves. A test describes
 * files, duplicates and embedded installations in a PackageLayout, turns it into bytes with build
 * or into a file with writePackage, opens it with init and reads it back. The last argument of
 * init is a mask of parts to load: 1 for blob 2, 2 for blob 1, 4 for the installations. loadedBits
 * answers with other values: 1 for the header, 2 for blob 1, 4 for blob 2, 8 for the
 * installations. Failures are compared as the tag and code that head returns, with "ok" for none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "package_test_support.h"

namespace {

using namespace package_test;
using pkgwriter::Fault;
using pkgwriter::PackageLayout;

// One way of storing the blobs. The test applies the same values to both blobs, so a layout that
// breaks only one of them still fails the run.
struct Layout {
    const char* name;
    bool solid;
    // 256 is the largest count accepted: the malformed packages further down show that 0 and 257
    // are refused at load.
    int stripes;
    bool reversed;
};

// The parameter carries only the storage form. The files are the same for each layout, so a
// difference in the results can only come from how the blobs are stored.
class RoundTrip : public ::testing::TestWithParam<Layout> {};

// Every file comes back byte for byte with its digest, from either blob, in
// plain and solid form (an empty file too); duplicates lead to their
// target's content.
TEST_P(RoundTrip, FilesComeBackWithTheirDigests) {
    const Layout layout = GetParam();
    TempDir dir;
    PackageLayout pkg;
    pkg.blob1.files = {file("install.xml", text("<NordaGroupInstallation/>")), file("splash.png", makeContent(3000, 1, false))};
    // The set covers the edge cases of reading: a duplicate, a duplicate of a duplicate, a single
    // byte and no bytes at all. Aliases must stay unique over both blobs, because the record check
    // below finds the expected content by alias alone.
    pkg.blob2.files = {file("bin/app", makeContent(70000, 2, false)), file("doc.txt", makeContent(50000, 3, true)),
                        duplicate("bin/app-copy", "bin/app"), duplicate("copy-of-copy", "bin/app-copy"),
                        file("one-byte", text("x")), file("empty", Bytes{})};
    for (auto* blob : {&pkg.blob1, &pkg.blob2}) {
        blob->solid = layout.solid;
        blob->stripes = layout.stripes;
        blob->reverseStripeTable = layout.reversed;
    }
    const std::string path = writePackage(dir, "p.bin", pkg);

    DecompressManager manager;
    ErrorChain err;
    ASSERT_FALSE(manager.init(err, path.c_str(), 0, 3)) << err.toString().c_str();
    // Mask 3 asks for both file blobs, and 7 comes back: header 1, blob 1 with 2 and blob 2 with
    // 4.
    EXPECT_EQ(manager.loadedBits(), 7u);
    EXPECT_EQ(manager.blob1().solid, layout.solid ? 1 : 0);
    EXPECT_EQ(manager.blob2().solid, layout.solid ? 1 : 0);

    // Duplicates carry no content of their own, so the loop skips them and they are added by hand.
    // Both lead to files[0]: copy-of-copy goes through bin/app-copy to bin/app, which takes two
    // steps to resolve.
    std::vector<std::pair<std::string, Bytes>> expected;
    for (const auto* blob : {&pkg.blob1, &pkg.blob2}) {
        for (const auto& f : blob->files) {
            if (f.duplicateOf.empty()) expected.emplace_back(f.alias, f.content);
        }
    }
    expected.emplace_back("bin/app-copy", pkg.blob2.files[0].content);
    expected.emplace_back("copy-of-copy", pkg.blob2.files[0].content);
    for (const auto& [alias, content] : expected) {
        SCOPED_TRACE(alias);
        // Starting at -1 makes the empty file a real check: a size that was never written could
        // not pass for 0.
        int64_t size = -1;
        // The pointer goes in by reference and comes back pointing to a new array, which this test
        // owns and releases with delete[]. The old array must therefore come from new[] too.
        uint8_t* buffer = new uint8_t[1];  // a buffer held before is freed
        uint8_t digest[16] = {};
        ASSERT_FALSE(manager.decompressFileWithDigest(err, alias.c_str(), size, buffer, digest))
            << err.toString().c_str();
        ASSERT_EQ(size, int64_t(content.size()));
        // An empty vector may return a null data pointer, which memcmp must not be given even for
        // zero bytes.
        if (!content.empty()) {
            EXPECT_EQ(0, std::memcmp(buffer, content.data(), content.size()));
        }
        // The buffer is one byte longer than the size it reports and ends in NUL. For the empty
        // file this is buffer[0], so even that read must hand back a real array.
        EXPECT_EQ(buffer[size], 0);
        uint8_t real[16];
        Md5(content.data(), int(content.size()), real);
        EXPECT_EQ(0, std::memcmp(digest, real, 16));
        delete[] buffer;

        FileRecordEntry entry;
        ASSERT_FALSE(manager.getFileInfo(err, alias.c_str(), entry));
        // EXPECT_EQ takes its arguments by reference; the braces give it a temporary copy instead
        // of binding it to the entry's own field.
        EXPECT_EQ(int64_t{entry.contentSize}, int64_t(content.size()));
    }
    // Every record, a duplicate's too, states the size and digest of the
    // content it stands for.
    for (const FileRecordBlob* blob : {&manager.blob1(), &manager.blob2()}) {
        for (const FileRecordEntry& entry : blob->records) {
            SCOPED_TRACE(entry.alias());
            const auto it = std::find_if(expected.begin(), expected.end(),
                                         [&](const auto& e) { return e.first == entry.alias(); });
            // The iterator is dereferenced below, so the test has to stop here if the reader lists
            // an alias that was never packed.
            ASSERT_NE(it, expected.end());
            EXPECT_EQ(int64_t{entry.contentSize}, int64_t(it->second.size()));
            uint8_t real[16];
            Md5(it->second.data(), int(it->second.size()), real);
            EXPECT_EQ(0, std::memcmp(entry.digest, real, 16));
        }
    }
}

// The layout's name becomes the last part of the test name, as in
// Layouts/RoundTrip.FilesComeBackWithTheirDigests/solid3. Names must be unique and hold only
// letters, digits and underscores, or gtest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Layouts, RoundTrip,
                         ::testing::Values(Layout{"plain", false, 1, false}, Layout{"solid1", true, 1, false},
                                           Layout{"solid3", true, 3, false}, Layout{"solid5reversed", true, 5, true},
                                           Layout{"solid256", true, 256, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one manager through its whole life: a first load of blob 1, a second load that adds the
// rest, a clear, a reload, and a fresh start on a named path. The steps build on each other, so
// their order matters.
TEST(PackageReader, LoadsInStagesAndReadsTheHeaderOnce) {
    TempDir dir;
    PackageLayout pkg;
    pkg.blob1.files = {file("install.xml", text("first"))};
    pkg.blob2.files = {file("payload", text("second"))};
    PackageLayout inner;
    inner.blob2.files = {file("inner", text("x"))};
    pkg.installations = {{"sub", build(inner)}};
    const std::string path = writePackage(dir, "p.bin", pkg);

    DecompressManager manager;
    ErrorChain err;
    ASSERT_FALSE(manager.init(err, path.c_str(), 0, 2));
    // Mask 2 loads blob 1 alone: header 1 plus blob 1 with 2 gives 3. The payload in blob 2 and
    // the installation are still unknown to the lookups.
    EXPECT_EQ(manager.loadedBits(), 3u);
    EXPECT_TRUE(manager.hasAlias("install.xml"));
    EXPECT_FALSE(manager.hasAlias("payload"));
    EXPECT_FALSE(manager.hasInstallation("sub"));

    // The header is not read again: spoiling it on disk changes nothing.
    Bytes bytes;
    ASSERT_TRUE(pkgwriter::readFile(path, &bytes));
    bytes[0] ^= 0xFF;
    ASSERT_TRUE(pkgwriter::writeFile(path, bytes));
    // A null path with offset -1 continues with the package opened before. Mask 5 is blob 2 (1)
    // plus the installations (4), and they join what is already loaded, so loadedBits goes from 3
    // to 3 + 4 + 8 = 15.
    ASSERT_FALSE(manager.init(err, nullptr, -1, 5)) << err.toString().c_str();
    EXPECT_EQ(manager.loadedBits(), 15u);
    EXPECT_EQ(extract(manager, "payload", err), text("second"));
    EXPECT_TRUE(manager.hasInstallation("sub"));

    // After clear the header copy stays and the blobs load again.
    manager.clear();
    // Only the header's bit survives clear. The kept path and header are what let the next call
    // reload without naming the file again, although the header on disk is spoiled by now.
    EXPECT_EQ(manager.loadedBits(), 1u);
    EXPECT_FALSE(manager.hasAlias("payload"));
    ASSERT_FALSE(manager.init(err, nullptr, -1, 3)) << err.toString().c_str();
    EXPECT_EQ(extract(manager, "payload", err), text("second"));
    EXPECT_EQ(manager.blob2().records.count, 1) << "reloading does not pile up entries";

    // A new package on the same manager starts over: the header is read.
    EXPECT_TRUE(manager.init(err, path.c_str(), 0, 2));
    EXPECT_EQ(head(err), "[DecompressManager::init] -3");
    EXPECT_FALSE(manager.hasAlias("install.xml"));
}

// Fixes which record answers for an alias. Blob 1 is preferred to blob 2, and within a blob the
// later of two equal aliases wins. Embedded installations follow the opposite rule, where the
// first match wins.
TEST(PackageReader, LookupRules) {
    TempDir dir;
    PackageLayout pkg;
    pkg.blob1.files = {file("both", text("from blob 1")), file("twice", text("old")), file("twice", text("new"))};
    // Each of these duplicates ends without content: dangling names no stored file, loop-a and
    // loop-b name each other, and self names itself. Following the targets has to stop on a cycle
    // instead of running forever.
    pkg.blob2.files = {file("both", text("from blob 2")),  duplicate("dangling", "missing"),
                        duplicate("loop-a", "loop-b"),      duplicate("loop-b", "loop-a"),
                        duplicate("self", "self"),          file("stored", text("data"))};
    const std::string path = writePackage(dir, "p.bin", pkg);
    DecompressManager manager;
    ErrorChain err;
    ASSERT_FALSE(manager.init(err, path.c_str(), 0, 3));

    EXPECT_EQ(extract(manager, "both", err), text("from blob 1"));
    EXPECT_EQ(extract(manager, "twice", err), text("new"));
    // "BOTH": aliases compare byte for byte, case included.
    for (const char* alias : {"dangling", "loop-a", "self", "absent", "BOTH"}) {
        SCOPED_TRACE(alias);
        extract(manager, alias, err);
        EXPECT_EQ(head(err), "[DecompressManager::decompressFile] -7");
        // A record with this alias may exist, as for loop-a, but hasAlias still says no: it
        // answers whether the alias leads to content, in agreement with the failed read above.
        EXPECT_FALSE(manager.hasAlias(alias));
    }
    FileRecordEntry entry;
    EXPECT_EQ(head(manager.getFileInfo(err, "absent", entry)), "[DecompressManager::getFileInfo] -7");
    // An empty alias is a bad argument and gives 2, while a well-formed alias that isn't found
    // gives -7. The read below makes the same distinction.
    EXPECT_EQ(head(manager.getFileInfo(err, "", entry)), "[DecompressManager::getFileInfo] 2");
    extract(manager, "", err);
    EXPECT_EQ(head(err), "[DecompressManager::decompressFile] 2");
    EXPECT_FALSE(manager.hasAlias(nullptr));
}

// The reader keeps the records' texts apart from their numbers: an alias
// that fills its field to the last byte, a target that fills its own, and
// enough long aliases to fill several blocks of texts all come back whole,
// and every file is found by its alias, whatever record count the header
// states (it only sizes the table: too small, the table grows; too large,
// the blob's size caps it).
TEST(PackageReader, TextsAtTheirFieldsEdgeAndAcrossTextBlocks) {
    TempDir dir;
    // One byte of the field is left for the terminating NUL, so this is the longest alias a record
    // can hold. The target below is measured the same way.
    const std::string longest(sizeof(FileRecord::alias) - 1, 'a');
    const std::string longestTarget(sizeof(FileRecord::targetAlias) - 1, 't');
    PackageLayout pkg;
    // No file has the alias longestTarget, so "far" can be loaded and its target text compared,
    // but reading it must fail with -7.
    pkg.blob2.files = {file(longest, text("edge")), duplicate("to-edge", longest), duplicate("far", longestTarget)};
    pkg.blob2.fieldWideAliases = true;
    // 700 aliases of 200 bytes: more than two blocks of 64 KiB.
    std::vector<std::string> aliases;
    for (int i = 0; i < 700; ++i) {
        // The number and slash keep the aliases distinct, since the fill letter repeats every 26
        // entries. Entry 27, for example, is "27/" followed by 197 times 'b'. In total 700 * 200 =
        // 140000 bytes, against 2 * 65536 = 131072.
        std::string alias = std::to_string(i) + "/";
        alias.resize(200, char('a' + i % 26));
        aliases.push_back(alias);
        pkg.blob2.files.push_back(file(alias, text(std::to_string(i))));
    }
    const int32_t realCount = int32_t(pkg.blob2.files.size());
    struct Case {
        bool solid;
        // The real count is 703: three edge records and 700 long aliases. The counts 1 and 3 are
        // too small and INT32_MAX is too large, yet each case must load all 703 records.
        int32_t statedCount;
    } cases[] = {{false, realCount}, {false, 1}, {false, INT32_MAX}, {true, realCount}, {true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.solid ? "solid" : "plain") + ", count " + std::to_string(c.statedCount));
        pkg.blob2.solid = c.solid;
        Bytes package = build(pkg);
        // The count is patched in the finished bytes, going through a copy of the header because
        // the byte buffer need not be aligned for the struct.
        PackageHeader header;
        std::memcpy(&header, package.data(), sizeof header);
        header.blob2Count = c.statedCount;
        std::memcpy(package.data(), &header, sizeof header);
        const std::string path = dir.file("p.bin");
        ASSERT_TRUE(pkgwriter::writeFile(path, package));

        DecompressManager manager;
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, path.c_str(), 0, 1)) << err.toString().c_str();
        const FileRecordBlob& blob = manager.blob2();
        // This must hold before the loop below, which indexes the records up to realCount.
        ASSERT_EQ(blob.records.count, realCount);
        for (int32_t i = 0; i < realCount; ++i) {
            const auto& f = pkg.blob2.files[size_t(i)];
            ASSERT_EQ(blob.records[i].aliasView(), f.alias);
            // The view checks the text's length and the C string checks its terminator. With texts
            // stored back to back, a missing NUL would show only in the second comparison.
            ASSERT_STREQ(blob.records[i].alias(), f.alias.c_str());
            ASSERT_EQ(blob.records[i].targetAliasView(), f.duplicateOf);
            ASSERT_STREQ(blob.records[i].targetAlias(), f.duplicateOf.c_str());
        }
        EXPECT_EQ(extract(manager, longest.c_str(), err), text("edge"));
        EXPECT_EQ(extract(manager, "to-edge", err), text("edge"));
        extract(manager, "far", err);
        EXPECT_EQ(head(err), "[DecompressManager::decompressFile] -7");
        // Every seventh alias is read, 100 of the 700, which still spreads the lookups over all
        // the text blocks while keeping the five cases quick.
        for (size_t i = 0; i < aliases.size(); i += 7) {
            ASSERT_EQ(extract(manager, aliases[i].c_str(), err), text(std::to_string(i))) << aliases[i];
        }
        FileRecordEntry entry;
        ASSERT_FALSE(manager.getFileInfo(err, aliases.back().c_str(), entry));
        EXPECT_EQ(entry.aliasView(), aliases.back());
    }
}

TEST(PackageReader, EmptyBlobAndMissingBlob1Flag) {
    TempDir dir;
    {
        PackageLayout pkg;  // blob 1 holds only its end record
        pkg.blob2.files = {file("a", text("a"))};
        const std::string path = writePackage(dir, "empty.bin", pkg);
        DecompressManager manager;
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, path.c_str(), 0, 2));
        EXPECT_EQ(manager.loadedBits(), 3u);
        EXPECT_EQ(manager.blob1().records.count, 0);
        // Mask 2 left blob 2 unloaded, so a file that the package does contain is reported as not
        // found, with -7, and isn't fetched on demand.
        extract(manager, "a", err);
        EXPECT_EQ(head(err), "[DecompressManager::decompressFile] -7");
    }
    {
        // Without the flag blob 1 is never loaded and blob 2 runs to the
        // end of the file, through the installations blob behind it.
        PackageLayout pkg;
        pkg.blob1Flag = false;
        pkg.blob1.files = {file("never", text("n"))};
        pkg.blob2.files = {file("b", text("b"))};
        pkg.installations = {{"sub", text("not a package")}};
        const std::string path = writePackage(dir, "noflag.bin", pkg);
        DecompressManager manager;
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, path.c_str(), 0, 7)) << err.toString().c_str();
        // 13 is header 1, blob 2 with 4 and installations 8. The bit for blob 1 stays off although
        // the mask asked for it, and that is not an error.
        EXPECT_EQ(manager.loadedBits(), 13u);
        EXPECT_EQ(extract(manager, "b", err), text("b"));
        EXPECT_FALSE(manager.hasAlias("never"));
    }
}

// Shows how far a record's content size may differ from the real length. A plain file is inflated
// into a buffer with 1024 spare bytes, and the bytes produced set the length. A solid file is a
// slice of the already inflated blob, so the stated size is the length.
TEST(PackageReader, StatedContentSize) {
    TempDir dir;
    const Bytes content = makeContent(4000, 7, true);
    const int64_t n = int64_t(content.size());
    struct Case {
        bool solid;
        int64_t stated;
        std::string result;
        int64_t length;
    } cases[] = {
        {false, n - 1024, "ok", n},        // the room beyond the stated size is exactly enough
        {false, n - 1025, "[DecompressManager::decompressFile] -1", 0},
        {false, n + 500, "ok", n},         // zlib produced fewer bytes: the shorter length
        {true, n - 3, "ok", n - 3},        // solid: exactly the stated size
        {true, n + 616, "ok", n + 616},    // still inside the plain blob (the end record)
        {true, n + 617, "[DecompressManager::decompressFile] -4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stated) + (c.solid ? " solid" : " plain"));
        PackageLayout pkg;
        auto f = file("f", content);
        f.contentSize = c.stated;
        pkg.blob2.files = {f};
        pkg.blob2.solid = c.solid;
        const std::string path = writePackage(dir, "p.bin", pkg);
        DecompressManager manager;
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, path.c_str(), 0, 1));
        const Bytes out = extract(manager, "f", err);
        EXPECT_EQ(head(err), c.result);
        if (!err) {
            ASSERT_EQ(int64_t(out.size()), c.length);
            // When the stated size is larger than the content, the output runs on into the end
            // record; when it is smaller, the tail is missing. Only the part common to both is
            // compared.
            EXPECT_EQ(0, std::memcmp(out.data(), content.data(), size_t(std::min(c.length, n))));
        } else if (c.result.find("-1") != std::string::npos) {
            // Record 1 of the chain lies beneath the one head shows. -5 is zlib's Z_BUF_ERROR, its
            // answer when the output has no room left.
            EXPECT_EQ(ErrorChain::codeAt(err, 1), -5) << "wraps zlib's buffer error";
        }
    }
}

// A content size whose buffer (content, the room a plain file gets beyond
// it, and the terminating NUL) would pass the 64-bit limit is refused when
// the blob is loaded, never served.
TEST(PackageReader, ContentSizeThatOverflowsItsBufferIsRefused) {
    TempDir dir;
    const Bytes content = makeContent(3000, 8, true);
    struct Case {
        bool solid;
        int64_t stated;
        const char* loadResult;
        const char* readResult;
    } cases[] = {
        {false, INT64_MAX - 1025, "ok", "ok"},  // the largest size whose buffer fits
        {false, INT64_MAX - 1024, "[DecompressHelpers::readCompressHeaders] -4", nullptr},
        {false, INT64_MAX, "[DecompressHelpers::readCompressHeaders] -4", nullptr},
        {true, INT64_MAX - 1025, "ok", "[DecompressManager::decompressFile] -4"},  // past the solid blob
        {true, INT64_MAX, "[DecompressHelpers::readCompressHeaders] -4", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stated) + (c.solid ? " solid" : " plain"));
        PackageLayout pkg;
        auto f = file("f", content);
        f.contentSize = c.stated;
        pkg.blob2.files = {f};
        pkg.blob2.solid = c.solid;
        const std::string path = writePackage(dir, "p.bin", pkg);
        DecompressManager manager;
        ErrorChain err;
        manager.init(err, path.c_str(), 0, 1);
        ASSERT_EQ(head(err), c.loadResult) << err.toString().c_str();
        // Cases refused at load end here. This also keeps their null readResult from being
        // compared with a string further down.
        if (err) {
            EXPECT_NE(std::string(err.toString().c_str()).find("content: " + std::to_string(c.stated)),
                      std::string::npos)
                << err.toString().c_str();
            EXPECT_FALSE(manager.hasAlias("f"));
            continue;
        }
        const Bytes out = extract(manager, "f", err);
        EXPECT_EQ(head(err), c.readResult) << err.toString().c_str();
        if (!err) {
            EXPECT_EQ(out, content) << "zlib produced fewer bytes: the real content";
        }
    }
}

// Writes each piece at its position; the gaps stay holes, so a file of more
// than 2 GiB takes a few kilobytes.
void writeSparse(const std::string& path, const std::vector<std::pair<int64_t, Bytes>>& pieces) {
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (const auto& [position, bytes] : pieces) {
        // off_t has to be 64 bits wide, or the positions beyond 2 GiB would be cut before the
        // seek. The ASSERT macros return from this function only, so a caller continues after a
        // failure here.
        ASSERT_EQ(0, fseeko(out, off_t(position), SEEK_SET));
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    }
    // Buffered bytes may reach the disk only at this point, so a full disk can show up as a failed
    // close after all the writes have succeeded.
    ASSERT_EQ(0, std::fclose(out));
}

// Package offsets are passed on in 32 bits: a package, or an embedded
// installation, that starts at 2 GiB or more is refused when it is loaded,
// and one that starts just below loads.
TEST(PackageReader, PackagesStartingAt2GiBOrMoreAreRefused) {
    TempDir dir;
    PackageLayout inner;
    inner.blob2.files = {file("inner", text("inside"))};
    PackageLayout pkg;
    pkg.blob2.files = {file("a", text("outer"))};
    pkg.installations = {{"sub", build(inner)}};
    const Bytes package = build(pkg);

    // 2147483647 is the last offset accepted and 2147483648 the first refused. 1 << 32 has only
    // zeros in its low 32 bits, so a reader that cut the offset before checking it would take it
    // for 0.
    for (const int64_t offset : {int64_t(INT32_MAX), int64_t(INT32_MAX) + 1, int64_t(1) << 32}) {
        SCOPED_TRACE(offset);
        const std::string path = dir.file("shifted.bin");
        writeSparse(path, {{offset, package}});
        DecompressManager manager;
        ErrorChain err;
        // The file blobs only: the embedded package lies beyond 2 GiB here.
        manager.init(err, path.c_str(), offset, 3);
        if (offset <= INT32_MAX) {
            ASSERT_FALSE(err) << err.toString().c_str();
            EXPECT_EQ(extract(manager, "a", err), text("outer"));
        } else {
            EXPECT_EQ(head(err), "[DecompressManager::init] -4");
            EXPECT_NE(std::string(err.toString().c_str()).find("2 GiB"), std::string::npos) << err.toString().c_str();
            // Not even the header's bit is set: the offset is refused before anything of the
            // package counts as loaded.
            EXPECT_EQ(manager.loadedBits(), 0u);
        }
    }

    // The installations header moved so that the embedded package starts at
    // the last offset a 32-bit field holds, then one byte later.
    PackageHeader header;
    std::memcpy(&header, package.data(), sizeof header);
    const size_t tableAt = size_t(header.installationsHeaderOffset);
    // The package is cut in two at the installations header. The first part, with the package
    // header and the file blobs, stays at position 0, and the second part is moved far out.
    const Bytes blobs(package.begin(), package.begin() + ptrdiff_t(tableAt));
    const Bytes table(package.begin() + ptrdiff_t(tableAt), package.end());
    // The package has one installation, so its payload follows the installations header and a
    // single record. Subtracting this distance from start places the payload's first byte exactly
    // at start.
    const int64_t payloadOffset = int64_t(sizeof(InstallationsHeader) + sizeof(InstallationRecord));
    for (const int64_t start : {int64_t(INT32_MAX), int64_t(INT32_MAX) + 1}) {
        SCOPED_TRACE(start);
        PackageHeader moved = header;
        moved.installationsHeaderOffset = start - payloadOffset;
        Bytes head0 = blobs;
        std::memcpy(head0.data(), &moved, sizeof moved);
        const std::string path = dir.file("far.bin");
        writeSparse(path, {{0, head0}, {moved.installationsHeaderOffset, table}});
        DecompressManager manager;
        ErrorChain err;
        manager.init(err, path.c_str(), 0, 7);
        if (start <= INT32_MAX) {
            ASSERT_FALSE(err) << err.toString().c_str();
            ASSERT_TRUE(manager.hasInstallation("sub"));
            // The embedded package opens at that offset of the same file.
            DecompressManager child;
            ASSERT_FALSE(child.init(err, path.c_str(), start, 7)) << err.toString().c_str();
            EXPECT_EQ(extract(child, "inner", err), text("inside"));
        } else {
            EXPECT_EQ(head(err), "[DecompressManager::extractInstallations] -4");
            EXPECT_NE(std::string(err.toString().c_str()).find("sub starts at " + std::to_string(start)),
                      std::string::npos)
                << err.toString().c_str();
            EXPECT_FALSE(manager.hasInstallation("sub"));
            EXPECT_EQ(manager.loadedBits() & 8u, 0u);
            // A failure in the installations does not undo the parts loaded before them, so a
            // caller may go on using the files after init has reported an error.
            EXPECT_EQ(extract(manager, "a", err), text("outer")) << "the file blobs stay loaded";
        }
    }
}

// Each case gets its own manager, so nothing from an earlier init, such as a kept path, can
// influence the next result.
TEST(PackageReader, InitErrors) {
    TempDir dir;
    PackageLayout pkg;
    pkg.blob2.files = {file("a", text("a"))};
    const Bytes package = build(pkg);
    // 1000 filler bytes precede the package, so the one valid offset is 1000 and a reader that
    // ignored the offset would find no header at 0.
    Bytes shifted(1000 + package.size(), 0x5A);
    std::copy(package.begin(), package.end(), shifted.begin() + 1000);
    ASSERT_TRUE(pkgwriter::writeFile(dir.file("shifted.bin"), shifted));
    const std::string path = dir.file("shifted.bin");

    struct Case {
        const char* path;
        int64_t offset;
        const char* result;
    } cases[] = {
        {path.c_str(), 1000, "ok"},
        {nullptr, -1, "[DecompressManager::init] -1"},
        {path.c_str(), -5, "[DecompressManager::init] -1"},  // an offset below 0 sets nothing
        {"", 0, "[DecompressManager::init] -1"},
        {"/nonexistent/package.bin", 0, "[DecompressManager::init] -6"},
        {path.c_str(), int64_t(shifted.size()) - 71, "[DecompressManager::init] -4"},
        {path.c_str(), INT64_MAX - 10, "[DecompressManager::init] -4"},
        {path.c_str(), 999, "[DecompressManager::init] -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path ? c.path : "(null)") + " @" + std::to_string(c.offset));
        DecompressManager manager;
        ErrorChain err;
        manager.init(err, c.path, c.offset, 7);
        EXPECT_EQ(head(err), c.result) << err.toString().c_str();
    }
    DecompressManager manager;
    ErrorChain err;
    manager.init(err, "/nonexistent/package.bin", 0, 7);
    EXPECT_NE(ErrorChain::codeAt(err, 1), 0) << "the open failure is wrapped";
}

// Each malformed form the writer can make is refused with a record under the
// reader's tag, at load time or when the file is read; none crashes or reads
// outside its buffer (the suite runs under AddressSanitizer).
struct Malformed {
    Fault fault;
    bool solid;
    int stripes;
    bool atDecompress;  // the package loads; reading the file fails
    // Compared in full with the newest record's tag and code, so it also fixes which layer reports
    // the fault.
    const char* result;
    // Searched in the text of the whole chain, so it may match a wrapped record. CorruptPayload
    // uses this to find the zlibDecompress error beneath decompressFile.
    const char* textPart;
};

// The parameter pairs a fault with the storage form it is applied to and with the expected report.
// The fault is the only thing wrong with the package, so the report can be traced to it.
class MalformedPackage : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedPackage, IsRefused) {
    const Malformed m = GetParam();
    TempDir dir;
    PackageLayout pkg;
    pkg.blob2.files = {file("first", makeContent(2000, 11, true)), file("second", makeContent(1500, 12, false))};
    pkg.blob2.solid = m.solid;
    pkg.blob2.stripes = m.stripes;
    PackageLayout inner;
    inner.blob2.files = {file("inner", text("inner"))};
    // The installations are present in each case, so faults in the file blobs and faults in the
    // installations table can share one package.
    pkg.installations = {{"one", build(inner)}, {"two", build(inner)}};
    pkg.fault = m.fault;
    const std::string path = writePackage(dir, "bad.bin", pkg);

    DecompressManager manager;
    ErrorChain err;
    manager.init(err, path.c_str(), 0, 7);
    if (m.atDecompress) {
        ASSERT_FALSE(err) << err.toString().c_str();
        // Loading a plain blob reads its records but doesn't inflate the contents, so damage to
        // the stored bytes appears only here. A solid blob is inflated during init, which is why
        // StripeCorruptData already fails at load.
        extract(manager, "first", err);
    } else {
        // 12 is blob 2 (4) plus the installations (8). A fault in either one must leave at least
        // one of the two bits off, whichever part failed.
        EXPECT_NE(manager.loadedBits() & 12u, 12u) << "the broken part is not marked loaded";
    }
    EXPECT_EQ(head(err), m.result) << err.toString().c_str();
    EXPECT_NE(std::string(err.toString().c_str()).find(m.textPart), std::string::npos) << err.toString().c_str();
}


INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedPackage,
    ::testing::Values(
        Malformed{Fault::BadControlWord, false, 1, false, "[DecompressManager::init] -3", "control values"},
        Malformed{Fault::BlobPastFile, false, 1, false, "[DecompressManager::decompressBlob] -4", "does not lie"},
        Malformed{Fault::Blob1SizeNegative, false, 1, false, "[DecompressManager::decompressBlob] -4", "does not lie"},
        Malformed{Fault::BlobCountZero, false, 1, false, "[DecompressHelpers::decompressBlob] 2", "cnt: 0"},
        Malformed{Fault::BadRecordTag, false, 1, false, "[DecompressHelpers::readCompressHeaders] -2", "invalid compressed file version"},
        Malformed{Fault::StoredSizeNegative, false, 1, false, "[DecompressHelpers::readCompressHeaders] -4", "stored: -1"},
        Malformed{Fault::StoredPastBlob, false, 1, false, "[DecompressHelpers::readCompressHeaders] -4", "Invalid sizes"},
        Malformed{Fault::ContentSizeNegative, false, 1, false, "[DecompressHelpers::readCompressHeaders] -4", "content: -1"},
        Malformed{Fault::AliasUnterminated, false, 1, false, "[DecompressHelpers::readCompressHeaders] -2", "Unterminated alias"},
        Malformed{Fault::TargetUnterminated, false, 1, false, "[DecompressHelpers::readCompressHeaders] -2", "Unterminated alias"},
        Malformed{Fault::MissingEndRecord, false, 1, false, "[DecompressHelpers::readCompressHeaders] -4", "Buffer overflow"},
        Malformed{Fault::ShortEndRecord, false, 1, false, "[DecompressHelpers::readCompressHeaders] -4", "Buffer overflow"},
        Malformed{Fault::StoredSizeZero, false, 1, true, "[DecompressManager::decompressFile] 2", "empty. (size: 0)"},
        Malformed{Fault::CorruptPayload, false, 1, true, "[DecompressManager::decompressFile] -1", "[DecompressHelpers::zlibDecompress] -3"},
        Malformed{Fault::StoredSizeNegative, true, 2, false, "[DecompressHelpers::readCompressHeaders] -4", "stored: -1"},
        Malformed{Fault::AliasUnterminated, true, 2, false, "[DecompressHelpers::readCompressHeaders] -2", "Unterminated alias"},
        Malformed{Fault::SolidVersion99, true, 1, false, "[DecompressHelpers::readCompressHeaders] -2", "invalid compressed file version"},
        Malformed{Fault::StripeCountZero, true, 1, false, "[DecompressHelpers::readCompressHeaders] -2", "invalid compressed file version"},
        Malformed{Fault::StripeCount257, true, 1, false, "[DecompressHelpers::readCompressHeaders] -2", "invalid compressed file version"},
        Malformed{Fault::StripeTableTruncated, true, 1, false, "[ZlibSolidDecompressor::decompressData] -11", "thread number info"},
        Malformed{Fault::StripeBeforeHeader, true, 2, false, "[StripedSolidDecompressor::stripedDecompressData] -22", "header - 0"},
        Malformed{Fault::StripeNegativeOffset, true, 2, false, "[StripedSolidDecompressor::stripedDecompressData] -23", "header - 0"},
        Malformed{Fault::StripeOverlap, true, 2, false, "[StripedSolidDecompressor::stripedDecompressData] -24", "header - 0 1"},
        Malformed{Fault::StripeGap, true, 2, false, "[StripedSolidDecompressor::stripedDecompressData] -25", "Accounted size"},
        Malformed{Fault::StripeOffsetNonZero, true, 1, false, "[StripedSolidDecompressor::stripedDecompressData] -25", "Accounted size"},
        Malformed{Fault::StripeShort, true, 3, false, "[StripedSolidDecompressor::stripedDecompressData] -29", "(chunk 2) : Uncompressing data failed (size: "},
        Malformed{Fault::StripePastBlob, true, 3, false, "[StripedSolidDecompressor::stripedDecompressData] -28", "(chunk 2)"},
        Malformed{Fault::StripeOver32Bits, true, 2, false, "[StripedSolidDecompressor::stripedDecompressData] -30", "header - 0"},
        Malformed{Fault::StripeCorruptData, true, 2, false, "[StripedSolidDecompressor::stripedDecompressData] -29", "corrupted compressed data"},
        Malformed{Fault::InstallationsOffsetAtEnd, false, 1, false, "[DecompressManager::init] -4", "installations header offset"},
        Malformed{Fault::InstallationsDataPastFile, false, 1, false, "[DecompressManager::extractInstallations] -3", "does not fit"},
        Malformed{Fault::InstallationsCountTooLarge, false, 1, false, "[DecompressManager::extractInstallations] -3", "Unexpected end"},
        Malformed{Fault::InstallationPayloadPastBlob, false, 1, false, "[DecompressManager::extractInstallations] -3", "Invalid installation record"},
        Malformed{Fault::InstallationPayloadNegative, false, 1, false, "[DecompressManager::extractInstallations] -3", "payload size: -1"},
        Malformed{Fault::InstallationAliasUnterminated, false, 1, false, "[DecompressManager::extractInstallations] -3", "Invalid installation record"}),
    [](const auto& info) {
        std::string name = pkgwriter::faultName(info.param.fault);
        // Some faults, such as StoredSizeNegative, are listed in plain and in solid form. The
        // suffix keeps their test names apart, since gtest doesn't accept duplicates.
        name += info.param.solid ? "_solid" : "";
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        return name;
    });

// The stripe errors show the values their texts name: the sizes in the
// order the text gives them, and for a stripe after the first the offset
// relative to where the previous stripe in table order ended.
TEST(PackageReader, StripeErrorsShowTheirValues) {
    TempDir dir;
    struct Case {
        Fault fault;
        int stripes;
        // Builds the expected text from the stripe table the writer really produced, so compressed
        // sizes, which depend on zlib, are not written into the test.
        std::string (*expected)(const std::vector<StripeRecord>& table, int64_t blobSize, int64_t plainSize);
    } cases[] = {
        {Fault::StripeOffsetNonZero, 1,
         [](const std::vector<StripeRecord>&, int64_t, int64_t plain) {
             // The accounted size is the sum over the stripes and the other one is what the header
             // implies, one byte more here. With 616-byte records that reads 3 * 616 + 3500 = 5348
             // against 5349.
             return "Accounted size (" + std::to_string(plain) + ") differs from uncompressed size (" +
                    std::to_string(plain + 1) + ") as reporterd (corrupted header)";
         }},
        {Fault::StripeOffsetPastBlob, 3,
         [](const std::vector<StripeRecord>& t, int64_t, int64_t) {
             return "Decompressor (chunk 1): Seeking compressed offset failed (Error: -12) : (off: " +
                    std::to_string(t[1].compressedOffset - (t[0].compressedOffset + t[0].compressedSize)) + ")";
         }},
        {Fault::StripePastBlob, 3,
         [](const std::vector<StripeRecord>& t, int64_t blob, int64_t) {
             return "Decompressor (chunk 2): Reading compressed data failed (Error: -11) : (off: " +
                    std::to_string(t[2].compressedOffset) + ", size: " + std::to_string(t[2].compressedSize) +
                    ", read: " + std::to_string(blob - t[2].compressedOffset) + ")";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pkgwriter::faultName(c.fault));
        PackageLayout pkg;
        pkg.blob2.files = {file("first", makeContent(2000, 11, true)), file("second", makeContent(1500, 12, false))};
        pkg.blob2.solid = true;
        pkg.blob2.stripes = c.stripes;
        pkg.fault = c.fault;
        const Bytes package = build(pkg);
        PackageHeader header;
        std::memcpy(&header, package.data(), sizeof header);
        // Blob 2 follows the package header and blob 1 directly. In solid form it opens with a
        // SolidHeader, and the stripe table comes right after that.
        const size_t blob = sizeof header + size_t(header.blob1Size);
        std::vector<StripeRecord> table(size_t(c.stripes));
        std::memcpy(table.data(), package.data() + blob + sizeof(SolidHeader), table.size() * sizeof(StripeRecord));
        // Three records for two files: the end record that closes the list is part of the inflated
        // blob as well.
        const int64_t plainSize = 3 * int64_t(sizeof(FileRecord)) + 2000 + 1500;
        const std::string path = dir.file("p.bin");
        ASSERT_TRUE(pkgwriter::writeFile(path, package));

        DecompressManager manager;
        ErrorChain err;
        manager.init(err, path.c_str(), 0, 1);
        // Has to stop the test if the load succeeds, because newest() is dereferenced next and an
        // empty chain has no record to give.
        ASSERT_TRUE(err);
        EXPECT_STREQ(err.newest()->text, c.expected(table, int64_t(header.blob2Size), plainSize).c_str());
    }
}

// The switch gives a table cut short whatever the size of the blob.
TEST(PackageReader, TruncatedStripeTableInALargeBlob) {
    TempDir dir;
    PackageLayout pkg;
    pkg.blob2.files = {file("noise", makeContent(20000, 13, false))};
    pkg.blob2.solid = true;
    pkg.fault = Fault::StripeTableTruncated;
    const std::string path = writePackage(dir, "p.bin", pkg);
    DecompressManager manager;
    ErrorChain err;
    manager.init(err, path.c_str(), 0, 1);
    EXPECT_EQ(head(err), "[ZlibSolidDecompressor::decompressData] -11") << err.toString().c_str();
}

TEST(PackageReader, ShortStripeReportsResultZero) {
    TempDir dir;
    PackageLayout pkg;
    pkg.blob2.files = {file("f", text("content"))};
    pkg.blob2.solid = true;
    pkg.fault = Fault::StripeShort;
    const std::string path = writePackage(dir, "p.bin", pkg);
    DecompressManager manager;
    ErrorChain err;
    manager.init(err, path.c_str(), 0, 1);
    // A stripe that yields too few bytes is refused although the result shown in the text is 0, so
    // the refusal can't depend on a nonzero code alone.
    EXPECT_NE(std::string(err.toString().c_str()).find("err: 0, msg: unknown error"), std::string::npos)
        << err.toString().c_str();
}

TEST(PackageReader, EmbeddedInstallationsNest) {
    TempDir dir;
    PackageLayout innermost;
    innermost.blob2.files = {file("deep", text("bottom"))};
    PackageLayout middle;
    middle.blob2.files = {file("mid", text("middle"))};
    middle.installations = {{"inner", build(innermost)}};
    PackageLayout outer;
    outer.blob2.files = {file("top", text("top"))};
    // "first" occurs twice on purpose. Both records count towards the 3 in the header, but a
    // lookup by name reaches only the earlier one.
    outer.installations = {{"first", text("raw payload")}, {"middle", build(middle)}, {"first", text("shadowed")}};
    const std::string path = writePackage(dir, "outer.bin", outer);

    DecompressManager manager;
    ErrorChain err;
    ASSERT_FALSE(manager.init(err, path.c_str(), 0, 5)) << err.toString().c_str();
    EXPECT_EQ(uint32_t{manager.getInstallationsHeader().count}, 3u);

    int64_t size = 0;
    const uint8_t* data = nullptr;
    InstallationEntry entry;
    ASSERT_FALSE(manager.extractInstallationFile(err, "first", size, data, &entry));
    // data points into the blob that the manager holds, so it is copied here and never deleted,
    // and it must not be used after clear.
    EXPECT_EQ(Bytes(data, data + size), text("raw payload")) << "the first match wins";

    // Open the embedded package, and the one embedded in it.
    DecompressManager levels[2];
    DecompressManager* from = &manager;
    const char* names[] = {"middle", "inner"};
    const char* aliases[] = {"mid", "deep"};
    const char* contents[] = {"middle", "bottom"};
    for (int level = 0; level < 2; ++level) {
        ASSERT_FALSE(from->extractInstallationFile(err, names[level], size, data,
                                                                                   nullptr))
            << err.toString().c_str();
        const std::string nested = dir.file(std::string(names[level]) + ".bin");
        ASSERT_TRUE(pkgwriter::writeFile(nested, Bytes(data, data + size)));
        ASSERT_FALSE(levels[level].init(err, nested.c_str(), 0, 7)) << err.toString().c_str();
        EXPECT_EQ(extract(levels[level], aliases[level], err), text(contents[level]));
        from = &levels[level];
    }

    EXPECT_FALSE(manager.hasInstallation("missing"));
    EXPECT_FALSE(manager.hasInstallation("First")) << "case matters";
    EXPECT_EQ(head(manager.extractInstallationFile(err, "missing", size, data, nullptr)),
              "[DecompressManager::extractInstallationFile] -7");
    EXPECT_EQ(head(manager.extractInstallationFile(err, "", size, data, nullptr)),
              "[DecompressManager::extractInstallationFile] 2");
    // After clear nothing points into the freed blob.
    manager.clear();
    EXPECT_FALSE(manager.hasInstallation("first"));
    EXPECT_EQ(head(manager.extractInstallationFile(err, "first", size, data, nullptr)),
              "[DecompressManager::extractInstallationFile] -7");
    EXPECT_FALSE(manager.hasAlias("top"));
}

TEST(PackageReader, InstallationsWithCountZeroAreNone) {
    TempDir dir;
    PackageLayout pkg;
    pkg.blob2.files = {file("a", text("a"))};
    pkg.installations = {{"sub", text("payload")}};
    pkg.fault = Fault::InstallationsCountZero;
    const std::string path = writePackage(dir, "p.bin", pkg);
    DecompressManager manager;
    ErrorChain err;
    ASSERT_FALSE(manager.init(err, path.c_str(), 0, 7)) << err.toString().c_str();
    // The installations bit is set even though there is nothing to find: a count of 0 is a valid,
    // finished load. A file blob with a count of 0 is treated differently and refused, as
    // BlobCountZero shows.
    EXPECT_EQ(manager.loadedBits(), 15u);
    EXPECT_FALSE(manager.hasInstallation("sub"));
}

}  // namespace
