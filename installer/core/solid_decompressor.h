// Solid blobs: a whole file blob compressed in up to 256 independent zlib
// streams ("stripes"), each covering one contiguous range of the plain blob.
//
// The plain blob is never held whole: a blob of any size is read from the
// package file through one bounded buffer each way. `SolidStream` hands out
// ranges of the plain blob in order; a read that continues where the last
// one ended goes on with the running stripe, so walking a blob front to back
// inflates each stripe once, and a read behind starts its stripe again.
#pragma once

#include <cstdint>
#include <memory>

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

private:
    ErrorChain& validate(ErrorChain& err, int64_t headerEnd);
    ErrorChain& start(ErrorChain& err, int32_t stripe);
    // Inflates the running stripe up to its plain offset `until` (relative
    // to the stripe), handing what lies at or after `from` to the sink (none:
    // the bytes are only checked).
    ErrorChain& advance(ErrorChain& err, int64_t from, int64_t until, ByteSink* sink);
    ErrorChain& stripeError(ErrorChain& err, int32_t stripe, int result);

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
};
