// Two thin toolkit subclasses the themed pages need.
//
// wxCustomStaticText keeps its colour under the theme's control when it is
// disabled: native static text turns the system's grey, which ignores the
// theme, so this one never disables the native window and switches its text
// colour between the normal one and a disabled colour given at creation.
//
// wxCustomHtmlWindow is the HTML view of the page's HTML text element. It
// paints through a back buffer filled with the window's background colour,
// so the text sits on the themed page without flicker. It never loads
// anything by itself, neither local files nor remote resources (pictures,
// frames, style sheets are refused); the page text is handed over with
// SetPage. A clicked link is opened externally, and only when it is an
// http or https URL, through the installer's one opening call
// (installer/core/web_address.h).
#pragma once

#include <wx/bitmap.h>
#include <wx/html/htmlwin.h>
#include <wx/stattext.h>

#include <cstdint>
#include <memory>

class wxCustomStaticText : public wxStaticText {
public:
    wxCustomStaticText(wxWindow* parent, int id, const wxString& label, const wxPoint& position, const wxSize& size,
                       long style, uint32_t disabledColour);
    bool isEnabledState() const { return enabled_; }
    const wxColour& disabledColour() const { return disabledColour_; }

protected:
    void DoEnable(bool enable) override;

private:
    bool enabled_ = true;
    wxColour disabledColour_;
    wxColour savedColour_;
};

// A themed label (wxCustomStaticText, the colour value's red, green and
// blue for the disabled state) or, not themed, a plain static text.
wxStaticText* createStaticText(bool themed, wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                               const wxSize& size, long style, uint32_t disabledColour);

// The style the page builder gives the HTML view: automatic scroll bars, no
// text selection.
inline constexpr long kHtmlViewStyle = 12;

class wxCustomHtmlWindow : public wxHtmlWindow {
public:
    wxCustomHtmlWindow(wxWindow* parent, int id, const wxPoint& position, const wxSize& size, long style,
                       const wxString& name);
    ~wxCustomHtmlWindow() override;

    // The page text; an empty text leaves the view without content.
    bool SetPage(const wxString& source) override;
    // Refused: the view never reads a file or a URL (LoadFile goes here too).
    bool LoadPage(const wxString& location) override;
    bool hasContent() const { return hasPage_; }

    // Every request to fetch something (the page, a picture, a frame, a
    // style sheet) is refused; links are handled in OnLinkClicked.
    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType type, const wxString& url, wxString* redirect) const override;
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;

    // The back buffer (null before the first paint and after a size change).
    const wxBitmap* backBuffer() const { return backBuffer_.get(); }
    // Paints into `target` as a paint of `update` would (the paint's own
    // steps, with the target standing in for the window).
    void paintInto(wxDC& target, const wxRect& update);

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);

    std::unique_ptr<wxBitmap> backBuffer_;
    bool hasPage_ = false;
};
