// The colour theme and the UI configuration: reading the ColourTheme and
// UIConfiguration sections, resolving colour values, and filling the unset
// colours of the dialog records from the theme.
#include "installer/core/installer.h"

#include <strings.h>

#include "common/text_utils.h"

namespace {

// Sets the record's colour from the theme only while it is unset; an unset
// theme colour leaves it unset.
void fill(Colour& slot, Colour value) {
    // A colour already set wins, so where several fills aim at one slot the first with a value
    // decides it.
    if (slot == kColourUnset) slot = value;
}

}  // namespace

// Turns colour text into a colour: a group reference takes the colour stored for that group, and
// other text is parsed together with its opacity. The opacity is not applied to a reference. A
// null value or an unknown group gives kColourUnset without a log line.
Colour Installer::findColourGroup(const char* value, const char* opacity) {
    if (!value) return kColourUnset;
    if (const char* group = colourGroupReference(value)) {
        const Colour* colour = colourGroups.lookup(group);
        return colour ? *colour : kColourUnset;
    }
    return parseColourValue(value, opacity);
}

// Goes through the ColourTheme sections in document order and merges them into themeColours and
// colourGroups. Nothing is cleared between sections, so a later section overrides the colours it
// names and leaves the others as they were.
void Installer::readColourTheme() {
    for (int theme = document.FindNode("ColourTheme", -1); theme >= 0;
         theme = document.FindNode("ColourTheme", theme)) {
        // Only a result of exactly 1 admits the section: a condition that cannot be evaluated
        // skips it, just as a false one does.
        if (evaluateCondition(document.GetAttribute(theme, "Condition")) != 1) continue;
        themeEnabled = 1;
        Table<int> children;
        document.GetChildren(theme, children);
        // Groups first, so that the colours of this section can name them
        // whatever the order they were written in.
        for (int pass = 0; pass < 2; ++pass) {
            for (int child : children) {
                const char* tag = document[child].name;
                const bool isGroup = tag && strcasecmp(tag, "CustomGroup") == 0;
                // Pass 0 keeps only CustomGroup children and pass 1 only the others. Within pass 0
                // document order still counts: a group that refers to another group of its section
                // finds it only when that one stands earlier.
                if (isGroup != (pass == 0)) continue;
                const char* text = document[child].text;
                // An empty tag is passed over, so it does not reset a colour that an earlier
                // section gave.
                if (!text || !*text) continue;
                if (evaluateCondition(document.GetAttribute(child, "Condition")) != 1) continue;
                const Colour colour = findColourGroup(text, document.GetAttribute(child, "Opacity"));
                if (isGroup) {
                    const char* name = document.GetAttribute(child, "Name");
                    if (!name || !*name) {
                        log("WARNING: Theme custom group tag is missing 'Name' attribute!");
                        continue;
                    }
                    ColourGroupMap::Position position = colourGroups.getOrInsert(name, colour);
                    // The assignment makes the newest definition win when the name was already in
                    // the map. Colours resolved earlier through the old definition were stored as
                    // values and do not change with it.
                    if (position.valid()) position.value() = colour;
                    continue;
                }
                const int index = themeColourIndex(tag);
                if (index < 0) {
                    // A child without a name can reach this point, and a null pointer must not be
                    // passed to %s.
                    log("WARNING: Colour theme tag is not supported by installer: \"%s\"", tag ? tag : "");
                    continue;
                }
                themeColours[index] = colour;
            }
        }
    }
}

// Reads the first UIConfiguration section only. A switch whose tag is absent keeps its present
// value, an empty tag sets it to 0, and text that is no integer sets it to 0 with a warning. These
// values choose the colour rules in initColourTheme, so they have to be read before it runs.
int Installer::readUIConfiguration() {
    const int section = document.FindNode("UIConfiguration", -1);
    if (section < 0) return 0;
    struct Switch {
        const char* name;
        // A pointer to member lets one loop fill every switch; a further integer switch needs only
        // a row in the table.
        int UIConfiguration::*field;
    };
    static constexpr Switch kSwitches[] = {
        {"DialogButtonsVersion", &UIConfiguration::dialogButtonsVersion},
        {"LinkButtonsVersion", &UIConfiguration::linkButtonsVersion},
        {"CheckBoxVersion", &UIConfiguration::checkBoxVersion},
        {"ProgressBarVersion", &UIConfiguration::progressBarVersion},
        {"RadioButtonVersion", &UIConfiguration::radioButtonVersion},
        {"DirectoryFieldVersion", &UIConfiguration::directoryFieldVersion},
    };
    const int style = document.FindChild(section, "DialogsStyle", -1);
    if (style >= 0) {
        const char* text = document[style].text;
        // The comparison is exact, including case: "frameless" gives 0, as does an empty tag.
        uiConfiguration.dialogsStyle = text && std::strcmp(text, "Frameless") == 0 ? 1 : 0;
    }
    for (const Switch& item : kSwitches) {
        const int node = document.FindChild(section, item.name, -1);
        if (node < 0) continue;
        const char* text = document[node].text;
        int32_t value = 0;
        if (text && *text && !parseIntStrict(value, text)) {
            log("WARNING: Failed parsing value of %s (integer expected, got: %s)", item.name, text);
            value = 0;
        }
        uiConfiguration.*item.field = value;
    }
    return 0;
}

