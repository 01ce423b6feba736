// The window the drawn controls' tests put their controls in: a frame with a
// themed page, on the toolkit started for the test. Shared by the drawing
// tests (synthetic events, the shared display) and the input tests (real
// pointer and keys, a display of their own). A test whose display is
// missing or whose toolkit could not start ends in SetUp; a derived
// fixture's SetUp goes on only when windowReady().
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include <cstdint>
#include <memory>

#include "display_support.h"
#include "installer/ui/gui/ui_scale.h"

// Colours as the page builder hands them over (0xAABBGGRR, opaque).
constexpr uint32_t opaque(int r, int g, int b) {
    return 0xFF000000u | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
}
// The page's colours, and the two colour pairs (normal, active) of the
// controls made in it.
inline const wxColour kPage(40, 44, 52), kFg(250, 250, 250);
inline constexpr uint32_t kPairA[2] = {opaque(30, 30, 120), opaque(250, 250, 250)};
inline constexpr uint32_t kPairB[2] = {opaque(220, 120, 0), opaque(0, 230, 120)};

class DrawnControlsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        setUIScale(1.0);
        ASSERT_TRUE(startToolkit(toolkit_)) << "the toolkit could not start on the display";
        frame = new wxFrame(nullptr, wxID_ANY, "drawn controls", wxDefaultPosition, wxSize(520, 360));
        page = new wxPanel(frame, wxID_ANY);
        page->SetBackgroundColour(kPage);
        page->SetForegroundColour(kFg);
    }
    void TearDown() override {
        if (toolkitStarted(toolkit_)) {
            if (frame) frame->Destroy();
            wxTheApp->ProcessPendingEvents();
        }
        toolkit_.reset();
        setUIScale(1.0);
    }
    bool windowReady() const { return page && !IsSkipped() && !HasFatalFailure(); }

    wxFrame* frame = nullptr;
    wxPanel* page = nullptr;

private:
    std::unique_ptr<wxInitializer> toolkit_;
};
