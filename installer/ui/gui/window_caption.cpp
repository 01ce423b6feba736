/*
 * Switches and reads the GTK decoration setting behind a toolkit window.
 */
#include "installer/ui/gui/window_caption.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace {

// Null when there is no native handle yet or it is not a GtkWindow; setting then does nothing and
// reading gives false.
GtkWindow* nativeWindow(wxTopLevelWindow& window) {
    GtkWidget* widget = static_cast<GtkWidget*>(window.GetHandle());
    return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

}  // namespace

void setWindowCaption(wxTopLevelWindow& window, bool caption) {
    if (GtkWindow* native = nativeWindow(window)) gtk_window_set_decorated(native, caption ? TRUE : FALSE);
}

bool windowHasCaption(wxTopLevelWindow& window) {
    GtkWindow* native = nativeWindow(window);
    return native && gtk_window_get_decorated(native);
}
