// The page elements under a display: placement at the UI scale, the window
// each element type makes (with its colours, fonts and texts), the
// "Overall" progress bar fed from a worker thread through queued events,
// the detail and task lists, pictures with their alignment and the slide
// show, and pictures that are missing or broken.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/imaglist.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "../gui_fakes.h"
#include "../image_fixtures.h"
#include "display_support.h"
#include "installer/core/installer_records.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/page_elements.h"
#include "installer/ui/gui/progress_bars.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/gui/ui_scale.h"
#include "tests/platform/temp_state.h"

namespace {

// An installation with packaged files, a theme, variables and the tasks of
// dialog 0.
struct ElementInstaller : FakeInstaller {
    // Maps an alias to the raw bytes of its packaged file. The strings may hold zero bytes, as the
    // pictures do, so their length is what counts.
    std::map<std::string, std::string> aliases;
    bool themed = false;
    Colour theme[30];
    VariableManager variables;
    std::vector<TaskDescriptor> tasks;
    // Leaves each theme colour unset, so a test that turns the theme on supplies just the entries
    // it needs. The size matches the frame built by makeFrame(), which the placement numbers below
    // rely on.
    ElementInstaller() {
        for (Colour& colour : theme) colour = kColourUnset;
        width = 760;
        height = 520;
    }
    // Serves a packaged file from the map. The buffer is a fresh copy made with new[], and the
    // fake keeps no pointer to it. It is one byte longer than data.size, so text readers find a
    // terminator that the size does not count.
    ErrorChain& GetAliasData(ErrorChain& err, const char* alias, AliasData& data) override {
        // err is returned as it stands on success, so whatever the caller passed in is released
        // first.
        ErrorChain::release(err);
        // A null alias is looked up as the empty string. An alias that maps to an empty string is
        // found and yields size 0, which is a different case from an alias that is not in the map.
        auto found = aliases.find(alias ? alias : "");
        if (found == aliases.end()) return newError(err, "test", -1, "no alias");
        data.size = int64_t(found->second.size());
        data.data = new char[found->second.size() + 1];
        std::memcpy(data.data, found->second.data(), found->second.size());
        data.data[found->second.size()] = '\0';
        return err;
    }
    bool isColourThemeEnabled() override { return themed; }
    Colour getThemeColour(int index) override { return index >= 0 && index < 30 ? theme[index] : kColourUnset; }
    VariableManager* getVariableManager() override { return &variables; }
    int getTaskCount(int dialog) override { return dialog == 0 ? int(tasks.size()) : 0; }
    // Returns a pointer into the vector, which a later push_back may invalidate. Tests therefore
    // fill the tasks before they build the frame.
    TaskDescriptor* getTask(int dialog, int index) override {
        return dialog == 0 && index >= 0 && index < int(tasks.size()) ? &tasks[size_t(index)] : nullptr;
    }
};

// A picture of one colour; with `alpha` an RGBA picture of that opacity.
std::string pngBytes(int width, int height, uint8_t r, uint8_t g, uint8_t b, int alpha = -1) {
    image_fixtures::PngLayout layout;
    layout.width = width;
    layout.height = height;
    // A negative alpha asks for an opaque RGB picture. Zero is a real opacity and gives a fully
    // transparent RGBA picture, so the test is for below zero and not for zero.
    layout.colourType = alpha < 0 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
    const int channels = alpha < 0 ? 3 : 4;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row(size_t(width) * size_t(channels));
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &row[size_t(x) * size_t(channels)];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            if (alpha >= 0) p[3] = uint8_t(alpha);
        }
        layout.rows.push_back(row);
    }
    const std::vector<uint8_t> bytes = image_fixtures::makePng(layout);
    // Built from iterators because PNG data contains zero bytes, which would end a string made
    // from a plain char pointer.
    return std::string(bytes.begin(), bytes.end());
}

// Builds a description as the installer would hand it over, at the default alignment, colours and
// font unless the caller sets them afterwards. text may be null. Mind the order of the strings:
// assign() takes condition and details before the text, while this helper takes the text first.
ElementDescriptor element(int type, const char* name, const char* text, int x, int y, int w, int h,
                          const char* details = "", const char* condition = "") {
    ElementDescriptor descriptor;
    descriptor.assign(name, condition, details, text);
    descriptor.type = type;
    descriptor.layout.x = x;
    descriptor.layout.y = y;
    descriptor.layout.w = w;
    descriptor.layout.h = h;
    return descriptor;
}

// Builds a task whose show and enable conditions are empty by default, which lets it appear and be
// enabled. The state is set on its own because assign() takes only the strings.
TaskDescriptor task(const char* name, int state, const char* current, const char* unreached,
                    const char* show = "", const char* enable = "") {
    TaskDescriptor descriptor;
    descriptor.assign(name, current, "", unreached, show, enable);
    descriptor.state = state;
    return descriptor;
}

// The position in the array is the task state whose picture the alias names. Index 4 belongs to
// tasks that are not enabled, a state the frame gives them itself.
const char* const kTaskIcons[5] = {"icon_not_started", "icon_current", "icon_good_finish", "icon_bad_finish",
                                   "icon_inactive"};

