// The install run's read-ahead of the package's files (package_read_ahead.h):
// which records the run will read, in its order, and the thread that reads
// them through the manager's own streamed read.
#include <new>
#include <thread>
#include <utility>

#include "installer/core/decompress_manager.h"

void DecompressManager::readAhead(const std::vector<const char*>& aliases) try {
    stopReadAhead();
    std::vector<PackageReadAhead::Item> order(aliases.size());
    bool any = false;
    for (size_t i = 0; i < aliases.size(); ++i) {
        if (!aliases[i]) continue;
        ErrorChain ignored;
        int32_t index = -1;
        int64_t capacity = 0;
        // A record that cannot be read is the run's to report.
        if (FileRecordBlob* blob = findRecord(ignored, aliases[i], &index, &capacity)) {
            order[i] = PackageReadAhead::Item{blob, index, capacity,
                                              blob->records[index].aliasView() == aliases[i]};
            any = true;
        }
    }
    if (!any) return;
    // A few pipes' worth ahead keeps the writes busy and both threads
    // handing over often (package_read_ahead.h); a larger file is streamed
    // by the run through its bounded buffer, never held whole. (64 KiB did
    // as well beside busy loops and cost a fifth more time without them.)
    constexpr int64_t kBudget = int64_t(256) << 10;
    constexpr int64_t kLargest = int64_t(1) << 20;
    readAhead_ = std::make_unique<PackageReadAhead>(
        std::move(order),
        [this](const PackageReadAhead::Item& item, std::vector<uint8_t>& out) {
            struct Append : ByteSink {
                std::vector<uint8_t>& out;
                explicit Append(std::vector<uint8_t>& bytes) : out(bytes) {}
                ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
                    ErrorChain::release(err);
                    // A failed sink ends the read the way the reader expects.
                    try {
                        out.insert(out.end(), data, data + size);
                    } catch (const std::bad_alloc&) {
                        return newError(err, "DecompressManager::readAhead", -5, "Out of memory reading ahead");
                    }
                    return err;
                }
            } sink(out);
            FileRecordBlob& blob = item.blob == &blob1_ ? blob1_ : blob2_;
            ErrorChain err;
            return !readRecord(err, blob, item.index, item.capacity, sink);
        },
        kBudget, kLargest);
    readAheadOwner_.store(std::this_thread::get_id(), std::memory_order_release);
} catch (const std::bad_alloc&) {
    // Without memory for the plan the run reads every file itself.
    readAhead_.reset();
}

PackageReadAhead* DecompressManager::ownReadAhead() const {
    return readAheadOwner_.load(std::memory_order_acquire) == std::this_thread::get_id() ? readAhead_.get() : nullptr;
}

void DecompressManager::readAheadAt(size_t position) {
    if (PackageReadAhead* ahead = ownReadAhead()) ahead->moveTo(position);
}

void DecompressManager::stopReadAhead() {
    if (!readAhead_) return;
    readAheadOwner_.store(std::thread::id(), std::memory_order_release);
    readAhead_.reset();
}
