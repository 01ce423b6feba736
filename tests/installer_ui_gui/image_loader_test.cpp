// Decoding of PNG, JPEG and raw pixel data against known pixels, and the
// refusal of damaged data with the decoders' error codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>

#include "image_fixtures.h"
#include "installer/ui/gui/image_buffer.h"
#include "installer/ui/gui/image_loader.h"
#include "installer/ui/gui/image_scaling.h"

using namespace image_fixtures;

namespace {

// Checks the image decoders by encoding known pixels in memory, decoding them and comparing
// colours, alpha and error records. Most decoder tests go through decode, which runs the PNG or
// JPEG loader into a buffer and returns either the newest error or the finished image in one
// Decoded value. Further tests cover signature detection, error texts, the pixel buffer's rounding
// and ownership, and createImageFromData, which picks the decoder itself and also reads a raw
// pixel format. Refusals are tested with files cut short, altered or claiming giant sizes, and one
// test measures memory in a forked child.
struct Decoded {
    int code = 0;
    std::string text;
    std::string origin;
    wxImage image;
};

Decoded decode(const std::vector<uint8_t>& bytes, bool png) {
    Decoded d;
    wxImageBuffer buffer;
    ErrorChain err;
    // An empty vector is passed as a null pointer, so that the loaders' answer to missing data can
    // be tested as well.
    if (png)
        ImageLoader::LoadPNGArray(err, bytes.empty() ? nullptr : bytes.data(), int64_t(bytes.size()), buffer);
    else
        ImageLoader::LoadJPGArray(err, bytes.empty() ? nullptr : bytes.data(), int64_t(bytes.size()), buffer);
    if (err) {
        d.code = err.code();
        d.text = err.newest()->text;
        // Records made from a plain code have a null origin, which must not be used to build a
        // std::string.
        d.origin = err.newest()->origin ? err.newest()->origin : "";
    } else {
        // Only reached without an error, so a failed decode leaves the image empty.
        buffer.toImage(d.image);
    }
    return d;
}

uint32_t rgbAt(const wxImage& image, int x, int y) {
    return uint32_t(image.GetRed(x, y)) << 16 | uint32_t(image.GetGreen(x, y)) << 8 | image.GetBlue(x, y);
}

// A 2 x 2 RGB picture and the same with alpha.
const uint32_t kColours[4] = {0xFF0000, 0x00FF80, 0x102030, 0xFFFFFF};
// Covers opaque, fully transparent and two values between. The pixel with alpha 0 keeps its
// colour, so a decoder that drops the colour of invisible pixels would be noticed.
const uint8_t kAlphas[4] = {255, 0, 128, 7};

PngLayout rgbPng(bool withAlpha) {
    PngLayout pngLayout;
    pngLayout.width = 2;
    pngLayout.height = 2;
    pngLayout.colourType = withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < 2; ++y) {
        const size_t channels = withAlpha ? 4 : 3;
        std::vector<uint8_t> row(2 * channels);
        for (int x = 0; x < 2; ++x) {
            // The colours are listed row by row: index 2 is the left pixel of the lower row.
            const uint32_t c = kColours[y * 2 + x];
            uint8_t* p = &row[size_t(x) * channels];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
            if (withAlpha) p[3] = kAlphas[y * 2 + x];
        }
        pngLayout.rows.push_back(row);
    }
    return pngLayout;
}

}  // namespace

TEST(ImageFormat, DetectedBySignature) {
    const uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_EQ(detectImageFormat(nullptr, 0), ImageFormatNone);
    EXPECT_EQ(detectImageFormat(png, sizeof png), ImageFormatPng);
    EXPECT_EQ(detectImageFormat(jpeg, sizeof jpeg), ImageFormatJpeg);
    EXPECT_EQ(detectImageFormat(gif, sizeof gif), ImageFormatOther);
    // Too short for the signature: never read past the data.
    EXPECT_EQ(detectImageFormat(png, 3), ImageFormatOther);
    EXPECT_EQ(detectImageFormat(jpeg, 1), ImageFormatOther);
}

