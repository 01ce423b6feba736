// The packaged files' content the benchmarks make: compressible text
// (words drawn at random from a small vocabulary, with line breaks, which
// compresses about as well as prose) or random bytes, the same for the
// same seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tools/package-writer/package_writer.h"

namespace bench {

inline pkgwriter::Bytes content(size_t size, uint64_t seed, bool text) {
    static const char* const words[] = {"installer", "package", "archive", "the",    "of",     "folder",
                                        "target",    "alias",   "record",  "stripe", "digest", "and",
                                        "a",         "file",    "to",      "is",     "with",   "extraction"};
    pkgwriter::Bytes out;
    out.reserve(size + 16);
    uint64_t x = seed * 0x9e3779b97f4a7c15ull + 1;
    while (out.size() < size) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        if (!text) {
            for (int i = 0; i < 8 && out.size() < size; ++i) out.push_back(uint8_t(x >> (8 * i)));
            continue;
        }
        const char* word = words[(x >> 20) % (sizeof words / sizeof *words)];
        out.insert(out.end(), word, word + std::strlen(word));
        out.push_back((x >> 40) % 12 == 0 ? '\n' : ' ');
    }
    out.resize(size);
    return out;
}

}  // namespace bench
