/*
 * Inflates the stripes of a solid blob on helper threads ahead of the walk that loads it, checks
 * them and notes the file records found in them. Each helper takes stripes from a shared queue,
 * fills a Scan per stripe and publishes it under the mutex. The walk asks for records by plain
 * offset and waits for the stripe concerned; its check result and kept points then pass to the
 * SolidStream. Where nothing usable is known, the answer is false and the walk reads the stream
 * itself. Finishing joins the helpers and passes on the rest, after which no more records are
 * handed out.
 */
#include "installer/core/solid_prewalk.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace {

constexpr int64_t kRecordSize = int64_t(sizeof(FileRecord));
// Helpers at most, whatever the machine has.
constexpr unsigned kMostHelpers = 8;
// The record tags end in these three bytes (little-endian); the first
// byte tells which.
constexpr uint8_t kTagTail[3] = {uint8_t(package::kFileRecordTag >> 8), uint8_t(package::kFileRecordTag >> 16),
                                 uint8_t(package::kFileRecordTag >> 24)};
// One search pattern finds both kinds of record only while their tags differ in nothing but the
// lowest byte.
static_assert((package::kFileRecordTag >> 8) == (package::kEndRecordTag >> 8), "the tags share their last bytes");
// Memory the heads of all stripes not yet walked may take: beyond that
// (content made of record heads, or a blob of millions of files) a stripe
// keeps none and the walk reads its records from the stream.
constexpr int64_t kHeadRoom = int64_t(64) << 20;

}  // namespace

// The stream must already be open, since the queue is built from its table. With one stripe or one
// core no helper starts, and record() then answers false to everything.
SolidPrewalk::SolidPrewalk(SolidStream& stream, const PackageFileReader& file) : stream_(stream), file_(file) {
    const int32_t count = stream.stripeCount();
    const unsigned cores = std::thread::hardware_concurrency();
    if (count < 2 || cores < 2) return;
    try {
        // Sized once, before a thread exists: helpers and the walk hold references to elements,
        // which a later resize would move.
        scans_.resize(size_t(count));
        // The first stripe in plain order is left out: the walk begins there and would only wait
        // for it.
        for (int32_t n = 1; n < count; ++n) queue_.push_back(stream.inPlainOrder(n));
    } catch (const std::bad_alloc&) {
        return;  // no helpers: the walk reads everything
    }
    marksLeft_ = int64_t(SolidStream::kMaxKeptMarks);
    headRoom_ = kHeadRoom;
    // One core stays with the walk: 256 stripes on 4 cores give min(255, 3, 8) = 3 helpers.
    const size_t helpers = std::min<size_t>({queue_.size(), size_t(cores - 1), size_t(kMostHelpers)});
    for (size_t i = 0; i < helpers; ++i) {
        try {
            // Held by pointer, so the reference a running helper captured stays valid when the
            // vector grows.
            readers_.push_back(std::make_unique<PackageFileReader>());
            readers_.back()->share(file_);
            PackageFileReader& reader = *readers_.back();
            helpers_.emplace_back([this, &reader] { help(reader); });
        } catch (const std::exception&) {
            // No thread or no memory for it: fewer helpers; with none the
            // walk reads everything.
            break;
        }
    }
}

// Scans under way give up at their next piece. The join must come before the members go, because
// helpers use them and destroying a joinable std::thread ends the program.
SolidPrewalk::~SolidPrewalk() {
    stop_ = true;
    for (std::thread& helper : helpers_) helper.join();
}

void SolidPrewalk::help(PackageFileReader& file) {
    BoundedInflater inflater;
    for (;;) {
        int32_t stripe;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stop_ || nextInQueue_ == queue_.size()) return;
            stripe = queue_[nextInQueue_++];
        }
        Scan found;
        try {
            scan(stripe, file, inflater, found);
        } catch (...) {
            // Out of memory, most likely: nothing known, the walk reads the
            // stripe itself.
            dropHeads(found);
            found = Scan();
        }
        // Set even when the scan learned nothing: scanned() waits for this flag and would
        // otherwise never return.
        found.done = true;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // Published under the lock that scanned() waits with. The helper does not touch this
            // slot again, so the walk may read it afterwards without the lock.
            scans_[size_t(stripe)] = std::move(found);
        }
        scanned_.notify_all();
    }
}

