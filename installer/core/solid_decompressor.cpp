#include "installer/core/solid_decompressor.h"

#include <algorithm>
#include <cstring>
#include <new>

const char* volatile solidCapabilityMarker = nullptr;

namespace {

// The names the errors of solid blobs have always carried: logs and
// callers know them.
constexpr const char* kEngineOrigin = "StripedSolidDecompressor::stripedDecompressData";
constexpr const char* kZlibOrigin = "ZlibSolidDecompressor::decompressData";

// The deflate format cannot expand a stream by more than this factor (a
// 258-byte match coded in two bits), so a stripe that claims more output
// than this from its compressed size can never decompress to that size.
constexpr int64_t kMaxDeflateRatio = 1032;

// Kept points of a stripe: at least this far apart (SolidStream::kMaxMarks
// of a stripe, kMaxKeptMarks of all stripes at most).
constexpr int64_t kMinMarkSpacing = int64_t(1) << 20;

bool rangesOverlap(int64_t a, int64_t b, int64_t c, int64_t d) {
    return (a >= c && a < d) || (b > c && b <= d) || (c >= a && c < b) || (d > a && d <= b);
}

// offset + size, held within the int64 range.
int64_t rangeEnd(int64_t offset, int64_t size) {
    int64_t end;
    if (__builtin_add_overflow(offset, size, &end)) return size > 0 ? INT64_MAX : INT64_MIN;
    return end;
}

const char* zlibErrorText(int result) {
    switch (result) {
        case Z_BUF_ERROR: return "output buffer is not big enough";
        case Z_MEM_ERROR: return "insufficient memory";
        case Z_DATA_ERROR: return "corrupted compressed data";
        default: return "unknown error";
    }
}

}  // namespace

bool isSolidBlob(const uint8_t* head, int64_t size) {
    solidCapabilityMarker = "SupportsSolid64bitSizeZlib";
    if (!head || size < int64_t(sizeof(SolidHeader))) return false;
    SolidHeader header;
    std::memcpy(&header, head, sizeof header);
    return std::memcmp(header.magic, package::kSolidMagic, sizeof header.magic) == 0 &&
           header.version == package::kSolidVersion && header.formatTag == package::kSolidFormatTag &&
           header.stripeCount >= 1 && header.stripeCount <= package::kMaxStripes;
}

SolidStream::SolidStream() = default;
SolidStream::~SolidStream() = default;

ErrorChain& SolidStream::open(ErrorChain& err, PackageFileReader& file, int64_t position, int64_t size) {
    ErrorChain::release(err);
    file_ = &file;
    position_ = position;
    size_ = size;
    current_ = -1;
    dropMarks();
    windowStripe_ = -1;
    stripeCount_ = 0;
    plainSize_ = 0;
    if (size < int64_t(sizeof(SolidHeader))) {
        return newError(err, kZlibOrigin, -11, "Could not read the zlib compression header!");
    }
    SolidHeader header;
    if (file.read(err, position, &header, int64_t(sizeof header))) return err;
    if (header.formatTag != package::kSolidFormatTag || header.stripeCount < 1 ||
        header.stripeCount > package::kMaxStripes) {
        return newError(err, kZlibOrigin, -21, "Invalid zlib compression header!");
    }
    const int64_t tableBytes = int64_t(sizeof(StripeRecord)) * header.stripeCount;
    if (size - int64_t(sizeof(SolidHeader)) < tableBytes) {
        return newError(err, kZlibOrigin, -11, "Could not read the thread number info!");
    }
    if (file.read(err, position + int64_t(sizeof header), table_, tableBytes)) return err;
    stripeCount_ = header.stripeCount;
    std::fill(std::begin(checked_), std::end(checked_), int8_t(0));
    if (validate(err, int64_t(sizeof(SolidHeader)) + tableBytes)) {
        stripeCount_ = 0;
        return err;
    }
    for (int32_t i = 0; i < stripeCount_; ++i) byPlain_[i] = i;
    std::sort(byPlain_, byPlain_ + stripeCount_, [this](int32_t a, int32_t b) {
        return table_[a].uncompressedOffset < table_[b].uncompressedOffset;
    });
    return err;
}

