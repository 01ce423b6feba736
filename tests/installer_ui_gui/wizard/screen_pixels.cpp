// Kept apart from the tests: the X headers define names (None, Status,
// Bool) that clash with the toolkit's and the test framework's.
#include "screen_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<uint32_t> screenPixels(int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0) return pixels;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (image) {
        pixels.reserve(size_t(width) * size_t(height));
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                // The virtual display is true colour, 8 bits a channel.
                const uint32_t red = uint32_t((pixel & image->red_mask) >> 16) & 0xFF;
                const uint32_t green = uint32_t((pixel & image->green_mask) >> 8) & 0xFF;
                const uint32_t blue = uint32_t(pixel & image->blue_mask) & 0xFF;
                pixels.push_back(red << 16 | green << 8 | blue);
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}