// Gives the room back to the budget all helpers share and zeroes roomTaken, so a second call
// returns nothing twice. Fresh containers are assigned because clear() would keep their memory.
// The first and last bytes stay, so across() still works for this stripe.
void SolidPrewalk::dropHeads(Scan& scan) {
    headRoom_ += scan.roomTaken;
    scan.roomTaken = 0;
    scan.headsComplete = false;
    scan.heads = std::vector<Head>();
    scan.texts = std::string();
}

// Notes whatever looks like a record head in `data`, whose first byte lies at `at` in the stripe.
// File content can match by chance; that does no harm to lookups, as record() asks for exact
// positions.
void SolidPrewalk::noteHeads(const uint8_t* data, size_t size, int64_t at, int64_t limit, Scan& out) {
    if (!out.headsComplete) return;
    const uint8_t* from = data;
    const uint8_t* const last = data + size;  // a head must end by here
    while (last - from >= kRecordSize) {
        // The pattern starts at the tag's second byte, so searching from one byte further on keeps
        // the head from starting before `from`.
        const void* hit = memmem(from + 1, size_t(last - from - 1), kTagTail, sizeof kTagTail);
        if (!hit) return;
        const uint8_t* head = static_cast<const uint8_t*>(hit) - 1;
        from = head + 1;
        // A head cut off here is met whole in the next call, because scan() keeps the tail.
        if (last - head < kRecordSize) return;
        FileRecord record;
        std::memcpy(&record, head, sizeof record);
        if (record.tag != package::kFileRecordTag && record.tag != package::kEndRecordTag) continue;
        const void* aliasEnd = std::memchr(record.alias, 0, sizeof record.alias);
        const void* targetEnd = std::memchr(record.targetAlias, 0, sizeof record.targetAlias);
        // -1 marks a field without a terminating zero; its text is not kept, and record() rebuilds
        // it unterminated.
        const int32_t aliasLength = aliasEnd ? int32_t(static_cast<const char*>(aliasEnd) - record.alias) : -1;
        const int32_t targetLength =
            targetEnd ? int32_t(static_cast<const char*>(targetEnd) - record.targetAlias) : -1;
        // Twice the head: the table grows by doubling.
        const int64_t need = 2 * int64_t(sizeof(Head)) + (aliasLength > 0 ? aliasLength : 0) +
                             (targetLength > 0 ? targetLength : 0);
        // Real records do not overlap, so more heads than this means content that imitates them.
        if (int64_t(out.heads.size()) >= limit) {
            dropHeads(out);
            return;
        }
        // Subtracting first and checking the old value keeps two helpers from claiming the same
        // rest. With 100 left and 300 needed, fetch_sub returns 100, and the 300 is put back.
        if (headRoom_.fetch_sub(need) < need) {
            headRoom_ += need;
            dropHeads(out);
            return;
        }
        out.roomTaken += need;
        Head noted;
        noted.at = at + (head - data);
        noted.contentSize = record.contentSize;
        noted.storedSize = record.storedSize;
        noted.tag = record.tag;
        noted.flags = record.flags;
        std::memcpy(noted.digest, record.digest, sizeof noted.digest);
        noted.aliasLength = aliasLength;
        noted.targetLength = targetLength;
        if (aliasLength >= 0) {
            // Texts are addressed by offset, since the string moves as it grows; the shared head
            // room keeps the offsets well within 32 bits.
            noted.alias = uint32_t(out.texts.size());
            out.texts.append(record.alias, size_t(aliasLength));
        }
        if (targetLength >= 0) {
            noted.target = uint32_t(out.texts.size());
            out.texts.append(record.targetAlias, size_t(targetLength));
        }
        out.heads.push_back(noted);
    }
}

