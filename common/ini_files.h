// Reading and editing INI files line by line.
//
// The installer's INI actions do not go through any system profile service:
// the whole file is loaded as a list of lines, looked at or edited, and
// written back whole. Lines are taken as they are (nothing is trimmed):
// - a line beginning with ';' is a comment;
// - a line beginning with '[' that holds a ']' is a section header naming
//   what stands between the '[' and the first ']';
// - any other line holding '=' is an entry: key before the first '=', value
//   after it;
// - everything else is kept and otherwise ignored.
// Files are read with either line end and written with "\n".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/containers.h"
#include "platform/error_codes.h"

// The largest INI file read: its lines are held whole and a file is
// rewritten whole, and another user may have put a vast (or sparse) file
// where one is expected. A larger one is refused (FileTooLarge) before
// anything of it is read.
inline constexpr std::uint64_t kMaxIniFileBytes = std::uint64_t(64) << 20;

// The lines of one file: heap-allocated texts (memAlloc), growth step 100,
// each with its length beside it: a line may hold NUL bytes, and a line that
// an edit does not touch is written back byte for byte. The operations look
// at a line as far as its first NUL.
class IniLines {
public:
    Table<char*> lines{100};
    Table<size_t> lengths{100};

    IniLines() noexcept = default;
    IniLines(const IniLines&) = delete;
    IniLines& operator=(const IniLines&) = delete;
    ~IniLines() { clear(); }

    // Loads a file; a missing file gives no lines and succeeds. False (no
    // lines) when it exists but cannot be read (a file over
    // kMaxIniFileBytes among them), or memory runs out; `reason` (may be
    // null) then says why.
    bool load(const char* path, platform::ErrorCode* reason = nullptr);
    // Splits text into lines: a line ends at "\n", a "\r" right before it
    // belongs to the end; a last line without end counts. Lines of any
    // length are kept whole.
    bool parse(const char* data, size_t size);
    // Every line followed by "\n" ("\r\n" for a line that ends in CR, so
    // that it reads back the same).
    std::string serialize() const;

    int count() const noexcept { return lines.count; }
    const char* line(int i) const noexcept { return lines.data[i]; }
    // The bytes of line i, NUL bytes inside it included.
    size_t length(int i) const noexcept { return lengths.data[i]; }

    // Inserts a copy of text before line i (i == count appends).
    bool insert(int i, const char* text);
    bool insert(int i, const char* text, size_t length);
    // Replaces line i by a copy of text.
    bool replace(int i, const char* text);
    // Removes line i.
    void remove(int i);
    // Frees every line and the table.
    void clear() noexcept;
};

// The value, section names or key names of a file (see readIniLines).
// Returns 0 and writes nothing when path or buffer is null, size is not
// positive, or the file cannot be read.
int readIniValue(const char* path, const char* section, const char* key, const char* defaultText, char* buffer,
                 int size);

// The lookup of readIniValue on loaded lines:
// - section null: the names of all section headers in file order;
// - key null: the keys of every entry in sections of that name (compared
//   ignoring ASCII case), in file order;
// - both given: the value of the first entry with that key in a section of
//   that name (both compared exactly), else defaultText when not null. The
//   section before the first header is named "".
// A list is a run of NUL-terminated names and one more NUL; a name that does
// not fit is cut, leaving room for the final NUL. A value is cut to size - 2
// characters. Returns the bytes stored with each name's or value's NUL
// counted, the list's final NUL not counted.
int readIniLines(const IniLines& lines, const char* section, const char* key, const char* defaultText, char* buffer,
                 int size);

// The whole value of the first entry `key` in a section `section` (both
// compared exactly, as readIniLines compares them), as far as its first NUL.
// False, and `value` emptied, when the lines hold no such entry. For a
// caller that keeps the value to give it back later: nothing of it is cut.
bool readWholeIniValue(const IniLines& lines, const char* section, const char* key, std::string* value);

// Edits the file and writes it back whole; 1 on success, 0 on failure (the
// file is then as it was, and `reason`, when given, says why: the system's
// error code, InvalidParameter for a refused text). A missing file counts as an empty one. The new
// text goes to a temporary file in the same folder that then replaces the
// old one, keeping its owner, group and mode (platform::editFileAtomic: a
// link at the path is followed only when it is trusted). Writers of one file
// take turns through a lock file beside it (path + ".lock", never followed
// when it is a link), so concurrent edits of different keys all stay.
// - key and value given: set the key (with beforeKey: just before the entry
//   beforeKey);
// - value null: delete the key;
// - key null: delete every section of that name with its entries.
// Refused (0, nothing written): null path or section; a key or value that
// holds CR or LF; a section name that holds ']', CR or LF.
[[nodiscard]] int writeIniValue(const char* path, const char* section, const char* key, const char* value,
                                const char* beforeKey, platform::ErrorCode* reason = nullptr);

// The tidying after an uninstallation removed the keys an installation had
// added, under the same lock as writeIniValue. Both return 1 when done
// (including "nothing to do": a missing file, or content that is still
// there) and 0 when the file could not be read or written (`reason`, when
// given, says why).
// - removeEmptyIniSection: every section of that name (ignoring ASCII case)
//   that holds nothing but blank lines goes with those lines; a section
//   holding anything else (an entry, a comment) stays whole. The unnamed
//   section before the first header is never touched.
// - removeEmptyIniFile: the file is deleted when every line of it is blank
//   (or it is empty).
[[nodiscard]] int removeEmptyIniSection(const char* path, const char* section, platform::ErrorCode* reason = nullptr);
[[nodiscard]] int removeEmptyIniFile(const char* path, platform::ErrorCode* reason = nullptr);

// The tidying of removeEmptyIniSection on loaded lines: true when a section
// went. And whether every line is blank (or there is none), as
// removeEmptyIniFile asks before it deletes the file.
bool dropEmptyIniSections(IniLines& lines, const char* section);
bool iniLinesBlank(const IniLines& lines);

// The edit of writeIniValue on loaded lines (no checks of the texts).
// False when memory runs out.
bool editIniLines(IniLines& lines, const char* section, const char* key, const char* value, const char* beforeKey);
