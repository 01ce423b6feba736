#include "installer/core/decompress_manager.h"

#include "installer/core/checked_alloc.h"

#include <zlib.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "common/failure_reason.h"
#include "platform/filesystem.h"
#include "installer/core/solid_decompressor.h"
#include "installer/core/solid_prewalk.h"
#include "installer/core/stream_ahead.h"

namespace {

constexpr const char* kInit = "DecompressManager::init";
constexpr const char* kManagerBlob = "DecompressManager::decompressBlob";
constexpr const char* kHelperBlob = "DecompressHelpers::decompressBlob";
constexpr const char* kHeaders = "DecompressHelpers::readCompressHeaders";
constexpr const char* kZlib = "DecompressHelpers::zlibDecompress";
constexpr const char* kDecompressFile = "DecompressManager::decompressFile";
constexpr const char* kFileInfo = "DecompressManager::getFileInfo";
constexpr const char* kInstallations = "DecompressManager::extractInstallations";
constexpr const char* kInstallationFile = "DecompressManager::extractInstallationFile";

constexpr int64_t kRecordSize = int64_t(sizeof(FileRecord));
constexpr int64_t kInstallationRecordSize = int64_t(sizeof(InstallationRecord));
// No deflate stream expands by more than this factor.
constexpr int64_t kMaxDeflateRatio = 1032;
// Room a plain file's buffer gets beyond its stated content size.
constexpr int64_t kPlainSlack = 1024;
// The largest content size whose buffer (slack and terminating NUL
// included) can be sized without overflow.
constexpr int64_t kLargestContent = INT64_MAX - kPlainSlack - 1;
// Package offsets are passed on as signed 32-bit values (the offset field of
// the installer image, the offset an embedded installation is opened at): a
// package starting beyond this cannot be reached.
constexpr int64_t kLargestPackageOffset = INT32_MAX;


// Copies what it is handed into a buffer of fixed size; more than fits is
// refused.
class BufferSink : public ByteSink {
public:
    BufferSink(uint8_t* buffer, int64_t capacity) : buffer_(buffer), capacity_(capacity) {}
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        if (int64_t(size) > capacity_ - length_) {
            return newError(err, "DecompressManager::decompressFile", -4, "More content than its buffer holds");
        }
        std::memcpy(buffer_ + length_, data, size);
        length_ += int64_t(size);
        return err;
    }
    int64_t length() const { return length_; }

private:
    uint8_t* buffer_;
    int64_t capacity_;
    int64_t length_ = 0;
};

// Reads exactly `size` bytes; the stream's reads take an int count.
ErrorChain& readFully(ErrorChain& err, PStream& stream, uint8_t* buffer, int64_t size) {
    constexpr int64_t kPiece = int64_t(1) << 30;
    for (int64_t done = 0; done < size && !err;) {
        const int64_t piece = size - done < kPiece ? size - done : kPiece;
        stream.ReadBuffer(err, buffer + done, int(piece));
        done += piece;
    }
    return err;
}

bool terminated(const char* text, size_t capacity) { return std::memchr(text, 0, capacity) != nullptr; }

