// DecompressManager (decompress_manager.h): the package's header, its file
// blobs' records and its installations blob, loaded and checked; what
// reads a file's content is in decompress_manager_files.cpp, the install
// run's read-ahead in decompress_manager_read_ahead.cpp.
#include "installer/core/decompress_manager.h"

#include "installer/core/checked_alloc.h"
#include "installer/core/decompress_manager_shared.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <string>

#include "common/failure_reason.h"
#include "platform/filesystem.h"
#include "installer/core/solid_decompressor.h"
#include "installer/core/solid_prewalk.h"

using namespace decompress_manager;

namespace {

constexpr const char* kInit = "DecompressManager::init";
// A blob error with this origin means the blob's range does not lie within the file; kHelperBlob
// marks failures met while reading the blob itself.
constexpr const char* kManagerBlob = "DecompressManager::decompressBlob";
constexpr const char* kHelperBlob = "DecompressHelpers::decompressBlob";
constexpr const char* kHeaders = "DecompressHelpers::readCompressHeaders";
constexpr const char* kZlib = "DecompressHelpers::zlibDecompress";
constexpr const char* kInstallations = "DecompressManager::extractInstallations";
constexpr const char* kInstallationFile = "DecompressManager::extractInstallationFile";

constexpr int64_t kInstallationRecordSize = int64_t(sizeof(InstallationRecord));
// Package offsets are passed on as signed 32-bit values (the offset field of
// the installer image, the offset an embedded installation is opened at): a
// package starting beyond this cannot be reached.
constexpr int64_t kLargestPackageOffset = INT32_MAX;


// Reads exactly `size` bytes; the stream's reads take an int count.
ErrorChain& readFully(ErrorChain& err, PStream& stream, uint8_t* buffer, int64_t size) {
    // 1 GiB fits in an int, so the cast below loses nothing: 2.5 GiB is read as 1, 1 and 0.5 GiB.
    // A failed piece ends the loop through err.
    constexpr int64_t kPiece = int64_t(1) << 30;
    for (int64_t done = 0; done < size && !err;) {
        const int64_t piece = size - done < kPiece ? size - done : kPiece;
        stream.ReadBuffer(err, buffer + done, int(piece));
        done += piece;
    }
    return err;
}

// The search stops at the field's capacity, so it works on a field that has no terminator. The
// plain strcmp() and %s uses of installation aliases further down rely on this check having passed
// when the record was loaded.
bool terminated(const char* text, size_t capacity) { return std::memchr(text, 0, capacity) != nullptr; }

// Grows the table's capacity to exactly n entries when it is smaller, without
// changing its count.
bool reserveExactly(auto& table, int32_t n) {
    if (table.capacity >= n) return true;
    // resize() also sets the count, so the old count is put back. Entries between count and
    // capacity are room to append into, not records.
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
    // Walks the blob from record to record: each header is read, checked and entered in the table,
    // then the walk jumps over the stored bytes to the next header. Only an end record finishes it
    // successfully; running out of room first is an error. Positions count from the start of the
    // blob's plain data, and read hides whether that comes from the file or a solid stream. The
    // table and texts are added to, not emptied, so the caller must reset them.
    ErrorChain::release(err);
    if (!read) return newError(err, kHeaders, -1, "No supplied data buffer!");
    int64_t position = 0;
    for (;;) {
        // Subtracting from size, rather than adding to position, keeps the test from overflowing.
        // Once it has passed, a whole record header fits and room below cannot be negative.
        if (position < 0 || size - position < kRecordSize) {
            return newError(err, kHeaders, -4, "Buffer overflow (size: %lld, offset: %lld)!", (long long)size,
                            (long long)position);
        }
        FileRecord record;
        if (read(err, position, &record, kRecordSize)) return err;
        // The end record is recognised before its sizes and aliases are looked at, so those fields
        // need not be valid. The chain returned here is empty.
        if (record.tag == package::kEndRecordTag) return err;
        if (record.tag != package::kFileRecordTag) {
            return newError(err, kHeaders, -2, "Encountered invalid compressed file version!");
        }
        const int64_t room = size - position - kRecordSize;
        // A stored size within room keeps the next position at or before size, and a size of zero
        // or more makes each step advance by at least kRecordSize, so the walk must end. The
        // content size describes the unpacked file, so it has a limit of its own instead of room.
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
            // The extra 1 stands for the current record, whose header is already outside room.
            // With a capacity of 1000 the share is 250, but if room holds 40 more records the
            // table grows by 41, to 1041. With a capacity of 200 a quarter is 50, so the share is
            // 100.
            const int64_t fitting = room / kRecordSize + 1;
            const int64_t share = records.capacity / 4 > 100 ? records.capacity / 4 : 100;
            const int64_t wanted = int64_t(records.capacity) + (share < fitting ? share : fitting);
            if (!reserveExactly(records, int32_t(wanted < INT32_MAX ? wanted : INT32_MAX))) {
                return newError(err, kHeaders, -5, "Failed to allocate memory for the record table (records: %d)",
                                records.count);
            }
        }
        // These views point into record, which lives for one pass of the loop. The entry must
        // therefore refer to the pointers returned by texts.keep(), not to the views.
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
    // Loads one blob's record table in a fixed order: reset, look at the head to tell a solid blob
    // from a plain one, reserve the table, walk the records, build the alias index. The stream and
    // sizes are stored in blob at the very end, after each step has succeeded. A failure leaves a
    // record count of 0, so lookups find nothing of a half-read blob.
    ErrorChain::release(err);
    // Setting the count to 0 leaves the capacity in place for reserveExactly() to reuse. The
    // records must go together with the texts, because their entries point into them.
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
    // A blob shorter than a solid header is read as far as it goes and the rest of head stays
    // zero; headSize tells isSolidBlob() how many bytes are real.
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
        // From here on sizes and record positions refer to the inflated data. For a blob that is
        // not solid the plain size is the stored size, so the same walk serves both.
        plainSize = solid->plainSize();
    }

