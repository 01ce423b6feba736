/*
 * Turns a shortcut into the text of a desktop entry, puts that text in place as a file and keeps a
 * row about it in a database table. Writing goes in a fixed order: the path gets its final ending,
 * the fields are checked, the folder is checked, the file is replaced and only then the row is
 * stored. Removing deletes the file first and the row after it. Recording, forgetting, listing and
 * checking share one store object, and the row's key is the path exactly as written.
 */
#include "platform/shortcuts.h"

#include <utility>

#include "platform/filesystem.h"
#include "platform/safe_path.h"
#include "platform/state_dir.h"
#include "platform/store_database.h"

namespace platform::shortcuts {

namespace {

// `path` is the primary key, so a second shortcut at the same path takes over the row instead of
// adding one. The statements in recordShortcut and listShortcuts name these columns too, so a
// change here must be made in both.
const store::StoreKind kShortcutStore = {
    "shortcuts.db",
    0644,
    0x4E534354u,  // "NSCT"
    1,
    "CREATE TABLE shortcuts(path BLOB PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, target BLOB NOT NULL,"
    " description BLOB NOT NULL, arguments BLOB NOT NULL, folder BLOB NOT NULL, icon BLOB NOT NULL,"
    " runas INTEGER NOT NULL);",
    nullptr,
    "the shortcuts",
};

// Built at the first call and shared by every later one; the language makes that first
// construction happen once even when threads race to it.
store::Store& shortcutStore() {
    static store::Store instance(kShortcutStore);
    return instance;
}

// Only `text` is folded to lower case, and only its ASCII letters, so `end` must be given in lower
// case or it never matches.
bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i) {
        char c = text[text.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

// A value of a desktop entry: line breaks, tabs and backslashes escaped.
std::string escapeValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

// One quoted argument of an Exec line: the program is quoted so that its
// blanks stay in it, and the characters a launcher would read specially
// inside quotes are escaped.
std::string quoteExecArgument(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// The rest of an Exec line: field codes are written as literal percent
// signs, so the launcher passes the arguments as given.
std::string execArguments(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

// Only the last ending goes: "/menu/Tool 1.2.desktop" gives "Tool 1.2". A dot in first place is
// kept, so ".profile" does not become an empty name.
std::string baseName(std::string_view path) {
    size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

}  // namespace

std::string desktopEntryPath(std::string_view path) {
    // Both endings are four characters long, which the cut below relies on: "Editor.LNK" keeps its
    // first six and becomes "Editor.desktop".
    if (endsWithIgnoringCase(path, ".lnk") || endsWithIgnoringCase(path, ".url"))
        return std::string(path.substr(0, path.size() - 4)) + ".desktop";
    return std::string(path);
}

std::string desktopEntryText(const Shortcut& s) {
    std::string text = "[Desktop Entry]\n";
    text += s.kind == Kind::Internet ? "Type=Link\n" : "Type=Application\n";
    // The path is converted again because a caller may pass one still ending in ".lnk"; on a
    // converted path this changes nothing.
    text += "Name=" + escapeValue(baseName(desktopEntryPath(s.path))) + "\n";
    if (!s.description.empty()) text += "Comment=" + escapeValue(s.description) + "\n";
    if (s.kind == Kind::Internet) {
        text += "URL=" + escapeValue(s.target) + "\n";
    } else {
        std::string exec = quoteExecArgument(s.target);
        if (!s.arguments.empty()) {
            exec += ' ';
            exec += execArguments(s.arguments);
        }
        // Escaped twice on purpose, since a reader undoes the value's escapes before the quoting.
        // A target of /opt/a$b is first quoted as "/opt/a\$b" and then stands in the file as
        // "/opt/a\\$b".
        text += "Exec=" + escapeValue(exec) + "\n";
        if (!s.workingFolder.empty()) text += "Path=" + escapeValue(s.workingFolder) + "\n";
        if (s.runAsAdministrator) text += "X-Norda-RunAsAdministrator=true\n";
    }
    if (!s.icon.empty()) text += "Icon=" + escapeValue(s.icon) + "\n";
    return text;
}

unsigned char unwritableByte(std::string_view text) {
    for (char c : text) {
        // Where plain char is signed, the bytes of UTF-8 letters are negative and would count as
        // below 0x20 without this cast.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') return byte;
    }
    return 0;
}

UnwritableField unwritableField(const Shortcut& s) {
    // In the order the file holds them; a link's own fields only for a link.
    const std::string name = baseName(desktopEntryPath(s.path));
    // For an Internet shortcut the arguments and working folder are checked as empty, because
    // desktopEntryText leaves them out: a bad byte there cannot reach the file.
    const bool link = s.kind != Kind::Internet;
    const std::pair<const char*, std::string_view> fields[] = {
        {"name", name},
        {"description", s.description},
        {"target", s.target},
        {"argument list", link ? std::string_view(s.arguments) : std::string_view()},
        {"working folder", link ? std::string_view(s.workingFolder) : std::string_view()},
        {"icon", s.icon},
    };
    for (const auto& [field, text] : fields)
        if (const unsigned char byte = unwritableByte(text)) return {field, byte};
    return {};
}

ErrorCode writeShortcut(const Shortcut& shortcut, std::string* written) {
    if (shortcut.path.empty() || shortcut.target.empty()) return err::InvalidParameter;
    Shortcut s = shortcut;
    // From here on the text, the file and the row all use the converted path; the caller's
    // shortcut stays unchanged.
    s.path = desktopEntryPath(shortcut.path);
    if (unwritableField(s).field) return err::InvalidData;
    // "/menu/a.desktop" gives "/menu/". Without a slash, npos + 1 wraps to 0, the folder is empty
    // and the check is skipped.
    std::string folder = s.path.substr(0, s.path.find_last_of('/') + 1);
    if (!folder.empty() && !isDirectory(folder.c_str())) return err::PathNotFound;
    // A launcher is a new file of root's, whatever stood at its name:
    // another user's file there (whose owner could then change what the
    // menu entry runs), or a second name of a private file, gives it
    // neither its owner nor its mode; a link there is replaced, never
    // written through.
    SafePath at;
    if (ErrorCode e = at.open(s.path.c_str()); e.failed()) return e;
    ReplaceOptions options;
    options.newMode = 0755;
    options.syncFolder = true;
    if (ErrorCode e = at.replace(desktopEntryText(s), options); e.failed()) return e;
    // Set before recording, so the caller learns where the file is even when storing the row
    // fails.
    if (written) *written = s.path;
    return recordShortcut(s);
}

ErrorCode recordShortcut(const Shortcut& s) {
    if (s.path.empty() || s.target.empty()) return err::InvalidParameter;
    return shortcutStore().run(store::Access::Write, [&](store::Transaction& tx) {
        auto st = tx.statement(
            "INSERT OR REPLACE INTO shortcuts(path, kind, target, description, arguments, folder, icon, runas)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        return st.bind(1, s.path)
            .bind(2, std::int64_t{static_cast<int>(s.kind)})
            .bind(3, s.target)
            .bind(4, s.description)
            .bind(5, s.arguments)
            .bind(6, s.workingFolder)
            .bind(7, s.icon)
            .bind(8, std::int64_t{s.runAsAdministrator ? 1 : 0})
            .run();
    });
}

// `path` is used as given, with no change of ending, so it must be the one writeShortcut reported.
// The row is dropped whatever became of the file, and a failure to delete the file is reported
// ahead of one from the store.
ErrorCode removeShortcut(std::string_view path) {
    std::string file(path);
    ErrorCode removed = deleteFile(file.c_str());
    ErrorCode e = forgetShortcut(path);
    return removed.failed() ? removed : e;
}

ErrorCode forgetShortcut(std::string_view path) {
    return shortcutStore().run(store::Access::Write, [&](store::Transaction& tx) {
        return tx.statement("DELETE FROM shortcuts WHERE path = ?1").bind(1, path).run();
    });
}

ErrorCode checkStoreFile() { return shortcutStore().check(); }

ErrorCode listShortcuts(std::vector<Shortcut>* out) {
    out->clear();
    return shortcutStore().run(store::Access::Read, [&](store::Transaction& tx) {
        auto st = tx.statement(
            "SELECT path, kind, target, description, arguments, folder, icon, runas FROM shortcuts ORDER BY path");
        while (st.next()) {
            Shortcut s;
            // Result columns count from 0, while the parameters bound in recordShortcut count from
            // 1.
            s.path = std::string(st.bytes(0));
            // 3 is the stored value of Kind::Internet; any other number is read as a Link.
            s.kind = st.integer(1) == 3 ? Kind::Internet : Kind::Link;
            s.target = std::string(st.bytes(2));
            s.description = std::string(st.bytes(3));
            s.arguments = std::string(st.bytes(4));
            s.workingFolder = std::string(st.bytes(5));
            s.icon = std::string(st.bytes(6));
            s.runAsAdministrator = st.integer(7) != 0;
            out->push_back(std::move(s));
        }
        return st.error();
    });
}

}  // namespace platform::shortcuts
