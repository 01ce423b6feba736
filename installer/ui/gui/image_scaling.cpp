/*
 * Turns raw bytes into a toolkit image, works out its size on screen, shrinks it with a two-pass
 * averaging filter, and edits pixels in place. Bytes go through a decoder chosen by their detected
 * format into a buffer, and from there into a wxImage. Scaling first settles a target size; a
 * shrink then runs the line filter over the rows and after that over the columns of the result.
 * The filter and its normalisation tables place samples with the same function, so a change to
 * that placement must reach both. Tables belong to the cache they were asked from and are not to
 * be freed by the caller.
 */
#include "installer/ui/gui/image_scaling.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "installer/ui/gui/image_buffer.h"
#include "installer/ui/gui/image_loader.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// Sides of the raw pixel format stay below this.
constexpr uint32_t kRawSideLimit = 6400;

// Assembles the word byte by byte, lowest byte first, so the result depends neither on the
// machine's byte order nor on the alignment of p.
uint32_t readWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Layout: width word, height word, then one word per pixel, row by row. On refused input the
// buffer is left as it came, so the caller must pass an empty one.
void decodeRaw(const uint8_t* bytes, int64_t count, wxImageBuffer& buffer) {
    if (count < 8) return;
    const uint32_t w = readWord(bytes);
    const uint32_t h = readWord(bytes + 4);
    if (w >= kRawSideLimit || h >= kRawSideLimit) return;
    // The 2 stands for the two header words: a 2 x 3 picture needs (6 + 2) * 4 = 32 bytes. The
    // product is taken in 64 bits, and extra bytes at the end are ignored.
    if (count < (int64_t(w) * h + 2) * 4) return;
    buffer.setSize(int(w), int(h));
    if (!buffer.allocate(true)) {
        buffer.setSize(0, 0);
        return;
    }
    const uint8_t* p = bytes + 8;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x, p += 4) buffer.setPixel(int(x), int(y), readWord(p));
}

// Where source sample i lands: position i * (m - 1) / (n - 1), split into
// the destination sample k below it and the weights (1 - f) for k and f for
// k + 1. The position is kept as an exact fraction, so the last source sample
// lands exactly on the last destination sample and mirrored samples get
// mirrored weights; a single source sample lands on the first.
struct Splat {
    int k;
    float near;  // 1 - f
    float far;   // f
};

// With n = 5 and m = 3, sample 1 has the fraction 2/4, giving k = 0 and weights 0.5 and 0.5;
// sample 4 has 8/4, giving k = 2 and weights 1 and 0. For m = 1 the numerator is 0, so every
// sample lands whole on destination 0.
Splat splat(int i, int n, int m) {
    if (n <= 1) return Splat{0, 1.0f, 0.0f};
    const int64_t numerator = int64_t(i) * (m - 1);
    const int64_t denominator = n - 1;
    int64_t k = numerator / denominator;
    int64_t rest = numerator % denominator;
    if (k > m - 1) {
        k = m - 1;
        rest = 0;
    }
    return Splat{int(k), float(denominator - rest) / float(denominator), float(rest) / float(denominator)};
}

// Pixel edits below must not reach another image that shares the data.
void makeExclusive(wxImage& image) {
    // wxImage copies share their pixels by reference count, and writing through GetData() does not
    // separate them. A count of 1 needs no copy.
    if (image.GetRefData() && image.GetRefData()->GetRefCount() > 1) image = image.Copy();
}

}  // namespace

ResampleWeightCache::~ResampleWeightCache() {
    while (head) {
        // The link is read before its node is deleted. Table pointers handed out by
        // getResampleWeights end here too.
        ResampleWeights* next = head->next;
        delete[] head->table;
        delete head;
        head = next;
    }
}

int ResampleWeightCache::size() const noexcept {
    int n = 0;
    for (const ResampleWeights* w = head; w; w = w->next) ++n;
    return n;
}

ResampleWeightCache& processWeightCache() {
    static ResampleWeightCache cache;
    return cache;
}

wxImage createImageFromData(const uint8_t* bytes, int64_t count) {
    wxImageBuffer buffer;
    if (bytes && count > 0) {
        const int format = detectImageFormat(bytes, count);
        if (format == ImageFormatPng || format == ImageFormatJpeg) {
            ErrorChain err;
            if (format == ImageFormatPng)
                ImageLoader::LoadPNGArray(err, bytes, count, buffer);
            else
                ImageLoader::LoadJPGArray(err, bytes, count, buffer);
            // A decoder can fail after it has set the size, as the PNG one does when the pixel
            // allocation fails, so the size is reset along with the data before the buffer becomes
            // an image.
            if (err) {
                buffer.freeData();
                buffer.setSize(0, 0);
            }
        } else if (format == ImageFormatOther) {
            decodeRaw(bytes, count, buffer);
        }
    }
    wxImage image;
    buffer.toImage(image);
    return image;
}