TEST(ImageErrors, TextsAndRecords) {
    const char* texts[] = {"no error",
                           "cannot open file",
                           "error reading file",
                           "error in file format",
                           "cannot allocate memory",
                           "format is not supported",
                           "internal error",
                           "error writing file"};
    for (int code = 0; code < 8; ++code) EXPECT_STREQ(imageErrorText(code), texts[code]) << code;
    EXPECT_STREQ(imageErrorText(8), "unknown error");
    EXPECT_STREQ(imageErrorText(-1), "unknown error");

    ErrorChain err;
    // Code 0 means success and must add no record; otherwise the chain would test as an error.
    makeImageErrorFromCode(err, 0);
    EXPECT_TRUE(err.isNull());
    makeImageErrorFromCode(err, 5);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.newest()->origin, nullptr);
    EXPECT_EQ(err.code(), 5);
    EXPECT_STREQ(err.newest()->text, "format is not supported");
}

TEST(ImageBuffer, FloatPixelsAndHandOver) {
    wxImageBuffer buffer;
    buffer.setSize(2, 1);
    ASSERT_TRUE(buffer.allocate(true));
    // The expected bytes fit value * 256, cut to an integer and held within 0 to 255: 0.5 gives
    // 128, 0.25 gives 64, 0.999 gives 255, while 1.0 and 2.0 stop at 255 and -1.0 at 0.
    buffer.setPixelFloat(0, 0, 1.0f, 0.5f, 0.0f, 2.0f);
    buffer.setPixelFloat(1, 0, -1.0f, 0.25f, 0.999f, 0.5f);
    EXPECT_EQ(buffer.rgb()[0], 255);
    EXPECT_EQ(buffer.rgb()[1], 128);
    EXPECT_EQ(buffer.rgb()[2], 0);
    EXPECT_EQ(buffer.alpha()[0], 255);
    EXPECT_EQ(buffer.rgb()[3], 0);
    EXPECT_EQ(buffer.rgb()[4], 64);
    EXPECT_EQ(buffer.rgb()[5], 255);
    EXPECT_EQ(buffer.alpha()[1], 128);

    wxImage first, second;
    buffer.toImage(first);
    // The first call took the pixel planes with it, so the second finds nothing to hand over and
    // its image stays invalid.
    buffer.toImage(second);
    ASSERT_TRUE(first.IsOk());
    EXPECT_TRUE(first.HasAlpha());
    EXPECT_FALSE(second.IsOk());
    // The planes are the image's now: freeing the buffer leaves them (ASan
    // would see a double free otherwise).
    buffer.freeData();
    EXPECT_EQ(first.GetRed(0, 0), 255);
}

TEST(ImageBuffer, RefusesEmptyAndGiantSizes) {
    wxImageBuffer buffer;
    // The last two sizes have positive sides but too many pixels for a 32-bit int: 65536 * 65536
    // is 2^32, which would wrap to 0, and 46341 * 46341 is 2147488281, just above the limit of
    // 2147483647.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {1 << 16, 1 << 16}, {46341, 46341}}) {
        buffer.setSize(w, h);
        EXPECT_FALSE(buffer.allocate(false)) << w << "x" << h;
        EXPECT_EQ(buffer.rgb(), nullptr);
    }
}

TEST(PngLoader, RgbWithoutAlpha) {
    const Decoded d = decode(makePng(rgbPng(false)), true);
    ASSERT_EQ(d.code, 0) << d.text;
    ASSERT_EQ(d.image.GetWidth(), 2);
    ASSERT_EQ(d.image.GetHeight(), 2);
    EXPECT_FALSE(d.image.HasAlpha());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rgbAt(d.image, i % 2, i / 2), kColours[i]) << i;
}

TEST(PngLoader, RgbWithAlpha) {
    // Interlacing spreads even this small picture over several Adam7 passes: the top left pixel
    // comes in the first, its right neighbour in the sixth and the lower row in the seventh.
    // Reading a single pass would lose three of the four pixels.
    for (bool interlaced : {false, true}) {
        PngLayout pngLayout = rgbPng(true);
        pngLayout.interlaced = interlaced;
        const Decoded d = decode(makePng(pngLayout), true);
        ASSERT_EQ(d.code, 0) << d.text;
        ASSERT_TRUE(d.image.HasAlpha());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rgbAt(d.image, i % 2, i / 2), kColours[i]) << i;
            EXPECT_EQ(d.image.GetAlpha(i % 2, i / 2), kAlphas[i]) << i;
        }
    }
}

