// What the display shows: the pixels of a rectangle of the screen, read
// from the X server as a person's screen shows them (the windows of every
// process, the installer's included).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Row by row, each 0xRRGGBB; empty when the display cannot be read.
std::vector<uint32_t> screenPixels(int x, int y, int width, int height);

// A window shown on the display, found by its title as the window list
// reads it (the EWMH name, else the plain X name): where it is on the
// screen and how large. `found` is false when no shown window has the
// title.
struct ScreenWindow {
    bool found = false;
    int x = 0, y = 0, width = 0, height = 0;
};
ScreenWindow findWindowByTitle(const std::string& title);

// Where the display has the pointer now (root coordinates): the answer
// to a pointer move, which the server has carried out once it reports the
// pointer there. `found` is false when the display cannot be read.
struct ScreenPointer {
    bool found = false;
    int x = 0, y = 0;
};
ScreenPointer pointerPosition();

// How many top-level windows the display shows (a tooltip or a menu is one
// of its own): a test waits for it to grow when a window without a title
// is to appear.
int shownWindowCount();

// Asks the shown window with the title to close as a window manager does
// when its close box is clicked (Alt+F4 and the window menu's Close alike):
// the WM_DELETE_WINDOW message of the window's WM_PROTOCOLS. False when no
// shown window has the title. The test display runs no window manager, so
// the test stands in for it.
bool closeWindowByTitle(const std::string& title);