wxImage createScaledImage(const wxImage& image, int boxWidth, int boxHeight) {
    if (!image.IsOk()) return wxImage();
    const int64_t w = image.GetWidth();
    const int64_t h = image.GetHeight();
    const double s = uiScale();
    // Each side is scaled, then limited by its own box side. At scale 1, a 400 x 200 image in a
    // box of 100 x 0 gets tw = 100 and th = 100 * 200 / 400 = 50.
    int64_t tw = int64_t(double(w) * s);
    if (boxWidth > 0 && tw >= boxWidth)
        tw = boxWidth;
    else if (boxWidth == 0 && boxHeight > 0 && h > 0)
        tw = int64_t(boxHeight) * w / h;
    int64_t th = int64_t(double(h) * s);
    if (boxHeight > 0 && th >= boxHeight)
        th = boxHeight;
    else if (boxHeight == 0 && boxWidth > 0 && w > 0)
        th = int64_t(boxWidth) * h / w;
    // One side being off by more than 2 is enough to resample. Integer division can bring a
    // derived side to 0: 1000 x 1 fitted to width 100 gives th = 100 * 1 / 1000 = 0, and the
    // result is an empty image.
    if (std::llabs(w - tw) > 2 || std::llabs(h - th) > 2) {
        // A target beyond what a picture may hold is no picture at all.
        if (tw <= 0 || th <= 0 || tw * th > kMaxImagePixels) return wxImage();
        return resampleImage(processWeightCache(), image, int(tw), int(th));
    }
    return image;
}

const float* getResampleWeights(ResampleWeightCache& cache, int n, int m) {
    if (n < 1 || m < 1) return nullptr;
    // A linear search by exact length pair. Entries are neither moved nor dropped while the cache
    // lives, so a returned table stays valid when later calls add more.
    for (ResampleWeights* w = cache.head; w; w = w->next)
        if (w->sourceLength == n && w->destinationLength == m) return w->table;
    auto* table = new (std::nothrow) float[size_t(m)]();
    auto* entry = table ? new (std::nothrow) ResampleWeights{n, m, table, nullptr} : nullptr;
    if (!entry) {
        delete[] table;
        return nullptr;
    }
    // Sums the weight reaching each destination sample, then stores the reciprocals. For n = 5, m
    // = 3 the sums are 1.5, 2 and 1.5, so the table holds 0.667, 0.5 and 0.667; for m = 1 it holds
    // 1/n, a plain mean.
    for (int i = 0; i < n; ++i) {
        const Splat at = splat(i, n, m);
        table[at.k] += at.near;
        if (at.k + 1 < m) table[at.k + 1] += at.far;
    }
    // Every destination sample of a shrink receives weight; one that did not
    // (a table asked for an enlargement) is left at 0 rather than infinity.
    for (int j = 0; j < m; ++j) table[j] = table[j] > 0.0f ? 1.0f / table[j] : 0.0f;
    entry->next = cache.head;
    cache.head = entry;
    return table;
}

// The destination is cleared before the source is read, so the two must not overlap. As norm
// undoes exactly the weight added here, a line of one constant value keeps that value, apart from
// float rounding.
void resampleLine(const WorkPixel* source, int n, WorkPixel* destination, int m, const float* norm) {
    for (int j = 0; j < m; ++j) destination[j] = WorkPixel{0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const Splat at = splat(i, n, m);
        const int k = at.k;
        const float g = at.near, f = at.far;
        const WorkPixel& s = source[i];
        destination[k].r += g * s.r;
        destination[k].g += g * s.g;
        destination[k].b += g * s.b;
        destination[k].a += g * s.a;
        // The last source sample has k = m - 1 and no right neighbour; without the test it would
        // write past the end, even though its weight f is 0.
        if (k + 1 < m) {
            destination[k + 1].r += f * s.r;
            destination[k + 1].g += f * s.g;
            destination[k + 1].b += f * s.b;
            destination[k + 1].a += f * s.a;
        }
    }
    for (int j = 0; j < m; ++j) {
        destination[j].r *= norm[j];
        destination[j].g *= norm[j];
        destination[j].b *= norm[j];
        destination[j].a *= norm[j];
    }
}