ErrorChain& SolidStream::validate(ErrorChain& err, int64_t headerEnd) {
    const StripeRecord* stripes = table_;
    const int32_t stripeCount = stripeCount_;
    for (int32_t i = 0; i < stripeCount; ++i) {
        const StripeRecord& s = stripes[i];
        if (s.compressedOffset < headerEnd) {
            return newError(err, kEngineOrigin, -22,
                            "Compressed offset is less than total header size (corrupted header - %d)", i);
        }
        if (s.uncompressedOffset < 0) {
            return newError(err, kEngineOrigin, -23, "Uncompressed offset is negative (corrupted header - %d)", i);
        }
        // Each stripe is one 32-bit zlib stream, and its ranges must not wrap.
        if (s.uncompressedSize < 0 || s.uncompressedSize > int64_t(UINT32_MAX) || s.compressedSize < 0 ||
            s.compressedSize > int64_t(UINT32_MAX) || s.uncompressedOffset > INT64_MAX - s.uncompressedSize ||
            s.compressedOffset > INT64_MAX - s.compressedSize ||
            s.uncompressedSize > s.compressedSize * kMaxDeflateRatio) {
            return newError(err, kEngineOrigin, -30,
                            "Invalid stripe sizes (corrupted header - %d, size: %lld, compressed: %lld)", i,
                            (long long)s.uncompressedSize, (long long)s.compressedSize);
        }
        for (int32_t j = i + 1; j < stripeCount; ++j) {
            // The later stripe's sizes are not validated yet: saturate.
            const StripeRecord& t = stripes[j];
            if (rangesOverlap(s.compressedOffset, s.compressedOffset + s.compressedSize, t.compressedOffset,
                              rangeEnd(t.compressedOffset, t.compressedSize)) ||
                rangesOverlap(s.uncompressedOffset, s.uncompressedOffset + s.uncompressedSize, t.uncompressedOffset,
                              rangeEnd(t.uncompressedOffset, t.uncompressedSize))) {
                return newError(err, kEngineOrigin, -24, "Overlapping offset/size ranges (corrupted header - %d %d)",
                                i, j);
            }
        }
    }

    int64_t total = 0;
    int64_t accounted = 0;
    for (int32_t i = 0; i < stripeCount; ++i) {
        const StripeRecord& s = stripes[i];
        if (s.uncompressedOffset + s.uncompressedSize > total) total = s.uncompressedOffset + s.uncompressedSize;
        accounted += s.uncompressedSize;  // at most 256 x 4 GiB: cannot overflow
    }
    // Without overlaps, equal sums mean the stripes tile the plain blob.
    if (accounted != total) {
        return newError(err, kEngineOrigin, -25,
                        "Accounted size (%lld) differs from uncompressed size (%lld) as reporterd (corrupted header)",
                        (long long)accounted, (long long)total);
    }

    // A stripe whose stream runs past the blob can never be read: refuse it
    // before anything is inflated. The seek offset shown is relative to
    // where the previous stripe in table order ended.
    for (int32_t k = 0; k < stripeCount; ++k) {
        const StripeRecord& s = stripes[k];
        const int64_t expected = k == 0 ? headerEnd : stripes[k - 1].compressedOffset + stripes[k - 1].compressedSize;
        if (s.compressedOffset > size_) {
            return newError(err, kEngineOrigin, -27,
                            "Decompressor (chunk %d): Seeking compressed offset failed (Error: %d) : (off: %lld)", k,
                            -12, (long long)(s.compressedOffset - expected));
        }
        const int64_t available = size_ - s.compressedOffset;
        if (s.compressedSize > available) {
            return newError(err, kEngineOrigin, -28,
                            "Decompressor (chunk %d): Reading compressed data failed (Error: %d) : (off: %lld, size: "
                            "%lld, read: %lld)",
                            k, -11, (long long)s.compressedOffset, (long long)s.compressedSize, (long long)available);
        }
    }
    plainSize_ = total;
    return err;
}

