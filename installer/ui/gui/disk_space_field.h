// The disk space field: for the destination folders of the installation,
// one line per disk with the folder and "Free space: ..., Required
// space: ...". The figures come from the installer's disk-space evaluator,
// which groups destinations that share a file system; the field asks it
// again at every layout pass, so that its lines follow the destination
// fields on the same page. It writes no variable and is always valid.
//
// The shortening of a path to a column (its first and last folders around
// "/.../") is shared with the install parameter field; it measures through
// a width function, so that its rules can be checked without a display.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "common/containers.h"
#include "common/strings.h"
#include "installer/core/disk_space_evaluator.h"
#include "installer/ui/gui/dialog_field.h"

class wxDC;

// The drawn width of a text in pixels.
using TextWidth = std::function<int(const wxString&)>;
// The width function of a device context in its current font.
TextWidth dcTextWidth(wxDC& dc);

// The text cut so that it and "..." are narrower than `limit`; empty when
// the text has at most four characters or not even one character fits.
wxString truncateToWidth(const wxString& text, int limit, const TextWidth& width);
// A path narrower than `limit`: its first and last k folders around
// "/.../" for the largest k that fits; a path of three folders or fewer, or
// one where not even k = 1 fits, is cut with "..." instead (empty when
// nothing fits). An absolute path keeps its leading '/'.
wxString shortenPath(const wxString& path, int limit, const TextWidth& width);

// One line of the field.
struct DiskSpaceEntry {
    wxWeakRef<wxStaticText> directoryText;
    wxWeakRef<wxStaticText> valueText;
    RefString valueString;    // the free and required sizes
    RefString tooltipString;  // the full directory
    RefString displayString;  // the directory as shown
    int32_t shortened = 0;
    int32_t visible = 0;
};

class DiskSpaceField final : public DialogField {
public:
    // Takes the destination variables from the Content (";"-separated,
    // empty parts dropped).
    DiskSpaceField(const DialogFieldDescriptor& record, int spacing, int fieldIndex);

    void onChange(int) override {}
    void createControls(int x, int* y, int* nextId, bool visible) override;
    void destroyControls() override;
    void setEnabled(bool enable) override;
    void raise() override;
    void loadValue() override;
    void storeValue() override {}
    void updateLayout(int* y) override;
    bool validate() override { return true; }
    void setShown(bool show) override;

    // Row i's directory as shown (shortened to its column) and as tooltip.
    void updateEntry(int i);
    // Row i's free and required sizes.
    void formatEntry(int i);

    Table<DiskSpaceRequirement> requirements{100};
    Table<RefString> variables{100};
    Table<DiskSpaceEntry> rows{100};

private:
    // Asks the evaluator again; its errors leave no rows and are dropped.
    void evaluate();
    // Puts row i's strings into its texts.
    void showEntryTexts(int i);
    void applyLabelColour(int i);
    int columnWidth() const;
};