// Starts the toolkit for each test, then the GUI object, and leaves the frame to the test, since
// many settings must be in place before the frame is built. Tests call makeFrame() first and add()
// afterwards, because add() uses the frame without checking it.
class PageElements : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        // The scale, the remembered page size and the last slide chosen live outside the fixture,
        // so a value left by an earlier test would change the results here.
        setUIScale(1.0);
        resetRememberedPageSize();
        resetSlideChoice();
        // A fatal failure here skips the test body, but gtest still runs TearDown, which must
        // therefore cope with a toolkit that never started.
        ASSERT_TRUE(startToolkit(toolkit_)) << "the toolkit could not start on the display";
        ui = std::make_unique<WxGUI>(0);
        ui->setInstaller(&installer);
    }
    // Takes things down in the reverse order of their making. The frame holds a reference to the
    // GUI object, so it goes first, and the toolkit goes last because windows cannot outlive it.
    void TearDown() override {
        if (toolkitStarted(toolkit_)) {
            if (frame) frame->Destroy();
            // Destroying a top-level window only marks it for deletion. The idle pass carries the
            // deletion out while the GUI object still exists.
            wxTheApp->ProcessIdle();
        }
        ui.reset();
        toolkit_.reset();
        // Some tests end at a scale of 1.5, and a failed assertion can leave one set halfway
        // through.
        setUIScale(1.0);
    }
    // Builds and shows the frame directly. The pointer is kept for add() and TearDown(); it is a
    // raw pointer because wxWidgets deletes its windows itself after Destroy().
    MainFrame* makeFrame() {
        frame = new MainFrame(*ui, "Elements", wxSize(760, 520), kMainFrameFramedStyle);
        frame->Show();
        return frame;
    }
    // Creates an element the way a page does and returns the entry stored in the frame, not the
    // local one, so that later changes to the window or bitmap show in the frame's own list.
    // createElement() advances nextId through the pointer.
    PageElement& add(const ElementDescriptor& descriptor) {
        PageElement made;
        frame->createElement(descriptor, made, &nextId);
        frame->dialogElements.append(made);
        return frame->dialogElements.data[frame->dialogElements.count - 1];
    }

    // Declared first, so it is constructed before the installer and the GUI object and destroyed
    // after them.
    TempState state;
    ElementInstaller installer;
    std::unique_ptr<WxGUI> ui;
    MainFrame* frame = nullptr;
    // The first id handed out. Tests that check ids count up from 300.
    int nextId = 300;
    std::unique_ptr<wxInitializer> toolkit_;
};


// A positive position and size are scaled and truncated. A negative size stretches the box to that
// distance from the far edge of the page, and right or bottom alignment measures the position from
// that edge.
TEST_F(PageElements, ArePlacedByAlignmentAndScale) {
    makeFrame();
    int pageWidth = 0, pageHeight = 0;
    frame->getPageSize(pageWidth, pageHeight);
    ASSERT_EQ(pageWidth, 760);
    ASSERT_EQ(pageHeight, 520);
    // The ex to eh fields are the expected box. For x 100 and w -20 the width is 760 - 100 - 20 +
    // 1 = 641. At scale 1.5, y 21 becomes 31 and h -7 becomes -10, so the height is 520 - 31 - 10
    // + 1 = 480. The page size itself is not scaled: right alignment at 10 gives 760 - 15 = 745.
    struct Case {
        double scale;
        int x, y, w, h, hAlign, vAlign;
        int ex, ey, ew, eh;
    } cases[] = {
        {1.0, 100, 10, -20, 30, 0, 0, 100, 10, 641, 30},                     // reaches 20 px before the right edge
        {1.0, 50, 40, 30, 20, Align::Right, Align::Bottom, 710, 480, 30, 20},  // from the right and bottom edges
        {1.0, 5, 6, 0, 0, 0, 0, 5, 6, 0, 0},                                 // no size given
        {1.0, 0, 100, 100, -10, Align::Center, Align::Center, 0, 100, 100, 411},
        {1.5, 11, 21, 33, -7, 0, 0, 16, 31, 49, 480},                        // truncated toward zero
        {1.5, 10, 10, 10, 10, Align::Right, Align::Bottom, 745, 505, 15, 15},
    };
    for (const Case& c : cases) {
        // The scale is read while the element is created, so it has to be set before add().
        setUIScale(c.scale);
        ElementDescriptor descriptor = element(ElementType::Border, "box", "", c.x, c.y, c.w, c.h);
        descriptor.layout.hAlign = c.hAlign;
        descriptor.layout.vAlign = c.vAlign;
        const PageElement& made = add(descriptor);
        SCOPED_TRACE(testing::Message() << "x " << c.x << " w " << c.w << " scale " << c.scale);
        EXPECT_EQ(made.x, c.ex);
        EXPECT_EQ(made.y, c.ey);
        EXPECT_EQ(made.width, c.ew);
        EXPECT_EQ(made.height, c.eh);
        EXPECT_EQ(made.hAlign, c.hAlign);
        EXPECT_EQ(made.vAlign, c.vAlign);
        ASSERT_TRUE(made.window);
        EXPECT_EQ(made.window->GetPosition(), wxPoint(c.ex, c.ey));
        // A box without a size leaves the window's size to the toolkit, so only its position can
        // be compared.
        if (c.ew > 0 && c.eh > 0) {
            EXPECT_EQ(made.window->GetSize(), wxSize(c.ew, c.eh));
        }
    }
    // Without this the box placed next would still be scaled by 1.5, and its x of 20 would become
    // 30.
    setUIScale(1.0);
    // Placing again moves the window to the new box.
    PageElement& moved = frame->dialogElements.data[0];
    frame->placeElement(element(ElementType::Border, "box", "", 20, 30, 200, 100), moved);
    EXPECT_EQ(moved.window->GetPosition(), wxPoint(20, 30));
    EXPECT_EQ(moved.window->GetSize(), wxSize(200, 100));
}

