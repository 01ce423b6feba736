// A stand-in for the window's drag and task-list focus handlers, which
// belong with the window events (main_frame_events.cpp): the page elements
// bind to them, so they are here until those land. Delete this file, and
// the stand-in declarations in main_frame.h, when merging the window events.
//
// A window without caption can only be moved by dragging; the page panel,
// the frame, Text elements and pictures carry the handlers.
#include <wx/window.h>

#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/page_elements.h"

void bindChildEvents(MainFrame& frame, wxWindow* window) {
    if (!window) return;
    window->Bind(wxEVT_LEFT_DOWN, &MainFrame::onDragStart, &frame);
    window->Bind(wxEVT_LEFT_UP, &MainFrame::onDragEnd, &frame);
    window->Bind(wxEVT_MOTION, &MainFrame::onDragMove, &frame);
    // The toolkit insists that a window holding the mouse hears of losing it.
    window->Bind(wxEVT_MOUSE_CAPTURE_LOST, [&frame](wxMouseCaptureLostEvent&) { frame.dragging = 0; });
}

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
