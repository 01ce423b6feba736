// Decoding of the pictures that come out of the installation package (PNG
// and JPEG bytes) into a wxImageBuffer.
//
// The bytes are downloaded input, so every decoder treats them as hostile:
// each read is bounded by the array, a picture larger than kMaxImagePixels
// is refused before its planes are allocated, and every decoder error ends
// the load with an error record instead of ending the process. The codes
// and texts of the records are the small table of imageErrorText.
#pragma once

#include <cstdint>

#include "common/error.h"

class wxImageBuffer;

// What detectImageFormat finds.
enum ImageFormat : int {
    ImageFormatOther = 0,
    ImageFormatPng = 1,
    ImageFormatJpeg = 2,
    ImageFormatNone = 3,  // no data at all
};

// Codes of the decoders' error records.
enum ImageErrorCode : int {
    ImageErrorNone = 0,
    ImageErrorOpen = 1,
    ImageErrorRead = 2,
    ImageErrorFormat = 3,
    ImageErrorMemory = 4,
    ImageErrorUnsupported = 5,
    ImageErrorInternal = 6,
    ImageErrorWrite = 7,
};

// PNG by its first four bytes, JPEG by its first two, else other; none for
// a null pointer. `size` bytes are readable at `data` (fewer than the
// signature needs: other).
int detectImageFormat(const uint8_t* data, int64_t size);

// The text of an error code ("unknown error" outside 0..7).
const char* imageErrorText(int code);

// Code 0: an empty chain; any other code: one record without origin, with
// the code and its text.
ErrorChain& makeImageErrorFromCode(ErrorChain& err, int code);

// One record (origin, code, formatted text of at most 511 characters).
ErrorChain& makeImageError(ErrorChain& err, const char* origin, int code, const char* format, ...) NORDA_PRINTF(4, 5);

class ImageLoader {
public:
    // Decode `size` bytes at `data` into `buffer`. The chain is empty on
    // success; after a failure the buffer may hold part of a picture and the
    // caller throws it away.
    static ErrorChain& LoadJPGArray(ErrorChain& err, const uint8_t* data, int64_t size, wxImageBuffer& buffer);
    static ErrorChain& LoadPNGArray(ErrorChain& err, const uint8_t* data, int64_t size, wxImageBuffer& buffer);
};
