#include "tools/package-writer/package_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/md5.h"
#include "installer/core/package_format.h"

namespace pkgwriter {

namespace {

struct FaultName {
    Fault fault;
    const char* name;
};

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
std::string overrideStart() { return std::string("_INSTALL_") + "STATIC_CMD_" + "OVERRIDE_"; }
std::string overrideEnd() { return std::string("_INSTALL_") + "CMD_OVERRIDE_" + "BUFFER_END_"; }

constexpr size_t kOverrideBlockSize = 4096;

template <class T>
void append(Bytes& out, const T& value) {
    const size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

// Aliases are checked against their field first (checkAlias): a text that
// does not fit is refused, never cut, so two long aliases cannot collapse
// into one.
void copyText(char* field, size_t capacity, const std::string& text) {
    std::memset(field, 0, capacity);
    std::memcpy(field, text.data(), text.size() < capacity - 1 ? text.size() : capacity - 1);
}

bool checkAlias(const std::string& alias, size_t capacity, const char* what, std::string* error) {
    if (alias.find('\0') != std::string::npos) {
        *error = std::string(what) + " \"" + alias.c_str() + "...\" holds a NUL byte";
        return false;
    }
    if (alias.size() > capacity - 1) {
        *error = std::string(what) + " \"" + alias.substr(0, 40) + "...\" is " + std::to_string(alias.size()) +
                 " bytes long; the format holds at most " + std::to_string(capacity - 1);
        return false;
    }
    return true;
}

void digestOf(const Bytes& content, uint8_t digest[16]) {
    Md5Context md5;
    md5.init();
    md5.update(content.data(), content.size());
    md5.finish(digest);
}

bool deflate(const Bytes& input, int level, Bytes* out) {
    uLongf length = compressBound(uLong(input.size()));
    out->resize(length);
    if (compress2(out->data(), &length, input.data(), uLong(input.size()), level) != Z_OK) return false;
    out->resize(length);
    return true;
}

template <class T>
T* at(Bytes& bytes, size_t position) {
    return reinterpret_cast<T*>(bytes.data() + position);
}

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

// The plain form of a blob: records with payloads, then the end record;
// record faults go to the first file record.
bool plainBlob(const BlobLayout& blob, int level, Fault recordFault, Bytes* out, bool* applied, std::string* error) {
    out->clear();
    for (const PackageFile& file : blob.files) {
        // What the installer can name, not what the record could hold.
        const size_t aliasRoom = blob.fieldWideAliases ? sizeof FileRecord::alias : package::kLongestAlias + 1;
        const size_t targetRoom = blob.fieldWideAliases ? sizeof FileRecord::targetAlias : package::kLongestAlias + 1;
        if (!checkAlias(file.alias, aliasRoom, "the alias", error) ||
            !checkAlias(file.duplicateOf, targetRoom, "the duplicate's target", error)) {
            return false;
        }
    }
    size_t firstRecord = SIZE_MAX;
    size_t firstPayload = 0;
    size_t firstPayloadSize = 0;
    for (const PackageFile& file : blob.files) {
        FileRecord record{};
        record.tag = package::kFileRecordTag;
        copyText(record.alias, sizeof record.alias, file.alias);
        Bytes payload;
        const Bytes* content = &file.content;
        if (!file.duplicateOf.empty()) {
            record.flags = package::kDuplicateFlag;
            copyText(record.targetAlias, sizeof record.targetAlias, file.duplicateOf);
            // The content the chain of duplicates ends at, as the reader
            // resolves it: the last record of the target's alias, followed
            // through duplicates (a missing target or a looping chain,
            // written on purpose, gives the empty content).
            std::string target = file.duplicateOf;
            content = nullptr;
            for (size_t hops = 0; hops <= blob.files.size() && !content; ++hops) {
                const PackageFile* found = nullptr;
                for (const PackageFile& other : blob.files) {
                    if (other.alias == target) found = &other;
                }
                if (!found) break;
                if (found->duplicateOf.empty()) content = &found->content;
                else target = found->duplicateOf;
            }
            if (!content) content = &file.content;
        } else if (blob.solid) {
            payload = file.content;
            // A record of stored size 0 is skipped by the reader (nothing
            // was packed): an empty file gets one byte of padding, of
            // which the reader takes none (it reads the content size).
            if (payload.empty()) payload.push_back(0);
        } else if (!deflate(file.content, level, &payload)) {
            *error = "zlib failed on " + file.alias;
            return false;
        }
        record.contentSize = file.contentSize ? *file.contentSize : int64_t(content->size());
        record.storedSize = int64_t(payload.size());
        digestOf(*content, record.digest);
        if (firstRecord == SIZE_MAX) {
            firstRecord = out->size();
            firstPayload = out->size() + sizeof record;
            firstPayloadSize = payload.size();
        }
        append(*out, record);
        out->insert(out->end(), payload.begin(), payload.end());
    }
    FileRecord end{};
    end.tag = package::kEndRecordTag;
    const size_t endPosition = out->size();
    append(*out, end);

    if (recordFault == Fault::MissingEndRecord) {
        out->resize(endPosition);
        *applied = true;
    }
    if (recordFault == Fault::ShortEndRecord) {
        out->resize(endPosition + 100);
        *applied = true;
    }
    if (firstRecord == SIZE_MAX) return true;
    FileRecord* record = at<FileRecord>(*out, firstRecord);
    bool changed = true;
    switch (recordFault) {
        case Fault::BadRecordTag: record->tag = 0x63280021u; break;
        case Fault::StoredSizeNegative: record->storedSize = -1; break;
        case Fault::StoredPastBlob:
            record->storedSize = int64_t(out->size() - firstPayload) + 1;
            break;
        case Fault::StoredSizeZero:
            changed = firstPayloadSize > 0;
            record->storedSize = 0;
            out->erase(out->begin() + ptrdiff_t(firstPayload), out->begin() + ptrdiff_t(firstPayload + firstPayloadSize));
            break;
        case Fault::ContentSizeNegative: record->contentSize = -1; break;
        case Fault::AliasUnterminated: std::memset(record->alias, 'a', sizeof record->alias); break;
        case Fault::TargetUnterminated: std::memset(record->targetAlias, 't', sizeof record->targetAlias); break;
        case Fault::CorruptPayload:
            changed = firstPayloadSize > 2;
            if (changed) (*out)[firstPayload + firstPayloadSize / 2] ^= 0x55;
            break;
        default: changed = false; break;
    }
    if (changed) *applied = true;
    return true;
}

bool solidBlob(const Bytes& plain, const BlobLayout& blob, int level, Fault fault, Bytes* out, bool* applied,
               std::string* error) {
    const int count = blob.stripes;
    if (count < 1 || count > package::kMaxStripes) {
        *error = "the stripe count must lie in 1 to 256";
        return false;
    }
    // Each stripe is one zlib call with 32-bit lengths.
    if ((plain.size() + size_t(count) - 1) / size_t(count) > size_t(UINT32_MAX)) {
        *error = "a stripe of a " + std::to_string(plain.size()) + "-byte blob would pass 4 GiB; use more stripes";
        return false;
    }
    std::vector<StripeRecord> stripes(static_cast<size_t>(count));
    std::vector<Bytes> streams(static_cast<size_t>(count));
    const int64_t headerEnd = int64_t(sizeof(SolidHeader) + sizeof(StripeRecord) * size_t(count));
    int64_t compressedAt = headerEnd;
    // Even shares: a plain blob holds at least its 616-byte end record, so
    // no stripe of at most 256 is empty (an empty range at the end of
    // another counts as overlapping it).
    for (int i = 0; i < count; ++i) {
        const size_t from = plain.size() * size_t(i) / size_t(count);
        const size_t to = plain.size() * size_t(i + 1) / size_t(count);
        Bytes part(plain.begin() + ptrdiff_t(from), plain.begin() + ptrdiff_t(to));
        if (!deflate(part, level, &streams[size_t(i)])) {
            *error = "zlib failed on a stripe";
            return false;
        }
        stripes[size_t(i)] = {int64_t(from), int64_t(to - from), compressedAt, int64_t(streams[size_t(i)].size())};
        compressedAt += int64_t(streams[size_t(i)].size());
    }
    StripeRecord& first = stripes.front();
    StripeRecord& last = stripes.back();
    bool changed = true;
    switch (fault) {
        case Fault::StripeBeforeHeader: first.compressedOffset = headerEnd - 1; break;
        case Fault::StripeNegativeOffset: first.uncompressedOffset = -1; break;
        case Fault::StripeOverlap:
            changed = count > 1;
            if (changed) stripes[1].uncompressedOffset -= 1;
            break;
        case Fault::StripeGap:
            changed = count > 1;
            if (changed) stripes[1].uncompressedOffset += 1;
            break;
        case Fault::StripeOffsetNonZero: first.uncompressedOffset += 1; break;
        case Fault::StripeShort: last.uncompressedSize += 1; break;
        case Fault::StripePastBlob: last.compressedSize += 1; break;
        case Fault::StripeOffsetPastBlob:
            changed = count > 1;
            if (changed) stripes[1].compressedOffset = compressedAt + 1;
            break;
        case Fault::StripeOver32Bits: first.uncompressedSize = int64_t(1) << 32; break;
        case Fault::StripeCorruptData: {
            Bytes& stream = streams.front();
            changed = stream.size() > 6;
            if (changed) stream[stream.size() / 2] ^= 0x55;
            break;
        }
        // Written into the solid header below.
        case Fault::SolidVersion99:
        case Fault::StripeCountZero:
        case Fault::StripeCount257:
        case Fault::StripeTableTruncated: break;
        default: changed = false; break;
    }
    if (changed) *applied = true;
    SolidHeader header{};
    std::memcpy(header.magic, package::kSolidMagic, sizeof header.magic);
    header.version = fault == Fault::SolidVersion99 ? 99 : package::kSolidVersion;
    header.formatTag = package::kSolidFormatTag;
    header.stripeCount = count;
    if (fault == Fault::StripeCountZero) header.stripeCount = 0;
    if (fault == Fault::StripeCount257) header.stripeCount = 257;
    if (fault == Fault::StripeTableTruncated) header.stripeCount = package::kMaxStripes;
    out->clear();
    append(*out, header);
    for (int i = 0; i < count; ++i) append(*out, stripes[size_t(blob.reverseStripeTable ? count - 1 - i : i)]);
    for (const Bytes& stream : streams) out->insert(out->end(), stream.begin(), stream.end());
    // The blob must end before a table of 256 stripes would.
    const size_t fullTable = sizeof(SolidHeader) + sizeof(StripeRecord) * size_t(package::kMaxStripes);
    if (fault == Fault::StripeTableTruncated && out->size() >= fullTable) out->resize(fullTable - 1);
    return true;
}

bool isRecordFault(Fault f) {
    return f >= Fault::BadRecordTag && f <= Fault::CorruptPayload;
}
bool isSolidFault(Fault f) { return f >= Fault::SolidVersion99 && f <= Fault::StripeCorruptData; }

bool isInstallationFault(Fault f) {
    return f >= Fault::InstallationsOffsetAtEnd && f <= Fault::InstallationAliasUnterminated;
}
// What a fault needs of the package, for the message when it is missing.
std::string faultNeeds(Fault f) {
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

bool fileBlob(const BlobLayout& blob, int level, Fault fault, Bytes* out, bool* applied, std::string* error) {
    Bytes plain;
    if (!plainBlob(blob, level, isRecordFault(fault) ? fault : Fault::None, &plain, applied, error)) return false;
    if (!blob.solid) {
        *out = std::move(plain);
        return true;
    }
    return solidBlob(plain, blob, level, isSolidFault(fault) ? fault : Fault::None, out, applied, error);
}

}  // namespace

const char* faultName(Fault fault) {
    for (const FaultName& entry : kFaultNames) {
        if (entry.fault == fault) return entry.name;
    }
    return "?";
}

bool faultFromName(const std::string& name, Fault* fault) {
    for (const FaultName& entry : kFaultNames) {
        if (name == entry.name) {
            *fault = entry.fault;
            return true;
        }
    }
    return false;
}

std::vector<Fault> allFaults() {
    std::vector<Fault> faults;
    for (const FaultName& entry : kFaultNames) faults.push_back(entry.fault);
    return faults;
}

bool buildPackage(const PackageLayout& pkg, Bytes* out, std::string* error) {
    const Fault fault = pkg.fault;
    // Record faults go to the first blob that has a file record; solid
    // faults to the first solid blob.
    const bool blob1Written = pkg.blob1Flag;
    const bool recordsInBlob1 = blob1Written && !pkg.blob1.files.empty();
    const bool solidInBlob1 = blob1Written && pkg.blob1.solid;
    Fault fault1 = Fault::None;
    Fault fault2 = Fault::None;
    if (isRecordFault(fault)) (recordsInBlob1 ? fault1 : fault2) = fault;
    if (isSolidFault(fault)) (solidInBlob1 ? fault1 : fault2) = fault;

    if (pkg.compressionLevel < -1 || pkg.compressionLevel > 9) {
        *error = "the zlib level must lie in -1 to 9";
        return false;
    }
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
    Bytes blob1;
    Bytes blob2;
    if (blob1Written && !fileBlob(pkg.blob1, pkg.compressionLevel, fault1, &blob1, &applied, error)) return false;
    if (!fileBlob(pkg.blob2, pkg.compressionLevel, fault2, &blob2, &applied, error)) return false;
    if (isInstallationFault(fault) && !pkg.installations.empty()) applied = true;
    if (!applied) {
        *error = std::string("the fault ") + faultName(fault) + " cannot be applied: it needs " + faultNeeds(fault);
        return false;
    }

    Bytes installations;
    size_t lastRecord = SIZE_MAX;
    for (const EmbeddedPackage& installation : pkg.installations) {
        InstallationRecord record{};
        copyText(record.alias, sizeof record.alias, installation.alias);
        record.payloadSize = int64_t(installation.payload.size());
        lastRecord = installations.size();
        append(installations, record);
        installations.insert(installations.end(), installation.payload.begin(), installation.payload.end());
    }
    if (lastRecord != SIZE_MAX) {
        InstallationRecord* first = at<InstallationRecord>(installations, 0);
        InstallationRecord* last = at<InstallationRecord>(installations, lastRecord);
        if (fault == Fault::InstallationPayloadPastBlob) last->payloadSize += 1;
        if (fault == Fault::InstallationPayloadNegative) first->payloadSize = -1;
        if (fault == Fault::InstallationAliasUnterminated) std::memset(first->alias, 'i', sizeof first->alias);
    }

    PackageHeader header{};
    header.control[0] = package::kControlWord1;
    header.control[1] = fault == Fault::BadControlWord ? 0x489EB1AEu : package::kControlWord2;
    header.control[2] = package::kControlWord3;
    header.flags = pkg.blob1Flag ? package::kHeaderHasBlob1 : 0;
    header.blob1Size = int32_t(blob1.size());
    if (blob1.size() > size_t(INT32_MAX)) {
        *error = "blob 1 must stay below 2 GiB";
        return false;
    }
    header.blob1Count = blob1Written ? int32_t(std::max<size_t>(1, pkg.blob1.files.size())) : 0;
    header.blob2Size = int64_t(blob2.size());
    header.blob2Count = int32_t(std::max<size_t>(1, pkg.blob2.files.size()));
    if (fault == Fault::Blob1SizeNegative) header.blob1Size = -1;
    if (fault == Fault::BlobCountZero) header.blob2Count = 0;

    const int64_t blobsEnd = int64_t(sizeof header + blob1.size() + blob2.size());
    InstallationsHeader installationsHeader{};
    if (!pkg.installations.empty()) {
        header.installationsHeaderOffset = blobsEnd;
        installationsHeader.count = uint32_t(pkg.installations.size());
        installationsHeader.dataSize = int64_t(installations.size());
        if (fault == Fault::InstallationsDataPastFile) installationsHeader.dataSize += 1;
        if (fault == Fault::InstallationsCountTooLarge) installationsHeader.count += 1;
        if (fault == Fault::InstallationsCountZero) installationsHeader.count = 0;
    }
    const int64_t total =
        blobsEnd + (pkg.installations.empty() ? 0 : int64_t(sizeof installationsHeader + installations.size()));
    if (fault == Fault::InstallationsOffsetAtEnd) header.installationsHeaderOffset = total;
    if (fault == Fault::BlobPastFile) header.blob2Size = total - int64_t(sizeof header + blob1.size()) + 1;

    out->clear();
    out->reserve(size_t(total));
    append(*out, header);
    out->insert(out->end(), blob1.begin(), blob1.end());
    out->insert(out->end(), blob2.begin(), blob2.end());
    if (!pkg.installations.empty()) {
        append(*out, installationsHeader);
        out->insert(out->end(), installations.begin(), installations.end());
    }
    return true;
}

bool patchPackageOffset(Bytes& image, int64_t offset, std::string* error) {
    if (offset < 0 || offset > int64_t(INT32_MAX)) {
        *error = "the package offset " + std::to_string(offset) + " does not fit the 32-bit offset field (2 GiB or more)";
        return false;
    }
    const std::vector<size_t> found = findAll(image, offsetMarker());
    if (found.size() != 1) {
        *error = "the executable holds the package-offset field " + std::to_string(found.size()) +
                 " times; exactly once is needed";
        return false;
    }
    const uint32_t value = uint32_t(offset);
    for (int i = 0; i < 4; ++i) image[found[0] + size_t(i)] = uint8_t(value >> (8 * i));
    return true;
}

bool encodeOverrideRules(const std::vector<OverrideRule>& rules, Bytes* block, std::string* error) {
    if (rules.empty() || rules.size() > 32) {
        *error = "an override block holds 1 to 32 rules";
        return false;
    }
    Bytes out = {'I', 'C', 'O', '1'};
    append(out, int32_t(rules.size()));
    for (const OverrideRule& rule : rules) {
        if (rule.conditions.size() > 32 || rule.implications.empty() || rule.implications.size() > 32) {
            *error = "a rule has 0 to 32 conditions and 1 to 32 implications";
            return false;
        }
        append(out, int32_t(rule.conditions.size()));
        append(out, int32_t(rule.implications.size()));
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
    if (out.size() > kOverrideBlockSize) {
        *error = "the rules need more than 4096 bytes";
        return false;
    }
    out.resize(kOverrideBlockSize, 0);
    *block = std::move(out);
    return true;
}

Bytes makeTrailer(const Bytes& image, Trailer kind, Fault fault) {
    Bytes trailer;
    if (kind == Trailer::None) return trailer;
    const std::string marker = kind == Trailer::Md5Sum ? std::string("MD5") + "SUM: " : std::string("v2") + "sum: ";
    const size_t start = kind == Trailer::Md5Sum ? 0 : 5000;
    uint8_t digest[16] = {};
    Md5Context md5;
    md5.init();
    if (image.size() > start) md5.update(image.data() + start, image.size() - start);
    md5.finish(digest);
    if (fault == Fault::TrailerBadDigest) digest[7] ^= 1;
    trailer.insert(trailer.end(), marker.begin(), marker.end());
    trailer.insert(trailer.end(), digest, digest + (fault == Fault::TrailerShortDigest ? 15 : 16));
    return trailer;
}

bool buildInstaller(const Bytes& executable, const Bytes& package, const ImageOptions& options, Bytes* out,
                    std::string* error) {
    if (isTrailerFault(options.fault) && options.trailer == Trailer::None) {
        *error = std::string("the fault ") + faultName(options.fault) + " cannot be applied: it needs " +
                 faultNeeds(options.fault);
        return false;
    }
    Bytes image = executable;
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
        std::memset(image.data() + block, 0, kOverrideBlockSize);
        std::memcpy(image.data() + block, options.overrideBlock.data(), options.overrideBlock.size());
    }
    image.insert(image.end(), package.begin(), package.end());
    const Bytes trailer = makeTrailer(image, options.trailer, options.fault);
    image.insert(image.end(), trailer.begin(), trailer.end());
    *out = std::move(image);
    return true;
}

bool readFile(const std::string& path, Bytes* out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    out->clear();
    uint8_t buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->insert(out->end(), buffer, buffer + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool isTrailerFault(Fault fault) { return fault == Fault::TrailerBadDigest || fault == Fault::TrailerShortDigest; }

bool writeFile(const std::string& path, const Bytes& bytes, int64_t leadingZeros) {
    if (leadingZeros < 0) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // The leading zeros are a hole: a file system that keeps holes sparse
    // stores none of them.
    bool ok = leadingZeros == 0 || fseeko(file, off_t(leadingZeros), SEEK_SET) == 0;
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace pkgwriter
