// The disk space field and the shortening of paths to a column.
#include "installer/ui/gui/disk_space_field.h"

#include <algorithm>
#include <vector>

#include <wx/dcclient.h>

#include "common/file_utils.h"
#include "common/error.h"
#include "installer/core/install_exchange_info.h"
#include "installer/ui/gui/check_radio_fields.h"
#include "installer/ui/gui/main_frame.h"

namespace {

// Indexes into the colour slots of the record's layout, not colours themselves; layoutColour turns
// a slot into a colour or reports that there is none.
enum : int { kLabelColour = 1, kInvalidFg = 7 };

// False when the frame or its installer is missing, so callers can ask before either exists.
bool themed(MainFrame* frame) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    return installer && installer->isColourThemeEnabled();
}

}  // namespace

// The returned function keeps a reference to the device context, so it must not outlive it. The
// font is read at each call, so set it before measuring.
TextWidth dcTextWidth(wxDC& dc) {
    return [&dc](const wxString& text) { return dc.GetTextExtent(text).GetWidth(); };
}

// Binary search for the longest prefix that fits with its dots, taking width to grow with length.
// Ten characters of 10 pixels with limit 80: index 4 measures 70 and fits, 6 and 5 measure 90 and
// 80 and do not, so cut ends at 5 and four characters plus "..." are returned.
wxString truncateToWidth(const wxString& text, int limit, const TextWidth& width) {
    const int length = int(text.length());
    if (length <= 4) return wxString();
    // The upper bound leaves room for the three dots, so the result never has more characters than
    // the text.
    int cut = 1, high = length - 3;
    while (cut <= high) {
        const int index = (high + cut) / 2;
        if (width(text.Left(size_t(index)) + "...") < limit)
            cut = index + 1;
        else
            high = index - 1;
    }
    // cut still at 1 means that even one character with the dots was too wide.
    if (cut < 2) return wxString();
    return text.Left(size_t(cut - 1)) + "...";
}

