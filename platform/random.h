// The system's random source.
//
// Names that must not be guessed by another user (reserved temporary files,
// replacement files written next to their target) are drawn from the
// kernel's generator, never from the clock or the process id: two runs in
// the same second must not try the same names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error_codes.h"

namespace platform {

// Fills `out` with `size` bytes from the system's random source. Fails only
// when the source cannot be read at all; `out` is then undefined.
ErrorCode randomBytes(void* out, std::size_t size);

// `length` characters of [a-z0-9] from the system's random source, written
// to `out` (no terminator added).
ErrorCode randomName(char* out, std::size_t length);

}  // namespace platform
