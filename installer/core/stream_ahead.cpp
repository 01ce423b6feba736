#include "installer/core/stream_ahead.h"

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

// The hand-over between the reading thread (`put`, `finish`) and the run
// (`take`, `giveBack`, `stop`).
class Handover : public ByteSink {
public:
    Handover(size_t chunk, size_t most) : chunk_(chunk), most_(most < chunk ? chunk : most) { spare_.reserve(2); }

    // The reading thread: fills a chunk, hands it over when full. Out of
    // memory, the read ends with that error, as a failed read would.
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        ErrorChain::release(err);
        try {
            while (size > 0) {
                if (filling_.capacity() < chunk_) filling_.reserve(chunk_);
                const size_t piece = std::min(size, chunk_ - filling_.size());
                filling_.insert(filling_.end(), data, data + piece);
                data += piece;
                size -= piece;
                if (filling_.size() == chunk_ && !handOver()) {
                    return newError(err, "streamAhead", -1, "The writes ended the read");
                }
            }
        } catch (const std::bad_alloc&) {
            return newError(err, "streamAhead", -5, "Out of memory reading ahead");
        }
        return err;
    }

    // The reading thread, at the end of its read: the last chunk and the
    // read's outcome.
    void finish(ErrorChain&& outcome) {
        try {
            if (!filling_.empty()) (void)handOver();
        } catch (const std::bad_alloc&) {
            if (!outcome) newError(outcome, "streamAhead", -5, "Out of memory reading ahead");
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        outcome_ = std::move(outcome);
        done_ = true;
        changed_.notify_all();
    }

    // The run: the next chunk (false when the read has ended and all was
    // taken).
    bool take(std::vector<uint8_t>* chunk) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !full_.empty() || done_; });
        if (full_.empty()) return false;
        *chunk = std::move(full_.front());
        full_.pop_front();
        held_ -= chunk->size();
        changed_.notify_all();
        return true;
    }
    // The run: a written chunk's buffer, for the reading thread to fill again.
    void giveBack(std::vector<uint8_t>&& chunk) {
        chunk.clear();
        const std::lock_guard<std::mutex> lock(mutex_);
        // (Room for both spares is reserved at the start: no allocation here.)
        if (spare_.size() < spare_.capacity()) spare_.push_back(std::move(chunk));
    }
    // The run: the writes failed; the reading thread stops at its next chunk.
    void stop() {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    ErrorChain& outcome() { return outcome_; }

private:
    bool handOver() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || held_ + filling_.size() <= most_; });
        if (stopped_) return false;
        held_ += filling_.size();
        full_.push_back(std::move(filling_));
        filling_ = std::vector<uint8_t>();
        if (!spare_.empty()) {
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        }
        changed_.notify_all();
        return true;
    }

    const size_t chunk_;
    const size_t most_;
    std::vector<uint8_t> filling_;  // the reading thread's own

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<uint8_t>> full_;
    std::vector<std::vector<uint8_t>> spare_;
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
    std::vector<uint8_t> piece;
    bool refused = false;
    while (handover.take(&piece)) {
        if (sink.put(err, piece.data(), piece.size())) {
            refused = true;
            handover.stop();
            break;
        }
        handover.giveBack(std::move(piece));
        piece = std::vector<uint8_t>();
    }
    reader.join();
    if (!refused) err = std::move(handover.outcome());
    return err;
}
