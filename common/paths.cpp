#include "common/paths.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/memory.h"
#include "platform/filesystem.h"
#include "platform/folders.h"
#include "platform/normal_path.h"
#include "platform/random.h"

namespace {

// Length of the text in buffer[size], or -1 when there is no NUL in it.
int boundedLength(const char* buffer, int size) {
    if (!buffer || size <= 0) return -1;
    const void* nul = std::memchr(buffer, 0, size_t(size));
    return nul ? int(static_cast<const char*>(nul) - buffer) : -1;
}

bool isBlankOrControl(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Shrinks runs of `separator` after the first character to one; returns the
// characters removed.
int shrinkSeparatorRuns(char* text, char separator) {
    int removed = 0;
    size_t w = 0;
    for (size_t r = 0; text[r]; ++r) {
        if (text[r] == separator && w >= 2 && text[w - 1] == separator) {
            ++removed;
            continue;
        }
        text[w++] = text[r];
    }
    text[w] = 0;
    return removed;
}

int replaceSeparators(char* text, char separator) {
    int changed = 0;
    for (char* p = text; *p; ++p) {
        if (isPathSeparator(*p) && *p != separator) {
            *p = separator;
            ++changed;
        }
    }
    return changed;
}

}  // namespace

RefString pathDirectory(const char* path) {
    const std::string normal = platform::normalizePath(path ? path : "");
    const size_t slash = normal.rfind(kPathSeparator);
    // The root itself has no folder.
    if (slash == std::string::npos || normal.size() == 1) return RefString();
    RefString directory;
    directory.assign(normal.c_str(), slash == 0 ? 1 : slash);
    return directory;
}

RefString pathFileName(const char* path) {
    const std::string normal = platform::normalizePath(path ? path : "");
    RefString name;
    name.assign(normal.c_str() + (normal.rfind(kPathSeparator) + 1));
    return name;
}

bool pathExists(const char* path) { return path && platform::pathExists(path); }

bool isDirectory(const char* path) { return path && platform::isDirectory(path); }

void pathJoin(char* buffer, const char* part, int size) {
    int n = boundedLength(buffer, size);
    if (n < 0 || !part) return;
    if (n > 0 && !isPathSeparator(buffer[n - 1]) && *part) {
        if (n + 1 >= size) return;
        buffer[n++] = kPathSeparator;
        buffer[n] = 0;
    }
    if (isPathSeparator(*part)) ++part;
    copyBounded(buffer + n, part, size - n);
}

void collapseSlashes(char* text) {
    if (!text) return;
    size_t w = 0;
    for (size_t r = 0; text[r]; ++r) {
        if (isPathSeparator(text[r]) && isPathSeparator(text[r + 1])) continue;
        text[w++] = text[r];
    }
    text[w] = 0;
}

void stripTrailingSlashes(char* buffer, int size) {
    int n = boundedLength(buffer, size);
    while (n > 1 && isPathSeparator(buffer[n - 1])) buffer[--n] = 0;
}

int setSeparators(char* text, char separator) {
    if (!text) return 0;
    if (separator == 0) separator = kPathSeparator;
    int changes = replaceSeparators(text, separator);
    return changes + shrinkSeparatorRuns(text, separator);
}

void trimPathBlanks(char* text) {
    if (!text) return;
    // The text's two ends only. A blank or control character before a
    // separator belongs to that name: dropping it would install somewhere
    // else than was given, so the name is taken as it is and whatever it
    // holds is judged where it is used (a line break, which no record can
    // carry, is refused there).
    const char* start = text;
    while (isBlankOrControl(*start)) ++start;
    size_t n = std::strlen(start);
    while (n > 0 && isBlankOrControl(start[n - 1])) --n;
    std::memmove(text, start, n);
    text[n] = 0;
}

bool normalizeTypedPath(char* text) {
    if (!text || !*text) return false;
    std::string trimmed = text;
    trimPathBlanks(trimmed.data());
    trimmed.resize(std::strlen(trimmed.c_str()));
    const std::string normal = platform::normalizePath(trimmed);
    if (normal == text) return false;
    // Never longer than the text: it fits where the text was.
    std::memcpy(text, normal.c_str(), normal.size() + 1);
    return true;
}

DirectoryListing::DirectoryListing(const char* pattern) { list(pattern); }

DirectoryListing::~DirectoryListing() { clear(); }

bool DirectoryListing::list(const char* pattern) {
    if (!pattern || !*pattern) return false;
    const char* mask = pattern;
    for (const char* p = pattern; *p; ++p) {
        if (isPathSeparator(*p)) mask = p + 1;
    }
    std::string folder(pattern, size_t(mask - pattern));
    std::vector<platform::DirEntry> entries;
    if (platform::findFiles(folder.c_str(), mask, &entries) != platform::err::Success) return false;

    char** fresh = static_cast<char**>(memAlloc(entries.size() * sizeof(char*)));
    if (!fresh) return false;
    size_t made = 0;
    for (; made < entries.size(); ++made) {
        RefString full = RefString::concat(folder.c_str(), entries[made].name.c_str());
        size_t length = full.length();
        char* copy = static_cast<char*>(memAlloc(length + 1));
        if (!copy || full.isNull()) {
            memFree(copy);
            break;
        }
        std::memcpy(copy, full.c_str(), length + 1);
        fresh[made] = copy;
    }
    if (made < entries.size()) {
        for (size_t i = 0; i < made; ++i) memFree(fresh[i]);
        memFree(fresh);
        return false;
    }
    clear();
    paths = fresh;
    count = int(made);
    return true;
}

const char* DirectoryListing::item(int i) const noexcept {
    if (i < 0 || i >= count) return nullptr;
    return paths[i];
}

void DirectoryListing::clear() noexcept {
    for (int i = 0; i < count; ++i) memFree(paths[i]);
    memFree(paths);
    paths = nullptr;
    count = 0;
}

ErrorChain& createPath(ErrorChain& err, const char* path) {
    static const char* const kOrigin = "createPathImpl";
    ErrorChain::release(err);
    if (!path || !*path) return newError(err, kOrigin, -1, "Empty string argument");
    // The installer's path size (1,560 bytes with the terminator), checked
    // before anything is copied: never a cut path.
    constexpr size_t kPathSize = 1560;
    if (std::strlen(path) >= kPathSize) return newError(err, kOrigin, -1, "Path length exceeds MAX_PATH");
    char copy[kPathSize];
    copyBounded(copy, path, sizeof copy);
    size_t length = std::strlen(copy);
    for (char* p = copy; *p; ++p) {
        if (*p == '\\') *p = kPathSeparator;
    }

    size_t i = 0;
    if (copy[0] == kPathSeparator && copy[1] == kPathSeparator) {
        // A network-style path: its server name is not a folder to make.
        i = 2;
        while (copy[i] && copy[i] != kPathSeparator) ++i;
    }
    while (copy[i] == kPathSeparator) ++i;

    platform::ErrorCode remembered = platform::err::Success;
    std::string rememberedPrefix;
    for (; i < length; ++i) {
        if (copy[i] != kPathSeparator && i + 1 != length) continue;
        std::string prefix(copy, i + 1);
        std::uint32_t attributes = 0;
        if (platform::fileAttributes(prefix.c_str(), &attributes) == platform::err::Success) {
            if (!(attributes & platform::attr::Directory))
                return newError(err, kOrigin, int32_t(platform::err::AlreadyExists),
                                "%s already exists, but is not a valid directory", prefix.c_str());
            continue;
        }
        platform::ErrorCode code = platform::createDirectory(prefix.c_str());
        if (code == platform::err::Success || code == platform::err::AlreadyExists) {
            remembered = platform::err::Success;
            rememberedPrefix.clear();
        } else if (remembered == platform::err::Success) {
            remembered = code;
            rememberedPrefix = prefix;
        }
    }
    if (remembered != platform::err::Success) {
        RefString text = win32ErrorText(remembered);
        return newError(err, kOrigin, int32_t(remembered), "%s %s", rememberedPrefix.c_str(),
                        text.c_str() ? text.c_str() : "");
    }
    return err;
}

RefString uniqueFileName(const char* prefix, const char* suffix) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kTries = 280000;
    constexpr uint64_t kMultiplier = 0x6a5d39eae116586dULL;
    if (!prefix) prefix = "";
    if (!suffix) suffix = "";
    std::string name = std::string(prefix) + "XXXXXXX" + suffix;
    const size_t placeholder = std::strlen(prefix);

