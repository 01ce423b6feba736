// Dragging the main window by its page, and the task list handing the
// keyboard focus on. A window without caption can only be moved this way;
// the page panel, the frame, Text elements and pictures carry the handlers
// (bindChildEvents).
#include <wx/window.h>

#include "installer/ui/gui/main_frame.h"

void MainFrame::onDragStart(wxMouseEvent& event) {
    // The window pressed keeps the mouse while the button is held, so that
    // the motion reaches it even when the pointer outruns the window.
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (source && !source->HasCapture()) source->CaptureMouse();
    const wxPoint offset = wxGetMousePosition() - GetScreenPosition();
    dragOffset[0] = offset.x;
    dragOffset[1] = offset.y;
    dragging = 1;
    event.Skip();
}

void MainFrame::onDragMove(wxMouseEvent& event) {
    if (dragging && event.Dragging() && event.LeftIsDown()) {
        const wxPoint pointer = wxGetMousePosition();
        Move(pointer.x - dragOffset[0], pointer.y - dragOffset[1]);
    }
    event.Skip();
}

void MainFrame::onDragEnd(wxMouseEvent& event) {
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (dragging && source && source->HasCapture()) {
        source->ReleaseMouse();
        dragging = 0;
    }
    event.Skip();
}

void MainFrame::onTaskListFocus(wxFocusEvent& event) {
    // Move on from the list itself (its rows may sit in a child window of
    // its own), in the direction of the last Tab press.
    wxWindow* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    while (window && window->GetParent() && window->GetParent() != panel_) window = window->GetParent();
    if (!window || !window->GetParent()) return;
    wxNavigationKeyEvent navigation;
    navigation.SetDirection(navigateForward);
    navigation.SetFromTab(true);
    navigation.SetCurrentFocus(window);
    navigation.SetEventObject(window->GetParent());
    window->GetParent()->GetEventHandler()->ProcessEvent(navigation);
}