// Grows the table's capacity to exactly n entries when it is smaller, without
// changing its count.
bool reserveExactly(auto& table, int32_t n) {
    if (table.capacity >= n) return true;
    const int32_t keep = table.count;
    if (!table.resize(n, true)) return false;
    table.count = keep;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

ErrorChain& DecompressHelpers::readCompressHeaders(
    ErrorChain& err, const std::function<ErrorChain&(ErrorChain&, int64_t, void*, int64_t)>& read, int64_t size,
    Table<FileRecordEntry>& records, RecordTexts& texts) {
    ErrorChain::release(err);
    if (!read) return newError(err, kHeaders, -1, "No supplied data buffer!");
    int64_t position = 0;
    for (;;) {
        if (position < 0 || size - position < kRecordSize) {
            return newError(err, kHeaders, -4, "Buffer overflow (size: %lld, offset: %lld)!", (long long)size,
                            (long long)position);
        }
        FileRecord record;
        if (read(err, position, &record, kRecordSize)) return err;
        if (record.tag == package::kEndRecordTag) return err;
        if (record.tag != package::kFileRecordTag) {
            return newError(err, kHeaders, -2, "Encountered invalid compressed file version!");
        }
        const int64_t room = size - position - kRecordSize;
        if (record.storedSize < 0 || record.storedSize > room || record.contentSize < 0 ||
            record.contentSize > kLargestContent) {
            return newError(err, kHeaders, -4,
                            "Invalid sizes in the record at offset %lld (content: %lld, stored: %lld, room: %lld)!",
                            (long long)position, (long long)record.contentSize, (long long)record.storedSize,
                            (long long)room);
        }
        const char* aliasEnd = static_cast<const char*>(std::memchr(record.alias, 0, sizeof record.alias));
        const char* targetEnd =
            static_cast<const char*>(std::memchr(record.targetAlias, 0, sizeof record.targetAlias));
        if (!aliasEnd || !targetEnd) {
            return newError(err, kHeaders, -2, "Unterminated alias in the record at offset %lld!",
                            (long long)position);
        }
        // A record past the count the header gave grows the table by a
        // share of what it holds, never beyond the records that still fit
        // in the blob: a wrong count costs a few moves, not one per record.
        if (records.count == records.capacity) {
            const int64_t fitting = room / kRecordSize + 1;
            const int64_t share = records.capacity / 4 > 100 ? records.capacity / 4 : 100;
            const int64_t wanted = int64_t(records.capacity) + (share < fitting ? share : fitting);
            if (!reserveExactly(records, int32_t(wanted < INT32_MAX ? wanted : INT32_MAX))) {
                return newError(err, kHeaders, -5, "Failed to allocate memory for the record table (records: %d)",
                                records.count);
            }
        }
        const std::string_view alias(record.alias, size_t(aliasEnd - record.alias));
        const std::string_view target(record.targetAlias, size_t(targetEnd - record.targetAlias));
        const char* keptAlias = texts.keep(alias);
        const char* keptTarget = texts.keep(target);
        FileRecordEntry entry;
        entry.recordPosition = position;
        entry.contentSize = record.contentSize;
        entry.storedSize = record.storedSize;
        entry.flags = record.flags;
        std::memcpy(entry.digest, record.digest, sizeof entry.digest);
        if (keptAlias && keptTarget) entry.setTexts({keptAlias, alias.size()}, {keptTarget, target.size()});
        if (!keptAlias || !keptTarget || !records.append(entry)) {
            return newError(err, kHeaders, -5, "Failed to allocate memory for the record table (records: %d)",
                            records.count);
        }
        position += kRecordSize + record.storedSize;
    }
}

ErrorChain& DecompressHelpers::decompressBlob(ErrorChain& err, PackageFileReader& file, int64_t position,
                                              int64_t size, int32_t count, FileRecordBlob& blob) {
    ErrorChain::release(err);
    blob.records.count = 0;
    blob.aliasIndex.clear();
    blob.texts.clear();
    blob.solidStream.reset();
    blob.solid = 0;
    blob.dataSize = 0;
    if (size <= 0 || count <= 0) {
        return newError(err, kHelperBlob, 2, "Invalid size specification for data blob reading (cs: %lld, cnt: %d)!",
                        (long long)size, count);
    }
    ErrorChain cause;
    uint8_t head[sizeof(SolidHeader)] = {};
    const int64_t headSize = size < int64_t(sizeof head) ? size : int64_t(sizeof head);
    if (file.read(cause, position, head, headSize)) {
        const int32_t code = cause.code();
        return wrapError(err, cause, kHelperBlob, -3, "Error in stream reading: %d", code);
    }

    std::unique_ptr<SolidStream> solid;
    int64_t plainSize = size;
    if (isSolidBlob(head, headSize)) {
        solid.reset(new (std::nothrow) SolidStream);
        if (!solid) return newError(err, kHelperBlob, -5, "Failed to allocate memory for the solid reader");
        if (solid->open(err, file, position, size)) return err;
        plainSize = solid->plainSize();
    }

    // The count only reserves the table; no blob holds more records than
    // fit in it, so a larger count reserves no more than that.
    const int64_t fitting = plainSize / kRecordSize;
    const int32_t reserve = int64_t(count) < fitting ? count : int32_t(fitting < INT32_MAX ? fitting : INT32_MAX);
    if (!reserveExactly(blob.records, reserve)) {
        return newError(err, kHelperBlob, -5, "Failed to allocate memory for the record table (records: %d)",
                        reserve);
    }
    if (solid) {
        SolidStream& stream = *solid;
        // The stripes after the first are inflated on helper threads
        // meanwhile; the records they saw come from there.
        SolidPrewalk prewalk(stream, file);
        const auto read = [&stream, &prewalk](ErrorChain& e, int64_t at, void* out, int64_t n) -> ErrorChain& {
            if (n == kRecordSize && prewalk.record(at, static_cast<FileRecord*>(out))) {
                ErrorChain::release(e);
                return e;
            }
            BufferSink sink(static_cast<uint8_t*>(out), n);
            return stream.read(e, at, n, sink);
        };
        ErrorChain walk;
        readCompressHeaders(walk, read, plainSize, blob.records, blob.texts);
        prewalk.finish();
        // A broken stripe is the blob's first fault, as when the whole
        // blob was inflated before its records were read.
        if (stream.verifyRemaining(err)) {
            blob.records.count = 0;
            return err;
        }
        if (walk) {
            blob.records.count = 0;
            err = std::move(walk);
            return err;
        }
    } else {
        const auto read = [&file, position](ErrorChain& e, int64_t at, void* out, int64_t n) -> ErrorChain& {
            return file.read(e, position + at, out, n);
        };
        if (readCompressHeaders(err, read, plainSize, blob.records, blob.texts)) {
            blob.records.count = 0;
            return err;
        }
    }
    if (!blob.aliasIndex.build(blob.records)) {
        const int32_t records = blob.records.count;
        blob.records.count = 0;
        blob.texts.clear();
        return newError(err, kHelperBlob, -5, "Failed to allocate memory for the alias index (records: %d)",
                        records);
    }
    blob.solidStream = std::move(solid);
    blob.solid = blob.solidStream ? 1 : 0;
    blob.dataSize = plainSize;
    blob.filePosition = position;
    blob.storedSize = size;
    return err;
}

ErrorChain& DecompressHelpers::zlibDecompress(ErrorChain& err, uint8_t* dest, int64_t& destLength,
                                              const uint8_t* source, int64_t sourceLength) {
    ErrorChain::release(err);
    if (!source || sourceLength <= 0 || sourceLength > int64_t(UINT32_MAX) || !dest || destLength < 0) {
        return newError(err, kZlib, -1, "Invalid input parameters for zlib decompression!");
    }
    // One 32-bit call: it cannot produce more than 4 GiB - 1 bytes, so a
    // larger room is offered as that much rather than cut to its low bits.
    uLongf length = uLongf(destLength > int64_t(UINT32_MAX) ? UINT32_MAX : destLength);
    const int result = ::uncompress(dest, &length, source, uLong(sourceLength));
    if (result != Z_OK) return newError(err, kZlib, result, "Encountered error in zlib decompression!");
    destLength = int64_t(length);
    return err;
}

// ---------------------------------------------------------------------------
// DecompressManager

FileRecordBlob::FileRecordBlob() = default;
FileRecordBlob::~FileRecordBlob() = default;

DecompressManager::DecompressManager() = default;

DecompressManager::~DecompressManager() {
    clear();
    blob1_.records.clear();
    blob2_.records.clear();
    installations_.records.clear();
    path_.release();
}

void DecompressManager::clear() {
    stopReadAhead();
    delete[] installations_.data;
    installations_.data = nullptr;
    installations_.dataSize = 0;
    // The entries describe the freed buffer and the closed file: a lookup
    // must not find them (an installation entry would hand out a pointer
    // into freed memory).
    for (FileRecordBlob* blob : {&blob1_, &blob2_}) {
        blob->records.count = 0;
        blob->aliasIndex.clear();
        blob->texts.clear();
        blob->solidStream.reset();
        blob->dataSize = 0;
    }
    installations_.records.count = 0;
    file_.close();
    loaded_ &= ~uint32_t(Blob1Loaded | Blob2Loaded | InstallationsLoaded);
}

ErrorChain& DecompressManager::init(ErrorChain& err, const char* path, int64_t offset, uint32_t flags) {
    ErrorChain::release(err);
    if (path && *path && offset >= 0) {
        if (!path_.assign(path)) return newError(err, kInit, -5, "Out of memory storing the package path");
        offset_ = offset;
        if (loaded_ & HeaderCopied) {
            clear();
            loaded_ = 0;
        }
        // A new package: nothing of an earlier one may be found.
        for (FileRecordBlob* blob : {&blob1_, &blob2_}) {
            blob->records.count = 0;
            blob->aliasIndex.clear();
            blob->texts.clear();
        }
        installations_.records.count = 0;
    }
    if (path_.empty() || offset_ < 0) {
        return newError(err, kInit, -1, "The decompression manager was not initialized properly! (offset: %lld)",
                        (long long)offset_);
    }
    if (offset_ > kLargestPackageOffset) {
        return newError(err, kInit, -4, "The supplied file offset %lld lies at 2 GiB or more, beyond a 32-bit offset!",
                        (long long)offset_);
    }

    // The file stays open: the blobs' files are read from it when asked for.
    ErrorChain cause;
    unreadable_ = false;
    if (file_.open(cause, path_.c_str())) {
        // The line names the path and the system's reason (the person has
        // nothing else to go by); the system's record stays its cause.
        unreadable_ = true;
        // A folder is refused by the system as access denied, which would
        // send the person looking for a permission to change: the reason
        // is that a folder was given where the package file belongs.
        const std::string reason = platform::isDirectory(path_.c_str())
                                       ? "it is a folder, not a package file; give the package file itself"
                                       : failureReason(cause);
        const std::string line = withReasonText(std::string("Failed reading input file: ") + path_.c_str(), reason);
        return wrapError(err, cause, kInit, -6, "%s", line.c_str());
    }
    PStream& stream = file_.stream();
    const int64_t fileSize = file_.size();
    if (fileSize < 0 || offset_ > fileSize - int64_t(sizeof(PackageHeader))) {
        newError(err, kInit, -4, "The supplied file offset %lld is bigger than the file size %lld!",
                 (long long)offset_, (long long)fileSize);
        file_.close();
        return err;
    }
    [&] {
        if (stream.Seek(cause, offset_)) {
            wrapError(err, cause, kInit, -6, "Failed to seek provided offset: %lld", (long long)offset_);
            return;
        }
        if (!(loaded_ & HeaderCopied)) {
            PackageHeader header;
            int got = 0;
            uint8_t* bytes = reinterpret_cast<uint8_t*>(&header);
            while (got < int(sizeof header)) {
                int part = 0;
                if (stream.Read(err, bytes + got, int(sizeof header) - got, &part)) return;
                if (part <= 0) break;
                got += part;
            }
            if (got < int(sizeof header)) return;  // nothing to load
            if (header.control[0] != package::kControlWord1 || header.control[1] != package::kControlWord2 ||
                header.control[2] != package::kControlWord3) {
                newError(err, kInit, -3, "Binary header control values mismatch!");
                return;
            }
            header_ = header;
            loaded_ |= HeaderCopied;
        }
        const int64_t blobsStart = offset_ + int64_t(sizeof(PackageHeader));
        const bool hasBlob1 = (header_.flags & package::kHeaderHasBlob1) != 0;
        if ((flags & LoadBlob1) && !(loaded_ & Blob1Loaded) && header_.blob1Size > 0 && hasBlob1) {
            if (decompressBlob(err, fileSize, blobsStart, header_.blob1Size, header_.blob1Count, blob1_)) {
                return;
            }
            loaded_ |= Blob1Loaded;
        }
        if ((flags & LoadBlob2) && header_.blob2Size > 0 && !(loaded_ & Blob2Loaded)) {
            const int64_t position = blobsStart + header_.blob1Size;
            const int64_t size = hasBlob1 ? header_.blob2Size : fileSize - blobsStart;
            if (decompressBlob(err, fileSize, position, size, header_.blob2Count, blob2_)) return;
            loaded_ |= Blob2Loaded;
        }
        if ((flags & LoadInstallations) && header_.installationsHeaderOffset > 0 &&
            !(loaded_ & InstallationsLoaded)) {
            if (header_.installationsHeaderOffset >= fileSize - offset_) {
                // Shown as the sum, which cannot overflow once it is known
                // to be beyond the file.
                newError(err, kInit, -4,
                         "The supplied installations header offset %lld is bigger than the file size %lld!",
                         (long long)(header_.installationsHeaderOffset > INT64_MAX - offset_
                                         ? INT64_MAX
                                         : offset_ + header_.installationsHeaderOffset),
                         (long long)fileSize);
                return;
            }
            if (extractInstallations(err, stream, fileSize, offset_ + header_.installationsHeaderOffset,
                                     installationsHeader_, installations_)) {
                return;
            }
            loaded_ |= InstallationsLoaded;
        }
    }();
    return err;
}

ErrorChain& DecompressManager::decompressBlob(ErrorChain& err, int64_t fileSize, int64_t position, int64_t size,
                                              int32_t count, FileRecordBlob& blob) {
    ErrorChain::release(err);
    // Sizes that are not positive are the helper's to report.
    if (size > 0 && count > 0 &&
        (position < offset_ + int64_t(sizeof(PackageHeader)) || position > fileSize || size > fileSize - position)) {
        return newError(err, kManagerBlob, -4,
                        "The blob at %lld with size %lld does not lie within the package file (size %lld)!",
                        (long long)position, (long long)size, (long long)fileSize);
    }
    return DecompressHelpers::decompressBlob(err, file_, position, size, count, blob);
}

ErrorChain& DecompressManager::extractInstallations(ErrorChain& err, PStream& stream, int64_t fileSize,
                                                    int64_t position, InstallationsHeader& header,
                                                    InstallationsBlob& blob) {
    ErrorChain::release(err);
    ErrorChain cause;
    if (stream.Seek(cause, position)) return wrapError(err, cause, kInstallations, -6, "Failed to seek in stream.");
    if (stream.ReadBuffer(cause, &header, int(sizeof header))) {
        return wrapError(err, cause, kInstallations, -6, "Failed to read in stream.");
    }
    if (header.count == 0) return err;

    const int64_t room = fileSize - position - int64_t(sizeof header);
    if (header.dataSize < 0 || header.dataSize > room) {
        return newError(err, kInstallations, -3,
                        "The installations blob size %lld does not fit in the file (room: %lld)", (long long)header.dataSize,
                        (long long)room);
    }
    const char* message = "";
    uint8_t* data = installer_core::tryAllocate(header.dataSize, &message);
    if (!data) {
        return newError(err, kInstallations, -5,
                        "Failed to allocate memory for the installations binary blob (size: %lld, message: %s)",
                        (long long)header.dataSize, message);
    }
    if (readFully(cause, stream, data, header.dataSize)) {
        delete[] data;
        const int32_t code = cause.code();
        return wrapError(err, cause, kInstallations, -3, "Error in stream reading: %d", code);
    }

    blob.records.count = 0;
    // Every entry needs its record in the blob: a count beyond that cannot
    // be met, and must not size the table.
    if (int64_t(header.count) > header.dataSize / kInstallationRecordSize) {
        delete[] data;
        return newError(err, kInstallations, -3, "Unexpected end of data in installations blob");
    }
    if (!reserveExactly(blob.records, int32_t(header.count))) {
        delete[] data;
        return newError(err, kInstallations, -5, "Failed to allocate memory for the installations table (count: %u)",
                        header.count);
    }
    int64_t at = 0;
    for (uint32_t i = 0; i < header.count; ++i) {
        if (header.dataSize - at < kInstallationRecordSize) {
            blob.records.count = 0;
            delete[] data;
            return newError(err, kInstallations, -3, "Unexpected end of data in installations blob");
        }
        InstallationEntry entry;
        entry.payloadPosition = at + kInstallationRecordSize;
        std::memcpy(&entry.record, data + at, sizeof entry.record);
        const int64_t payloadRoom = header.dataSize - entry.payloadPosition;
        if (entry.record.payloadSize < 0 || entry.record.payloadSize > payloadRoom ||
            !terminated(entry.record.alias, sizeof entry.record.alias)) {
            blob.records.count = 0;
            delete[] data;
            return newError(err, kInstallations, -3,
                            "Invalid installation record at %lld (payload size: %lld, room: %lld)", (long long)at,
                            (long long)entry.record.payloadSize, (long long)payloadRoom);
        }
        // The embedded package is opened at its position in this file, and
        // that offset must fit in 32 bits. Both terms lie inside the file,
        // so the sum cannot overflow.
        const int64_t packageStart = position + int64_t(sizeof header) + entry.payloadPosition;
        if (packageStart > kLargestPackageOffset) {
            blob.records.count = 0;
            delete[] data;
            return newError(err, kInstallations, -4,
                            "The embedded installation %s starts at %lld, at 2 GiB or more, beyond a 32-bit offset!",
                            entry.record.alias, (long long)packageStart);
        }
        blob.records.append(entry);  // within the reserved capacity
        at = entry.payloadPosition + entry.record.payloadSize;
    }
    delete[] blob.data;
    blob.data = data;
    blob.dataSize = header.dataSize;
    return err;
}

int32_t DecompressManager::findAlias(const FileRecordBlob& blob, const char* alias) {
    const auto find = [&blob](std::string_view name) {
        return blob.aliasIndex.find(blob.records, name);
    };
    int32_t index = find(alias);
    // A chain of duplicates visits each record at most once; a longer one
    // has come back to a record already seen.
    for (int32_t hops = 0; index >= 0 && (blob.records[index].flags & package::kDuplicateFlag); ++hops) {
        if (hops >= blob.records.count) return -1;
        index = find(blob.records[index].targetAliasView());
    }
    return index;
}

const FileRecordBlob* DecompressManager::locate(const char* alias, int32_t* index) const {
    if (loaded_ & Blob1Loaded) {
        *index = findAlias(blob1_, alias);
        if (*index >= 0) return &blob1_;
    }
    if (loaded_ & Blob2Loaded) {
        *index = findAlias(blob2_, alias);
        if (*index >= 0) return &blob2_;
    }
    *index = -1;
    return nullptr;
}

FileRecordBlob* DecompressManager::locate(const char* alias, int32_t* index) {
    return const_cast<FileRecordBlob*>(static_cast<const DecompressManager*>(this)->locate(alias, index));
}

bool DecompressManager::hasAlias(const char* alias) const {
    if (!alias || !*alias) return false;
    int32_t index;
    return locate(alias, &index) != nullptr;
}

ErrorChain& DecompressManager::checkRecord(ErrorChain& err, const FileRecordBlob& blob, int32_t index,
                                           int64_t& capacity) {
    ErrorChain::release(err);
    if (index < 0 || index >= blob.records.count) {
        return newError(err, kDecompressFile, -4, "Invalid input parameters for file decompression (file index: %d).",
                        index);
    }
    const FileRecordEntry& record = blob.records[index];
    if (record.flags & package::kDuplicateFlag) {
        return newError(err, kDecompressFile, 1, "Decompressed file is a duplicate. (flags: %x)", record.flags);
    }
    if (record.storedSize <= 0) {
        return newError(err, kDecompressFile, 2, "Decompressed file is empty. (size: %lld)",
                        (long long)record.storedSize);
    }
    // The walk checked the entry against this blob; check again so that
    // nothing here depends on where the entry came from.
    const int64_t payload = record.recordPosition + kRecordSize;
    if (record.recordPosition < 0 || record.recordPosition > blob.dataSize - kRecordSize ||
        record.storedSize > blob.dataSize - payload || record.contentSize < 0 ||
        record.contentSize > kLargestContent) {
        return newError(err, kDecompressFile, -4, "Invalid input parameters for file decompression (file index: %d).",
                        index);
    }
    if (blob.solid) {
        if (record.contentSize > blob.dataSize - payload) {
            return newError(err, kDecompressFile, -4,
                            "Content size %lld runs past the end of the solid blob (room: %lld, alias: %s)!",
                            (long long)record.contentSize, (long long)(blob.dataSize - payload), record.alias());
        }
        capacity = record.contentSize;
    } else {
        // The room allowed beyond the stated size, held below what the
        // payload could ever expand to: the outcome is the same, and a stated
        // size cannot ask for more memory than the payload can fill.
        const int64_t expandable = record.storedSize * kMaxDeflateRatio;
        capacity = (record.contentSize < expandable ? record.contentSize : expandable) + kPlainSlack;
    }
    return err;
}

namespace {

// Hands the content of the blob's record `index` (checked, `capacity` bytes
// at most) to the sink, read through `file` and, for a solid blob, `solid`.
ErrorChain& streamRecord(ErrorChain& err, PackageFileReader& file, SolidStream* solid, BoundedInflater& inflater,
                         const FileRecordBlob& blob, int32_t index, int64_t capacity, ByteSink& sink) {
    ErrorChain::release(err);
    const FileRecordEntry& entry = blob.records[index];
    const int64_t payload = entry.recordPosition + kRecordSize;
    if (blob.solid) {
        // A solid blob's payload is the content itself, in the plain form.
        // Its stripes were checked when it was loaded: a failure now is the
        // package changing under the reader, or the sink's.
        struct Watched : ByteSink {
            ByteSink& inner;
            bool failed = false;
            explicit Watched(ByteSink& sink) : inner(sink) {}
            ErrorChain& put(ErrorChain& e, const uint8_t* data, size_t size) override {
                if (inner.put(e, data, size)) failed = true;
                return e;
            }
        } watched(sink);
        ErrorChain cause;
        if (!solid || solid->read(cause, payload, capacity, watched)) {
            if (!solid) return newError(err, kDecompressFile, -4, "No reader for the solid blob");
            if (watched.failed) {
                err = std::move(cause);
                return err;
            }
            return wrapError(err, cause, kDecompressFile, -3, "Could not read %s from the package",
                             entry.alias());
        }
        return err;
    }
    const int64_t stored = entry.storedSize;
    if (stored > int64_t(UINT32_MAX)) {
        ErrorChain cause;
        newError(cause, kZlib, -1, "Invalid input parameters for zlib decompression!");
        return wrapError(err, cause, kDecompressFile, -1, "ZLib decompression error.");
    }
    // As one 32-bit uncompress call: no more than 4 GiB - 1 bytes of room.
    const int64_t limit = capacity > int64_t(UINT32_MAX) ? int64_t(UINT32_MAX) : capacity;
    if (const int result = inflater.begin(file, blob.filePosition + payload, stored, limit)) {
        ErrorChain cause;
        newError(cause, kZlib, result, "Encountered error in zlib decompression!");
        return wrapError(err, cause, kDecompressFile, -1, "ZLib decompression error.");
    }
    for (;;) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        ErrorChain cause;
        const int result = inflater.next(cause, &data, &size);
        if (result == BoundedInflater::kReadFailed) {
            return wrapError(err, cause, kDecompressFile, -3, "Could not read %s from the package",
                             entry.alias());
        }
        if (result != Z_OK && result != Z_STREAM_END) {
            newError(cause, kZlib, result, "Encountered error in zlib decompression!");
            return wrapError(err, cause, kDecompressFile, -1, "ZLib decompression error.");
        }
        if (size > 0 && sink.put(err, data, size)) return err;
        if (result == Z_STREAM_END) return err;
    }
}

// The streamed reads of all managers take turns: the manager's reader and
// a solid blob's running stripe are one state. The inflater and its
// buffers are kept from file to file.
std::mutex streamTurns;
BoundedInflater& streamInflater() {
    static BoundedInflater inflater;
    return inflater;
}

}  // namespace

