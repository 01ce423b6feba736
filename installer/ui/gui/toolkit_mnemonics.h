// The mnemonic underline of the toolkit's own check boxes and radio
// buttons, drawn as the drawn buttons draw theirs.
//
// The toolkit underlines a native label's mnemonic by itself while Alt is
// down, in a style of its own (a line below the descenders that lands
// between two pixel rows and shows as a faint grey smear), while the drawn
// buttons underline theirs with the text's own font: the page would show
// two kinds of underline at once. So the window never lets the toolkit
// show its mnemonics (keepToolkitMnemonicsHidden, native_toolkit.h), and
// the page underlines the native labels' mnemonic letters itself, with the
// same kind of line as the drawn buttons, exactly while they show theirs.
// Pressing Alt and the letter still works: only the toolkit's drawing is
// turned off, not the mnemonic.
#pragma once

class wxWindow;

// Underlines (or no longer underlines) the mnemonic letter of a native
// check box's or radio button's label; nothing for any other window or a
// label without a mnemonic.
void underlineToolkitMnemonic(wxWindow* control, bool shown);
