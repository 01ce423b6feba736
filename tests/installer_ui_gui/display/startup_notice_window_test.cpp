// The start-up notice window under a display, and the detail lists the
// front end fills (the notice's, the progress pages'):
//   - the title is short and whole, the wizard's title and what the window
//     is; the notice's sentence is the heading, never the title, and the
//     undoing's result replaces the heading only;
//   - a list shows from its first line whole while its lines fit, and once
//     they do not, keeps the newest line in sight with its top row whole,
//     whether the lines came while it was shown or before it had a size.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "../gui_fakes.h"
#include "display_support.h"
#include "installer/core/installer_ui.h"
#include "installer/ui/gui/startup_notice_window.h"
#include "installer/ui/gui/ui_scale.h"
#include "tests/platform/temp_state.h"

namespace {

constexpr const char* kWaitSentence = "Another installation or uninstallation of Demo is running; waiting for it to finish";
constexpr const char* kUndoSentence = "An interrupted installation of Demo was found; rolling it back first";

class NoticeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        setUIScale(1.0);
        ASSERT_TRUE(startToolkit(toolkit_)) << "the toolkit could not start on the display";
        ui = std::make_unique<WxGUI>(0);
        ui->setInstaller(&installer);
    }
    void TearDown() override {
        if (toolkitStarted(toolkit_)) {
            if (ui && ui->noticeWindow()) ui->endStartupNotice(false);
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
        ui.reset();
        toolkit_.reset();
    }
    // Lets the toolkit lay out, draw and run its idle work until `done`
    // holds (at most 10 s); whether it did.
    bool settleUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            if (done()) return true;
            wxMilliSleep(10);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    TempState state;
    FakeInstaller installer;
    std::unique_ptr<WxGUI> ui;

private:
    std::unique_ptr<wxInitializer> toolkit_;
};

// The heading: the window's bold static text, read as one line (it is
// wrapped to the window's width).
std::string headingOf(StartupNoticeWindow* window) {
    for (wxWindow* panel : window->GetChildren())
        for (wxWindow* child : panel->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child);
                text && text->GetFont().GetWeight() == wxFONTWEIGHT_BOLD) {
                std::string heading = text->GetLabelText().utf8_string();
                for (char& c : heading)
                    if (c == '\n') c = ' ';
                return heading;
            }
    return "(no heading)";
}

// Where a list's rows stand in its box: the top of each line (the empty
// one after the last line break too), in the box's own coordinates.
struct Rows {
    std::vector<int> tops;
    int boxHeight = 0;
    // The first line shown (its bottom below the box's top); -1 for none.
    int firstShown() const {
        for (size_t i = 0; i + 1 < tops.size(); ++i)
            if (tops[i + 1] > 0) return int(i);
        return -1;
    }
};

Rows rowsOf(wxTextCtrl* list) {
    Rows rows;
    rows.boxHeight = list->GetClientSize().GetHeight();
    for (int line = 0; line < list->GetNumberOfLines(); ++line)
        rows.tops.push_back(list->PositionToCoords(list->XYToPosition(0, line)).y);
    return rows;
}

// What a person sees of a list of `lines` lines: the top row whole, and the
// newest line (the one before the empty last) whole in the box.
testing::AssertionResult showsWholeRows(const Rows& rows, int lines) {
    if (int(rows.tops.size()) != lines + 1)
        return testing::AssertionFailure() << rows.tops.size() << " rows for " << lines << " lines";
    const int first = rows.firstShown();
    if (first < 0) return testing::AssertionFailure() << "no line is shown";
    if (rows.tops[size_t(first)] < 0)
        return testing::AssertionFailure() << "line " << first << " is cut at its top: it starts at "
                                           << rows.tops[size_t(first)];
    if (rows.tops[size_t(lines)] > rows.boxHeight)
        return testing::AssertionFailure() << "the newest line ends at " << rows.tops[size_t(lines)]
                                           << ", below the box (" << rows.boxHeight << ")";
    return testing::AssertionSuccess();
}

