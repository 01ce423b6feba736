// The drawn directory field on a display: chosen by the UI configuration,
// laid out by its measured label or AlignPositionX (also at a UI scale of
// 1.5, for both variants), typed keys cleaned into the variable, and the
// hover and focus colours of text box and label.
#include <wx/textctrl.h>

#include "field_test_support.h"
#include "installer/ui/gui/directory_field.h"
#include "installer/ui/gui/drawn_buttons.h"

namespace {

// Builds directory fields in the fixture's window and reads back the ids, geometry, values and
// colours of their controls. The configuration, theme and record are filled in before a field is
// made, since they decide which variant appears and how it looks. Input is simulated: keys go
// through the text box's own key emulation, and hover and focus events are handed straight to its
// event handler, so the real pointer and focus are not needed. The results are then read from the
// controls, from the installer's variables and from the frame's text focus flag.
class DrawnDirectoryFields : public FieldWindow {
protected:
    // Returns null when the made field is not a DirectoryField, so callers assert on the result
    // before using it. An alignPositionX of 0 leaves the text box to be placed by the measured
    // label width.
    DirectoryField* directory(const char* variable, int alignPositionX = 0) {
        DialogFieldDescriptor record = fieldRecord(FieldType::Directory, "Install to", variable);
        record.layout.alignPositionX = alignPositionX;
        return dynamic_cast<DirectoryField*>(make(record));
    }
    // ProcessEvent runs the handlers before it returns, so a caller can check colours and flags on
    // the very next line.
    void send(wxWindow* window, wxEvent& event) { window->GetEventHandler()->ProcessEvent(event); }
};

TEST_F(DrawnDirectoryFields, TheConfigurationChoosesTheVariantAndTheLabelIsMeasured) {
    installer.variables.setValue("TARGET", "/opt/demo");
    DirectoryField* native = directory("TARGET");
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(dynamic_cast<SpecialDirectoryField*>(native), nullptr);

    // Version 1 selects the drawn variant for fields made from here on. The new y and nextId give
    // the second field its own row and a known id range starting at 400.
    installer.configuration.directoryFieldVersion = 1;
    y = 200;
    nextId = 400;
    auto* drawn = dynamic_cast<SpecialDirectoryField*>(directory("TARGET"));
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->textBox()->GetId(), 400);
    EXPECT_EQ(drawn->label()->GetId(), 401);
    EXPECT_EQ(drawn->browseButton()->GetId(), 402);
    EXPECT_NE(dynamic_cast<wxBrowseButton*>(drawn->browseButton()), nullptr);
    EXPECT_EQ(drawn->textBox()->GetValue(), "/opt/demo");

    // The expected label width is measured with this font, so it has to match the one the drawn
    // label uses; another size or style would shift each x and width below.
    const wxFont labelFont = makeFont(15, 2, frame->panel());
    int labelWidth = 0, labelHeight = 0;
    frame->panel()->GetTextExtent("Install to", &labelWidth, &labelHeight, nullptr, nullptr, &labelFont);
    const int w = 760 - 16 - 40;
    // With w = 704 the box starts at 48 + labelWidth and is 650 - labelWidth wide, so it ends at
    // 698 whatever the label. The button starts at 40 + 704 - 38 = 706, which leaves a gap of 8.
    EXPECT_EQ(drawn->textBox()->GetPosition().x, 40 + 8 + labelWidth);
    EXPECT_EQ(drawn->textBox()->GetSize().GetWidth(), w - 16 - 38 - labelWidth);
    EXPECT_EQ(drawn->browseButton()->GetPosition().x, 40 + w - 38);
    // Label and text box end on one line.
    const wxRect box = drawn->textBox()->GetRect();
    const wxRect label = drawn->label()->GetRect();
    EXPECT_EQ(box.GetBottom(), label.GetBottom());
    EXPECT_EQ(drawn->browseButton()->GetPosition().y, box.GetTop());
    // Making a field moves the fixture's y on by the field's height, here the taller of the two
    // controls plus 12.
    EXPECT_EQ(y, 200 + drawn->height);
    EXPECT_EQ(drawn->height, std::max(box.GetHeight(), label.GetHeight()) + 12);
}

// The scale is set before the page is measured and the fields are made. Lengths grow by half: the
// position 200 becomes 300, the gap 8 becomes 12 and the drawn button's 38 becomes 57, while the
// left edge stays at 40.
TEST_F(DrawnDirectoryFields, AlignPositionXPlacesTheTextBoxAtAScaleOfOneAndAHalf) {
    setUIScale(1.5);
    int pageWidth = 0, pageHeight = 0;
    frame->getPageSize(pageWidth, pageHeight);
    const int w = pageWidth - 24 - 40;  // the whole row
    struct Case {
        int version;
        int button;
    } cases[] = {{0, 45}, {1, 57}};
    for (const Case& c : cases) {
        installer.configuration.directoryFieldVersion = c.version;
        DirectoryField* field = directory("TARGET", 200);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->textBox()->GetPosition().x, 300) << c.version;
        EXPECT_EQ(field->textBox()->GetSize().GetWidth(), 40 + w - 12 - 300 - c.button) << c.version;
        EXPECT_EQ(field->browseButton()->GetPosition().x, 40 + w - c.button) << c.version;
    }
}

