#include "installer/core/inflate_in_parts.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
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
// A worker's output between two sums of its check value.
constexpr size_t kCheckedPiece = size_t(128) << 10;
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
        const size_t left = kMostPartOutput - part.produced;
        if (left == 0) return;  // more than a part of content
        // The check value is summed over each piece as it is made: while it
        // is still in the processor's cache, not from memory afterwards.
        const size_t room = std::min(left, kCheckedPiece);
        size_t got = 0;
        const int result = inflate.run(part.output.get() + part.produced, room, &got);
        part.produced += got;
        if (result == Z_STREAM_END) {
            part.proven = part.last && inflate.endedWithInput();
            break;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) return;
        // Nothing more to be done: all of the input taken, or stuck.
        if (result == Z_BUF_ERROR && got == 0) {
            part.proven = !part.last && inflate.betweenBlocks();
            break;
        }
    }
    part.check = inflate.check();
}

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

// The threads that cut and inflate parts. A worker with nothing to do cuts
// the next part into a free slot (one worker at a time: the parts are cut
// in order) and inflates it; the caller takes the parts in order and
// gives each slot back once it wrote the part's output. The caller's
// thread only writes: on a busy machine it is the one that must not wait.
class PartPipeline {
public:
    // `parts[0]` is cut already and inflated by the caller.
    PartPipeline(Part* parts, size_t count, Cutter& cutter, int most)
        : parts_(parts), count_(count), cutter_(cutter), cut_(1), cutEnded_(parts[0].last) {
        for (int started = 0; started < most; ++started) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // the threads there do it
            }
        }
    }
    ~PartPipeline() { stop(); }
    PartPipeline(const PartPipeline&) = delete;
    PartPipeline& operator=(const PartPipeline&) = delete;

    int count() const { return int(threads_.size()); }
    // The next part in order once it is inflated; null when no more parts
    // were cut, `*endedAt` then where the cutting stopped.
    Part* next(int64_t* endedAt) {
        std::unique_lock<std::mutex> lock(mutex_);
        Part* const part = &parts_[taken_ % count_];
        forCaller_.wait(lock, [&] { return (taken_ < cut_ && part->done) || (cutEnded_ && taken_ == cut_); });
        if (taken_ == cut_) {
            *endedAt = endedAt_;
            return nullptr;
        }
        return part;
    }
    // The part `next` gave is written: its slot can be cut into.
    void release() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++taken_;
        }
        forWorkers_.notify_one();
    }
    // No part is cut any more; those being cut or inflated are finished.
    void stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        forWorkers_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

private:
    void work() {
        for (;;) {
            Part* part = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                forWorkers_.wait(lock, [&] { return stopping_ || cutEnded_ || (!cutting_ && cut_ - taken_ < count_); });
                if (stopping_ || cutEnded_) return;
                cutting_ = true;
                part = &parts_[cut_ % count_];
                part->done = false;
            }
            // Only this thread cuts now.
            const bool made = cutter_.cut(*part);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                cutting_ = false;
                if (made) ++cut_;
                if (!made || part->last) {
                    cutEnded_ = true;
                    endedAt_ = cutter_.at();
                }
            }
            forWorkers_.notify_one();
            if (!made) {
                forCaller_.notify_one();
                return;
            }
            inflatePart(*part);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                part->done = true;
            }
            forCaller_.notify_one();
        }
    }

    Part* const parts_;
    const size_t count_;
    Cutter& cutter_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable forWorkers_;  // a slot freed, or the cutting free
    std::condition_variable forCaller_;   // a part inflated, or the cutting ended
    size_t cut_;                           // parts cut so far
    size_t taken_ = 0;                     // parts the caller gave back
    bool cutting_ = false;
    bool cutEnded_;
    int64_t endedAt_ = 0;  // where the cutting stopped
    bool stopping_ = false;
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
    WatchedSink watched(sink);
    int result = Z_OK;
    streamAhead(
        err,
        [&](ErrorChain& e, ByteSink& ahead) -> ErrorChain& {
            result = serial.inflateAll(e, ahead);
            return e;
        },
        watched, kStreamAheadChunk, kStreamAheadMost);
    return watched.refused() ? BoundedInflater::kSinkFailed : result;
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
    // Parts inflated ahead of the writes: a few for each worker.
    const size_t partCount = size_t(workers) + 3;
    std::unique_ptr<Part[]> parts(new (std::nothrow) Part[partCount]);
    if (!parts || !parts[0].made()) return whole();
    Cutter cutter(file, position, compressedSize - kTrailer);
    if (!cutter.made()) return whole();
    // A stream without a restart point in its first part's size is read
    // whole before any thread is started or more memory taken.
    if (!cutter.cut(parts[0])) return whole();
    for (size_t k = 1; k < partCount; ++k) {
        if (!parts[k].made()) return whole();
    }
    std::unique_ptr<History> history(new (std::nothrow) History);
    if (!history) return whole();
    PartPipeline pipeline(parts.get(), partCount, cutter, workers);
    report->workers = pipeline.count();
    if (pipeline.count() == 0) return whole();
    // The first part meanwhile on this thread.
    inflatePart(parts[0]);
    parts[0].done = true;

    int64_t handed = 0;
    uint32_t check = 1;
    int64_t serialFrom = -1;
    for (;;) {
        Part* const part = pipeline.next(&serialFrom);
        if (!part) break;  // cut up to a point with no restart mark after it
        if (!part->proven || int64_t(part->produced) > limit - handed) {
            serialFrom = part->start;
            break;
        }
        if (part->produced > 0 && sink.put(err, part->output.get(), part->produced)) {
            return BoundedInflater::kSinkFailed;
        }
        check = uint32_t(adler32_combine(check, part->check, z_off_t(part->produced)));
        handed += int64_t(part->produced);
        history->add(part->output.get(), part->produced);
        ++report->partsHandedOver;
        if (part->last) {
            pipeline.stop();
            uint8_t trailer[kTrailer];
            if (file.read(err, position + compressedSize - kTrailer, trailer, kTrailer)) {
                return BoundedInflater::kReadFailed;
            }
            const uint32_t stated = uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 |
                                    uint32_t(trailer[2]) << 8 | trailer[3];
            return stated == check ? Z_STREAM_END : Z_DATA_ERROR;
        }
        pipeline.release();
    }
    // One thread goes on from the last proven boundary, with the output's
    // history and check value so far.
    pipeline.stop();
    report->serialFrom = serialFrom;
    if (serial.resumeAt(file, position, compressedSize, limit, serialFrom, handed, history->data(), history->size(),
                        check) != Z_OK) {
        return Z_MEM_ERROR;
    }
    return inflateAhead(err, serial, sink);
}
