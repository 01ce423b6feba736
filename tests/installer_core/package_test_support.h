// Shared helpers of the package tests: a temporary folder and packages made
// by the package writer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/md5.h"
#include "installer/core/decompress_manager.h"
#include "tools/package-writer/package_writer.h"

namespace package_test {

using pkgwriter::Bytes;

// Takes a test from a described package to content read back. The entries made by file and
// duplicate go into a layout, build has the writer turn it into bytes, and writePackage stores
// those in a TempDir. After the test has initialised a DecompressManager on that path, extract
// copies content out and head condenses an error chain for comparison. The folder goes with its
// TempDir, so that object must outlive the use of its paths.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/package_test_XXXXXX";
        char* made = mkdtemp(pattern.data());
        // On failure path_ stays empty, which tells the destructor to remove nothing.
        if (made) path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Deterministic bytes: compressible text or incompressible noise.
inline Bytes makeContent(size_t size, uint32_t seed, bool compressible) {
    Bytes out(size);
    // The added 1 lets seed 0 start from 1; a zero state would stay zero through every shift and
    // xor.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The text has 27 characters, so the index runs from 0 to 26 and never picks the closing
        // NUL.
        out[i] = compressible ? uint8_t("lorem ipsum dolor sit amet "[(x >> 8) % 27]) : uint8_t(x);
    }
    return out;
}

inline pkgwriter::PackageFile file(const std::string& alias, const Bytes& content) {
    pkgwriter::PackageFile pkg;
    pkg.alias = alias;
    pkg.content = content;
    return pkg;
}

inline pkgwriter::PackageFile duplicate(const std::string& alias, const std::string& target) {
    pkgwriter::PackageFile pkg;
    pkg.alias = alias;
    pkg.duplicateOf = target;
    return pkg;
}

inline Bytes build(const pkgwriter::PackageLayout& pkg) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(pkgwriter::buildPackage(pkg, &out, &error)) << error;
    return out;
}

inline std::string writePackage(const TempDir& dir, const std::string& name, const pkgwriter::PackageLayout& pkg) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(pkgwriter::writeFile(path, build(pkg)));
    return path;
}

// The content of an alias as a byte vector; the error chain stays in err.
inline Bytes extract(DecompressManager& manager, const char* alias, ErrorChain& err) {
    int64_t size = 0;
    uint8_t* buffer = nullptr;
    FileRecordEntry entry;
    // An empty result can mean failure or an empty file; err tells them apart.
    if (manager.decompressFile(err, alias, size, buffer, entry)) return {};
    EXPECT_EQ(buffer[size], 0) << "content must be followed by a NUL";
    Bytes out(buffer, buffer + size);
    delete[] buffer;
    return out;
}

// "[origin] code" of the newest record, for compact expectations.
inline std::string head(const ErrorChain& err) {
    if (!err) return "ok";
    const ErrorRecord* r = err.newest();
    return std::string("[") + (r->origin ? r->origin : "") + "] " + std::to_string(r->code);
}

}  // namespace package_test
