// norda-controls-gallery: a window that shows every drawn control of the
// themed pages in each of its states (normal, hovered, pressed, focused,
// disabled, checked), the progress bars at several values with and without
// corner caps, the themed labels and the HTML view; it stays on screen until
// it is closed. States are set with the same synthetic events the tests
// use. Test support for tools/gui-screenshots.sh, not part of the product.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <cstdint>
#include <vector>

#include "installer/ui/gui/drawn_buttons.h"
#include "installer/ui/gui/drawn_check_radio.h"
#include "installer/ui/gui/progress_bars.h"
#include "installer/ui/gui/themed_text.h"

namespace {

// Packs a colour with red in the lowest byte, green and blue above it and a full 0xFF in the top
// byte, so opaque(0, 122, 204) gives 0xFFCC7A00. The parts are not masked: each must lie in 0 to
// 255, or it spills into its neighbour's byte.
constexpr uint32_t opaque(int r, int g, int b) {
    return 0xFF000000u | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
}

const wxColour kPage(38, 42, 51), kText(225, 228, 235);
const uint32_t kButtonA[2] = {opaque(58, 64, 78), opaque(120, 124, 134)};  // background, disabled text
// A special dialog button draws its label in the pair's second colour in
// every state (greyed from it when disabled), as the wizard gives it the
// button's text colour: the disabled text's grey was faint on the page.
const uint32_t kSpecialButtonA[2] = {opaque(58, 64, 78), opaque(225, 228, 235)};  // background, text
const uint32_t kButtonB[2] = {opaque(0, 122, 204), opaque(255, 255, 255)};
const uint32_t kCaptionA[2] = {opaque(70, 76, 90), opaque(225, 228, 235)};
const uint32_t kCaptionB[2] = {opaque(200, 40, 40), opaque(255, 255, 255)};
const uint32_t kCheckA[2] = {opaque(58, 64, 78), opaque(200, 204, 214)};
const uint32_t kCheckB[2] = {opaque(0, 122, 204), opaque(255, 255, 255)};
const uint32_t kHalo = opaque(70, 90, 120), kMark = opaque(255, 255, 255);

// The order is also the column order: the rows cast their loop index with State(s), and
// kStateNames is read with the same index. A new state needs a name at the same place and a higher
// bound in the loops that count to 5.
enum State { Normal, Hover, Pressed, Focused, Disabled };
const char* const kStateNames[] = {"normal", "hover", "pressed", "focused", "disabled"};

// Hands the control a mouse event directly. ProcessEvent runs the handlers before it returns, so
// the state is set at once, without the pointer moving or the event loop running. The id and event
// object are filled in by hand because no native event supplies them.
void send(wxWindow* control, wxEventType type, bool leftDown = false) {
    wxMouseEvent event(type);
    event.SetLeftDown(leftDown);
    event.SetId(control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

// Expects a freshly made control: it only adds a state and never takes an earlier one back.
void setState(wxCustomControl* control, State state) {
    switch (state) {
    case Hover:
        send(control, wxEVT_ENTER_WINDOW);
        break;
    case Pressed:
        // Pressed is an enter event with the left button reported as held; no button-down event is
        // sent.
        send(control, wxEVT_ENTER_WINDOW, true);
        break;
    case Focused: {
        // Only the notification is sent and the real keyboard focus stays where it is, so one
        // control in every row can look focused at the same time.
        wxFocusEvent event(wxEVT_SET_FOCUS, control->GetId());
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
        break;
    }
    case Disabled:
        control->Enable(false);
        break;
    case Normal:
        break;
    }
}

// The constructor builds the whole picture at fixed pixel positions, with row names at x 10 and
// controls from x 170. The controls are children of page_, which wxWidgets destroys with the
// frame, so no pointers to them are kept.
class Gallery : public wxFrame {
public:
    Gallery() : wxFrame(nullptr, wxID_ANY, "Drawn controls", wxPoint(0, 0), wxDefaultSize, wxBORDER_NONE) {
        page_ = new wxPanel(this);
        page_->SetBackgroundColour(kPage);
        page_->SetForegroundColour(kText);
        // No sizer adapts the window, so the size must hold every row. The widest, the check and
        // radio boxes, ends at 170 + 5 * 180 + 150 = 1220, and the HTML view at the bottom ends at
        // y 686.
        SetClientSize(1270, 790);
        // y is the top of the next row. Each section adds its own height and a gap, for example 42
        // after buttons 32 high, so a changed step moves everything below it.
        int y = 8;
        for (int s = 0; s < 5; ++s) heading(170 + s * 150, y, kStateNames[s]);
        y += 22;

        row(y, "dialog button");
        for (int s = 0; s < 5; ++s) {
            auto* b = new wxDialogButton(page_, nextId(), "&Next >", wxPoint(170 + s * 150, y), wxSize(120, 32),
                                         kButtonA, kButtonB, wxTAB_TRAVERSAL, 0, nullptr);
            b->SetBackgroundColour(wxColour(58, 64, 78));
            b->SetForegroundColour(kText);
            setState(b, State(s));
        }
        y += 42;
        row(y, "special dialog button");
        for (int s = 0; s < 5; ++s) {
            auto* b = new wxSpecialDialogButton(page_, nextId(), "Install", wxPoint(170 + s * 150, y), wxSize(120, 32),
                                                kSpecialButtonA, kButtonB, wxTAB_TRAVERSAL, kSpecialButtonFramed,
                                                nullptr);
            b->renderAllBitmaps();
            setState(b, State(s));
        }
        // A sixth button at x 920, beyond the named state columns. It passes 0 where the others
        // pass kSpecialButtonFramed, and no state is set on it.
        auto* standard = new wxSpecialDialogButton(page_, nextId(), "Default", wxPoint(170 + 5 * 150, y),
                                                   wxSize(120, 32), kSpecialButtonA, kButtonB, wxTAB_TRAVERSAL, 0,
                                                   nullptr);
        standard->renderAllBitmaps();
        y += 42;
        row(y, "link-styled button");
        for (int s = 0; s < 5; ++s) {
            auto* b = new wxLinkStyledButton(page_, nextId(), "Licence", wxPoint(170 + s * 150, y), wxSize(120, 24),
                                             kButtonA, kButtonB, wxTAB_TRAVERSAL, 0, nullptr);
            b->SetForegroundColour(wxColour(110, 170, 255));
            setState(b, State(s));
        }
        y += 32;
        row(y, "special link button");
        for (int s = 0; s < 5; ++s) {
            auto* b = new wxSpecialLinkButton(page_, nextId(), "Web site", wxPoint(170 + s * 150, y), wxSize(120, 24),
                                              kCheckA, kButtonB, wxTAB_TRAVERSAL, 0, nullptr);
            setState(b, State(s));
        }
        y += 32;
        captionRow<wxBackButton>(y, "caption: back");
        y += 40;
        captionRow<wxIconizeButton>(y, "caption: minimise");
        y += 40;
        captionRow<wxExitButton>(y, "caption: close");
        y += 40;
        row(y, "browse button");
        for (int s = 0; s < 5; ++s) {
            auto* b = new wxBrowseButton(page_, nextId(), "...", wxPoint(170 + s * 150, y), wxSize(40, 26), kCheckA,
                                         kButtonB, wxTAB_TRAVERSAL, 0, nullptr);
            setState(b, State(s));
        }
        y += 36;

        heading(170, y, "unchecked / hover / checked / checked hover / disabled / disabled checked");
        y += 22;
        row(y, "check box");
        // Six columns, 180 apart, in the order of the heading above; twoState turns the column
        // number into a state.
        for (int c = 0; c < 6; ++c) {
            auto* box = new wxSpecialCheckBox(page_, nextId(), "Option", wxPoint(170 + c * 180, y), wxSize(150, 32),
                                              kCheckA, kCheckB, 0, 0, nullptr, kHalo, kMark);
            twoState(box, c);
        }
        y += 40;
        row(y, "radio button");
        for (int c = 0; c < 6; ++c) {
            auto* radio =
                new wxSpecialRadioButton(page_, nextId(), "Choice", wxPoint(170 + c * 180, y), wxSize(150, 34), kCheckA,
                                         kCheckB, 0, 0, nullptr, kHalo, kMark, 17, 11, 6);
            twoState(radio, c);
        }
        y += 42;
        row(y, "native radio + label");
        // wxRB_GROUP opens a new group, and the two buttons made after it with style 0 belong to
        // it, so the order of creation matters.
        auto* first = new wxCustomRadioButton(this, page_, nextId(), "Selected", wxPoint(170, y), wxSize(-1, -1),
                                              wxRB_GROUP, opaque(225, 228, 235), opaque(120, 124, 134));
        new wxCustomRadioButton(this, page_, nextId(), "Not selected", wxPoint(350, y), wxSize(-1, -1), 0,
                                opaque(225, 228, 235), opaque(120, 124, 134));
        auto* off = new wxCustomRadioButton(this, page_, nextId(), "Disabled", wxPoint(530, y), wxSize(-1, -1), 0,
                                            opaque(225, 228, 235), opaque(120, 124, 134));
        first->setValue(true);
        off->Enable(false);
        y += 36;

        heading(170, y, "0 %  /  1 %  /  50 %  /  100 %");
        y += 22;
        row(y, "progress bar (caps)");
        // With a range of 100 the values are percentages: empty, barely begun, half and full. On a
        // bar 210 wide, 1 % is only about 2 pixels.
        const int values[] = {0, 1, 50, 100};
        for (int i = 0; i < 4; ++i) {
            auto* bar = new wxCustomProgressBar(page_, nextId(), 100, wxPoint(170 + i * 230, y), wxSize(210, 22), 0, 4);
            bar->SetBackgroundColour(wxColour(70, 76, 90));
            bar->SetForegroundColour(wxColour(0, 150, 230));
            bar->setValue(values[i]);
        }
        y += 32;
        row(y, "progress bar (flat)");
        for (int i = 0; i < 4; ++i) {
            // This kind takes its two colours packed in the constructor, so no colour setters
            // follow as they do for the bars above.
            auto* bar = new wxSpecialProgressBar(page_, nextId(), 100, wxPoint(170 + i * 230, y), wxSize(210, 14), 0, 4,
                                                 opaque(70, 76, 90), opaque(90, 200, 120));
            bar->setValue(values[i]);
        }
        y += 26;
        row(y, "bars too small for caps");
        for (int i = 0; i < 4; ++i) {
            // 9 wide: flat; 14 x 7: the cap that fits (2).
            auto* narrow = new wxCustomProgressBar(page_, nextId(), 100, wxPoint(170 + i * 60, y), wxSize(9, 22), 0, 4);
            narrow->SetBackgroundColour(wxColour(70, 76, 90));
            narrow->SetForegroundColour(wxColour(0, 150, 230));
            narrow->setValue(values[i]);
            // Each low bar stands between two narrow ones: narrow at x 170 to 179, low at 200 to
            // 214, the next narrow at 230. The 8 pixels down centre its height of 7 beside the 22
            // of its neighbour.
            auto* low =
                new wxCustomProgressBar(page_, nextId(), 100, wxPoint(200 + i * 60, y + 8), wxSize(14, 7), 0, 4);
            low->SetBackgroundColour(wxColour(70, 76, 90));
            low->SetForegroundColour(wxColour(0, 150, 230));
            low->setValue(values[i]);
        }
        y += 34;

        row(y, "themed labels");
        auto* on = createStaticText(true, page_, wxID_ANY, "Themed label", wxPoint(170, y), wxDefaultSize, 0,
                                    opaque(120, 124, 134));
        on->SetForegroundColour(kText);
        // Same arguments and foreground as the label before it, so any difference on screen comes
        // from Enable(false).
        auto* disabled = createStaticText(true, page_, wxID_ANY, "Themed label, disabled", wxPoint(320, y),
                                          wxDefaultSize, 0, opaque(120, 124, 134));
        disabled->SetForegroundColour(kText);
        disabled->Enable(false);
        auto* plain =
            createStaticText(false, page_, wxID_ANY, "Plain label, disabled", wxPoint(520, y), wxDefaultSize, 0, 0);
        plain->Enable(false);
        y += 28;
        row(y, "HTML view");
        auto* html =
            new wxCustomHtmlWindow(page_, nextId(), wxPoint(170, y), wxSize(600, 70), kHtmlViewStyle, "htmlWindow");
        // The colours in the body tag repeat kText (#e1e4eb is 225, 228, 235) and the link-styled
        // button's blue (#6eaaff is 110, 170, 255). They are plain text here and must be changed
        // by hand together with those.
        html->SetPage(
            "<body text=\"#e1e4eb\" link=\"#6eaaff\"><p><b>Welcome.</b> Read the "
            "<a href=\"https://example.org/licence\">licence</a> before you go on; "
            "<i>pictures and local files are never loaded</i>: "
            "<img src=\"file:///etc/hostname\"></p></body>");
        // The body tag names no background, so the page colour is given to the window itself,
        // after the page is set.
        html->SetBackgroundColour(kPage);
    }

private:
    // Counts up from 1000, so no two controls share an id; send() and the focus event put that id
    // into their events.
    int nextId() { return 1000 + ids_++; }
    void heading(int x, int y, const char* text) {
        auto* label = new wxStaticText(page_, wxID_ANY, text, wxPoint(x, y));
        label->SetForegroundColour(wxColour(150, 155, 170));
    }
    // Names a row whose controls start at y; the 6 pixels bring the text nearer their middle. It
    // does not advance y, which is left to the caller.
    void row(int y, const char* name) {
        auto* label = new wxStaticText(page_, wxID_ANY, name, wxPoint(10, y + 6));
        label->SetForegroundColour(kText);
    }
    // Button appears in no parameter, so callers must name it, as in captionRow<wxBackButton>. The
    // type needs this constructor and renderAllBitmaps(), and must be accepted by setState as a
    // wxCustomControl.
    template <typename Button>
    void captionRow(int y, const char* name) {
        row(y, name);
        const State states[] = {Normal, Hover, Pressed, Focused, Disabled};
        for (int s = 0; s < 5; ++s) {
            auto* b = new Button(page_, nextId(), "", wxPoint(170 + s * 150, y), wxSize(46, 32), kCaptionA, kCaptionB,
                                 0, 0, nullptr);
            b->renderAllBitmaps();
            setState(b, states[s]);
        }
    }
    // The three tests combine instead of excluding each other, and the value is set before the
    // hover and the disabling. Column 3 is checked and then entered; column 5 is checked and then
    // disabled; column 0 passes through untouched.
    void twoState(wxTwoStateControl* control, int column) {
        // unchecked, hover, checked, checked hover, disabled, disabled checked
        if (column == 2 || column == 3 || column == 5) control->setValue(true);
        if (column == 1 || column == 3) send(control, wxEVT_ENTER_WINDOW);
        if (column >= 4) control->Enable(false);
    }

    wxPanel* page_;
    // Initialised before the constructor's body runs, which already calls nextId().
    int ids_ = 0;
};

class GalleryApp : public wxApp {
public:
    bool OnInit() override {
        // Not deleted here: a wxWidgets frame destroys itself when it is closed, and closing the
        // last one ends the event loop.
        auto* gallery = new Gallery();
        gallery->Show();
        // Keep the pointer off the controls, so no real hover changes a state.
        wxUIActionSimulator().MouseMove(1279, 799);
        return true;
    }
};

}  // namespace

// Registers the application class without defining main(), which follows below; the plain macro
// would define a second one.
wxIMPLEMENT_APP_NO_MAIN(GalleryApp);

// wxEntry creates the registered GalleryApp, calls OnInit, runs the event loop until the window is
// closed and returns the exit code.
int main(int argc, char** argv) { return wxEntry(argc, argv); }
