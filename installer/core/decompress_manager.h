// The reader of the installation package: a fixed header, two blobs of
// packaged files found by alias (blob 1 with what the start reads before the
// dialogs begin, blob 2 with what the installation copies) and the
// installations blob with the complete packages of embedded installations.
//
// The package is downloaded input read by a privileged process: every size,
// count and offset taken from it is checked against the buffer or file it
// points into before it is used, and a violation is an error record, never
// a read outside a buffer.
//
// Loading a file blob walks its records once and indexes their aliases; the
// blob's bytes stay in the package file, which stays open, and a file is
// read from there when it is asked for: whole into memory for the callers
// that want its bytes, or piece by piece into a sink (the install run
// writing it to its destination), so that neither the package nor a file
// of any size is ever held whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "common/containers.h"
#include "common/error.h"
#include "common/streams.h"
#include "common/strings.h"
#include "installer/core/file_records.h"
#include "installer/core/package_format.h"
#include "installer/core/package_read_ahead.h"
#include "installer/core/package_stream.h"
#include "installer/core/record_texts.h"
#include "installer/core/solid_decompressor.h"

// A file blob as loaded: its records and where its bytes lie in the package
// file. The bytes stay in the file; a file is read from there when asked for.
struct FileRecordBlob {
    FileRecordBlob();
    ~FileRecordBlob();
    FileRecordBlob(const FileRecordBlob&) = delete;
    FileRecordBlob& operator=(const FileRecordBlob&) = delete;

    int64_t dataSize = 0;        // of the plain form
    int64_t filePosition = 0;    // of the stored form in the package file
    int64_t storedSize = 0;      // of the stored form
    Table<FileRecordEntry> records{100};
    RecordTexts texts;  // what the entries' texts point at
    int32_t solid = 0;  // 1 when the blob came through the solid layer
    // The reader of a solid blob's plain form; null for a plain blob.
    std::unique_ptr<SolidStream> solidStream;
    // Built once when the blob is loaded.
    AliasIndex aliasIndex;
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

// Reads the blob of `size` bytes at `position` of the package: a solid
// blob's stripe table is checked and every stripe inflated once; then the
// records are walked and indexed. The blob's bytes are not kept.
ErrorChain& decompressBlob(ErrorChain& err, PackageFileReader& file, int64_t position, int64_t size, int32_t count,
                           FileRecordBlob& blob);
// Walks the records of a plain blob (`read` copies bytes of its plain form)
// up to its end record, appending one entry per file record; the entries'
// texts are kept in `texts`.
ErrorChain& readCompressHeaders(ErrorChain& err, const std::function<ErrorChain&(ErrorChain&, int64_t, void*, int64_t)>& read,
                                int64_t size, Table<FileRecordEntry>& records, RecordTexts& texts);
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
    // Frees the installations blob, empties the record tables and closes
    // the package file; the header copy stays.
    void clear();

    bool hasAlias(const char* alias) const;
    // The content of the packaged file with that alias in a new[] buffer with
    // one extra NUL byte (a buffer held before is freed); `size` is the
    // content's length. Codes 1 (duplicate) and 2 (nothing stored) mean there
    // is nothing to copy; negative codes mean missing or broken.
    ErrorChain& decompressFile(ErrorChain& err, const char* alias, int64_t& size, uint8_t*& buffer,
                               FileRecordEntry& entryOut);
    // The same content handed to the sink piece by piece, never held whole
    // (a file of any size passes through one bounded buffer): the same
    // bytes and the same results. An error of the sink ends the read and is
    // returned as the sink gave it; `entryOut` (when set) gets the record
    // before any byte is handed over.
    ErrorChain& streamFile(ErrorChain& err, const char* alias, ByteSink& sink, FileRecordEntry* entryOut);
    ErrorChain& decompressFileWithDigest(ErrorChain& err, const char* alias, int64_t& size, uint8_t*& buffer,
                                         uint8_t* digestOut);
    ErrorChain& getFileInfo(ErrorChain& err, const char* alias, FileRecordEntry& entry);
    // The record of the file with that alias when its content can be read,
    // before any byte is: the codes decompressFile gives for a missing,
    // duplicate, empty or invalid record.
    ErrorChain& readableFile(ErrorChain& err, const char* alias, FileRecordEntry& entry);

