// The main window's own events beyond buttons and keys: the periodic page
// refresh (once a second, however many idle events arrive) and the end of
// the run once the dialog manager has finished or was cancelled; activation;
// the task list, which never keeps the keyboard focus; and dragging the
// window by its content, the only way to move a window without caption.
//
// Progress, detail lines and status from the worker arrive as queued
// events that the front end binds on this window (wx_gui_handoff.cpp).
#include <memory>

#include <wx/stopwatch.h>

#include "installer/core/dialog_manager.h"
#include "installer/core/install_exchange_info.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/page_elements.h"
#include "installer/ui/gui/wx_gui.h"
#include "platform/program_wait.h"

namespace {

constexpr long kRefreshIntervalMs = 1000;
// Refresh flag of refreshDialog: the element show conditions.
constexpr int kRefreshElements = 1;

// Paces the page refresh for the process; made and started on first use.
wxStopWatch& refreshWatch() {
    static wxStopWatch watch;
    return watch;
}

}  // namespace

void bindChildEvents(MainFrame& frame, wxWindow* window) {
    if (!window) return;
    window->Bind(wxEVT_LEFT_DOWN, &MainFrame::onDragStart, &frame);
    window->Bind(wxEVT_LEFT_UP, &MainFrame::onDragEnd, &frame);
    window->Bind(wxEVT_MOTION, &MainFrame::onDragMove, &frame);
}

void MainFrame::onTimer(wxTimerEvent&) {
    if (!installer_ || !ui_ || IsBeingDeleted()) return;
    wxIdleEvent idle;
    onIdleWork(idle);
    if (IsBeingDeleted()) return;
    ui_->showActivity();
    if (installer_->getInstallerState() != 1) ui_->processEvents();
}

void MainFrame::onIdleWork(wxIdleEvent& event) {
    event.Skip();
    if (!installer_ || !ui_ || IsBeingDeleted()) return;
    DialogManager* manager = ui_->getDialogManager();
    if (!manager) return;
    if (manager->isCancelled() || manager->isFinished()) {
        endWindow();
        return;
    }
    // A stop request while the wizard waits on a page ends the run as a
    // cancel there would; the next look closes the window.
    if (platform::stopRequestSignal() != 0 && manager->answerStopRequestBetweenSteps()) return;
    wxStopWatch& watch = refreshWatch();
    if (watch.Time() <= kRefreshIntervalMs) return;
    watch.Start();
    const DialogPosition position = *manager->getCurrentPosition();
    ui_->refreshDialog(position.dialog, position.subDialog, kRefreshElements, false);
}

void MainFrame::onActivate(wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive() || IsBeingDeleted()) return;
    panel_->SetFocus();
    Refresh(true);
    Update();
}

void MainFrame::onTaskListFocus(wxFocusEvent& event) {
    event.Skip();
    // From the list itself (the toolkit may give the focus to a window of
    // the list's own, and tell both), in the direction of the last Tab
    // press, once: when the focus has left the list already, it stays.
    wxWindow* list = dynamic_cast<wxWindow*>(event.GetEventObject());
    while (list && list->GetParent() && list->GetParent() != panel_) list = list->GetParent();
    if (!list || !list->GetParent()) return;
    wxWindow* focused = wxWindow::FindFocus();
    if (focused && focused != list && !list->IsDescendant(focused)) return;
    list->Navigate(navigateForward ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward);
}

void MainFrame::onDragStart(wxMouseEvent& event) {
    event.Skip();
    if (IsBeingDeleted()) return;
    if (!HasCapture()) CaptureMouse();
    const wxPoint pointer = wxGetMousePosition();
    const wxPoint origin = GetScreenPosition();
    dragOffset[0] = pointer.x - origin.x;
    dragOffset[1] = pointer.y - origin.y;
    dragging = 1;
}

void MainFrame::onDragMove(wxMouseEvent& event) {
    event.Skip();
    if (!dragging || !event.Dragging() || !event.LeftIsDown()) return;
    const wxPoint pointer = wxGetMousePosition();
    Move(pointer.x - dragOffset[0], pointer.y - dragOffset[1]);
}

void MainFrame::onDragEnd(wxMouseEvent& event) {
    event.Skip();
    if (HasCapture() && dragging) {
        ReleaseMouse();
        dragging = 0;
    }
}
