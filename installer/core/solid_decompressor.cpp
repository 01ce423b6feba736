#include "installer/core/solid_decompressor.h"

#include "installer/core/checked_alloc.h"

#include <zlib.h>

#include <cstring>
#include <new>

const char* volatile solidCapabilityMarker = nullptr;

namespace {

constexpr const char* kEngineOrigin = "StripedSolidDecompressor::stripedDecompressData";
constexpr const char* kZlibOrigin = "ZlibSolidDecompressor::decompressData";

// The deflate format cannot expand a stream by more than this factor (a
// 258-byte match coded in two bits), so a stripe that claims more output
// than this from its compressed size can never decompress to that size.
constexpr int64_t kMaxDeflateRatio = 1032;

bool rangesOverlap(int64_t a, int64_t b, int64_t c, int64_t d) {
    return (a >= c && a < d) || (b > c && b <= d) || (c >= a && c < b) || (d > a && d <= b);
}

// offset + size, held within the int64 range.
int64_t rangeEnd(int64_t offset, int64_t size) {
    int64_t end;
    if (__builtin_add_overflow(offset, size, &end)) return size > 0 ? INT64_MAX : INT64_MIN;
    return end;
}


}  // namespace

SolidDecompressor::~SolidDecompressor() = default;

const char* StripedSolidDecompressor::getErrorText(int) { return nullptr; }

ErrorChain& StripedSolidDecompressor::stripedDecompressData(ErrorChain& err, InputCursor& input, uint8_t*& plain,
                                                            int64_t& plainSize, const StripeRecord* stripes,
                                                            int32_t stripeCount, int64_t headerEnd) {
    ErrorChain::release(err);
    for (int32_t i = 0; i < stripeCount; ++i) {
        const StripeRecord& s = stripes[i];
        if (s.compressedOffset < headerEnd) {
            return newError(err, kEngineOrigin, -22,
                            "Compressed offset is less than total header size (corrupted header - %d)", i);
        }
        if (s.uncompressedOffset < 0) {
            return newError(err, kEngineOrigin, -23, "Uncompressed offset is negative (corrupted header - %d)", i);
        }
        // Each stripe is one 32-bit zlib call, and its ranges must not wrap.
        if (s.uncompressedSize < 0 || s.uncompressedSize > int64_t(UINT32_MAX) || s.compressedSize < 0 ||
            s.compressedSize > int64_t(UINT32_MAX) || s.uncompressedOffset > INT64_MAX - s.uncompressedSize ||
            s.compressedOffset > INT64_MAX - s.compressedSize ||
            s.uncompressedSize > s.compressedSize * kMaxDeflateRatio) {
            return newError(err, kEngineOrigin, -30,
                            "Invalid stripe sizes (corrupted header - %d, size: %lld, compressed: %lld)", i,
                            (long long)s.uncompressedSize, (long long)s.compressedSize);
        }
        for (int32_t j = i + 1; j < stripeCount; ++j) {
            // The later stripe's sizes are not validated yet: saturate.
            const StripeRecord& t = stripes[j];
            if (rangesOverlap(s.compressedOffset, s.compressedOffset + s.compressedSize, t.compressedOffset,
                              rangeEnd(t.compressedOffset, t.compressedSize)) ||
                rangesOverlap(s.uncompressedOffset, s.uncompressedOffset + s.uncompressedSize, t.uncompressedOffset,
                              rangeEnd(t.uncompressedOffset, t.uncompressedSize))) {
                return newError(err, kEngineOrigin, -24, "Overlapping offset/size ranges (corrupted header - %d %d)",
                                i, j);
            }
        }
    }

    int64_t total = 0;
    int64_t accounted = 0;
    int64_t largestCompressed = 0;
    for (int32_t i = 0; i < stripeCount; ++i) {
        const StripeRecord& s = stripes[i];
        if (s.uncompressedOffset + s.uncompressedSize > total) total = s.uncompressedOffset + s.uncompressedSize;
        accounted += s.uncompressedSize;  // at most 256 x 4 GiB: cannot overflow
        if (s.compressedSize > largestCompressed) largestCompressed = s.compressedSize;
    }
    if (accounted != total) {
        return newError(err, kEngineOrigin, -25,
                        "Accounted size (%lld) differs from uncompressed size (%lld) as reporterd (corrupted header)",
                        (long long)accounted, (long long)total);
    }

    // A stripe whose stream runs past the blob can never be read: refuse it
    // before the plain blob is allocated, so that the sizes a blob states
    // cannot claim memory its own bytes could never fill. The seek offset
    // shown is the one the loop below would report: relative to where the
    // previous stripe in table order ended.
    for (int32_t k = 0; k < stripeCount; ++k) {
        const StripeRecord& s = stripes[k];
        const int64_t expected = k == 0 ? headerEnd : stripes[k - 1].compressedOffset + stripes[k - 1].compressedSize;
        if (s.compressedOffset > input.size) {
            return newError(err, kEngineOrigin, -27,
                            "Decompressor (chunk %d): Seeking compressed offset failed (Error: %d) : (off: %lld)", k,
                            -12, (long long)(s.compressedOffset - expected));
        }
        const int64_t available = input.size - s.compressedOffset;
        if (s.compressedSize > available) {
            return newError(err, kEngineOrigin, -28,
                            "Decompressor (chunk %d): Reading compressed data failed (Error: %d) : (off: %lld, size: "
                            "%lld, read: %lld)",
                            k, -11, (long long)s.compressedOffset, (long long)s.compressedSize, (long long)available);
        }
    }

    const char* message = "";
    uint8_t* out = installer_core::tryAllocate(total, &message);
    if (!out) {
        return newError(err, kEngineOrigin, -26,
                        "Failed to allocate memory for the uncompressed cabinet (size: %lld, message: %s)",
                        (long long)total, message);
    }
    uint8_t* scratch = installer_core::tryAllocate(largestCompressed, &message);
    if (!scratch) {
        delete[] out;
        return newError(err, kEngineOrigin, -26,
                        "Failed to allocate memory for the compressed chunk (size: %lld, message: %s)",
                        (long long)largestCompressed, message);
    }

    int64_t expected = headerEnd;
    for (int32_t k = 0; k < stripeCount && !err; ++k) {
        const StripeRecord& s = stripes[k];
        const int64_t delta = s.compressedOffset - expected;  // both within [headerEnd, INT64_MAX]
        const int64_t position = input.position + delta;
        if (position < 0 || position > input.size) {
            newError(err, kEngineOrigin, -27,
                     "Decompressor (chunk %d): Seeking compressed offset failed (Error: %d) : (off: %lld)", k, -12,
                     (long long)delta);
            break;
        }
        input.position = position;
        const int64_t available = input.size - input.position;
        const int64_t copied = available < s.compressedSize ? available : s.compressedSize;
        if (copied > 0) std::memcpy(scratch, input.data + input.position, size_t(copied));
        input.position += copied;
        if (copied < s.compressedSize) {
            newError(err, kEngineOrigin, -28,
                     "Decompressor (chunk %d): Reading compressed data failed (Error: %d) : (off: %lld, size: %lld, "
                     "read: %lld)",
                     k, -11, (long long)s.compressedOffset, (long long)s.compressedSize, (long long)copied);
            break;
        }
        expected = s.compressedOffset + s.compressedSize;
        uint32_t produced = uint32_t(s.uncompressedSize);
        const int result = uncompress(out + s.uncompressedOffset, &produced, scratch, uint32_t(s.compressedSize));
        if (result != 0 || int64_t(produced) != s.uncompressedSize) {
            const char* text = getErrorText(result);
            newError(err, kEngineOrigin, -29,
                     "Decompressor (chunk %d) : Uncompressing data failed (size: %lld B; err: %d, msg: %s)", k,
                     (long long)s.compressedSize, result, text ? text : "<unknown>");
        }
    }
    delete[] scratch;
    if (err) {
        delete[] out;
        return err;
    }
    plain = out;
    plainSize = total;
    return err;
}

