// A temporary, plain form of the page elements so that the dialog pages
// can be built and tested while the full element builder is under way: it
// places an element and makes a simple window for each kind (no pictures,
// no task images, no themed bars). Removed when the element builder lands.
#include <algorithm>
#include <cstring>
#include <string>

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "installer/core/dialog_manager.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/progress_bars.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/gui/wx_gui.h"

namespace {

// Turns a width or height from the descriptor into pixels. A positive value is a scaled size, a
// negative one is measured back from the far page edge, and 0 gives 0. On a 500 pixel page with
// position 20 and scale 1, -1 gives 480, which ends exactly at the page edge, and -10 gives 471.
int extent(int given, int page, int position, double scale) {
    if (given < 0) return page + 1 + int(given * scale) - position;
    if (given >= 1) return int(given * scale);
    return 0;
}

}  // namespace

// Recomputes everything from the current page size and scale, so it can also be called again for
// an element that already has a window, which is then moved along. Inside createElement there is
// no window yet and only the numbers are stored.
void MainFrame::placeElement(const ElementDescriptor& descriptor, PageElement& element) {
    int pageWidth = 0, pageHeight = 0;
    getPageSize(pageWidth, pageHeight);
    const double scale = uiScale();
    const ElementLayout& layout = descriptor.layout;
    // A right-aligned x is the distance from the right page edge to the element's left side: 120
    // on a 500 pixel page at scale 1.5 gives 500 - 180 = 320. The position must be settled before
    // the extents, because a negative width or height subtracts it.
    element.x = layout.hAlign == Align::Right ? pageWidth - int(layout.x * scale) : int(layout.x * scale);
    element.y = layout.vAlign == Align::Bottom ? pageHeight - int(layout.y * scale) : int(layout.y * scale);
    element.width = extent(layout.w, pageWidth, element.x, scale);
    element.height = extent(layout.h, pageHeight, element.y, scale);
    element.hAlign = layout.hAlign;
    element.vAlign = layout.vAlign;
    if (wxWindow* window = element.window.get())
        window->SetSize(element.x, element.y, element.width, element.height, wxSIZE_AUTO);
}

void MainFrame::createImageElement(PageElement&) {}

// Fills the caller's slot and returns that same slot. The assignment below wipes whatever it held
// before. A Text element with no text, or a type without a case here, still gets its name,
// condition and place, but a null window.
PageElement& MainFrame::createElement(const ElementDescriptor& descriptor, PageElement& element, int* nextId) {
    element = PageElement();
    copyFixedText(element.name, descriptor.name);
    copyFixedText(element.condition, descriptor.condition);
    element.type = descriptor.type;
    element.id = *nextId;
    placeElement(descriptor, element);
    const wxPoint position(element.x, element.y);
    const wxSize size(element.width, element.height);
    // The windows made with new below are children of panel_ (the label of its holder), and a wx
    // parent destroys its children, so nothing here deletes them.
    wxWindow* window = nullptr;
    switch (descriptor.type) {
    case ElementType::Text: {
        if (!descriptor.text || !*descriptor.text) break;
        RefString text;
        if (VariableManager* variables = installer_ ? installer_->getVariableManager() : nullptr)
            variables->expandToString(descriptor.text, text, false);
        // When the expansion yields no string, the raw descriptor text is shown instead.
        std::string label = text.c_str() ? text.c_str() : descriptor.text;
        // The line feed alone breaks a line, so "a\r\nb" becomes "a\nb".
        label.erase(std::remove(label.begin(), label.end(), '\r'), label.end());
        auto* holder = new wxPanel(panel_, element.id, position, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
        auto* label_ = new wxStaticText(holder, wxID_ANY, escapeMnemonics(wxString::FromUTF8(label.c_str())), wxDefaultPosition, size,
                                        0, "staticText");
        // The label is as large as its holder and receives the mouse presses, so the drag handlers
        // go on it and not on the holder.
        bindChildEvents(*this, label_);
        window = holder;
        break;
    }
    case ElementType::HLine:
        window = new wxStaticLine(panel_, element.id, position, size, wxLI_HORIZONTAL, "staticLine");
        break;
    case ElementType::RichEditText: window = createRichEditText(descriptor, element.id, position, size); break;
    case ElementType::HtmlEditText: window = createHtmlEditText(descriptor, element.id, position, size); break;
    case ElementType::PlainEditText: window = createPlainEditText(descriptor, element.id, position, size); break;
    case ElementType::Progress: {
        auto* bar = new wxCustomProgressBar(panel_, element.id, 100, position, size, 0, int(4 * uiScale()));
        // Only the bar with exactly this name becomes the one the front end drives through
        // progressBar; other bars are just windows.
        if (std::strcmp(descriptor.name, "Overall") == 0) progressBar = bar;
        window = bar;
        break;
    }
    case ElementType::List:
        window = new wxTextCtrl(panel_, element.id, wxEmptyString, position, size,
                                wxVSCROLL | wxBORDER_STATIC | wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator,
                                "text");
        break;
    case ElementType::TaskLB: {
        auto* list = new wxListCtrl(panel_, element.id, position, size,
                                    wxLC_REPORT | wxLC_ALIGN_LEFT | wxLC_NO_HEADER | wxBORDER_NONE,
                                    wxDefaultValidator, "listCtrl");
        list->Bind(wxEVT_SET_FOCUS, &MainFrame::onTaskListFocus, this);
        list->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, element.width > 1 ? element.width - 1 : 100);
        DialogManager* manager = ui_ ? ui_->getDialogManager() : nullptr;
        // Without a dialog manager the tasks of dialog 0 are listed; without an installer the list
        // stays empty.
        const int dialog = manager ? manager->getCurrentPosition()->dialog : 0;
        const int count = installer_ ? installer_->getTaskCount(dialog) : 0;
        for (int i = 0; i < count; ++i) {
            const TaskDescriptor* task = installer_->getTask(dialog, i);
            if (!task) continue;
            TaskEntry row;
            copyFixedText(row.name, task->name);
            // An empty unreached label falls back to the current label, so the row is not blank
            // while the task has either.
            copyFixedText(row.label, task->unreachedLabel[0] ? task->unreachedLabel : task->currentLabel);
            row.state = task->state;
            tasks.append(row);
            // Appending at the item count, not at i, keeps the rows in step with the entries added
            // to tasks when a null task was skipped.
            list->InsertItem(list->GetItemCount(), wxString::FromUTF8(row.label));
        }
        window = list;
        break;
    }
    case ElementType::Border:
        window = new wxStaticBox(panel_, element.id, wxEmptyString, position, size, 0, "groupBox");
        break;
    default: break;
    }
    // The id is used up even when no window was made, so the ids of later elements do not depend
    // on which earlier ones have windows.
    ++*nextId;
    if (window) window->Hide();
    element.window = window;
    return element;
}
