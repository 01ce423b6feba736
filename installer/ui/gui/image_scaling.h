// Turning package bytes into toolkit images, fitting them into boxes at the
// UI scale, and flattening transparent pictures onto a colour.
//
// Shrinking uses a filter of our own that lets every source pixel count
// (each split linearly between its two nearest destination pixels, each
// destination pixel the weighted mean of what reached it) rather than
// sampling, so thin lines and text in pictures survive; enlarging is left to
// the toolkit. The per-length normalisation tables are kept in a cache: the
// process-wide one lives until exit (pages are built again and again with
// the same sizes), and a caller may keep a cache of its own.
#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/image.h>

// One cached normalisation table per (source length, destination length).
struct ResampleWeights {
    int sourceLength;
    int destinationLength;
    float* table;  // destinationLength reciprocal weights
    ResampleWeights* next;
};

// A list of tables, newest first; frees them when it goes.
class ResampleWeightCache {
public:
    ResampleWeightCache() noexcept = default;
    ResampleWeightCache(const ResampleWeightCache&) = delete;
    ResampleWeightCache& operator=(const ResampleWeightCache&) = delete;
    ~ResampleWeightCache();
    ResampleWeights* head = nullptr;
    // Number of tables held.
    int size() const noexcept;
};

// The process-wide cache (main thread only; freed at exit).
ResampleWeightCache& processWeightCache();

// A working pixel: channels in 0..1.
struct WorkPixel {
    float r, g, b, a;
};

// Decodes PNG, JPEG or the raw pixel format; an empty image when nothing
// could be decoded.
wxImage createImageFromData(const uint8_t* bytes, int64_t count);

// The image at the UI scale, fitted into a box (0: derive that side from
// the other; negative: leave it); the image itself, shared, when the size
// would change by at most 2 pixels both ways.
wxImage createScaledImage(const wxImage& image, int boxWidth, int boxHeight);

// The image at exactly width x height: shrunk with the averaging filter
// when it is at least as large both ways, else scaled by the toolkit. A
// target side of 0 or less gives an empty image.
wxImage resampleImage(ResampleWeightCache& cache, const wxImage& image, int width, int height);

// Spreads n source samples over m destination samples and normalises with
// `norm` (from getResampleWeights for n, m). n >= 1, m >= 1.
void resampleLine(const WorkPixel* source, int n, WorkPixel* destination, int m, const float* norm);

// The normalisation table for (n, m), made on first use; null when memory
// is short or a length is below 1.
const float* getResampleWeights(ResampleWeightCache& cache, int n, int m);

// Flattens an image with alpha onto `colour` and makes it opaque; an image
// without alpha is left alone.
void blendOntoColour(wxImage& image, const wxColour& colour);

// Turns the exact grey (240, 240, 240) into (241, 241, 241).
void avoidMaskColour(wxImage& image);