// Ends with `checked` 1 (whole and right), -1 (the stripe itself is bad) or 0 (nothing known). It
// reads only what open() set in the stream, because the walk may be changing the rest meanwhile.
void SolidPrewalk::scan(int32_t stripe, PackageFileReader& file, BoundedInflater& inflater, Scan& out) {
    const StripeRecord& s = stream_.stripe(stripe);
    // As the stream would start it; a helper short of memory leaves the
    // stripe to the walk.
    if (inflater.begin(file, stream_.position() + s.compressedOffset, s.compressedSize, s.uncompressedSize) != Z_OK)
        return;
    const int64_t spacing = stream_.markSpacing(stripe);
    const int64_t limit = s.uncompressedSize / kRecordSize + 1024;
    out.headsComplete = true;
    // The bytes not yet looked at for heads: the tail of the last piece
    // (too short to hold a whole record) and the new piece.
    std::vector<uint8_t> window;
    window.reserve(size_t(kRecordSize) + BoundedInflater::kPiece);
    int64_t windowAt = 0;
    for (;;) {
        if (stop_) {
            // Must come before the reset, which would forget how much room to give back.
            dropHeads(out);
            out = Scan();
            return;
        }
        ErrorChain cause;
        const uint8_t* data = nullptr;
        size_t size = 0;
        const int result = inflater.next(cause, &data, &size);
        if (result == BoundedInflater::kReadFailed) {
            dropHeads(out);
            out = Scan();  // not the stripe's fault: the walk meets it itself
            return;
        }
        if (result != Z_OK && result != Z_STREAM_END) {
            dropHeads(out);
            out = Scan();
            out.checked = -1;
            out.failure = result;
            return;
        }
        if (out.first.size() < size_t(kRecordSize)) {
            out.first.insert(out.first.end(), data, data + std::min(size, size_t(kRecordSize) - out.first.size()));
        }
        // Keeps the last record's length of bytes seen so far. If a record had 100 bytes, 60 held
        // plus a piece of 70 would be trimmed back to 100.
        if (size >= size_t(kRecordSize)) {
            out.last.assign(data + size - size_t(kRecordSize), data + size);
        } else if (size > 0) {
            out.last.insert(out.last.end(), data, data + size);
            if (out.last.size() > size_t(kRecordSize))
                out.last.erase(out.last.begin(), out.last.end() - std::ptrdiff_t(kRecordSize));
        }
        if (size > 0 && out.headsComplete) {
            window.insert(window.end(), data, data + size);
            noteHeads(window.data(), window.size(), windowAt, limit, out);
            // One byte less than a record: a head across two pieces is still found, and none is
            // noted twice. If a record had 100 bytes, a first window of 1000 would keep 99 and the
            // next would start at 901.
            const size_t keep = std::min(window.size(), size_t(kRecordSize - 1));
            windowAt += int64_t(window.size() - keep);
            window.erase(window.begin(), window.end() - std::ptrdiff_t(keep));
        }
        if (result == Z_STREAM_END) {
            if (inflater.produced() != s.uncompressedSize) {
                dropHeads(out);
                out = Scan();
                out.checked = -1;
                out.failure = Z_OK;  // ended short of its stated size
                return;
            }
            out.checked = 1;
            return;
        }
        // A point where the stream would keep one.
        const int64_t lastMark = out.marks.empty() ? 0 : out.marks.back()->produced();
        if (!inflater.ended() && out.marks.size() < SolidStream::kMaxMarks &&
            inflater.produced() - lastMark >= spacing) {
            bool room;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                // Claimed under the lock before the point is made, so all helpers together stay
                // within the stream's limit. A 512 MiB stripe wants a point every 2 MiB, a 100 MiB
                // one every 1 MiB.
                room = marksLeft_ > 0;
                if (room) --marksLeft_;
            }
            if (room) {
                std::unique_ptr<BoundedInflater::Mark> mark(new BoundedInflater::Mark);
                if (inflater.save(*mark) == Z_OK) out.marks.push_back(std::move(mark));
            }
        }
    }
}

// Call it only on the thread that uses the stream, which has no lock, and only once the scan is
// published or the helpers are joined. A scan with `checked` 0 is not passed on, so the stream
// still inflates that stripe itself.
void SolidPrewalk::adopt(int32_t stripe) {
    Scan& found = scans_[size_t(stripe)];
    if (!found.done || found.adopted) return;
    found.adopted = true;
    if (found.checked != 0) stream_.adopt(stripe, found.checked, found.failure, found.marks);
    found.marks.clear();
}

