// The task list element: the current dialog's tasks as rows of a report
// list, each with the picture and colour of its state. The list is only a
// display: it neither takes the keyboard focus nor lets the user select.
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "installer/core/dialog_manager.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/drawn_colours.h"
#include "installer/ui/gui/image_scaling.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/page_elements.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/gui/wx_gui.h"

namespace {

constexpr long kTaskListStyle = wxLC_REPORT | wxLC_ALIGN_LEFT | wxLC_NO_HEADER | wxBORDER_NONE;
constexpr int kInactiveState = 4;

bool colourSet(Colour colour) { return colour != kColourUnset; }

wxColour toColour(Colour colour) {
    return wxColour((unsigned char)(colour & 0xFF), (unsigned char)((colour >> 8) & 0xFF),
                    (unsigned char)((colour >> 16) & 0xFF));
}

// A condition that is empty, or that cannot be evaluated, holds.
bool conditionHolds(VariableManager* variables, const char* condition) {
    if (!condition || !condition[0] || !variables) return true;
    return variables->evaluateCondition(condition) != 0;
}

// The picture-size items of the Details text: "size", "width", "height"
// (exact keys, decimal values, later items win).
void taskImageSize(const char* details, int& width, int& height) {
    width = 0;
    height = 0;
    forEachDetailItem(details, [&](const std::string& item) {
        const size_t equals = item.find('=');
        if (equals == std::string::npos) return;
        const std::string key = item.substr(0, equals);
        const int value = int(std::strtol(item.c_str() + equals + 1, nullptr, 10));
        if (key == "size") width = height = value;
        if (key == "width") width = value;
        if (key == "height") height = value;
    });
}

// The text colour of a row in the state: grey for an inactive task, the
// window text otherwise; under a theme its inactive and active text colours
// where it gives them.
wxColour rowColour(InstallExchangeInfo* installer, int state) {
    const bool inactive = state == kInactiveState;
    if (installer && installer->isColourThemeEnabled()) {
        const Colour themed = installer->getThemeColour(inactive ? 11 : 10);
        if (colourSet(themed)) return toColour(themed);
    }
    return wxSystemSettings::GetColour(inactive ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_WINDOWTEXT);
}

void ignoreMouse(wxMouseEvent&) {}

// The list and whatever windows it is made of (the toolkit's list may draw
// its rows in a child window, which is where the mouse and focus go).
void makeInert(MainFrame& frame, wxWindow* window) {
    const wxEventTypeTag<wxMouseEvent> kMouseEvents[] = {
        wxEVT_MOTION,      wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL,   wxEVT_LEFT_DOWN,
        wxEVT_LEFT_UP,     wxEVT_LEFT_DCLICK,  wxEVT_RIGHT_DOWN,   wxEVT_RIGHT_UP,     wxEVT_RIGHT_DCLICK,
        wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,    wxEVT_MIDDLE_DCLICK,
    };
    for (const auto& type : kMouseEvents) window->Bind(type, &ignoreMouse);
    window->Bind(wxEVT_SET_FOCUS, &MainFrame::onTaskListFocus, &frame);
    for (wxWindow* child : window->GetChildren()) makeInert(frame, child);
}

}  // namespace

int MainFrame::collectTasks() {
    if (!installer_) return tasks.count;
    DialogManager* manager = ui_ ? ui_->getDialogManager() : nullptr;
    const int dialog = manager ? manager->getCurrentPosition()->dialog : 0;
    VariableManager* variables = installer_->getVariableManager();
    const int count = installer_->getTaskCount(dialog);
    for (int index = 0; index < count; ++index) {
        const TaskDescriptor* task = installer_->getTask(dialog, index);
        if (!task) continue;
        if (!conditionHolds(variables, task->showCondition)) continue;
        TaskEntry row;
        copyFixedText(row.name, task->name);
        copyFixedText(row.label, task->unreachedLabel[0] ? task->unreachedLabel : task->currentLabel);
        row.state = conditionHolds(variables, task->enableCondition) ? task->state : kInactiveState;
        tasks.append(row);
    }
    return tasks.count;
}

wxImageList* MainFrame::createTaskImageList(const wxColour& background, int width, int height) {
    const wxImage* images = taskImages();
    if (!images) return nullptr;
    const double s = uiScale();
    const int w = width <= 0 ? images[0].GetWidth() : int(width * s);
    const int h = height <= 0 ? images[0].GetHeight() : int(height * s);
    if (w <= 0 || h <= 0) return nullptr;
    auto* list = new wxImageList(w, h, false, 5);
    for (int state = 0; state < 5; ++state) {
        wxImage fitted = createScaledImage(images[state], w, h);
        // Every picture of the list has exactly its size: a smaller one sits
        // centred on the background.
        wxImage cell(w, h);
        cell.SetRGB(wxRect(0, 0, w, h), background.Red(), background.Green(), background.Blue());
        cell.InitAlpha();
        if (fitted.IsOk()) {
            const int fw = std::min(fitted.GetWidth(), w);
            const int fh = std::min(fitted.GetHeight(), h);
            const int ox = (w - fw) / 2;
            const int oy = (h - fh) / 2;
            for (int y = 0; y < fh; ++y) {
                for (int x = 0; x < fw; ++x) {
                    const wxColour pixel(fitted.GetRed(x, y), fitted.GetGreen(x, y), fitted.GetBlue(x, y));
                    const float alpha = fitted.HasAlpha() ? fitted.GetAlpha(x, y) / 255.0f : 1.0f;
                    const wxColour blended = blendColours(pixel, background, alpha);
                    cell.SetRGB(ox + x, oy + y, blended.Red(), blended.Green(), blended.Blue());
                }
            }
        }
        // Opaque everywhere.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) cell.SetAlpha(x, y, 255);
        list->Add(wxBitmap(cell, -1));
    }
    return list;
}

wxWindow* createTaskList(MainFrame& frame, const ElementDescriptor& descriptor, int id, const wxPoint& position,
                         const wxSize& size) {
    InstallExchangeInfo* installer = frame.installer();
    const bool themed = installer && installer->isColourThemeEnabled();
    auto* list = new wxListCtrl(frame.panel(), id, position, size, kTaskListStyle, wxDefaultValidator, "listCtrl");
    makeInert(frame, list);
    const Colour background = descriptor.layout.colours[0];
    if (colourSet(background)) list->SetBackgroundColour(toColour(background));

    frame.collectTasks();

    int imageWidth = 0, imageHeight = 0;
    taskImageSize(descriptor.details, imageWidth, imageHeight);
    const wxColour imageBackground =
        themed && colourSet(background) ? toColour(background) : frame.panel()->GetBackgroundColour();
    wxImageList* images = frame.createTaskImageList(imageBackground, imageWidth, imageHeight);
    if (images) list->AssignImageList(images, wxIMAGE_LIST_SMALL);

    const int width = std::max(list->GetSize().GetWidth() - 1, 0);
    list->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, -1);
    list->SetColumnWidth(0, width);
    // Row i of the list is row i of the frame's task table, which is how a
    // later state change finds it.
    for (int32_t row = 0; row < frame.tasks.count; ++row) {
        const TaskEntry& task = frame.tasks.data[row];
        const int state = task.state >= 0 && task.state <= kInactiveState ? task.state : 0;
        list->InsertItem(row, wxString::FromUTF8(task.label), images ? state : -1);
        list->SetItemTextColour(row, rowColour(installer, task.state));
    }
    list->Show();
    list->Update();
    list->Refresh();
    return list;
}
