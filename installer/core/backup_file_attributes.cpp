// The saved files' owners, modes and times, kept beside the backup while
// it is written and inside it once it is ended.
//
// While files are added, each one's attributes are noted and written ahead
// into a list beside the backup (its name from attributesPathOf), made
// durable by the backup's Flush before the file it describes is replaced:
// a recovery that finds an unfinished backup reads them from there. When
// the backup is ended, the lists go inside it after its last record, where
// older readers stop: first owners and modes, then the same with the times.
#include <cstring>
#include <map>
#include <string>

#include "common/failure_reason.h"
#include "installer/core/backup_file.h"
#include "installer/core/backup_file_bytes.h"
#include "installer/core/backup_file_window.h"
#include "platform/filesystem.h"
#include "platform/trusted_file.h"

using backup_bytes::numberAt;
using backup_bytes::putNumber;

namespace {

// One entry of the list with times: the length-prefixed path, then owner,
// group, permission bits and flags (32 bits each), then the access and
// modification times (64 bits each for seconds and nanoseconds).
constexpr size_t kTimedEntryNumbers = 4 * 4 + 4 * 8;

void appendTimedEntry(std::string& out, const std::string& path, const platform::FileAttributes& attributes) {
    putNumber(out, path.size() + 1, 2);
    out += path;
    out += '\0';
    putNumber(out, attributes.ownership.owner, 4);
    putNumber(out, attributes.ownership.group, 4);
    putNumber(out, attributes.ownership.mode & 07777, 4);
    putNumber(out, attributes.hasTimes ? 1 : 0, 4);
    putNumber(out, uint64_t(attributes.accessSeconds), 8);
    putNumber(out, uint64_t(attributes.accessNanoseconds), 8);
    putNumber(out, uint64_t(attributes.modifySeconds), 8);
    putNumber(out, uint64_t(attributes.modifyNanoseconds), 8);
}

// The attributes an entry's numbers hold (kTimedEntryNumbers bytes).
platform::FileAttributes timedAttributes(const uint8_t* numbers) {
    platform::FileAttributes attributes;
    attributes.ownership.owner = uint32_t(numberAt(numbers, 4));
    attributes.ownership.group = uint32_t(numberAt(numbers + 4, 4));
    attributes.ownership.mode = unsigned(numberAt(numbers + 8, 4)) & 07777;
    attributes.ownership.regular = true;
    const uint32_t flags = uint32_t(numberAt(numbers + 12, 4));
    const auto time = [&](int at) { return int64_t(numberAt(numbers + 16 + 8 * at, 8)); };
    // Times out of range (nanoseconds past a second) are no times.
    attributes.hasTimes = (flags & 1) != 0 && time(1) >= 0 && time(1) < 1000000000 && time(3) >= 0 &&
                          time(3) < 1000000000;
    if (attributes.hasTimes) {
        attributes.accessSeconds = time(0);
        attributes.accessNanoseconds = time(1);
        attributes.modifySeconds = time(2);
        attributes.modifyNanoseconds = time(3);
    }
    return attributes;
}

// The entries of the attributes file beside an unfinished backup: its
// header, then whole entries up to the first that is cut short (a run
// killed while adding it had not yet replaced that file).
void readAttributesFile(const std::string& backupPath, std::map<std::string, platform::FileAttributes>* out) {
    std::string content;
    std::string reason;
    if (platform::readTrustedFile(BackupFile::attributesPathOf(backupPath).c_str(), uint64_t(64) << 20, &content,
                                  &reason) != platform::err::Success)
        return;
    if (content.size() < size_t(BackupFile::kTimesHeaderSize) ||
        std::memcmp(content.data(), BackupFile::kTimesHeader, size_t(BackupFile::kTimesHeaderSize)) != 0)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    size_t at = size_t(BackupFile::kTimesHeaderSize);
    while (content.size() - at >= 2) {
        const size_t length = size_t(numberAt(bytes + at, 2));
        if (length < 2 || length > size_t(BackupFile::kMaxPathBytes) + 1) return;
        if (content.size() - at - 2 < length + kTimedEntryNumbers) return;
        const std::string path(content.data() + at + 2, length - 1);
        if (content[at + 2 + length - 1] != 0 || path.find('\0') != std::string::npos) return;
        // The first entry of a path is the state its restore ends with.
        out->emplace(path, timedAttributes(bytes + at + 2 + length));
        at += 2 + length + kTimedEntryNumbers;
    }
}

}  // namespace

