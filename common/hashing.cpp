/*
 * Turns bytes, 32-bit words or text into a 32-bit hash. Three state words start from one seed made
 * of a constant, the length in bytes and initval. While more than twelve bytes remain, a block is
 * added to the state and mixed in; the last block goes through the final mix instead. The text
 * form runs through the byte form, and hashing words gives what hashing their little-endian bytes
 * would.
 */
#include "common/hashing.h"

#include <cstring>

namespace {

// k must stay within 1..31: at 0 the right shift would be by 32, which is undefined.
inline uint32_t rot(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= c; a ^= rot(c, 4);  c += b;
    b -= a; b ^= rot(a, 6);  a += c;
    c -= b; c ^= rot(b, 8);  b += a;
    a -= c; a ^= rot(c, 16); c += b;
    b -= a; b ^= rot(a, 19); a += c;
    c -= b; c ^= rot(b, 4);  b += a;
}

inline void finalMix(uint32_t& a, uint32_t& b, uint32_t& c) {
    c ^= b; c -= rot(b, 14);
    a ^= c; a -= rot(c, 11);
    b ^= a; b -= rot(a, 25);
    c ^= b; c -= rot(b, 16);
    a ^= c; a -= rot(c, 4);
    b ^= a; b -= rot(a, 14);
    c ^= b; c -= rot(b, 24);
}

// Little-endian 32-bit word of up to four bytes (missing bytes are zero).
inline uint32_t wordAt(const uint8_t* p, size_t n) {
    uint32_t w = 0;
    for (size_t i = 0; i < n; ++i) w |= uint32_t(p[i]) << (8 * i);
    return w;
}

}  // namespace

uint32_t hashlittle(const void* key, size_t length, uint32_t initval) {
    const uint8_t* k = static_cast<const uint8_t*>(key);
    uint32_t a, b, c;
    a = b = c = 0xdeadbeefu + uint32_t(length) + initval;

    while (length > 12) {
        a += wordAt(k, 4);
        b += wordAt(k + 4, 4);
        c += wordAt(k + 8, 4);
        mix(a, b, c);
        length -= 12;
        k += 12;
    }
    // The last block of 1..12 bytes; an empty key skips the final mix.
    if (length == 0) return c;
    // With 7 bytes left, a takes four, b three and c none, so nothing past the key is read.
    a += wordAt(k, length < 4 ? length : 4);
    if (length > 4) b += wordAt(k + 4, length < 8 ? length - 4 : 4);
    if (length > 8) c += wordAt(k + 8, length - 8);
    finalMix(a, b, c);
    return c;
}

uint32_t hashword(const uint32_t* k, size_t length, uint32_t initval) {
    uint32_t a, b, c;
    a = b = c = 0xdeadbeefu + (uint32_t(length) << 2) + initval;
    while (length > 3) {
        a += k[0];
        b += k[1];
        c += k[2];
        mix(a, b, c);
        length -= 3;
        k += 3;
    }
    switch (length) {
    case 3: c += k[2]; [[fallthrough]];
    case 2: b += k[1]; [[fallthrough]];
    case 1:
        a += k[0];
        finalMix(a, b, c);
        break;
    case 0: break;
    }
    return c;
}

uint32_t hashText(const char* text) {
    // A null text hashes like an empty one, which gives the bare seed 0xdeadbeef.
    if (!text) text = "";
    return hashlittle(text, std::strlen(text), 0);
}
