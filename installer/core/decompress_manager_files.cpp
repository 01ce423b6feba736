// DecompressManager (decompress_manager.h): a packaged file's content,
// read when it is asked for. Its record is checked against the blob it
// lies in, then the content is inflated piece by piece into a sink (the
// install run's writes, a large file's on a thread of its own) or into a
// buffer of its checked size; the loading of the package and its blobs is
// in decompress_manager.cpp.
#include <zlib.h>

#include <cstring>
#include <mutex>

#include "installer/core/checked_alloc.h"
#include "installer/core/decompress_manager.h"
#include "installer/core/decompress_manager_shared.h"
#include "installer/core/inflate_in_parts.h"
#include "installer/core/solid_decompressor.h"
#include "installer/core/stream_ahead.h"

using namespace decompress_manager;

namespace {

constexpr const char* kDecompressFile = "DecompressManager::decompressFile";
constexpr const char* kFileInfo = "DecompressManager::getFileInfo";
constexpr const char* kZlib = "DecompressHelpers::zlibDecompress";

}  // namespace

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
        WatchedSink watched(sink);
        ErrorChain cause;
        if (!solid || solid->read(cause, payload, capacity, watched)) {
            if (!solid) return newError(err, kDecompressFile, -4, "No reader for the solid blob");
            if (watched.refused()) {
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
    ErrorChain cause;
    // A large file whose stream has restart points is inflated in parts
    // on several threads (inflate_in_parts.h); the rest as one stream.
    const int result = limit >= kInflateInPartsFrom
                           ? inflateInParts(cause, file, inflater, blob.filePosition + payload, stored, limit, sink)
                           : inflater.inflateAll(cause, sink);
    if (result == Z_STREAM_END) return err;
    if (result == BoundedInflater::kSinkFailed) {
        err = std::move(cause);
        return err;
    }
    if (result == BoundedInflater::kReadFailed) {
        return wrapError(err, cause, kDecompressFile, -3, "Could not read %s from the package", entry.alias());
    }
    ErrorChain::release(cause);
    newError(cause, kZlib, result, "Encountered error in zlib decompression!");
    return wrapError(err, cause, kDecompressFile, -1, "ZLib decompression error.");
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
    // A plain blob's file large enough to be inflated in parts has threads
    // of its own (inflate_in_parts.h): the run writes each part's output
    // from where it was made.
    constexpr int64_t kInflateAheadFrom = int64_t(4) << 20;
    if (capacity >= kInflateAheadFrom && (blob.solid || capacity < kInflateInPartsFrom)) {
        return streamAhead(
            err, [&](ErrorChain& e, ByteSink& s) -> ErrorChain& { return readRecord(e, blob, index, capacity, s); },
            sink, kStreamAheadChunk, kStreamAheadMost);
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
