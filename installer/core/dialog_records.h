// The dialog description records: one dialog (or sub-dialog) with its input
// fields, display elements, buttons, task-list entries and triggers.
//
// The description is read once, at initialisation, into these plain
// records; the dialog manager, the triggers, the colour theme and both
// front ends then work from them alone, through pointers handed out by the
// installer. They are the contract between the core and the front ends, so
// fields keep a fixed order and fixed text capacities: a longer text is cut
// to capacity - 1 bytes, a missing text is stored empty. The texts of the
// records that every dialog has (its name and condition, its buttons and
// display elements, the defaults among them) are BoundedText: the same
// capacity, but each kept at its own length, so that a description of many
// dialogs costs what it holds rather than some 76 KB a dialog.
//
// Copying a dialog shares its blocking condition, its RefString texts and
// those of its triggers, fields and retained names, and duplicates the
// owned text of every element; sub-dialogs are copied record by record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/containers.h"
#include "common/memory.h"
#include "common/strings.h"
#include "installer/core/dlg_condition.h"

// 0xAABBGGRR: alpha in the top byte, red in the low byte.
using Colour = uint32_t;
// "No colour given": the theme pass and the front ends replace exactly this
// value by a default. A parsed colour never has alpha 0 unless an opacity
// of 0 was asked for.
inline constexpr Colour kColourUnset = 0x00FFFFFFu;

// Copies a text into a fixed field of N bytes: cut to N - 1 bytes, a null
// text stored empty.
template <int N>
inline void copyFixedText(char (&field)[N], const char* text) {
    copyBounded(field, text, N);
}

// A text of at most N - 1 bytes, kept at its own length. It reads like the
// fixed field of N bytes it stands for: never null (an unset text reads ""),
// cut where copyBounded would cut it. Copies are deep, so a front end's copy
// shares nothing with the worker thread's record.
template <int N>
class BoundedText {
public:
    static constexpr int kCapacity = N;

    BoundedText() = default;
    operator const char*() const noexcept { return text_.c_str(); }
    const char* c_str() const noexcept { return text_.c_str(); }
    // Cut to N - 1 bytes; null stores the empty text.
    void assign(const char* text) {
        if (!text) {
            text_.clear();
            return;
        }
        const size_t length = std::char_traits<char>::length(text);
        if (length < size_t(N)) {
            text_.assign(text, length);
            return;
        }
        char cut[N];
        copyBounded(cut, text, N);
        text_.assign(cut);
    }

private:
    std::string text_;
};

template <int N>
inline void copyFixedText(BoundedText<N>& field, const char* text) {
    field.assign(text);
}

// Dialog flags (the Special attribute).
namespace DialogFlags {
inline constexpr uint32_t BadFinish = 0x01;
inline constexpr uint32_t HasSubDialogs = 0x02;
inline constexpr uint32_t AutoNext = 0x04;
inline constexpr uint32_t Finish = 0x08;
inline constexpr uint32_t WeakCondition = 0x10;
inline constexpr uint32_t Busy = 0x20;
inline constexpr uint32_t Automated = 0x40;
inline constexpr uint32_t NoCaption = 0x80;
}  // namespace DialogFlags

// Input field types.
namespace FieldType {
inline constexpr int None = 0;
inline constexpr int Directory = 30;
inline constexpr int CheckBox = 31;
inline constexpr int RadioButtons = 32;
inline constexpr int InstallParameter = 34;
inline constexpr int EditBox = 36;
inline constexpr int Password = 37;
inline constexpr int DiskSpace = 38;
inline constexpr int TextWithLinks = 40;
}  // namespace FieldType

// Display element types.
namespace ElementType {
inline constexpr int Text = 10;
inline constexpr int Image = 11;
inline constexpr int HLine = 12;
inline constexpr int RichEditText = 13;
inline constexpr int Progress = 14;
inline constexpr int List = 15;
inline constexpr int TaskLB = 16;
inline constexpr int Border = 17;
inline constexpr int SlideShow = 18;
inline constexpr int HtmlEditText = 19;
inline constexpr int PlainEditText = 20;
}  // namespace ElementType

// Button flags, and the title-bar styles a button's layout may carry.
namespace ButtonFlags {
inline constexpr int Shift = 0x01;
inline constexpr int RunActions = 0x02;
inline constexpr int LinkStyle = 0x04;
inline constexpr int Disableable = 0x08;
inline constexpr int Default = 0x10;
// styleFlags of the layout.
inline constexpr int StyleExit = 0x02;
inline constexpr int StyleIconize = 0x04;
inline constexpr int StyleBack = 0x08;
}  // namespace ButtonFlags

// Alignment codes of a layout.
namespace Align {
inline constexpr int None = 0;
inline constexpr int Left = 20;
inline constexpr int Top = 21;
inline constexpr int Center = 22;
inline constexpr int Right = 23;
inline constexpr int Bottom = 24;
}  // namespace Align

// Position and look; ends every field, element and button record.
// Colours by record kind: elements 0 background, 1 foreground; buttons
// 0 background, 1 text, 2 active background, 3 active text; fields
// 0 background, 1 label, 2 input background, 3 input text, 4 button
// background, 5 button text, 6 invalid-input background, 7 invalid-input
// text.
struct ElementLayout {
    int x = 0, y = 0, w = 0, h = 0;
    int styleFlags = 0;
    int fontSize = -1;    // -1: default
    int fontWeight = 0;   // 0 default, 1 Normal, 2 Light, 3 Bold
    int hAlign = 0;
    int vAlign = 0;
    Colour colours[8] = {kColourUnset, kColourUnset, kColourUnset, kColourUnset,
                         kColourUnset, kColourUnset, kColourUnset, kColourUnset};
    int alignPositionX = 0;  // fields only
};

