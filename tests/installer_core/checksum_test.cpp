/*
 * Tests verifyInstallerChecksum by writing package images to a temporary file and comparing its
 * verdict with the expected one. The helpers build the images in memory from a body, a trailer of
 * marker and 16-byte MD5 digest, and optional padding behind it. One table varies the marker's
 * position, the digest's range and the damage, and a second test checks the size limit.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "installer/core/installer_checksum.h"
#include "package_test_support.h"

namespace {

using namespace package_test;
using pkgwriter::Trailer;

// The trailer is computed before it is appended, so it is made from what image held on entry,
// including an earlier trailer. Taking image by value leaves the caller's body unchanged for the
// next case.
Bytes withTrailer(Bytes image, Trailer kind, pkgwriter::Fault fault = pkgwriter::Fault::None) {
    const Bytes trailer = pkgwriter::makeTrailer(image, kind, fault);
    image.insert(image.end(), trailer.begin(), trailer.end());
    return image;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// from must not exceed bytes.size(), because the unsigned difference would wrap. When they are
// equal, nothing is hashed.
Bytes md5Of(const Bytes& bytes, size_t from) {
    uint8_t digest[16];
    Md5(bytes.data() + from, int(bytes.size() - from), digest);
    return Bytes(digest, digest + 16);
}

TEST(InstallerChecksum, Cases) {
    const Bytes body = makeContent(30000, 5, false);
    const Bytes small = makeContent(6000, 6, true);
    // An MD5SUM trailer takes 8 + 16 = 24 bytes. Padding of 20000 - 24 puts its marker exactly
    // 20000 bytes from the end; one more byte of padding puts it out of reach. A v2sum marker at
    // offset 5000 covers no bytes and is rejected, while at 5001 it covers the single byte at
    // offset 5000.
    struct Case {
        const char* name;
        Bytes file;
        bool expected;
    } cases[] = {
        {"md5sum trailer", withTrailer(body, Trailer::Md5Sum), true},
        {"v2sum trailer", withTrailer(body, Trailer::V2Sum), true},
        {"no trailer", body, false},
        {"23 bytes", Bytes(23, 'x'), false},
        {"marker at offset 0 covers nothing", concat(text("MD5SUM: "), md5Of(Bytes{}, 0)), false},
        {"flipped digest", withTrailer(body, Trailer::Md5Sum, pkgwriter::Fault::TrailerBadDigest), false},
        {"15 digest bytes", withTrailer(body, Trailer::Md5Sum, pkgwriter::Fault::TrailerShortDigest), false},
        {"damaged body", [&] {
             // Byte 100 is inside the range of an MD5SUM digest; a v2sum digest would not cover
             // it.
             Bytes b = withTrailer(body, Trailer::Md5Sum);
             b[100] ^= 1;
             return b;
         }(), false},
        // Only the last 20000 bytes are searched.
        {"marker too far from the end", concat(withTrailer(body, Trailer::Md5Sum), Bytes(20000 - 23, 0)), false},
        {"marker just inside the window", concat(withTrailer(body, Trailer::Md5Sum), Bytes(20000 - 24, 0)), true},
        // The marker nearer the end decides.
        {"later v2sum wins", withTrailer(withTrailer(body, Trailer::Md5Sum, pkgwriter::Fault::TrailerBadDigest),
                                         Trailer::V2Sum),
         true},
        {"later bad md5sum wins", withTrailer(withTrailer(body, Trailer::V2Sum), Trailer::Md5Sum,
                                              pkgwriter::Fault::TrailerBadDigest),
         false},
        // v2sum skips the first 5000 bytes; a digest over them fails.
        {"v2sum with digest from offset 0", concat(concat(small, text("v2sum: ")), md5Of(small, 0)), false},
        {"v2sum at offset 5000", concat(concat(Bytes(5000, 'a'), text("v2sum: ")), md5Of(Bytes{}, 0)), false},
        {"v2sum at offset 5001", concat(concat(Bytes(5001, 'a'), text("v2sum: ")), md5Of(Bytes(1, 'a'), 0)), true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("installer");
        ASSERT_TRUE(pkgwriter::writeFile(path, c.file));
        EXPECT_EQ(verifyInstallerChecksum(path.c_str()), c.expected);
    }
    EXPECT_FALSE(verifyInstallerChecksum(dir.file("missing").c_str()));
    EXPECT_FALSE(verifyInstallerChecksum(nullptr));
}

// Positions are 32-bit: a file of 2 GiB or more is refused, not misread.
TEST(InstallerChecksum, RefusesFilesOf2GiB) {
    TempDir dir;
    const std::string path = dir.file("large");
    // The seek below goes to 2147483648 minus the trailer's size, so the file ends up one byte
    // longer than INT32_MAX.
    const Bytes trailer = withTrailer(Bytes{}, Trailer::V2Sum);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Sparse: only the trailer is written.
    ASSERT_EQ(0, fseeko(f, off_t(INT32_MAX) + 1 - off_t(trailer.size()), SEEK_SET));
    ASSERT_EQ(std::fwrite(trailer.data(), 1, trailer.size(), f), trailer.size());
    std::fclose(f);
    EXPECT_FALSE(verifyInstallerChecksum(path.c_str()));
}

}  // namespace