// Runs through the element types with one shared name and condition. Window types get a hidden
// window that carries the element's id; picture types get only a bitmap and wait for
// createImageElement().
TEST_F(PageElements, EachTypeMakesItsWindowHiddenWithTheNextId) {
    installer.aliases["licence.md"] = "# Licence\n\nText.\n";
    installer.aliases["notes.html"] = "<html><body>Notes</body></html>";
    installer.aliases["notes.txt"] = "Plain\r\nnotes";
    installer.aliases["logo"] = pngBytes(20, 10, 200, 0, 0);
    installer.tasks.push_back(task("copy", 0, "Copy files", ""));
    // Makes the shared condition true. The markup views look at it on creation and would make no
    // window if it failed.
    installer.variables.setValue("SHOWN", "1");
    makeFrame();
    // The window name alone does not tell the types apart: the rich text view, the detail list and
    // the plain text view are all called "text". isKind checks the class as well, and for the
    // plain view it also rules out the rich control.
    struct Case {
        int type;
        const char* text;
        const char* windowName;  // null: no window at creation
        bool (*isKind)(wxWindow*);
    } cases[] = {
        {ElementType::Text, "Welcome", "panel", [](wxWindow* w) { return dynamic_cast<wxPanel*>(w) != nullptr; }},
        {ElementType::Image, "logo", nullptr, nullptr},
        {ElementType::HLine, "", "staticLine", [](wxWindow* w) { return dynamic_cast<wxStaticLine*>(w) != nullptr; }},
        {ElementType::RichEditText, "licence.md", "text",
         [](wxWindow* w) { return dynamic_cast<wxRichTextCtrl*>(w) != nullptr; }},
        {ElementType::Progress, "", "gauge",
         [](wxWindow* w) { return dynamic_cast<NativeWxProgressBar*>(w) != nullptr; }},
        {ElementType::List, "", "text", [](wxWindow* w) { return dynamic_cast<wxTextCtrl*>(w) != nullptr; }},
        {ElementType::TaskLB, "", "listCtrl", [](wxWindow* w) { return dynamic_cast<wxListCtrl*>(w) != nullptr; }},
        {ElementType::Border, "", "groupBox", [](wxWindow* w) { return dynamic_cast<wxStaticBox*>(w) != nullptr; }},
        {ElementType::SlideShow, "1", nullptr, nullptr},
        {ElementType::HtmlEditText, "notes.html", "htmlWindow",
         [](wxWindow* w) { return dynamic_cast<wxCustomHtmlWindow*>(w) != nullptr; }},
        {ElementType::PlainEditText, "notes.txt", "text",
         [](wxWindow* w) { return dynamic_cast<wxTextCtrl*>(w) != nullptr && !dynamic_cast<wxRichTextCtrl*>(w); }},
    };
    // A slide show loads its element name followed by a slide number. Each element here is named
    // "logo" and the count is "1", so the only candidate is "logo0".
    installer.aliases["logo0"] = pngBytes(20, 10, 0, 200, 0);
    int expectedId = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each pass uses up one id, including the picture types that make no window, so the
        // expected id moves on before the early continue.
        const PageElement& made = add(element(c.type, "logo", c.text, 10, 10, 200, 100, "", "[?SHOWN]"));
        EXPECT_EQ(made.id, expectedId++);
        EXPECT_EQ(made.type, c.type);
        EXPECT_STREQ(made.name, "logo");
        EXPECT_STREQ(made.condition, "[?SHOWN]");
        if (!c.windowName) {
            EXPECT_FALSE(made.window);
            EXPECT_TRUE(made.bitmap.IsOk());
            continue;
        }
        ASSERT_TRUE(made.window);
        EXPECT_TRUE(c.isKind(made.window.get()));
        EXPECT_EQ(made.window->GetName(), c.windowName);
        EXPECT_EQ(made.window->GetId(), made.id);
        EXPECT_EQ(made.window->GetParent(), frame->panel());
        EXPECT_FALSE(made.window->IsShown());
    }
    EXPECT_EQ(nextId, 300 + int(std::size(cases)));
    // An unknown type takes an id too and makes nothing.
    const PageElement& unknown = add(element(99, "x", "y", 0, 0, 10, 10));
    EXPECT_EQ(unknown.id, nextId - 1);
    EXPECT_FALSE(unknown.window);
}

// Overlong strings are shortened to fit fixed fields rather than written past them. The 300
// characters of the name end as 199 and the 700 of the condition as 511, each followed by the
// terminator.
TEST_F(PageElements, ElementTextsAndConditionsAreCutToTheirFields) {
    makeFrame();
    const std::string longName(300, 'n');
    const std::string longCondition(700, 'c');
    const PageElement& made =
        add(element(ElementType::Border, longName.c_str(), "", 0, 0, 10, 10, "", longCondition.c_str()));
    EXPECT_EQ(std::strlen(made.name), 199u);
    EXPECT_EQ(std::strlen(made.condition), 511u);
}

// A text goes through variable replacement, then loses its control characters except the line
// feed, and is then shown with its ampersands kept.
TEST_F(PageElements, TextsShowTheirLinesAndAmpersandsAsWritten) {
    installer.variables.setValue("PRODUCT", "R&D Tools");
    makeFrame();
    const PageElement& made =
        add(element(ElementType::Text, "t", "Install [PRODUCT]\r\nfor\tall & more", 20, 20, 300, 60));
    ASSERT_TRUE(made.window);
    // A Text element is a panel with one static text inside. The element's window is the panel, so
    // checks of the label, font or alignment have to go to the child.
    wxWindowList& children = made.window->GetChildren();
    ASSERT_EQ(children.size(), 1u);
    auto* text = dynamic_cast<wxStaticText*>(children.front());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetName(), "staticText");
    // Line feed kept, carriage return and tab dropped, '&' literal.
    EXPECT_EQ(text->GetLabelText().utf8_string(), "Install R&D Tools\nforall & more");
    EXPECT_EQ(text->GetSize(), wxSize(300, 60));
    // The two bytes of the accented letter are above 0x7F and must pass through, while 0x01, 0x7F
    // and the tab go. The expected literal is split in two because a "b" straight after \xa9 would
    // be read as another hex digit.
    EXPECT_EQ(printableElementText("a\x01\x7f\xc3\xa9\tb"), "a\xc3\xa9" "b");

    // Empty texts make no window.
    EXPECT_FALSE(add(element(ElementType::Text, "t", "", 0, 0, 10, 10)).window);
    // A null text has to behave like an empty one.
    ElementDescriptor noText = element(ElementType::Text, "t", nullptr, 0, 0, 10, 10);
    EXPECT_FALSE(add(noText).window);
}

