#include "installer/core/stream_ahead.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A chunk's memory and the bytes it holds.
struct Chunk {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

// The hand-over between the reading thread (`put`, `room`, `finish`) and
// the run (`take`, `giveBack`, `stop`).
class Handover : public ByteSink {
public:
    // Room for every chunk there can be (those handed over, the one being
    // written and the one being filled) as a spare: a written chunk is
    // always kept for the next fill, never freed and made again.
    Handover(size_t chunk, size_t most) : chunk_(chunk > 0 ? chunk : 1), most_(most < chunk_ ? chunk_ : most) {
        spare_.reserve(most_ / chunk_ + 2);
    }

    // The reading thread: the rest of the chunk being filled, for an
    // inflater to write its output into (null when no memory is left for
    // a chunk: `put` then reports it).
    uint8_t* room(size_t* size) override {
        *size = 0;
        if (!filling_.bytes && !newChunk()) return nullptr;
        *size = chunk_ - filling_.size;
        return filling_.bytes.get() + filling_.size;
    }

    // The reading thread: fills a chunk, hands it over when full. Out of
    // memory, the read ends with that error, as a failed read would.
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        ErrorChain::release(err);
        try {
            return putPieces(err, data, size);
        } catch (const std::bad_alloc&) {
            return newError(err, "streamAhead", -5, "Out of memory reading ahead");
        }
    }

    // The reading thread, at the end of its read: the last chunk and the
    // read's outcome.
    void finish(ErrorChain&& outcome) {
        try {
            if (filling_.size > 0) (void)handOver();
        } catch (const std::bad_alloc&) {
            if (!outcome) newError(outcome, "streamAhead", -5, "Out of memory reading ahead");
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        outcome_ = std::move(outcome);
        done_ = true;
        filled_.notify_one();
    }

    // The run: the next chunk (false when the read has ended and all was
    // taken).
    bool take(Chunk* chunk) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Woken by its own clock while the reading thread has no backlog
        // (handOver says why), by the reading thread when it has one.
        while (full_.empty() && !done_) {
            waiting_ = true;
            filled_.wait_for(lock, kLookAgain);
            waiting_ = false;
        }
        if (full_.empty()) return false;
        *chunk = std::move(full_.front());
        full_.pop_front();
        held_ -= chunk->size;
        if (readerWaits_) emptied_.notify_one();
        return true;
    }
    // The run: a written chunk's memory, for the reading thread to fill again.
    void giveBack(Chunk&& chunk) {
        chunk.size = 0;
        const std::lock_guard<std::mutex> lock(mutex_);
        // (Room for the spares is reserved at the start: no allocation here.)
        if (spare_.size() < spare_.capacity()) spare_.push_back(std::move(chunk));
    }
    // The run: the writes failed; the reading thread stops at its next chunk.
    void stop() {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        emptied_.notify_one();
    }
    ErrorChain& outcome() { return outcome_; }

private:
    ErrorChain& putPieces(ErrorChain& err, const uint8_t* data, size_t size) {
        while (size > 0) {
            if (!filling_.bytes && !newChunk()) {
                return newError(err, "streamAhead", -5, "Out of memory reading ahead");
            }
            uint8_t* const at = filling_.bytes.get() + filling_.size;
            const size_t piece = std::min(size, chunk_ - filling_.size);
            // What was made in `room` is in place already.
            if (data != at) std::memcpy(at, data, piece);
            filling_.size += piece;
            data += piece;
            size -= piece;
            if (filling_.size == chunk_ && !handOver()) {
                return newError(err, "streamAhead", -1, "The writes ended the read");
            }
        }
        return err;
    }

    // The chunk to fill: a spare one, or new memory.
    bool newChunk() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                filling_ = std::move(spare_.back());
                spare_.pop_back();
                return true;
            }
        }
        filling_.bytes.reset(new (std::nothrow) uint8_t[chunk_]);
        filling_.size = 0;
        return filling_.bytes != nullptr;
    }

    bool handOver() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopped_ && held_ + filling_.size > most_) {
            readerWaits_ = true;
            emptied_.wait(lock);
            readerWaits_ = false;
        }
        if (stopped_) return false;
        held_ += filling_.size;
        full_.push_back(std::move(filling_));
        filling_ = Chunk();
        // The run is not woken for each chunk: on a busy machine the
        // system runs a thread it wakes on the waker's processor, so that
        // a wake per chunk made the two threads take turns on one
        // processor. The run looks again by its own clock, and is woken
        // only when half the bound waits.
        if (waiting_ && held_ >= most_ / 2) filled_.notify_one();
        return true;
    }

    const size_t chunk_;
    const size_t most_;
    Chunk filling_;  // the reading thread's own

    // How often a waiting run looks for chunks by itself.
    static constexpr std::chrono::microseconds kLookAgain{1000};

    std::mutex mutex_;
    std::condition_variable filled_;   // the run waits for chunks
    std::condition_variable emptied_;  // the reading thread waits for room
    bool waiting_ = false;             // the run waits
    bool readerWaits_ = false;
    std::deque<Chunk> full_;
    std::vector<Chunk> spare_;
    size_t held_ = 0;  // bytes in full_
    bool done_ = false;
    bool stopped_ = false;
    ErrorChain outcome_;
};

}  // namespace

ErrorChain& streamAhead(ErrorChain& err, const StreamProducer& produce, ByteSink& sink, size_t chunk, size_t most) {
    ErrorChain::release(err);
    std::unique_ptr<Handover> made;
    std::thread reader;
    try {
        made.reset(new Handover(chunk, most));
        reader = std::thread([&] {
            ErrorChain outcome;
            produce(outcome, *made);
            made->finish(std::move(outcome));
        });
    } catch (const std::exception&) {
        // No memory or no thread for it: the read feeds the sink itself.
        return produce(err, sink);
    }
    Handover& handover = *made;
    Chunk piece;
    bool refused = false;
    while (handover.take(&piece)) {
        if (sink.put(err, piece.bytes.get(), piece.size)) {
            refused = true;
            handover.stop();
            break;
        }
        handover.giveBack(std::move(piece));
        piece = Chunk();
    }
    reader.join();
    if (!refused) err = std::move(handover.outcome());
    return err;
}