ErrorChain& ZlibSolidDecompressor::decompressData(ErrorChain& err, const uint8_t* blob, int64_t size,
                                                  uint8_t*& plain, int64_t& plainSize) {
    ErrorChain::release(err);
    if (!blob || size < int64_t(sizeof(SolidHeader))) {
        return newError(err, kZlibOrigin, -11, "Could not read the zlib compression header!");
    }
    SolidHeader header;
    std::memcpy(&header, blob, sizeof header);
    if (header.formatTag != package::kSolidFormatTag || header.stripeCount < 1 ||
        header.stripeCount > package::kMaxStripes) {
        return newError(err, kZlibOrigin, -21, "Invalid zlib compression header!");
    }
    const int64_t tableBytes = int64_t(sizeof(StripeRecord)) * header.stripeCount;
    if (size - int64_t(sizeof(SolidHeader)) < tableBytes) {
        return newError(err, kZlibOrigin, -11, "Could not read the thread number info!");
    }
    StripeRecord table[package::kMaxStripes];
    std::memcpy(table, blob + sizeof(SolidHeader), size_t(tableBytes));
    const int64_t headerEnd = int64_t(sizeof(SolidHeader)) + tableBytes;
    InputCursor input{blob, size, headerEnd};
    return stripedDecompressData(err, input, plain, plainSize, table, header.stripeCount, headerEnd);
}

int ZlibSolidDecompressor::uncompress(uint8_t* destination, uint32_t* destinationLength, const uint8_t* source,
                                      uint32_t sourceLength) {
    uLongf length = *destinationLength;
    const int result = ::uncompress(destination, &length, source, sourceLength);
    *destinationLength = uint32_t(length);
    return result;
}

const char* ZlibSolidDecompressor::getErrorText(int result) {
    switch (result) {
        case Z_BUF_ERROR: return "output buffer is not big enough";
        case Z_MEM_ERROR: return "insufficient memory";
        case Z_DATA_ERROR: return "corrupted compressed data";
        default: return "unknown error";
    }
}

SolidDecompressor* createSolidDecompressor(const uint8_t* blob, int64_t size) {
    solidCapabilityMarker = "SupportsSolid64bitSizeZlib";
    if (!blob || size < int64_t(sizeof(SolidHeader))) return nullptr;
    SolidHeader header;
    std::memcpy(&header, blob, sizeof header);
    if (std::memcmp(header.magic, package::kSolidMagic, sizeof header.magic) != 0 ||
        header.version != package::kSolidVersion || header.formatTag != package::kSolidFormatTag ||
        header.stripeCount < 1 || header.stripeCount > package::kMaxStripes) {
        return nullptr;
    }
    return new (std::nothrow) ZlibSolidDecompressor();
}