ErrorChain& DecompressManager::readRecord(ErrorChain& err, FileRecordBlob& blob, int32_t index, int64_t capacity,
                                          ByteSink& sink) {
    const std::lock_guard<std::mutex> turn(streamTurns);
    return streamRecord(err, file_, blob.solidStream.get(), streamInflater(), blob, index, capacity, sink);
}

ErrorChain& DecompressManager::streamFileAt(ErrorChain& err, FileRecordBlob& blob, int32_t index, int64_t capacity,
                                            ByteSink& sink) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    PackageReadAhead* const ahead = ownReadAhead();
    if (ahead && ahead->take(&blob, index, &data, &size)) {
        ErrorChain::release(err);
        if (size > 0) sink.put(err, data, size);
        return err;
    }
    // A large file is inflated on a thread of its own while the run writes
    // it (stream_ahead.h); a small one costs less than the thread's start.
    constexpr int64_t kInflateAheadFrom = int64_t(4) << 20;
    if (capacity >= kInflateAheadFrom) {
        constexpr size_t kChunk = size_t(1) << 20;
        constexpr size_t kMostAhead = size_t(8) << 20;
        return streamAhead(
            err, [&](ErrorChain& e, ByteSink& s) -> ErrorChain& { return readRecord(e, blob, index, capacity, s); },
            sink, kChunk, kMostAhead);
    }
    return readRecord(err, blob, index, capacity, sink);
}