TEST(PngLoader, SixteenBitSamplesScaleToBytes) {
    PngLayout grey;
    grey.width = 3;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 16;
    // Three grey samples of two bytes, high byte first: 0x8000, 0xFFFF and 0. Full white must stop
    // at 255 and not wrap to 0.
    grey.rows = {{0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00}};
    Decoded d = decode(makePng(grey), true);
    ASSERT_EQ(d.code, 0) << d.text;
    EXPECT_FALSE(d.image.HasAlpha());
    EXPECT_EQ(rgbAt(d.image, 0, 0), 0x808080u);  // 32768 / 65535 * 256 = 128.0019
    EXPECT_EQ(rgbAt(d.image, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(d.image, 2, 0), 0u);

    PngLayout rgba;
    rgba.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.bitDepth = 16;
    // One pixel with red 0xFFFF, green 0x4000, blue 0 and alpha 0x8000; green becomes 16384 /
    // 65535 * 256, cut to 64, which is 0x40.
    rgba.rows = {{0xFF, 0xFF, 0x40, 0x00, 0x00, 0x00, 0x80, 0x00}};
    d = decode(makePng(rgba), true);
    ASSERT_EQ(d.code, 0) << d.text;
    ASSERT_TRUE(d.image.HasAlpha());
    EXPECT_EQ(rgbAt(d.image, 0, 0), 0xFF4000u);
    EXPECT_EQ(d.image.GetAlpha(0, 0), 128);
}

TEST(PngLoader, PaletteAndSmallGreyExpand) {
    PngLayout palette;
    palette.width = 4;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 2;
    palette.palette = {{255, 0, 0}, {0, 0, 255}, {1, 2, 3}};
    // Only two of the three palette entries have a transparency value, which is enough to give the
    // whole image an alpha plane.
    palette.transparency = {0, 200};
    palette.rows = {{0b00011000}};  // indexes 0, 1, 2, 0
    Decoded d = decode(makePng(palette), true);
    ASSERT_EQ(d.code, 0) << d.text;
    ASSERT_TRUE(d.image.HasAlpha());
    EXPECT_EQ(rgbAt(d.image, 0, 0), 0xFF0000u);
    EXPECT_EQ(d.image.GetAlpha(0, 0), 0);
    EXPECT_EQ(rgbAt(d.image, 1, 0), 0x0000FFu);
    EXPECT_EQ(d.image.GetAlpha(1, 0), 200);
    EXPECT_EQ(rgbAt(d.image, 2, 0), 0x010203u);
    EXPECT_EQ(d.image.GetAlpha(2, 0), 255);  // beyond the tRNS entries: opaque

    PngLayout bits;
    bits.width = 3;
    bits.colourType = PNG_COLOR_TYPE_GRAY;
    bits.bitDepth = 1;
    // One bit per pixel from the highest bit down: 1, 0, 1. A set bit must expand to 255, not to
    // the value 1.
    bits.rows = {{0b10100000}};
    d = decode(makePng(bits), true);
    ASSERT_EQ(d.code, 0) << d.text;
    EXPECT_EQ(rgbAt(d.image, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(d.image, 1, 0), 0u);
    EXPECT_EQ(rgbAt(d.image, 2, 0), 0xFFFFFFu);
}

// The file itself is well formed, one pixel of grey 10 and alpha 20, so the refusal is code 5 for
// the format and not code 3 for damage.
TEST(PngLoader, GreyWithAlphaIsNotSupported) {
    PngLayout pngLayout;
    pngLayout.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    pngLayout.rows = {{10, 20}};
    const Decoded d = decode(makePng(pngLayout), true);
    EXPECT_EQ(d.code, 5);
    EXPECT_EQ(d.text, "format is not supported");
}

TEST(PngLoader, DamagedDataIsRefused) {
    const std::vector<uint8_t> good = makePng(rgbPng(true));
    const size_t idat = chunkData(good, "IDAT");
    ASSERT_GT(idat, 0u);
    std::vector<uint8_t> badCrc = good;
    // Changes the first byte of the image data and leaves the stored checksum as it was, so the
    // two no longer agree.
    badCrc[idat] ^= 0x55;
    std::vector<uint8_t> badSignature = good;
    badSignature[5] = 'x';
    // The cuts end at different depths: 3 bytes into the image data, after 20 bytes, which is
    // inside the header chunk just behind the width, exactly behind the signature, and within it.
    // All of them must give the same code 3.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut in the image data", std::vector<uint8_t>(good.begin(), good.begin() + long(idat) + 3)},
        {"cut after the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"only the signature", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"shorter than the signature", std::vector<uint8_t>(good.begin(), good.begin() + 5)},
        {"image data checksum", badCrc},
        {"signature", badSignature},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.bytes, true);
        EXPECT_EQ(d.code, 3) << c.name;
        EXPECT_EQ(d.text, "error in file format") << c.name;
    }
    // Missing data is told apart from damaged data: code 4, with a text and an origin of the
    // loader's own instead of the general text for that code.
    const Decoded none = decode({}, true);
    EXPECT_EQ(none.code, 4);
    EXPECT_EQ(none.origin, "ImageLoader::LoadPNGArray");
    EXPECT_EQ(none.text, "Can't read NULL PNG data");
}

TEST(PngLoader, GiantHeaderIsRefusedBeforeAllocating) {
    std::vector<uint8_t> png = makePng(rgbPng(false));
    const size_t ihdr = chunkData(png, "IHDR");
    ASSERT_GT(ihdr, 0u);
    const uint8_t side[4] = {0x00, 0x01, 0x86, 0xA0};  // 100000
    // Width and height are the first two header fields, 4 bytes each with the high byte first.
    std::memcpy(&png[ihdr], side, 4);
    std::memcpy(&png[ihdr + 4], side, 4);
    // The checksum covers the 4 type bytes and the 13 data bytes, but not the length. It must be
    // renewed, or the file would be refused for the checksum and the size would never be looked
    // at.
    const uLong crc = crc32(0, &png[ihdr - 4], 4 + 13);
    for (int i = 0; i < 4; ++i) png[ihdr + 13 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    const Decoded d = decode(png, true);
    EXPECT_EQ(d.code, 4);
    EXPECT_EQ(d.text, "cannot allocate memory");
}

// A kB figure of /proc/self/status ("VmRSS", "VmHWM").
long statusKiB(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Comparing with the colon included keeps a name from matching a longer one that begins
        // alike. stol skips the blanks before the number and stops at the unit behind it.
        if (line.compare(0, name.size() + 1, name + ":") == 0) return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

// How much the process's peak memory grew while the PNG was decoded, in
// KiB, measured in a child process (its peak starts at the fork); -1 when
// the child did not report.
long peakGrowthDecoding(const std::vector<uint8_t>& png, int* code) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const long before = statusKiB("VmRSS");
        const Decoded d = decode(png, true);
        const long report[2] = {statusKiB("VmHWM") - before, d.code};
        // _exit leaves without running the exit handlers or flushing the output buffers copied
        // from the parent, so the child can't repeat test output.
        _exit(write(channel[1], report, sizeof report) == ssize_t(sizeof report) ? 0 : 1);
    }
    // The parent must close its writing end, or the read below would wait forever if the child
    // died without reporting.
    close(channel[1]);
    long report[2] = {-1, -1};
    // If fork failed, child is -1, nothing is read and the result is -1, as it is when the report
    // is cut short.
    const bool read = child > 0 && ::read(channel[0], report, sizeof report) == ssize_t(sizeof report);
    close(channel[0]);
    int status = 0;
    // Collects the ended child, so that it does not stay behind as a zombie.
    if (child > 0) waitpid(child, &status, 0);
    *code = int(report[1]);
    return read ? report[0] : -1;
}

// A chunk's length is a claim: a text chunk of 102 bytes' worth that says
// it holds 1.5 GB is refused without the decoder allocating (and zeroing)
// what it claims, before and after the image data. The decoder's peak stays
// a small fraction of the claim (the sanitizers' own share included).
TEST(PngLoader, AChunksClaimedLengthIsNotAllocated) {
    const std::vector<uint8_t> good = makePng(rgbPng(false));
    const size_t ihdr = chunkData(good, "IHDR");
    const size_t iend = chunkData(good, "IEND");
    ASSERT_GT(ihdr, 0u);
    ASSERT_GT(iend, 0u);
    // Takes the file by value, so the chunk is appended to a copy of the part passed in and the
    // good file stays whole for the next case.
    const auto claiming = [](std::vector<uint8_t> png) {
        const uint8_t header[8] = {0x59, 0x68, 0x2F, 0x00, 't', 'E', 'X', 't'};  // 1,500,000,000
        png.insert(png.end(), header, header + 8);
        // The length is given because the text holds a zero byte, which ends the keyword and would
        // otherwise end the string. The 40 bytes include the literal's own terminator.
        const std::string text("Comment\0a text chunk that claims 1.5 GB", 40);
        png.insert(png.end(), text.begin(), text.end());
        return png;
    };
    // The header chunk ends 17 bytes behind the start of its data, 13 of data and 4 of checksum;
    // the end chunk begins 8 bytes before its data. Both cuts therefore fall on a chunk border,
    // and the false length is the first thing wrong with the file.
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
    } cases[] = {
        {"after the header", claiming(std::vector<uint8_t>(good.begin(), good.begin() + long(ihdr) + 17))},
        {"after the image data", claiming(std::vector<uint8_t>(good.begin(), good.begin() + long(iend) - 8))},
    };
    for (const Case& c : cases) {
        int code = 0;
        const long growth = peakGrowthDecoding(c.png, &code);
        // Without this check a growth of -1 from a failed measurement would pass the upper limit
        // below.
        ASSERT_GE(growth, 0) << c.name << ": the decoding child did not report";
        // The limit is 64 MiB, under a twentieth of the claimed 1.5 GB, so allocating the claim
        // and touching it would clearly exceed it.
        EXPECT_LT(growth, 64 * 1024) << c.name << ": the peak grew by " << growth << " KiB";
        EXPECT_EQ(code, 3) << c.name;
    }
}

