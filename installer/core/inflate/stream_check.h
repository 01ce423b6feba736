// The check value of a zlib stream (Adler-32), computed by the package
// reader itself.
//
// zlib computes it byte by byte as it inflates; over many small files that
// is a third of the inflation's own work. The reader inflates with zlib's
// check turned off and computes the same value here, sixteen bytes at a
// time where the processor has vector registers, then compares it with the
// stream's trailer as zlib would: the same streams are accepted and
// refused.
#pragma once

#include <cstddef>
#include <cstdint>

// The running Adler-32 of `adler` (1 for none yet) followed by `size`
// bytes: what zlib's adler32(adler, data, size) gives.
uint32_t streamCheck(uint32_t adler, const uint8_t* data, size_t size);
