// The one place where the graphical front end reaches past wxWidgets to
// the native toolkit (GTK 3) under it.
//
// wxWidgets 3.2 on GTK has no call for six things the wizard needs:
// changing whether the window manager draws a caption once a window is
// made (a dialog of the description can ask for a page without caption in
// a window made with one, or the other way round); keeping GTK from drawing
// the mnemonic underlines of its own check boxes and radio buttons in a
// style of its own, so that the page can underline their letters as the
// drawn buttons do; the room inside a multi-line text box (GTK's text view
// has no margins, and the toolkit sets none); a list's scroll bar that
// stays on the screen (GTK's own is a thin line that shows while the list
// scrolls, hardly seen on a white list, so a list that holds more than it
// shows looks whole); a list that follows its newest line without showing
// its top row cut (the toolkit scrolls by pixels, to the empty line after
// the last line break); and answering an open message box from outside it
// (the toolkit's message box is GTK's own dialog, run by GTK's loop, which
// wxWidgets cannot end). Each works on the native widget that wxWidgets
// made and does nothing when the widget is not what it expects. Everything
// else goes through wxWidgets: another toolkit backend replaces this file
// pair alone, and a newer wxWidgets that offers one of these is the signal
// to drop the native call.
#pragma once

#include <cstddef>

class wxDialog;
class wxTextCtrl;
class wxTopLevelWindow;
class wxWindow;

// Asks the window manager to draw (true) or leave off (false) the caption
// (title bar and border). The window keeps its client size.
void setWindowCaption(wxTopLevelWindow& window, bool caption);
// What the window asks of the window manager now.
bool windowHasCaption(wxTopLevelWindow& window);

// From now on the toolkit never shows the window's mnemonic underlines by
// itself (pressing Alt and the letter still works).
void keepToolkitMnemonicsHidden(wxTopLevelWindow* window);

// Underlines the bytes [start, end) of the label of a native check box or
// radio button, counted in its text as shown (UTF-8, no marker); start ==
// end underlines nothing. False when the control holds no native label.
bool underlineNativeLabel(wxWindow* control, size_t start, size_t end);

// Sets the room between a multi-line text box's border and its text on
// every side. False when the box has no native text view.
bool setNativeTextMargins(wxTextCtrl* box, int room);

// Draws no text cursor in a multi-line text box that is only read (a
// list of lines the run adds), also while it has the focus. False when the
// box has no native text view.
bool hideTextCursor(wxTextCtrl* box);

// Gives a multi-line text box a scroll bar that stays shown, with its
// trough, wherever the text is longer than the box. False when the box is
// not scrolled natively.
bool keepScrollbarShown(wxTextCtrl* box);

// Shows a multi-line text box whose lines are added at its end (each
// ending with a line break) at its newest line: from its first line while
// the text fits, else with the newest line whole at the bottom and the top
// row whole (the box scrolls by whole rows). Done once the toolkit has laid
// the text out and the box has its size, after the toolkit's own scrolling
// to the end: now, or when the box is shown. False when the box has no
// native text view.
[[nodiscard]] bool followNewestLine(wxTextCtrl* box);

// Shows a multi-line text box from its first line, whatever is added to
// it later: a summary a person reads from its heading down. Done as
// followNewestLine's scroll is, after the toolkit's own scrolling to the
// end, and again when the box gets its size. False when the box has no
// native text view.
[[nodiscard]] bool showFromFirstLine(wxTextCtrl* box);

// Answers the open message box as its OK button would: the call that
// shows it returns OK. False when the box is not a native dialog (a
// generic one is ended by the caller with EndModal).
bool answerNativeMessageBox(wxDialog& box);
