// Solid blobs: a whole file blob compressed in up to 256 independent zlib
// streams ("stripes"), each covering one contiguous range of the plain blob.
//
// The plain blob is never held whole: a blob of any size is read from the
// package file through one bounded buffer each way. `SolidStream` hands out
// ranges of the plain blob; a read that continues where the last one ended
// goes on with the running stripe, so walking a blob front to back inflates
// each stripe once. The install run walks it back to front, one file at a
// time: as a stripe is inflated forward, the inflater's state is kept at
// points about every 1/256 of the stripe (at least 1 MiB apart), and a read
// behind goes on from the nearest point before it and keeps what follows,
// up to the next point, in a window that serves the reads after it. The
// points stay for every stripe while there are no more than 257 of them in
// all (beyond that those of other stripes give way to the running one's),
// so that the walk that loads the blob leaves them for the install run: a
// blob of up to 257 MiB is then inflated about twice in all, once to load
// it and once to read it in any order; a larger one about three times. The
// memory stays bounded: at most 257 points of about 40 KiB and one window
// of 1/256 of a stripe (a stripe holds at most 4 GiB).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/error.h"
#include "installer/core/package_format.h"
#include "installer/core/package_stream.h"

// True when the blob's first bytes (`size` of them) hold a solid header of a
// known version and format with a stripe count of 1 to 256.
bool isSolidBlob(const uint8_t* head, int64_t size);

// Set by every isSolidBlob call; nothing reads it. It names the solid
// capability in the program image.
extern const char* volatile solidCapabilityMarker;

class SolidStream {
public:
    SolidStream();
    ~SolidStream();
    SolidStream(const SolidStream&) = delete;
    SolidStream& operator=(const SolidStream&) = delete;

    // Reads the header and stripe table at `position` of the file (the blob
    // is `size` bytes there) and checks the table against itself and the
    // blob, before anything is inflated. The stream must stay open while
    // this object reads.
    ErrorChain& open(ErrorChain& err, PackageFileReader& file, int64_t position, int64_t size);
    int64_t plainSize() const { return plainSize_; }

    // Hands plain bytes [offset, offset + size) to the sink. A stripe that
    // inflates to other than its stated size fails the read.
    ErrorChain& read(ErrorChain& err, int64_t offset, int64_t size, ByteSink& sink);
    // Inflates, in table order, every stripe that was not yet inflated
    // whole, and reports the first in table order that failed (in an
    // earlier read too): a broken stripe is found when the blob is loaded,
    // whatever the records in front of it said.
    ErrorChain& verifyRemaining(ErrorChain& err);
    // Plain bytes inflated by this stream so far, whatever they served: the
    // work the order of reads cost.
    int64_t inflated() const { return inflated_; }

    // For the stripes checked on helper threads while the blob loads
    // (solid_prewalk.h): the table as checked by open, the n-th stripe in
    // plain order, where a stripe keeps its points, and how many points
    // all stripes keep at most.
    static constexpr size_t kMaxMarks = 257;
    static constexpr size_t kMaxKeptMarks = 257;
    int32_t stripeCount() const { return stripeCount_; }
    const StripeRecord& stripe(int32_t k) const { return table_[k]; }
    int32_t inPlainOrder(int32_t n) const { return byPlain_[n]; }
    int64_t markSpacing(int32_t stripe) const;
    // The file position of the blob.
    int64_t position() const { return position_; }
    // Takes what a stripe inflated whole elsewhere showed, unless this
    // stream has inflated it whole itself: `checked` 1 (right) or -1
    // (failed with zlib's `failure`), and its points, as many as the
    // limit for all stripes leaves room for (taken out of `marks`).
    void adopt(int32_t stripe, int8_t checked, int failure,
               std::vector<std::unique_ptr<BoundedInflater::Mark>>& marks);

private:
    ErrorChain& validate(ErrorChain& err, int64_t headerEnd);
    ErrorChain& start(ErrorChain& err, int32_t stripe);
    // Inflates the running stripe up to its plain offset `until` (relative
    // to the stripe), handing what lies at or after `from` to the sink (none:
    // the bytes are only checked). `exact`: no byte past `until` is inflated
    // (the window, whose reads go back, would not use them).
    ErrorChain& advance(ErrorChain& err, int64_t from, int64_t until, ByteSink* sink, bool exact = false);
    ErrorChain& stripeError(ErrorChain& err, int32_t stripe, int result);
    // Goes on with `stripe` from its last kept point at or before `relative`
    // (its start when there is none).
    ErrorChain& resume(ErrorChain& err, int32_t stripe, int64_t relative);
    // Keeps the running stripe's state when it has passed the next point.
    void markIfDue();
    void dropMarks();
    // Inflates the running stripe from where it is into the window, as far
    // as the window holds, the next kept point or `readEnd` (relative to
    // the stripe, the end of the read it is filled for) needs.
    ErrorChain& fillWindow(ErrorChain& err, int64_t readEnd);

    PackageFileReader* file_ = nullptr;
    int64_t position_ = 0;
    int64_t size_ = 0;
    int64_t plainSize_ = 0;
    int32_t stripeCount_ = 0;
    StripeRecord table_[package::kMaxStripes]{};
    // Stripe indexes in order of their plain offsets.
    int32_t byPlain_[package::kMaxStripes]{};
    // 1: inflated whole and right; -1: failed (failure_ holds why).
    int8_t checked_[package::kMaxStripes]{};
    int failure_[package::kMaxStripes]{};

    BoundedInflater inflater_;
    int32_t current_ = -1;  // the running stripe (table index), -1 none
    // Plain bytes of the running stripe handed out or passed over; the
    // inflater may hold more than that of its last piece.
    int64_t at_ = 0;
    const uint8_t* pending_ = nullptr;  // the rest of the inflater's last piece
    size_t pendingSize_ = 0;
    bool finished_ = false;  // the running stripe's stream ended
    int64_t inflated_ = 0;

    // Kept points of each stripe (by table index), in order of their plain
    // offsets, markSpacing(stripe) plain bytes apart or a piece more; the
    // walk that loads the blob leaves them for the reads that follow.
    std::vector<std::unique_ptr<BoundedInflater::Mark>> marks_[package::kMaxStripes];
    size_t keptMarks_ = 0;  // of all stripes
    // Plain bytes [windowStart_, windowStart_ + windowLength_) of the stripe
    // `windowStripe_` (-1: none), as inflated last.
    std::unique_ptr<uint8_t[]> window_;
    int64_t windowRoom_ = 0;
    int32_t windowStripe_ = -1;
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;
};
