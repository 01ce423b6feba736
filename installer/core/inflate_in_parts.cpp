#include "installer/core/inflate_in_parts.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "installer/core/stream_ahead.h"
#include "installer/core/stream_inflate.h"

namespace {

// A part's output at most: the writer's parts hold 4 MiB of content, a
// part that makes more is inflated by one thread instead.
constexpr size_t kMostPartOutput = (size_t(4) << 20) + (size_t(64) << 10);
// A part's compressed bytes at most: 4 MiB of content that does not
// compress is 4 MiB of stored blocks and their headers.
constexpr size_t kMostPartInput = (size_t(4) << 20) + (size_t(256) << 10);
// The compressed bytes are read and searched this much at a time, straight
// into a part's memory (the package reader's buffer is this size).
constexpr size_t kReadPiece = PackageFileReader::kBufferSize;
constexpr size_t kHistory = size_t(32) << 10;  // the format's window
constexpr int64_t kHeader = 2;                 // a zlib header without dictionary
constexpr int64_t kTrailer = 4;
constexpr uint8_t kRestartMark[4] = {0x00, 0x00, 0xFF, 0xFF};

// One part of the stream: its compressed bytes and what they inflated to.
struct Part {
    std::unique_ptr<uint8_t[]> input;
    std::unique_ptr<uint8_t[]> output;
    int64_t start = 0;  // its first byte's offset in the stream
    size_t size = 0;    // of its compressed bytes
    bool last = false;  // it ends where the trailer begins
    // Set by its worker.
    size_t produced = 0;
    uint32_t check = 1;  // Adler-32 of its output alone
    bool proven = false; // inflated without error and ended as its place requires
    bool done = false;
    StreamInflate inflate;

    bool made() {
        if (!input) input.reset(new (std::nothrow) uint8_t[kMostPartInput]);
        if (!output) output.reset(new (std::nothrow) uint8_t[kMostPartOutput]);
        return input && output;
    }
};

// Inflates a part from an empty history. A part that is not the last must
// stop between two blocks at its last byte; the last must end its last
// block there.
void inflatePart(Part& part) {
    part.produced = 0;
    part.proven = false;
    StreamInflate& inflate = part.inflate;
    if (inflate.resumeAt(nullptr, 0, 1, false) != Z_OK) return;
    inflate.setInput(part.input.get(), part.size);
    for (;;) {
        const size_t room = kMostPartOutput - part.produced;
        if (room == 0) return;  // more than a part of content
        size_t got = 0;
        const int result = inflate.run(part.output.get() + part.produced, room, &got);
        part.produced += got;
        if (result == Z_STREAM_END) {
            part.proven = part.last && inflate.endedWithInput();
            break;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) return;
        if (result == Z_BUF_ERROR && got == 0 && inflate.inputLeft() == 0) {
            part.proven = !part.last && inflate.betweenBlocks();
            break;
        }
    }
    part.check = inflate.check();
}

// The threads that inflate parts, each taking the next part queued.
class PartWorkers {
public:
    explicit PartWorkers(int most) {
        for (int started = 0; started < most; ++started) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // the threads there do it
            }
        }
    }
    ~PartWorkers() { stop(); }
    PartWorkers(const PartWorkers&) = delete;
    PartWorkers& operator=(const PartWorkers&) = delete;

    int count() const { return int(threads_.size()); }
    // (Room for every part is reserved at the start: no allocation here.)
    void submit(Part* part) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            part->done = false;
            queue_.push_back(part);
        }
        queued_.notify_one();
    }
    void wait(const Part* part) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return part->done; });
    }
    // The parts queued are dropped, those being inflated finished.
    void stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        queued_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

private:
    void work() {
        for (;;) {
            Part* part = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                part = queue_.front();
                queue_.pop_front();
            }
            inflatePart(*part);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                part->done = true;
            }
            finished_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Part*> queue_;
    bool stopping_ = false;
};