std::string BackupFile::attributesPathOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string leaf = path.substr(start);
    // nameBeside's form: "." name "." and eight random characters.
    const size_t n = leaf.size();
    if (n > 10 && leaf[0] == '.' && leaf[n - 9] == '.') {
        const std::string name = leaf.substr(1, n - 10);
        return path.substr(0, start) + "." + name.substr(0, 32) + ".tmp-" + leaf.substr(n - 8) + "attr";
    }
    return path + ".attributes";
}


size_t BackupFile::writeAheadBytes_ = BackupFile::kPendingAttributesBytes;

void BackupFile::setWriteAheadBytesForTesting(size_t bytes) {
    writeAheadBytes_ = bytes ? bytes : kPendingAttributesBytes;
}

void BackupFile::noteAttributes(const std::string& path, const platform::FileAttributes& attributes) {
    appendTimedEntry(pendingAttributes_, path, attributes);
    // Written ahead without a sync once it grows, so that a backup of many
    // files holds little in memory; made durable by the next Flush. A
    // write that fails here fails the file at once: the entries it lost
    // describe files saved already, and the next Flush must not let the
    // caller replace them.
    if (pendingAttributes_.size() >= writeAheadBytes_) {
        // The records they describe go first: a list beside the file never
        // names a record it does not hold (a failed write of them fails
        // the file).
        ErrorChain records;
        if (writePendingRecords(records)) return;
        const platform::ErrorCode code = writeNotedAttributes();
        if (code.failed()) failWithAttributes(code);
    }
}

void BackupFile::failWithAttributes(platform::ErrorCode code) {
    failed = true;
    if (failure.empty())
        failure = "the owners, modes and times of the saved files could not be kept: " + systemReason(code);
}

platform::ErrorCode BackupFile::writeNotedAttributes() {
    if (!attributesFailure_.failed() && !pendingAttributes_.empty()) {
        std::string bytes;
        if (attributesFile_ == platform::kInvalidFile) {
            // New and exclusive, never through a link, root's alone: the
            // restore of a recovery goes by what it holds. One left by an
            // earlier backup of this name is no record of this one.
            const std::string beside = attributesPathOf(path_);
            const auto make = [&] {
                return platform::openFile(beside.c_str(), platform::file::GenericWrite, 0, platform::file::CreateNew,
                                          platform::file::FlagNoFollow, 0600, &attributesFile_);
            };
            platform::ErrorCode made = make();
            if (made == platform::err::FileExists) {
                // Whatever is at the name goes (an entry, never followed).
                (void)platform::deleteFile(beside.c_str());
                made = make();
            }
            if (made.failed()) {
                attributesFile_ = platform::kInvalidFile;
                attributesFailure_ = made;
                return made;
            }
            nameUnsynced_ = true;
            bytes.assign(kTimesHeader, size_t(kTimesHeaderSize));
        }
        bytes += pendingAttributes_;
        size_t put = 0;
        platform::ErrorCode code = platform::writeFile(attributesFile_, bytes.data(), bytes.size(), &put);
        if (!code.failed() && put != bytes.size()) code = platform::err::DiskFull;
        // A list cut short here would end the recovery's reading early: the
        // entries after the cut describe files that may be replaced later.
        if (code.failed()) attributesFailure_ = code;
        else attributesUnsynced_ = true;
        pendingAttributes_.clear();
    }
    return attributesFailure_;
}