wxImage resampleImage(ResampleWeightCache& cache, const wxImage& image, int width, int height) {
    if (!image.IsOk() || width <= 0 || height <= 0) return wxImage();
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    if (w <= 0 || h <= 0) return wxImage();
    // A single side that grows sends the whole job to the toolkit. A side of equal length may take
    // the filter: with n = m each sample lands on its own index with weight 1.
    if (w < width || h < height) return image.Scale(width, height, wxIMAGE_QUALITY_HIGH);

    const float* normX = getResampleWeights(cache, w, width);
    const float* normY = getResampleWeights(cache, h, height);
    if (!normX || !normY) return wxImage();
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    constexpr float kUnit = 1.0f / 255.0f;

    // Horizontal pass: every row to `width` samples, kept as a width x h
    // block; then each column of it to `height` samples.
    std::vector<WorkPixel> rows, line, column, out;
    try {
        rows.resize(size_t(width) * size_t(h));
        line.resize(size_t(w));
        column.resize(size_t(h));
        out.resize(size_t(height));
    } catch (const std::bad_alloc&) {
        return wxImage();
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            line[size_t(x)] = WorkPixel{rgb[3 * i] * kUnit, rgb[3 * i + 1] * kUnit, rgb[3 * i + 2] * kUnit,
                                        alpha ? alpha[i] * kUnit : 1.0f};
        }
        resampleLine(line.data(), w, &rows[size_t(y) * size_t(width)], width, normX);
    }
    // Allocated with malloc because the wxImage below takes the blocks over and releases them with
    // free; new[] would not match.
    auto* outRgb = static_cast<unsigned char*>(std::malloc(size_t(width) * size_t(height) * 3));
    auto* outAlpha = alpha ? static_cast<unsigned char*>(std::malloc(size_t(width) * size_t(height))) : nullptr;
    if (!outRgb || (alpha && !outAlpha)) {
        std::free(outRgb);
        std::free(outAlpha);
        return wxImage();
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < h; ++y) column[size_t(y)] = rows[size_t(y) * size_t(width) + size_t(x)];
        resampleLine(column.data(), h, out.data(), height, normY);
        for (int y = 0; y < height; ++y) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            outRgb[3 * i] = unitToByte(out[size_t(y)].r);
            outRgb[3 * i + 1] = unitToByte(out[size_t(y)].g);
            outRgb[3 * i + 2] = unitToByte(out[size_t(y)].b);
            if (outAlpha) outAlpha[i] = unitToByte(out[size_t(y)].a);
        }
    }
    // The false arguments (static_data) hand ownership to the image, so neither block may be freed
    // here afterwards.
    wxImage result(width, height, outRgb, false);
    if (outAlpha) result.SetAlpha(outAlpha, false);
    return result;
}

void blendOntoColour(wxImage& image, const wxColour& colour) {
    if (!image.IsOk() || !image.HasAlpha()) return;
    // Must precede GetData() and GetAlpha(): a copy has its own blocks, and pointers fetched
    // earlier would still lead to the shared ones.
    makeExclusive(image);
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    const size_t pixels = size_t(image.GetWidth()) * size_t(image.GetHeight());
    const float cr = colour.Red(), cg = colour.Green(), cb = colour.Blue();
    for (size_t i = 0; i < pixels; ++i) {
        const float t = float(alpha[i]) / 255.0f;
        const float u = 1.0f - t;
        // The fraction is dropped, not rounded: 200 over 100 at alpha 128 gives 100.39 + 49.80 =
        // 150.19, stored as 150. Alpha 255 keeps the pixel exactly, so a second call changes
        // nothing.
        rgb[3 * i] = (unsigned char)int(float(rgb[3 * i]) * t + cr * u);
        rgb[3 * i + 1] = (unsigned char)int(float(rgb[3 * i + 1]) * t + cg * u);
        rgb[3 * i + 2] = (unsigned char)int(float(rgb[3 * i + 2]) * t + cb * u);
        alpha[i] = 255;
    }
}

void avoidMaskColour(wxImage& image) {
    if (!image.IsOk()) return;
    makeExclusive(image);
    unsigned char* rgb = image.GetData();
    const size_t pixels = size_t(image.GetWidth()) * size_t(image.GetHeight());
    for (size_t i = 0; i < pixels; ++i) {
        unsigned char* p = rgb + 3 * i;
        // All three channels must match: (240, 240, 239) stays as it is.
        if (p[0] == 240 && p[1] == 240 && p[2] == 240) p[0] = p[1] = p[2] = 241;
    }
}
