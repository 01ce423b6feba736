// The message box every part of the graphical front end shows, and the
// passing box that the run answers itself once what it says is over.
#include <wx/msgdlg.h>

#include "installer/ui/gui/gui_seams.h"
#include "installer/ui/gui/native_toolkit.h"

namespace {
MessageBoxFunction& replacement() {
    static MessageBoxFunction function;
    return function;
}

// The passing box on the screen (null: none). A box opened while another
// is open (a second close box pressed under the first) stands above it:
// the newest is answered first, and each restores the one below.
wxMessageDialog* openPassingBox = nullptr;
}  // namespace

int guiMessageBox(const wxString& text, const wxString& caption, long style) {
    if (replacement()) return replacement()(text, caption, style);
    return wxMessageBox(text, caption, style, nullptr);
}

void setGuiMessageBox(MessageBoxFunction function) { replacement() = std::move(function); }

int guiPassingMessageBox(const wxString& text, const wxString& caption) {
    if (replacement()) return replacement()(text, caption, wxOK);
    // As wxMessageBox makes it: no parent, OK alone.
    wxMessageDialog box(nullptr, text, caption, wxOK | wxCENTRE);
    wxMessageDialog* below = openPassingBox;
    openPassingBox = &box;
    const int answer = box.ShowModal();
    openPassingBox = below;
    return answer == wxID_OK ? wxOK : wxCANCEL;
}

void endPassingMessageBox() {
    wxMessageDialog* box = openPassingBox;
    if (!box) return;
    if (!answerNativeMessageBox(*box) && box->IsModal()) box->EndModal(wxID_OK);
}