TEST(JpegLoader, RgbAndGreyPixels) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {200, 40, 90});
    Decoded d = decode(makeJpeg(16, 16, 3, rgb), false);
    ASSERT_EQ(d.code, 0) << d.text;
    ASSERT_EQ(d.image.GetWidth(), 16);
    EXPECT_FALSE(d.image.HasAlpha());
    // JPEG is lossy, so the colours are compared with a tolerance. Steps of 5 visit 0, 5, 10 and
    // 15 and so look into each of the four 8 x 8 blocks.
    for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 16; x += 5) {
            EXPECT_NEAR(d.image.GetRed(x, y), 200, 3);
            EXPECT_NEAR(d.image.GetGreen(x, y), 40, 3);
            EXPECT_NEAR(d.image.GetBlue(x, y), 90, 3);
        }

    std::vector<uint8_t> grey(8 * 8);
    // The left half is black and the right half white. The hard edge costs more accuracy than a
    // flat colour, so only the outer columns are checked, with a wider tolerance.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) grey[size_t(y * 8 + x)] = x < 4 ? 0 : 255;
    d = decode(makeJpeg(8, 8, 1, grey), false);
    ASSERT_EQ(d.code, 0) << d.text;
    EXPECT_NEAR(d.image.GetRed(0, 3), 0, 8);
    EXPECT_NEAR(d.image.GetRed(7, 3), 255, 8);
    // Grey data must be spread to all channels alike, hence an exact comparison even though the
    // value itself may be slightly off.
    EXPECT_EQ(d.image.GetRed(7, 3), d.image.GetBlue(7, 3));
}

