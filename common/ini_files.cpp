#include "common/ini_files.h"

#include <cstring>
#include <string>

#include "common/memory.h"
#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/state_dir.h"

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(const char* a, size_t aLength, const char* b) {
    size_t bLength = std::strlen(b);
    if (aLength != bLength) return false;
    for (size_t i = 0; i < aLength; ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

bool equalsExact(const char* a, size_t aLength, const char* b) {
    return std::strlen(b) == aLength && std::memcmp(a, b, aLength) == 0;
}

char* copyText(const char* text, size_t length) {
    char* copy = static_cast<char*>(memAlloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// A header "[name]...": the name runs from after the '[' to the first ']'.
bool sectionHeader(const char* line, const char** name, size_t* length) {
    if (line[0] != '[') return false;
    const char* close = std::strchr(line + 1, ']');
    if (!close) return false;
    *name = line + 1;
    *length = size_t(close - (line + 1));
    return true;
}

// An entry "key=value" (a '[' line is never one); *equals points at the '='.
bool entry(const char* line, const char** equals) {
    if (line[0] == ';' || line[0] == '[') return false;
    *equals = std::strchr(line, '=');
    return *equals != nullptr;
}

bool holdsAny(const char* text, const char* characters) { return text && std::strpbrk(text, characters) != nullptr; }

// Adds one name to a NUL-separated list in buffer[size], keeping one byte
// for the list's final NUL. False when the buffer is full.
bool appendName(char* buffer, int size, int* position, const char* name, size_t length) {
    int room = size - 1 - *position;
    if (room < 2) return false;
    size_t n = length < size_t(room - 1) ? length : size_t(room - 1);
    std::memcpy(buffer + *position, name, n);
    buffer[*position + int(n)] = 0;
    *position += int(n) + 1;
    return true;
}

int storeValue(char* buffer, int size, const char* value, size_t length) {
    size_t limit = size >= 2 ? size_t(size - 2) : 0;
    size_t n = length < limit ? length : limit;
    std::memcpy(buffer, value, n);
    buffer[n] = 0;
    return int(n) + 1;
}

std::string entryLine(const char* key, const char* value) { return std::string(key) + "=" + value; }

// The value of the first entry `key` in a section `section`, both compared
// exactly; null when there is none.
const char* findValue(const IniLines& lines, const char* section, const char* key) {
    const char* current = "";
    size_t currentLength = 0;
    for (int i = 0; i < lines.count(); ++i) {
        const char* line = lines.line(i);
        const char* equals;
        if (sectionHeader(line, &current, &currentLength)) continue;
        if (!entry(line, &equals) || !equalsExact(current, currentLength, section)) continue;
        if (equalsExact(line, size_t(equals - line), key)) return equals + 1;
    }
    return nullptr;
}

enum class LoadResult { Loaded, Missing, Failed };

// Keeps why an edit failed for a caller that asked; returns 0 (failure).
int failedWith(platform::ErrorCode* reason, platform::ErrorCode code) {
    if (reason) *reason = code;
    return 0;
}

// Why a locked rewrite could not begin: the lock's own error, or a refusal
// when the lock reports none.
platform::ErrorCode lockFailure(const platform::RewriteLock& lock) {
    return lock.error() != platform::err::Success ? lock.error() : platform::err::AccessDenied;
}

// Loads the lines; a failure keeps the system's reason (NotEnoughMemory
// when the lines cannot be held).
LoadResult loadFile(IniLines& lines, const char* path, platform::ErrorCode* reason = nullptr) {
    lines.clear();
    std::string data;
    const platform::ErrorCode code = platform::readRegularFile(path, kMaxIniFileBytes, &data);
    if (code == platform::err::FileNotFound || code == platform::err::PathNotFound) return LoadResult::Missing;
    if (code != platform::err::Success) {
        failedWith(reason, code);
        return LoadResult::Failed;
    }
    if (lines.parse(data.data(), data.size())) return LoadResult::Loaded;
    failedWith(reason, platform::err::NotEnoughMemory);
    return LoadResult::Failed;
}

// Nothing but blanks and tabs (a line holding NUL bytes is not blank).
bool blankLine(const IniLines& lines, int i) {
    const char* line = lines.line(i);
    const size_t length = lines.length(i);
    for (size_t k = 0; k < length; ++k)
        if (line[k] != ' ' && line[k] != '\t') return false;
    return true;
}

}  // namespace

bool IniLines::load(const char* path, platform::ErrorCode* reason) {
    return path && loadFile(*this, path, reason) != LoadResult::Failed;
}

bool IniLines::parse(const char* data, size_t size) {
    clear();
    size_t start = 0;
    while (start < size) {
        const char* newline = static_cast<const char*>(std::memchr(data + start, '\n', size - start));
        size_t end = newline ? size_t(newline - data) : size;
        size_t next = newline ? end + 1 : size;
        if (newline && end > start && data[end - 1] == '\r') --end;
        if (!insert(lines.count, data + start, end - start)) {
            clear();
            return false;
        }
        start = next;
    }
    return true;
}

std::string IniLines::serialize() const {
    std::string out;
    for (int i = 0; i < lines.count; ++i) {
        const char* line = lines.data[i];
        size_t length = lengths.data[i];
        out.append(line, length);
        // A line that itself ends in CR keeps it only behind a CR LF end.
        if (length > 0 && line[length - 1] == '\r') out += '\r';
        out += '\n';
    }
    return out;
}

bool IniLines::insert(int i, const char* text) { return insert(i, text, std::strlen(text)); }

bool IniLines::insert(int i, const char* text, size_t length) {
    if (i < 0 || i > lines.count) return false;
    char* copy = copyText(text, length);
    if (!copy) return false;
    if (!lengths.resize(lines.count + 1)) {
        memFree(copy);
        return false;
    }
    if (!lines.resize(lines.count + 1)) {
        lengths.count = lines.count;
        memFree(copy);
        return false;
    }
    std::memmove(lines.data + i + 1, lines.data + i, size_t(lines.count - 1 - i) * sizeof(char*));
    std::memmove(lengths.data + i + 1, lengths.data + i, size_t(lines.count - 1 - i) * sizeof(size_t));
    lines.data[i] = copy;
    lengths.data[i] = length;
    return true;
}

bool IniLines::replace(int i, const char* text) {
    size_t length = std::strlen(text);
    char* copy = copyText(text, length);
    if (!copy) return false;
    memFree(lines.data[i]);
    lines.data[i] = copy;
    lengths.data[i] = length;
    return true;
}

void IniLines::remove(int i) {
    memFree(lines.data[i]);
    std::memmove(lines.data + i, lines.data + i + 1, size_t(lines.count - 1 - i) * sizeof(char*));
    std::memmove(lengths.data + i, lengths.data + i + 1, size_t(lines.count - 1 - i) * sizeof(size_t));
    lines.data[lines.count - 1] = nullptr;
    lines.count -= 1;
    lengths.count = lines.count;
}

void IniLines::clear() noexcept {
    for (int i = 0; i < lines.count; ++i) memFree(lines.data[i]);
    lines.clear();
    lengths.clear();
}

int readIniLines(const IniLines& lines, const char* section, const char* key, const char* defaultText, char* buffer,
                 int size) {
    if (!buffer || size <= 0) return 0;
    if (!section) {
        int position = 0;
        for (int i = 0; i < lines.count(); ++i) {
            const char* name;
            size_t length;
            if (!sectionHeader(lines.line(i), &name, &length)) continue;
            if (!appendName(buffer, size, &position, name, length)) break;
        }
        buffer[position] = 0;
        return position;
    }
    const char* current = "";
    size_t currentLength = 0;
    if (!key) {
        int position = 0;
        for (int i = 0; i < lines.count(); ++i) {
            const char* line = lines.line(i);
            const char* equals;
            if (sectionHeader(line, &current, &currentLength)) continue;
            if (!entry(line, &equals) || !equalsIgnoreCase(current, currentLength, section)) continue;
            if (!appendName(buffer, size, &position, line, size_t(equals - line))) break;
        }
        buffer[position] = 0;
        return position;
    }
    if (const char* value = findValue(lines, section, key)) return storeValue(buffer, size, value, std::strlen(value));
    if (!defaultText) return 0;
    return storeValue(buffer, size, defaultText, std::strlen(defaultText));
}

bool readWholeIniValue(const IniLines& lines, const char* section, const char* key, std::string* value) {
    const char* found = section && key ? findValue(lines, section, key) : nullptr;
    value->assign(found ? found : "");
    return found != nullptr;
}

int readIniValue(const char* path, const char* section, const char* key, const char* defaultText, char* buffer,
                 int size) {
    if (!path || !buffer || size <= 0) return 0;
    IniLines lines;
    if (loadFile(lines, path) != LoadResult::Loaded) return 0;
    return readIniLines(lines, section, key, defaultText, buffer, size);
}

bool editIniLines(IniLines& lines, const char* section, const char* key, const char* value, const char* beforeKey) {
    if (!section) return false;
    // An empty before key names no key: an existing entry keeps its place.
    if (beforeKey && !*beforeKey) beforeKey = nullptr;
    const bool setting = key && value;
    std::string current;
    bool inSection = section[0] == 0;
    int lastPosition = -1;    // last entry of the section, or its header
    int beforePosition = -1;  // the entry named beforeKey
    for (int i = 0; i < lines.count(); ++i) {
        const char* line = lines.line(i);
        if (line[0] == ';') continue;
        const char* name;
        size_t length;
        if (sectionHeader(line, &name, &length)) {
            const bool named = equalsIgnoreCase(name, length, section);
            if (!key) {
                inSection = named;
                if (named) lines.remove(i--);
                continue;
            }
            if (setting && inSection) {
                // Leaving the first section of that name: the new entry goes
                // before beforeKey or behind the section's last entry.
                int at = beforePosition >= 0 ? beforePosition : lastPosition + 1;
                return lines.insert(at, entryLine(key, value).c_str());
            }
            current.assign(name, length);
            inSection = named;
            if (inSection) lastPosition = i;
            continue;
        }
        const char* equals;
        if (!inSection || !entry(line, &equals)) continue;
        if (!key) {
            lines.remove(i--);
            continue;
        }
        const size_t keyLength = size_t(equals - line);
        if (equalsExact(line, keyLength, key)) {
            if (!value) {
                lines.remove(i);
                return true;
            }
            if (!beforeKey) return lines.replace(i, entryLine(key, value).c_str());
            lines.remove(i--);  // re-inserted before beforeKey below
            continue;
        }
        if (beforeKey && beforePosition < 0 && equalsExact(line, keyLength, beforeKey)) beforePosition = i;
        lastPosition = i;
    }
    if (!setting) return true;
    if (current != section) {
        std::string header = std::string("[") + section + "]";
        if (!lines.insert(lines.count(), header.c_str())) return false;
    }
    int at = beforePosition >= 0 ? beforePosition : lines.count();
    return lines.insert(at, entryLine(key, value).c_str());
}

namespace {

// Writes the edited lines back in place of the file (1), or keeps why not.
int rewrite(const std::string& native, const IniLines& lines, platform::ErrorCode* reason) {
    const platform::ErrorCode code = platform::editFileAtomic(native, lines.serialize(), 0644);
    return code == platform::err::Success ? 1 : failedWith(reason, code);
}

}  // namespace

int writeIniValue(const char* path, const char* section, const char* key, const char* value, const char* beforeKey,
                  platform::ErrorCode* reason) {
    if (reason) *reason = platform::err::Success;
    if (!path || !*path || !section) return failedWith(reason, platform::err::InvalidParameter);
    // A line break in a name or value, or a ']' in a section name, would
    // write lines other than the one asked for.
    if (holdsAny(section, "]\r\n") || holdsAny(key, "\r\n") || holdsAny(value, "\r\n"))
        return failedWith(reason, platform::err::InvalidParameter);
    const std::string native = platform::nativePath(path);
    // The read, the edit and the rewrite are one step for every writer of
    // the file: without the lock, two writers each write back what they
    // read, and the edit of the first is lost.
    platform::RewriteLock lock(native);
    if (!lock.locked()) return failedWith(reason, lockFailure(lock));
    IniLines lines;
    if (loadFile(lines, path, reason) == LoadResult::Failed) return 0;
    if (!editIniLines(lines, section, key, value, beforeKey)) return failedWith(reason, platform::err::NotEnoughMemory);
    return rewrite(native, lines, reason);
}

bool dropEmptyIniSections(IniLines& lines, const char* section) {
    if (!section || !*section) return false;
    bool changed = false;
    for (int i = 0; i < lines.count();) {
        const char* name = nullptr;
        size_t length = 0;
        if (!sectionHeader(lines.line(i), &name, &length) || !equalsIgnoreCase(name, length, section)) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < lines.count() && blankLine(lines, end)) ++end;
        const char* nextName = nullptr;
        size_t nextLength = 0;
        if (end < lines.count() && !sectionHeader(lines.line(end), &nextName, &nextLength)) {
            i = end;  // the section holds something: it stays
            continue;
        }
        for (int k = i; k < end; ++k) lines.remove(i);
        changed = true;
    }
    return changed;
}

bool iniLinesBlank(const IniLines& lines) {
    for (int i = 0; i < lines.count(); ++i)
        if (!blankLine(lines, i)) return false;
    return true;
}

namespace {

// A tidying of the file under its writer's lock: `edit` gets the lines
// loaded (a missing file has nothing to tidy: 1) and the native path.
template <class Edit>
int tidyIniFile(const char* path, platform::ErrorCode* reason, Edit edit) {
    const std::string native = platform::nativePath(path);
    platform::RewriteLock lock(native);
    if (!lock.locked()) return failedWith(reason, lockFailure(lock));
    IniLines lines;
    const LoadResult loaded = loadFile(lines, path, reason);
    if (loaded == LoadResult::Failed) return 0;
    if (loaded == LoadResult::Missing) return 1;
    return edit(lines, native);
}

}  // namespace

int removeEmptyIniSection(const char* path, const char* section, platform::ErrorCode* reason) {
    if (reason) *reason = platform::err::Success;
    if (!path || !*path || !section) return failedWith(reason, platform::err::InvalidParameter);
    if (!*section) return 1;
    return tidyIniFile(path, reason, [&](IniLines& lines, const std::string& native) {
        return dropEmptyIniSections(lines, section) ? rewrite(native, lines, reason) : 1;
    });
}

int removeEmptyIniFile(const char* path, platform::ErrorCode* reason) {
    if (reason) *reason = platform::err::Success;
    if (!path || !*path) return failedWith(reason, platform::err::InvalidParameter);
    return tidyIniFile(path, reason, [&](IniLines& lines, const std::string& native) {
        if (!iniLinesBlank(lines)) return 1;
        const platform::ErrorCode code = platform::deleteFile(native.c_str());
        return code == platform::err::Success || code == platform::err::FileNotFound ? 1 : failedWith(reason, code);
    });
}