FileRecordBlob* DecompressManager::findRecord(ErrorChain& err, const char* alias, int32_t* index,
                                              int64_t* capacity) {
    ErrorChain::release(err);
    // The run's entry was looked up when the read-ahead began, and the
    // records have not changed since: the same alias finds the same
    // record. (An entry that reached its record through duplicates is
    // looked up again.)
    PackageReadAhead::Item item;
    PackageReadAhead* const ahead = ownReadAhead();
    if (alias && ahead && ahead->current(&item) && item.blob && item.direct) {
        FileRecordBlob& blob = item.blob == &blob1_ ? blob1_ : blob2_;
        if (blob.records[item.index].aliasView() == alias) {
            *index = item.index;
            *capacity = item.capacity;
            return &blob;
        }
    }
    if (!alias || !*alias) {
        newError(err, kDecompressFile, 2, "Empty alias for decompressing file!");
        return nullptr;
    }
    FileRecordBlob* blob = locate(alias, index);
    if (!blob) {
        newError(err, kDecompressFile, -7, "Could not find requested alias in compressed binary (%s)!", alias);
        return nullptr;
    }
    if (checkRecord(err, *blob, *index, *capacity)) return nullptr;
    return blob;
}

ErrorChain& DecompressManager::streamFile(ErrorChain& err, const char* alias, ByteSink& sink,
                                          FileRecordEntry* entryOut) {
    int32_t index;
    int64_t capacity = 0;
    FileRecordBlob* blob = findRecord(err, alias, &index, &capacity);
    if (!blob) return err;
    if (entryOut) *entryOut = blob->records[index];
    return streamFileAt(err, *blob, index, capacity, sink);
}