ErrorChain& SolidStream::stripeError(ErrorChain& err, int32_t stripe, int result) {
    return newError(err, kEngineOrigin, -29,
                    "Decompressor (chunk %d) : Uncompressing data failed (size: %lld B; err: %d, msg: %s)", stripe,
                    (long long)table_[stripe].compressedSize, result, zlibErrorText(result));
}

ErrorChain& SolidStream::start(ErrorChain& err, int32_t stripe) {
    current_ = -1;
    if (checked_[stripe] < 0) return stripeError(err, stripe, failure_[stripe]);
    const StripeRecord& s = table_[stripe];
    const int result = inflater_.begin(*file_, position_ + s.compressedOffset, s.compressedSize, s.uncompressedSize);
    if (result != Z_OK) {
        checked_[stripe] = -1;
        failure_[stripe] = result;
        return stripeError(err, stripe, result);
    }
    current_ = stripe;
    at_ = 0;
    pending_ = nullptr;
    pendingSize_ = 0;
    finished_ = false;
    return err;
}

ErrorChain& SolidStream::advance(ErrorChain& err, int64_t from, int64_t until, ByteSink* sink, bool exact) {
    const int32_t stripe = current_;
    const int64_t whole = table_[stripe].uncompressedSize;
    const auto fail = [&](int result) -> ErrorChain& {
        checked_[stripe] = -1;
        failure_[stripe] = result;
        current_ = -1;
        return stripeError(err, stripe, result);
    };
    // Reading up to the stripe's end also checks that its stream ends there.
    while (at_ < until || (until == whole && !finished_)) {
        if (pendingSize_ == 0) {
            if (finished_) return fail(Z_OK);  // ended short of its stated size
            ErrorChain cause;
            const size_t want = exact && until - at_ < int64_t(BoundedInflater::kPiece) ? size_t(until - at_)
                                                                                        : BoundedInflater::kPiece;
            const int result = inflater_.next(cause, &pending_, &pendingSize_, want);
            inflated_ += int64_t(pendingSize_);
            if (result == BoundedInflater::kReadFailed) {
                current_ = -1;
                return wrapError(err, cause, kEngineOrigin, -28,
                                 "Decompressor (chunk %d): Reading compressed data failed", stripe);
            }
            if (result == Z_STREAM_END) {
                finished_ = true;
                if (inflater_.produced() != whole) return fail(Z_OK);
                checked_[stripe] = 1;
            } else if (result != Z_OK) {
                return fail(result);
            } else if (sink) {
                markIfDue();
            }
            continue;
        }
        const int64_t take = int64_t(pendingSize_) < until - at_ ? int64_t(pendingSize_) : until - at_;
        if (take == 0) break;  // cannot happen: the inflater yields no more than the stripe's size
        if (sink && at_ + take > from) {
            const int64_t skip = from > at_ ? from - at_ : 0;
            if (sink->put(err, pending_ + skip, size_t(take - skip))) {
                current_ = -1;  // the stripe stays good; only this read ends
                return err;
            }
        }
        at_ += take;
        pending_ += take;
        pendingSize_ -= size_t(take);
    }
    return err;
}

int64_t SolidStream::markSpacing(int32_t stripe) const {
    const int64_t share = (table_[stripe].uncompressedSize + int64_t(kMaxMarks) - 2) / int64_t(kMaxMarks - 1);
    return share > kMinMarkSpacing ? share : kMinMarkSpacing;
}

