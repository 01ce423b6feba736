#include "tools/package-writer/package_blobs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/md5.h"
#include "installer/core/package_format.h"
#include "tools/package-writer/package_payloads.h"

namespace pkgwriter {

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

bool isRecordFault(Fault f) {
    return f >= Fault::BadRecordTag && f <= Fault::CorruptPayload;
}
bool isSolidFault(Fault f) { return f >= Fault::SolidVersion99 && f <= Fault::StripeCorruptData; }

namespace {

ContentSource sourceOf(const PackageFile& file) { return {&file.content, file.path}; }

bool putZeros(Sink& out, size_t count) {
    const Bytes zeros(count, 0);
    return out.write(zeros.data(), zeros.size());
}

// Flips a byte already written, for the defects of a payload or a stream.
bool flipByte(Sink& out, uint64_t at) {
    uint8_t byte = 0;
    if (!out.readBack(at, &byte, 1)) return false;
    byte ^= 0x55;
    return out.overwrite(at, &byte, 1);
}

// What the installer can name, not what the record could hold.
bool checkAliases(const BlobLayout& blob, std::string* error) {
    const size_t aliasRoom = blob.fieldWideAliases ? sizeof FileRecord::alias : package::kLongestAlias + 1;
    const size_t targetRoom = blob.fieldWideAliases ? sizeof FileRecord::targetAlias : package::kLongestAlias + 1;
    for (const PackageFile& file : blob.files) {
        if (!checkAlias(file.alias, aliasRoom, "the alias", error) ||
            !checkAlias(file.duplicateOf, targetRoom, "the duplicate's target", error)) {
            return false;
        }
    }
    return true;
}

// The content a duplicate's record describes, as the reader resolves it:
// the last record of the target's alias, followed through duplicates (a
// missing target or a looping chain, written on purpose, gives the
// duplicate's own, empty, content).
const PackageFile& duplicatedContent(const BlobLayout& blob, const PackageFile& file) {
    std::string target = file.duplicateOf;
    for (size_t hops = 0; hops <= blob.files.size(); ++hops) {
        const PackageFile* found = nullptr;
        for (const PackageFile& other : blob.files) {
            if (other.alias == target) found = &other;
        }
        if (!found) break;
        if (found->duplicateOf.empty()) return *found;
        target = found->duplicateOf;
    }
    return file;
}

// The plain form's size, from the contents' sizes as they stand: a solid
// blob's stripes are cut before its records are written.
bool plainSize(const BlobLayout& blob, uint64_t* size, std::string* error) {
    *size = sizeof(FileRecord);  // the end record
    for (const PackageFile& file : blob.files) {
        *size += sizeof(FileRecord);
        if (!file.duplicateOf.empty()) continue;
        uint64_t length = 0;
        if (!contentSize(sourceOf(file), &length, error)) return false;
        // An empty file gets one byte of padding (below).
        *size += std::max<uint64_t>(length, 1);
    }
    return true;
}

// The content copied as it is (a solid blob's payload); false when it is not
// the size its record already states.
bool copyContent(const PackageFile& file, uint64_t stated, Sink& out, std::string* error) {
    uint64_t copied = 0;
    if (!streamContent(sourceOf(file), [&](const uint8_t* data, size_t size) { return out.write(data, size); },
                       &copied, error)) {
        return false;
    }
    if (copied != stated) {
        *error = file.path + " changed while the package was written";
        return false;
    }
    // A record of stored size 0 is skipped by the reader (nothing was
    // packed): an empty file gets one byte of padding, of which the reader
    // takes none (it reads the content size).
    return copied != 0 || putZeros(out, 1);
}

// The content compressed as one zlib stream after its record, which is
// written again once the sizes and the digest are known. With helper
// threads the file is read and digested on one while this one compresses.
bool deflateContent(const PackageFile& file, int threads, Deflater& deflater, uint64_t recordAt, FileRecord* record,
                    Sink& out, std::string* error) {
    if (!put(out, *record)) return false;
    bool compressed = deflater.restart(out);
    Md5Context md5;
    md5.init();
    uint64_t size = 0;
    const auto feed = [&](const uint8_t* data, size_t length) {
        compressed = compressed && deflater.feed(data, length);
        return compressed;
    };
    const bool read = threads > 1 ? streamContentAhead(sourceOf(file), md5, feed, &size, error)
                                  : streamContent(
                                        sourceOf(file),
                                        [&](const uint8_t* data, size_t length) {
                                            md5.update(data, length);
                                            return feed(data, length);
                                        },
                                        &size, error);
    md5.finish(record->digest);
    if (!read && compressed) return false;
    if (!compressed || !deflater.finish()) {
        *error = "zlib failed on " + file.alias;
        return false;
    }
    record->contentSize = int64_t(size);
    record->storedSize = int64_t(deflater.written());
    return out.overwrite(recordAt, record, sizeof *record);
}

// Where the first file record and its payload lie, for the record faults.
struct FirstRecord {
    bool found = false;
    uint64_t at = 0;
    uint64_t payloadAt = 0;
    uint64_t payloadSize = 0;
    bool payloadLeftOut = false;
    FileRecord record{};
};

// The first record's defect, made in what was written.
bool applyRecordFault(Fault fault, const FirstRecord& first, Sink& out, bool* applied) {
    FileRecord record = first.record;
    bool changed = true;
    bool rewrite = true;
    switch (fault) {
        case Fault::BadRecordTag: record.tag = 0x63280021u; break;
        case Fault::StoredSizeNegative: record.storedSize = -1; break;
        case Fault::StoredPastBlob: record.storedSize = int64_t(out.size() - first.payloadAt) + 1; break;
        case Fault::StoredSizeZero:
            // Written so: the record with stored size 0 and no payload.
            changed = first.payloadLeftOut;
            rewrite = false;
            break;
        case Fault::ContentSizeNegative: record.contentSize = -1; break;
        case Fault::AliasUnterminated: std::memset(record.alias, 'a', sizeof record.alias); break;
        case Fault::TargetUnterminated: std::memset(record.targetAlias, 't', sizeof record.targetAlias); break;
        case Fault::CorruptPayload:
            changed = first.payloadSize > 2;
            rewrite = false;
            if (changed && !flipByte(out, first.payloadAt + first.payloadSize / 2)) return false;
            break;
        default:
            changed = false;
            rewrite = false;
            break;
    }
    if (changed) *applied = true;
    return !rewrite || out.overwrite(first.at, &record, sizeof record);
}

// The plain form of a blob: records with payloads, then the end record;
// record faults go to the first file record.
bool plainBlob(const BlobLayout& blob, int level, int threads, Fault recordFault, Sink& out, bool* applied,
               std::string* error) {
    if (!checkAliases(blob, error)) return false;
    // A payload of its own for each file but a solid blob's (copied into
    // the plain form the stripes compress), a duplicate's and the one left
    // out on purpose (the first record's, below).
    PayloadsAhead ahead(
        blob.files,
        [&](size_t i) {
            return !blob.solid && blob.files[i].duplicateOf.empty() && !(recordFault == Fault::StoredSizeZero && i == 0);
        },
        level, threads);
    std::unique_ptr<Deflater> streamer;  // for the files too large to compress whole
    FirstRecord first;
    for (size_t i = 0; i < blob.files.size(); ++i) {
        const PackageFile& file = blob.files[i];
        FileRecord record{};
        record.tag = package::kFileRecordTag;
        copyText(record.alias, sizeof record.alias, file.alias);
        const uint64_t recordAt = out.size();
        // The defect "stored size 0" is written so at once: the first
        // record of a payload without it.
        const bool leaveOut = recordFault == Fault::StoredSizeZero && !first.found && file.duplicateOf.empty();
        const bool duplicate = !file.duplicateOf.empty();
        if (duplicate) {
            record.flags = package::kDuplicateFlag;
            copyText(record.targetAlias, sizeof record.targetAlias, file.duplicateOf);
        }
        if (duplicate || blob.solid || leaveOut) {
            uint64_t size = 0;
            if (!describeContent(sourceOf(duplicate ? duplicatedContent(blob, file) : file), &size, record.digest,
                                 error)) {
                return false;
            }
            record.contentSize = file.contentSize ? *file.contentSize : int64_t(size);
            record.storedSize = duplicate || leaveOut ? 0 : int64_t(std::max<uint64_t>(size, 1));
            if (!put(out, record)) return false;
            if (!duplicate && !leaveOut && !copyContent(file, size, out, error)) return false;
        } else if (ahead.whole(i)) {
            // The record goes whole, its sizes and digest known.
            const Payload payload = ahead.take(i);
            if (!payload.ok) {
                *error = payload.error;
                return false;
            }
            std::memcpy(record.digest, payload.digest, sizeof record.digest);
            record.contentSize = file.contentSize ? *file.contentSize : int64_t(payload.size);
            record.storedSize = int64_t(payload.compressed.size());
            if (!put(out, record) || !out.write(payload.compressed.data(), payload.compressed.size())) return false;
        } else {
            if (!streamer) streamer = std::make_unique<Deflater>(out, level, kRestartSpacing);
            if (!deflateContent(file, threads, *streamer, recordAt, &record, out, error)) return false;
            if (file.contentSize) {
                record.contentSize = *file.contentSize;
                if (!out.overwrite(recordAt, &record, sizeof record)) return false;
            }
        }
        if (!first.found) {
            first = {true, recordAt, recordAt + sizeof record, uint64_t(record.storedSize), leaveOut, record};
        }
    }
    FileRecord end{};
    end.tag = package::kEndRecordTag;
    if (recordFault == Fault::MissingEndRecord) {
        *applied = true;
    } else if (recordFault == Fault::ShortEndRecord) {
        if (!out.write(&end, 100)) return false;
        *applied = true;
    } else if (!put(out, end)) {
        return false;
    }
    return !first.found || applyRecordFault(recordFault, first, out, applied);
}

// A solid blob's plain form as it is written: cut into the stripes' even
// shares, each compressed as a zlib stream of its own into the package.
class StripeSink : public Sink {
public:
    StripeSink(Sink& out, uint64_t plainSize, int count, int level, int64_t firstOffset)
        : out_(out), plainSize_(plainSize), count_(count), level_(level), compressedAt_(firstOffset) {}
    bool write(const void* data, size_t size) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (size > 0) {
            if (!closeEndedStripes() || stripes_.size() == size_t(count_)) return false;
            if (!deflater_) deflater_ = std::make_unique<Deflater>(out_, level_);
            const size_t take = size_t(std::min<uint64_t>(size, end(stripes_.size()) - at_));
            if (!deflater_->feed(bytes, take)) return false;
            at_ += take;
            bytes += take;
            size -= take;
        }
        return true;
    }
    // Not needed: a solid blob's records are written whole.
    bool overwrite(uint64_t, const void*, size_t) override { return false; }
    bool readBack(uint64_t, void*, size_t) override { return false; }
    bool truncate(uint64_t) override { return false; }
    uint64_t size() const override { return at_; }
    // Ends the last stripe; false when the plain form was not the size
    // announced.
    bool finish() { return closeEndedStripes() && stripes_.size() == size_t(count_); }
    std::vector<StripeRecord>& stripes() { return stripes_; }
    int64_t compressedEnd() const { return compressedAt_; }

private:
    uint64_t end(size_t stripe) const { return plainSize_ * (stripe + 1) / uint64_t(count_); }
    bool closeEndedStripes() {
        while (stripes_.size() < size_t(count_) && at_ == end(stripes_.size())) {
            if (!deflater_) deflater_ = std::make_unique<Deflater>(out_, level_);
            if (!deflater_->finish()) return false;
            const uint64_t from = plainSize_ * stripes_.size() / uint64_t(count_);
            const auto written = int64_t(deflater_->written());
            stripes_.push_back({int64_t(from), int64_t(at_ - from), compressedAt_, written});
            compressedAt_ += written;
            deflater_.reset();
        }
        return true;
    }
    Sink& out_;
    uint64_t plainSize_;
    int count_;
    int level_;
    int64_t compressedAt_;
    uint64_t at_ = 0;
    std::unique_ptr<Deflater> deflater_;
    std::vector<StripeRecord> stripes_;
};

// The stripe table's defects, in the table before it is written (and the
// first stream's, in what was written).
bool applyStripeFault(Fault fault, uint64_t blobAt, int64_t headerEnd, int64_t compressedAt,
                      std::vector<StripeRecord>& stripes, Sink& out, bool* applied) {
    const size_t count = stripes.size();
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
        case Fault::StripeCorruptData:
            changed = first.compressedSize > 6;
            if (changed && !flipByte(out, blobAt + uint64_t(headerEnd) + uint64_t(first.compressedSize) / 2)) {
                return false;
            }
            break;
        // Written into the solid header.
        case Fault::SolidVersion99:
        case Fault::StripeCountZero:
        case Fault::StripeCount257:
        case Fault::StripeTableTruncated: break;
        default: changed = false; break;
    }
    if (changed) *applied = true;
    return true;
}