// Splits the path into folders, then searches for the largest number of folders to keep at each
// end.
wxString shortenPath(const wxString& path, int limit, const TextWidth& width) {
    std::vector<wxString> parts;
    wxString part;
    for (wxUniChar c : path) {
        if (c == '/') {
            // Empty parts are dropped, so a doubled or trailing '/' does not count as a folder.
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    const int n = int(parts.size());
    if (n <= 3) return truncateToWidth(path, limit, width);
    // Native paths are absolute: the root stays in front of the first folder.
    const wxString root = (!path.empty() && path[0] == '/') ? wxString("/") : wxString();
    // Builds the text for k folders at each end: "/a/b/c/d/e" with k = 2 gives "/a/b/.../d/e". The
    // index tests keep a separator from being put before the first folder of either half.
    auto candidate = [&](int k) {
        wxString text = root;
        for (int i = 0; i < k; ++i) text += (i ? "/" : "") + parts[size_t(i)];
        text += "/.../";
        for (int i = n - k; i < n; ++i) text += (i > n - k ? "/" : "") + parts[size_t(i)];
        return text;
    };
    // Stopping at n / 2 keeps the two halves from overlapping: five folders allow k = 2 at most,
    // which leaves out the third.
    int low = 1, high = n / 2;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (width(candidate(mid)) < limit)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // After the search low - 1 is the largest k that fitted, so low == 1 means that k = 1 was
    // already too wide.
    if (low == 1) return truncateToWidth(path, limit, width);
    return candidate(low - 1);
}

DiskSpaceField::DiskSpaceField(const DialogFieldDescriptor& record, int spacingValue, int index)
    : DialogField(record, spacingValue, index) {
    // The number of names kept here decides how many rows createControls builds.
    for (const std::string& name : splitFieldList(descriptor.content, ';'))
        if (!name.empty()) variables.append(RefString::fromCString(name.c_str()));
}

// The folder column takes two fifths of the width less half the gap. With w = 300 and spacing 10
// it is 120 - 5 = 115, and createControls leaves 300 - 10 - 115 = 175 for the sizes.
int DiskSpaceField::columnWidth() const { return (2 * descriptor.layout.w) / 5 - spacing / 2; }

// Clears the old figures first, so a missing installer or evaluator leaves the field without
// lines. Entry i of the result belongs to row i from here on.
void DiskSpaceField::evaluate() {
    requirements.clear();
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    DiskSpaceEvaluator* evaluator = installer ? installer->getDiskSpaceEvaluator() : nullptr;
    if (!evaluator) return;
    ErrorChain err;
    // A destination that cannot be evaluated yet (typed half-way, say)
    // shows no line; the page stays usable.
    evaluator->evaluateDiskSpace(err, variables, requirements);
    ErrorChain::release(err);
}

// The index is checked against both tables, because there can be more rows than evaluated
// requirements.
void DiskSpaceField::updateEntry(int i) {
    if (i < 0 || i >= requirements.count || i >= rows.count || !frame) return;
    DiskSpaceEntry& row = rows[i];
    const RefString& directory = requirements[i].directory;
    row.tooltipString = directory;
    row.displayString = directory;
    wxClientDC dc(frame->panel());
    dc.SetFont(frame->panel()->GetFont());
    const TextWidth width = dcTextWidth(dc);
    const wxString text = wxString::FromUTF8(directory.c_str() ? directory.c_str() : "");
    const int limit = columnWidth();
    // A text exactly as wide as the column counts as too wide, matching the strict comparison in
    // shortenPath: at limit 115, 114 pixels are shown whole and 115 are shortened.
    row.shortened = width(text) >= limit ? 1 : 0;
    if (row.shortened) row.displayString = RefString::fromCString(shortenPath(text, limit, width).utf8_str());
}

void DiskSpaceField::formatEntry(int i) {
    if (i < 0 || i >= requirements.count || i >= rows.count) return;
    const RefString free = InstallerFileUtils::formatSize(requirements[i].freeBytes);
    const RefString required = InstallerFileUtils::formatSize(requirements[i].requiredBytes);
    char text[128];
    // The write is bounded by the buffer size, so the two size strings cannot run past it.
    formatBounded(text, int(sizeof text), "Free space: %s, Required space: %s", free.c_str(), required.c_str());
    rows[i].valueString = RefString::fromCString(text);
}

// Does not check the index itself; callers pass a row they have already tested. A text whose
// window is gone reads as null and is skipped.
void DiskSpaceField::showEntryTexts(int i) {
    DiskSpaceEntry& row = rows[i];
    if (wxStaticText* directory = row.directoryText.get()) {
        // A folder may hold '&' ("R&D"): shown as written, never a mnemonic.
        directory->SetLabel(
            escapeMnemonics(wxString::FromUTF8(row.displayString.c_str() ? row.displayString.c_str() : "")));
        // The tooltip is taken off again when the folder fits, since the same row may have held a
        // longer one before.
        if (row.shortened)
            directory->SetToolTip(wxString::FromUTF8(row.tooltipString.c_str() ? row.tooltipString.c_str() : ""));
        else
            directory->UnsetToolTip();
    }
    if (wxStaticText* value = row.valueText.get())
        value->SetLabel(escapeMnemonics(wxString::FromUTF8(row.valueString.c_str() ? row.valueString.c_str() : "")));
}

// Needs both an enabled colour theme and a usable colour in the record; otherwise the texts keep
// the colours they have.
void DiskSpaceField::applyLabelColour(int i) {
    wxColour colour;
    if (!themed(frame) || !layoutColour(descriptor.layout.colours[kLabelColour], colour)) return;
    if (wxStaticText* directory = rows[i].directoryText.get()) directory->SetForegroundColour(colour);
    if (wxStaticText* value = rows[i].valueText.get()) value->SetForegroundColour(colour);
}

// Builds one hidden pair of texts per variable before evaluating, so that a later pass can show
// more lines without creating windows.
void DiskSpaceField::createControls(int x, int* y, int* nextId, bool visible) {
    if (!frame || !y || !nextId) return;
    const int w = descriptor.layout.w;
    const int col1 = columnWidth();
    const int col2 = w - spacing - col1;
    // This drops the references without destroying the windows, so existing controls must go
    // through destroyControls first.
    rows.clear();
    for (int32_t v = 0; v < variables.count; ++v) {
        DiskSpaceEntry row;
        // At least one pixel wide: w = 10 with spacing 10 gives 4 - 5 = -1, which the toolkit
        // would take as its default width.
        auto* directory = new wxStaticText(frame->panel(), (*nextId)++, "", wxPoint(x, *y),
                                           wxSize(std::max(col1, 1), -1), 0, "staticText");
        directory->Hide();
        auto* value = new wxStaticText(frame->panel(), (*nextId)++, "", wxPoint(x + col1 + spacing, *y),
                                       wxSize(std::max(col2, 1), -1), 0, "staticText");
        value->Hide();
        row.directoryText = directory;
        row.valueText = value;
        rows.append(row);
    }
    evaluate();
    flags = visible ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    height = 0;
    for (int32_t i = 0; i < requirements.count && i < rows.count; ++i) {
        DiskSpaceEntry& row = rows[i];
        row.visible = visible ? 1 : 0;
        updateEntry(i);
        formatEntry(i);
        showEntryTexts(i);
        wxStaticText* directory = row.directoryText.get();
        wxStaticText* value = row.valueText.get();
        if (!directory || !value) continue;
        // All texts were created at the starting y; here each used row moves to its own line.
        directory->Move(directory->GetPosition().x, *y);
        value->Move(value->GetPosition().x, *y);
        directory->Show(visible);
        value->Show(visible);
        applyLabelColour(i);
        // The height of a single row, kept even when hidden so that updateLayout can step by it
        // later.
        height = spacing + directory->GetSize().GetHeight();
        if (visible) *y += height;
    }
}

// Rebuilds the strings of visible rows from the last evaluation; it does not ask for new figures.
void DiskSpaceField::loadValue() {
    if (!frame || !frame->installer()) return;
    for (int32_t i = 0; i < requirements.count && i < rows.count; ++i) {
        if (!rows[i].visible) continue;
        updateEntry(i);
        formatEntry(i);
        showEntryTexts(i);
    }
}

// Evaluates again and gives each row with a requirement a line while the condition holds. Other
// rows are hidden and leave *y alone, so what follows closes up.
void DiskSpaceField::updateLayout(int* y) {
    if (!y) return;
    const bool shown = conditionHolds();
    evaluate();
    wxColour colour;
    const bool recolour = themed(frame) && layoutColour(descriptor.layout.colours[kInvalidFg], colour);
    for (int32_t i = 0; i < rows.count; ++i) {
        DiskSpaceEntry& row = rows[i];
        wxStaticText* directory = row.directoryText.get();
        wxStaticText* value = row.valueText.get();
        if (i < requirements.count && shown && directory && value) {
            row.visible = 1;
            // The texts follow the evaluation at once, not only at the
            // reload after this pass: a row may be new.
            updateEntry(i);
            formatEntry(i);
            showEntryTexts(i);
            directory->Move(directory->GetPosition().x, *y);
            value->Move(value->GetPosition().x, *y);
            directory->Show();
            value->Show();
            if (recolour) applyLabelColour(i);
            // A field created without rows has no height yet.
            if (height == 0) height = spacing + directory->GetSize().GetHeight();
            *y += height;
        } else {
            row.visible = 0;
            if (directory) directory->Hide();
            if (value) value->Hide();
        }
    }
}

void DiskSpaceField::setShown(bool show) {
    for (int32_t i = 0; i < rows.count; ++i) {
        DiskSpaceEntry& row = rows[i];
        // Showing the field does not bring up spare rows that have no requirement behind them.
        const bool rowShown = show && i < requirements.count;
        row.visible = rowShown ? 1 : 0;
        if (wxStaticText* directory = row.directoryText.get()) directory->Show(rowShown);
        if (wxStaticText* value = row.valueText.get()) value->Show(rowShown);
    }
}

void DiskSpaceField::setEnabled(bool enable) {
    for (int32_t i = 0; i < requirements.count && i < rows.count; ++i) {
        if (wxStaticText* directory = rows[i].directoryText.get()) directory->Enable(enable);
        if (wxStaticText* value = rows[i].valueText.get()) value->Enable(enable);
    }
}

void DiskSpaceField::raise() {
    if (!isShown()) return;
    for (int32_t i = 0; i < requirements.count && i < rows.count; ++i) {
        if (wxStaticText* directory = rows[i].directoryText.get()) directory->Raise();
        if (wxStaticText* value = rows[i].valueText.get()) value->Raise();
    }
}

void DiskSpaceField::destroyControls() {
    // Walks all rows, not just those with a requirement, because the spare hidden ones own windows
    // too. The entries stay with null texts, which the other methods skip.
    for (int32_t i = 0; i < rows.count; ++i) {
        if (wxStaticText* directory = rows[i].directoryText.get()) directory->Destroy();
        if (wxStaticText* value = rows[i].valueText.get()) value->Destroy();
        rows[i].directoryText = nullptr;
        rows[i].valueText = nullptr;
    }
    DialogField::destroyControls();
}
