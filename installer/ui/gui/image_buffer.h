// A plain pixel store that the image decoders fill and then hand to a
// wxImage without copying.
//
// The decoders write one pixel at a time and know nothing of the toolkit;
// the store keeps red, green and blue in one malloc'ed plane and alpha (when
// the picture has it) in another, the layout wxImage takes over and later
// releases with free. Once handed over the planes belong to the image and
// the store forgets them.
#pragma once

#include <cstdint>

class wxImage;

// Pictures larger than this many pixels are refused before anything is
// allocated: the planes are indexed with 32-bit ints (as wxImage does), and
// a header that claims a giant size must not make the installer allocate
// gigabytes.
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 25;

class wxImageBuffer {
public:
    wxImageBuffer() noexcept = default;
    wxImageBuffer(const wxImageBuffer&) = delete;
    wxImageBuffer& operator=(const wxImageBuffer&) = delete;

    virtual ~wxImageBuffer();
    virtual void setSize(int width, int height);
    // Allocates the planes for the size set; false (and no planes) for an
    // empty or too large size or when memory is short.
    virtual bool allocate(bool withAlpha);
    // Frees planes that were not handed over.
    virtual void freeData();
    // colour: 0xAARRGGBB. x and y must lie inside the picture.
    virtual void setPixel(int x, int y, uint32_t colour);
    // Channels in 0..1; each becomes floor(min(max(v * 256, 0), 255)).
    virtual void setPixelFloat(int x, int y, float red, float green, float blue, float alpha);

    // Hands the planes to `image` (which frees them); an empty image when
    // they were handed over already or there are none.
    void toImage(wxImage& image);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    const uint8_t* rgb() const noexcept { return rgb_; }
    const uint8_t* alpha() const noexcept { return alpha_; }
    bool handedOver() const noexcept { return handedOver_; }

private:
    int width_ = 0;
    int height_ = 0;
    uint8_t* rgb_ = nullptr;
    uint8_t* alpha_ = nullptr;
    bool handedOver_ = false;
};

// A channel in 0..1 as a byte: floor(min(max(v * 256, 0), 255)).
uint8_t unitToByte(float value) noexcept;
