// Kept apart from the tests: the X headers define names (None, Status,
// Bool) that clash with the toolkit's and the test framework's.
#include "screen_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <functional>

// Opens a connection of its own for the one reading and closes it again, so the call depends on no
// toolkit state. An empty result stands for a rectangle without area, a display that cannot be
// opened or an image that was not returned. The rectangle must lie wholly on the screen: the X
// server answers XGetImage with a BadMatch error otherwise.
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
                // The shifts count on masks of 0xFF0000, 0xFF00 and 0xFF. A pixel of 0xFF336699
                // gives red 0x33, green 0x66 and blue 0x99 and is stored as 0x336699, so bits
                // above the colours never disturb a comparison.
                pixels.push_back(red << 16 | green << 8 | blue);
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

namespace {

std::string windowTitle(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so at most 16384 bytes of the name are read. Success alone
    // does not mean there is a name: the call also succeeds when the window lacks the property,
    // hence the test of data.
    if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == utf8 && format == 8) title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    // Reached with an empty title when the property is absent, empty or of another type; a window
    // with neither name yields an empty string.
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// The first shown window with the title (0 when none), on an open display.
Window shownWindow(Display* display, const std::string& title) {
    Window found = 0;
    const Window root = DefaultRootWindow(display);
    // The top-level windows are the root's children, or their children
    // under a window manager's frames.
    std::function<void(Window, int)> visit = [&](Window window, int depth) {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) return;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            // A window that is not viewable is skipped with all below it, since X calls a window
            // viewable only when its ancestors are mapped too.
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            if (windowTitle(display, children[i]) == title) {
                found = children[i];
            } else if (depth < 2) {
                // The root is visited at depth 0 and calls follow at depths 1 and 2, so titles are
                // compared down to three levels below the root. Once found is set, the loops of
                // the outer calls stop as well.
                visit(children[i], depth + 1);
            }
        }
        if (children) XFree(children);
    };
    visit(root, 0);
    return found;
}

}  // namespace

// Counts only direct children of the root, so a window inside a window manager's frame counts
// once, through its frame. 0 also stands for a display that cannot be opened.
int shownWindowCount() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    int shown = 0;
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) ++shown;
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

ScreenPointer pointerPosition() {
    ScreenPointer result;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return result;
    Window rootReturn = 0, child = 0;
    int windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    // XQueryPointer also returns False when the pointer is on another screen than this root.
    result.found = XQueryPointer(display, DefaultRootWindow(display), &rootReturn, &child, &result.x, &result.y,
                                 &windowX, &windowY, &buttons) != 0;
    XCloseDisplay(display);
    return result;
}

ScreenWindow findWindowByTitle(const std::string& title) {
    ScreenWindow result;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return result;
    if (const Window window = shownWindow(display, title)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes)) {
            Window ignored = 0;
            // The attributes give a position relative to the parent, which may be a frame.
            // Translating the window's own origin gives root coordinates: at 5,20 inside a frame
            // at 100,100 it is 105,120.
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &result.x, &result.y, &ignored);
            result.width = attributes.width;
            result.height = attributes.height;
            result.found = true;
        }
    }
    XCloseDisplay(display);
    return result;
}

bool closeWindowByTitle(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window window = shownWindow(display, title);
    if (window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }
    XCloseDisplay(display);
    // True tells that the window was found and the request sent, not that it has closed; a caller
    // has to wait for that itself.
    return window != 0;
}
