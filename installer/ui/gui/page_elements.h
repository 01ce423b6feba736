// The page elements of the wizard pages: static texts, pictures, lines,
// frames, progress bars, the detail list, the task list and the slide show,
// made from the dialog's element descriptions by MainFrame::createElement
// (the three markup text views come from markup_views.h).
//
// Every element window is a child of the page panel and starts hidden; the
// front end shows it while its condition holds. Pictures are decoded and
// fitted when the element is made, but get their window only when first
// shown, so a page full of conditional pictures costs no windows. Pictures
// come from the downloaded package: one that is missing or does not decode
// leaves its element without a window, and the page shows the rest.
//
// Everything here runs on the main thread; a worker's progress reaches the
// "Overall" bar only through the front end's queued events.
#pragma once

class wxTextCtrl;

#include <string>

#include <wx/gauge.h>
#include <wx/string.h>

#include "installer/core/dialog_records.h"
#include "installer/ui/gui/progress_bar_interface.h"

class MainFrame;
class wxWindow;

// Calls `item` with each ';'-separated item of an element's Details text
// (empty items included).
template <typename Item>
void forEachDetailItem(const char* details, Item item) {
    const std::string text = details ? details : "";
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        item(text.substr(start, end - start));
        start = end + 1;
    }
}

// The toolkit's gauge behind the progress interface: the Progress element
// of an unthemed page. The interface part goes with the gauge.
class NativeWxProgressBar : public wxGauge, public ProgressBarInterface {
public:
    NativeWxProgressBar(wxWindow* parent, int id, int range, const wxPoint& position, const wxSize& size, long style,
                        const wxString& name);
    int getRange() override { return GetRange(); }
    void setRange(int range) override { SetRange(range); }
    int getValue() override { return GetValue(); }
    void setValue(int value) override;
};

// Binds the window's left press, release and motion to the frame's drag
// handlers, so that a press on it can drag the whole window (the page
// panel, the frame, Text elements and pictures get it).
void bindChildEvents(MainFrame& frame, wxWindow* window);

// The task list element (task_list.cpp): a report list of the current
// dialog's tasks that takes no part in user interaction.
wxWindow* createTaskList(MainFrame& frame, const ElementDescriptor& descriptor, int id, const wxPoint& position,
                         const wxSize& size);

// Room between a detail list's border and its text (a few pixels at the
// scale given), so that the lines do not touch the frame, and a scroll bar
// that stays shown.
void padDetailList(wxTextCtrl* list, double scale);

// What a Text element shows of its expanded text: printable bytes
// (32-126, 128-255) and line feeds; other control characters are dropped.
std::string printableElementText(const char* text);

// Which slide a slide show of `count` pictures shows next: a random index
// below `count`, never the one chosen last when there is a choice; -1 when
// `count` < 1. The memory of the last choice lives for the process.
int chooseSlide(int count);

// Test support: forgets the last slide chosen.
void resetSlideChoice();