TEST(JpegLoader, DamagedDataIsRefused) {
    std::vector<uint8_t> rgb(32 * 32 * 3, 77);
    const std::vector<uint8_t> good = makeJpeg(32, 32, 3, rgb);
    std::vector<uint8_t> badMarker = good;
    badMarker[3] = 0xD9;  // an end marker right after the start: no picture
    // A frame header claiming 60000 x 60000 pixels is refused before the
    // decoder allocates anything for it.
    std::vector<uint8_t> giant = good;
    for (size_t i = 2; i + 9 < giant.size(); ++i) {
        // Looks for the baseline frame header, FF C0. Behind the marker come 2 bytes of length and
        // 1 of precision, so the height lies at i + 5 and the width at i + 7, high byte first:
        // 0xEA60 is 60000.
        if (giant[i] == 0xFF && giant[i + 1] == 0xC0) {
            giant[i + 5] = giant[i + 7] = 0xEA;
            giant[i + 6] = giant[i + 8] = 0x60;
            break;
        }
    }
    // Makes sure the frame header was found; otherwise the giant case would test an unchanged
    // file.
    ASSERT_NE(giant, good);
    // Even the file that lacks only its last two bytes is refused, although its picture data is
    // complete. The giant size gives code 3 here, while the giant PNG gives code 4.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
        {"cut after the start marker", std::vector<uint8_t>(good.begin(), good.begin() + 2)},
        {"no end marker", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"no picture", badMarker},
        {"giant size", giant},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.bytes, false);
        EXPECT_EQ(d.code, 3) << c.name;
        EXPECT_EQ(d.text, "error in file format") << c.name;
    }
    const Decoded none = decode({}, false);
    EXPECT_EQ(none.code, 4);
    EXPECT_EQ(none.origin, "ImageLoader::LoadJPGArray");
    EXPECT_EQ(none.text, "Can't read NULL JPEG data");
}

