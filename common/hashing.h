// Bob Jenkins' lookup3 hash functions, the hash of every keyed container.
#pragma once

#include <cstddef>
#include <cstdint>

// lookup3 hashlittle: hash of `length` bytes, read as little-endian words.
uint32_t hashlittle(const void* key, size_t length, uint32_t initval);

// lookup3 hashword: hash of `length` 32-bit words.
uint32_t hashword(const uint32_t* key, size_t length, uint32_t initval);

// Hash of a text key: hashlittle of its bytes without the NUL, initval 0.
uint32_t hashText(const char* text);
