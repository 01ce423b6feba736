/*
 * Holds a picture as separate colour and alpha planes from malloc, to be filled pixel by pixel and
 * passed to a wxImage. The order is setSize, allocate, setPixel, toImage; handedOver_ records who
 * must free the planes.
 */
#include "installer/ui/gui/image_buffer.h"

#include <cmath>
#include <cstdlib>

#include <wx/image.h>

wxImageBuffer::~wxImageBuffer() { freeData(); }

void wxImageBuffer::setSize(int width, int height) {
    width_ = width;
    height_ = height;
}

bool wxImageBuffer::allocate(bool withAlpha) {
    if (width_ <= 0 || height_ <= 0) return false;
    // Multiplied in 64 bits, since the product of two large ints would overflow before the limit
    // is tested.
    if (int64_t(width_) * height_ > kMaxImagePixels) return false;
    // Planes already handed over belong to an image, so they are only forgotten here, not freed.
    if (!handedOver_ && (rgb_ || alpha_)) freeData();
    handedOver_ = false;
    rgb_ = nullptr;
    alpha_ = nullptr;
    const size_t pixels = size_t(width_) * size_t(height_);
    rgb_ = static_cast<uint8_t*>(std::malloc(pixels * 3));
    if (withAlpha) alpha_ = static_cast<uint8_t*>(std::malloc(pixels));
    if (!rgb_ || (withAlpha && !alpha_)) {
        // Frees whichever plane was obtained; free accepts null for the other.
        freeData();
        return false;
    }
    return true;
}

void wxImageBuffer::freeData() {
    if (handedOver_) return;
    std::free(rgb_);
    std::free(alpha_);
    rgb_ = nullptr;
    alpha_ = nullptr;
}

void wxImageBuffer::setPixel(int x, int y, uint32_t colour) {
    const size_t index = size_t(x) + size_t(y) * size_t(width_);
    rgb_[3 * index] = uint8_t(colour >> 16);
    rgb_[3 * index + 1] = uint8_t(colour >> 8);
    rgb_[3 * index + 2] = uint8_t(colour);
    if (alpha_) alpha_[index] = uint8_t(colour >> 24);
}

uint8_t unitToByte(float value) noexcept {
    // 0.5 gives 128, while 1.0 gives 256 and is cut to 255.
    float v = value * 256.0f;
    if (!(v > 0.0f)) v = 0.0f;  // NaN counts as 0
    if (v > 255.0f) v = 255.0f;
    return uint8_t(std::floor(v));
}

void wxImageBuffer::setPixelFloat(int x, int y, float red, float green, float blue, float alpha) {
    const uint32_t colour = uint32_t(unitToByte(alpha)) << 24 | uint32_t(unitToByte(red)) << 16 |
                            uint32_t(unitToByte(green)) << 8 | uint32_t(unitToByte(blue));
    setPixel(x, y, colour);
}

void wxImageBuffer::toImage(wxImage& image) {
    image = wxImage();
    if (handedOver_ || !rgb_) return;
    // Set before the image takes the planes, so the destructor does not free them a second time.
    handedOver_ = true;
    // wxImage frees both planes with free when it goes.
    image.Create(width_, height_, rgb_, false);
    if (alpha_) image.SetAlpha(alpha_, false);
}
