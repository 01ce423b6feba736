// PNG decoding with libpng, from a byte array.
//
// libpng reports fatal errors by jumping back to a setjmp point, so the
// decoding runs in a function whose frame holds nothing with a destructor;
// the error record is made after it returned. The read structure is made
// with the installed library's own version string (libpng refuses others).
//
// A chunk's length is what the file claims, not what it holds: libpng reads
// a text chunk into a buffer of the claimed length, zeroed, before it reads
// a byte of it (a 100-byte file claiming 1.5 GB had it allocate and clear
// 1.5 GB), and a too-long chunk is only a warning to it. So every block
// libpng asks for goes through an allocator with a cap: the bytes the
// decoder holds (and room for its own state) until the picture's size is
// vetted against them, then also one row of the vetted picture. A chunk
// refused so is skipped, and the file, which cannot hold what it claims,
// ends in a read error.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>

#include <png.h>

#include "common/streams.h"
#include "installer/ui/gui/image_buffer.h"
#include "installer/ui/gui/image_loader.h"

namespace {

// Reads exactly the requested bytes from the memory stream; fewer left is
// a libpng error (the picture is cut off).
void readFromStream(png_structp png, png_bytep out, png_size_t length) {
    auto* stream = static_cast<PBufStream*>(png_get_io_ptr(png));
    bool ok = length <= size_t(INT_MAX);
    if (ok) {
        ErrorChain err;
        stream->ReadBuffer(err, out, int(length));
        ok = err.isNull();
    }
    // After the chain is gone: png_error does not return.
    if (!ok) png_error(png, "Read error");
}

// Room for libpng's own state (its structures, the inflater and its window)
// beyond the bytes held.
constexpr size_t kStateRoom = size_t(64) << 10;
// Deflate's largest ratio: one bit codes 258 bytes again, so a stream of n
// bytes inflates to at most 1032 n.
constexpr uint64_t kInflateRatio = 1032;
// The most bytes a pixel takes once expanded (16-bit RGBA).
constexpr size_t kLargestPixel = 8;

// The largest single block libpng may have.
struct AllocationCap {
    size_t largest = 0;
};

png_voidp cappedMalloc(png_structp png, png_alloc_size_t size) {
    const auto* cap = static_cast<const AllocationCap*>(png_get_mem_ptr(png));
    return size <= cap->largest ? std::malloc(size) : nullptr;
}

void cappedFree(png_structp, png_voidp block) { std::free(block); }

void silentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void silentWarning(png_structp, png_const_charp) {}

float sample16(const png_byte* p) { return float((unsigned(p[0]) << 8) | p[1]) * (1.0f / 65535.0f); }

// Decodes the stream after its signature; returns an image error code.
// Nothing in this frame needs a destructor: libpng may jump out of the calls
// below back to the setjmp.
int decodePng(PBufStream* stream, size_t held, wxImageBuffer* buffer) {
    AllocationCap cap{held + kStateRoom};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, silentError, silentWarning, &cap,
                                               cappedMalloc, cappedFree);
    if (!png) return ImageErrorInternal;
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = info ? png_create_info_struct(png) : nullptr;
    if (!info || !endInfo) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return ImageErrorInternal;
    }
    png_bytepp volatile rows = nullptr;
    volatile png_uint_32 rowCount = 0;
    volatile int result = ImageErrorFormat;
    if (setjmp(png_jmpbuf(png))) {
        if (rows) {
            for (png_uint_32 y = 0; y < rowCount; ++y) png_free(png, rows[y]);
            png_free(png, rows);
        }
        png_destroy_read_struct(&png, &info, &endInfo);
        return result;
    }
    png_set_read_fn(png, stream, readFromStream);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Refused before libpng allocates the rows of a giant picture.
    if (width == 0 || height == 0 || uint64_t(width) * height > uint64_t(kMaxImagePixels)) {
        result = ImageErrorMemory;
        png_error(png, "too large");
    }
    // Rows (each with its filter byte) the bytes held cannot inflate to are
    // a claim too: the file is cut or lies.
    if (uint64_t(height) * (png_get_rowbytes(png, info) + 1) > kInflateRatio * held) png_error(png, "too short");
    cap.largest = std::max({cap.largest, size_t(width) * kLargestPixel + kStateRoom,
                            sizeof(png_bytep) * size_t(height) + kStateRoom});
    // Palettes become RGB(A), grey below 8 bits becomes 8 bits, transparency
    // chunks become alpha; samples below 8 bits are unpacked to bytes.
    png_set_packing(png);
    png_set_expand(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    int channels = 0;
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: channels = 1; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: result = ImageErrorUnsupported; png_error(png, "unsupported");
    }
    if (bitDepth != 8 && bitDepth != 16) png_error(png, "bit depth");
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes < size_t(width) * size_t(channels) * size_t(bitDepth / 8)) png_error(png, "row size");

    rows = static_cast<png_bytepp>(png_calloc(png, sizeof(png_bytep) * height));
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = static_cast<png_bytep>(png_malloc(png, rowBytes));
        rowCount = y + 1;
    }
    png_read_image(png, rows);
    png_read_end(png, endInfo);

    buffer->setSize(int(width), int(height));
    if (!buffer->allocate(channels == 4)) {
        result = ImageErrorMemory;
        png_error(png, "memory");
    }
    const int pixelBytes = bitDepth * channels / 8;
    for (png_uint_32 y = 0; y < height; ++y) {
        const png_byte* p = rows[y];
        for (png_uint_32 x = 0; x < width; ++x, p += pixelBytes) {
            const int ix = int(x), iy = int(y);
            if (bitDepth == 16) {
                if (channels == 1) {
                    const float v = sample16(p);
                    buffer->setPixelFloat(ix, iy, v, v, v, 1.0f);
                } else {
                    buffer->setPixelFloat(ix, iy, sample16(p), sample16(p + 2), sample16(p + 4),
                                          channels == 4 ? sample16(p + 6) : 1.0f);
                }
            } else if (channels == 1) {
                buffer->setPixel(ix, iy, 0xFF000000u | uint32_t(p[0]) * 0x010101u);
            } else {
                const uint32_t alpha = channels == 4 ? p[3] : 0xFFu;
                buffer->setPixel(ix, iy, alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        }
    }
    for (png_uint_32 y = 0; y < rowCount; ++y) png_free(png, rows[y]);
    png_free(png, rows);
    rows = nullptr;
    png_destroy_read_struct(&png, &info, &endInfo);
    return ImageErrorNone;
}

}  // namespace

ErrorChain& ImageLoader::LoadPNGArray(ErrorChain& err, const uint8_t* data, int64_t size, wxImageBuffer& buffer) {
    ErrorChain::release(err);
    if (!data || size <= 0)
        return makeImageError(err, "ImageLoader::LoadPNGArray", ImageErrorMemory, "Can't read NULL PNG data");
    if (size < 8 || size > INT_MAX || png_sig_cmp(data, 0, 8) != 0)
        return makeImageErrorFromCode(err, ImageErrorFormat);
    PBufStream stream;
    stream.SetBuffer(const_cast<uint8_t*>(data + 8), int(size - 8));
    return makeImageErrorFromCode(err, decodePng(&stream, size_t(size - 8), &buffer));
}