bool solidBlob(const BlobLayout& blob, int level, int threads, Fault fault, Fault recordFault, Sink& out,
               bool* applied, std::string* error) {
    const int count = blob.stripes;
    if (count < 1 || count > package::kMaxStripes) {
        *error = "the stripe count must lie in 1 to 256";
        return false;
    }
    // A record fault is made in the plain form before it is compressed: a
    // test package, small, held in memory for it.
    Bytes faulted;
    uint64_t plainLength = 0;
    if (recordFault != Fault::None) {
        MemorySink plain(faulted);
        if (!plainBlob(blob, level, threads, recordFault, plain, applied, error)) return false;
        plainLength = faulted.size();
    } else if (!plainSize(blob, &plainLength, error)) {
        return false;
    }
    // The reader takes each stripe as one zlib call with 32-bit lengths.
    if ((plainLength + uint64_t(count) - 1) / uint64_t(count) > uint64_t(UINT32_MAX)) {
        *error = "a stripe of a " + std::to_string(plainLength) + "-byte blob would pass 4 GiB; use more stripes";
        return false;
    }
    const uint64_t blobAt = out.size();
    const int64_t headerEnd = int64_t(sizeof(SolidHeader) + sizeof(StripeRecord) * size_t(count));
    if (!putZeros(out, size_t(headerEnd))) return false;
    // Even shares: a plain blob holds at least its 616-byte end record, so
    // no stripe of at most 256 is empty (an empty range at the end of
    // another counts as overlapping it).
    StripeSink compressed(out, plainLength, count, level, headerEnd);
    const bool written = recordFault != Fault::None ? compressed.write(faulted.data(), faulted.size())
                                                    : plainBlob(blob, level, threads, Fault::None, compressed, applied, error);
    if (!written) {
        if (error->empty()) *error = "zlib failed on a stripe";
        return false;
    }
    if (!compressed.finish()) {
        *error = "a file of the solid blob changed while the package was written";
        return false;
    }
    std::vector<StripeRecord>& stripes = compressed.stripes();
    if (!applyStripeFault(fault, blobAt, headerEnd, compressed.compressedEnd(), stripes, out, applied)) return false;
    SolidHeader header{};
    std::memcpy(header.magic, package::kSolidMagic, sizeof header.magic);
    header.version = fault == Fault::SolidVersion99 ? 99 : package::kSolidVersion;
    header.formatTag = package::kSolidFormatTag;
    header.stripeCount = count;
    if (fault == Fault::StripeCountZero) header.stripeCount = 0;
    if (fault == Fault::StripeCount257) header.stripeCount = 257;
    if (fault == Fault::StripeTableTruncated) header.stripeCount = package::kMaxStripes;
    if (!out.overwrite(blobAt, &header, sizeof header)) return false;
    for (int i = 0; i < count; ++i) {
        const StripeRecord& stripe = stripes[size_t(blob.reverseStripeTable ? count - 1 - i : i)];
        if (!out.overwrite(blobAt + sizeof header + sizeof stripe * size_t(i), &stripe, sizeof stripe)) return false;
    }
    // The blob must end before a table of 256 stripes would.
    const uint64_t fullTable = sizeof(SolidHeader) + sizeof(StripeRecord) * size_t(package::kMaxStripes);
    if (fault == Fault::StripeTableTruncated && out.size() - blobAt >= fullTable) {
        return out.truncate(blobAt + fullTable - 1);
    }
    return true;
}

}  // namespace

bool fileBlob(const BlobLayout& blob, int level, int threads, Fault fault, Sink& out, bool* applied,
              std::string* error) {
    const Fault recordFault = isRecordFault(fault) ? fault : Fault::None;
    if (!blob.solid) return plainBlob(blob, level, threads, recordFault, out, applied, error);
    return solidBlob(blob, level, threads, isSolidFault(fault) ? fault : Fault::None, recordFault, out, applied, error);
}

}  // namespace pkgwriter
