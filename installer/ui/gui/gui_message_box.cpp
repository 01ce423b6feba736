// The message box every part of the graphical front end shows.
#include <wx/msgdlg.h>

#include "installer/ui/gui/gui_seams.h"

namespace {
MessageBoxFunction& replacement() {
    static MessageBoxFunction function;
    return function;
}
}  // namespace

int guiMessageBox(const wxString& text, const wxString& caption, long style) {
    if (replacement()) return replacement()(text, caption, style);
    return wxMessageBox(text, caption, style, nullptr);
}

void setGuiMessageBox(MessageBoxFunction function) { replacement() = std::move(function); }
