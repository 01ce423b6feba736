// The room inside a detail list. The toolkit sets no margins on a
// multi-line text box of this platform, so they are set on the native text
// view inside it.
#include <algorithm>

#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include "installer/ui/gui/page_elements.h"

namespace {
constexpr int kDetailListPadding = 5;
}  // namespace

void padDetailList(wxTextCtrl* list, double scale) {
    if (!list) return;
    const int room = std::max(1, int(kDetailListPadding * scale));
    GtkWidget* outer = static_cast<GtkWidget*>(list->GetHandle());
    GtkWidget* view = outer && GTK_IS_BIN(outer) ? gtk_bin_get_child(GTK_BIN(outer)) : outer;
    if (!view || !GTK_IS_TEXT_VIEW(view)) {
        list->SetMargins(room, room);
        return;
    }
    GtkTextView* text = GTK_TEXT_VIEW(view);
    gtk_text_view_set_left_margin(text, room);
    gtk_text_view_set_right_margin(text, room);
    gtk_text_view_set_top_margin(text, room);
    gtk_text_view_set_bottom_margin(text, room);
}