    // The install run's reads, one alias per file entry in the order it
    // takes them (null: the entry reads nothing), read ahead of it on a
    // thread of its own (package_read_ahead.h): streamFile hands out what
    // was read ahead for the entry the run is at (readAheadAt), with the
    // same bytes and results as its own read. Stopped by stopReadAhead,
    // clear and a new package. Only the thread that started it uses it
    // (and calls these); the reads of other threads go on as before.
    void readAhead(const std::vector<const char*>& aliases);
    void readAheadAt(size_t position);
    void stopReadAhead();
    // The read-ahead under way (null: none), for tests.
    const PackageReadAhead* readingAhead() const { return readAhead_.get(); }

    bool hasInstallation(const char* alias) const;
    // `data` points into the installations blob (not copied) and stays valid
    // until clear or destruction.
    ErrorChain& extractInstallationFile(ErrorChain& err, const char* alias, int64_t& size, const uint8_t*& data,
                                        InstallationEntry* entryOut);

    // True when the last init failed because the package file could not
    // be opened (its newest record then names the file and the system's
    // reason, with the system's own record as its cause).
    bool packageUnreadable() const { return unreadable_; }

    PackageHeader& getBinaryHeader() { return header_; }
    const InstallationsHeader& getInstallationsHeader() const { return installationsHeader_; }
    uint32_t loadedBits() const { return loaded_; }
    const FileRecordBlob& blob1() const { return blob1_; }
    const FileRecordBlob& blob2() const { return blob2_; }
    const InstallationsBlob& installations() const { return installations_; }

    // The record the alias names in the blob, following duplicates to the
    // record that holds the data; -1 when there is none. Of several records
    // with one alias the last counts.
    static int32_t findAlias(const FileRecordBlob& blob, const char* alias);

private:
    ErrorChain& decompressBlob(ErrorChain& err, int64_t fileSize, int64_t position, int64_t size, int32_t count,
                               FileRecordBlob& blob);
    // Checks the record and works out how many bytes its content may have
    // (`capacity`); codes as decompressFile.
    ErrorChain& checkRecord(ErrorChain& err, const FileRecordBlob& blob, int32_t index, int64_t& capacity);
    // The alias's blob and record index, its record checked and its
    // capacity set; null with the reason in `err`.
    FileRecordBlob* findRecord(ErrorChain& err, const char* alias, int32_t* index, int64_t* capacity);
    ErrorChain& streamFileAt(ErrorChain& err, FileRecordBlob& blob, int32_t index, int64_t capacity,
                             ByteSink& sink);
    ErrorChain& extractInstallations(ErrorChain& err, PStream& stream, int64_t fileSize, int64_t position,
                                     InstallationsHeader& header, InstallationsBlob& blob);
    // Finds the alias in the loaded file blobs: blob 1 first. Null when
    // neither has it.
    const FileRecordBlob* locate(const char* alias, int32_t* index) const;
    FileRecordBlob* locate(const char* alias, int32_t* index);

    // What streamFileAt reads for a record (under the streamed reads' lock).
    ErrorChain& readRecord(ErrorChain& err, FileRecordBlob& blob, int32_t index, int64_t capacity, ByteSink& sink);

    // The read-ahead when the calling thread started it; null otherwise.
    PackageReadAhead* ownReadAhead() const;

    PackageFileReader file_;
    std::unique_ptr<PackageReadAhead> readAhead_;
    // The thread that started readAhead_ (none when there is none): other
    // threads do not look at readAhead_, which that thread replaces.
    std::atomic<std::thread::id> readAheadOwner_{};
    FileRecordBlob blob1_;
    FileRecordBlob blob2_;
    InstallationsBlob installations_;
    RefString path_;
    int64_t offset_ = -1;
    PackageHeader header_{};
    InstallationsHeader installationsHeader_{};
    uint32_t loaded_ = 0;
    bool unreadable_ = false;
};
