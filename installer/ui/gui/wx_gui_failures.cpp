// The run's failures on the wizard's last page. A description's Finish page
// need not have a list (the demo's has none: it says the product is
// installed), yet a program of the post-install step may have failed after
// the registration, with the product installed and the run's code a
// success: the person is told on the page, in a list the page gets below
// its texts, and whoever started the wizard from a terminal or a script
// reads the same lines on standard output, as a console run lists them.
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "installer/ui/frontend/console_io.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/native_toolkit.h"
#include "installer/ui/gui/page_elements.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/gui/wx_gui.h"

namespace {

// Room left around the list, in description units as the pages use them.
constexpr int kListGap = 10;
constexpr int kListMargin = 25;
constexpr int kLowestListHeight = 40;

// Where a list of the page's failures goes: below the lowest shown element
// that hangs from the top, above the highest one that stands on the bottom
// (the line over the buttons), as wide as the page's texts.
wxRect freeRoomBelowTexts(MainFrame& frame) {
    int pageWidth = 0, pageHeight = 0;
    frame.getPageSize(pageWidth, pageHeight);
    const double s = uiScale();
    int top = int(kListGap * s);
    int bottom = pageHeight - int(70 * s);
    for (Table<PageElement>* table : {&frame.dialogElements, &frame.subDialogElements}) {
        for (const PageElement& element : *table) {
            const wxWindow* window = element.window.get();
            if (window && !window->IsShown()) continue;
            if (element.vAlign == Align::Bottom)
                bottom = std::min(bottom, element.y - int(kListGap * s));
            else
                top = std::max(top, element.y + element.height + int(kListGap * s));
        }
    }
    const int height = std::max(bottom - top, int(kLowestListHeight * s));
    const int x = int(kListMargin * s);
    return wxRect(x, top, std::max(pageWidth - 2 * x, 1), height);
}

}  // namespace

namespace {

bool isFailureLine(const char* text) {
    return text && (std::strncmp(text, "FAILED", 6) == 0 || std::strncmp(text, "ERROR", 5) == 0);
}

void sayOnStandardOutput(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    ConsoleIO& out = standardConsoleIO();
    if (!out.atLineStart()) out.print("\n");
    for (const std::string& line : lines) out.printf("%s\n", sanitizedConsoleText(line.c_str()).c_str());
    out.flush();
}

}  // namespace

// The terminal the wizard was started from is the program's while it runs.
void WxGUI::programWroteToConsole() { standardConsoleIO().lineMayBeOpen(); }

void WxGUI::addNotice(const char* text) {
    if (isFailureLine(text)) {
        bool listed;
        {
            CriticalSectionLock hold(windowLock_);
            listed = hasDetailList_;
        }
        if (!listed) {
            CriticalSectionLock hold(lock_);
            unlistedFailures_.emplace_back(text);
        }
        // Whoever started the wizard from a terminal or a script reads it
        // there, as a console run says it.
        sayOnStandardOutput({text});
    }
    addDetail(text, true);
}

void WxGUI::showLastPageFailures(const ErrorList* errors, const char* title) {
    std::vector<std::string> summary, lines;
    if (errors)
        for (int i = 0; i < errors->count(); ++i)
            if (const char* line = errors->at(i)) summary.emplace_back(line);
    {
        CriticalSectionLock hold(lock_);
        lines.swap(unlistedFailures_);
    }
    // Said on standard output as the run goes on (the notices as they
    // came): the run's ending, when there is one, still comes last.
    sayOnStandardOutput(summary);
    lines.insert(lines.end(), summary.begin(), summary.end());
    if (lines.empty()) return;
    bool listed;
    {
        CriticalSectionLock hold(windowLock_);
        listed = hasDetailList_;
    }
    if (listed) {
        {
            // A person reads the summary from its heading: shown from its
            // first line, not scrolled to its end as a list of the run's
            // progress is.
            CriticalSectionLock hold(lock_);
            detailsFromFirstLine_ = true;
        }
        if (title) addDetail(title, false);
        for (const std::string& line : lines) addDetail(line.c_str(), false);
        addDetail(nullptr, true);
        return;
    }
    const std::string heading = title ? title : "";
    onMainThread([this, heading, lines] {
        MainFrame* frame = page();
        if (!frame || !frame->panel()) return;
        const wxRect room = freeRoomBelowTexts(*frame);
        auto* list = new wxTextCtrl(frame->panel(), wxID_ANY, wxEmptyString, room.GetPosition(), room.GetSize(),
                                    wxVSCROLL | wxBORDER_STATIC | wxTE_MULTILINE | wxTE_READONLY);
        wxFont font = list->GetFont();
        font.SetPointSize(std::max(1, font.GetPointSize() - 1));
        list->SetFont(font);
        padDetailList(list, uiScale());
        // The page's own list from here: it goes with the page.
        PageElement element;
        element.type = ElementType::List;
        element.window = list;
        element.x = room.x;
        element.y = room.y;
        element.width = room.width;
        element.height = room.height;
        copyFixedText(element.name, "Destfilelist");
        frame->dialogElements.append(element);
        setDetailControls(list, statusText_, progress_);
        std::unordered_set<std::string> shown;
        wxString text = wxString::FromUTF8(heading.c_str());
        for (const std::string& line : lines) {
            if (!shown.insert(line).second) continue;
            if (!text.empty()) text += "\n";
            text += wxString::FromUTF8(line.c_str());
        }
        list->SetValue(text);
        {
            CriticalSectionLock hold(lock_);
            detailsFromFirstLine_ = true;
        }
        if (!showFromFirstLine(list)) list->ShowPosition(0);
        list->Show();
        list->Refresh();
    });
}