TEST_F(NoticeWindow, TheTitleIsTheWizardsAndWhatTheWindowIsTheSentenceIsTheHeading) {
    struct Case {
        StartupNotice kind;
        const char* sentence;
        const char* title;
    };
    installer.title = "Demo Setup";
    for (const Case& c : {Case{StartupNotice::Waiting, kWaitSentence, "Demo Setup - Waiting"},
                          Case{StartupNotice::Recovering, kUndoSentence, "Demo Setup - Recovery"}}) {
        SCOPED_TRACE(c.title);
        ui->startupNotice(c.kind, c.sentence);
        StartupNoticeWindow* window = ui->noticeWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetTitle(), c.title);
        EXPECT_EQ(headingOf(window), c.sentence);
        // The undoing's result is the heading; the title stays.
        window->askToContinue("The interrupted run of Demo was undone");
        EXPECT_EQ(headingOf(window), "The interrupted run of Demo was undone");
        EXPECT_EQ(window->GetTitle(), c.title);
        ui->endStartupNotice(false);
        wxTheApp->ProcessPendingEvents();
    }
    // Without a title of the description's: what the window is, alone.
    installer.title.clear();
    ui->startupNotice(StartupNotice::Waiting, kWaitSentence);
    ASSERT_NE(ui->noticeWindow(), nullptr);
    EXPECT_EQ(ui->noticeWindow()->GetTitle(), "Waiting");
}

// The list grows a line at a time, as a run sends them, from one line to
// a few more than the box holds: after each, once the toolkit is done with
// it, the rows shown are whole (a list that fits shows from its first
// line, however close it comes to the box's bottom) and the newest is in
// sight. The lines come while the list is shown, or all of them before it
// has a size (as on a progress page, whose list shows with the page).
TEST_F(NoticeWindow, ItsListShowsWholeRowsFromTheFirstAndFollowsTheNewest) {
    for (const bool beforeShown : {false, true}) {
        SCOPED_TRACE(beforeShown ? "filled before it was shown" : "filled while shown");
        ui->startupNotice(StartupNotice::Waiting, kWaitSentence);
        ASSERT_NE(ui->noticeWindow(), nullptr);
        wxTextCtrl* list = ui->noticeWindow()->detailList();
        ASSERT_TRUE(settleUntil([&] { return list->IsShownOnScreen() && list->GetClientSize().GetHeight() > 20; }));
        // How many lines the box holds whole (one line's height from the
        // first two).
        ui->startupNotice(StartupNotice::Line, "The other run is process 1 (/bin/a)");
        ui->startupNotice(StartupNotice::Line, "Line 1");
        ASSERT_TRUE(settleUntil([&] { return list->GetNumberOfLines() == 3; }));
        const Rows two = rowsOf(list);
        const int rowHeight = two.tops[1] - two.tops[0];
        ASSERT_GT(rowHeight, 0);
        const int held = two.boxHeight / rowHeight;
        ASSERT_GE(held, 3);
        if (beforeShown) list->Hide();
        int lines = 2;
        for (; lines < held + 3; ++lines) {
            ui->startupNotice(StartupNotice::Line, ("Line " + std::to_string(lines)).c_str());
            if (beforeShown) continue;
            EXPECT_TRUE(settleUntil([&] { return showsWholeRows(rowsOf(list), lines + 1); }))
                << lines + 1 << " lines: " << showsWholeRows(rowsOf(list), lines + 1).message();
        }
        if (beforeShown) {
            wxTheApp->ProcessPendingEvents();
            list->Show();
            list->GetParent()->Layout();
        }
        EXPECT_TRUE(settleUntil([&] { return showsWholeRows(rowsOf(list), lines); }))
            << showsWholeRows(rowsOf(list), lines).message();
        // More than the box holds: it follows the newest line.
        EXPECT_GT(rowsOf(list).firstShown(), 0);
        ui->endStartupNotice(false);
        wxTheApp->ProcessPendingEvents();
    }
}

}  // namespace
