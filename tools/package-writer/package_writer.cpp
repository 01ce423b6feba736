/*
 * Writes packages and installer images through a Sink, so the same steps serve memory and files. A
 * package is a header, an optional first blob, a second blob and an optional blob of embedded
 * installations; an installer is a patched executable, a package and an optional digest trailer.
 * Headers go out as zeros and are overwritten once the sizes behind them are known, so the sink
 * must be able to go back, and the trailer's digest is taken by reading the sink again. A
 * requested fault travels with the layout or the image options down to the step that spoils its
 * field, and one that finds nothing to change is an error. File outputs go through writeOutput,
 * which removes the file when a step fails.
 */
#include "tools/package-writer/package_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "common/md5.h"
#include "installer/core/package_format.h"
#include "tools/package-writer/package_blobs.h"
#include "tools/package-writer/package_sink.h"

namespace pkgwriter {

namespace {

struct FaultName {
    Fault fault;
    const char* name;
};

// faultName, faultFromName and allFaults all work from this table: a fault without a row is named
// "?", cannot be given by name and is not listed.
constexpr FaultName kFaultNames[] = {
    {Fault::None, "none"},
    {Fault::BadControlWord, "bad-control-word"},
    {Fault::BlobPastFile, "blob-past-file"},
    {Fault::Blob1SizeNegative, "blob1-size-negative"},
    {Fault::BlobCountZero, "blob-count-zero"},
    {Fault::BadRecordTag, "bad-record-tag"},
    {Fault::StoredSizeNegative, "stored-size-negative"},
    {Fault::StoredPastBlob, "stored-past-blob"},
    {Fault::StoredSizeZero, "stored-size-zero"},
    {Fault::ContentSizeNegative, "content-size-negative"},
    {Fault::AliasUnterminated, "alias-unterminated"},
    {Fault::TargetUnterminated, "target-unterminated"},
    {Fault::MissingEndRecord, "missing-end-record"},
    {Fault::ShortEndRecord, "short-end-record"},
    {Fault::CorruptPayload, "corrupt-payload"},
    {Fault::SolidVersion99, "solid-version-99"},
    {Fault::StripeCountZero, "stripe-count-0"},
    {Fault::StripeCount257, "stripe-count-257"},
    {Fault::StripeTableTruncated, "stripe-table-truncated"},
    {Fault::StripeBeforeHeader, "stripe-before-header"},
    {Fault::StripeNegativeOffset, "stripe-negative-offset"},
    {Fault::StripeOverlap, "stripe-overlap"},
    {Fault::StripeGap, "stripe-gap"},
    {Fault::StripeOffsetNonZero, "stripe-offset-nonzero"},
    {Fault::StripeShort, "stripe-short"},
    {Fault::StripePastBlob, "stripe-past-blob"},
    {Fault::StripeOffsetPastBlob, "stripe-offset-past-blob"},
    {Fault::StripeOver32Bits, "stripe-over-32-bits"},
    {Fault::StripeCorruptData, "stripe-corrupt-data"},
    {Fault::InstallationsOffsetAtEnd, "installations-offset-at-end"},
    {Fault::InstallationsDataPastFile, "installations-data-past-file"},
    {Fault::InstallationsCountTooLarge, "installations-count-too-large"},
    {Fault::InstallationsCountZero, "installations-count-0"},
    {Fault::InstallationPayloadPastBlob, "installation-payload-past-blob"},
    {Fault::InstallationPayloadNegative, "installation-payload-negative"},
    {Fault::InstallationAliasUnterminated, "installation-alias-unterminated"},
    {Fault::TrailerBadDigest, "trailer-bad-digest"},
    {Fault::TrailerShortDigest, "trailer-short-digest"},
};

// The marker texts are put together at run time, so that this program's
// image never holds them whole: the texts must occur once, in the
// installer's data, for the search below to find the right copy.
std::string offsetMarker() { return std::string("_BINARY") + "IMAGE" + "OFFSET_" + std::string(1, '\0'); }
// This marker is the start of the block itself and is wiped when the block is written.
std::string overrideStart() { return std::string("_INSTALL_") + "STATIC_CMD_" + "OVERRIDE_"; }
// This one stands directly after the block's 4096 bytes and is left as it is.
std::string overrideEnd() { return std::string("_INSTALL_") + "CMD_OVERRIDE_" + "BUFFER_END_"; }

// Counted from the first byte of the start marker to the first byte of the end marker;
// encodeOverrideRules pads its result to the same size.
constexpr size_t kOverrideBlockSize = 4096;

// The value's bytes go in as they lie in memory, in the byte order of the machine that runs the
// writer; memcpy makes the position's alignment irrelevant.
template <class T>
void append(Bytes& out, const T& value) {
    const size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

// Gives the position of every match in rising order, overlapping ones included, so that callers
// can insist on exactly one. An empty needle gives no matches instead of one at each position.
std::vector<size_t> findAll(const Bytes& haystack, const std::string& needle) {
    std::vector<size_t> found;
    if (needle.empty() || haystack.size() < needle.size()) return found;
    const uint8_t first = uint8_t(needle[0]);
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (haystack[i] == first && std::memcmp(haystack.data() + i, needle.data(), needle.size()) == 0) {
            found.push_back(i);
        }
    }
    return found;
}

// A range over the enumeration's order: a new installation fault must be declared between these
// two, or it is not recognised here.
bool isInstallationFault(Fault f) {
    return f >= Fault::InstallationsOffsetAtEnd && f <= Fault::InstallationAliasUnterminated;
}
// What a fault needs of the package, for the message when it is missing.
std::string faultNeeds(Fault f) {
    // The cases that ask more than their group does come first; the group tests after the switch
    // would answer them too broadly.
    switch (f) {
        case Fault::StoredSizeZero: return "a file record with a payload";
        case Fault::CorruptPayload: return "a file whose payload has 3 bytes or more";
        case Fault::StripeOverlap:
        case Fault::StripeGap:
        case Fault::StripeOffsetPastBlob: return "a solid blob of 2 stripes or more";
        case Fault::StripeCorruptData: return "a solid blob whose first stripe has more than 6 bytes";
        default: break;
    }
    if (isRecordFault(f)) return "a file record";
    if (isSolidFault(f)) return "a solid blob";
    if (isInstallationFault(f)) return "an embedded installation";
    if (isTrailerFault(f)) return "an installer image with a trailer";
    return "nothing";
}

// The embedded installations' blob: a header, then each record with its
// package copied after it.
bool installationsBlob(const PackageLayout& pkg, Sink& out, InstallationsHeader* header, std::string* error) {
    const Fault fault = pkg.fault;
    // The sink may already hold much before this blob, so the header's place is remembered for the
    // overwrite at the end.
    const uint64_t headerAt = out.size();
    if (!put(out, *header)) return false;
    for (size_t i = 0; i < pkg.installations.size(); ++i) {
        const EmbeddedPackage& installation = pkg.installations[i];
        const ContentSource source{&installation.payload, installation.path};
        uint64_t size = 0;
        // The size is asked for before the copy because the record that states it goes out ahead
        // of the payload.
        if (!contentSize(source, &size, error)) return false;
        InstallationRecord record{};
        copyText(record.alias, sizeof record.alias, installation.alias);
        record.payloadSize = int64_t(size);
        // Only the last record can point past the blob this way: one byte too many in an earlier
        // record would merely reach into the record after it.
        if (i + 1 == pkg.installations.size() && fault == Fault::InstallationPayloadPastBlob) record.payloadSize += 1;
        if (i == 0 && fault == Fault::InstallationPayloadNegative) record.payloadSize = -1;
        // Every byte of the field is filled, so no terminating NUL is left in it.
        if (i == 0 && fault == Fault::InstallationAliasUnterminated) std::memset(record.alias, 'i', sizeof record.alias);
        if (!put(out, record)) return false;
        uint64_t copied = 0;
        if (!streamContent(source, [&](const uint8_t* data, size_t length) { return out.write(data, length); },
                           &copied, error)) {
            return false;
        }
        // The record already states the earlier size. Had a file shrunk from 100 to 90 bytes
        // meanwhile, a reader trusting the record would look for the next one 10 bytes too late.
        if (copied != size) {
            *error = installation.path + " changed while the package was written";
            return false;
        }
    }
    header->count = uint32_t(pkg.installations.size());
    // Counts the records and payloads but not the header itself. The faults below come after the
    // true values, which would otherwise replace them.
    header->dataSize = int64_t(out.size() - headerAt - sizeof *header);
    if (fault == Fault::InstallationsDataPastFile) header->dataSize += 1;
    if (fault == Fault::InstallationsCountTooLarge) header->count += 1;
    if (fault == Fault::InstallationsCountZero) header->count = 0;
    return out.overwrite(headerAt, header, sizeof *header);
}

// The package from its 72-byte header on, written into `out` after what it
// holds. The header goes first as a placeholder: its sizes are known once
// the blobs are written.
bool writePackageTo(const PackageLayout& pkg, Sink& out, std::string* error) {
    const Fault fault = pkg.fault;
    // Record faults go to the first blob that has a file record; solid
    // faults to the first solid blob.
    const bool blob1Written = pkg.blob1Flag;
    // A first blob without files has no file record to spoil, so a record fault then goes to blob
    // 2.
    const bool recordsInBlob1 = blob1Written && !pkg.blob1.files.empty();
    const bool solidInBlob1 = blob1Written && pkg.blob1.solid;
    Fault fault1 = Fault::None;
    Fault fault2 = Fault::None;
    // The conditional picks the variable to assign, so at most one blob gets the fault. If neither
    // blob suits, it lands on blob 2 and the check of applied below reports it.
    if (isRecordFault(fault)) (recordsInBlob1 ? fault1 : fault2) = fault;
    if (isSolidFault(fault)) (solidInBlob1 ? fault1 : fault2) = fault;

    // zlib takes -1 as its default level and 0 as stored without compression.
    if (pkg.compressionLevel < -1 || pkg.compressionLevel > 9) {
        *error = "the zlib level must lie in -1 to 9";
        return false;
    }
    // Checked before anything is written; installationsBlob copies the aliases into their fixed
    // fields without another check.
    for (const EmbeddedPackage& installation : pkg.installations) {
        if (!checkAlias(installation.alias, sizeof InstallationRecord::alias, "the installation alias", error)) {
            return false;
        }
    }
    // Header and trailer faults need nothing of the package; the others
    // must find what they change, or a test relying on them would pass
    // without its defect.
    bool applied = fault == Fault::None || isTrailerFault(fault) || fault == Fault::InstallationsOffsetAtEnd ||
                   fault < Fault::BadRecordTag;
    // In an installer the executable is already in the sink. Sizes and offsets in the header count
    // from here, so a package has the same bytes wherever it is placed.
    const uint64_t start = out.size();
    PackageHeader header{};
    if (!put(out, header)) return false;
    if (blob1Written && !fileBlob(pkg.blob1, pkg.compressionLevel, pkg.threads, fault1, out, &applied, error)) return false;
    // What the sink grew by, less the header; 0 when blob 1 was not written.
    const uint64_t blob1Size = out.size() - start - sizeof header;
    if (!fileBlob(pkg.blob2, pkg.compressionLevel, pkg.threads, fault2, out, &applied, error)) return false;
    const uint64_t blob2Size = out.size() - start - sizeof header - blob1Size;
    // The installations are not written yet, but having one is all these faults need, so this can
    // be settled now.
    if (isInstallationFault(fault) && !pkg.installations.empty()) applied = true;
    // By now the blobs are in the sink and stay there on failure: buildPackage drops its buffer
    // and writeOutput removes its file.
    if (!applied) {
        *error = std::string("the fault ") + faultName(fault) + " cannot be applied: it needs " + faultNeeds(fault);
        return false;
    }

    header.control[0] = package::kControlWord1;
    header.control[1] = fault == Fault::BadControlWord ? 0x489EB1AEu : package::kControlWord2;
    header.control[2] = package::kControlWord3;
    header.flags = pkg.blob1Flag ? package::kHeaderHasBlob1 : 0;
    header.blob1Size = int32_t(blob1Size);
    // The cast above may have cut the size short, but this return comes before the header is
    // written, so a wrong value never reaches the output.
    if (blob1Size > uint64_t(INT32_MAX)) {
        *error = "blob 1 must stay below 2 GiB";
        return false;
    }
    // A blob that is written counts at least 1, even without files: no files give 1, three files
    // give 3. For blob 1, 0 means that there is none.
    header.blob1Count = blob1Written ? int32_t(std::max<size_t>(1, pkg.blob1.files.size())) : 0;
    header.blob2Size = int64_t(blob2Size);
    header.blob2Count = int32_t(std::max<size_t>(1, pkg.blob2.files.size()));
    // Set after the true values, which would otherwise overwrite them.
    if (fault == Fault::Blob1SizeNegative) header.blob1Size = -1;
    if (fault == Fault::BlobCountZero) header.blob2Count = 0;

    const int64_t blobsEnd = int64_t(sizeof header + blob1Size + blob2Size);
    if (!pkg.installations.empty()) {
        // Stays 0 without installations. With a 72-byte header and blobs of 100 and 200 bytes it
        // is 372.
        header.installationsHeaderOffset = blobsEnd;
        InstallationsHeader installations{};
        if (!installationsBlob(pkg, out, &installations, error)) return false;
    }
    const int64_t total = int64_t(out.size() - start);
    // One past the package's last byte, so no installations header can start there within the
    // package. This works without any installations too.
    if (fault == Fault::InstallationsOffsetAtEnd) header.installationsHeaderOffset = total;
    // Everything after blob 1, plus one byte. With 72 header bytes, a blob 1 of 100 and a total of
    // 400, the size becomes 229 and the blob ends at 401, even where installations follow blob 2.
    if (fault == Fault::BlobPastFile) header.blob2Size = total - int64_t(sizeof header + blob1Size) + 1;
    return out.overwrite(start, &header, sizeof header);
}

// The trailer's marker and digest; where the digest's range starts.
uint64_t trailerStart(Trailer kind) { return kind == Trailer::Md5Sum ? 0 : 5000; }

// The marker text, then the raw digest bytes. The bad-digest fault flips one bit in the caller's
// own array, so the digest must not be used again afterwards.
Bytes trailerOf(uint8_t digest[16], Trailer kind, Fault fault) {
    Bytes trailer;
    const std::string marker = kind == Trailer::Md5Sum ? std::string("MD5") + "SUM: " : std::string("v2") + "sum: ";
    if (fault == Fault::TrailerBadDigest) digest[7] ^= 1;
    trailer.insert(trailer.end(), marker.begin(), marker.end());
    trailer.insert(trailer.end(), digest, digest + (fault == Fault::TrailerShortDigest ? 15 : 16));
    return trailer;
}

// The executable with its package-offset field (and override block) set,
// the package after it, then the trailer over what was written, read back
// a piece at a time.
bool writeInstallerTo(const Bytes& executable, const std::function<bool(Sink&)>& package,
                      const ImageOptions& options, Sink& out, std::string* error) {
    // Refused before anything is written: without a trailer the fault would have no effect and go
    // unnoticed.
    if (isTrailerFault(options.fault) && options.trailer == Trailer::None) {
        *error = std::string("the fault ") + faultName(options.fault) + " cannot be applied: it needs " +
                 faultNeeds(options.fault);
        return false;
    }
    Bytes image = executable;
    // The package follows the executable directly, so its offset is the executable's length. This
    // holds because the patches here change bytes in place and never the length.
    if (!patchPackageOffset(image, int64_t(image.size()), error)) return false;
    if (!options.overrideBlock.empty()) {
        if (options.overrideBlock.size() > kOverrideBlockSize) {
            *error = "the override block holds 4096 bytes";
            return false;
        }
        const std::string end = overrideEnd();
        size_t block = SIZE_MAX;
        int matches = 0;
        for (size_t position : findAll(image, overrideStart())) {
            // A start marker counts only with the end marker exactly 4096 bytes further on; stray
            // copies of the text are passed over. The first test keeps the comparison inside the
            // image.
            if (position + kOverrideBlockSize + end.size() <= image.size() &&
                std::memcmp(image.data() + position + kOverrideBlockSize, end.data(), end.size()) == 0) {
                block = position;
                ++matches;
            }
        }
        if (matches != 1) {
            *error = "the executable holds the override block " + std::to_string(matches) + " times; exactly once is needed";
            return false;
        }
        // Clearing the whole block first removes the marker and leaves zeros after a shorter
        // override block.
        std::memset(image.data() + block, 0, kOverrideBlockSize);
        std::memcpy(image.data() + block, options.overrideBlock.data(), options.overrideBlock.size());
    }
    const uint64_t start = out.size();
    // The executable must go first, since the offset patched into it expects the package right
    // behind it.
    if (!out.write(image.data(), image.size()) || !package(out)) return false;
    if (options.trailer == Trailer::None) return true;
    Md5Context md5;
    md5.init();
    Bytes piece(size_t(1) << 20);
    // Reading back appends nothing, so the end stays fixed during the loop. For 2500000 bytes from
    // start and a range from 5000, the pieces are 1048576, 1048576 and 397848 bytes. If the range
    // starts at or past the end, the digest is that of no bytes.
    for (uint64_t at = start + trailerStart(options.trailer); at < out.size();) {
        const size_t length = size_t(std::min<uint64_t>(piece.size(), out.size() - at));
        if (!out.readBack(at, piece.data(), length)) return false;
        md5.update(piece.data(), length);
        at += length;
    }
    uint8_t digest[16] = {};
    md5.finish(digest);
    const Bytes trailer = trailerOf(digest, options.trailer, options.fault);
    // Appended after the digest is finished, so the digest does not cover the trailer.
    return out.write(trailer.data(), trailer.size());
}

// A file written through `write`; removed again when anything failed, with
// the reason.
bool writeOutput(const std::string& path, int64_t leadingZeros, const std::function<bool(Sink&)>& write,
                 std::string* error) {
    FileSink sink(path, leadingZeros);
    bool ok = sink.opened() && write(sink);
    // Asked before closing: a sink that failed while writing reports no text of its own, so its
    // failure must be told apart from one that already left a message.
    const bool lost = sink.failed();
    // The close runs even after a failure, so the file is closed before it is removed. Buffered
    // bytes may be lost only here, which turns a success into a failure.
    if (!sink.close() && ok) ok = false;
    if (!ok) {
        // A failed sink outranks any message already set; otherwise the step's own reason is kept,
        // and the general text fills in when there is none.
        if (lost || error->empty()) *error = "cannot write " + path;
        std::remove(path.c_str());
    }
    return ok;
}

}  // namespace

const char* faultName(Fault fault) {
    for (const FaultName& entry : kFaultNames) {
        if (entry.fault == fault) return entry.name;
    }
    return "?";
}

// The name must match exactly, case included; when none does, the caller's fault stays as it was.
bool faultFromName(const std::string& name, Fault* fault) {
    for (const FaultName& entry : kFaultNames) {
        if (name == entry.name) {
            *fault = entry.fault;
            return true;
        }
    }
    return false;
}

// In the table's order and with Fault::None among them, so a caller looping over the faults also
// meets the case without a defect.
std::vector<Fault> allFaults() {
    std::vector<Fault> faults;
    for (const FaultName& entry : kFaultNames) faults.push_back(entry.fault);
    return faults;
}

// The bytes are built apart and moved over at the end, so a failure leaves the caller's buffer
// untouched.
bool buildPackage(const PackageLayout& pkg, Bytes* out, std::string* error) {
    Bytes bytes;
    MemorySink sink(bytes);
    if (!writePackageTo(pkg, sink, error)) return false;
    *out = std::move(bytes);
    return true;
}

// The leading zeros count as the sink's size from the start, and the header's offsets are relative
// to what the sink held, so they do not shift. A negative number leaves the sink unopened and
// fails.
bool writePackage(const PackageLayout& pkg, const std::string& path, int64_t leadingZeros, std::string* error) {
    return writeOutput(path, leadingZeros, [&](Sink& sink) { return writePackageTo(pkg, sink, error); }, error);
}

// Gives the trailer writeInstallerTo would append to the same image, but from bytes in memory.
Bytes makeTrailer(const Bytes& image, Trailer kind, Fault fault) {
    if (kind == Trailer::None) return {};
    const size_t start = size_t(trailerStart(kind));
    uint8_t digest[16] = {};
    Md5Context md5;
    md5.init();
    // An image no longer than the start has nothing to digest; the test also keeps the subtraction
    // from wrapping.
    if (image.size() > start) md5.update(image.data() + start, image.size() - start);
    md5.finish(digest);
    return trailerOf(digest, kind, fault);
}

// The package is copied as given, so its faults are already in it; of the faults in the options
// only the trailer's have an effect.
bool buildInstaller(const Bytes& executable, const Bytes& package, const ImageOptions& options, Bytes* out,
                    std::string* error) {
    Bytes image;
    MemorySink sink(image);
    const auto copy = [&](Sink& to) { return to.write(package.data(), package.size()); };
    if (!writeInstallerTo(executable, copy, options, sink, error)) return false;
    *out = std::move(image);
    return true;
}

// The package is written straight behind the executable instead of being held in memory. Its
// faults come from the layout and the trailer's from the options, so each must be set in its own
// place.
bool writeInstaller(const Bytes& executable, const PackageLayout& pkg, const ImageOptions& options,
                    const std::string& path, std::string* error) {
    const auto package = [&](Sink& to) { return writePackageTo(pkg, to, error); };
    return writeOutput(path, 0, [&](Sink& sink) { return writeInstallerTo(executable, package, options, sink, error); },
                       error);
}

bool patchPackageOffset(Bytes& image, int64_t offset, std::string* error) {
    // The upper limit is that of a signed 32-bit number, although the field is filled from an
    // unsigned one.
    if (offset < 0 || offset > int64_t(INT32_MAX)) {
        *error = "the package offset " + std::to_string(offset) + " does not fit the 32-bit offset field (2 GiB or more)";
        return false;
    }
    const std::vector<size_t> found = findAll(image, offsetMarker());
    // None means there is no field to set, and with several there is no telling which one is read,
    // so neither is patched.
    if (found.size() != 1) {
        *error = "the executable holds the package-offset field " + std::to_string(found.size()) +
                 " times; exactly once is needed";
        return false;
    }
    const uint32_t value = uint32_t(offset);
    // Lowest byte first on any machine: 0x00012345 is stored as 45 23 01 00. This overwrites the
    // marker's first four characters, so the field is not found again in an image already patched.
    for (int i = 0; i < 4; ++i) image[found[0] + size_t(i)] = uint8_t(value >> (8 * i));
    return true;
}

bool encodeOverrideRules(const std::vector<OverrideRule>& rules, Bytes* block, std::string* error) {
    if (rules.empty() || rules.size() > 32) {
        *error = "an override block holds 1 to 32 rules";
        return false;
    }
    // The layout is four letters, the number of rules, then for each rule its two counts and its
    // texts, each ended by a NUL. One rule with no condition and the implication "a=b" takes 4 + 4
    // + 8 + 4 = 20 bytes before the padding.
    Bytes out = {'I', 'C', 'O', '1'};
    append(out, int32_t(rules.size()));
    for (const OverrideRule& rule : rules) {
        if (rule.conditions.size() > 32 || rule.implications.empty() || rule.implications.size() > 32) {
            *error = "a rule has 0 to 32 conditions and 1 to 32 implications";
            return false;
        }
        append(out, int32_t(rule.conditions.size()));
        append(out, int32_t(rule.implications.size()));
        // Conditions go before implications, in the order of the two counts above; with no
        // separator between the lists, the counts alone tell where one ends.
        for (const auto* texts : {&rule.conditions, &rule.implications}) {
            for (const std::string& text : *texts) {
                if (text.empty()) {
                    *error = "override texts must not be empty";
                    return false;
                }
                out.insert(out.end(), text.begin(), text.end());
                out.push_back(0);
            }
        }
    }
    // Must come before the resize, which would otherwise cut the rules off silently. Exactly 4096
    // bytes still fit.
    if (out.size() > kOverrideBlockSize) {
        *error = "the rules need more than 4096 bytes";
        return false;
    }
    out.resize(kOverrideBlockSize, 0);
    *block = std::move(out);
    return true;
}

// If the file cannot be opened, the caller's buffer keeps its content; after a read error it holds
// the part read so far.
bool readFile(const std::string& path, Bytes* out) {
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return false;
    out->clear();
    uint8_t buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->insert(out->end(), buffer, buffer + got);
    // fread returns 0 both at the end and on an error, so the stream is asked which it was, while
    // it is still open.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool isTrailerFault(Fault fault) { return fault == Fault::TrailerBadDigest || fault == Fault::TrailerShortDigest; }

bool writeFile(const std::string& path, const Bytes& bytes, int64_t leadingZeros) {
    FileSink sink(path, leadingZeros);
    const bool written = sink.opened() && sink.write(bytes.data(), bytes.size());
    // The close comes first so that it runs even after a failed write, and its result counts
    // because buffered bytes may reach the disk only then. Unlike writeOutput, this leaves a
    // partial file in place.
    return sink.close() && written;
}

}  // namespace pkgwriter
