#include "common/file_utils.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/memory.h"
#include "common/paths.h"
#include "common/streams.h"
#include "platform/filesystem.h"
#include "platform/folders.h"
#include "platform/normal_path.h"
#include "platform/process.h"

namespace InstallerFileUtils {

namespace {

constexpr std::uint32_t kPlainDirectoryMask = platform::attr::ReadOnly | platform::attr::Hidden |
                                              platform::attr::System | platform::attr::Directory |
                                              platform::attr::Device | platform::attr::ReparsePoint;

// A path with '/' separators, when it fits the installer's path size. A
// path that does not fit is refused, never shortened: a shortened path
// names another file or folder (often the parent of the one meant).
bool copyPath(const char* path, std::string* out) {
    if (!fitsPathBuffer(path)) return false;
    *out = platform::nativePath(path);
    return true;
}

bool isRealDirectory(std::uint32_t attributes) {
    return (attributes & platform::attr::Directory) && !(attributes & platform::attr::ReparsePoint);
}

// A plain folder that holds nothing, or nothing but `onlyChild` (itself a
// plain folder, checked before).
bool qualifiesForRemoval(const std::string& dir, const std::string& onlyChild) {
    std::uint32_t attributes = 0;
    if (platform::fileAttributes(dir.c_str(), &attributes) != platform::err::Success) return false;
    if ((attributes & kPlainDirectoryMask) != platform::attr::Directory) return false;
    std::vector<platform::DirEntry> entries;
    platform::ErrorCode code = platform::findFiles(dir.c_str(), "*", &entries);
    if (code == platform::err::FileNotFound) return true;
    if (code != platform::err::Success) return false;
    return !onlyChild.empty() && entries.size() == 1 && entries[0].name == onlyChild;
}

bool holdsNothing(const platform::DirectoryHandle& folder) {
    std::vector<platform::DirEntry> entries;
    return folder.find("*", &entries) == platform::err::FileNotFound;
}

// Notes the first failure of a walk (later ones add nothing the person
// could act on); always false, for the walk's early ends.
bool noteFailure(platform::ErrorCode* failure, platform::ErrorCode code) {
    if (failure && !failure->failed()) *failure = code;
    return false;
}

// The entries of a folder that match the mask; false (the reason in
// *failure) when the folder could not be read (an empty folder is read).
bool listFolder(const platform::DirectoryHandle& folder, const char* mask, std::vector<platform::DirEntry>* out,
                platform::ErrorCode* failure = nullptr) {
    platform::ErrorCode code = folder.find(mask, out);
    if (code == platform::err::Success || code == platform::err::FileNotFound) return true;
    return noteFailure(failure, code);
}

// Deletes the matches in one folder (`path`), but those named in `keep`,
// and counts them; false when the folder could not be read. A match that
// cannot be deleted stays, and its reason goes into *failure; the walk
// goes on to the others.
bool removeMatchesIn(const platform::DirectoryHandle& folder, const std::string& path, const char* mask,
                     const std::vector<std::string>* keep, int* matches, platform::ErrorCode* failure) {
    std::vector<platform::DirEntry> entries;
    if (!listFolder(folder, mask, &entries, failure)) return false;
    for (const platform::DirEntry& e : entries) {
        ++*matches;
        if (isRealDirectory(e.attributes)) continue;
        if (keep && std::find(keep->begin(), keep->end(), path + kPathSeparator + e.name) != keep->end()) continue;
        const platform::ErrorCode code = folder.deleteFile(e.name.c_str());
        // Gone since the listing: what the deletion wanted.
        if (code.failed() && code != platform::err::FileNotFound && code != platform::err::PathNotFound)
            noteFailure(failure, code);
    }
    return true;
}

// An empty folder the walk leaves goes; one that holds something (written
// there since) or is gone stays as it is, and any other refusal is the
// walk's failure.
void removeIfEmpty(const platform::DirectoryHandle& parent, const std::string& name, platform::ErrorCode* failure) {
    const platform::ErrorCode code = parent.removeDirectory(name.c_str());
    if (code.failed() && code != platform::err::DirNotEmpty && code != platform::err::FileNotFound &&
        code != platform::err::PathNotFound)
        noteFailure(failure, code);
}

// One folder of the walk: its name in its parent, its identity and the
// sub-folders still to visit.
struct WalkLevel {
    std::string name;
    platform::FileIdentity identity;
    std::vector<platform::DirEntry> entries;
    size_t next = 0;
};

// Walks the tree depth first through open folders, holding only the folder
// it is in: a deep tree never runs into the limit of open files. A
// sub-folder that is swapped for a link while the walk runs is never
// entered, every deletion names an entry of the folder that was examined,
// and the way back up is checked to lead to the folder the walk came from.
// False when a part of the tree could not be walked; the first reason of a
// failure, of the walk or of a deletion, goes into *failure.
bool removeMatchingTree(platform::DirectoryHandle& top, const std::string& topPath, const char* mask,
                        bool removeEmptyDirs, const std::vector<std::string>* keep, int* matches,
                        platform::ErrorCode* failure) {
    platform::DirectoryHandle current = std::move(top);
    std::vector<WalkLevel> levels(1);
    if (platform::ErrorCode code = current.identity(&levels[0].identity); code.failed())
        return noteFailure(failure, code);
    if (!listFolder(current, "*", &levels[0].entries, failure)) return false;
    for (;;) {
        WalkLevel& level = levels.back();
        if (level.next < level.entries.size()) {
            const platform::DirEntry& e = level.entries[level.next++];
            if (!isRealDirectory(e.attributes)) continue;
            platform::DirectoryHandle child;
            platform::ErrorCode code = child.openChild(current, e.name.c_str());
            // Gone since the listing, or swapped for a link or a file:
            // nothing of ours to walk there.
            if (code == platform::err::FileNotFound || code == platform::err::PathNotFound ||
                code == platform::err::Directory)
                continue;
            if (code != platform::err::Success) return noteFailure(failure, code);
            WalkLevel below;
            below.name = e.name;
            if (code = child.identity(&below.identity); code.failed()) return noteFailure(failure, code);
            if (!listFolder(child, "*", &below.entries, failure)) return false;
            levels.push_back(std::move(below));
            current = std::move(child);
            continue;
        }
        std::string path = topPath;
        for (size_t i = 1; i < levels.size(); ++i) path += kPathSeparator + levels[i].name;
        if (!removeMatchesIn(current, path, mask, keep, matches, failure)) return false;
        if (levels.size() == 1) {
            top = std::move(current);
            return true;
        }
        platform::DirectoryHandle parent;
        platform::FileIdentity parentIdentity;
        if (platform::ErrorCode code = parent.openParent(current); code.failed()) return noteFailure(failure, code);
        if (platform::ErrorCode code = parent.identity(&parentIdentity); code.failed())
            return noteFailure(failure, code);
        // The folder was moved away under the walk: the way back up leads
        // elsewhere.
        if (parentIdentity != levels[levels.size() - 2].identity)
            return noteFailure(failure, platform::err::PathNotFound);
        const std::string name = std::move(levels.back().name);
        levels.pop_back();
        current = std::move(parent);
        if (removeEmptyDirs) removeIfEmpty(current, name, failure);
    }
}

struct PipeTable {
    std::mutex lock;
    std::map<FILE*, platform::ProcessId> processes;
};

PipeTable& pipes() {
    static PipeTable table;
    return table;
}

char installerPath[kPathBufferSize];

}  // namespace

bool fitsPathBuffer(const char* path) { return path && std::strlen(path) < size_t(kPathBufferSize); }

int removeDirectoryTree(const char* dir) {
    std::string path;
    if (!copyPath(dir, &path)) return 0;
    while (!path.empty() && path.back() == kPathSeparator) path.pop_back();
    if (path.empty()) return 0;

    std::vector<std::string> removable;  // bottom-up
    if (!qualifiesForRemoval(path, std::string())) return 0;
    removable.push_back(path);
    for (;;) {
        const std::string& current = removable.back();
        size_t slash = current.rfind(kPathSeparator);
        if (slash == std::string::npos) break;
        std::string parent = current.substr(0, slash);
        while (!parent.empty() && parent.back() == kPathSeparator) parent.pop_back();
        if (parent.empty()) break;  // the root is never a candidate
        std::string child = current.substr(slash + 1);
        if (!qualifiesForRemoval(parent, child)) break;
        removable.push_back(parent);
    }
    // Each folder goes only while it is still empty; whatever was written
    // into the tree since the check stays, and so do the folders above it.
    int removed = 0;
    for (const std::string& folder : removable) {
        if (platform::removeDirectory(folder.c_str()) != platform::err::Success) break;
        ++removed;
    }
    return removed;
}

int removeMatchingFiles(const char* dir, const char* mask, bool removeEmptyDirs, const std::vector<std::string>* keep,
                        platform::ErrorCode* failure) {
    if (failure) *failure = platform::err::Success;
    auto refuse = [failure](platform::ErrorCode code) {
        noteFailure(failure, code);
        return -1;
    };
    if (!dir || !mask) return refuse(platform::err::InvalidParameter);
    if (std::strpbrk(mask, "/\\") || std::strstr(mask, "..")) return refuse(platform::err::InvalidName);
    std::string path;
    if (!copyPath(dir, &path)) return refuse(platform::err::InvalidName);
    platform::DirectoryHandle folder;
    if (platform::ErrorCode code = folder.open(path.c_str()); code.failed()) return refuse(code);
    int matches = 0;
    // A count over a partial walk would pass for the whole tree.
    while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
    if (!removeMatchingTree(folder, path, mask, removeEmptyDirs, keep, &matches, failure)) return -1;
    if (removeEmptyDirs && holdsNothing(folder)) {
        // Only an empty folder goes; one written into since stays.
        const platform::ErrorCode code = platform::removeDirectory(path.c_str());
        if (code.failed() && code != platform::err::DirNotEmpty && code != platform::err::FileNotFound &&
            code != platform::err::PathNotFound)
            noteFailure(failure, code);
    }
    return matches;
}

int createParentDirectories(const char* path, int* made) {
    if (made) *made = 0;
    std::string copy;
    if (!copyPath(path, &copy)) return -1;
    // The common case, a folder that is there already, in one look rather
    // than one per level (the install run asks for every file).
    if (!copy.empty() && copy.back() == kPathSeparator && ::pathExists(copy.c_str())) return 0;
    size_t i = 0;
    while (i < copy.size() && copy[i] == kPathSeparator) ++i;  // the root
    for (; i < copy.size(); ++i) {
        if (copy[i] != kPathSeparator) continue;
        std::string prefix = copy.substr(0, i + 1);
        if (::pathExists(prefix.c_str())) continue;
        ErrorChain err;
        if (createPath(err, prefix.c_str())) return -1;
        if (made) ++*made;
    }
    return 0;
}

int createParentDirectoriesQuiet(const char* path) { return createParentDirectories(path, nullptr); }

int countMissingDirectories(const char* path) {
    std::string copy;
    if (!copyPath(path, &copy)) return 0;
    int missing = 0;
    size_t i = 0;
    while (i < copy.size() && copy[i] == kPathSeparator) ++i;
    for (; i < copy.size(); ++i) {
        if (copy[i] != kPathSeparator) continue;
        if (!::pathExists(copy.substr(0, i + 1).c_str())) ++missing;
    }
    return missing;
}

ErrorChain& readFileBuf(ErrorChain& err, const char* path, int64_t* size, char** buffer) {
    static const char* const kOrigin = "InstallerFileUtils::readFileBuf";
    ErrorChain::release(err);
    if (!path || !*path) return newError(err, kOrigin, -1, "Invalid input arguments - empty file name!");
    // Through the one bounded reader: the file may be one another user put
    // there (an installed file that an uninstallation shows).
    std::string text;
    const platform::ErrorCode code = platform::readRegularFile(path, kMaxFileBufBytes, &text);
    // The stream's own error, as opening the file as a stream gives it:
    // the system's code and text (a missing file is code 2).
    if (code != platform::err::Success) {
        RefString text = win32ErrorText(code);
        return newError(err, "PFileStream::Open", int32_t(code.value()), "%s", text.c_str() ? text.c_str() : "");
    }
    char* data = text.empty() ? nullptr : static_cast<char*>(memAlloc(text.size() + 1));
    if (!data) return newError(err, "InstallerFileUtils::readStream", -1, "Empty output buffer");
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = 0;
    if (size) *size = int64_t(text.size());
    if (buffer) {
        memFree(*buffer);
        *buffer = data;
    } else {
        memFree(data);
    }
    return err;
}

ErrorChain& readStream(ErrorChain& err, PStream* stream, int64_t size, char* data) {
    static const char* const kOrigin = "InstallerFileUtils::readStream";
    ErrorChain::release(err);
    if (!data || size < 1) return newError(err, kOrigin, -1, "Empty output buffer");
    int opened = stream ? stream->OpenCount() : 0;
    if (opened <= 0) return newError(err, kOrigin, -1, "Data stream is not opened (%d)!", opened);
    int64_t done = 0;
    while (done < size) {
        int64_t left = size - done;
        int piece = left > 0x7FFFFFFF ? 0x7FFFFFFF : int(left);
        int got = 0;
        if (stream->Read(err, data + done, piece, &got)) return err;
        if (got <= 0) break;
        done += got;
    }
    // Bytes that were never read must not pass for content.
    if (done < size)
        return newError(err, kOrigin, -1, "Expected %" PRId64 " bytes, got %" PRId64, size, done);
    return err;
}

ErrorChain& getDiskFreeSpace(ErrorChain& err, const char* dir, int64_t* freeBytes) {
    static const char* const kOrigin = "InstallerFileUtils::getDiskFreeSpace";
    ErrorChain::release(err);
    if (dir && !fitsPathBuffer(dir))
        return newError(err, kOrigin, -1, "The path is too long (%zu bytes, at most %d): \"%.200s...\"",
                        std::strlen(dir), kPathBufferSize - 1, dir);
    RefString existing = nearestExistingParent(dir);
    if (existing.empty())
        return newError(err, kOrigin, -1, "There is no parent directory of the chosen \"%s\" directory that exists",
                        dir ? dir : "");
    std::uint64_t bytes = 0;
    if (platform::diskFreeSpace(existing.c_str(), &bytes) != platform::err::Success)
        return newError(err, kOrigin, -1, "Could not get the free disk space in directory: \"%s\"", existing.c_str());
    if (freeBytes) *freeBytes = bytes > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(bytes);
    return err;
}

RefString nearestExistingParent(const char* path) {
    RefString result;
    std::string current;
    if (!copyPath(path, &current)) {
        result.assign("");
        return result;
    }
    while (!current.empty() && !platform::pathExists(current.c_str())) {
        size_t slash = current.rfind(kPathSeparator);
        if (slash == std::string::npos) current.clear();
        else if (slash == 0) current = "/";  // the root of an absolute path
        else current.resize(slash);
    }
    result.assign(current.c_str());
    return result;
}

RefString commonRoot(const RefString& a, const RefString& b) {
    if (a.empty() || b.empty()) return RefString();
    const std::string na = platform::normalizePath(a.c_str());
    const std::string nb = platform::normalizePath(b.c_str());
    // Paths on different file systems have nothing in common.
    std::uint64_t deviceA = 0, deviceB = 0;
    if (platform::fileSystemId(na.c_str(), &deviceA) == platform::err::Success &&
        platform::fileSystemId(nb.c_str(), &deviceB) == platform::err::Success && deviceA != deviceB)
        return RefString();

    const char* pa = na.c_str();
    const char* pb = nb.c_str();
    size_t rootA = 0, rootB = 0;
    while (pa[rootA] == kPathSeparator) ++rootA;
    while (pb[rootB] == kPathSeparator) ++rootB;
    if (rootA != rootB) return RefString();

    // The end of the last whole component both share.
    size_t common = 0;
    for (size_t i = rootA;;) {
        size_t endA = i, endB = i;
        while (pa[endA] && pa[endA] != kPathSeparator) ++endA;
        while (pb[endB] && pb[endB] != kPathSeparator) ++endB;
        if (endA == i || endA != endB || std::memcmp(pa + i, pb + i, endA - i) != 0) break;
        common = endA;
        if (!pa[endA] || !pb[endB]) break;
        i = endA + 1;
    }
    if (common == 0) common = rootA;  // only the root is shared
    if (common == 0) return RefString();
    RefString result;
    result.assign(pa, common);
    return result;
}

RefString formatSize(int64_t bytes) {
    static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
    char text[64];
    static const int kShifts[] = {30, 20, 10};
    for (int k = 0; k < 3; ++k) {
        if (bytes >= (int64_t(1) << kShifts[k])) {
            formatBounded(text, sizeof text, "%.1lf %s", double(bytes) / double(int64_t(1) << kShifts[k]),
                          kUnits[3 - k]);
            return RefString::fromCString(text);
        }
    }
    formatBounded(text, sizeof text, "%lld %s", static_cast<long long>(bytes), kUnits[0]);
    return RefString::fromCString(text);
}

int getTempPath(char* buffer, int size) {
    if (!buffer || size <= 0) return 1;
    std::string temp = platform::tempDirectory();
    if (temp.empty() || temp.size() + 1 > size_t(size)) return 1;
    copyBounded(buffer, temp.c_str(), size);
    stripTrailingSlashes(buffer, size);
    return 0;
}

int hexEncode(char* out, int outSize, const void* data, int dataLength) {
    static const char kDigits[] = "0123456789abcdef";
    if (!out || !data || outSize <= 0 || dataLength < 0 || int64_t(outSize) < 2 * int64_t(dataLength) + 1) return -1;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < dataLength; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    out[2 * dataLength] = 0;
    return 0;
}

int hexDecode(char* out, int length, const char* hex) {
    if (!out || !hex) return -1;
    auto value = [](char c) { return ((c & 0x40) ? c + 9 : c) & 0x0F; };
    for (int i = 0; i < length; ++i) {
        char high = hex[2 * i];
        if (!high) break;
        char low = hex[2 * i + 1];
        if (!low) return -1;
        out[i] = char(value(high) * 16 + value(low));
    }
    return 0;
}

FILE* openFile(const char* path, const char* mode) { return platform::openCFile(path, mode); }

FILE* openPipe(const char* command, const char* mode) {
    if (!command || !mode || (mode[0] != 'r' && mode[0] != 'w')) return nullptr;
    const bool reading = mode[0] == 'r';
    platform::StartInfo info;
    info.arguments = platform::splitCommandLine(command);
    if (info.arguments.empty()) return nullptr;
    int fds[2];
    if (platform::createPipe(fds) != platform::err::Success) return nullptr;
    const int ours = reading ? fds[0] : fds[1];
    const int theirs = reading ? fds[1] : fds[0];
    (reading ? info.standardOutput : info.standardInput) = theirs;
    platform::ProcessId process = platform::kNoProcess;
    platform::ErrorCode started = platform::startProcess(info, &process);
    // This end of the pipe is done with; a failed close loses nothing.
    (void)platform::closeDescriptor(theirs);
    if (started != platform::err::Success) {
        // Nothing was read through it: a failed close loses nothing.
        (void)platform::closeDescriptor(ours);
        return nullptr;
    }
    FILE* stream = ::fdopen(ours, reading ? "r" : "w");
    if (!stream) {
        // This end of the pipe is done with; a failed close loses nothing.
        (void)platform::closeDescriptor(ours);
        std::uint32_t ignored = 0;
        // Only reaps the child; its exit code is not wanted here.
        (void)platform::waitProcess(process, &ignored);
        return nullptr;
    }
    PipeTable& table = pipes();
    std::lock_guard<std::mutex> hold(table.lock);
    table.processes[stream] = process;
    return stream;
}

int closePipe(FILE* pipe) {
    if (!pipe) return -1;
    platform::ProcessId process = platform::kNoProcess;
    {
        PipeTable& table = pipes();
        std::lock_guard<std::mutex> hold(table.lock);
        auto found = table.processes.find(pipe);
        if (found == table.processes.end()) return -1;
        process = found->second;
        table.processes.erase(found);
    }
    std::fclose(pipe);
    std::uint32_t exitCode = 0;
    if (platform::waitProcess(process, &exitCode) != platform::err::Success) return -1;
    return int(exitCode);
}

int deleteFile(const char* path) { return platform::deleteFile(path) == platform::err::Success ? 0 : -1; }

int renameFile(const char* from, const char* to) {
    return platform::renameNoReplace(from, to) == platform::err::Success ? 0 : -1;
}

int removeDirectory(const char* dir) { return platform::removeDirectory(dir) == platform::err::Success ? 0 : -1; }

void toLower(char* text) {
    if (!text) return;
    for (; *text; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        if (c >= 'A' && c <= 'Z') *text = char(c - 'A' + 'a');
    }
}

bool stripExtension(char* text) {
    if (!text || !*text) return false;
    for (char* p = text + std::strlen(text) - 1;; --p) {
        if (isPathSeparator(*p)) return false;
        if (*p == '.') {
            if (p == text || p[-1] == '.' || isPathSeparator(p[-1])) return false;
            *p = 0;
            return true;
        }
        if (p == text) return false;
    }
}

int appendBounded(char* buffer, const char* text, int size) {
    if (!buffer || size <= 0) return 0;
    const void* nul = std::memchr(buffer, 0, size_t(size));
    if (!nul) return 0;
    int n = int(static_cast<const char*>(nul) - buffer);
    return copyBounded(buffer + n, text, size - n);
}

const char* getInstallerPath() { return installerPath; }

bool setInstallerPath(const char* path) {
    if (!fitsPathBuffer(path)) {
        installerPath[0] = 0;
        return false;
    }
    copyBounded(installerPath, path, sizeof installerPath);
    return true;
}

const char* getBuildId() { return "5dd3c3f4"; }

}  // namespace InstallerFileUtils
