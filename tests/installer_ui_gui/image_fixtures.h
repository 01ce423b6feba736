// Small PNG and JPEG files made in memory for the decoder tests, so that the
// expected pixels are known exactly and nothing is read from disk.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace image_fixtures {

// Encodes small pictures into byte vectors with libpng and libjpeg, so that tests can decode them
// again or damage them at known places. A PNG is described by a layout whose rows must already be
// packed for its colour type and bit depth, and makePng turns that into a complete file; a JPEG is
// made straight from interleaved samples. To patch or cut a PNG, a test asks chunkData where a
// chunk's data begins.
struct PngLayout {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    // Rows as libpng wants them (packed, big-endian 16-bit samples).
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency;  // tRNS for palette images
    bool interlaced = false;
};

inline void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    // libpng calls this repeatedly with pieces of the file; the io pointer is the output vector
    // given to png_set_write_fn.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
inline void noFlush(png_structp) {}

inline std::vector<uint8_t> makePng(const PngLayout& pngLayout) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where the structures are freed and
    // the failure becomes an exception that fails the test.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write failed");
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    // The header fields come first, then palette and transparency; all must be set before
    // png_write_info writes them out.
    png_set_IHDR(png, info, png_uint_32(pngLayout.width), png_uint_32(pngLayout.height), pngLayout.bitDepth, pngLayout.colourType,
                 pngLayout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!pngLayout.palette.empty()) png_set_PLTE(png, info, pngLayout.palette.data(), int(pngLayout.palette.size()));
    if (!pngLayout.transparency.empty())
        png_set_tRNS(png, info, pngLayout.transparency.data(), int(pngLayout.transparency.size()), nullptr);
    std::vector<png_bytep> rows;
    // png_write_image reads one pointer for each of the height rows, so the layout needs at least
    // that many, each long enough: 3 grey pixels of 16 bits take 6 bytes. It also runs the
    // interlace passes itself.
    for (const auto& row : pngLayout.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG of `components` (1 grey, 3 RGB) samples per pixel, row by row.
inline std::vector<uint8_t> makeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                                     int quality = 100) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer of size 0 makes libjpeg allocate the output itself and leave it to the caller
    // to free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; they also reset the quality,
    // so that is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each jpeg_write_scanlines call advances next_scanline, which ends the loop. Row 2 of a
        // 16 pixel wide RGB picture starts at 2 * 48 = 96.
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[size_t(info.next_scanline) * size_t(width * components)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // libjpeg settles buffer and size when it finishes, so they are read only now, and copied
    // before the memory is freed.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Offset of the first byte of the named chunk's data, or 0.
inline size_t chunkData(const std::vector<uint8_t>& png, const char* type) {
    // The walk starts behind the 8 signature bytes. The first chunk's data begins at 16, so 0
    // can't be a real result.
    size_t at = 8;
    while (at + 8 <= png.size()) {
        const size_t length =
            size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::equal(type, type + 4, png.begin() + long(at) + 4)) return at + 8;
        // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum. IHDR with its 13
        // bytes starts at 8, so the next chunk starts at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return 0;
}

}  // namespace image_fixtures
