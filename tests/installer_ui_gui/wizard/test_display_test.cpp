// The tests' own display (tools/virtual-display.sh) as the robots need it:
// a key is typed once however long it is held. A robot's key stays down
// from its press to its release, which on a loaded machine can take longer
// than a server's repeat delay; a server that repeats then types "44" for
// "4", and a test drives the wizard into a folder nobody asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "../display/display_support.h"

namespace {

using namespace std::chrono_literals;

class TestDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        const char* display = std::getenv("DISPLAY");
        const char* own = std::getenv("NORDA_VIRTUAL_DISPLAY");
        // A person's display keeps the keyboard settings its person chose.
        if (!own || std::string(own) != display) GTEST_SKIP() << "not the tests' virtual display";
        ASSERT_TRUE(startToolkit(toolkit_)) << "the toolkit could not start on the display";
    }
    void TearDown() override {
        if (frame_) frame_->Destroy();
        if (toolkitStarted(toolkit_)) wxTheApp->ProcessIdle();
        toolkit_.reset();
    }
    // Lets the toolkit take what the server sent, for about `length`.
    static void settleFor(std::chrono::milliseconds length) {
        const auto end = std::chrono::steady_clock::now() + length;
        do {
            wxYield();
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < end);
    }

    wxFrame* frame_ = nullptr;

private:
    std::unique_ptr<wxInitializer> toolkit_;
};

TEST_F(TestDisplay, AKeyHeldDownIsTypedOnce) {
    frame_ = new wxFrame(nullptr, wxID_ANY, "held key", wxPoint(100, 100), wxSize(300, 120));
    auto* box = new wxTextCtrl(frame_, wxID_ANY, "");
    frame_->Show();
    frame_->Raise();
    box->SetFocus();
    wxUIActionSimulator input;
    // Without a window manager the keys go to the window under the pointer.
    input.MouseMove(box->GetScreenRect().GetPosition() + wxPoint(20, 10));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!box->HasFocus() && std::chrono::steady_clock::now() < deadline) settleFor(50ms);
    ASSERT_TRUE(box->HasFocus()) << "the text box never got the keyboard focus";

    input.KeyDown('4');
    // Held as a person holds a key: longer than any repeat delay a server
    // starts with (660 ms), for several repeats after it.
    settleFor(1500ms);
    input.KeyUp('4');
    while (box->GetValue().empty() && std::chrono::steady_clock::now() < deadline) settleFor(50ms);
    settleFor(200ms);
    EXPECT_EQ(box->GetValue().utf8_string(), "4") << "the display repeats a held key";
}

}  // namespace
