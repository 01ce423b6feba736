// Writes installation packages: a product's (norda-package-writer), and the
// tests', benchmarks' and demos'. It writes everything the package reader
// reads, and each malformed form the reader must refuse (Fault).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pkgwriter {

using Bytes = std::vector<uint8_t>;

// A deliberate defect, applied to the first file record of the first blob
// that has one (record faults), to the first solid blob (stripe faults), to
// the installations blob, to the header or to the trailer. A fault that
// finds nothing to change is an error, never a package without the defect.
enum class Fault {
    None,
    // Header.
    BadControlWord,        // control word 2 changed
    BlobPastFile,          // blob2Size one byte beyond the end of the file
    Blob1SizeNegative,     // blob1Size -1 (blob 2 then starts inside the header)
    BlobCountZero,         // blob2Count 0
    // File records.
    BadRecordTag,
    StoredSizeNegative,
    StoredPastBlob,        // storedSize one byte beyond the blob's end
    StoredSizeZero,        // storedSize 0 and no payload
    ContentSizeNegative,
    AliasUnterminated,     // alias fills its 276 bytes without a NUL
    TargetUnterminated,    // targetAlias fills its 300 bytes without a NUL
    MissingEndRecord,      // the blob ends after the last payload
    ShortEndRecord,        // the end record cut to 100 bytes
    CorruptPayload,        // a byte of the first zlib payload flipped
    // Solid blobs.
    SolidVersion99,
    StripeCountZero,
    StripeCount257,
    StripeTableTruncated,  // stripe count 256 in a blob too short for the table
    StripeBeforeHeader,    // first stripe's compressed offset inside the table
    StripeNegativeOffset,  // first stripe's uncompressed offset -1
    StripeOverlap,         // second stripe starts one byte inside the first
    StripeGap,             // second stripe starts one byte after the first ends
    StripeOffsetNonZero,   // first stripe's uncompressed offset moved by one
    StripeShort,           // last stripe claims one byte more than it yields
    StripePastBlob,        // last stripe's compressed size one byte beyond the blob
    StripeOffsetPastBlob,  // second stripe's compressed offset one byte beyond the blob
    StripeOver32Bits,      // first stripe's uncompressed size 4 GiB
    StripeCorruptData,     // a byte inside the first stripe's zlib stream flipped
    // Installations blob.
    InstallationsOffsetAtEnd,     // header offset pointing exactly at the end of the file
    InstallationsDataPastFile,    // dataSize beyond the end of the file
    InstallationsCountTooLarge,   // count one more than there are entries
    InstallationsCountZero,       // count 0 with a non-zero dataSize
    InstallationPayloadPastBlob,  // last payloadSize one byte beyond the blob
    InstallationPayloadNegative,
    InstallationAliasUnterminated,
    // Trailer.
    TrailerBadDigest,   // one digest bit flipped
    TrailerShortDigest, // only 15 digest bytes
};

// Name used on the command line ("stripe-overlap"), and back. Returns false
// for an unknown name.
const char* faultName(Fault fault);
bool faultFromName(const std::string& name, Fault* fault);
std::vector<Fault> allFaults();
// Faults of the download checksum trailer: applied by buildInstaller, not
// by buildPackage.
bool isTrailerFault(Fault fault);

struct PackageFile {
    std::string alias;
    Bytes content;
    // Non-empty: a duplicate record sharing the data of this alias.
    std::string duplicateOf;
    // Stated content size in place of the real one.
    std::optional<int64_t> contentSize;
    // Non-empty: the content is this file's, read a piece at a time while
    // the package is written (`content` is then not used), so that a
    // package may hold files larger than memory.
    std::string path = {};
};

struct BlobLayout {
    std::vector<PackageFile> files;
    bool solid = false;
    int stripes = 1;               // solid: number of stripes, 1 to 256
    bool reverseStripeTable = false;  // solid: list the stripes last to first
    // Aliases may fill the records' fields (275 and 299 bytes), longer than
    // any description can name (258): for tests of the reader's records.
    bool fieldWideAliases = false;
};

struct EmbeddedPackage {
    std::string alias;
    Bytes payload;  // a complete package (buildPackage)
    std::string path = {};  // non-empty: the package in this file, copied a piece at a time
};

struct PackageLayout {
    BlobLayout blob1;
    BlobLayout blob2;
    // Header flag bit 0 (blob 1 present, blob2Size exact). When clear, blob 1
    // is not written and blob 2 runs to the end of the file.
    bool blob1Flag = true;
    std::vector<EmbeddedPackage> installations;
    int compressionLevel = 6;  // zlib level for payloads and stripes
    // Threads that compress (above 1: helpers compress the files of plain
    // blobs apart and a large file's reads overlap its compression). The
    // bytes are the same with any number.
    int threads = 1;
    Fault fault = Fault::None;
};

// The package bytes, starting with the 72-byte header. False with a
// message on a bad package description: an alias longer than a description
// can name (aliases are never cut), a zlib level outside -1 to 9, a stripe count
// outside 1 to 256, or a fault that finds nothing to change in this package.
bool buildPackage(const PackageLayout& pkg, Bytes* out, std::string* error);
// The same bytes written into a new file at `path` after `leadingZeros`
// zero bytes, which are left as a hole. The writer streams: what it holds
// in memory does not grow with the files' sizes. On failure the file is
// removed.
bool writePackage(const PackageLayout& pkg, const std::string& path, int64_t leadingZeros, std::string* error);

enum class Trailer { None, Md5Sum, V2Sum };

struct ImageOptions {
    Trailer trailer = Trailer::Md5Sum;
    // Raw 4096-byte (or shorter, zero-filled) override block to write; empty:
    // leave the block as built.
    Bytes overrideBlock;
    Fault fault = Fault::None;  // trailer faults
};

// Appends `package` to a copy of the executable, patches its package-offset
// field (and the override block when given), then appends the trailer over
// the patched bytes. The offset must stay below 2 GiB; a trailer fault
// needs a trailer.
bool buildInstaller(const Bytes& executable, const Bytes& package, const ImageOptions& options, Bytes* out,
                    std::string* error);
// The same image, with the package written from `pkg` as writePackage
// does, into a new file at `path` (removed on failure).
bool writeInstaller(const Bytes& executable, const PackageLayout& pkg, const ImageOptions& options,
                    const std::string& path, std::string* error);

// Writes the offset into the field found in `image`; refuses offsets that do
// not fit the field's signed 32 bits, and images with no field or several.
bool patchPackageOffset(Bytes& image, int64_t offset, std::string* error);

// An "ICO1" block from rules: each rule is {conditions, implications}.
struct OverrideRule {
    std::vector<std::string> conditions;
    std::vector<std::string> implications;
};
bool encodeOverrideRules(const std::vector<OverrideRule>& rules, Bytes* block, std::string* error);

// The trailer for an image: marker and digest of its range.
Bytes makeTrailer(const Bytes& image, Trailer kind, Fault fault);

bool readFile(const std::string& path, Bytes* out);
// Writes `bytes` after `leadingZeros` zero bytes, which are left as a hole.
bool writeFile(const std::string& path, const Bytes& bytes, int64_t leadingZeros = 0);

}  // namespace pkgwriter