    // The count only reserves the table; no blob holds more records than
    // fit in it, so a larger count reserves no more than that.
    const int64_t fitting = plainSize / kRecordSize;
    // A header claiming 1,000,000 records for a blob that can hold 500 reserves 500. If not even
    // one record fits, nothing is reserved and the walk then reports the short blob.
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
        // The walk's header requests have exactly the size of a record and can be answered from
        // the prewalk. Where the prewalk has no record for that position, the stream is read on
        // this thread instead. The chain is released on the short path because the walk takes a
        // set chain as a failed read.
        const auto read = [&stream, &prewalk](ErrorChain& e, int64_t at, void* out, int64_t n) -> ErrorChain& {
            if (n == kRecordSize && prewalk.record(at, static_cast<FileRecord*>(out))) {
                ErrorChain::release(e);
                return e;
            }
            BufferSink sink(static_cast<uint8_t*>(out), n);
            return stream.read(e, at, n, sink);
        };
        // The walk reports into its own chain so that its error can be held back until the stripes
        // have been verified, which decides which of the two errors the caller sees.
        ErrorChain walk;
        readCompressHeaders(walk, read, plainSize, blob.records, blob.texts);
        // The prewalk works on the same stream, so it is finished before this thread goes on to
        // verify the remaining stripes. Its scope also ends before the stream is handed to blob.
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
        // The walk counts from the start of the blob, the file reader from the start of the file;
        // adding position converts one into the other.
        const auto read = [&file, position](ErrorChain& e, int64_t at, void* out, int64_t n) -> ErrorChain& {
            return file.read(e, position + at, out, n);
        };
        if (readCompressHeaders(err, read, plainSize, blob.records, blob.texts)) {
            blob.records.count = 0;
            return err;
        }
    }
    // The index is built once the table is complete. Without it no alias could be looked up, so a
    // failure here discards the records and their texts too.
    if (!blob.aliasIndex.build(blob.records)) {
        const int32_t records = blob.records.count;
        blob.records.count = 0;
        blob.texts.clear();
        return newError(err, kHelperBlob, -5, "Failed to allocate memory for the alias index (records: %d)",
                        records);
    }
    // Ownership of the solid stream passes to blob only now; on the error returns above the local
    // pointer destroys it. dataSize is the inflated size and storedSize the size in the package,
    // and they are equal for a blob that is not solid.
    blob.solidStream = std::move(solid);
    blob.solid = blob.solidStream ? 1 : 0;
    blob.dataSize = plainSize;
    blob.filePosition = position;
    blob.storedSize = size;
    return err;
}

