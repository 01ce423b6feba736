// What the display tests share: the check that a display is there, a main
// window with a gauge, a detail list and a status line, and leak
// suppressions for the toolkit's own allocations.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "display_diagnosis.h"
#include "installer/ui/gui/progress_bar_interface.h"
#include "installer/ui/gui/wx_gui.h"

// Skips the test without a display, unless the test command started one
// (then a missing display is a failure).
#define REQUIRE_DISPLAY()                                                             \
    do {                                                                              \
        const char* display = std::getenv("DISPLAY");                                 \
        if (!display || !*display) {                                                  \
            const char* required = std::getenv("NORDA_REQUIRE_DISPLAY");              \
            if (required && std::string(required) == "1") FAIL() << "no DISPLAY set"; \
            GTEST_SKIP() << "no display (tools/test.sh starts a virtual one)";        \
        }                                                                             \
    } while (0)

// Starts the toolkit for a fixture; false when it cannot start on the
// display, with the reason on standard error (see display_diagnosis.h).
// Once it could not, it is not tried again in the process: a second start
// claims success without a display, and the test would then crash making
// its windows instead of failing. Each later test says the first reason.
inline bool startToolkit(std::unique_ptr<wxInitializer>& toolkit) {
    static std::string failedBefore;
    if (failedBefore.empty() && WxGUI::toolkitStartFailed()) failedBefore = "a front end's run could not start it";
    if (failedBefore.empty()) {
        // A start that gets through deletes the log target it found (and
        // makes its own); one that fails leaves it in place.
        auto* log = new ToolkitStartLog;
        wxLog* const previous = wxLog::SetActiveTarget(log);
        wxApp::SetInstance(new wxApp());
        toolkit = std::make_unique<wxInitializer>();
        const int startErrno = errno;
        std::string logged;
        wxLog* const current = wxLog::SetActiveTarget(previous);
        if (current == log) {
            logged = log->text;
            delete log;
        } else {
            wxLog::SetActiveTarget(current);
        }
        if (toolkit->IsOk()) return true;
        failedBefore = describeDisplayFailure(logged, startErrno);
        // The front end's own runs in this process must not try again.
        WxGUI::noteToolkitStartFailed();
    }
    std::fprintf(stderr, "the toolkit could not start on the display: %s\n", failedBefore.c_str());
    return false;
}

// Whether the toolkit a fixture started is up: when it could not start on
// the display, no window was made and the application object is gone, and
// the fixture's clean-up has nothing of the toolkit's to clean.
inline bool toolkitStarted(const std::unique_ptr<wxInitializer>& toolkit) {
    return toolkit && toolkit->IsOk() && wxTheApp;
}

class GaugeProgress : public ProgressBarInterface {
public:
    explicit GaugeProgress(wxGauge* gauge) : gauge_(gauge) {}
    int getRange() override { return gauge_->GetRange(); }
    void setRange(int range) override { gauge_->SetRange(range); }
    int getValue() override { return gauge_->GetValue(); }
    void setValue(int value) override { gauge_->SetValue(value); }

private:
    wxGauge* gauge_;
};

// The page parts the hand-off reaches: a gauge, the detail list and the
// status line, laid out in a plain frame.
class TestMainWindow : public wxFrame {
public:
    TestMainWindow(WxGUI& ui, const wxString& title, const wxSize& clientSize, long style)
        : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style) {
        auto* panel = new wxPanel(this);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        heading = new wxStaticText(panel, wxID_ANY, "Installing " + title);
        status = new wxStaticText(panel, wxID_ANY, "Waiting...", wxDefaultPosition, wxDefaultSize, 0, "Destination");
        gauge = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
        details = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "Destfilelist");
        sizer->Add(heading, 0, wxALL, 8);
        sizer->Add(gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        sizer->Add(status, 0, wxALL, 8);
        sizer->Add(details, 1, wxEXPAND | wxALL, 8);
        panel->SetSizer(sizer);
        SetClientSize(clientSize);
        progress = new GaugeProgress(gauge);
        ui.setDetailControls(details, status, progress);
    }
    ~TestMainWindow() override { delete progress; }

    wxStaticText* heading;
    wxStaticText* status;
    wxGauge* gauge;
    wxTextCtrl* details;
    GaugeProgress* progress;
};
