// MD5 message digest (RFC 1321).
//
// Digests are 16 raw bytes and are compared as such; the installer never
// prints or parses a hexadecimal form.
#pragma once

#include <cstddef>
#include <cstdint>

// Incremental digest: init, update any number of times, finish. All state
// lives in the context, so separate contexts may be used from separate
// threads.
struct Md5Context {
    uint32_t state[4];
    uint32_t bitCount[2];  // message length in bits, low word first
    uint8_t block[64];     // pending input of an unfinished block

    void init();
    void update(const void* data, size_t length);
    // Pads the message, writes the digest (the four state words, each
    // little-endian) and wipes the whole context with zeros.
    void finish(uint8_t digest[16]);
};

// One-shot digest of `length` bytes. Callers hash whole files read into
// memory and refuse files of 1 GiB or more beforehand; a negative length
// hashes nothing.
void Md5(const void* data, int length, uint8_t digest[16]);
