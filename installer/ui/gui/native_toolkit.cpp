#include "installer/ui/gui/native_toolkit.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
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

// The native text view of a multi-line text box.
GtkTextView* textViewOf(wxTextCtrl* box) {
    GtkWidget* outer = box ? static_cast<GtkWidget*>(box->GetHandle()) : nullptr;
    GtkWidget* view = outer && GTK_IS_BIN(outer) ? gtk_bin_get_child(GTK_BIN(outer)) : outer;
    return view && GTK_IS_TEXT_VIEW(view) ? GTK_TEXT_VIEW(view) : nullptr;
}

// What a followed list waits for, kept on its text view.
struct Following {
    guint idle = 0;        // the scroll to come, once the text is laid out
    bool pending = false;  // a scroll still owed: the view had no size yet
    bool fromFirstLine = false;  // kept at its first line, not its newest
};
constexpr char kFollowingKey[] = "norda-following";

// Sets the view's scroll bar to `value`, and the view with it. The view
// keeps its own place, anchored in its text: laid out anew (its lines
// wrapped at its width once it had its size) it can stand lower than the
// bar says, a text that fits shown from the middle of a line with the bar
// at its top. A value the bar has already changes nothing of the bar, so
// the view is told of it all the same.
void scrollViewTo(GtkAdjustment* scroll, double value) {
    gtk_adjustment_set_value(scroll, value);
    g_signal_emit_by_name(scroll, "value-changed");
}

// Scrolls the view to its newest line, by whole rows; false while the view
// has no size to scroll in.
bool scrollToNewestLine(GtkTextView* view) {
    if (!gtk_widget_get_mapped(GTK_WIDGET(view))) return false;
    GdkRectangle shown;
    gtk_text_view_get_visible_rect(view, &shown);
    if (shown.height <= 1) return false;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter newest;
    gtk_text_buffer_get_end_iter(buffer, &newest);
    // The last line break leaves an empty line after the newest: not shown
    // for its own sake.
    if (gtk_text_iter_starts_line(&newest) && gtk_text_iter_get_line(&newest) > 0)
        gtk_text_iter_backward_line(&newest);
    int newestTop = 0, newestHeight = 0;
    gtk_text_view_get_line_yrange(view, &newest, &newestTop, &newestHeight);
    // In buffer coordinates the first line starts at 0 and the margin lies
    // above it: a view at its start shows from -margin.
    const int start = -gtk_text_view_get_top_margin(view);
    int top = std::max(start, newestTop + newestHeight - shown.height);
    if (top > start) {
        // The row the least scroll would cut at its top goes: the next one
        // becomes the top row.
        GtkTextIter row;
        gtk_text_view_get_iter_at_location(view, &row, 0, top);
        gtk_text_view_backward_display_line_start(view, &row);
        GdkRectangle place;
        gtk_text_view_get_iter_location(view, &row, &place);
        if (place.y < top) top = place.y + place.height;
    }
    GtkAdjustment* scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    if (scroll) scrollViewTo(scroll, gtk_adjustment_get_value(scroll) + (top - shown.y));
    return true;
}

// Scrolls the view to its first line; false while the view has no size
// to scroll in.
bool scrollToFirstLine(GtkTextView* view) {
    if (!gtk_widget_get_mapped(GTK_WIDGET(view))) return false;
    GdkRectangle shown;
    gtk_text_view_get_visible_rect(view, &shown);
    if (shown.height <= 1) return false;
    GtkAdjustment* scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    if (scroll) scrollViewTo(scroll, gtk_adjustment_get_lower(scroll));
    return true;
}

gboolean followNow(gpointer data) {
    GtkTextView* view = GTK_TEXT_VIEW(data);
    auto* following = static_cast<Following*>(g_object_get_data(G_OBJECT(view), kFollowingKey));
    if (!following) return G_SOURCE_REMOVE;
    following->idle = 0;
    if (following->fromFirstLine ? scrollToFirstLine(view) : scrollToNewestLine(view)) following->pending = false;
    return G_SOURCE_REMOVE;
}

// After the toolkit's own work on the text: its layout of the new lines
// (and wxWidgets' scroll to the end that waits for it) come first.
void followLater(GtkTextView* view, Following* following) {
    if (following->idle) return;
    following->idle = g_idle_add_full(GTK_TEXT_VIEW_PRIORITY_VALIDATE + 2, followNow, g_object_ref(view),
                                      g_object_unref);
}

void followWhenSized(GtkWidget* widget, GdkRectangle*, gpointer) {
    auto* following = static_cast<Following*>(g_object_get_data(G_OBJECT(widget), kFollowingKey));
    if (following && following->pending) followLater(GTK_TEXT_VIEW(widget), following);
}

void forgetFollowing(gpointer data) {
    auto* following = static_cast<Following*>(data);
    if (following->idle) g_source_remove(following->idle);
    delete following;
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
    GtkTextView* text = textViewOf(box);
    if (!text) return false;
    gtk_text_view_set_left_margin(text, room);
    gtk_text_view_set_right_margin(text, room);
    gtk_text_view_set_top_margin(text, room);
    gtk_text_view_set_bottom_margin(text, room);
    return true;
}

bool hideTextCursor(wxTextCtrl* box) {
    GtkTextView* text = textViewOf(box);
    if (!text) return false;
    gtk_text_view_set_cursor_visible(text, FALSE);
    return true;
}

bool keepScrollbarShown(wxTextCtrl* box) {
    GtkWidget* outer = box ? static_cast<GtkWidget*>(box->GetHandle()) : nullptr;
    if (!outer || !GTK_IS_SCROLLED_WINDOW(outer)) return false;
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(outer), FALSE);
    return true;
}

// Owes the view a scroll to its newest or its first line, made once the
// toolkit has laid the text out and again when the view gets its size.
static bool keepLineInSight(wxTextCtrl* box, bool fromFirstLine) {
    GtkTextView* view = textViewOf(box);
    if (!view) return false;
    auto* following = static_cast<Following*>(g_object_get_data(G_OBJECT(view), kFollowingKey));
    if (!following) {
        following = new Following;
        g_object_set_data_full(G_OBJECT(view), kFollowingKey, following, forgetFollowing);
        g_signal_connect_after(view, "size-allocate", G_CALLBACK(followWhenSized), nullptr);
    }
    following->fromFirstLine = fromFirstLine;
    following->pending = true;
    followLater(view, following);
    return true;
}

bool followNewestLine(wxTextCtrl* box) { return keepLineInSight(box, false); }

bool showFromFirstLine(wxTextCtrl* box) { return keepLineInSight(box, true); }

bool answerNativeMessageBox(wxDialog& box) {
    GtkWidget* widget = static_cast<GtkWidget*>(box.GetHandle());
    if (!widget || !GTK_IS_DIALOG(widget)) return false;
    gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
    return true;
}
