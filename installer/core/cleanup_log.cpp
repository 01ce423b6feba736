/*
 * Keeps the cleanup list in four in-memory tables and moves it between memory and the machine-wide
 * file. read() appends the file's lines to the tables once the owner of the opened file has passed
 * the check, and write() replaces the whole file with what the tables hold. The sorted flag links
 * the methods: add() clears it, and sortAndUnique() does its work only while it is clear. Neither
 * read() nor write() holds a lock for the other, so a caller that reads, changes and rewrites the
 * list must hold the RewriteLock around all of it and finish with writeLocked(), or entries
 * written in between are lost.
 */
#include "installer/core/cleanup_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_utils.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/placed_file.h"
#include "platform/file_owner.h"
#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/folders.h"
#include "platform/trusted_file.h"

namespace {

const char* const kKeys[4] = {"NONE", "FILE", "DIR", "ENV"};

// Compacts in place after sorting, since equal entries are then neighbours: for A, A, B the second
// A is skipped and B moves from slot 2 to slot 1, leaving a count of 2.
void sortUnique(Table<RefString>& table) {
    std::sort(table.begin(), table.end(),
              [](const RefString& a, const RefString& b) { return compareCleanupEntries(a, b) < 0; });
    int32_t kept = 0;
    for (int32_t i = 0; i < table.count; ++i) {
        if (kept > 0 && compareCleanupEntries(table[kept - 1], table[i]) == 0) continue;
        if (kept != i) table[kept] = table[i];
        ++kept;
    }
    table.count = kept;
}

}  // namespace

int compareCleanupEntries(const RefString& a, const RefString& b) {
    const char* x = a.c_str();
    const char* y = b.c_str();
    if (!x || !y) return x ? 1 : (y ? -1 : 0);
    for (;; ++x, ++y) {
        signed char cx = static_cast<signed char>(*x), cy = static_cast<signed char>(*y);
        if (cx != cy) {
            // The end of a text is tested before the bytes are ordered, because bytes from 0x80 up
            // are negative here: between "a" and "a" followed by 0xC3 (-61), the closing 0 would
            // otherwise count as the larger byte and put the prefix last.
            if (!cx) return -1;
            if (!cy) return 1;
            return cx < cy ? -1 : 1;
        }
        if (!cx) return 0;
    }
}

void InstallsCleanupLog::add(Table<RefString>& table, const char* text) {
    if (!text) return;
    RefString copy;
    if (!copy.assign(text)) return;
    table.append(copy);
    sorted = false;
}

void InstallsCleanupLog::remove(Table<RefString>& table, const char* text) {
    if (!text) return;
    table.removeAt(table.indexOf(text));
}

Table<RefString>* InstallsCleanupLog::getTable(int number) {
    switch (number) {
    case kUnknown: return &unknown;
    case kFiles: return &files;
    case kDirectories: return &directories;
    case kEnvironment: return &environment;
    default: return nullptr;
    }
}

void InstallsCleanupLog::clear() {
    for (int i = 0; i < 4; ++i) getTable(i)->count = 0;
    sorted = true;
}

void InstallsCleanupLog::sortAndUnique() {
    if (sorted) return;
    for (int i = 0; i < 4; ++i) sortUnique(*getTable(i));
    sorted = true;
}

// Sorts the other log as well, so the argument changes too. The unions go through sortUnique()
// directly, because sortAndUnique() would skip them: the flag is still true from the first call.
void InstallsCleanupLog::merge(InstallsCleanupLog& other) {
    sortAndUnique();
    other.sortAndUnique();
    for (int i = 0; i < 4; ++i) {
        Table<RefString>& mine = *getTable(i);
        Table<RefString>& theirs = *other.getTable(i);
        for (const RefString& entry : theirs) mine.append(entry);
        sortUnique(mine);
    }
    sorted = true;
}

RefString InstallsCleanupLog::getPath() {
    std::string folder;
    if (platform::shellFolderPath(platform::folder::ProgramFilesCommon | platform::folder::FlagCreate, &folder) !=
        platform::err::Success)
        return RefString();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string path = folder + "/NordaGroup/" + kFileName;
    return RefString::fromCString(path.c_str());
}

int InstallsCleanupLog::read(std::string* why) {
    std::string unused;
    std::string& reason = why ? *why : unused;
    RefString path = filePath();
    if (path.empty()) {
        reason = "its folder cannot be told";
        return -1;
    }
    std::FILE* file = platform::openPlainStream(path.c_str(), ActionLogFormat::kMaxLogBytes, &reason);
    if (!file) return -1;
    platform::FileOwnership owner;
    ErrorChain trust;
    // Asked of the open stream rather than of the path, so the answer is about the very file that
    // is read, even if the name is given to another file meanwhile.
    if (const platform::ErrorCode owned = platform::streamOwnership(file, &owner); owned.failed()) {
        reason = "its owner cannot be read (" + std::to_string(owned.value()) + ")";
        std::fclose(file);
        return -1;
    }
    if (checkOwnershipTrust(trust, owner, "cleanup log", path.c_str())) {
        reason = trust.toString().c_str();
        std::fclose(file);
        return -1;
    }
    std::string line;
    while (readLogLine(file, line)) {
        std::vector<char> text(line.begin(), line.end());
        text.push_back(0);
        trimWhitespace(text.data());
        std::string trimmed = text.data();
        if (trimmed.empty()) continue;
        int table = kUnknown;
        // Starts at 1, so a line beginning with NONE is kept as an unknown line. No key is the
        // beginning of another, so at most one matches.
        for (int k = 1; k < 4; ++k) {
            if (trimmed.compare(0, std::strlen(kKeys[k]), kKeys[k]) == 0) table = k;
        }
        if (table == kUnknown) {
            addUnknown(trimmed.c_str());
            continue;
        }
        // One field after the key: the TABs in front of it are passed over,
        // as this list has always been read (no entry begins with one).
        std::string entry = recordFields(trimmed);
        // When only TABs are left, the search gives npos and the erase empties the entry, which is
        // then dropped.
        entry.erase(0, entry.find_first_not_of('\t'));
        if (!entry.empty()) add(*getTable(table), entry.c_str());
    }
    std::fclose(file);
    sorted = false;
    sortAndUnique();
    return 0;
}

int InstallsCleanupLog::write() {
    RefString path = filePath();
    if (path.empty()) return -1;
    // The folder has to exist before the lock is taken, as the lock file lies beside the log. The
    // lock lives until the return and so covers the whole rewrite.
    if (InstallerFileUtils::createParentDirectoriesQuiet(path.c_str()) != 0) return -1;
    platform::RewriteLock lock(path.c_str());
    if (!lock.locked()) return -1;
    return writeLocked().failed() ? -1 : 0;
}

platform::ErrorCode InstallsCleanupLog::writeLocked() {
    RefString path = filePath();
    if (path.empty()) return platform::err::InvalidParameter;
    if (InstallerFileUtils::createParentDirectoriesQuiet(path.c_str()) != 0) return platform::err::PathNotFound;
    sortAndUnique();
    std::string content;
    for (int k = 1; k < 4; ++k) {
        for (const RefString& entry : *getTable(k)) {
            if (entry.isNull()) continue;
            content += kKeys[k];
            content += '\t';
            content += entry.c_str();
            content += '\n';
        }
    }
    for (const RefString& line : unknown) {
        if (line.isNull()) continue;
        content += line.c_str();
        content += '\n';
    }
    PlacedFile out;
    if (platform::ErrorCode code = out.create(path.c_str()); code.failed()) return code;
    // A failed write is kept by the file and reported by commit().
    (void)out.write(content);
    return out.commit(0644);
}
