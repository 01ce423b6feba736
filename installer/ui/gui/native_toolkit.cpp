#include "installer/ui/gui/native_toolkit.h"

#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace {

GtkWindow* nativeWindow(wxTopLevelWindow* window) {
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

void hideAgain(GObject* object, GParamSpec*, gpointer) {
    GtkWindow* window = GTK_WINDOW(object);
    if (gtk_window_get_mnemonics_visible(window)) gtk_window_set_mnemonics_visible(window, FALSE);
}

// The label inside a native check box or radio button.
GtkLabel* labelOf(wxWindow* control) {
    if (!dynamic_cast<wxCheckBox*>(control) && !dynamic_cast<wxRadioButton*>(control)) return nullptr;
    GtkWidget* widget = static_cast<GtkWidget*>(control->GetHandle());
    if (!widget || !GTK_IS_BIN(widget)) return nullptr;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    return child && GTK_IS_LABEL(child) ? GTK_LABEL(child) : nullptr;
}

}  // namespace

void setWindowCaption(wxTopLevelWindow& window, bool caption) {
    if (GtkWindow* native = nativeWindow(&window)) gtk_window_set_decorated(native, caption ? TRUE : FALSE);
}

bool windowHasCaption(wxTopLevelWindow& window) {
    GtkWindow* native = nativeWindow(&window);
    return native && gtk_window_get_decorated(native);
}

void keepToolkitMnemonicsHidden(wxTopLevelWindow* window) {
    GtkWindow* native = nativeWindow(window);
    if (!native) return;
    gtk_window_set_mnemonics_visible(native, FALSE);
    g_signal_connect(native, "notify::mnemonics-visible", G_CALLBACK(hideAgain), nullptr);
}

bool underlineNativeLabel(wxWindow* control, size_t start, size_t end) {
    GtkLabel* label = labelOf(control);
    if (!label) return false;
    PangoAttrList* attributes = pango_attr_list_new();
    if (end > start) {
        PangoAttribute* line = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        line->start_index = guint(start);
        line->end_index = guint(end);
        pango_attr_list_insert(attributes, line);
    }
    gtk_label_set_attributes(label, attributes);
    pango_attr_list_unref(attributes);
    return true;
}

bool setNativeTextMargins(wxTextCtrl* box, int room) {
    GtkWidget* outer = box ? static_cast<GtkWidget*>(box->GetHandle()) : nullptr;
    GtkWidget* view = outer && GTK_IS_BIN(outer) ? gtk_bin_get_child(GTK_BIN(outer)) : outer;
    if (!view || !GTK_IS_TEXT_VIEW(view)) return false;
    GtkTextView* text = GTK_TEXT_VIEW(view);
    gtk_text_view_set_left_margin(text, room);
    gtk_text_view_set_right_margin(text, room);
    gtk_text_view_set_top_margin(text, room);
    gtk_text_view_set_bottom_margin(text, room);
    return true;
}
