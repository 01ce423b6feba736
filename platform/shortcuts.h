// The shortcut store: shell links and Internet shortcuts made as
// desktop-entry files (the format Linux desktops read from the desktop and
// the applications menu) at the path the installer names, in the well-known
// folders of platform/folders.h. A name ending in ".lnk" or ".url" (the
// names an installation description written for other systems gives) is
// written with ".desktop" in place of that ending, so desktops show it;
// callers log the name actually written, which is the one to remove later.
//
// Each shortcut written is also listed in "shortcuts.db" in the state
// directory (platform/store_database.h), so a tool can show what an
// installation put where; the file is the shortcut, the list only a record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace platform::shortcuts {

enum class Kind { Link = 2, Internet = 3 };

struct Shortcut {
    Kind kind = Kind::Link;
    std::string path;    // as written (after the ending was changed)
    std::string target;  // program (Link) or address (Internet)
    std::string description;
    std::string arguments;  // one text, as the description gives it
    std::string workingFolder;
    std::string icon;
    bool runAsAdministrator = false;
};

// The path a shortcut named `path` is written at: ".lnk" / ".url" (any
// letter case) become ".desktop"; any other name is kept.
std::string desktopEntryPath(std::string_view path);

// The file's text: a [Desktop Entry] group with every value escaped so that
// no text can add a line or a key of its own.
std::string desktopEntryText(const Shortcut& shortcut);

// A launcher file never holds a byte below 0x20: TAB, CR and LF are written
// as their escapes, and the format has none for the others (a desktop would
// read them raw, and an ESC in a comment reaches whatever shows it), so a
// text holding one cannot be written. The first such byte of `text`; 0
// when it has none.
unsigned char unwritableByte(std::string_view text);

// The first field of a shortcut that holds an unwritable byte, named as a
// person knows it ("name", "description", "target", "argument list",
// "working folder", "icon"), with that byte; `field` is null when every
// field can be written.
struct UnwritableField {
    const char* field = nullptr;
    unsigned char byte = 0;
};
UnwritableField unwritableField(const Shortcut& shortcut);

// Writes the shortcut at desktopEntryPath(shortcut.path) (safely: a new file
// of the writer's renamed into place, whatever stood there, mode 0755 as
// desktops want launchers executable; a link at the name is replaced, never
// written through), and records it. `written` receives the path. InvalidParameter for an empty path
// or target; InvalidData, before anything is written, when a field holds an
// unwritable byte (unwritableField says which); PathNotFound when the folder
// is missing.
ErrorCode writeShortcut(const Shortcut& shortcut, std::string* written);

// Deletes the shortcut file and its record. FileNotFound when there is no
// file (its record, if any, is dropped all the same).
ErrorCode removeShortcut(std::string_view path);

// Drops the shortcut's record and leaves the file at its path (a file the
// launcher had replaced, given back).
ErrorCode forgetShortcut(std::string_view path);

// Lists a shortcut whose file is already in place (a restore put it back)
// without writing the file: the record as writeShortcut makes it, for
// `shortcut.path` as given.
ErrorCode recordShortcut(const Shortcut& shortcut);

// The recorded shortcuts, by path.
ErrorCode listShortcuts(std::vector<Shortcut>* out);

// Opens and reads the shortcuts' store as a change would, when it has a
// file (store::Store::check): a damaged store is the failure.
ErrorCode checkStoreFile();

}  // namespace platform::shortcuts