ErrorChain& DecompressHelpers::zlibDecompress(ErrorChain& err, uint8_t* dest, int64_t& destLength,
                                              const uint8_t* source, int64_t sourceLength) {
    // destLength is the room in dest on entry and the number of bytes produced on success. On
    // failure it keeps its old value, and a failure inside zlib passes zlib's result on as the
    // error code.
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
// Destroying the solid stream needs the complete SolidStream type, which this source includes.
FileRecordBlob::~FileRecordBlob() = default;

DecompressManager::DecompressManager() = default;

// clear() comes first because it stops the read-ahead and closes the file before the tables go. It
// only sets the record counts to 0, so the tables themselves are emptied here.
DecompressManager::~DecompressManager() {
    clear();
    blob1_.records.clear();
    blob2_.records.clear();
    installations_.records.clear();
    path_.release();
}

// Drops what was loaded but keeps the path, the offset and the copied header. A later init()
// without a path can therefore open the same package again and reload its blobs without reading
// the header a second time.
void DecompressManager::clear() {
    // The read-ahead is stopped before the buffers, records and file below are taken away.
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
    // HeaderCopied is left set on purpose of the reuse described above; init() resets the whole of
    // loaded_ when it is given a new package.
    loaded_ &= ~uint32_t(Blob1Loaded | Blob2Loaded | InstallationsLoaded);
}

// Opens the package and loads the parts asked for in flags. With a path and an offset it switches
// to that package; with a null or empty path, or a negative offset, it keeps the current one and
// adds the parts not yet loaded. Each part's bit in loaded_ is set after that part has succeeded,
// so a failed part is tried again by the next call while earlier ones stay usable.
ErrorChain& DecompressManager::init(ErrorChain& err, const char* path, int64_t offset, uint32_t flags) {
    ErrorChain::release(err);
    if (path && *path && offset >= 0) {
        if (!path_.assign(path)) return newError(err, kInit, -5, "Out of memory storing the package path");
        offset_ = offset;
        if (loaded_ & HeaderCopied) {
            clear();
            // clear() keeps HeaderCopied, and with that bit still set the new package would be
            // read by the old package's header.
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
    // Reached with an empty path when the first call names no package, since there is then no
    // earlier one to fall back on.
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
    // Set only when the file cannot be opened, so a caller can tell that case from a file that
    // opens but is not a valid package.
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
    // Subtracting from the file size avoids an overflow in the sum. A file shorter than a header
    // makes the bound negative, and since the offset is at least 0 here, that file is refused as
    // well.
    if (fileSize < 0 || offset_ > fileSize - int64_t(sizeof(PackageHeader))) {
        newError(err, kInit, -4, "The supplied file offset %lld is bigger than the file size %lld!",
                 (long long)offset_, (long long)fileSize);
        file_.close();
        return err;
    }
    // The steps run in a lambda so that each can stop with a plain return and still reach the
    // single return of err below.
    [&] {
        if (stream.Seek(cause, offset_)) {
            wrapError(err, cause, kInit, -6, "Failed to seek provided offset: %lld", (long long)offset_);
            return;
        }
        if (!(loaded_ & HeaderCopied)) {
            PackageHeader header;
            int got = 0;
            uint8_t* bytes = reinterpret_cast<uint8_t*>(&header);
            // One Read() may deliver fewer bytes than asked for, so reading goes on until the
            // header is full or nothing more comes.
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
            // The member is replaced only after the control words have matched, so a file of
            // another kind does not overwrite it.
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
            // The second blob starts after the first one's stored bytes. When the header does not
            // flag a first blob, the size given for the second is not used and everything after
            // the header counts: with blobsStart at 1000 and a file of 5000 bytes that is 4000.
            const int64_t size = hasBlob1 ? header_.blob2Size : fileSize - blobsStart;
            if (decompressBlob(err, fileSize, position, size, header_.blob2Count, blob2_)) return;
            loaded_ |= Blob2Loaded;
        }
        if ((flags & LoadInstallations) && header_.installationsHeaderOffset > 0 &&
            !(loaded_ & InstallationsLoaded)) {
            // The header's offset counts from the start of the package, not of the file, so it is
            // compared with the bytes left after offset_. An offset of 0 or less means there are
            // no installations to load.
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

// Checks the blob's range against the file before the helper reads any of it. The position is
// tested first, which keeps fileSize - position from going negative. A size or count of 0 or less
// skips the test and comes back from the helper as code 2.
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

// Reads the installations header and then the whole blob into one buffer, and builds a table of
// entries that refer to payloads by their position in that buffer. Nothing is copied out per
// installation, so the entries and the buffer must be kept and dropped together.
ErrorChain& DecompressManager::extractInstallations(ErrorChain& err, PStream& stream, int64_t fileSize,
                                                    int64_t position, InstallationsHeader& header,
                                                    InstallationsBlob& blob) {
    ErrorChain::release(err);
    ErrorChain cause;
    if (stream.Seek(cause, position)) return wrapError(err, cause, kInstallations, -6, "Failed to seek in stream.");
    if (stream.ReadBuffer(cause, &header, int(sizeof header))) {
        return wrapError(err, cause, kInstallations, -6, "Failed to read in stream.");
    }
    // No installations is a success: the blob is left as it was and init() marks the part as
    // loaded.
    if (header.count == 0) return err;

    const int64_t room = fileSize - position - int64_t(sizeof header);
    if (header.dataSize < 0 || header.dataSize > room) {
        return newError(err, kInstallations, -3,
                        "The installations blob size %lld does not fit in the file (room: %lld)", (long long)header.dataSize,
                        (long long)room);
    }
    const char* message = "";
    // Until it is handed to blob at the end, this buffer belongs to the function alone, so each
    // error return from here on must delete it.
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

    // From here on a failure leaves an empty table, so no new entry can be paired with the buffer
    // blob still holds from before.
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
    // Records and payloads alternate: a record at at is followed directly by its payload, and the
    // next record starts where that payload ends.
    int64_t at = 0;
    for (uint32_t i = 0; i < header.count; ++i) {
        // The count check above covers the records alone. Payloads use up space as well, so each
        // record's own room is tested again here.
        if (header.dataSize - at < kInstallationRecordSize) {
            blob.records.count = 0;
            delete[] data;
            return newError(err, kInstallations, -3, "Unexpected end of data in installations blob");
        }
        InstallationEntry entry;
        entry.payloadPosition = at + kInstallationRecordSize;
        // Payloads can have any length, so a record may start at an unaligned address; it is
        // copied out rather than read through a cast pointer.
        std::memcpy(&entry.record, data + at, sizeof entry.record);
        // Not negative, because a whole record was just found to fit. A payload may fill this room
        // exactly, which makes it the last one in the blob.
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
    // The earlier buffer is freed only once the new one is fully checked. blob now owns data, and
    // DecompressManager::clear() deletes it.
    delete[] blob.data;
    blob.data = data;
    blob.dataSize = header.dataSize;
    return err;
}

// Follows duplicates to the record that holds the content, within this one blob. If a points to b
// and b to c, a lookup of a returns the index of c. A target that is not in the blob ends the loop
// with a negative index. alias must not be null, since it is turned into a string_view.
int32_t DecompressManager::findAlias(const FileRecordBlob& blob, const char* alias) {
    const auto find = [&blob](std::string_view name) {
        return blob.aliasIndex.find(blob.records, name);
    };
    int32_t index = find(alias);
    // A chain of duplicates visits each record at most once; a longer one
    // has come back to a record already seen.
    for (int32_t hops = 0; index >= 0 && (blob.records[index].flags & package::kDuplicateFlag); ++hops) {
        // With three records where a and b point to each other, the fourth pass has hops at 3 and
        // gives up with -1 instead of circling for ever.
        if (hops >= blob.records.count) return -1;
        index = find(blob.records[index].targetAliasView());
    }
    return index;
}

// The first blob wins when both hold the alias. An alias whose chain of duplicates breaks or
// circles in the first blob is still looked for in the second. Blobs whose loaded bit is not set
// are skipped, and index is -1 whenever null is returned.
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
    // The cast is valid because this overload is called on a manager that is not const, so the
    // blob found is not const either. It keeps the search order in one place.
    return const_cast<FileRecordBlob*>(static_cast<const DecompressManager*>(this)->locate(alias, index));
}

// Holds only if the alias leads to a record with content; a duplicate whose target cannot be
// resolved counts as absent.
bool DecompressManager::hasAlias(const char* alias) const {
    if (!alias || !*alias) return false;
    int32_t index;
    return locate(alias, &index) != nullptr;
}

bool DecompressManager::hasInstallation(const char* alias) const {
    if (!alias || !*alias) return false;
    // The loaded bit need not be tested, because clear() and a switch to another package set the
    // record count to 0. The names can be compared with strcmp() since their terminators were
    // checked on loading.
    for (const InstallationEntry& entry : installations_.records) {
        if (std::strcmp(entry.record.alias, alias) == 0) return true;
    }
    return false;
}

// Hands out a pointer into the installations buffer rather than a copy. The caller must not free
// it, and it is valid until the manager is cleared, given another package or destroyed. If an
// alias occurs twice the first entry is taken.
ErrorChain& DecompressManager::extractInstallationFile(ErrorChain& err, const char* alias, int64_t& size,
                                                       const uint8_t*& data, InstallationEntry* entryOut) {
    ErrorChain::release(err);
    if (!alias || !*alias) return newError(err, kInstallationFile, 2, "Empty alias for extracting file!");
    if (installations_.data) {
        for (const InstallationEntry& entry : installations_.records) {
            if (std::strcmp(entry.record.alias, alias) != 0) continue;
            // size, data and entryOut are written on a match only; after an error they hold
            // whatever the caller put there.
            size = entry.record.payloadSize;
            data = installations_.data + entry.payloadPosition;
            if (entryOut) *entryOut = entry;
            return err;
        }
    }
    return newError(err, kInstallationFile, -7, "Could not find requested installation alias (%s)!", alias);
}