// The offset just past the first restart mark that starts at `from` or
// later and ends by `to` (0: none). The mark's first 0xFF is looked for
// with memchr: in compressed data it is one byte in 256.
size_t findMark(const uint8_t* data, size_t from, size_t to) {
    while (from + sizeof kRestartMark <= to) {
        const void* found = std::memchr(data + from + 2, 0xFF, to - from - 2);
        if (!found) return 0;
        const size_t at = size_t(static_cast<const uint8_t*>(found) - data);
        if (at + 2 > to) return 0;
        if (data[at + 1] == 0xFF && data[at - 1] == 0x00 && data[at - 2] == 0x00) return at + 2;
        from = at - 1;  // a mark starting there has its first 0xFF after this one
    }
    return 0;
}

// Where the stream lies and how far it was cut. The compressed bytes are
// read straight into the parts' memory; what a read brought past a part's
// end is kept for the next part.
class Cutter {
public:
    Cutter(PackageFileReader& file, int64_t position, int64_t deflateEnd)
        : file_(file), position_(position), deflateEnd_(deflateEnd), carry_(new (std::nothrow) uint8_t[kReadPiece]) {}
    bool made() const { return carry_ != nullptr; }
    int64_t at() const { return at_; }

    // Reads the next part's bytes into `part`, up to the first restart
    // mark after `at`; the rest of the stream when no mark is in it and it
    // fits a part. False when there is no part to cut: no mark within a
    // part's size, or the read failed (one thread reads it again and
    // reports it where reading the stream whole would).
    bool cut(Part& part) {
        const int64_t left = deflateEnd_ - at_;
        const size_t most = left < int64_t(kMostPartInput) ? size_t(left) : kMostPartInput;
        uint8_t* const in = part.input.get();
        size_t have = std::min(carried_, most);
        std::memcpy(in, carry_.get(), have);
        carried_ = 0;
        size_t searched = 0;
        for (;;) {
            // A mark may straddle two reads.
            for (size_t from = searched >= 3 ? searched - 3 : 0, end; (end = findMark(in, from, have)) != 0;
                 from = end - 3) {
                // A mark at the trailer is no restart: the last block follows a restart point.
                if (int64_t(end) < left) {
                    carried_ = have - end;
                    std::memcpy(carry_.get(), in + end, carried_);
                    return take(part, end, false);
                }
            }
            searched = have;
            if (have == most) break;
            const size_t piece = std::min(kReadPiece, most - have);
            ErrorChain ignored;
            if (file_.read(ignored, position_ + at_ + int64_t(have), in + have, int64_t(piece))) return false;
            have += piece;
        }
        if (int64_t(have) == left && have > 0) return take(part, have, true);
        return false;
    }

private:
    bool take(Part& part, size_t size, bool last) {
        part.start = at_;
        part.size = size;
        part.last = last;
        at_ += int64_t(size);
        return true;
    }

    PackageFileReader& file_;
    const int64_t position_;    // of the stream in the file
    const int64_t deflateEnd_;  // offset of the trailer in the stream
    int64_t at_ = kHeader;
    // Bytes read past the last part's end: the next part's first.
    std::unique_ptr<uint8_t[]> carry_;
    size_t carried_ = 0;
};

// The output's last kHistory bytes, for one thread to go on from.
class History {
public:
    void add(const uint8_t* data, size_t size) {
        if (size >= kHistory) {
            std::memcpy(bytes_, data + size - kHistory, kHistory);
            size_ = kHistory;
            return;
        }
        const size_t keep = std::min(size_, kHistory - size);
        std::memmove(bytes_, bytes_ + size_ - keep, keep);
        std::memcpy(bytes_ + keep, data, size);
        size_ = keep + size;
    }
    const uint8_t* data() const { return bytes_; }
    size_t size() const { return size_; }

private:
    uint8_t bytes_[kHistory];
    size_t size_ = 0;
};

// What one thread inflates (`serial` as begun or resumed), on a thread of
// its own while the caller's sink takes its output, as a large file always
// was: the result inflateAll gives, kSinkFailed when the sink refused.
int inflateAhead(ErrorChain& err, BoundedInflater& serial, ByteSink& sink) {
    struct Watched : ByteSink {
        ByteSink& inner;
        bool refused = false;
        explicit Watched(ByteSink& to) : inner(to) {}
        ErrorChain& put(ErrorChain& e, const uint8_t* data, size_t size) override {
            if (inner.put(e, data, size)) refused = true;
            return e;
        }
        uint8_t* room(size_t* size) override { return inner.room(size); }
    } watched(sink);
    int result = Z_OK;
    streamAhead(
        err,
        [&](ErrorChain& e, ByteSink& ahead) -> ErrorChain& {
            result = serial.inflateAll(e, ahead);
            return e;
        },
        watched, kStreamAheadChunk, kStreamAheadMost);
    return watched.refused ? BoundedInflater::kSinkFailed : result;
}