// Fills the unset colours of a dialog, its sub-dialogs, elements, fields and buttons. Colours
// given in the record itself stay. A sub-dialog is filled from the theme by the same rules and
// does not take over its parent's background.
void Installer::initColourTheme(DialogDescriptor& record) {
    const Colour* theme = themeColours;
    fill(record.background, theme[DialogBackground]);
    fill(record.foreground, theme[DialogForeground]);
    if (record.flags & DialogFlags::HasSubDialogs) {
        for (DialogDescriptor& sub : record.subDialogs) initColourTheme(sub);
    }
    // Taken after the fill above, so that elements and fields fall back to the background the
    // dialog really has, whether it came from the record or from the theme.
    const Colour dialogBackground = record.background;

    for (ElementDescriptor& element : record.elements) {
        Colour& background = element.layout.colours[0];
        Colour& foreground = element.layout.colours[1];
        switch (element.type) {
            case ElementType::Text:
                fill(foreground, theme[ActiveText]);
                fill(background, dialogBackground);
                break;
            case ElementType::Image:
            case ElementType::SlideShow:
                fill(background, dialogBackground);
                break;
            case ElementType::HLine:
            case ElementType::Border:
                fill(foreground, theme[StaticElements]);
                break;
            case ElementType::Progress:
                fill(foreground, theme[ProgressBarForeground]);
                fill(background, theme[ProgressBarBackground]);
                break;
            case ElementType::List:
                fill(foreground, theme[ActiveText]);
                fill(background, theme[ListBackground]);
                break;
            // These types get only a background here; their foreground stays as the record gave
            // it.
            case ElementType::RichEditText:
            case ElementType::TaskLB:
            case ElementType::HtmlEditText:
            case ElementType::PlainEditText:
                fill(background, theme[ListBackground]);
                break;
            default:
                break;
        }
    }

    for (DialogFieldDescriptor& field : record.fields) {
        Colour* c = field.layout.colours;
        // The colour slots of a drawn toggle mean something else than those of other fields: 0 and
        // 1 are pad and text when off, 2 and 3 the same when on, 4 the check mark, 5 the hovered
        // pad.
        const bool drawnToggle = (field.type == FieldType::CheckBox && uiConfiguration.checkBoxVersion == 1) ||
                                 (field.type == FieldType::RadioButtons && uiConfiguration.radioButtonVersion == 1);
        if (drawnToggle) {
            fill(c[1], theme[CheckBoxTextOff]);
            fill(c[0], theme[CheckBoxPadOff]);
            fill(c[3], theme[CheckBoxTextOn]);
            fill(c[2], theme[CheckBoxPadOn]);
            fill(c[5], theme[CheckBoxPadHovered]);
            fill(c[4], theme[CheckBoxCheckMark]);
            // Without this the ordinary fills below would put input box and button colours into
            // toggle slots the theme left unset, and colour slots 6 and 7 too.
            continue;
        }
        // A theme that names a field foreground means it for field labels.
        fill(c[1], theme[FieldForeground] != kColourUnset ? theme[FieldForeground] : theme[ActiveText]);
        // With no field background in the theme, the field takes the dialog's own background and
        // blends into the page.
        fill(c[0], theme[FieldBackground] != kColourUnset ? theme[FieldBackground] : dialogBackground);
        // From here the slots go in pairs, background before text: 2 and 3 the input box, 4 and 5
        // the field's button, 6 and 7 the field while its content is invalid.
        fill(c[2], theme[InputBoxBackground]);
        fill(c[3], theme[InputBoxText]);
        fill(c[4], theme[ButtonsBackground]);
        fill(c[5], theme[ButtonsText]);
        fill(c[6], theme[InvalidFieldBackground]);
        fill(c[7], theme[InvalidFieldForeground]);
    }

    for (ButtonDescriptor& button : record.buttons) {
        Colour* c = button.layout.colours;  // 0 background, 1 text, 2 active background, 3 active text
        if (uiConfiguration.dialogButtonsVersion == 1) {
            // Must be noted before the fills: once c[0] has the theme's colour, it can no longer
            // be told from one the record gave.
            const bool backgroundWasUnset = c[0] == kColourUnset;
            const bool isDefault = (button.flags & ButtonFlags::Default) != 0;
            fill(c[1], theme[isDefault ? DefaultButtonText : ButtonsText]);
            fill(c[0], theme[isDefault ? DefaultButtonBackground : ButtonsBackground]);
            fill(c[3], theme[isDefault ? DefaultActiveButtonText : ActiveButtonsText]);
            fill(c[2], theme[isDefault ? DefaultActiveButtonBackground : ActiveButtonsBackground]);
            const int titleBar = ButtonFlags::StyleExit | ButtonFlags::StyleIconize | ButtonFlags::StyleBack;
            // A plain assignment, because c[0] may already hold the button background filled in
            // above. A title bar button without a background of its own ends with InactiveText,
            // and one with its own keeps it.
            if ((button.layout.styleFlags & titleBar) && backgroundWasUnset) c[0] = theme[InactiveText];
            continue;
        }
        fill(c[1], theme[(button.flags & ButtonFlags::LinkStyle) ? LinkButtons : ButtonsText]);
        fill(c[0], theme[ButtonsBackground]);
        // The active colours fall back to the normal ones, so c[1] and c[0] have to be filled
        // first. With ButtonsText white and ActiveButtonsText unset, c[3] becomes white too, and
        // the button looks the same when active.
        fill(c[3], theme[ActiveButtonsText] != kColourUnset ? theme[ActiveButtonsText] : c[1]);
        fill(c[2], theme[ActiveButtonsBackground] != kColourUnset ? theme[ActiveButtonsBackground] : c[0]);
    }
}