void BackupFile::readStoredAttributes(std::map<std::string, platform::FileAttributes>* out) {
    out->clear();
    // A file without its lists (a run killed before it ended it) has its
    // attributes in the file beside it.
    const auto beside = [&] { readAttributesFile(path_, out); };
    // Read through a window: the records' heads and the lists' entries
    // come from a few large reads, each length checked against the file.
    backup_bytes::Window window(Handle(), Size());
    int64_t position = kHeaderSize;
    // The length-prefixed path at `position` into `path` (its length with
    // the NUL in *length): 1 for a path, 0 for the empty one (an end), -1
    // when there is none that can be one. Moves past it.
    const char* path = nullptr;
    const auto nextPath = [&](size_t* length) -> int {
        const uint8_t* bytes = window.at(position, 2);
        if (!bytes) return -1;
        *length = size_t(numberAt(bytes, 2));
        if (*length == 0 || *length > size_t(kMaxPathBytes) + 1) return -1;
        path = reinterpret_cast<const char*>(window.at(position + 2, *length));
        if (!path || path[*length - 1] != 0 || std::strlen(path) != *length - 1) return -1;
        position += 2 + int64_t(*length);
        return *length == 1 ? 0 : 1;
    };
    // Past the records (their data skipped) to the terminator.
    for (;;) {
        size_t length = 0;
        const int entry = nextPath(&length);
        if (entry < 0) return beside();
        if (entry == 0) break;
        const uint8_t* numbers = window.at(position, 12);
        if (!numbers) return beside();
        const uint64_t size = numberAt(numbers, 8);
        position += 12;
        if (size > uint64_t(window.total() - position)) return beside();
        position += int64_t(size);
    }
    // An older file ends here, or holds the list without times; only a
    // whole list counts.
    const auto headerIs = [&](const char* header, int size) {
        const uint8_t* bytes = window.at(position, size_t(size));
        if (!bytes || std::memcmp(bytes, header, size_t(size)) != 0) return false;
        position += size;
        return true;
    };
    if (position == window.total() || !headerIs(kAttributesHeader, kAttributesHeaderSize)) return beside();
    std::map<std::string, platform::FileAttributes> read;
    for (;;) {
        size_t length = 0;
        const int entry = nextPath(&length);
        if (entry < 0) return beside();
        if (entry == 0) break;
        const std::string name(path, length - 1);
        const uint8_t* numbers = window.at(position, 12);
        if (!numbers) return beside();
        position += 12;
        platform::FileAttributes attributes;
        attributes.ownership.owner = uint32_t(numberAt(numbers, 4));
        attributes.ownership.group = uint32_t(numberAt(numbers + 4, 4));
        attributes.ownership.mode = unsigned(numberAt(numbers + 8, 4)) & 07777;
        attributes.ownership.regular = true;
        read[name] = attributes;
    }
    *out = std::move(read);
    // The list with times, where this version wrote it. A file of an older
    // version has none (its files come back with their owners and modes);
    // one whose writer was killed while it ended it has them in the file
    // beside it still.
    const auto timesBeside = [&] {
        std::map<std::string, platform::FileAttributes> noted;
        readAttributesFile(path_, &noted);
        if (!noted.empty()) *out = std::move(noted);
    };
    if (position == window.total() || !headerIs(kTimesHeader, kTimesHeaderSize)) return timesBeside();
    std::map<std::string, platform::FileAttributes> timed;
    for (;;) {
        size_t length = 0;
        const int entry = nextPath(&length);
        if (entry < 0) return timesBeside();
        if (entry == 0) break;
        const std::string name(path, length - 1);
        const uint8_t* numbers = window.at(position, kTimedEntryNumbers);
        if (!numbers) return timesBeside();
        position += int64_t(kTimedEntryNumbers);
        timed[name] = timedAttributes(numbers);
    }
    *out = std::move(timed);
}

bool BackupFile::writeStoredAttributes(std::string* why) {
    ErrorChain err;
    int written = 0;
    // The lists are put together in memory and written a large piece at a
    // time, not an entry (or a field) at a time.
    std::string pending;
    const auto put = [&]() {
        if (pending.empty()) return true;
        Write(err, pending.data(), int(pending.size()), &written);
        const bool whole = !err && written == int(pending.size());
        pending.clear();
        return whole;
    };
    // A write cut short without an error is a full disk's.
    auto stop = [&err, why]() {
        if (why) *why = err ? failureReason(err) : systemReason(platform::err::DiskFull);
        return false;
    };
    pending.append(kAttributesHeader, kAttributesHeaderSize);
    for (const auto& [path, attributes] : savedAttributes) {
        if (path.size() > size_t(kMaxPathBytes)) continue;
        putNumber(pending, path.size() + 1, 2);
        pending.append(path).push_back('\0');
        putNumber(pending, attributes.ownership.owner, 4);
        putNumber(pending, attributes.ownership.group, 4);
        putNumber(pending, attributes.ownership.mode & 07777, 4);
        if (pending.size() >= kPendingAttributesBytes && !put()) return stop();
    }
    putNumber(pending, 1, 2);
    pending.push_back('\0');
    // The same with the times, where the readers of the list above stop.
    pending.append(kTimesHeader, kTimesHeaderSize);
    for (const auto& [path, attributes] : savedAttributes) {
        if (path.size() > size_t(kMaxPathBytes)) continue;
        appendTimedEntry(pending, path, attributes);
        if (pending.size() >= kPendingAttributesBytes && !put()) return stop();
    }
    putNumber(pending, 1, 2);
    pending.push_back('\0');
    if (!put()) return stop();
    return true;
}
