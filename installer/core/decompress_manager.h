// The reader of the installation package: a fixed header, two blobs of
// packaged files found by alias (blob 1 with what the start reads before the
// dialogs begin, blob 2 with what the installation copies) and the
// installations blob with the complete packages of embedded installations.
//
// The package is downloaded input read by a privileged process: every size,
// count and offset taken from it is checked against the buffer or file it
// points into before it is used, and a violation is an error record, never
// a read outside a buffer.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/error.h"
#include "common/streams.h"
#include "common/strings.h"
#include "installer/core/package_format.h"

struct FileRecordEntry {
    int64_t recordPosition;  // of the record in the plain blob; its payload follows the record
    FileRecord record;
};

struct FileRecordBlob {
    int64_t dataSize = 0;  // of the plain form
    uint8_t* data = nullptr;  // the whole plain blob, new[]
    Table<FileRecordEntry> records{100};
    int32_t solid = 0;  // 1 when the blob came through the solid layer
};

struct InstallationEntry {
    int64_t payloadPosition;  // in the installations blob data
    InstallationRecord record;
};

struct InstallationsBlob {
    int64_t dataSize = 0;
    uint8_t* data = nullptr;
    Table<InstallationEntry> records{100};
};

namespace DecompressHelpers {

// Reads `size` bytes from the stream's position and, when they form a solid
// blob, expands them; then walks the records. On success `data` (freed first
// when set) holds the plain blob.
ErrorChain& decompressBlob(ErrorChain& err, PStream& stream, int64_t size, int32_t count, uint8_t*& data,
                           int64_t& dataSize, int32_t& solid, Table<FileRecordEntry>& records);
// Walks the records of a plain blob up to its end record, appending one
// entry per file record.
ErrorChain& readCompressHeaders(ErrorChain& err, const uint8_t* data, int64_t size, Table<FileRecordEntry>& records);
// One zlib uncompress call; destLength is the room on entry and the produced
// length on success.
ErrorChain& zlibDecompress(ErrorChain& err, uint8_t* dest, int64_t& destLength, const uint8_t* source,
                           int64_t sourceLength);

}  // namespace DecompressHelpers

class DecompressManager {
public:
    // init flags.
    enum : uint32_t { LoadBlob2 = 1, LoadBlob1 = 2, LoadInstallations = 4 };
    // Loaded bits.
    enum : uint32_t { HeaderCopied = 1, Blob1Loaded = 2, Blob2Loaded = 4, InstallationsLoaded = 8 };

    DecompressManager();
    DecompressManager(const DecompressManager&) = delete;
    DecompressManager& operator=(const DecompressManager&) = delete;
    ~DecompressManager();

    // A non-empty path with an offset of 0 or more sets the package (and
    // starts over when one had been read); a null path works on the package
    // already set. Loads what `flags` asks for and has not been loaded yet.
    // A package, or an embedded installation, that starts at 2 GiB or more is
    // refused: its offset is passed on in 32 bits.
    ErrorChain& init(ErrorChain& err, const char* path, int64_t offset, uint32_t flags);
    // Frees the three data buffers and empties the record tables; the header
    // copy stays.
    void clear();

    bool hasAlias(const char* alias) const;
    // The content of the packaged file with that alias in a new[] buffer with
    // one extra NUL byte (a buffer held before is freed); `size` is the
    // content's length. Codes 1 (duplicate) and 2 (nothing stored) mean there
    // is nothing to copy; negative codes mean missing or broken.
    ErrorChain& decompressFile(ErrorChain& err, const char* alias, int64_t& size, uint8_t*& buffer,
                               FileRecordEntry& entryOut);
    ErrorChain& decompressFileWithDigest(ErrorChain& err, const char* alias, int64_t& size, uint8_t*& buffer,
                                         uint8_t* digestOut);
    ErrorChain& getFileInfo(ErrorChain& err, const char* alias, FileRecordEntry& entry);

    bool hasInstallation(const char* alias) const;
    // `data` points into the installations blob (not copied) and stays valid
    // until clear or destruction.
    ErrorChain& extractInstallationFile(ErrorChain& err, const char* alias, int64_t& size, const uint8_t*& data,
                                        InstallationEntry* entryOut);

    PackageHeader& getBinaryHeader() { return header_; }
    const InstallationsHeader& getInstallationsHeader() const { return installationsHeader_; }
    uint32_t loadedBits() const { return loaded_; }
    const FileRecordBlob& blob1() const { return blob1_; }
    const FileRecordBlob& blob2() const { return blob2_; }
    const InstallationsBlob& installations() const { return installations_; }

    static int32_t findAlias(const FileRecordBlob& blob, const char* alias);

private:
    ErrorChain& decompressBlob(ErrorChain& err, PStream& stream, int64_t fileSize, int64_t position, int64_t size,
                               int32_t count, FileRecordBlob& blob);
    ErrorChain& decompressFileAt(ErrorChain& err, const FileRecordBlob& blob, int32_t index, int64_t& size,
                                 uint8_t*& buffer, FileRecordEntry& entryOut);
    ErrorChain& extractInstallations(ErrorChain& err, PStream& stream, int64_t fileSize, int64_t position,
                                     InstallationsHeader& header, InstallationsBlob& blob);
    // Finds the alias in the loaded file blobs: blob 1 first. Null when
    // neither has it.
    const FileRecordBlob* locate(const char* alias, int32_t* index) const;

    FileRecordBlob blob1_;
    FileRecordBlob blob2_;
    InstallationsBlob installations_;
    RefString path_;
    int64_t offset_ = -1;
    PackageHeader header_{};
    InstallationsHeader installationsHeader_{};
    uint32_t loaded_ = 0;
};