void SolidStream::adopt(int32_t stripe, int8_t checked, int failure,
                        std::vector<std::unique_ptr<BoundedInflater::Mark>>& marks) {
    if (stripe < 0 || stripe >= stripeCount_ || checked_[stripe] != 0) return;
    checked_[stripe] = checked;
    failure_[stripe] = failure;
    auto& kept = marks_[size_t(stripe)];
    if (!kept.empty() || checked < 0) return;
    try {
        for (auto& mark : marks) {
            if (keptMarks_ >= kMaxKeptMarks || kept.size() >= kMaxMarks) break;
            kept.push_back(std::move(mark));
            ++keptMarks_;
        }
    } catch (const std::bad_alloc&) {
        // A point not kept only costs time later.
    }
}

void SolidStream::dropMarks() {
    for (auto& kept : marks_) kept.clear();
    keptMarks_ = 0;
}

void SolidStream::markIfDue() {
    if (current_ < 0 || inflater_.ended()) return;
    auto& marks = marks_[size_t(current_)];
    if (marks.size() >= kMaxMarks) return;
    const int64_t last = marks.empty() ? 0 : marks.back()->produced();
    if (inflater_.produced() - last < markSpacing(current_)) return;
    if (keptMarks_ >= kMaxKeptMarks) {
        // The points of another stripe make room: that stripe costs a walk
        // from its start again when it is read behind.
        int32_t other = 0;
        while (other < stripeCount_ && (other == current_ || marks_[size_t(other)].empty())) ++other;
        if (other == stripeCount_) return;
        keptMarks_ -= marks_[size_t(other)].size();
        marks_[size_t(other)].clear();
    }
    // A point that cannot be kept (no memory) only costs time later.
    std::unique_ptr<BoundedInflater::Mark> mark(new (std::nothrow) BoundedInflater::Mark);
    if (!mark || inflater_.save(*mark) != Z_OK) return;
    try {
        marks.push_back(std::move(mark));
        ++keptMarks_;
    } catch (const std::bad_alloc&) {
    }
}

ErrorChain& SolidStream::resume(ErrorChain& err, int32_t stripe, int64_t relative) {
    const auto& marks = marks_[size_t(stripe)];
    if (checked_[stripe] < 0) return start(err, stripe);
    const auto after = std::upper_bound(
        marks.begin(), marks.end(), relative,
        [](int64_t at, const std::unique_ptr<BoundedInflater::Mark>& mark) { return at < mark->produced(); });
    if (after == marks.begin()) return start(err, stripe);
    const BoundedInflater::Mark& mark = **(after - 1);
    if (inflater_.restore(*file_, mark) != Z_OK) return start(err, stripe);
    current_ = stripe;
    at_ = mark.produced();
    pending_ = nullptr;
    pendingSize_ = 0;
    finished_ = false;
    return err;
}

ErrorChain& SolidStream::fillWindow(ErrorChain& err, int64_t readEnd) {
    windowStripe_ = -1;
    const int64_t room = markSpacing(current_) + int64_t(BoundedInflater::kPiece);
    if (windowRoom_ < room) {
        window_.reset();
        windowRoom_ = 0;
        window_.reset(new (std::nothrow) uint8_t[size_t(room)]);
        if (!window_) return err;  // no window: the reads stream from the stripe
        windowRoom_ = room;
    }
    struct Into : ByteSink {
        uint8_t* out;
        int64_t length = 0;
        explicit Into(uint8_t* window) : out(window) {}
        ErrorChain& put(ErrorChain& e, const uint8_t* data, size_t size) override {
            std::memcpy(out + length, data, size);
            length += int64_t(size);
            return e;
        }
    } into(window_.get());
    const int32_t stripe = current_;
    const int64_t from = at_;
    const int64_t left = table_[stripe].uncompressedSize - from;
    int64_t until = from + (left < windowRoom_ ? left : windowRoom_);
    // No further than the next point, where the window that served the
    // reads after it began, or the end of the read it is filled for, when
    // that lies beyond the point: the reads before this one lie in front.
    const auto& marks = marks_[size_t(stripe)];
    const auto next = std::upper_bound(
        marks.begin(), marks.end(), from,
        [](int64_t at, const std::unique_ptr<BoundedInflater::Mark>& mark) { return at < mark->produced(); });
    if (next != marks.end()) {
        const int64_t enough = (*next)->produced() > readEnd ? (*next)->produced() : readEnd;
        if (enough < until) until = enough;
    }
    if (advance(err, from, until, &into, true)) return err;
    windowStripe_ = stripe;
    windowStart_ = from;
    windowLength_ = until - from;
    return err;
}

