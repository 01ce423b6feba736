// Path texts and the few file-system operations the utility library needs
// on them: cleaning typed paths up (into the one normal form,
// platform/normal_path.h), splitting, joining, wildcard listings, creating a
// folder with its parents, reserving a file under a fresh name and the
// temporary folder.
//
// Paths are UTF-8. Both '/' and '\' are read as separators (descriptions
// written on Windows use '\'); the separator these functions produce is '/'.
// The root "/" plays the part a drive root plays on Windows.
//
// "Buffer, size" means a caller-owned buffer and its size in bytes with the
// terminating NUL; a buffer that holds no NUL within its size is left
// unchanged by every operation that takes one.
#pragma once

#include "common/error.h"
#include "common/strings.h"

inline constexpr char kPathSeparator = '/';

inline bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

// The normalised path (platform::normalizePath) up to its last separator;
// "/" for a component right under the root; null when the normalised path
// has no separator (also for the root itself).
RefString pathDirectory(const char* path);

// The part of the normalised path after its last separator; the whole
// normalised path when it has none.
RefString pathFileName(const char* path);

// True when the file system knows the path (a dangling link counts).
bool pathExists(const char* path);

// True when the path names a folder; false for null.
bool isDirectory(const char* path);

// Appends `part` to the path in the buffer: a '/' goes in between when the
// buffer's text is not empty, does not end in a separator and `part` is not
// empty; a leading separator of `part` is skipped. Cut to fit.
void pathJoin(char* buffer, const char* part, int size);

// In place: every run of separators shrinks to its last character.
void collapseSlashes(char* text);

// Removes trailing separators, but never the first character of the text.
void stripTrailingSlashes(char* buffer, int size);

// In place: every '\' and '/' becomes `separator` (0 means '/'); then every
// run of separators after the first character shrinks to one, so the first
// two characters can stay a pair. Returns the number of characters replaced
// or removed.
int setSeparators(char* text, char separator);

// Trims the white space (' ' and '\t' to '\r') that typing or a
// description leaves around a path: at its two ends only. A name inside the
// path is used as given, never trimmed (white space before a separator
// stays, and a control character there is refused where the path is
// recorded). In place; nothing else changes, so a folder
// that is to be resolved through the system (platform/resolved_folder.h)
// keeps its ".." for the system to read. Null: nothing happens.
void trimPathBlanks(char* text);

// The clean-up of a path typed by a person or given by a description or a
// variable, in place: trimPathBlanks, then the normal form of
// platform::normalizePath, the one every path is compared, recorded and
// walked in. The result is never longer. True when the text changed; null
// or empty: nothing happens.
bool normalizeTypedPath(char* text);

// The full paths of the entries that match a wildcard pattern: the pattern's
// folder part (up to and including its last separator, as written) followed
// by each matching name, in the order the file system lists them, without
// "." and "..". Wildcards as on Windows ('*', '?', letters compared without
// case, "*.*" for every name).
class DirectoryListing {
public:
    char** paths = nullptr;
    int count = 0;

    DirectoryListing() noexcept = default;
    // Lists the pattern at once (see list).
    explicit DirectoryListing(const char* pattern);
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;
    ~DirectoryListing();

    // Replaces the listing by the entries that match the pattern. False when
    // nothing could be listed (no match, missing folder, bad pattern); the
    // listing is then left as it was.
    bool list(const char* pattern);
    // The i-th path; null outside 0..count-1.
    const char* item(int i) const noexcept;
    bool isEmpty() const noexcept { return count == 0; }
    // Frees every path and the array.
    void clear() noexcept;
};

// Creates every missing folder of the path, the last component included.
// Errors (origin "createPathImpl"): -1 "Empty string argument"; -1 "Path
// length exceeds MAX_PATH" for 1,560 bytes or more (the longest path the
// installer carries, not the 260 bytes of another system's MAX_PATH: a
// folder the person chose within that length must be made, not fail late
// at every file); 183 "<prefix> already
// exists, but is not a valid directory"; otherwise the Win32 code of the
// first failure that no later success made up for, with the prefix and the
// code's text. Folders made before a failure stay.
ErrorChain& createPath(ErrorChain& err, const char* path);

// Creates a new empty file named prefix + 7 random characters of
// [a-z0-9] + suffix (mode 0600, never an existing name, never through a
// link) and returns its name; null when no name could be reserved (the
// folder is missing or not writable, 280000 tries found every name taken,
// or the system's random source, which seeds the names, cannot be read).
// Null prefix or suffix count as empty.
RefString uniqueFileName(const char* prefix, const char* suffix);

// The temporary folder with a trailing '/', read once per process
// ("/tmp/" when it cannot be told).
const char* tempDirectory();
