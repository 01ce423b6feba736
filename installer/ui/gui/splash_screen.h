// The splash screen: a borderless top-level window without parent that
// shows one picture from the package, centred on the screen, while the
// installer reads its description and prepares the first page.
//
// The window is exactly as large as the picture, so painting draws the
// bitmap and nothing else. The front end owns it and deletes it when the
// main window appears or the front end ends.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>

class SplashScreen : public wxFrame {
public:
    // Not shown yet: the creator calls Show.
    SplashScreen(const wxBitmap& bitmap, const wxSize& size, long style);
    ~SplashScreen() override;

    const wxBitmap& bitmap() const { return bitmap_; }

private:
    void onPaint(wxPaintEvent& event);

    wxBitmap bitmap_;
};

// The style the front end gives a splash screen: no border, no caption.
inline constexpr long kSplashScreenStyle = wxBORDER_NONE | wxCLIP_CHILDREN;