ErrorChain& DecompressManager::readableFile(ErrorChain& err, const char* alias, FileRecordEntry& entry) {
    int32_t index;
    int64_t capacity = 0;
    FileRecordBlob* blob = findRecord(err, alias, &index, &capacity);
    if (!blob) return err;
    entry = blob->records[index];
    return err;
}

ErrorChain& DecompressManager::decompressFile(ErrorChain& err, const char* alias, int64_t& size, uint8_t*& buffer,
                                              FileRecordEntry& entryOut) {
    int32_t index;
    int64_t capacity = 0;
    FileRecordBlob* blob = findRecord(err, alias, &index, &capacity);
    if (!blob) return err;
    const char* message = "";
    uint8_t* out = installer_core::tryAllocate(capacity + 1, &message);
    if (!out) {
        return newError(err, kDecompressFile, -5,
                        "Failed to allocate memory for the decompressed file (size: %lld, message: %s)",
                        (long long)(capacity + 1), message);
    }
    // A reader of its own: the whole-file reads of one thread (pictures,
    // texts) never wait for, nor disturb, the streamed reads of another
    // (the install run).
    BufferSink sink(out, capacity);
    PackageFileReader file;
    SolidStream solid;
    BoundedInflater inflater;
    ErrorChain cause;
    if (file.open(cause, path_.c_str())) {
        delete[] out;
        return wrapError(err, cause, kDecompressFile, -3, "Could not open the package to read %s", alias);
    }
    if (blob->solid && solid.open(cause, file, blob->filePosition, blob->storedSize)) {
        delete[] out;
        return wrapError(err, cause, kDecompressFile, -3, "Could not read %s from the package", alias);
    }
    if (streamRecord(err, file, blob->solid ? &solid : nullptr, inflater, *blob, index, capacity, sink)) {
        delete[] out;
        return err;
    }
    out[sink.length()] = 0;
    delete[] buffer;
    buffer = out;
    size = sink.length();
    entryOut = blob->records[index];
    return err;
}

