// The room inside a detail list. The toolkit sets no margins on a
// multi-line text box of this platform, so they are set on the native text
// view inside it (native_toolkit.h).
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
}
