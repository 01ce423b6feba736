// The dialog description reader: the Dialogs (or UninstallDialogs) and
// ExitConfirmation sections into the dialog records, the control-variable
// names, which parts of a dialog depend on a variable, and the clean-up of
// directory fields' values before an installation run.
//
// The description comes with a downloaded package: every number is read
// with a bound, every text is cut to its record field, and a broken
// sub-dialog section stops the reading with an error instead of leaving a
// dialog whose tasks and pages disagree.
#include <strings.h>

#include <cstring>

#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/folder_rule.h"
#include "installer/core/installer.h"
#include "installer/core/triggers.h"

namespace {

// Null matches nothing, not even another null, so the result of GetAttribute can be passed
// straight in when an attribute may be missing. Letter case is ignored: "LEFT" equals "left".
bool sameWord(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Unknown or missing text gives Align::None. With allowCenter false, "center" also counts as
// unknown; readButtons reads that way, while elements and fields accept it.
int horizontalAlign(const char* text, bool allowCenter) {
    if (sameWord(text, "left")) return Align::Left;
    if (sameWord(text, "right")) return Align::Right;
    if (allowCenter && sameWord(text, "center")) return Align::Center;
    return Align::None;
}

// The vertical twin of horizontalAlign. A centred result is the same Align::Center value on both
// axes, so only the layout member it is stored in tells which axis is meant.
int verticalAlign(const char* text, bool allowCenter) {
    if (sameWord(text, "top")) return Align::Top;
    if (sameWord(text, "bottom")) return Align::Bottom;
    if (allowCenter && sameWord(text, "center")) return Align::Center;
    return Align::None;
}

// Compares with strcmp, unlike the alignment words: "bold" is not "Bold" and gives 0, the same
// result as a missing attribute.
int fontWeight(const char* text) {
    if (!text) return 0;
    if (std::strcmp(text, "Normal") == 0) return 1;
    if (std::strcmp(text, "Light") == 0) return 2;
    if (std::strcmp(text, "Bold") == 0) return 3;
    return 0;
}

// An integer attribute read like atoi; `fallback` when it is missing.
int intAttribute(const PXML& document, int node, const char* name, int fallback) {
    const char* text = document.GetAttribute(node, name);
    return text ? parseIntLoose(text) : fallback;
}

// "\n" written as two characters becomes CR LF, in place (same length).
void expandLineBreaks(char* text) {
    // The loop needs two characters to look at, so an empty or one-character text is left as it
    // is, and a backslash at the very end stays.
    if (!text) return;
    for (char* p = text; p[0] && p[1]; ++p) {
        // Example: the four characters a, \, n, b become a, CR, LF, b. A doubled backslash does
        // not protect the pair: in \\n the second backslash and the n are still replaced and the
        // first one stays.
        if (p[0] == '\\' && p[1] == 'n') {
            p[0] = '\r';
            p[1] = '\n';
            // Steps over the LF just written; the loop's own step then moves to the first
            // character after the pair.
            ++p;
        }
    }
}

// Pairs of type word and field number. The number is kept as text and goes through parseIntLoose
// in readFields, so a new entry needs a plain decimal there. The words are matched without regard
// to case.
const char* const kFieldTypes[][2] = {{"Directory", "30"}, {"CheckBox", "31"},        {"RadioButtons", "32"},
                                      {"InstallParameter", "34"}, {"EditBox", "36"}, {"Password", "37"},
                                      {"DiskSpace", "38"}, {"TextWithLinks", "40"}};

// The order is part of the meaning: readElements stores ElementType::Text plus the position here,
// so "Image" gives Text + 1 and "HLine" Text + 2. Inserting or moving a word shifts the type of
// those after it unless the ElementType values change in step.
const char* const kElementKinds[] = {"Text",  "Image",     "HLine",     "RichEditText", "Progress",     "List",
                                     "TaskLB", "Border",   "SlideShow", "HtmlEditText", "PlainEditText"};

// One control variable: the slot it fills in controlVariableNames, the tag that names it, and the
// conditions under which its absence deserves a warning. The conditions affect only the log; the
// slot is emptied either way.
struct ControlRoleTag {
    int role;
    const char* tag;
    const char* requiredWhenPath;  // null: always reported when missing
    const char* requiredWhenNode;
};

// An entry sets at most one of the two conditions. readControlVariableNames evaluates the path
// first and the node second, so with both set the node's answer would replace the path's.
const ControlRoleTag kControlRoles[] = {
    {PreviousInstallationRole, "PreviousInstallation", nullptr, nullptr},
    {LegacyInstallationRole, "LegacyInstallation", "/NordaGroupInstallation/ProductDesc/LegacyApplication", nullptr},
    {ShouldUninstallRole, "ShouldUninstall", nullptr, nullptr},
    {CustomizeSettingsRole, "CustomizeSettings", nullptr, nullptr},
    {ProgressDetailsRole, "ProgressDetails", nullptr, nullptr},
    {InstallErrorRole, "InstallError", nullptr, nullptr},
    {UninstallErrorRole, "UninstallError", nullptr, nullptr},
    {DlgConditionRole, "DlgCondition", nullptr, nullptr},
    {ExternalLegacyInstallationRole, "ExternalLegacyInstallation",
     "/NordaGroupInstallation/ProductDesc/ExternalLegacyApplication", nullptr},
    {InstallationsCountRole, "InstallationsCount", nullptr, "InstallationCleanup"},
    {CleanupLogFileRole, "CleanupLogFile", nullptr, "InstallationCleanup"},
    // Never reported missing (the node it waits for is itself): only a
    // failure page that says what came back needs it.
    {RestoredInstallationRole, "RestoredInstallation", nullptr, "RestoredInstallation"},
};

}  // namespace

// ---------------------------------------------------------------------------
// Dialogs

int Installer::readDialogs(bool uninstall) {
    const int section = document.FindNode(uninstall ? "UninstallDialogs" : "Dialogs", -1);
    if (section < 0) return -1;
    int error = 0;
    // Declared before useIndex on purpose: locals are destroyed in reverse order, so
    // dialogChildIndex_ is set back to null while the index still exists. Swapping the two would
    // leave the member pointing at a dead object for a moment.
    PXMLChildIndex index;
    index.build(document);  // without memory for it, the document is asked
    // Clears the shared pointer on whichever return is taken. Until then dialogNodeChildren and
    // dialogNodeChild answer from the index, also for the exit confirmation below.
    struct UseIndex {
        const PXMLChildIndex*& slot;
        ~UseIndex() { slot = nullptr; }
    } useIndex{dialogChildIndex_};
    dialogChildIndex_ = &index;
    Table<int> children;
    dialogNodeChildren(section, children);
    for (int node : children) {
        // The error is looked at only at the start of the next turn, so the dialog that failed is
        // still appended; the dialogs after it are not. The exit confirmation is read even then,
        // and the caller learns of the failure from the result alone.
        if (error) break;
        DialogDescriptor record;
        // Has to come first: it replaces the whole record, so anything read earlier would be lost,
        // and it sets the node index and flags that the readers below depend on.
        readDialogAttributes(record, node);
        splitText(document.GetAttribute(node, "Retain"), ';', record.retained, 0);
        readFields(record);
        readElements(record);
        int buttons = readButtons(record);
        readTriggers(record);
        if (record.flags & DialogFlags::HasSubDialogs) {
            const int subButtons = readSubDialogs(record);
            if (subButtons < 0)
                error = -1;
            else
                buttons += subButtons;
        }
        // Neither the dialog nor its sub-dialogs brought a usable button, so a line and a standard
        // set are added to keep the dialog operable. Buttons on the sub-dialogs alone are enough
        // to prevent this, since their number was added to the count.
        if (buttons == 0) {
            ElementDescriptor line;
            line.type = ElementType::HLine;
            line.layout = {1, 70, -1, 1};
            line.layout.hAlign = Align::Left;
            line.layout.vAlign = Align::Bottom;
            line.setText("");
            record.elements.append(std::move(line));

            // The standard buttons share size, height and bottom alignment. Next at 100 and Back
            // at 190 both count from the right side: 190 is 100 plus the width of 80 plus a gap of
            // 10, so a changed width means changing Back's x as well.
            auto addButton = [&record](const char* label, int shift, int flags, const char* action, int x,
                                       int hAlign) {
                ButtonDescriptor button;
                button.assign(label, "", "", action);
                button.dialogShift = shift;
                button.flags = flags;
                button.layout.x = x;
                button.layout.y = 50;
                button.layout.w = 80;
                button.layout.h = 30;
                button.layout.hAlign = hAlign;
                button.layout.vAlign = Align::Bottom;
                record.buttons.append(button);
            };
            addButton("&Next", 1, ButtonFlags::Shift, "", 100, Align::Right);
            addButton("&Cancel", 0, ButtonFlags::RunActions, "Cancel", 20, Align::Left);
            // These three names get no Back button. The comparison ignores case, and it looks at
            // the dialog's name, not at its Finish or BadFinish flags.
            if (!sameWord(record.name, "Welcome") && !sameWord(record.name, "Finish") &&
                !sameWord(record.name, "BadFinish"))
                addButton("&Back", -1, ButtonFlags::Shift, "", 190, Align::Right);
        }
        dialogs.append(std::move(record));
    }

    // Looked up in the whole document rather than under the section, so the install and uninstall
    // readings use the same node.
    const int exitNode = document.FindNode("ExitConfirmation", -1);
    if (exitNode >= 0) {
        hasExitConfirmationDialog = 1;
        // Must be set before the two readers, which find their children through the record's
        // nodeIndex. Fields and triggers are not read for this dialog, so such nodes in it have no
        // effect.
        exitConfirmationDialog.nodeIndex = exitNode;
        readElements(exitConfirmationDialog);
        readButtons(exitConfirmationDialog);
    }
    return error;
}

// Builds the record anew from the node's attributes and assigns it over the old one, so lists
// already in the record do not survive. Used for main dialogs and sub-dialogs alike. An index
// outside the document gives a default record.
void Installer::readDialogAttributes(DialogDescriptor& record, int node) {
    if (node < 0 || node >= document.count()) {
        record = DialogDescriptor();
        return;
    }
    uint32_t flags = 0;
    Table<RefString> words;
    splitText(document.GetAttribute(node, "Special"), ';', words, 0);
    // Several words may map to one flag: "1" is a second spelling of "BadFinish". The words are
    // joined by ';' in the attribute, so "AutoNext;Finish" sets both flags.
    static const struct {
        const char* word;
        uint32_t flag;
    } kSpecial[] = {{"BadFinish", DialogFlags::BadFinish}, {"1", DialogFlags::BadFinish},
                    {"HasSubDialogs", DialogFlags::HasSubDialogs}, {"AutoNext", DialogFlags::AutoNext},
                    {"Finish", DialogFlags::Finish}, {"WeakCondition", DialogFlags::WeakCondition},
                    {"Busy", DialogFlags::Busy}, {"Automated", DialogFlags::Automated},
                    {"NoCaption", DialogFlags::NoCaption}};
    for (RefString& word : words) {
        bool known = false;
        for (const auto& special : kSpecial) {
            if (sameWord(word.c_str(), special.word)) {
                flags |= special.flag;
                known = true;
                break;
            }
        }
        // An unknown word costs a warning only; the other words of the attribute still count.
        if (!known) log("WARNING: Unknown dialog special attribute encontered: %s", word.c_str());
    }
    // A setting of the whole interface, added to what the node itself asks for: with this style
    // each dialog and sub-dialog loses its caption, whatever its Special attribute says.
    if (uiConfiguration.dialogsStyle == 1) flags |= DialogFlags::NoCaption;
    DialogDescriptor built(document[node].name, node, intAttribute(document, node, "w", DialogDescriptor::kDefaultWidth),
                           intAttribute(document, node, "h", DialogDescriptor::kDefaultHeight),
                           findColourGroup(document.GetAttribute(node, "BkgColour"), nullptr),
                           findColourGroup(document.GetAttribute(node, "FgColour"), nullptr), flags,
                           document.GetAttribute(node, "Condition"), document.GetAttribute(node, "AutoCondition"),
                           document.GetAttribute(node, "InstallerAlias"));
    record = std::move(built);
}

// Fills record.tasks from <TaskList>, or from the children of <SubDialogs> when there is no task
// list. fromTaskList tells readSubDialogs which it was, because the two cases are paired with
// pages differently. Returns -1 if the dialog has no sub-dialogs flag or neither tag exists.
int Installer::readTaskList(DialogDescriptor& record, bool& fromTaskList) {
    fromTaskList = false;
    if (!(record.flags & DialogFlags::HasSubDialogs)) return -1;
    int list = dialogNodeChild(record.nodeIndex, "TaskList");
    fromTaskList = list >= 0;
    if (list < 0) list = dialogNodeChild(record.nodeIndex, "SubDialogs");
    if (list < 0) {
        log("ERROR: Could NOT find <TaskList> nor <SubDialogs> tag! (parent: %s)", record.name.c_str());
        return -1;
    }
    Table<int> children;
    dialogNodeChildren(list, children);
    for (int node : children) {
        TaskDescriptor task;
        task.assign(document[node].name, document.GetAttribute(node, "CurrentLabel"),
                    document.GetAttribute(node, "FinishLabel"), document.GetAttribute(node, "UnreachedLabel"),
                    document.GetAttribute(node, "ShowCondition"), document.GetAttribute(node, "EnableCondition"));
        record.tasks.append(task);
    }
    return 0;
}

// Reads the tasks first, then one page for each of them, so that tasks and subDialogs end up
// equally long. Returns the number of buttons on all pages, which may be 0, or -1 on failure;
// readDialogs must therefore test for a negative result before adding it.
int Installer::readSubDialogs(DialogDescriptor& record) {
    if (!(record.flags & DialogFlags::HasSubDialogs)) return -1;
    bool fromTaskList = false;
    if (readTaskList(record, fromTaskList) < 0) return -1;
    // Needed even though readTaskList succeeded: that may have been through <TaskList> alone, and
    // the pages exist only under <SubDialogs>.
    const int section = dialogNodeChild(record.nodeIndex, "SubDialogs");
    if (section < 0) {
        log("ERROR: Could NOT find <SubDialogs> tag! (parent: %s)", record.name.c_str());
        return -1;
    }
    Table<int> children;
    dialogNodeChildren(section, children);
    // A mismatch is logged but does not stop the reading. With three tasks and two pages, the task
    // without a page gets an empty one; pages that no task picks are left out.
    if (children.count != record.tasks.count) log("ERROR: Tasks count is not the same as subdialogs count");
    int buttons = 0;
    for (int i = 0; i < record.tasks.count; ++i) {
        int node = -1;
        // Tasks from a list are matched by exact name, so their order may differ from the pages':
        // tasks A, B with pages B, A give task A the second page. Without a list, task i was made
        // from child i itself, so the position is enough, and two children of the same name still
        // get their own pages.
        if (fromTaskList) {
            for (int child : children) {
                if (document[child].name && std::strcmp(document[child].name, record.tasks[i].name) == 0) {
                    node = child;
                    break;
                }
            }
        } else if (i < children.count) {
            node = children[i];
        }
        // Task i and sub-dialog i stay paired: a task without a page gets an
        // empty one, so that the tasks after it keep their own pages.
        DialogDescriptor sub;
        if (node >= 0) {
            // The same order as in readDialogs, for the same reason: the attributes replace the
            // record. A sub-dialog's own sub-dialogs are not read; the nesting is one level deep.
            readDialogAttributes(sub, node);
            splitText(document.GetAttribute(node, "Retain"), ';', sub.retained, 0);
            readFields(sub);
            readElements(sub);
            buttons += readButtons(sub);
            readTriggers(sub);
        } else {
            log("WARNING: No sub-dialog for task \"%s\" (parent: %s); it gets an empty page", record.tasks[i].name,
                record.name.c_str());
            sub.setNames(record.tasks[i].name, "");
            // No node stands behind this page. The readers test for a negative index before they
            // ask for children.
            sub.nodeIndex = -1;
        }
        record.subDialogs.append(std::move(sub));
    }
    return buttons;
}

// Appends the <Button> children to the record and returns how many buttons the record then holds.
// The callers pass a record without buttons, so that is the number read here.
int Installer::readButtons(DialogDescriptor& record) {
    Table<int> children;
    if (record.nodeIndex >= 0) dialogNodeChildren(record.nodeIndex, children);
    for (int node : children) {
        if (!sameWord(document[node].name, "Button")) continue;
        const char* label = document[node].text;
        // A button without a label, or without coordinates as tested below, is dropped and not
        // counted. A dialog with only such buttons therefore ends up with the standard set from
        // readDialogs.
        if (!label || !*label) continue;
        const char* x = document.GetAttribute(node, "x");
        const char* y = document.GetAttribute(node, "y");
        if (!x || !y) {
            log("WARNING: Button tag with no specified coordinates");
            continue;
        }
        ButtonDescriptor button;
        ElementLayout& layout = button.layout;
        layout.x = parseIntLoose(x);
        layout.y = parseIntLoose(y);
        layout.w = intAttribute(document, node, "w", 80);
        layout.h = intAttribute(document, node, "h", 30);
        layout.hAlign = horizontalAlign(document.GetAttribute(node, "HAlign"), false);
        layout.vAlign = verticalAlign(document.GetAttribute(node, "VAlign"), false);
        int flags = 0;
        const char* action = document.GetAttribute(node, "Action");
        // Starts empty, so a button without an action passes an empty text to assign rather than
        // null.
        char actionText[512] = {};
        if (action) {
            copyBounded(actionText, action, sizeof actionText);
            flags |= ButtonFlags::RunActions;
            // These two actions also leave the current dialog, so they carry the Shift flag even
            // when DialogShift is missing. The flag can thus be set while the shift itself is 0;
            // test the flag, not the number.
            if (sameWord(actionText, "ExitConfirmed") || sameWord(actionText, "ReturnFromExit"))
                flags |= ButtonFlags::Shift;
        }
        int shift = intAttribute(document, node, "DialogShift", 0);
        if (shift != 0) flags |= ButtonFlags::Shift;
        const char* disableable = document.GetAttribute(node, "Disableable");
        if (disableable && parseIntLoose(disableable) == 1) flags |= ButtonFlags::Disableable;
        const char* linkStyle = document.GetAttribute(node, "LinkStyle");
        if (linkStyle && parseIntLoose(linkStyle) == 1) flags |= ButtonFlags::LinkStyle;
        const char* isDefault = document.GetAttribute(node, "Default");
        if (isDefault && parseIntLoose(isDefault) != 0) flags |= ButtonFlags::Default;
        const char* name = document.GetAttribute(node, "Name");
        // Well-known names are handled after the attributes and win over them: Name="Next" with
        // DialogShift="3" still moves by 1, and "Cancel" replaces any Action given. Next and Back
        // leave an Action in place, so such a button both runs it and moves.
        if (sameWord(name, "Next")) {
            flags |= ButtonFlags::Shift | ButtonFlags::Default;
            shift = 1;
        } else if (sameWord(name, "Back")) {
            flags |= ButtonFlags::Shift;
            shift = -1;
        } else if (sameWord(name, "Cancel")) {
            copyBounded(actionText, "Cancel", sizeof actionText);
            flags |= ButtonFlags::RunActions;
        } else if (sameWord(name, "Help")) {
            copyBounded(actionText, "Help", sizeof actionText);
            flags |= ButtonFlags::RunActions;
        } else if (sameWord(name, "Customize")) {
            copyBounded(actionText, "[CUSTOMIZE]='1'", sizeof actionText);
            flags |= ButtonFlags::Shift | ButtonFlags::RunActions;
            shift = 1;
        } else if (sameWord(name, "Express")) {
            copyBounded(actionText, "[CUSTOMIZE]='0'", sizeof actionText);
            flags |= ButtonFlags::Shift | ButtonFlags::RunActions;
            shift = -1;
        }
        button.assign(label, document.GetAttribute(node, "Condition"), document.GetAttribute(node, "EnableCondition"),
                      actionText);
        button.dialogShift = shift;
        button.flags = flags;
        // layout refers to button.layout, so everything written through it must happen before the
        // button is appended to the record.
        layout.colours[0] = findColourGroup(document.GetAttribute(node, "BkgColour"), nullptr);
        layout.colours[1] = findColourGroup(document.GetAttribute(node, "FgColour"), nullptr);
        layout.colours[2] = findColourGroup(document.GetAttribute(node, "ActiveBkgColour"), nullptr);
        layout.colours[3] = findColourGroup(document.GetAttribute(node, "ActiveFgColour"), nullptr);
        Table<RefString> styles;
        splitText(document.GetAttribute(node, "Style"), ';', styles, 0);
        int styleCount = 0;
        for (RefString& style : styles) {
            int bit = 0;
            if (std::strcmp(style.c_str(), "Exit") == 0) bit = ButtonFlags::StyleExit;
            if (std::strcmp(style.c_str(), "Iconize") == 0) bit = ButtonFlags::StyleIconize;
            if (std::strcmp(style.c_str(), "Back") == 0) bit = ButtonFlags::StyleBack;
            // Counts different styles, not words: "Exit;Exit" is one style and passes, "Exit;Back"
            // is two and is logged. The words are case-sensitive here.
            if (bit && !(layout.styleFlags & bit)) {
                layout.styleFlags |= bit;
                ++styleCount;
            }
        }
        if (styleCount > 1)
            log("ERROR: A button's style can be only one of the following \"Exit\", \"Iconize\" or \"Back\"");
        readFontAttributes(node, layout);
        record.buttons.append(button);
    }
    return record.buttons.count;
}

// Shared by buttons, elements and fields. The size changes only when the attribute parses as a
// whole integer, so a missing or malformed one keeps the layout's value. The weight is written
// each time, as 0 when missing or unknown.
void Installer::readFontAttributes(int node, ElementLayout& layout) {
    if (const char* fontSize = document.GetAttribute(node, "FontSize")) {
        int32_t size = -1;
        if (parseIntStrict(size, fontSize))
            layout.fontSize = size;
        else
            log("WARNING: Failed parsing value of %s (integer expected, got: %s)", "FontSize", fontSize);
    }
    layout.fontWeight = fontWeight(document.GetAttribute(node, "FontWeight"));
}

// Appends the children whose tag is one of kElementKinds, in document order. Other children, such
// as buttons and fields, are passed over silently because their own readers take them.
void Installer::readElements(DialogDescriptor& record) {
    Table<int> children;
    if (record.nodeIndex >= 0) dialogNodeChildren(record.nodeIndex, children);
    for (int node : children) {
        int type = 0;
        for (int i = 0; i < int(sizeof kElementKinds / sizeof kElementKinds[0]); ++i) {
            if (sameWord(document[node].name, kElementKinds[i])) {
                type = ElementType::Text + i;
                break;
            }
        }
        // Zero stands for "not an element", which works only as long as ElementType::Text is not
        // zero.
        if (!type) continue;
        ElementDescriptor element;
        element.type = type;
        ElementLayout& layout = element.layout;
        layout.x = intAttribute(document, node, "x", 0);
        layout.y = intAttribute(document, node, "y", 0);
        layout.w = intAttribute(document, node, "w", 0);
        layout.h = intAttribute(document, node, "h", 0);
        layout.hAlign = horizontalAlign(document.GetAttribute(node, "HAlign"), true);
        layout.vAlign = verticalAlign(document.GetAttribute(node, "VAlign"), true);
        layout.colours[0] = findColourGroup(document.GetAttribute(node, "BkgColour"), nullptr);
        layout.colours[1] = findColourGroup(document.GetAttribute(node, "FgColour"), nullptr);
        readFontAttributes(node, layout);
        // An element whose text could not be stored is left out, and the rest of the dialog is
        // still read.
        if (!element.assign(document.GetAttribute(node, "Name"), document.GetAttribute(node, "Condition"),
                            document.GetAttribute(node, "Details"), document[node].text)) {
            log("ERROR: Out of memory reading the text of element \"%s\"", element.name.c_str());
            continue;
        }
        expandLineBreaks(element.text);
        record.elements.append(std::move(element));
    }
}

// Appends the <Field> children to the record. The node's text is the name of the variable the
// field edits; label, conditions and the rest come from attributes.
void Installer::readFields(DialogDescriptor& record) {
    Table<int> children;
    if (record.nodeIndex >= 0) dialogNodeChildren(record.nodeIndex, children);
    for (int node : children) {
        if (!sameWord(document[node].name, "Field")) continue;
        DialogFieldDescriptor field;
        const char* variable = document[node].text;
        field.assign(document.GetAttribute(node, "Label"), variable, document.GetAttribute(node, "Content"),
                     document.GetAttribute(node, "Condition"), document.GetAttribute(node, "Description"),
                     document.GetAttribute(node, "Enable"), document.GetAttribute(node, "ValidationVariable"),
                     document.GetAttribute(node, "Tooltip"), document.GetAttribute(node, "Style"));
        field.validCondition = RefString::fromCString(document.GetAttribute(node, "ValidCondition"));
        field.invalidText = RefString::fromCString(document.GetAttribute(node, "InvalidText"));
        const char* type = document.GetAttribute(node, "Type");
        // A missing or unknown type matches no entry, and the field keeps the type its descriptor
        // starts with.
        for (const auto& known : kFieldTypes) {
            if (sameWord(type, known[0])) {
                field.type = parseIntLoose(known[1]);
                break;
            }
        }
        // Depends on both the type and the name, so it has to stay after assign and the type
        // lookup.
        if (field.type == FieldType::Directory) field.pathsUnder = pathsWrittenUnder(field.name);
        ElementLayout& layout = field.layout;
        // A missing position or size is stored as -1 here, where readElements stores 0, so for a
        // field an omitted value can be told from a given 0.
        layout.x = intAttribute(document, node, "x", -1);
        layout.y = intAttribute(document, node, "y", -1);
        layout.w = intAttribute(document, node, "w", -1);
        layout.h = intAttribute(document, node, "h", -1);
        layout.hAlign = horizontalAlign(document.GetAttribute(node, "HAlign"), true);
        layout.vAlign = verticalAlign(document.GetAttribute(node, "VAlign"), true);
        layout.alignPositionX = intAttribute(document, node, "AlignPositionX", 0);
        readFontAttributes(node, layout);
        static const char* const kColourNames[] = {"LabelColour",     "InputBkgColour",   "InputFgColour",
                                                   "ButtonBkgColour", "ButtonFgColour",   "InvalidBkgColour",
                                                   "InvalidFgColour"};
        // Slot 0 is left alone: the seven names fill slots 1 to 7, "LabelColour" going to 1 and
        // "InvalidFgColour" to 7. A longer list needs the loop bound and the size of
        // layout.colours checked.
        for (int i = 0; i < 7; ++i)
            layout.colours[i + 1] = findColourGroup(document.GetAttribute(node, kColourNames[i]), nullptr);
        // A field on a variable the disk space evaluator tracks gets a trigger of its own, which
        // sets the variable to its own value: for a variable DIR the value text is "[DIR]".
        // getVariableUsage recognises the trigger by its DiskSpace type and refreshes the fields.
        if (variable && *variable && diskSpaceEvaluator.isTracked(variable)) {
            TriggerDescriptor trigger;
            char value[1024];
            formatBounded(value, sizeof value, "[%s]", variable);
            trigger.assign(variable, value, "");
            trigger.evaluateOn = TriggerMoment::Start | TriggerMoment::Dynamic | TriggerMoment::End;
            trigger.type = TriggerType::DiskSpace;
            record.triggers.append(trigger);
        }
        record.fields.append(field);
    }
}

// The one way the readers list a node's children: through the index while readDialogs runs,
// through the document at other times.
void Installer::dialogNodeChildren(int node, Table<int>& out) const {
    if (dialogChildIndex_)
        dialogChildIndex_->children(node, out);
    else
        document.GetChildren(node, out);
}

// First child with exactly this name, or -1. The names are compared with regard to case, unlike
// the tags matched by sameWord in the other readers.
int Installer::dialogNodeChild(int node, const char* name) const {
    if (!dialogChildIndex_) return document.FindChild(node, name, -1);
    Table<int> children;
    dialogChildIndex_->children(node, children);
    for (int child : children)
        if (document[child].name && std::strcmp(document[child].name, name) == 0) return child;
    return -1;
}

// ---------------------------------------------------------------------------
// Control variables

int Installer::readControlVariableNames() {
    const int section = document.FindNode("InstallerControlVariables", -1);
    if (section < 0) return 1;
    for (const ControlRoleTag& role : kControlRoles) {
        // The role number is the index into the names, so each role value must lie within that
        // array, and each slot must hold kControlVariableSize bytes.
        char* slot = controlVariableNames[role.role];
        const int node = document.FindChild(section, role.tag, -1);
        if (node < 0) {
            slot[0] = 0;
            bool report = true;
            // Example: a missing CleanupLogFile is logged only if the document has an
            // InstallationCleanup node, while a missing InstallError is logged in any case.
            if (role.requiredWhenPath) report = document.FindPath(-1, role.requiredWhenPath) >= 0;
            if (role.requiredWhenNode) report = document.FindNode(role.requiredWhenNode, -1) >= 0;
            if (report) log("WARNING: Missing control variable specifier in the installation template. (tag %s)", role.tag);
            continue;
        }
        const char* text = document[node].text;
        if (!text || !*text) {
            slot[0] = 0;
            log("WARNING: Missing tag data for variable specifier in the installation template. (tag %s)", role.tag);
            continue;
        }
        copyBounded(slot, text, kControlVariableSize);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Variable usage and directory fields

int Installer::getVariableUsage(const char* name, int dialog, int subDialog) {
    if (!name || dialog < 0 || dialog >= dialogs.count) return 0;
    DialogDescriptor& main = dialogs[dialog];
    DialogDescriptor* examined = &main;
    // A sub-dialog index that does not apply, such as -1 or one past the end, means the main
    // dialog is examined instead.
    if (subDialog >= 0 && (main.flags & DialogFlags::HasSubDialogs) && subDialog < main.subDialogs.count)
        examined = &main.subDialogs[subDialog];
    int usage = 0;
    Table<RefString> validationNames;
    // Two more than a name: one for the '$' and one for the terminating zero.
    char reference[kVariableNameSize + 2];
    formatBounded(reference, sizeof reference, "$%s", name);
    for (DialogFieldDescriptor& field : examined->fields) {
        if (usage & UpdateParts::Fields) break;
        if (std::strstr(field.condition, name) || std::strstr(field.enable, name)) usage |= UpdateParts::Fields;
        if (field.validationVariable[0]) validationNames.append(RefString::fromCString(field.validationVariable));
        VariableRecord* record = new VariableRecord;
        const int found = variables.lookup(field.name, nullptr, 0, record);
        // A field also depends on the variable through its own variable's expression: if that is
        // recalculated and contains "$ROOT", a change of ROOT changes the field. The condition and
        // enable texts need not mention it.
        if (VariableManager::isStoredResult(found) && (record->flags & kVariableRecalculate) &&
            std::strstr(record->expression, reference))
            usage |= UpdateParts::Fields;
        // The record is allocated anew for each field, so a continue or break added above this
        // line would leak it.
        delete record;
    }
    for (ElementDescriptor& element : examined->elements) {
        if (usage & UpdateParts::Elements) break;
        if (!element.condition[0]) continue;
        if (std::strstr(element.condition, name)) {
            usage |= UpdateParts::Elements;
            break;
        }
        // An indirect dependency: the element's condition names the validation variable of a field
        // gathered above, not the changed variable itself. This is why the fields are gone through
        // before the elements.
        for (RefString& validation : validationNames) {
            if (std::strstr(element.condition, validation.c_str())) {
                usage |= UpdateParts::Elements;
                break;
            }
        }
    }
    for (ButtonDescriptor& button : examined->buttons) {
        if (button.enableCondition[0] && std::strstr(button.enableCondition, name)) usage |= UpdateParts::Buttons;
    }
    // Tasks are taken from the main dialog even when a sub-dialog is examined, because
    // readTaskList stores them only there.
    for (TaskDescriptor& task : main.tasks) {
        if (task.enableCondition[0] && std::strstr(task.enableCondition, name)) {
            usage |= UpdateParts::Tasks;
            break;
        }
    }
    for (TriggerDescriptor& trigger : examined->triggers) {
        // A trigger's condition does not name the parts itself; the trigger carries its own list
        // of what to refresh.
        if (std::strstr(trigger.condition, name)) usage |= trigger.updateList;
        if (trigger.type == TriggerType::DiskSpace && std::strcmp(trigger.variable, name) == 0)
            usage |= UpdateParts::Fields;
    }
    return usage;
}

// Rewrites the stored values of directory fields into the resolved form, for main dialogs and
// their sub-dialogs. It walks the records made by readDialogs, so it does nothing before those
// exist.
void Installer::initFieldVariables() {
    auto cleanFields = [this](DialogDescriptor& record) {
        for (DialogFieldDescriptor& field : record.fields) {
            if (field.type != FieldType::Directory) continue;
            char value[kPathSize] = {};
            const int found = variables.getValue(field.name, value, sizeof value);
            // A variable without a stored value is left without one instead of being set to a
            // folder resolved from an empty text.
            if (!VariableManager::isStoredResult(found)) continue;
            // The folder as the field stores it (folder_rule.h): '\' of a
            // description written on Windows read as '/', resolved as the
            // system resolves it.
            const FolderAnswer answer = resolvedFolderAnswer(value);
            // Written back only when the text differs, so a value already in resolved form does
            // not go through setValue again.
            if (answer.folder != value) variables.setValue(field.name, answer.folder.c_str());
        }
    };
    for (DialogDescriptor& dialog : dialogs) {
        cleanFields(dialog);
        for (DialogDescriptor& sub : dialog.subDialogs) cleanFields(sub);
    }
}
