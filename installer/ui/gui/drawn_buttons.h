// The drawn buttons of themed pages: dialog buttons (plain, and the bitmap
// version the UI configuration may ask for), buttons that look like links,
// the three caption-bar buttons of a frameless main window, and the browse
// button of the special directory field.
//
// They differ only in how they paint; every one reports activation as a
// wxEVT_BUTTON command event with its id. The bitmap buttons render one
// picture per state (disabled, normal, hover, pressed) once, right after
// construction (`renderAllBitmaps`), and only pick one when painting.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>

#include <array>
#include <memory>

#include "installer/ui/gui/custom_control.h"

// Button states as the bitmap buttons index them.
enum ButtonState : int {
    kButtonDisabled = 0,
    kButtonNormal = 1,
    kButtonHover = 2,
    kButtonPressed = 3,
};

// 0 when disabled, else 3 pressed, else 2 hovered, else 1.
int buttonStateIndex(bool enabled, bool pressed, bool hovered);

// Bit 0 of a special dialog button's flags: draw a 1-pixel frame (every
// button but the dialog's default one).
inline constexpr int kSpecialButtonFramed = 1;

class SpecialButtonBase {
public:
    virtual ~SpecialButtonBase() = default;
    virtual void renderBitmap(int state, std::unique_ptr<wxBitmap>& holder) = 0;
    void renderAllBitmaps();
    const wxBitmap* stateBitmap(int state) const;

protected:
    std::array<std::unique_ptr<wxBitmap>, 4> bitmaps_;
};

class wxDialogButton : public wxCustomControl {
public:
    using wxCustomControl::wxCustomControl;
    void draw(wxDC& dc) override;
};

class wxLinkStyledButton : public wxCustomControl {
public:
    wxLinkStyledButton(wxWindow* parent, int id, const wxString& label, const wxPoint& position, const wxSize& size,
                       const uint32_t* pairA, const uint32_t* pairB, long style, int flags, const wxFont* font)
        : wxCustomControl(parent, id, label, position, size, pairA, pairB, style, 0, font) {
        (void)flags;
    }
    void draw(wxDC& dc) override;
};

class wxSpecialLinkButton : public wxCustomControl {
public:
    using wxCustomControl::wxCustomControl;
    void draw(wxDC& dc) override;
};

class wxBrowseButton : public wxCustomControl {
public:
    wxBrowseButton(wxWindow* parent, int id, const wxString& label, const wxPoint& position, const wxSize& size,
                   const uint32_t* pairA, const uint32_t* pairB, long style, int flags, const wxFont* font)
        : wxCustomControl(parent, id, label, position, size, pairA, pairB, style, flags, nullptr) {
        (void)font;
    }
    void draw(wxDC& dc) override;
};

class wxSpecialDialogButton : public wxCustomControl, public SpecialButtonBase {
public:
    using wxCustomControl::wxCustomControl;
    void draw(wxDC& dc) override;
    void renderBitmap(int state, std::unique_ptr<wxBitmap>& holder) override;
};

class TitleBarButtonBase : public wxCustomControl, public SpecialButtonBase {
public:
    using wxCustomControl::wxCustomControl;
    void draw(wxDC& dc) override;

protected:
    // The state's picture with the glyph drawn by `drawGlyph`.
    void renderCaptionBitmap(int state, std::unique_ptr<wxBitmap>& holder);
    virtual void drawGlyph(wxImage& image, int cx, int cy, const wxColour& colour) = 0;
};

class wxBackButton : public TitleBarButtonBase {
public:
    using TitleBarButtonBase::TitleBarButtonBase;
    void renderBitmap(int state, std::unique_ptr<wxBitmap>& holder) override { renderCaptionBitmap(state, holder); }

protected:
    void drawGlyph(wxImage& image, int cx, int cy, const wxColour& colour) override;
};

class wxExitButton : public TitleBarButtonBase {
public:
    using TitleBarButtonBase::TitleBarButtonBase;
    void renderBitmap(int state, std::unique_ptr<wxBitmap>& holder) override { renderCaptionBitmap(state, holder); }

protected:
    void drawGlyph(wxImage& image, int cx, int cy, const wxColour& colour) override;
};

class wxIconizeButton : public TitleBarButtonBase {
public:
    using TitleBarButtonBase::TitleBarButtonBase;
    void renderBitmap(int state, std::unique_ptr<wxBitmap>& holder) override { renderCaptionBitmap(state, holder); }

protected:
    void drawGlyph(wxImage& image, int cx, int cy, const wxColour& colour) override;
};

// The caption glyphs into an image (at the current UI scale), centred on
// (cx, cy); separate so that their strokes can be checked without a window.
void drawIconizeGlyph(wxImage& image, int cx, int cy, const wxColour& colour);
void drawBackGlyph(wxImage& image, int cx, int cy, const wxColour& colour);
void drawExitGlyph(wxImage& image, int cx, int cy, const wxColour& colour);

// A special dialog button's state picture of w x h.
wxImage renderSpecialButtonImage(int state, int width, int height, int flags, const wxColour& bkg,
                                 const wxColour& activeBkg, const wxColour& activeFg, const wxColour& parentBackground);
