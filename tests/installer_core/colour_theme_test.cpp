/*
 * Tests how theme colours get from the installation XML into dialogs. parseColourValue turns
 * RRGGBB text and an opacity into a Colour laid out as 0xAABBGGRR, readColourTheme fills the
 * installer's colour table and resolves named groups, and initColourTheme copies table entries
 * into the colour slots of a dialog, its elements, fields and buttons. The values behind
 * readUIConfiguration matter there too, since they decide whether a check box is coloured as a
 * drawn control. Table and configuration must therefore be set before initColourTheme runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "recording_installer.h"

namespace {

using installer_test::RecordingInstaller;

TEST(ColourTheme, ParsesColourValues) {
    // The digits are read as red, green, blue but stored with red lowest: 123456 becomes
    // 0xFF563412. An opacity with a percent sign is a share of 255 rounded down, so 50% gives 127
    // (0x7F); without the sign it is hexadecimal, so 80 is 0x80. FFF counts as red 00, green 0F,
    // blue FF, hence 0xFFFF0F00.
    struct Case {
        const char* hex;
        const char* opacity;
        Colour expected;
    } cases[] = {
        {"FF0000", nullptr, 0xFF0000FF},
        {"00FF00", "50%", 0x7F00FF00},
        {"00FF00", "80", 0x8000FF00},
        {"00FF00", "1FF", 0xFF00FF00},
        {"00FF00", "250%", 0xFF00FF00},  // clamped to 100 %
        {"00FF00", "0%", 0x0000FF00},
        {"00FF00", "0", 0x0000FF00},
        {"00FF00", "x%", 0xFF00FF00},    // no number: opaque
        {"00FF00", "zz", 0xFF00FF00},
        {"00FF00", "", 0xFF00FF00},
        {"123456", nullptr, 0xFF563412},
        {"abcdef", "100%", 0xFFEFCDAB},
        {"FFF", nullptr, 0xFFFF0F00},  // fewer digits are a smaller number: 000FFF
        // Not a colour: the theme's default applies.
        {"GG0000", nullptr, kColourUnset},
        {"1234567", nullptr, kColourUnset},
        {"", nullptr, kColourUnset},
        {"#FF0000", nullptr, kColourUnset},
        {nullptr, nullptr, kColourUnset},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is undefined, so a null prints as a word instead.
        EXPECT_EQ(parseColourValue(c.hex, c.opacity), c.expected)
            << (c.hex ? c.hex : "null") << " / " << (c.opacity ? c.opacity : "null");
    }
}

TEST(ColourTheme, KeysAndGroups) {
    // The lookup ignores case. Index 0 is a valid colour, so a caller must test for a negative
    // result and not for zero.
    EXPECT_EQ(themeColourIndex("DialogBackground"), 0);
    EXPECT_EQ(themeColourIndex("checkboxcheckmark"), 29);
    EXPECT_EQ(themeColourIndex("Unknown"), -1);
    EXPECT_EQ(themeColourIndex(nullptr), -1);

    RecordingInstaller installer;
    installer.colourGroups.getOrInsert("Brand", 0xFF112233);
    EXPECT_EQ(installer.findColourGroup("Group:Brand", nullptr), 0xFF112233u);
    // The stored group colour comes back as it is: the 10% does not change its alpha of FF. The
    // prefix matches in either case, unlike the name after it.
    EXPECT_EQ(installer.findColourGroup("group:Brand", "10%"), 0xFF112233u);
    EXPECT_EQ(installer.findColourGroup("Group:brand", nullptr), kColourUnset);  // names are exact
    EXPECT_EQ(installer.findColourGroup("Group:Missing", nullptr), kColourUnset);
    EXPECT_EQ(installer.findColourGroup(nullptr, nullptr), kColourUnset);
    // Text without the prefix is parsed as a plain colour, so here the opacity does apply and
    // gives alpha 7F.
    EXPECT_EQ(installer.findColourGroup("0000FF", "50%"), 0x7FFF0000u);
}

TEST(ColourTheme, ReadsSectionsGroupsFirstLaterOverriding) {
    RecordingInstaller installer;
    // Groups are collected before colours are resolved, so DialogBackground may name Brand ahead
    // of its definition. The second section is nested in another tag and is still read. Its
    // ActiveText has no opacity and replaces the whole value, so the alpha goes from 7F to FF.
    installer.load(R"(<NordaGroupInstallation>
  <ColourTheme>
    <DialogBackground>Group:Brand</DialogBackground>
    <customgroup Name="Brand">102030</customgroup>
    <ActiveText Opacity="50%">FFFFFF</ActiveText>
    <ListBackground>Group:Undefined</ListBackground>
    <ButtonsText></ButtonsText>
    <NoSuchColour>000000</NoSuchColour>
    <CustomGroup>000000</CustomGroup>
  </ColourTheme>
  <Other><ColourTheme><ActiveText>00FF00</ActiveText></ColourTheme></Other>
</NordaGroupInstallation>)");
    installer.readColourTheme();
    EXPECT_TRUE(installer.isColourThemeEnabled());
    EXPECT_EQ(installer.getThemeColour(DialogBackground), 0xFF302010u);  // the group defined after it
    EXPECT_EQ(installer.getThemeColour(ActiveText), 0xFF00FF00u);        // the later section wins
    // An undefined group and an empty text both leave the entry unset instead of turning it black.
    EXPECT_EQ(installer.getThemeColour(ListBackground), kColourUnset);
    EXPECT_EQ(installer.getThemeColour(ButtonsText), kColourUnset);
    EXPECT_TRUE(installer.console.contains("WARNING: Colour theme tag is not supported by installer: \"NoSuchColour\""));
    EXPECT_TRUE(installer.console.contains("WARNING: Theme custom group tag is missing 'Name' attribute!"));
}

TEST(ColourTheme, NoSectionLeavesTheThemeOff) {
    RecordingInstaller installer;
    installer.load("<NordaGroupInstallation><Dialogs/></NordaGroupInstallation>");
    installer.readColourTheme();
    EXPECT_FALSE(installer.isColourThemeEnabled());
}

TEST(ColourTheme, UIConfiguration) {
    struct Case {
        const char* children;
        // The values stand in the order of the checks below, with the progress bar's version
        // fifth. dialogsStyle is 1 for the exact text Frameless and 0 for frameless. Tag names are
        // case-sensitive as well: checkboxversion in the last case has no effect.
        UIConfiguration expected;
        const char* warning;
    } cases[] = {
        {"<DialogsStyle>Frameless</DialogsStyle><DialogButtonsVersion>1</DialogButtonsVersion>"
         "<LinkButtonsVersion>1</LinkButtonsVersion><CheckBoxVersion>1</CheckBoxVersion>"
         "<ProgressBarVersion>2</ProgressBarVersion><RadioButtonVersion>1</RadioButtonVersion>"
         "<DirectoryFieldVersion>1</DirectoryFieldVersion>",
         {1, 1, 1, 1, 2, 1, 1}, nullptr},
        {"<DialogsStyle>frameless</DialogsStyle>", {0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"<CheckBoxVersion>one</CheckBoxVersion>", {0, 0, 0, 0, 0, 0, 0},
         "WARNING: Failed parsing value of CheckBoxVersion (integer expected, got: one)"},
        {"<ProgressBarVersion></ProgressBarVersion><checkboxversion>1</checkboxversion>", {0, 0, 0, 0, 0, 0, 0},
         nullptr},
    };
    for (const Case& c : cases) {
        RecordingInstaller installer;
        installer.uiConfiguration.progressBarVersion = 9;  // an empty text sets 0
        const std::string xml = std::string("<R><UIConfiguration>") + c.children + "</UIConfiguration></R>";
        installer.load(xml.c_str());
        EXPECT_EQ(installer.readUIConfiguration(), 0);
        const UIConfiguration& got = *installer.getUIConfiguration();
        // An absent tag leaves the earlier value alone, so the 9 set above survives in the second
        // and third cases. The first case gives 2, and the empty tag in the last gives 0.
        const int expectedProgress = std::string(c.children).find("ProgressBarVersion") == std::string::npos
                                         ? 9
                                         : c.expected.progressBarVersion;
        EXPECT_EQ(got.dialogsStyle, c.expected.dialogsStyle) << c.children;
        EXPECT_EQ(got.dialogButtonsVersion, c.expected.dialogButtonsVersion) << c.children;
        EXPECT_EQ(got.linkButtonsVersion, c.expected.linkButtonsVersion) << c.children;
        EXPECT_EQ(got.checkBoxVersion, c.expected.checkBoxVersion) << c.children;
        EXPECT_EQ(got.progressBarVersion, expectedProgress) << c.children;
        EXPECT_EQ(got.radioButtonVersion, c.expected.radioButtonVersion) << c.children;
        EXPECT_EQ(got.directoryFieldVersion, c.expected.directoryFieldVersion) << c.children;
        if (c.warning) {
            EXPECT_TRUE(installer.console.contains(c.warning)) << c.children;
        }
    }

    RecordingInstaller none;
    none.load("<R/>");
    EXPECT_EQ(none.readUIConfiguration(), 0);
}

// A theme with a distinct value per colour: colour i is 0xFF000000 + i + 1.
void setDistinctTheme(Installer& installer) {
    for (int i = 0; i < kThemeColourCount; ++i) installer.themeColours[i] = 0xFF000000u + Colour(i + 1);
}
// Has to use the same formula as setDistinctTheme. Index 0 gives 0xFF000001 and each index its own
// value, so a colour taken from the wrong entry fails the comparison.
Colour theme(int index) { return 0xFF000000u + Colour(index + 1); }

TEST(ColourTheme, InitFillsOnlyUnsetColours) {
    RecordingInstaller installer;
    setDistinctTheme(installer);
    DialogDescriptor dialog("Welcome", 1, 760, 520, kColourUnset, 0xFFAAAAAA, 0, "", nullptr, nullptr);
    struct ElementCase {
        int type;
        // Slot 0 holds the background and slot 1 the foreground. kColourUnset in a row means that
        // the type takes no theme colour for that slot: a line or border gets a foreground alone,
        // an image a background alone.
        Colour background;
        Colour foreground;
    } elements[] = {
        {ElementType::Text, theme(DialogBackground), theme(ActiveText)},
        {ElementType::Image, theme(DialogBackground), kColourUnset},
        {ElementType::SlideShow, theme(DialogBackground), kColourUnset},
        {ElementType::HLine, kColourUnset, theme(StaticElements)},
        {ElementType::Border, kColourUnset, theme(StaticElements)},
        {ElementType::Progress, theme(ProgressBarBackground), theme(ProgressBarForeground)},
        {ElementType::List, theme(ListBackground), theme(ActiveText)},
        {ElementType::RichEditText, theme(ListBackground), kColourUnset},
        {ElementType::TaskLB, theme(ListBackground), kColourUnset},
        {ElementType::HtmlEditText, theme(ListBackground), kColourUnset},
        {ElementType::PlainEditText, theme(ListBackground), kColourUnset},
    };
    for (const ElementCase& c : elements) {
        ElementDescriptor element;
        element.type = c.type;
        dialog.elements.append(element);
    }
    // Appended after the 11 table rows, so it sits at index std::size(elements). Without its
    // preset slot 0 it would take DialogBackground like the first row.
    ElementDescriptor keeps;
    keeps.type = ElementType::Text;
    keeps.layout.colours[0] = 0xFF0000FF;
    dialog.elements.append(keeps);

    installer.initColourTheme(dialog);
    EXPECT_EQ(dialog.background, theme(DialogBackground));
    EXPECT_EQ(dialog.foreground, 0xFFAAAAAAu);  // set colours never change
    for (int i = 0; i < int(std::size(elements)); ++i) {
        EXPECT_EQ(dialog.elements[i].layout.colours[0], elements[i].background) << "element type " << elements[i].type;
        EXPECT_EQ(dialog.elements[i].layout.colours[1], elements[i].foreground) << "element type " << elements[i].type;
    }
    EXPECT_EQ(dialog.elements[int(std::size(elements))].layout.colours[0], 0xFF0000FFu);
}

TEST(ColourTheme, InitFieldsAndButtons) {
    RecordingInstaller installer;
    setDistinctTheme(installer);
    installer.themeColours[FieldBackground] = kColourUnset;  // falls back to the dialog background
    installer.themeColours[ActiveButtonsText] = kColourUnset;  // falls back to the button's text
    DialogDescriptor dialog("D", 1, 760, 520, 0xFF101010, kColourUnset, 0, "", nullptr, nullptr);
    DialogFieldDescriptor edit;
    edit.type = FieldType::EditBox;
    DialogFieldDescriptor check;
    check.type = FieldType::CheckBox;
    dialog.fields.append(edit);
    dialog.fields.append(check);
    ButtonDescriptor plain, link;
    link.flags = ButtonFlags::LinkStyle;
    dialog.buttons.append(plain);
    dialog.buttons.append(link);

    installer.initColourTheme(dialog);
    const Colour* e = dialog.fields[0].layout.colours;
    // The fallback is the dialog's own background and not the theme's DialogBackground. An
    // ordinary field has eight slots in pairs of background and text: the label, the input box,
    // the button and the invalid state.
    EXPECT_EQ(e[0], 0xFF101010u);
    EXPECT_EQ(e[1], theme(FieldForeground));
    EXPECT_EQ(e[2], theme(InputBoxBackground));
    EXPECT_EQ(e[3], theme(InputBoxText));
    EXPECT_EQ(e[4], theme(ButtonsBackground));
    EXPECT_EQ(e[5], theme(ButtonsText));
    EXPECT_EQ(e[6], theme(InvalidFieldBackground));
    EXPECT_EQ(e[7], theme(InvalidFieldForeground));
    // Without the drawn check box a check box is an ordinary field.
    EXPECT_EQ(dialog.fields[1].layout.colours[1], theme(FieldForeground));
    const Colour* b = dialog.buttons[0].layout.colours;
    EXPECT_EQ(b[0], theme(ButtonsBackground));
    EXPECT_EQ(b[1], theme(ButtonsText));
    EXPECT_EQ(b[2], theme(ActiveButtonsBackground));
    // Slot 3 is the text of an active button. With ActiveButtonsText unset it repeats slot 1,
    // which for the link button below is LinkButtons.
    EXPECT_EQ(b[3], theme(ButtonsText));
    EXPECT_EQ(dialog.buttons[1].layout.colours[1], theme(LinkButtons));
    EXPECT_EQ(dialog.buttons[1].layout.colours[3], theme(LinkButtons));

    // Field labels take ActiveText when the theme has no FieldForeground.
    RecordingInstaller other;
    setDistinctTheme(other);
    other.themeColours[FieldForeground] = kColourUnset;
    DialogDescriptor second("D", 1, 760, 520, kColourUnset, kColourUnset, 0, "", nullptr, nullptr);
    // edit can be used again with its slots unset, because the first call coloured the copy in
    // dialog.fields.
    second.fields.append(edit);
    other.initColourTheme(second);
    EXPECT_EQ(second.fields[0].layout.colours[1], theme(ActiveText));
    EXPECT_EQ(second.fields[0].layout.colours[0], theme(FieldBackground));
}

TEST(ColourTheme, InitDrawnControlsAndSubDialogs) {
    RecordingInstaller installer;
    setDistinctTheme(installer);
    // The version switches work separately: the check box gets the slots of a drawn control, while
    // the radio buttons, whose version stays 0, are coloured as an ordinary field.
    installer.uiConfiguration.checkBoxVersion = 1;
    installer.uiConfiguration.dialogButtonsVersion = 1;
    DialogDescriptor dialog("Tasks", 1, 760, 520, kColourUnset, kColourUnset, DialogFlags::HasSubDialogs, "", nullptr,
                            nullptr);
    DialogFieldDescriptor check, radio;
    check.type = FieldType::CheckBox;
    radio.type = FieldType::RadioButtons;  // radioButtonVersion is 0
    // Two flag fields are involved: Default goes into flags, StyleExit and StyleBack into
    // layout.styleFlags.
    ButtonDescriptor normal, byDefault, exitButton, coloured;
    byDefault.flags = ButtonFlags::Default;
    exitButton.layout.styleFlags = ButtonFlags::StyleExit;
    coloured.layout.styleFlags = ButtonFlags::StyleBack;
    coloured.layout.colours[0] = 0xFF0000FF;
    DialogDescriptor sub("Sub", 2, 760, 520, kColourUnset, kColourUnset, 0, "", nullptr, nullptr);
    sub.fields.append(check);
    sub.fields.append(radio);
    sub.buttons.append(normal);
    sub.buttons.append(byDefault);
    sub.buttons.append(exitButton);
    sub.buttons.append(coloured);
    dialog.subDialogs.append(sub);

    installer.initColourTheme(dialog);
    const DialogDescriptor& s = dialog.subDialogs[0];
    EXPECT_EQ(s.background, theme(DialogBackground));
    const Colour* c = s.fields[0].layout.colours;
    // A drawn check box gives the slots other meanings: pad and text when off, pad and text when
    // on, check mark, hovered pad. Slot 6 stays unset, although an ordinary field has its invalid
    // background there.
    EXPECT_EQ(c[0], theme(CheckBoxPadOff));
    EXPECT_EQ(c[1], theme(CheckBoxTextOff));
    EXPECT_EQ(c[2], theme(CheckBoxPadOn));
    EXPECT_EQ(c[3], theme(CheckBoxTextOn));
    EXPECT_EQ(c[4], theme(CheckBoxCheckMark));
    EXPECT_EQ(c[5], theme(CheckBoxPadHovered));
    EXPECT_EQ(c[6], kColourUnset);
    EXPECT_EQ(s.fields[1].layout.colours[1], theme(FieldForeground));

    const Colour* n = s.buttons[0].layout.colours;
    EXPECT_EQ(n[0], theme(ButtonsBackground));
    EXPECT_EQ(n[1], theme(ButtonsText));
    EXPECT_EQ(n[2], theme(ActiveButtonsBackground));
    EXPECT_EQ(n[3], theme(ActiveButtonsText));
    const Colour* d = s.buttons[1].layout.colours;
    // The default button has four theme entries of its own, in the same slot order: background,
    // text, active background, active text.
    EXPECT_EQ(d[0], theme(DefaultButtonBackground));
    EXPECT_EQ(d[1], theme(DefaultButtonText));
    EXPECT_EQ(d[2], theme(DefaultActiveButtonBackground));
    EXPECT_EQ(d[3], theme(DefaultActiveButtonText));
    // The exit style takes its background from InactiveText, so changing that theme entry also
    // changes exit buttons.
    EXPECT_EQ(s.buttons[2].layout.colours[0], theme(InactiveText));
    EXPECT_EQ(s.buttons[3].layout.colours[0], 0xFF0000FFu);

    // Without the sub-dialog flag the sub-dialogs are left alone.
    DialogDescriptor flat("Flat", 1, 760, 520, kColourUnset, kColourUnset, 0, "", nullptr, nullptr);
    flat.subDialogs.append(sub);
    installer.initColourTheme(flat);
    // sub was still unset when appended, as the earlier call coloured the copy in
    // dialog.subDialogs, so an unset background shows that this call passed it over.
    EXPECT_EQ(flat.subDialogs[0].background, kColourUnset);
}

}  // namespace
