#include "installer/core/backup_file.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "common/failure_reason.h"
#include "common/memory.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file_bytes.h"
#include "installer/core/installer_ui.h"
#include "installer/core/placed_file.h"
#include "platform/file_owner.h"
#include "platform/filesystem.h"
#include "platform/trusted_file.h"
#include "platform/safe_path.h"

const char BackupFile::kHeader[BackupFile::kHeaderSize] = "Norda Software installer backup file.\n";
const char BackupFile::kAttributesHeader[BackupFile::kAttributesHeaderSize] =
    "Norda Software installer backup attributes.\n";
const char BackupFile::kTimesHeader[BackupFile::kTimesHeaderSize] =
    "Norda Software installer backup attributes and times.\n";

using backup_bytes::putNumber;

namespace {

constexpr int kChunk = 32768;
constexpr const char* kAddOrigin = "BackupFile::addFile";

uint32_t checksumStep(uint32_t sum, const uint8_t* bytes, size_t n) {
    size_t words = n / 4;
    for (size_t i = 0; i < words; ++i) {
        const uint8_t* p = bytes + i * 4;
        sum ^= uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    for (size_t i = words * 4; i < n; ++i) sum ^= bytes[i];
    return sum;
}

}  // namespace

BackupFile::~BackupFile() { close(); }

void BackupFile::removeUnfinished(const std::string& path) {
    if (path.empty()) return;
    // Leftovers that no log names: what stays is only disk space.
    (void)platform::deleteFile(path.c_str());
    (void)platform::deleteFile(attributesPathOf(path).c_str());
}

ErrorChain& BackupFile::Flush(ErrorChain& err) {
    ErrorChain::release(err);
    constexpr const char* kOrigin = "BackupFile::Flush";
    if (mode == 2 && (failed || attributesFailure_.failed())) {
        // What an earlier write lost (a record, or attributes written
        // ahead) no sync brings back: the files it describes stay as they
        // are, whatever this Flush could still sync.
        if (attributesFailure_.failed()) failWithAttributes(attributesFailure_);
        failed = true;
        return newError(err, kOrigin, attributesFailure_.failed() ? int32_t(attributesFailure_.value()) : -1, "%s",
                        failure.empty() ? "There is a previous error" : failure.c_str());
    }
    // The records held go to the file before the attributes that describe
    // them: a list beside the file never names a record it does not hold.
    if (mode == 2 && writePendingRecords(err)) return err;
    if (mode == 2 && (!pendingAttributes_.empty() || attributesUnsynced_)) {
        // The saved files' attributes, written and synced once for all the
        // records added since the last Flush: on the disk before the first
        // file they describe is replaced.
        platform::ErrorCode code = writeNotedAttributes();
        if (!code.failed() && attributesFile_ != platform::kInvalidFile) code = platform::flushFile(attributesFile_);
        if (code.failed()) {
            attributesFailure_ = code;
            failWithAttributes(code);
            return newError(err, kOrigin, int32_t(code.value()), "%s", failure.c_str());
        }
        attributesUnsynced_ = false;
    }
    if (PFileStream::Flush(err)) {
        if (mode == 2) {
            failed = true;
            if (failure.empty()) failure = failureReason(err);
        }
        return err;
    }
    if (mode != 2 || !nameUnsynced_) return err;
    // A file made since the last Flush (the backup, the list beside it) is
    // found after a power loss only when its name is on the disk too: its
    // folder is synced once, before anything it saves is replaced.
    if (const platform::ErrorCode code = platform::syncFolderOf(path_.c_str()); code.failed()) {
        failed = true;
        const std::string why = "the backup's folder could not be synced: " + systemReason(code);
        if (failure.empty()) failure = why;
        return newError(err, kOrigin, int32_t(code.value()), "%s", why.c_str());
    }
    nameUnsynced_ = false;
    return err;
}

int BackupFile::create(const char* path) {
    if (mode != 0) return -1;
    mode = 2;
    failure.clear();
    path_ = path ? path : "";
    ErrorChain err;
    // New and exclusive, never through a link, private until put in place.
    Create(err, path, PFileStream::CreateAlways | PFileStream::CreateNew | PFileStream::NoFollow, 0600);
    if (err) {
        failed = true;
        failure = failureReason(err);
        return -1;
    }
    // create() made the file 0600 already; this only takes off what a umask did not.
    (void)platform::setHandleMode(Handle(), 0600);
    nameUnsynced_ = true;
    int written = 0;
    ErrorChain ignored;
    // A file without its whole header is no backup file: report it now, so
    // that nothing is replaced on the strength of it.
    if (Write(ignored, kHeader, kHeaderSize, &written) || written != kHeaderSize) {
        failure = ignored ? failureReason(ignored) : "its header could not be written whole";
        // The file is this call's own (made exclusively): it goes again.
        Close(ignored);
        // The file this call made exclusively: one left holds no backup and no record names it.
        (void)platform::deleteFile(path);
        failed = true;
        return -1;
    }
    recordsEnd_ = kHeaderSize;
    writeBackFrom_ = 0;
    // The run's user stays the same while the file is written: asked once.
    effectiveUser_ = platform::effectiveUserId();
    return 0;
}

int BackupFile::openForReading(const char* path, PConsole* log) {
    if (mode != 0) return -1;
    mode = 1;
    path_ = path ? path : "";
    // Checked on the descriptor that is then read: the original must pass
    // the trusted-file checks (a link, FIFO or device in its place, or a
    // file others could write, is refused without waiting on it).
    platform::FileHandle handle = platform::kInvalidFile;
    std::string reason;
    ErrorChain trust;
    const platform::ErrorCode code = platform::openTrustedFile(path, kMaxBackupBytes, &handle, nullptr, &reason);
    if (code == platform::err::FileNotFound || code == platform::err::PathNotFound) {
        mode = 0;
        return -1;
    }
    if (code != platform::err::Success) {
        newError(trust, "checkActionLogTrust", -1, "ERROR: The backup file %s is refused: %s", path ? path : "",
                 reason.c_str());
    } else if (Adopt(trust, handle, path)) {
        // Opened for reading and not adopted: a failed close loses nothing.
        (void)platform::closeFile(handle);
    }
    char header[kHeaderSize];
    ErrorChain readErr;
    if (!trust) ReadBuffer(readErr, header, kHeaderSize);
    if (trust || readErr || std::memcmp(header, kHeader, kHeaderSize) != 0) {
        if (trust && log) log->Printf("%s", ErrorChain::toString(trust).c_str());
        ErrorChain ignored;
        if (Handle() != platform::kInvalidFile) Close(ignored);
        mode = 0;
        return -1;
    }
    return 0;
}

int BackupFile::checkTrusted(const char* path, std::string* message) {
    platform::FileHandle handle = platform::kInvalidFile;
    std::string reason;
    const platform::ErrorCode code = platform::openTrustedFile(path, kMaxBackupBytes, &handle, nullptr, &reason);
    if (code == platform::err::Success) {
        // Opened only to be checked: a failed close loses nothing.
        (void)platform::closeFile(handle);
        return 0;
    }
    if (code == platform::err::FileNotFound || code == platform::err::PathNotFound) return 1;
    if (message) *message = std::string("ERROR: The backup file ") + (path ? path : "") + " is refused: " + reason;
    return -1;
}

bool BackupFile::isBackupFile(const char* path) {
    if (!path) return false;
    std::string reason;
    std::FILE* file = platform::openPlainStream(path, ~uint64_t(0), &reason);
    if (!file) return false;
    // The whole header with its NUL: a user's file that merely begins with
    // the header's words is no backup file, and is backed up like any other.
    char header[kHeaderSize];
    const bool result = std::fread(header, 1, kHeaderSize, file) == size_t(kHeaderSize) &&
                        std::memcmp(header, kHeader, kHeaderSize) == 0;
    std::fclose(file);
    return result;
}

uint32_t BackupFile::dataChecksum(const void* data, uint64_t size) {
    uint32_t sum = uint32_t(size);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Chunks as for a file, so the trailing bytes are those of the last.
    uint64_t done = 0;
    while (bytes && done < size) {
        size_t n = size_t(size - done < uint64_t(kChunk) ? size - done : uint64_t(kChunk));
        sum = checksumStep(sum, bytes + done, n);
        done += n;
    }
    return sum;
}

uint32_t BackupFile::fileChecksum(const char* path) {
    if (!path) return 0;
    platform::FileHandle in = platform::kInvalidFile;
    std::string reason;
    if (platform::openPlainFile(path, ~uint64_t(0), &in, nullptr, &reason) != platform::err::Success) return 0;
    const uint32_t sum = handleChecksum(in);
    // Only read through here: a failed close loses nothing.
    (void)platform::closeFile(in);
    return sum;
}

uint32_t BackupFile::handleChecksum(platform::FileHandle in) {
    int64_t size = 0;
    // A size that cannot be read only weakens the checksum, which the content decides.
    (void)platform::fileSize(in, &size);
    uint32_t sum = uint32_t(uint64_t(size));
    struct ChecksumChunk;
    uint8_t* const chunk = threadBuffer<ChecksumChunk, uint8_t, kChunk>();
    for (;;) {
        size_t got = 0;
        if (platform::readFile(in, chunk, kChunk, &got) != platform::err::Success) break;
        if (got == 0) break;
        sum = checksumStep(sum, chunk, got);
        if (got < size_t(kChunk)) break;
    }
    return sum;
}

ErrorChain& BackupFile::addFile(ErrorChain& err, const char* path, int pathBufferLength, uint32_t checksum,
                                bool checksumGiven) {
    ErrorChain::release(err);
    if (mode != 2) return newError(err, kAddOrigin, -1, "Not in write mode");
    if (failed) return newError(err, kAddOrigin, -1, "There is a previous error");
    if (!path || pathBufferLength <= 0) return newError(err, kAddOrigin, -1, "Error writing file name");
    size_t length = strnlen(path, size_t(pathBufferLength));
    if (length > size_t(kMaxPathBytes)) {
        failed = true;
        return newError(err, kAddOrigin, -1, "Error writing file name");
    }
    // Only a regular file is saved, and it is read once through one
    // descriptor opened without following a link at its name and without
    // waiting on a FIFO: a link there means nothing to back up (the write
    // replaces the link), so a file it points to never reaches the backup.
    passedOver.clear();
    wasBackupFile = false;
    missing = false;
    platform::SafePath at;
    platform::FileHandle in = platform::kInvalidFile;
    platform::ErrorCode opened = at.open(path);
    if (opened == platform::err::Success) opened = at.openForRead(&in);
    if (opened == platform::err::StoppedOnLink) {
        passedOver = "it is a symbolic link";
        return err;
    }
    if (opened != platform::err::Success) {
        failed = true;
        return newError(err, kAddOrigin, int32_t(opened), "Error opening file");
    }
    struct Closer {
        platform::FileHandle fd;
        // Only read through here: a failed close loses nothing.
        ~Closer() { (void)platform::closeFile(fd); }
    } closer{in};
    platform::FileAttributes attributes;
    platform::EntryStatus folder;
    if (at.folderStatus(&folder) != platform::err::Success ||
        platform::handleAttributes(in, &attributes) != platform::err::Success) {
        failed = true;
        return newError(err, kAddOrigin, -1, "Error opening file %s", path);
    }
    return addOpened(err, path, length, in, attributes, folder, checksum, checksumGiven);
}

ErrorChain& BackupFile::addHeldFile(ErrorChain& err, const std::string& path) {
    ErrorChain::release(err);
    if (mode != 2) return newError(err, kAddOrigin, -1, "Not in write mode");
    if (failed) return newError(err, kAddOrigin, -1, "There is a previous error");
    passedOver.clear();
    wasBackupFile = false;
    missing = false;
    const size_t length = std::strlen(path.c_str());
    if (length > size_t(kMaxPathBytes)) {
        failed = true;
        return newError(err, kAddOrigin, -1, "Error writing file name");
    }
    platform::FileHandle in = platform::kInvalidFile;
    platform::FileAttributes attributes;
    const platform::SafePath* at = nullptr;
    bool walkedAgain = false;
    std::string why;
    const platform::ErrorCode opened =
        platform::openPlainFileBy(heldFolders_, path.c_str(), ~uint64_t(0), &in, &attributes, &at, &walkedAgain, &why);
    if (opened != platform::err::Success || walkedAgain) lookedAtFolder_.clear();
    if (opened == platform::err::BadFileType || opened == platform::err::StoppedOnLink) {
        passedOver = why;
        return err;
    }
    if (opened != platform::err::Success) {
        missing = true;
        return err;
    }
    struct Closer {
        platform::FileHandle fd;
        // Only read through here: a failed close loses nothing.
        ~Closer() { (void)platform::closeFile(fd); }
    } closer{in};
    // The folder held for the file before serves a file in the same
    // folder, and what was seen of it then still holds: only its owner
    // can change its mode, and only root its owner, so a folder another
    // user could change then is one still, and one nobody else could
    // change stays so. A folder reached afresh is looked at.
    const std::string& normal = at->path();
    const std::string_view folder(normal.data(), normal.size() - at->leaf().size());
    if (lookedAtFolder_.empty() || folder != lookedAtFolder_) {
        lookedAtFolder_.clear();
        if (at->folderStatus(&heldFolderStatus_) != platform::err::Success) {
            failed = true;
            return newError(err, kAddOrigin, -1, "Error opening file %s", path.c_str());
        }
        lookedAtFolder_.assign(folder);
    }
    return addOpened(err, path.c_str(), length, in, attributes, heldFolderStatus_, 0, false);
}

ErrorChain& BackupFile::addOpened(ErrorChain& err, const char* path, size_t length, platform::FileHandle in,
                                  const platform::FileAttributes& attributes, const platform::EntryStatus& folder,
                                  uint32_t checksum, bool checksumGiven) {
    // Where another user can add names, a second name of a file (a hard
    // link to a file of root's the user cannot read) or a file of a third
    // user is no file of this installation: saving it would let the
    // restore hand its bytes to whatever the user puts at the name later.
    // One look at the file gives its owner, names, size and times.
    {
        const platform::FileOwnership& file = attributes.ownership;
        const uint32_t self = effectiveUser_;
        const bool othersChange = (folder.owner != 0 && folder.owner != self) || (folder.mode & 022) != 0;
        if (othersChange && file.names > 1) {
            passedOver = "it has " + std::to_string(file.names) + " names (hard links) in a folder another user can change";
            return err;
        }
        if (othersChange && file.owner != 0 && file.owner != self && file.owner != folder.owner) {
            passedOver = "it belongs to user " + std::to_string(file.owner) +
                         ", neither root nor the owner of its folder, which another user can change";
            return err;
        }
    }
    if (attributes.ownership.size > uint64_t(INT64_MAX))
        return newError(err, kAddOrigin, -1, "Error opening file %s", path);
    const int64_t size = int64_t(attributes.ownership.size);
    struct AddChunk;
    uint8_t* const chunk = threadBuffer<AddChunk, uint8_t, kChunk>();
    // The first chunk read once: it tells a backup file (never stored
    // inside another; known by the whole header with its NUL, so a user's
    // file that merely begins with the header's words is saved like any
    // other), and a file that fits in it is saved from it, its checksum
    // taken from the same bytes, without reading it again.
    // Only what the file held when it was looked at is read: a small file
    // in one read, not a second one that finds its end.
    size_t firstGot = 0;
    const size_t firstWanted = size < int64_t(kChunk) ? size_t(size) : size_t(kChunk);
    if (firstWanted > 0 && platform::readFile(in, chunk, firstWanted, &firstGot) != platform::err::Success)
        return newError(err, kAddOrigin, -1, "Error reading file %s", path);
    if (firstGot >= size_t(kHeaderSize) && std::memcmp(chunk, kHeader, size_t(kHeaderSize)) == 0) {
        wasBackupFile = true;
        return err;
    }
    const bool inFirst = size <= int64_t(kChunk) && firstGot >= size_t(size);
    if (!checksumGiven && inFirst) {
        checksum = checksumStep(uint32_t(uint64_t(size)), chunk, size_t(size));
    } else if (!checksumGiven) {
        checksum = uint32_t(uint64_t(size));
        // A checksum of part of the file would fail its restore later (or
        // pass a file it does not describe): a read that fails fails the
        // record now, with the stream's reason.
        platform::ErrorCode read = platform::seekFile(in, 0, platform::SeekOrigin::Begin, nullptr);
        while (!read.failed()) {
            size_t got = 0;
            read = platform::readFile(in, chunk, kChunk, &got);
            if (read.failed() || got == 0) break;
            checksum = checksumStep(checksum, chunk, got);
            if (got < size_t(kChunk)) break;
        }
        if (read.failed()) return newError(err, kAddOrigin, int32_t(read.value()), "Error reading file %s", path);
    }
    if (!inFirst && platform::seekFile(in, 0, platform::SeekOrigin::Begin, nullptr) != platform::err::Success)
        return newError(err, kAddOrigin, -1, "Error reading file %s", path);

    // The record's head (the length-prefixed path, the size, the
    // checksum), and the data when it was read whole above. A whole record
    // joins those held for one write of many (a saving of thousands of
    // small files makes a write for a few hundred kilobytes of them, not
    // one for each); a larger file's record is written after them, its
    // data a chunk at a time.
    std::string& record = recordBuffer_;
    record.clear();
    putNumber(record, length + 1, 2);
    record.append(path, length).push_back('\0');
    putNumber(record, uint64_t(size), 8);
    putNumber(record, checksum, 4);
    if (inFirst) {
        record.append(reinterpret_cast<const char*>(chunk), size_t(size));
        pendingRecords_ += record;
        if (pendingRecords_.size() >= kPendingRecordsBytes && writePendingRecords(err)) return err;
        noteSaved(path, length, attributes);
        return err;
    }
    if (writePendingRecords(err)) return err;

    // The records' end is kept rather than asked of the file each time.
    const int64_t start = recordsEnd_ >= 0 ? recordsEnd_ : Tell();
    recordsEnd_ = -1;
    int written = 0;
    auto fail = [&](ErrorChain& e) -> ErrorChain& {
        failed = true;
        if (failure.empty()) failure = failureReason(e);
        ErrorChain ignored;
        Seek(ignored, start);
        Truncate(ignored);
        return e;
    };
    Write(err, record.data(), int(record.size()), &written);
    if (err || written != int(record.size())) {
        if (!err)
            newError(err, kAddOrigin, -1, "Error writing the record of %s", path);
        else
            wrapError(err, err, kAddOrigin, -1, "Error writing the record of %s", path);
        return fail(err);
    }
    // Exactly the size recorded: a file that grows meanwhile is cut there,
    // one that shrinks fails the record.
    int64_t left = size;
    while (left > 0) {
        size_t want = size_t(left < int64_t(kChunk) ? left : int64_t(kChunk));
        size_t got = 0;
        if (platform::readFile(in, chunk, want, &got) != platform::err::Success || got == 0)
            return fail(newError(err, kAddOrigin, -1, "Copy stream mismatch: wanted %i bytes, read %i, written %i",
                                 int(size), int(size - left), int(size - left)));
        Write(err, chunk, int(got), &written);
        if (err || written != int(got)) {
            if (!err) newError(err, kAddOrigin, -1, "Error copying stream");
            else wrapError(err, err, kAddOrigin, -1, "Error copying stream");
            return fail(err);
        }
        left -= int64_t(got);
        if (start >= 0) startWriteBack(start + int64_t(record.size()) + (size - left));
    }
    if (start >= 0) recordsEnd_ = start + int64_t(record.size()) + size;
    noteSaved(path, length, attributes);
    return err;
}

ErrorChain& BackupFile::writePendingRecords(ErrorChain& err) {
    if (pendingRecords_.empty()) return err;
    const int64_t start = recordsEnd_ >= 0 ? recordsEnd_ : Tell();
    recordsEnd_ = -1;
    int written = 0;
    Write(err, pendingRecords_.data(), int(pendingRecords_.size()), &written);
    if (err || written != int(pendingRecords_.size())) {
        // The records held are lost with the write: the file fails, and
        // ends after the last record written before them, as after a
        // record that failed.
        if (!err)
            newError(err, kAddOrigin, -1, "Error writing the records of the saved files");
        else
            wrapError(err, err, kAddOrigin, -1, "Error writing the records of the saved files");
        failed = true;
        if (failure.empty()) failure = failureReason(err);
        pendingRecords_.clear();
        ErrorChain ignored;
        Seek(ignored, start);
        Truncate(ignored);
        return err;
    }
    if (start >= 0) {
        recordsEnd_ = start + int64_t(pendingRecords_.size());
        startWriteBack(recordsEnd_);
    }
    pendingRecords_.clear();
    return err;
}

void BackupFile::startWriteBack(int64_t end) {
    if (end < writeBackFrom_ + kWriteBackBytes) return;
    // Only a head start: a request that fails leaves the bytes to the
    // sync that follows, which writes them and reports what failed (a
    // write-back error stays on the file for its sync).
    (void)platform::startWriteBack(Handle(), writeBackFrom_, end - writeBackFrom_);
    writeBackFrom_ = end;
}

void BackupFile::noteSaved(const char* path, size_t length, const platform::FileAttributes& attributes) {
    // A path saved again keeps the owner and mode it had first: that is
    // the state its restore ends with. Noted for the file beside the
    // backup, which the caller's Flush puts on the disk before the saved
    // file is replaced, so a recovery after a kill has them too. The files
    // of a log mostly come in the order of their paths: the end is tried
    // first.
    const size_t known = savedAttributes.size();
    const auto saved = savedAttributes.try_emplace(savedAttributes.end(), std::string(path, length), attributes);
    if (savedAttributes.size() != known) noteAttributes(saved->first, attributes);
}

bool BackupFile::onlyZerosFrom(int64_t at) {
    ErrorChain err;
    Seek(err, at);
    if (err) return false;
    char bytes[4096];
    for (int64_t left = Size() - at; left > 0;) {
        const int n = int(left < int64_t(sizeof bytes) ? left : int64_t(sizeof bytes));
        ReadBuffer(err, bytes, n);
        if (err) return false;
        for (int i = 0; i < n; ++i)
            if (bytes[i] != 0) return false;
        left -= n;
    }
    return true;
}

ErrorChain& BackupFile::carryFrom(ErrorChain& err, const char* path, PConsole* log) {
    ErrorChain::release(err);
    constexpr const char* kOrigin = "BackupFile::carryFrom";
    if (mode != 2 || failed) return newError(err, kOrigin, -1, "the backup file is not being written");
    // Records are written here too, after those held: the end is asked of
    // the file again.
    if (writePendingRecords(err)) return err;
    recordsEnd_ = -1;
    std::string refusal;
    const int trusted = checkTrusted(path, &refusal);
    if (trusted == 1) return err;
    if (trusted < 0) return newError(err, kOrigin, -1, "%s", refusal.c_str());
    BackupFile earlier;
    if (earlier.openForReading(path, log) != 0)
        return newError(err, kOrigin, -1, "The backup file %s cannot be read", path ? path : "");
    std::map<std::string, platform::FileAttributes> attributes;
    earlier.readStoredAttributes(&attributes);
    ErrorChain readErr;
    earlier.Seek(readErr, kHeaderSize);
    const int64_t total = earlier.Size();
    auto fail = [&](const std::string& why) -> ErrorChain& {
        failed = true;
        failure = why;
        return newError(err, kOrigin, -1, "%s", why.c_str());
    };
    struct CopyChunk;
    char* const chunk = threadBuffer<CopyChunk, char, kChunk>();
    // Record by record, each checked against what the file holds; a file
    // that ends before its terminator (a killed run's) is taken up to its
    // last whole record, as its restore would give it back.
    while (!readErr) {
        uint16_t length = 0;
        int got = 0;
        earlier.ReadWord(readErr, &length, &got);
        if (readErr || length == 0 || length > kMaxPathBytes + 1) break;
        char name[kMaxPathBytes + 2];
        earlier.ReadBuffer(readErr, name, length);
        if (readErr || name[length - 1] != 0 || std::strlen(name) != size_t(length - 1)) break;
        if (length == 1) break;
        uint8_t numbers[12];
        earlier.ReadBuffer(readErr, numbers, 12);
        if (readErr) break;
        uint64_t size = 0;
        for (int i = 0; i < 8; ++i) size |= uint64_t(numbers[i]) << (8 * i);
        const int64_t here = earlier.Tell();
        if (here < 0 || total < here || size > uint64_t(total - here)) break;
        int written = 0;
        ErrorChain writeErr;
        WritePascalStr(writeErr, name, length, &written);
        if (!writeErr) Write(writeErr, numbers, 12, &written);
        for (uint64_t left = size; !writeErr && left > 0;) {
            const int n = int(left < uint64_t(kChunk) ? left : uint64_t(kChunk));
            earlier.ReadBuffer(readErr, chunk, n);
            if (readErr) return fail(std::string("the backup file ") + path + " could not be read");
            Write(writeErr, chunk, n, &written);
            if (!writeErr && written != n) newError(writeErr, kOrigin, -1, "the backup file did not take the data");
            left -= uint64_t(n);
        }
        if (writeErr) return fail(failureReason(writeErr));
        // The earliest owner and mode of a path is the one given back.
        auto saved = attributes.find(name);
        if (saved != attributes.end() && savedAttributes.emplace(name, saved->second).second)
            noteAttributes(name, saved->second);
        carriedPaths.insert(name);
    }
    ErrorChain synced;
    if (Flush(synced)) return fail(failureReason(synced));
    return err;
}

int BackupFile::close() {
    ErrorChain ignored;
    bool whole = true;
    if (mode == 2 && Handle() != platform::kInvalidFile) {
        // The records held and the terminator, in one write.
        putNumber(pendingRecords_, 1, 2);
        pendingRecords_.push_back('\0');
        if (writePendingRecords(ignored)) {
            whole = false;
            if (failure.empty()) failure = failureReason(ignored);
        }
        ErrorChain::release(ignored);
        // Where older readers stop: the saved files' owners and modes.
        std::string unwritten;
        if (whole && !savedAttributes.empty() && !writeStoredAttributes(&unwritten)) {
            whole = false;
            if (failure.empty())
                failure = withReasonText("the owners and modes of the saved files could not be written", unwritten);
        }
        // On disk before the file is put at its final name: a backup whose
        // end may be lost is not whole. The ended file holds the lists, so
        // the file beside it takes nothing more.
        if (PFileStream::Flush(ignored) && whole) {
            whole = false;
            if (failure.empty()) failure = failureReason(ignored);
        }
        ErrorChain::release(ignored);
    }
    if (mode == 1 || mode == 2) {
        if (Close(ignored)) {
            if (mode == 2 && failure.empty()) failure = failureReason(ignored);
            whole = false;
        }
        ErrorChain::release(ignored);
    }
    const bool writing = mode == 2;
    recordsEnd_ = -1;
    pendingRecords_.clear();
    heldFolders_.forget();
    lookedAtFolder_.clear();
    pendingAttributes_.clear();
    attributesUnsynced_ = false;
    nameUnsynced_ = false;
    attributesFailure_ = platform::err::Success;
    if (attributesFile_ != platform::kInvalidFile) {
        // Only written through: what it held is synced or the file failed.
        (void)platform::closeFile(attributesFile_);
        attributesFile_ = platform::kInvalidFile;
        // The ended file holds them now; a file not ended whole may still
        // be read by a recovery, which needs them beside it.
        if (writing && whole) (void)platform::deleteFile(attributesPathOf(path_).c_str());
    }
    mode = 0;
    failed = false;
    return writing && !whole ? -1 : 0;
}
