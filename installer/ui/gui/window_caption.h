// Whether the window manager draws a caption (title bar and border) around
// a top-level window. The toolkit reads its caption style only when a
// window is made, but a dialog of the installation description can ask for
// a page without caption in a window that was made with one, or the other
// way round; so the decoration hint is changed on the native window
// itself. The window keeps its client size: the page is the client area.
#pragma once

class wxTopLevelWindow;

// Asks the window manager to draw (true) or leave off (false) the caption.
void setWindowCaption(wxTopLevelWindow& window, bool caption);
// What the window asks of the window manager now.
bool windowHasCaption(wxTopLevelWindow& window);
