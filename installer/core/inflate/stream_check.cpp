#include "installer/core/inflate/stream_check.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kBase = 65521;  // the largest prime below 2^16
// The most bytes whose sums fit 32 bits before they are reduced.
constexpr size_t kMostBeforeReduced = 5552;

void scalarSums(uint32_t* s1, uint32_t* s2, const uint8_t* data, size_t size) {
    uint32_t a = *s1, b = *s2;
    for (size_t i = 0; i < size; ++i) {
        a += data[i];
        b += a;
    }
    *s1 = a;
    *s2 = b;
}

}  // namespace

uint32_t streamCheck(uint32_t adler, const uint8_t* data, size_t size) {
    uint32_t s1 = adler & 0xFFFF;
    uint32_t s2 = adler >> 16;
    while (size > 0) {
        // A run of at most kMostBeforeReduced bytes, whole 16-byte blocks
        // first.
        size_t run = size < kMostBeforeReduced ? size : kMostBeforeReduced;
#if defined(__SSE2__)
        const size_t blocks = run / 16;
        if (blocks > 0) {
            // Per block of bytes b0..b15: s1 += sum(b), s2 += 16 * s1 +
            // sum((16 - j) * bj). Over the run the lanes keep the bytes'
            // sum, the sum of that sum before each block, and the weighted
            // sums; they are folded into s1 and s2 at its end.
            const __m128i zero = _mm_setzero_si128();
            const __m128i firstWeights = _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16);
            const __m128i lastWeights = _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8);
            __m128i sums = zero, before = zero, weighted = zero;
            for (size_t k = 0; k < blocks; ++k) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
                before = _mm_add_epi32(before, sums);
                sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
                weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights));
                weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastWeights));
            }
            alignas(16) uint32_t lanes[3][4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), before);
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
            const uint64_t byteSum = uint64_t(lanes[0][0]) + lanes[0][1] + lanes[0][2] + lanes[0][3];
            const uint64_t beforeSum = uint64_t(lanes[1][0]) + lanes[1][1] + lanes[1][2] + lanes[1][3];
            const uint64_t weightedSum = uint64_t(lanes[2][0]) + lanes[2][1] + lanes[2][2] + lanes[2][3];
            const uint64_t b = uint64_t(s2) + 16 * uint64_t(blocks) * s1 + 16 * beforeSum + weightedSum;
            s1 = uint32_t((uint64_t(s1) + byteSum) % kBase);
            s2 = uint32_t(b % kBase);
            data += 16 * blocks;
            size -= 16 * blocks;
            run -= 16 * blocks;
        }
#endif
        scalarSums(&s1, &s2, data, run);
        s1 %= kBase;
        s2 %= kBase;
        data += run;
        size -= run;
    }
    return (s2 << 16) | s1;
}