bool plainZlibHeader(const uint8_t head[2]) {
    // Deflate, a window the format allows, no preset dictionary, and the
    // header's own check.
    return (head[0] & 0x0F) == 8 && (head[0] >> 4) <= 7 && (head[1] & 0x20) == 0 &&
           ((unsigned(head[0]) << 8) | head[1]) % 31 == 0;
}

}  // namespace

int inflateInParts(ErrorChain& err, PackageFileReader& file, BoundedInflater& serial, int64_t position,
                   int64_t compressedSize, int64_t limit, ByteSink& sink, int workers,
                   InflateInPartsReport* report) {
    InflateInPartsReport unused;
    if (!report) report = &unused;
    *report = InflateInPartsReport();
    // Whatever cannot go in parts is read whole, as it always was.
    const auto whole = [&] {
        report->serialFrom = 0;
        return inflateAhead(err, serial, sink);
    };
    uint8_t head[2];
    ErrorChain ignored;
    if (compressedSize < kHeader + kTrailer + 1 || file.read(ignored, position, head, kHeader) ||
        !plainZlibHeader(head)) {
        return whole();
    }
    if (workers <= 0) workers = int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    // The parts being inflated and the one being handed over.
    const size_t partCount = size_t(workers) + 1;
    std::unique_ptr<Part[]> parts(new (std::nothrow) Part[partCount]);
    if (!parts) return whole();
    for (size_t k = 0; k < partCount; ++k) {
        if (!parts[k].made()) return whole();
    }
    Cutter cutter(file, position, compressedSize - kTrailer);
    if (!cutter.made()) return whole();
    // A stream without a restart point in its first part's size is read
    // whole before any thread is started.
    if (!cutter.cut(parts[0])) return whole();
    std::unique_ptr<History> history(new (std::nothrow) History);
    if (!history) return whole();
    PartWorkers threads(workers);
    report->workers = threads.count();
    if (threads.count() == 0) return whole();

    threads.submit(&parts[0]);
    size_t oldest = 0;
    size_t inFlight = 1;
    bool cutting = !parts[0].last;
    int64_t handed = 0;
    uint32_t check = 1;
    int64_t serialFrom = -1;
    for (;;) {
        while (cutting && inFlight < partCount) {
            Part& next = parts[(oldest + inFlight) % partCount];
            if (!cutter.cut(next)) {
                cutting = false;
                break;
            }
            threads.submit(&next);
            ++inFlight;
            if (next.last) cutting = false;
        }
        if (inFlight == 0) {
            // Cut up to a point with no restart mark after it.
            serialFrom = cutter.at();
            break;
        }
        Part& part = parts[oldest];
        threads.wait(&part);
        if (!part.proven || int64_t(part.produced) > limit - handed) {
            serialFrom = part.start;
            break;
        }
        if (part.produced > 0 && sink.put(err, part.output.get(), part.produced)) {
            return BoundedInflater::kSinkFailed;
        }
        check = uint32_t(adler32_combine(check, part.check, z_off_t(part.produced)));
        handed += int64_t(part.produced);
        history->add(part.output.get(), part.produced);
        ++report->partsHandedOver;
        if (part.last) {
            uint8_t trailer[kTrailer];
            if (file.read(err, position + compressedSize - kTrailer, trailer, kTrailer)) {
                return BoundedInflater::kReadFailed;
            }
            const uint32_t stated = uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 |
                                    uint32_t(trailer[2]) << 8 | trailer[3];
            return stated == check ? Z_STREAM_END : Z_DATA_ERROR;
        }
        oldest = (oldest + 1) % partCount;
        --inFlight;
    }
    // One thread goes on from the last proven boundary, with the output's
    // history and check value so far.
    threads.stop();
    report->serialFrom = serialFrom;
    if (serial.resumeAt(file, position, compressedSize, limit, serialFrom, handed, history->data(), history->size(),
                        check) != Z_OK) {
        return Z_MEM_ERROR;
    }
    return inflateAhead(err, serial, sink);
}