    // Seeded from the system's random source: a clock seed gives two runs in
    // one second the same names, and lets another user create them first.
    uint64_t seed = 0;
    if (platform::randomBytes(&seed, sizeof seed) != platform::err::Success) return RefString();
    uint64_t state = seed ^ 0x38ecac5fb3251675ULL;
    if (state == 0) state = 0x38ecac5fb3251675ULL;  // the shift steps keep 0 at 0
    state ^= state >> 20;
    state ^= state << 41;
    state ^= state >> 5;
    state *= kMultiplier;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        state ^= state >> 20;
        state ^= state << 41;
        state ^= state >> 5;
        uint64_t v = state * kMultiplier;
        for (size_t k = 0; k < 7; ++k) {
            name[placeholder + k] = kAlphabet[v % 36];
            v /= 36;
        }
        platform::ErrorCode code = platform::createNewFile(name.c_str(), 0600);
        if (code == platform::err::Success) {
            RefString result;
            result.assign(name.c_str());
            return result;
        }
        // Only a taken name is worth another try; a missing or closed folder
        // fails the same way for every name.
        if (code != platform::err::FileExists && code != platform::err::AlreadyExists) break;
    }
    return RefString();
}

const char* tempDirectory() {
    static const char* const cached = [] {
        static char buffer[1041];
        std::string t = platform::tempDirectory();
        if (t.empty() || t.back() != kPathSeparator) t += kPathSeparator;
        if (t.size() >= 1040) t = "/tmp/";
        copyBounded(buffer, t.c_str(), sizeof buffer);
        return buffer;
    }();
    return cached;
}
