// Error records of the image decoders.
#include <cstdarg>

#include "installer/ui/gui/image_loader.h"

const char* imageErrorText(int code) {
    switch (code) {
    case ImageErrorNone: return "no error";
    case ImageErrorOpen: return "cannot open file";
    case ImageErrorRead: return "error reading file";
    case ImageErrorFormat: return "error in file format";
    case ImageErrorMemory: return "cannot allocate memory";
    case ImageErrorUnsupported: return "format is not supported";
    case ImageErrorInternal: return "internal error";
    case ImageErrorWrite: return "error writing file";
    default: return "unknown error";
    }
}

// For no error the chain is returned as it came, not emptied; LoadJPGArray releases it beforehand.
ErrorChain& makeImageErrorFromCode(ErrorChain& err, int code) {
    if (code == ImageErrorNone) return err;
    return pushError(err, nullptr, code, "%s", imageErrorText(code));
}

// The text is formatted here first and passed on through "%s", so a percent sign in it is not read
// as a format again.
ErrorChain& makeImageError(ErrorChain& err, const char* origin, int code, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    formatBoundedV(text, int(sizeof text), format, args);
    va_end(args);
    return pushError(err, origin, code, "%s", text);
}

// Each size test stands before the byte reads it covers, so short data is never read past its end:
// three bytes of a PNG signature give ImageFormatOther.
int detectImageFormat(const uint8_t* data, int64_t size) {
    if (!data) return ImageFormatNone;
    if (size >= 4 && data[0] == 0x89 && data[1] == 0x50 && data[2] == 0x4E && data[3] == 0x47) return ImageFormatPng;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return ImageFormatJpeg;
    return ImageFormatOther;
}