ErrorChain& DecompressManager::decompressFileWithDigest(ErrorChain& err, const char* alias, int64_t& size,
                                                        uint8_t*& buffer, uint8_t* digestOut) {
    FileRecordEntry entry;
    if (decompressFile(err, alias, size, buffer, entry)) return err;
    if (digestOut) std::memcpy(digestOut, entry.digest, sizeof entry.digest);
    return err;
}

ErrorChain& DecompressManager::getFileInfo(ErrorChain& err, const char* alias, FileRecordEntry& entry) {
    ErrorChain::release(err);
    if (!alias || !*alias) return newError(err, kFileInfo, 2, "Empty alias for getting file info!");
    int32_t index;
    const FileRecordBlob* blob = locate(alias, &index);
    if (!blob) return newError(err, kFileInfo, -7, "Could not find alias for file info (%s)!", alias);
    entry = blob->records[index];
    return err;
}

bool DecompressManager::hasInstallation(const char* alias) const {
    if (!alias || !*alias) return false;
    for (const InstallationEntry& entry : installations_.records) {
        if (std::strcmp(entry.record.alias, alias) == 0) return true;
    }
    return false;
}

ErrorChain& DecompressManager::extractInstallationFile(ErrorChain& err, const char* alias, int64_t& size,
                                                       const uint8_t*& data, InstallationEntry* entryOut) {
    ErrorChain::release(err);
    if (!alias || !*alias) return newError(err, kInstallationFile, 2, "Empty alias for extracting file!");
    if (installations_.data) {
        for (const InstallationEntry& entry : installations_.records) {
            if (std::strcmp(entry.record.alias, alias) != 0) continue;
            size = entry.record.payloadSize;
            data = installations_.data + entry.payloadPosition;
            if (entryOut) *entryOut = entry;
            return err;
        }
    }
    return newError(err, kInstallationFile, -7, "Could not find requested installation alias (%s)!", alias);
}