TEST_F(DrawnDirectoryFields, TypedKeysAreCleanedIntoTheVariableAndEmptyIsInvalid) {
    installer.configuration.directoryFieldVersion = 1;
    installer.variables.setValue("TARGET", "");
    DirectoryField* field = directory("TARGET");
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->validate());
    // The event is built by hand, so key code and character are both filled in. The box keeps the
    // raw text with its doubled slash and trailing blank; only the variable receives the cleaned
    // path.
    for (char c : std::string("/srv//demo ")) {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = c;
        key.m_uniChar = wxChar(c);
        field->textBox()->EmulateKeyPress(key);
    }
    EXPECT_EQ(field->textBox()->GetValue(), "/srv//demo ");
    EXPECT_EQ(value("TARGET"), "/srv/demo");
    EXPECT_TRUE(field->validate());
    EXPECT_FALSE(field->inChange);
}

TEST_F(DrawnDirectoryFields, HoverAndFocusColourTheTextBoxAndTheLabel) {
    installer.configuration.directoryFieldVersion = 1;
    const wxColour hover(0x30, 0x60, 0x90), focused(0xF0, 0xE0, 0xD0), normal(0x11, 0x22, 0x33);
    // Theme colours carry red in the lowest byte: 0x00906030 gives red 0x30, green 0x60 and blue
    // 0x90, which is the hover colour above.
    installer.theme[22] = 0x00906030u;
    installer.theme[9] = 0x00D0E0F0u;
    installer.theme[10] = 0x00332211u;
    installer.variables.setValue("TARGET", "/opt");
    DirectoryField* field = directory("TARGET");
    ASSERT_NE(field, nullptr);
    wxTextCtrl* box = field->textBox();
    wxWindow* label = field->label();
    EXPECT_EQ(box->GetBackgroundColour(), normal);
    EXPECT_EQ(label->GetForegroundColour(), normal);

    struct Step {
        wxEventType event;
        wxColour background;
        wxColour labelColour;
        bool textFocus;
    } steps[] = {
        {wxEVT_ENTER_WINDOW, hover, normal, false},
        {wxEVT_SET_FOCUS, focused, focused, true},
        {wxEVT_LEAVE_WINDOW, focused, focused, true},   // the focus wins
        {wxEVT_ENTER_WINDOW, focused, focused, true},
        {wxEVT_KILL_FOCUS, hover, normal, false},       // still hovered
        {wxEVT_LEAVE_WINDOW, normal, normal, false},
    };
    // The steps build on one another, as hover and focus carry over from one event to the next, so
    // their order matters. The label follows the focus alone and ignores hovering.
    for (const Step& step : steps) {
        if (step.event == wxEVT_SET_FOCUS || step.event == wxEVT_KILL_FOCUS) {
            wxFocusEvent event(step.event, box->GetId());
            send(box, event);
        } else {
            wxMouseEvent event(step.event);
            // The mouse event's constructor takes no id, unlike the focus event's, so it is set
            // separately.
            event.SetId(box->GetId());
            send(box, event);
        }
        EXPECT_EQ(box->GetBackgroundColour(), step.background) << step.event;
        EXPECT_EQ(label->GetForegroundColour(), step.labelColour) << step.event;
        EXPECT_EQ(frame->textInputFocused, step.textFocus) << step.event;
    }
}

TEST_F(DrawnDirectoryFields, TheRecordsColoursApplyWithoutATheme) {
    installer.configuration.directoryFieldVersion = 1;
    installer.variables.setValue("TARGET", "");
    DialogFieldDescriptor record = fieldRecord(FieldType::Directory, "Install to", "TARGET");
    record.layout.colours[2] = 0x00FFEEDDu;  // InputBkgColour
    record.layout.colours[6] = 0x000000C0u;  // InvalidBkgColour
    auto* field = dynamic_cast<DirectoryField*>(make(record));
    ASSERT_NE(field, nullptr);
    int layoutY = 100;
    // The colours are checked after a layout pass, which picks the invalid colour over the input
    // colour while the variable is empty. Once "/x" is stored, the second pass switches to the
    // input colour, 0x00FFEEDD read as red 0xDD, green 0xEE, blue 0xFF.
    field->updateLayout(&layoutY);
    EXPECT_EQ(field->textBox()->GetBackgroundColour(), wxColour(0xC0, 0, 0));  // empty: invalid
    field->textBox()->SetValue("/x");
    field->updateLayout(&layoutY);
    EXPECT_EQ(field->textBox()->GetBackgroundColour(), wxColour(0xDD, 0xEE, 0xFF));
}

}  // namespace
