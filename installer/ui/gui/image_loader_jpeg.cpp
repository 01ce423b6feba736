// JPEG decoding with libjpeg, from a byte array.
//
// libjpeg ends on a fatal error by calling error_exit, which here destroys
// the decompressor and jumps back into the loader; the decoding therefore
// runs in a frame that holds nothing with a destructor. The source manager
// never hands libjpeg more than the array: a request for bytes past its end
// is a fatal error, so a cut-off file is refused instead of being padded.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "installer/ui/gui/image_buffer.h"
#include "installer/ui/gui/image_loader.h"

namespace {

struct JpegErrorManager {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void errorExit(j_common_ptr info) {
    auto* self = reinterpret_cast<JpegErrorManager*>(info->err);
    jpeg_destroy(info);
    longjmp(self->jump, 1);
}

// Warnings of damaged but readable files are not printed on the installer's
// console.
void silentMessage(j_common_ptr) {}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info) {
    ERREXIT(info, JERR_INPUT_EMPTY);
    return FALSE;
}

void skipInputData(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    if (size_t(count) > source->bytes_in_buffer) ERREXIT(info, JERR_INPUT_EMPTY);
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

// Returns an image error code. libjpeg may jump out of every call below.
int decodeJpeg(const uint8_t* data, size_t size, wxImageBuffer* buffer) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    jpeg_source_mgr source;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = errorExit;
    errors.manager.output_message = silentMessage;
    if (setjmp(errors.jump)) return ImageErrorFormat;  // the decompressor is destroyed already

    jpeg_create_decompress(&info);
    source.next_input_byte = data;
    source.bytes_in_buffer = size;
    source.init_source = initSource;
    source.fill_input_buffer = fillInputBuffer;
    source.skip_input_data = skipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = termSource;
    info.src = &source;

    jpeg_read_header(&info, TRUE);
    // Refused before the decompressor allocates for a giant picture.
    if (info.image_width == 0 || info.image_height == 0 ||
        uint64_t(info.image_width) * info.image_height > uint64_t(kMaxImagePixels)) {
        jpeg_destroy_decompress(&info);
        return ImageErrorFormat;
    }
    jpeg_start_decompress(&info);

    const int components = info.output_components;
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    buffer->setSize(width, height);
    if ((components != 1 && components != 3 && components != 4) || !buffer->allocate(components == 4)) {
        jpeg_destroy_decompress(&info);
        return ImageErrorFormat;
    }
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               JDIMENSION(components * width), 1);
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, row, 1);
        const int y = int(info.output_scanline) - 1;
        const JSAMPLE* p = row[0];
        for (int x = 0; x < width; ++x, p += components) {
            uint32_t colour;
            if (components == 4)
                colour = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            else if (components == 3)
                colour = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            else
                colour = 0xFF000000u | uint32_t(p[0]) * 0x010101u;
            buffer->setPixel(x, y, colour);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return ImageErrorNone;
}

}  // namespace

ErrorChain& ImageLoader::LoadJPGArray(ErrorChain& err, const uint8_t* data, int64_t size, wxImageBuffer& buffer) {
    ErrorChain::release(err);
    if (!data || size <= 0)
        return makeImageError(err, "ImageLoader::LoadJPGArray", ImageErrorMemory, "Can't read NULL JPEG data");
    return makeImageErrorFromCode(err, decodeJpeg(data, size_t(size), &buffer));
}
