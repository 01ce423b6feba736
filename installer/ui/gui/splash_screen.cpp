#include "installer/ui/gui/splash_screen.h"

#include <wx/dcbuffer.h>

SplashScreen::SplashScreen(const wxBitmap& bitmap, const wxSize& size, long style)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style, "frame"), bitmap_(bitmap) {
    // A client size: the picture must fill the window exactly whatever the
    // window manager adds around it.
    SetClientSize(size);
    Centre(wxBOTH);
    Bind(wxEVT_PAINT, &SplashScreen::onPaint, this);
}

SplashScreen::~SplashScreen() { bitmap_ = wxNullBitmap; }

void SplashScreen::onPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    if (bitmap_.IsOk()) dc.DrawBitmap(bitmap_, 0, 0, false);
}