ErrorChain& SolidStream::read(ErrorChain& err, int64_t offset, int64_t size, ByteSink& sink) {
    ErrorChain::release(err);
    if (offset < 0 || size < 0 || offset > plainSize_ || size > plainSize_ - offset) {
        return newError(err, kEngineOrigin, -4, "The range at %lld of %lld bytes is not in the solid blob (%lld)",
                        (long long)offset, (long long)size, (long long)plainSize_);
    }
    while (size > 0) {
        int32_t stripe = -1;
        const auto holds = [&](int32_t i) {
            return table_[i].uncompressedOffset <= offset &&
                   offset - table_[i].uncompressedOffset < table_[i].uncompressedSize;
        };
        if (current_ >= 0 && holds(current_)) {
            stripe = current_;
        } else {
            for (int32_t k = 0; k < stripeCount_ && stripe < 0; ++k) {
                if (holds(byPlain_[k])) stripe = byPlain_[k];
            }
        }
        if (stripe < 0) return newError(err, kEngineOrigin, -4, "No stripe holds offset %lld", (long long)offset);
        const int64_t relative = offset - table_[stripe].uncompressedOffset;
        if (windowStripe_ == stripe && relative >= windowStart_ && relative - windowStart_ < windowLength_) {
            const int64_t held = windowStart_ + windowLength_ - relative;
            // Handed out in pieces no larger than the inflater's.
            int64_t take = size < held ? size : held;
            if (take > int64_t(BoundedInflater::kPiece)) take = int64_t(BoundedInflater::kPiece);
            if (sink.put(err, window_.get() + (relative - windowStart_), size_t(take))) return err;
            offset += take;
            size -= take;
            continue;
        }
        const bool behind = current_ == stripe && at_ > relative;
        // A kept point between where the stripe runs and the read is a
        // shorter way there (points a helper kept of a stripe this stream
        // has barely begun).
        const bool pointAhead = current_ == stripe && !behind && [&] {
            const auto& marks = marks_[size_t(stripe)];
            const auto after = std::upper_bound(
                marks.begin(), marks.end(), relative,
                [](int64_t at, const std::unique_ptr<BoundedInflater::Mark>& mark) { return at < mark->produced(); });
            return after != marks.begin() && (*(after - 1))->produced() > at_;
        }();
        if (current_ != stripe || behind || pointAhead) {
            if (resume(err, stripe, relative)) return err;
            // Going back, or over to another stripe (at its last file when
            // the reads go back to front): what follows the point is kept
            // for the reads before this one, which are likely to come next.
            // A read from the stripe's start has none before it in the
            // stripe (it is the rest of a read begun in the stripe before).
            if (relative > 0 && fillWindow(err, relative + size)) return err;
            continue;
        }
        const int64_t left = table_[stripe].uncompressedSize - relative;
        const int64_t until = relative + (size < left ? size : left);
        if (advance(err, relative, until, &sink)) return err;
        offset += until - relative;
        size -= until - relative;
    }
    return err;
}

ErrorChain& SolidStream::verifyRemaining(ErrorChain& err) {
    ErrorChain::release(err);
    for (int32_t k = 0; k < stripeCount_; ++k) {
        if (checked_[k] != 0) continue;
        ErrorChain failure;
        if (start(failure, k)) continue;
        if (advance(failure, 0, table_[k].uncompressedSize, nullptr) && checked_[k] == 0) {
            // Not the stripe's own fault: the package could not be read.
            err = std::move(failure);
            return err;
        }
    }
    for (int32_t k = 0; k < stripeCount_; ++k) {
        if (checked_[k] < 0) return stripeError(err, k, failure_[k]);
    }
    return err;
}