// A folder the install run writes a file into below a Directory field's
// folder, and the longest name it writes there: the folder as the
// description writes it (naming the field's variable), expanded only when
// an answer is checked. See folder_rule.h.
struct PathUnderFolder {
    std::string folderText;
    std::string name;
};

struct DialogFieldDescriptor {
    char label[200] = {};
    char name[200] = {};  // the variable the field edits
    int type = FieldType::None;
    char content[512] = {};
    char condition[512] = {};
    char description[512] = {};
    char enable[512] = {};
    char validationVariable[512] = {};
    RefString tooltip;  // null when absent
    RefString style;    // null when absent
    // A Directory field's own rule on its answer (see folder_rule.h): a
    // condition that must hold once the answer is stored, and the line
    // shown when it does not. Null when absent.
    RefString validCondition;
    RefString invalidText;
    // A Directory field's: what the run writes below its folder, so that
    // an answer leaving no room for it is refused at the field.
    std::vector<PathUnderFolder> pathsUnder;
    ElementLayout layout;

    // Fills every text; tooltip and style become fresh copies, or null.
    void assign(const char* label, const char* name, const char* content, const char* condition,
                const char* description, const char* enable, const char* validationVariable, const char* tooltip,
                const char* style);
    // A private copy (fresh tooltip and style), as the front ends keep.
    void copyFrom(const DialogFieldDescriptor& other);
};

struct ElementDescriptor {
    int type = 0;
    BoundedText<200> name;
    BoundedText<512> condition;
    BoundedText<512> details;
    char* text = nullptr;  // owned heap copy, or null
    ElementLayout layout;

    ElementDescriptor() noexcept = default;
    // Copies duplicate the owned text.
    ElementDescriptor(const ElementDescriptor& other);
    ElementDescriptor(ElementDescriptor&& other) noexcept;
    ElementDescriptor& operator=(const ElementDescriptor& other);
    ElementDescriptor& operator=(ElementDescriptor&& other) noexcept;
    ~ElementDescriptor();

    // Fills the three fixed texts and stores a new copy of `text` (null
    // stays null). False when the copy could not be allocated (the text is
    // then null).
    bool assign(const char* name, const char* condition, const char* details, const char* text);
    // Replaces the owned text by a copy of `value`; false when memory ran out.
    bool setText(const char* value);
};

struct ButtonDescriptor {
    BoundedText<200> label;
    BoundedText<512> condition;
    BoundedText<512> enableCondition;
    BoundedText<2048> action;
    int dialogShift = 0;
    int flags = 0;
    ElementLayout layout;

    void assign(const char* label, const char* condition, const char* enableCondition, const char* action);
};

struct TaskDescriptor {
    int state = 0;  // 0 not started, 1 current, 2 finished well, 3 badly, 4 inactive
    char name[200] = {};
    char currentLabel[512] = {};
    char finishLabel[512] = {};
    char unreachedLabel[512] = {};
    char showCondition[512] = {};  // holds at most 199 bytes
    char enableCondition[512] = {};

    void assign(const char* name, const char* currentLabel, const char* finishLabel, const char* unreachedLabel,
                const char* showCondition, const char* enableCondition);
};

struct TriggerDescriptor {
    int evaluateOn = 0;
    int type = 0;
    char variable[1024] = {};
    char value[1024] = {};
    char condition[512] = {};
    RefString text;  // the element's own text; shared between copies
    int updateList = 0;  // 1 elements, 2 fields, 4 tasks, 8 buttons

    // Fills the three texts; the other fields are the caller's.
    void assign(const char* variable, const char* value, const char* condition);
};

struct DialogDescriptor {
    static constexpr int kDefaultWidth = 760;
    static constexpr int kDefaultHeight = 520;

    BoundedText<200> name;
    int nodeIndex = 0;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    Colour background = kColourUnset;
    Colour foreground = kColourUnset;
    uint32_t flags = 0;
    SharedPtr<DlgCondition> condition;  // empty when the dialog has none
    BoundedText<512> conditionText;
    RefString autoCondition;
    RefString installerAlias;
    // Grown by doubling from the first record: a fixed step of 16 made
    // every dialog with one button hold sixteen.
    Table<DialogFieldDescriptor> fields{-1};
    Table<ElementDescriptor> elements{-1};
    Table<ButtonDescriptor> buttons{-1};
    Table<TaskDescriptor> tasks{-1};
    Table<DialogDescriptor> subDialogs{-1};
    Table<TriggerDescriptor> triggers{-1};
    Table<RefString> retained{100};

    DialogDescriptor() noexcept = default;
    DialogDescriptor(const char* name, int nodeIndex, int width, int height, Colour background, Colour foreground,
                     uint32_t flags, const char* conditionText, const char* autoCondition,
                     const char* installerAlias);
    DialogDescriptor(const DialogDescriptor& other) { copyFrom(other); }
    DialogDescriptor& operator=(const DialogDescriptor& other) {
        copyFrom(other);
        return *this;
    }
    DialogDescriptor(DialogDescriptor&&) noexcept = default;
    DialogDescriptor& operator=(DialogDescriptor&&) noexcept = default;
    // The members go in reverse order: retained names, triggers,
    // sub-dialogs, tasks, buttons, elements, fields, the texts, and last
    // the shared condition (deleted by its last holder).
    ~DialogDescriptor() = default;

    void setNames(const char* name, const char* conditionText);
    // Makes this record equal to other (see the file comment). Copying a
    // record onto itself changes nothing.
    void copyFrom(const DialogDescriptor& other);
};