// Blocks until the n-th stripe in plain order is scanned. Null means the walk must read it: the
// first stripe, one past the end, or one that failed or was not read. Needs helpers to have been
// started.
SolidPrewalk::Scan* SolidPrewalk::scanned(int32_t n) {
    if (n < 1 || n >= stream_.stripeCount()) return nullptr;
    const int32_t stripe = stream_.inPlainOrder(n);
    Scan& found = scans_[size_t(stripe)];
    {
        std::unique_lock<std::mutex> lock(mutex_);
        scanned_.wait(lock, [&] { return found.done; });
    }
    adopt(stripe);
    return found.checked == 1 ? &found : nullptr;
}

// Puts together a record that runs over a stripe's end. If a record had 100 bytes and began 30
// before the end, 30 would come from this stripe's last bytes and 70 from the next one's first. On
// false, `out` may be partly written.
bool SolidPrewalk::across(int64_t at, int32_t n, FileRecord* out) {
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    int64_t covered = 0;
    for (; covered < kRecordSize; ++n) {
        const Scan* found = scanned(n);
        if (!found) return false;
        const StripeRecord& s = stream_.stripe(stream_.inPlainOrder(n));
        const int64_t relative = at + covered - s.uncompressedOffset;
        const int64_t length = std::min(kRecordSize - covered, s.uncompressedSize - relative);
        if (relative == 0 && length <= int64_t(found->first.size())) {
            std::memcpy(bytes + covered, found->first.data(), size_t(length));
        } else {
            // Up to the stripe's end: from its last bytes.
            const int64_t lastAt = s.uncompressedSize - int64_t(found->last.size());
            if (relative + length != s.uncompressedSize || relative < lastAt) return false;
            std::memcpy(bytes + covered, found->last.data() + (relative - lastAt), size_t(length));
        }
        covered += length;
    }
    ++handedOver_;
    return true;
}

// Offsets should be asked for in ascending order: the heads of stripes already passed are dropped,
// so going back yields false.
bool SolidPrewalk::record(int64_t at, FileRecord* out) {
    if (helpers_.empty()) return false;
    int32_t n = 1;
    for (; n < stream_.stripeCount(); ++n) {
        const StripeRecord& s = stream_.stripe(stream_.inPlainOrder(n));
        if (at >= s.uncompressedOffset && at - s.uncompressedOffset < s.uncompressedSize) break;
    }
    if (n >= stream_.stripeCount()) return false;
    const StripeRecord& s = stream_.stripe(stream_.inPlainOrder(n));
    const int64_t relative = at - s.uncompressedOffset;
    if (s.uncompressedSize - relative < kRecordSize) return across(at, n, out);
    // The walk has passed the stripes before: their heads make room.
    for (; walkedBelow_ < n; ++walkedBelow_) {
        Scan* passed = scanned(walkedBelow_);
        if (passed) dropHeads(*passed);
    }
    const Scan* found = scanned(n);
    if (!found || !found->headsComplete) return false;
    // Scanning runs forward, so the heads are already sorted by position.
    const auto it = std::lower_bound(found->heads.begin(), found->heads.end(), relative,
                                     [](const Head& head, int64_t value) { return head.at < value; });
    if (it == found->heads.end() || it->at != relative) return false;
    // The record as the walk would read it: what it looks at is the same.
    std::memset(out, 0, sizeof *out);
    out->tag = it->tag;
    out->contentSize = it->contentSize;
    out->storedSize = it->storedSize;
    out->flags = it->flags;
    std::memcpy(out->digest, it->digest, sizeof out->digest);
    if (it->aliasLength >= 0) {
        // The zeroed record supplies the terminator; bytes that followed it in the blob are not
        // restored.
        std::memcpy(out->alias, found->texts.data() + it->alias, size_t(it->aliasLength));
    } else {
        // Filled to the end without a zero, so the walk finds the field unterminated, as it is in
        // the blob.
        std::memset(out->alias, 'x', sizeof out->alias);
    }
    if (it->targetLength >= 0) {
        std::memcpy(out->targetAlias, found->texts.data() + it->target, size_t(it->targetLength));
    } else {
        std::memset(out->targetAlias, 'x', sizeof out->targetAlias);
    }
    ++handedOver_;
    return true;
}

void SolidPrewalk::finish() {
    // Joined without setting stop_, so every queued stripe is scanned to its end first. Only then
    // can adopt() read the scans without the lock.
    for (std::thread& helper : helpers_) helper.join();
    helpers_.clear();
    for (int32_t k = 0; k < int32_t(scans_.size()); ++k) adopt(k);
    scans_.clear();
}