TEST(CreateImageFromData, PicksTheDecoder) {
    const std::vector<uint8_t> png = makePng(rgbPng(false));
    wxImage image = createImageFromData(png.data(), int64_t(png.size()));
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(rgbAt(image, 1, 0), kColours[1]);

    std::vector<uint8_t> rgb(8 * 8 * 3, 128);
    const std::vector<uint8_t> jpeg = makeJpeg(8, 8, 3, rgb);
    image = createImageFromData(jpeg.data(), int64_t(jpeg.size()));
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetWidth(), 8);

    // A damaged file gives an empty image, not a half-decoded one.
    image = createImageFromData(png.data(), int64_t(png.size() - 20));
    EXPECT_FALSE(image.IsOk());
    EXPECT_FALSE(createImageFromData(nullptr, 10).IsOk());
    EXPECT_FALSE(createImageFromData(png.data(), 0).IsOk());
}

TEST(CreateImageFromData, RawPixelFormat) {
    // Appends a number with the low byte first, the byte order of the raw format.
    auto word = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    std::vector<uint8_t> raw;
    word(raw, 2);
    word(raw, 2);
    // After width and height comes one word per pixel, row by row, with alpha in the top byte:
    // 0xFF112233 is alpha 0xFF and colour 0x112233. The second pixel has alpha 0 and must keep its
    // colour.
    for (uint32_t p : {0xFF112233u, 0x00445566u, 0x80778899u, 0x01AABBCCu}) word(raw, p);
    wxImage image = createImageFromData(raw.data(), int64_t(raw.size()));
    ASSERT_TRUE(image.IsOk());
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(rgbAt(image, 0, 0), 0x112233u);
    EXPECT_EQ(image.GetAlpha(0, 0), 0xFF);
    EXPECT_EQ(rgbAt(image, 1, 0), 0x445566u);
    EXPECT_EQ(image.GetAlpha(1, 0), 0x00);
    EXPECT_EQ(rgbAt(image, 0, 1), 0x778899u);
    EXPECT_EQ(image.GetAlpha(1, 1), 0x01);

    std::vector<uint8_t> wide;
    word(wide, 6400);
    word(wide, 1);
    // The data holds all 6400 * 4 = 25600 bytes of pixels the header asks for, so the refusal is
    // not about missing pixels.
    wide.resize(8 + 6400 * 4 + 16);
    EXPECT_FALSE(createImageFromData(wide.data(), int64_t(wide.size())).IsOk());
    // The 2 x 2 picture needs 8 + 16 = 24 bytes; with 23 it is refused whole.
    EXPECT_FALSE(createImageFromData(raw.data(), int64_t(raw.size() - 1)).IsOk());
    std::vector<uint8_t> empty;
    word(empty, 0);
    word(empty, 5);
    EXPECT_FALSE(createImageFromData(empty.data(), int64_t(empty.size())).IsOk());
    // Seven bytes can't hold the two numbers of the header.
    EXPECT_FALSE(createImageFromData(raw.data(), 7).IsOk());
}
