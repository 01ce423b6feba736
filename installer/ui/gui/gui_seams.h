// The seams of the graphical front end: how the main window is made, and
// the one message box every part of it shows.
//
// The front end makes the real main window (MainFrame) unless a factory is
// set: tests and the screenshot demo put a window of their own, or a
// MainFrame with a page of their own, in its place. Everything here is used
// on the main thread only.
#pragma once

#include <functional>

#include <wx/frame.h>
#include <wx/string.h>

class WxGUI;

// Makes the main window (title, client size, style); the front end keeps a
// pointer to it and the toolkit destroys it.
using MainWindowFactory =
    std::function<wxFrame*(WxGUI& ui, const wxString& title, const wxSize& clientSize, long style)>;

// Shows a message box; returns the button pressed (wxOK, wxCANCEL, wxYES,
// wxNO).
using MessageBoxFunction = std::function<int(const wxString& text, const wxString& caption, long style)>;

// Every message box of the graphical front end goes through this (main
// thread only): the toolkit's message box unless a test set another.
int guiMessageBox(const wxString& text, const wxString& caption, long style);
// Null goes back to the toolkit's message box.
void setGuiMessageBox(MessageBoxFunction function);

// A message box with OK alone that says what holds only while a state of
// the run lasts ("The installation is running and can not be aborted!"):
// shown as guiMessageBox shows it (a test's replacement gets it with
// wxOK), and answered as OK would answer it by endPassingMessageBox once
// that state is over, so that it never stands over the page that follows.
int guiPassingMessageBox(const wxString& text, const wxString& caption);
// Answers the passing box that is open, if any (main thread).
void endPassingMessageBox();
