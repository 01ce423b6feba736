// What the display shows: the pixels of a rectangle of the screen, read
// from the X server as a person's screen shows them (the windows of every
// process, the installer's included).
#pragma once

#include <cstdint>
#include <vector>

// Row by row, each 0xRRGGBB; empty when the display cannot be read.
std::vector<uint32_t> screenPixels(int x, int y, int width, int height);