// Details are words separated by semicolons. Case does not matter, and unknown or empty words are
// passed over without upsetting the rest.
TEST_F(PageElements, TextDetailsSetAlignmentAndFontStyle) {
    makeFrame();
    // The font a text gets when its description names no size or weight. A text that is not bold
    // must keep this weight, whatever the desktop's default is.
    const wxFont base = makeFont(-1, 0, frame->panel());
    struct Case {
        const char* details;
        long alignment;
        bool bold, italic;
    } cases[] = {
        {"bold;center", wxALIGN_CENTRE_HORIZONTAL, true, false},
        {"BOLD;CENTER", wxALIGN_CENTRE_HORIZONTAL, true, false},
        {"right;italics", wxALIGN_RIGHT, false, true},
        {"left", 0, false, false},
        {";unknown;;", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details);
        const PageElement& made = add(element(ElementType::Text, "t", "Text", 0, 0, 200, 40, c.details));
        ASSERT_TRUE(made.window);
        auto* text = dynamic_cast<wxStaticText*>(made.window->GetChildren().front());
        ASSERT_NE(text, nullptr);
        // Masked to the two alignment bits, because the style also holds unrelated flags. Left
        // alignment has no bit of its own and shows up as 0.
        EXPECT_EQ(text->GetWindowStyleFlag() & (wxALIGN_CENTRE_HORIZONTAL | wxALIGN_RIGHT), c.alignment);
        EXPECT_EQ(text->GetFont().GetWeight() == wxFONTWEIGHT_BOLD, c.bold);
        EXPECT_EQ(text->GetFont().GetStyle() == wxFONTSTYLE_ITALIC, c.italic);
        if (!c.bold) {
            EXPECT_EQ(text->GetFont().GetWeight(), base.GetWeight());
        }
    }
    // Size and weight of the description, at the UI scale; "bold" keeps the size.
    setUIScale(1.5);
    ElementDescriptor sized = element(ElementType::Text, "t", "Big", 0, 0, 200, 40, "bold");
    sized.layout.fontSize = 20;
    sized.layout.fontWeight = 2;
    const PageElement& made = add(sized);
    auto* text = dynamic_cast<wxStaticText*>(made.window->GetChildren().front());
    // The expected height comes from makeFont() at the same scale of 1.5, so the check holds for
    // whatever font the desktop supplies and still fails if "bold" replaces the size of 20.
    EXPECT_EQ(text->GetFont().GetPixelSize().GetHeight(), makeFont(20, 2, frame->panel()).GetPixelSize().GetHeight());
    EXPECT_EQ(text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

// The element keeps the width 0 it was described with, while the window sizes itself to the label.
// The limits are loose because the real size depends on the font.
TEST_F(PageElements, ATextWithoutABoxTakesItsNaturalSize) {
    makeFrame();
    const PageElement& made = add(element(ElementType::Text, "t", "Natural size", 30, 40, 0, 0));
    ASSERT_TRUE(made.window);
    EXPECT_EQ(made.width, 0);
    EXPECT_GT(made.window->GetSize().GetWidth(), 10);
    EXPECT_GT(made.window->GetSize().GetHeight(), 5);
    EXPECT_EQ(made.window->GetPosition(), wxPoint(30, 40));
}

// Entry 0 of an element's colours is the background and entry 1 the text colour. Both matter only
// while the theme is on, and some window types take just the background.
TEST_F(PageElements, ThemeColoursGoToTheWindowsThatTakeThem) {
    installer.themed = true;
    installer.theme[10] = 0xFFE0E0E0u;
    installer.aliases["notes.txt"] = "notes";
    makeFrame();
    const Colour bkg = 0xFF302010u;  // red 0x10, green 0x20, blue 0x30
    const Colour fg = 0xFF0000FFu;   // red
    // Each flag is compared with the outcome of the colour check, so a window that takes a colour
    // it should leave alone fails as surely as one that misses it.
    struct Case {
        int type;
        const char* text;
        bool takesForeground, takesBackground;
    } cases[] = {
        {ElementType::Text, "Hello", true, true},
        {ElementType::HLine, "", true, true},
        {ElementType::List, "", true, true},
        {ElementType::Border, "", true, true},
        {ElementType::TaskLB, "", false, true},  // its own background, set by the list itself
        {ElementType::PlainEditText, "notes.txt", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ElementDescriptor descriptor = element(c.type, "e", c.text, 0, 0, 100, 40);
        descriptor.layout.colours[0] = bkg;
        descriptor.layout.colours[1] = fg;
        const PageElement& made = add(descriptor);
        ASSERT_TRUE(made.window);
        EXPECT_EQ(made.window->GetForegroundColour() == wxColour(255, 0, 0), c.takesForeground);
        EXPECT_EQ(made.window->GetBackgroundColour() == wxColour(0x10, 0x20, 0x30), c.takesBackground);
    }
    // The Text element's own label takes the foreground too.
    ElementDescriptor text = element(ElementType::Text, "t", "Coloured", 0, 0, 100, 20);
    text.layout.colours[1] = fg;
    const PageElement& made = add(text);
    EXPECT_EQ(made.window->GetChildren().front()->GetForegroundColour(), wxColour(255, 0, 0));

    // Without a theme the element colours are not applied.
    installer.themed = false;
    ElementDescriptor plain = element(ElementType::Border, "b", "", 0, 0, 50, 50);
    plain.layout.colours[0] = bkg;
    const PageElement& unthemed = add(plain);
    // Only inequality can be checked, since the default background belongs to the desktop.
    EXPECT_NE(unthemed.window->GetBackgroundColour(), wxColour(0x10, 0x20, 0x30));
}

// Three kinds of bar are possible: the native gauge without a theme, the drawn bar with one, and
// the special bar with a theme and progressBarVersion 1. Whichever kind is made, an element named
// "Overall" becomes the frame's progress bar.
TEST_F(PageElements, ProgressBarsFollowTheThemeAndOverallFeedsTheFrame) {
    makeFrame();
    const PageElement& native = add(element(ElementType::Progress, "Overall", "", 10, 10, 300, 20));
    auto* gauge = dynamic_cast<NativeWxProgressBar*>(native.window.get());
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetRange(), 100);
    EXPECT_TRUE(gauge->HasFlag(wxGA_SMOOTH));
    // The bar is both a window and a ProgressBarInterface, and the two base addresses can differ,
    // so the pointer is converted before it is compared.
    EXPECT_EQ(frame->progressBar, static_cast<ProgressBarInterface*>(gauge));
    // Values above the range are clamped: 140 ends as 100.
    frame->progressBar->setValue(140);
    EXPECT_EQ(gauge->GetValue(), 100);

    // Only the exact name feeds the frame.
    frame->progressBar = nullptr;
    add(element(ElementType::Progress, "overall", "", 10, 40, 300, 20));
    EXPECT_EQ(frame->progressBar, nullptr);

    installer.themed = true;
    const PageElement& drawn = add(element(ElementType::Progress, "Overall", "", 10, 70, 300, 20));
    auto* custom = dynamic_cast<wxCustomProgressBar*>(drawn.window.get());
    ASSERT_NE(custom, nullptr);
    // Rules out the special bar, which needs progressBarVersion 1 as well as the theme.
    EXPECT_EQ(dynamic_cast<wxSpecialProgressBar*>(custom), nullptr);
    EXPECT_EQ(custom->getRange(), 100);
    EXPECT_EQ(frame->progressBar, static_cast<ProgressBarInterface*>(custom));

    installer.configuration.progressBarVersion = 1;
    ElementDescriptor special = element(ElementType::Progress, "Overall", "", 10, 100, 300, 20);
    special.layout.colours[0] = 0xFF203040u;
    special.layout.colours[1] = 0xFF00C000u;
    const PageElement& flat = add(special);
    auto* specialBar = dynamic_cast<wxSpecialProgressBar*>(flat.window.get());
    ASSERT_NE(specialBar, nullptr);
    // The second colour, 0xFF00C000, fills the indicator. The lowest byte is red, so it reads as
    // red 0, green 0xC0, blue 0.
    EXPECT_EQ(specialBar->indicatorColour(), wxColour(0, 0xC0, 0));

    // A destroyed bar is no longer the frame's.
    EXPECT_EQ(frame->progressBar, static_cast<ProgressBarInterface*>(specialBar));
    // A child window is deleted at once, with no idle pass. Both the frame's pointer and the
    // element's window reference must be empty straight afterwards, or later progress would be
    // written to a deleted bar.
    flat.window->Destroy();
    EXPECT_EQ(frame->progressBar, nullptr);
    EXPECT_FALSE(frame->dialogElements.data[frame->dialogElements.count - 1].window);
}

// Progress and status set on a worker thread must not touch any control there. They take effect
// when the main thread processes its pending events.
TEST_F(PageElements, WorkerProgressReachesTheOverallBarOnlyThroughQueuedEvents) {
    // Here the GUI object creates the frame itself through its factory instead of makeFrame(). The
    // factory returns a MainFrame, which is what makes the static_cast below valid.
    ui->setMainWindowFactory([](WxGUI& gui, const wxString& title, const wxSize& size, long style) -> wxFrame* {
        return new MainFrame(gui, title, size, style);
    });
    // Stored in the fixture's member so that add() works on this frame and TearDown() destroys it.
    frame = static_cast<MainFrame*>(ui->createMainFrame());
    ASSERT_NE(frame, nullptr);
    const PageElement& made = add(element(ElementType::Progress, "Overall", "", 10, 10, 300, 20));
    auto* gauge = dynamic_cast<NativeWxProgressBar*>(made.window.get());
    ASSERT_NE(gauge, nullptr);
    const PageElement& line = add(element(ElementType::Text, "Destination", "Waiting", 10, 40, 300, 20));
    auto* status = dynamic_cast<wxStaticText*>(line.window->GetChildren().front());
    ASSERT_NE(status, nullptr);
    // The bar passed on is the one the "Overall" element registered with the frame, so the test
    // covers the whole way from the element's name to the gauge.
    ui->setDetailControls(nullptr, status, frame->progressBar);

    std::thread worker([this] {
        for (int percent = 5; percent <= 60; percent += 5) ui->setProgress(percent);
        ui->setStatus("Copying R&D notes.txt");
    });
    // Joined before anything is read, so all the updates have been issued and the checks do not
    // race with the worker.
    worker.join();
    // Nothing touched the page on the worker's thread.
    EXPECT_EQ(gauge->GetValue(), 0);
    EXPECT_EQ(status->GetLabelText(), "Waiting");
    // Runs the queued events on this thread. The worker sent 5, 10 and so on up to 60, so the
    // gauge ends at the last value, 60.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(gauge->GetValue(), 60);
    EXPECT_EQ(status->GetLabelText().utf8_string(), "Copying R&D notes.txt");
}

TEST_F(PageElements, TheDetailListIsAReadOnlyListOnePointSmaller) {
    makeFrame();
    const PageElement& made = add(element(ElementType::List, "Destfilelist", "", 10, 10, 400, 120));
    auto* list = dynamic_cast<wxTextCtrl*>(made.window.get());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsMultiLine());
    EXPECT_FALSE(list->IsEditable());
    EXPECT_TRUE(list->GetValue().empty());
    // A plain control made on the same panel supplies the default font size. The expected size is
    // one point below it, whatever the desktop uses.
    auto* plain = new wxTextCtrl(frame->panel(), wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY);
    EXPECT_EQ(list->GetFont().GetPointSize(), plain->GetFont().GetPointSize() - 1);
    plain->Destroy();
    // Read-only stops the user from typing, not the program from appending. A text control has no
    // mnemonics, so the ampersand needs no escaping here.
    list->AppendText("Create /opt/demo/a & b\n");
    EXPECT_EQ(list->GetValue().utf8_string(), "Create /opt/demo/a & b\n");
}

// Of four tasks the one whose show condition fails is left out, so three rows remain and the
// indexes close up. A task whose enable condition fails stays in the list, but in state 4 and in
// grey.
TEST_F(PageElements, TaskListShowsTheShownTasksWithStateAndColour) {
    installer.tasks.push_back(task("prepare", 2, "Prepare", ""));
    installer.tasks.push_back(task("copy", 1, "Copy files", "Files & folders"));
    // NOPE is never set, so "[?NOPE]" is false. As a show condition it drops this task; as an
    // enable condition it only greys the next one.
    installer.tasks.push_back(task("hidden", 0, "Hidden", "", "[?NOPE]"));
    installer.tasks.push_back(task("extras", 0, "Extras", "", "", "[?NOPE]"));
    makeFrame();
    // No icon aliases are registered, so the frame has no task pictures, and the list accordingly
    // gets no image list.
    ASSERT_EQ(frame->taskImages(), nullptr);
    const PageElement& made = add(element(ElementType::TaskLB, "TaskList", "", 20, 20, 300, 120));
    auto* list = dynamic_cast<wxListCtrl*>(made.window.get());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->HasFlag(wxLC_REPORT));
    EXPECT_TRUE(list->HasFlag(wxLC_NO_HEADER));
    ASSERT_EQ(frame->tasks.count, 3);
    EXPECT_STREQ(frame->tasks.data[0].name, "prepare");
    EXPECT_EQ(frame->tasks.data[0].state, 2);
    EXPECT_STREQ(frame->tasks.data[1].label, "Files & folders");  // the unreached label first
    EXPECT_STREQ(frame->tasks.data[2].name, "extras");
    EXPECT_EQ(frame->tasks.data[2].state, 4);  // not enabled
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0), "Prepare");
    EXPECT_EQ(list->GetItemText(1).utf8_string(), "Files & folders");
    // The single column is one pixel narrower than the box of 300.
    EXPECT_EQ(list->GetColumnWidth(0), 299);
    EXPECT_EQ(list->GetImageList(wxIMAGE_LIST_SMALL), nullptr);
    EXPECT_EQ(list->GetItemTextColour(2), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    EXPECT_EQ(list->GetItemTextColour(0), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    EXPECT_FALSE(list->IsShown());
}

// With a theme, enabled tasks take theme colour 10 and disabled ones colour 11. The pictures are
// scaled to the size given in the details and flattened onto the list's background.
TEST_F(PageElements, ThemedTaskListsUseTheThemeTextColoursAndTaskPictures) {
    installer.themed = true;
    installer.theme[10] = 0xFFF0F0F0u;
    installer.theme[11] = 0xFF808080u;
    for (int state = 0; state < 5; ++state)
        installer.aliases[kTaskIcons[state]] = pngBytes(24, 24, uint8_t(state * 50), 100, 100, state == 1 ? 128 : -1);
    installer.tasks.push_back(task("one", 1, "One", ""));
    installer.tasks.push_back(task("two", 0, "Two", "", "", "[?NOPE]"));
    makeFrame();
    // The frame already holds the pictures once it is built, before any list exists, so the
    // aliases have to be registered ahead of makeFrame().
    ASSERT_NE(frame->taskImages(), nullptr);
    // "size" alone would set both sides; "height" then replaces the vertical one, which gives
    // pictures of 16 x 12 from files of 24 x 24.
    ElementDescriptor descriptor = element(ElementType::TaskLB, "TaskList", "", 20, 20, 300, 120, "size=16;height=12");
    descriptor.layout.colours[0] = 0xFF000000u;  // black
    const PageElement& made = add(descriptor);
    auto* list = dynamic_cast<wxListCtrl*>(made.window.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetBackgroundColour(), wxColour(0, 0, 0));
    EXPECT_EQ(list->GetItemTextColour(0), wxColour(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(list->GetItemTextColour(1), wxColour(0x80, 0x80, 0x80));
    wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetImageCount(), 5);
    EXPECT_EQ(images->GetSize(), wxSize(16, 12));
    // The half-transparent picture of state 1 is flattened onto black.
    const wxImage current = images->GetBitmap(1).ConvertToImage();
    // The picture has red 50 and green 100 at opacity 128. Over black that leaves 50 * 128 / 255,
    // about 25, and 100 * 128 / 255, about 50. One step of tolerance allows for rounding, and the
    // pixel lies in the middle, away from scaled edges.
    EXPECT_NEAR(current.GetRed(8, 6), 25, 1);
    EXPECT_NEAR(current.GetGreen(8, 6), 50, 1);

    // The image list on its own: the first picture's size when none is given.
    std::unique_ptr<wxImageList> natural(frame->createTaskImageList(*wxWHITE, 0, 0));
    ASSERT_NE(natural, nullptr);
    EXPECT_EQ(natural->GetSize(), wxSize(24, 24));
}

// The task list is for display only: it hands the keyboard focus on and swallows mouse clicks.
TEST_F(PageElements, TaskListPassesTheKeyboardFocusOn) {
    installer.tasks.push_back(task("one", 1, "One", ""));
    makeFrame();
    // The three controls are created in tab order, so the list has a neighbour on either side to
    // pass the focus to.
    auto* before = new wxTextCtrl(frame->panel(), wxID_ANY, "", wxPoint(0, 0), wxSize(50, 20));
    PageElement& made = add(element(ElementType::TaskLB, "TaskList", "", 20, 40, 300, 120));
    auto* after = new wxTextCtrl(frame->panel(), wxID_ANY, "", wxPoint(0, 200), wxSize(50, 20));
    made.window->Show();
    // A focus event on the list moves the focus to the next control.
    frame->navigateForward = true;
    before->SetFocus();
    // The event is sent by hand, so the handler runs even if the desktop does not give the window
    // real focus. The walk below goes up through the parents, so focus on a child of the list
    // would be caught as well.
    wxFocusEvent focus(wxEVT_SET_FOCUS, made.window->GetId());
    focus.SetEventObject(made.window.get());
    made.window->GetEventHandler()->ProcessEvent(focus);
    // Wherever the focus went, it is not in the list.
    for (wxWindow* focused = wxWindow::FindFocus(); focused; focused = focused->GetParent())
        EXPECT_NE(focused, made.window.get());
    (void)after;
    // Clicks do nothing to the list.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(made.window.get());
    // ProcessEvent() returns true only if a handler took the event without skipping it. The
    // control's own handling, which would select a row, is therefore not reached.
    EXPECT_TRUE(made.window->GetEventHandler()->ProcessEvent(click));
}

// The picture is loaded and fitted when the element is created, while its window is made by the
// first call to createImageElement(). A smaller picture keeps its size and is aligned inside the
// box.
TEST_F(PageElements, PicturesAreFittedAlignedAndMadeOnFirstShowing) {
    installer.aliases["small"] = pngBytes(40, 30, 10, 200, 10);
    installer.aliases["wide"] = pngBytes(100, 50, 10, 10, 200);
    installer.aliases["large"] = pngBytes(400, 200, 200, 10, 10);
    makeFrame();
    // Centring a 40 x 30 picture in the 100 x 100 box at 10, 20 adds (100 - 40) / 2 = 30 and (100
    // - 30) / 2 = 35. With right and bottom alignment the box starts at 760 - 10 = 750 and 520 -
    // 20 = 500, and the picture is moved in by 100 - 40 - 1 = 59 and 100 - 30 - 1 = 69. The 400 x
    // 200 picture comes out as 100 x 100, so its proportions are not kept.
    struct Case {
        const char* alias;
        int hAlign, vAlign;
        wxPoint position;
        wxSize size;
    } cases[] = {
        {"small", Align::Center, Align::Center, wxPoint(10 + 30, 20 + 35), wxSize(40, 30)},
        // Right and bottom also measure the box from the page's far edges.
        {"small", Align::Right, Align::Bottom, wxPoint(750 + 59, 500 + 69), wxSize(40, 30)},
        {"small", 0, 0, wxPoint(10, 20), wxSize(40, 30)},
        // Fills its box one way: at the corner even when centred.
        {"wide", Align::Center, Align::Center, wxPoint(10, 20), wxSize(100, 50)},
        // Larger than its box: shrunk into it.
        {"large", 0, 0, wxPoint(10, 20), wxSize(100, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        ElementDescriptor descriptor = element(ElementType::Image, "picture", c.alias, 10, 20, 100, 100);
        descriptor.layout.hAlign = c.hAlign;
        descriptor.layout.vAlign = c.vAlign;
        PageElement& made = add(descriptor);
        ASSERT_TRUE(made.bitmap.IsOk());
        EXPECT_FALSE(made.window);
        // Stands for the page showing the element for the first time.
        frame->createImageElement(made);
        ASSERT_TRUE(made.window);
        auto* bitmap = dynamic_cast<wxStaticBitmap*>(made.window.get());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetName(), "staticBitmap");
        EXPECT_EQ(bitmap->GetId(), made.id);
        EXPECT_EQ(bitmap->GetPosition(), c.position);
        EXPECT_EQ(bitmap->GetSize(), c.size);
        // A second call makes no second window.
        wxWindow* first = made.window.get();
        frame->createImageElement(made);
        EXPECT_EQ(made.window.get(), first);
    }
}

// The picture is white with opacity 0, so none of its own colour may remain and the pixel must
// equal the background exactly.
TEST_F(PageElements, TransparentPicturesAreFlattenedOntoTheirBackground) {
    installer.aliases["glass"] = pngBytes(10, 10, 255, 255, 255, 0);
    makeFrame();
    ElementDescriptor coloured = element(ElementType::Image, "p", "glass", 0, 0, 10, 10);
    coloured.layout.colours[0] = 0xFF0000FFu;  // red
    // The flattening happens while the element is created, so the bitmap can be checked without
    // ever making a window.
    const wxImage onRed = add(coloured).bitmap.ConvertToImage();
    EXPECT_EQ(wxColour(onRed.GetRed(5, 5), onRed.GetGreen(5, 5), onRed.GetBlue(5, 5)), wxColour(255, 0, 0));
    // Without its own colour: the page's background shows through.
    frame->panel()->SetBackgroundColour(wxColour(0x1E, 0x25, 0x30));
    // The element names no background colour, so the panel's colour at this moment is used, not
    // the one it had when the frame was built.
    const wxImage onPage = add(element(ElementType::Image, "p", "glass", 0, 0, 10, 10)).bitmap.ConvertToImage();
    EXPECT_EQ(wxColour(onPage.GetRed(5, 5), onPage.GetGreen(5, 5), onPage.GetBlue(5, 5)), wxColour(0x1E, 0x25, 0x30));
}

// A picture that cannot be loaded is no error for the page: the element is stored without a
// bitmap, and createImageElement() then leaves it without a window.
TEST_F(PageElements, MissingOrBrokenPicturesLeaveTheElementWithoutAWindow) {
    const std::string good = pngBytes(16, 16, 1, 2, 3);
    installer.aliases["empty"] = "";
    installer.aliases["garbage"] = "this is not a picture at all";
    installer.aliases["truncated"] = good.substr(0, good.size() / 2);
    // The first 8 bytes are the PNG signature, so this file is recognised as a PNG but has nothing
    // behind it.
    installer.aliases["header only"] = good.substr(0, 8);
    // In a PNG the signature, the chunk length and the chunk type take 16 bytes. The width follows
    // in bytes 16 to 19 and the height in 20 to 23, most significant byte first; 00 01 86 A0 is
    // 100000.
    std::string huge = pngBytes(1, 1, 0, 0, 0);
    // A header that claims 100000 x 100000 pixels.
    huge[16] = 0, huge[17] = 1, huge[18] = char(0x86), huge[19] = char(0xA0);
    huge[20] = 0, huge[21] = 1, huge[22] = char(0x86), huge[23] = char(0xA0);
    installer.aliases["huge"] = huge;
    makeFrame();
    for (const char* alias : {"missing", "empty", "garbage", "truncated", "header only", "huge", ""}) {
        SCOPED_TRACE(alias);
        PageElement& made = add(element(ElementType::Image, "p", alias, 0, 0, 50, 50));
        EXPECT_FALSE(made.bitmap.IsOk());
        // Must be harmless on an element whose bitmap never loaded.
        frame->createImageElement(made);
        EXPECT_FALSE(made.window);
    }
    // The page goes on: the next element is made as usual.
    EXPECT_TRUE(add(element(ElementType::Border, "b", "", 0, 0, 50, 50)).window);
}

TEST_F(PageElements, SlideShowsPickANamedPictureNeverTheSameTwiceInARow) {
    // The slides are 8, 9 and 10 pixels wide, so the width of a loaded bitmap tells which slide
    // was picked.
    for (int i = 0; i < 3; ++i) installer.aliases["slide" + std::to_string(i)] = pngBytes(8 + i, 8, 0, 0, 0);
    makeFrame();
    // One picture: always the name followed by 0.
    for (int round = 0; round < 3; ++round) {
        // With a single slide the rule against repeats cannot apply, and slide 0 has to come up
        // each time instead of nothing.
        const PageElement& made = add(element(ElementType::SlideShow, "slide", "1", 0, 0, 100, 100));
        ASSERT_TRUE(made.bitmap.IsOk());
        EXPECT_EQ(made.bitmap.GetWidth(), 8);
    }
    // Three pictures: consecutive choices differ, and every one comes up.
    std::set<int> seen;
    // No slide has this width, so the first pick is accepted whatever it is.
    int last = -1;
    for (int round = 0; round < 30; ++round) {
        const PageElement& made = add(element(ElementType::SlideShow, "slide", "3", 0, 0, 100, 100));
        ASSERT_TRUE(made.bitmap.IsOk());
        const int width = made.bitmap.GetWidth();
        EXPECT_NE(width, last);
        last = width;
        seen.insert(width);
    }
    EXPECT_EQ(seen.size(), 3u);
    // Nothing without a name or a count.
    for (const auto& [name, count] : std::vector<std::pair<const char*, const char*>>{
             {"", "3"}, {"slide", "0"}, {"slide", "-2"}, {"slide", "many"}, {"missing", "2"}}) {
        SCOPED_TRACE(std::string(name) + "/" + count);
        // The text of a slide show is its count. Zero, a negative number and a word all mean no
        // slides, an empty name gives none either, and "missing" has a valid count but no files
        // behind it.
        PageElement& made = add(element(ElementType::SlideShow, name, count, 0, 0, 100, 100));
        EXPECT_FALSE(made.bitmap.IsOk());
        frame->createImageElement(made);
        EXPECT_FALSE(made.window);
    }
    // -1 is the answer when there is nothing to choose from.
    EXPECT_EQ(chooseSlide(0), -1);
}

// Unlike a Text element, which gets its window even while its condition is false, a markup view
// checks the condition on creation and makes no window if it fails.
TEST_F(PageElements, MarkupViewsFollowTheirConditionAndStartHidden) {
    installer.aliases["notes.txt"] = "Notes & more";
    makeFrame();
    const PageElement& shown = add(element(ElementType::PlainEditText, "v", "notes.txt", 0, 0, 200, 100));
    ASSERT_TRUE(shown.window);
    EXPECT_FALSE(shown.window->IsShown());
    EXPECT_EQ(static_cast<wxTextCtrl*>(shown.window.get())->GetValue().utf8_string(), "Notes & more");
    // A false condition or a missing file: no window, and the id moves on.
    const int before = nextId;
    EXPECT_FALSE(add(element(ElementType::RichEditText, "v", "notes.txt", 0, 0, 200, 100, "", "[?NOPE]")).window);
    EXPECT_FALSE(add(element(ElementType::HtmlEditText, "v", "nothing.html", 0, 0, 200, 100)).window);
    // Both attempts used up an id, so the numbering does not depend on conditions or on files
    // being present.
    EXPECT_EQ(nextId, before + 2);
}

// Windows exist from creation for texts and from first showing for pictures. In both cases the
// condition is evaluated again on each refresh, so a variable set later brings the element up.
TEST_F(PageElements, ShownByConditionAsThePageDoes) {
    installer.aliases["logo"] = pngBytes(20, 20, 9, 9, 9);
    makeFrame();
    add(element(ElementType::Text, "t", "Only with extras", 0, 0, 200, 20, "", "[?EXTRAS]"));
    add(element(ElementType::Image, "i", "logo", 0, 30, 50, 50, "", "[?EXTRAS]"));
    // What the page does once a second: show what holds, hide the rest,
    // making a picture's window the first time it shows.
    auto refresh = [this] {
        // Iterates by reference, so a window made here is kept in the frame's entry and is not
        // made again on the next pass.
        for (PageElement& made : frame->dialogElements) {
            const bool holds = installer.variables.evaluateCondition(made.condition) != 0;
            // Comes before Show(), so a picture whose condition has just become true appears in
            // this same pass.
            if (holds && !made.window && made.bitmap.IsOk()) frame->createImageElement(made);
            if (made.window) made.window->Show(holds);
        }
    };
    refresh();
    EXPECT_FALSE(frame->dialogElements.data[0].window->IsShown());
    // While the condition is false the picture has its bitmap but no window at all, whereas the
    // text above has a hidden one.
    EXPECT_FALSE(frame->dialogElements.data[1].window);
    installer.variables.setValue("EXTRAS", "1");
    refresh();
    EXPECT_TRUE(frame->dialogElements.data[0].window->IsShown());
    ASSERT_TRUE(frame->dialogElements.data[1].window);
    EXPECT_TRUE(frame->dialogElements.data[1].window->IsShown());
}

// Placing a border again gives its window the size of the box. A picture's window keeps the
// picture's size, and only its position within the new box is worked out afresh.
TEST_F(PageElements, APlacedAgainPictureKeepsItsSizeAndAlignsInTheNewBox) {
    installer.aliases["small"] = pngBytes(40, 30, 10, 200, 10);
    makeFrame();
    ElementDescriptor descriptor = element(ElementType::Image, "kept", "small", 10, 20, 100, 100);
    descriptor.layout.hAlign = Align::Center;
    descriptor.layout.vAlign = Align::Center;
    PageElement& made = add(descriptor);
    frame->createImageElement(made);
    ASSERT_TRUE(made.window);
    descriptor.layout.x = 200;
    descriptor.layout.w = 200;
    frame->placeElement(descriptor, made);
    EXPECT_EQ(made.x, 200);
    EXPECT_EQ(made.width, 200);
    // The new box is 200 wide, so centring adds (200 - 40) / 2 = 80. Its height is unchanged and
    // still adds (100 - 30) / 2 = 35.
    EXPECT_EQ(made.window->GetPosition(), wxPoint(200 + 80, 20 + 35));
    EXPECT_EQ(made.window->GetSize(), wxSize(40, 30));
}

// Labels and pictures cover the page, so they have to pass a press on to the frame for the window
// to be dragged by them.
TEST_F(PageElements, APressOnATextOrPictureStartsAndEndsADrag) {
    installer.aliases["logo"] = pngBytes(20, 20, 9, 9, 9);
    makeFrame();
    const PageElement& text = add(element(ElementType::Text, "t", "Drag me", 10, 10, 100, 20));
    PageElement& picture = add(element(ElementType::Image, "p", "logo", 10, 40, 50, 50));
    frame->createImageElement(picture);
    // Elements start hidden, and a user can press only on visible ones.
    text.window->Show();
    picture.window->Show();
    // For the text the source is the inner label, since that is the window under the mouse, not
    // the panel around it.
    wxWindow* sources[] = {text.window->GetChildren().front(), picture.window.get()};
    for (wxWindow* source : sources) {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(source);
        source->GetEventHandler()->ProcessEvent(press);
        EXPECT_EQ(frame->dragging, 1);
        // The mouse stays with the drag while the button is held.
        EXPECT_NE(wxWindow::GetCapture(), nullptr);
        wxMouseEvent release(wxEVT_LEFT_UP);
        release.SetEventObject(source);
        source->GetEventHandler()->ProcessEvent(release);
        EXPECT_EQ(frame->dragging, 0);
        // The capture has to end with the drag. If it stayed, later mouse input would keep going
        // to the same window, and the next source in the loop would not start from a clean state.
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    }
}

}  // namespace
