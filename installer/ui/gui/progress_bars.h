// The drawn progress bars of themed pages, behind ProgressBarInterface so
// that the front end sets range and value without knowing which bar a page
// holds:
//   wxCustomProgressBar: a rounded, shaded track with a rounded gradient
//     indicator, painted by copying six pieces of a cached sprite
//     (progress_sprite.h) that is rebuilt only when the bar's size or
//     colours change;
//   wxSpecialProgressBar: two flat rectangles.
// A bar too small for its corner size is drawn with the largest corner that
// fits, and flat when not even the smallest fits.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/panel.h>

#include <cstdint>
#include <memory>

#include "installer/ui/gui/progress_bar_interface.h"

class wxCustomProgressBar : public wxPanel, public ProgressBarInterface {
public:
    // `range` 0 means 100; `cap` is the corner size in pixels (the page
    // builder passes int(4 x UI scale)).
    wxCustomProgressBar(wxWindow* parent, int id, int range, const wxPoint& position, const wxSize& size, long style,
                        int cap);
    ~wxCustomProgressBar() override;

    int getRange() override { return range_; }
    void setRange(int range) override;
    int getValue() override { return value_; }
    void setValue(int value) override;

    virtual void paint(wxDC& dc);
    // Paints the bar as it stands into a bitmap of its size.
    wxBitmap renderInto();

    // Read by the tests: how often the bar painted and the sprite was built.
    int paintCount() const { return paints_; }
    int spriteBuilds() const { return spriteBuilds_; }
    const wxColour& trackColour() const { return trackColour_; }
    const wxColour& indicatorColour() const { return indicatorColour_; }

protected:
    void repaintNow();
    // Two flat rectangles: the indicator up to value x W / range, the track
    // after it.
    void paintFlat(wxDC& dc, int width, int height);

    wxSize spriteSize_;
    std::unique_ptr<wxBitmap> sprite_;
    wxColour parentBackground_;
    wxColour trackColour_;
    wxColour indicatorColour_;
    int cap_;
    int range_;
    int value_ = 0;
    int paints_ = 0;
    int spriteBuilds_ = 0;
};

class wxSpecialProgressBar : public wxCustomProgressBar {
public:
    // The colour values are 0xAABBGGRR over the parent's background.
    wxSpecialProgressBar(wxWindow* parent, int id, int range, const wxPoint& position, const wxSize& size, long style,
                         int cap, uint32_t trackColour, uint32_t indicatorColour);
    void paint(wxDC& dc) override;
};
