/*
 * Builds static labels and an HTML view that keep to the page's colours. createStaticText chooses
 * the label class, and the custom one swaps its text colour when it is enabled or disabled. The
 * HTML view draws into an off-screen bitmap and copies the updated rows to the window: onPaint
 * hands over to paintInto, which makes the bitmap when there is none, and onSize drops it so that
 * the next paint gets one of the new size. Nothing is drawn until SetPage has been given some
 * text.
 */
#include "installer/ui/gui/themed_text.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/html/htmlcell.h>

#include "installer/core/web_address.h"

namespace {

// The HTML view's scroll step in pixels.
constexpr int kHtmlScrollStep = 16;

}  // namespace

// The colour value holds red in its lowest byte: 0x332211 gives red 0x11, green 0x22 and blue
// 0x33.
wxCustomStaticText::wxCustomStaticText(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                                       const wxSize& size, long style, uint32_t disabledColour)
    : disabledColour_(static_cast<unsigned char>(disabledColour & 0xFF),
                      static_cast<unsigned char>((disabledColour >> 8) & 0xFF),
                      static_cast<unsigned char>((disabledColour >> 16) & 0xFF)) {
    wxStaticText::Create(parent, id, label, position, size, style, "staticText");
}

// The early return also protects savedColour_: a second disable in a row would save the disabled
// colour as the normal one, and enabling could not bring the normal one back.
void wxCustomStaticText::DoEnable(bool enable) {
    // The native window stays enabled, so the theme's colours stay in force.
    if (enable == enabled_) return;
    enabled_ = enable;
    if (!enable) {
        savedColour_ = GetForegroundColour();
        SetForegroundColour(disabledColour_);
    } else {
        SetForegroundColour(savedColour_);
    }
}

wxStaticText* createStaticText(bool themed, wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                               const wxSize& size, long style, uint32_t disabledColour) {
    if (themed) return new wxCustomStaticText(parent, id, label, position, size, style, disabledColour);
    return new wxStaticText(parent, id, label, position, size, style);
}

wxCustomHtmlWindow::wxCustomHtmlWindow(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                                       long style, const wxString& name)
    : wxHtmlWindow(parent, id, position, size, style, name) {
    // The empty handler keeps the background from being erased before each paint, which would show
    // as flicker; paintInto fills the background itself.
    Bind(
        wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {}, id);
    Bind(wxEVT_PAINT, &wxCustomHtmlWindow::onPaint, this, id);
    Bind(wxEVT_SIZE, &wxCustomHtmlWindow::onSize, this, id);
}

wxCustomHtmlWindow::~wxCustomHtmlWindow() = default;

bool wxCustomHtmlWindow::SetPage(const wxString& source) {
    hasPage_ = !source.empty();
    return wxHtmlWindow::SetPage(source);
}

bool wxCustomHtmlWindow::LoadPage(const wxString&) { return false; }

wxHtmlOpeningStatus wxCustomHtmlWindow::OnOpeningURL(wxHtmlURLType, const wxString&, wxString*) const {
    return wxHTML_BLOCK;
}

void wxCustomHtmlWindow::OnLinkClicked(const wxHtmlLinkInfo& link) {
    // Never loaded into the view itself: the browser gets an http(s) URL,
    // everything else (files, relative links, other schemes) is ignored.
    openWebAddress(link.GetHref().utf8_str(), nullptr);
}

void wxCustomHtmlWindow::onSize(wxSizeEvent& event) {
    backBuffer_.reset();
    event.Skip();  // the view's own re-layout and scroll bars
}

void wxCustomHtmlWindow::onPaint(wxPaintEvent&) {
    // Made before the early return, because a paint handler has to create its paint DC even when
    // it draws nothing.
    wxPaintDC dc(this);
    if (!hasPage_ || !GetInternalRepresentation()) return;
    paintInto(dc, GetUpdateRegion().GetBox());
}

void wxCustomHtmlWindow::paintInto(wxDC& target, const wxRect& update) {
    wxHtmlContainerCell* root = GetInternalRepresentation();
    if (!hasPage_ || !root) return;
    int vx = 0, vy = 0;
    // The view start comes in scroll steps, not pixels, hence the multiplication by
    // kHtmlScrollStep below.
    GetViewStart(&vx, &vy);
    int cw = 0, ch = 0;
    GetClientSize(&cw, &ch);
    if (cw <= 0 || ch <= 0) return;
    if (!backBuffer_) backBuffer_ = std::make_unique<wxBitmap>(cw, ch);
    wxMemoryDC memory;
    memory.SelectObject(*backBuffer_);
    memory.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    memory.Clear();
    // Shifts the origin by the scroll position, so that the root cell drawn at 0, 0 lands where
    // the view shows it.
    PrepareDC(memory);
    memory.SetMapMode(wxMM_TEXT);
    memory.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    wxDefaultHtmlRenderingStyle style(this);
    wxHtmlRenderingInfo info;
    info.SetSelection(m_selection);
    info.SetStyle(&style);
    // The vertical range is in page coordinates: scrolled by 3 steps, an update of rows 10 to 29
    // draws the cells between 58 and 77.
    root->Draw(memory, 0, 0, vy * kHtmlScrollStep + update.GetTop(), vy * kHtmlScrollStep + update.GetBottom(), info);

    // The copy reads the bitmap in window coordinates, so the scroll shift has to be undone first.
    memory.SetDeviceOrigin(0, 0);
    target.Blit(0, update.GetTop(), cw, update.GetHeight(), &memory, 0, update.GetTop(), wxCOPY, false);
    memory.SelectObject(wxNullBitmap);
}
