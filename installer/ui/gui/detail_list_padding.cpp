// The room inside a detail list and its scroll bar. The toolkit sets no
// margins on a multi-line text box of this platform, so they are set on the
// native text view inside it, and its scroll bar is the native scrolled
// window's (native_toolkit.h).
#include <algorithm>

#include <wx/textctrl.h>

#include "installer/ui/gui/native_toolkit.h"
#include "installer/ui/gui/page_elements.h"

namespace {
constexpr int kDetailListPadding = 5;
}  // namespace

void padDetailList(wxTextCtrl* list, double scale) {
    if (!list) return;
    const int room = std::max(1, int(kDetailListPadding * scale));
    if (!setNativeTextMargins(list, room)) list->SetMargins(room, room);
    // A list that holds more than it shows says so: the newest lines are
    // at the bottom, and the earlier ones above are reached by scrolling.
    (void)keepScrollbarShown(list);
}
