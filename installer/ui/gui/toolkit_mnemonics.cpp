#include "installer/ui/gui/toolkit_mnemonics.h"

#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/toplevel.h>

#include "installer/ui/gui/custom_control.h"

namespace {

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

void keepToolkitMnemonicsHidden(wxTopLevelWindow* window) {
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_WINDOW(widget)) return;
    gtk_window_set_mnemonics_visible(GTK_WINDOW(widget), FALSE);
    g_signal_connect(widget, "notify::mnemonics-visible", G_CALLBACK(hideAgain), nullptr);
}

void underlineToolkitMnemonic(wxWindow* control, bool shown) {
    GtkLabel* label = labelOf(control);
    if (!label) return;
    const LabelParts parts = splitLabel(control->GetLabel());
    PangoAttrList* attributes = pango_attr_list_new();
    if (shown && parts.hasMnemonic && !parts.mnemonic.empty()) {
        // Byte offsets into the label's text as shown (UTF-8, no marker).
        const guint start = guint(parts.before.utf8_str().length());
        PangoAttribute* line = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        line->start_index = start;
        line->end_index = start + guint(parts.mnemonic.utf8_str().length());
        pango_attr_list_insert(attributes, line);
    }
    gtk_label_set_attributes(label, attributes);
    pango_attr_list_unref(attributes);
}
