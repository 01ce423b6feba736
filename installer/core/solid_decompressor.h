// Solid blobs: a whole file blob compressed in up to 256 independent zlib
// streams ("stripes"), each covering one contiguous range of the plain blob.
// The blob reader asks createSolidDecompressor about every blob it reads; a
// null answer means the blob is plain.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "installer/core/package_format.h"

class SolidDecompressor {
public:
    virtual ~SolidDecompressor();
    // On success `plain` holds a new[] buffer with the plain blob and
    // `plainSize` its length; on failure nothing is handed over.
    virtual ErrorChain& decompressData(ErrorChain& err, const uint8_t* blob, int64_t size, uint8_t*& plain,
                                       int64_t& plainSize) = 0;
};

// The stripe engine, shared by every compression method; a method supplies
// the decompression of one stripe.
class StripedSolidDecompressor : public SolidDecompressor {
public:
    ErrorChain& decompressData(ErrorChain& err, const uint8_t* blob, int64_t size, uint8_t*& plain,
                               int64_t& plainSize) override = 0;
    // Decompresses one stripe; returns the method's result (0 success).
    virtual int uncompress(uint8_t* destination, uint32_t* destinationLength, const uint8_t* source,
                           uint32_t sourceLength) = 0;
    // Text for a non-zero result of uncompress; null when the method has none.
    virtual const char* getErrorText(int result);

    struct InputCursor {
        const uint8_t* data;
        int64_t size;
        int64_t position;
    };

    // Validates the stripe table against itself, then decompresses every
    // stripe in table order into one plain buffer.
    ErrorChain& stripedDecompressData(ErrorChain& err, InputCursor& input, uint8_t*& plain, int64_t& plainSize,
                                      const StripeRecord* stripes, int32_t stripeCount, int64_t headerEnd);
};

class ZlibSolidDecompressor : public StripedSolidDecompressor {
public:
    ErrorChain& decompressData(ErrorChain& err, const uint8_t* blob, int64_t size, uint8_t*& plain,
                               int64_t& plainSize) override;
    int uncompress(uint8_t* destination, uint32_t* destinationLength, const uint8_t* source,
                   uint32_t sourceLength) override;
    const char* getErrorText(int result) override;
};

// A new ZlibSolidDecompressor (the caller deletes it) when the blob begins
// with a solid header of a known version and format and a stripe count of 1
// to 256; null otherwise.
SolidDecompressor* createSolidDecompressor(const uint8_t* blob, int64_t size);

// Set by every createSolidDecompressor call; nothing reads it. It names the
// solid capability in the program image.
extern const char* volatile solidCapabilityMarker;
