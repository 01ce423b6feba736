#include "installer/core/package_read_ahead.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>

#include "platform/heap_reuse.h"

namespace {
// Slots held ahead at most, whatever their size: entries that read nothing
// cost a slot each too.
constexpr size_t kMostSlots = size_t(1) << 14;
// Slots held ahead at least, whatever the budget: a file larger than the
// budget is still read while the run writes the one before it.
constexpr size_t kFewestSlots = 4;
// A run that caught up with the thread waits until the thread is this many
// entries (or a quarter of the budget) ahead, not for the next file alone.
constexpr size_t kHandOverEntries = 64;
}  // namespace

PackageReadAhead::PackageReadAhead(std::vector<Item> order, Read read, int64_t budget, int64_t largest)
    : order_(std::move(order)), read_(std::move(read)), budget_(budget), largest_(largest) {
    if (order_.empty()) return;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread: every read is the run's own.
    }
}

PackageReadAhead::~PackageReadAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PackageReadAhead::dropBefore(size_t position) {
    while (base_ < position && !slots_.empty()) {
        std::vector<uint8_t>& bytes = slots_.front().bytes;
        const int64_t room = int64_t(bytes.capacity());
        ahead_ -= room;
        --held_;
        // The buffer serves a later read: freeing it here, on the run's
        // thread, memory the other thread took, costs more than the read
        // (and waits for the other thread's heap while it reads).
        if (room > 0 && spareRoom_ + room <= budget_) {
            spareRoom_ += room;
            spare_.push_back(std::move(bytes));
        }
        slots_.pop_front();
        ++base_;
    }
    if (slots_.empty() && base_ < position) base_ = position;
}

void PackageReadAhead::dropTakenBefore(size_t position) {
    while (takenBase_ < position && !taken_.empty()) {
        std::vector<uint8_t>& bytes = taken_.front().bytes;
        const int64_t room = int64_t(bytes.capacity());
        freedRoom_ += room;
        ++freedEntries_;
        // Kept for the thread's later reads, as many as the spares may
        // hold (a budget's worth: never more than the reads it held).
        if (room > 0 && freedBuffersRoom_ + room <= budget_) {
            freedBuffersRoom_ += room;
            freedBuffers_.push_back(std::move(bytes));
        }
        taken_.pop_front();
        ++takenBase_;
    }
}

bool PackageReadAhead::freedEnough() const {
    if (!threadWaits_.load(std::memory_order_acquire)) return false;
    return freedEntries_ >= wakeAfterEntries_.load(std::memory_order_relaxed) ||
           freedRoom_ >= wakeAfterRoom_.load(std::memory_order_relaxed);
}

void PackageReadAhead::setWakeMarks() {
    const Item& item = order_[waitAt_];
    if (item.capacity > largest_) {
        // Only the run's move past the entry lets the thread go, and that
        // move leaves the run's batch, which syncs anyway.
        wakeAfterEntries_.store(SIZE_MAX, std::memory_order_relaxed);
        wakeAfterRoom_.store(INT64_MAX, std::memory_order_relaxed);
        return;
    }
    // Fewer than a few entries held lets it go whatever their size; else
    // half the budget free, with room for the read it waits to make.
    wakeAfterEntries_.store(held_ >= kFewestSlots ? held_ - kFewestSlots + 1 : 0, std::memory_order_relaxed);
    wakeAfterRoom_.store(std::max<int64_t>({0, ahead_ - budget_ / 2, ahead_ + item.capacity - budget_}),
                         std::memory_order_relaxed);
}

bool PackageReadAhead::sync() {
    ahead_ -= freedRoom_;
    held_ -= freedEntries_;
    freedRoom_ = 0;
    freedEntries_ = 0;
    for (std::vector<uint8_t>& bytes : freedBuffers_) {
        const int64_t room = int64_t(bytes.capacity());
        if (spareRoom_ + room > budget_) break;
        spareRoom_ += room;
        spare_.push_back(std::move(bytes));
    }
    freedBuffers_.clear();
    freedBuffersRoom_ = 0;
    position_ = at_;
    if (taken_.empty()) {
        dropBefore(at_);
        takenBase_ = base_;
    }
    // Everything handed over is the run's from here on: it serves those
    // entries without the lock. (Taken whole once its batch is done, so
    // the thread waits for no copying.)
    if (taken_.empty() && !slots_.empty()) {
        base_ += slots_.size();
        taken_.swap(slots_);
    }
    if (!threadWaits_.load(std::memory_order_relaxed)) return false;
    if (threadMayGo()) {
        threadWaits_.store(false, std::memory_order_relaxed);  // from now on the thread is on its way
        return true;
    }
    setWakeMarks();
    return false;
}

void PackageReadAhead::moveTo(size_t position) {
    if (position < at_) return;
    at_ = position;
    dropTakenBefore(position);
    // Within its batch the run needs the lock only when what it freed may
    // let a waiting thread go; waking the thread costs the run more than a
    // file's write, so that is once half the budget is free, not per file.
    if (inTaken(position) && !freedEnough()) return;
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++runLocks_;
        wake = sync();
    }
    if (wake) changed_.notify_all();
}

bool PackageReadAhead::hasRoomFor(const Item& item) const {
    if (item.capacity > largest_) return false;
    return held_ < kFewestSlots || (held_ < kMostSlots && ahead_ + item.capacity <= budget_);
}

bool PackageReadAhead::threadMayGo() const {
    if (stop_ || next() != waitAt_) return true;
    // A file the run reads itself: the thread waits until the run is past
    // it. Otherwise it goes on once half the budget is free and there is
    // room for the read it waits to make (a file of more than half the
    // budget would else wake it to find no room, over and over).
    return hasRoomFor(order_[waitAt_]) &&
           (held_ < kFewestSlots || (ahead_ <= budget_ / 2 && held_ <= kMostSlots / 2));
}

bool PackageReadAhead::runMayGo() const {
    // The thread stopped, done, or waiting (for room, or for the run to
    // pass a file it reads itself): nothing more comes without the run.
    if (stop_ || finished_ || threadWaits_.load(std::memory_order_relaxed)) return true;
    return next() > position_ && (next() - position_ >= kHandOverEntries || ahead_ >= budget_ / 4);
}

bool PackageReadAhead::take(const void* blob, int32_t index, const uint8_t** data, size_t* size) {
    if (!thread_.joinable() || at_ >= order_.size()) return false;
    const Item& item = order_[at_];
    if (item.blob != blob || item.index != index || !item.blob || item.capacity > largest_) return false;
    if (!inTaken(at_)) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++runLocks_;
        bool wake = sync();
        if (!inTaken(at_) && next() <= at_) {
            // The thread is at this entry (reading it, or about to: nothing
            // lies ahead of the run, so no budget holds it back).
            if (wake) changed_.notify_all();
            wake = false;
            waiting_ = true;
            changed_.wait(lock, [&] { return runMayGo(); });
            waiting_ = false;
            wake = sync();
        }
        lock.unlock();
        if (wake) changed_.notify_all();
        if (!inTaken(at_)) return false;
    }
    Slot& slot = taken_[at_ - takenBase_];
    if (slot.state != State::Ready) return false;
    *data = slot.bytes.data();
    *size = slot.bytes.size();
    return true;
}

bool PackageReadAhead::current(Item* item) const {
    // The run's own position, which only the run's thread changes and only
    // it asks for here: no lock to take, and none to wait for while the
    // thread hands over a read.
    if (at_ >= order_.size()) return false;
    *item = order_[at_];
    return true;
}

bool PackageReadAhead::idle() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return threadWaits_.load(std::memory_order_relaxed) || finished_ || !thread_.joinable();
}

int64_t PackageReadAhead::roomWaits() const { return roomWaits_.load(std::memory_order_relaxed); }

int64_t PackageReadAhead::roomSleeps() const { return roomSleeps_.load(std::memory_order_relaxed); }

int64_t PackageReadAhead::runWakes() const { return runWakes_.load(std::memory_order_relaxed); }

int64_t PackageReadAhead::runLocks() const { return runLocks_.load(std::memory_order_relaxed); }

bool PackageReadAhead::runWaits() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}

int64_t PackageReadAhead::readsAhead() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

void PackageReadAhead::run() {
    // The thread's reads land in buffers of its own heap, up to the budget
    // and one more read: made present at once, that heap does not grow a
    // page (and a trap) at a time while the run waits for the reads. No
    // more than the reads it will make: a package of a few small files (or
    // of files too large to read ahead) does not pay megabytes for them.
    int64_t reads = 0;
    for (const Item& item : order_) {
        if (item.blob && item.capacity <= largest_) reads += item.capacity;
        if (reads >= budget_ + std::min(largest_, budget_)) break;
    }
    platform::keepFreedMemoryForReuse(std::size_t(std::min(reads, budget_ + std::min(largest_, budget_))));
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_ && next() < order_.size()) {
        const size_t at = next();
        const Item& item = order_[at];
        if (!hasRoomFor(item)) {
            waitAt_ = at;
            setWakeMarks();
            threadWaits_.store(true, std::memory_order_release);
            ++roomWaits_;
            // A run waiting for a batch takes what there is.
            if (waiting_) {
                wakeRun();
                lock.unlock();
                changed_.notify_all();
                lock.lock();
            }
            while (!threadMayGo()) {
                ++roomSleeps_;
                changed_.wait(lock);
            }
            threadWaits_.store(false, std::memory_order_relaxed);
            continue;
        }
        if (!item.blob) {
            slots_.emplace_back();
            ++held_;
            continue;
        }

        Slot slot;
        if (!spare_.empty()) {
            slot.bytes = std::move(spare_.back());
            spare_.pop_back();
            spareRoom_ -= int64_t(slot.bytes.capacity());
            slot.bytes.clear();
        }
        lock.unlock();
        bool ok = false;
        try {
            slot.bytes.reserve(size_t(item.capacity));
            ok = read_(item, slot.bytes);
        } catch (...) {
            ok = false;
        }
        if (ok) {
            slot.state = State::Ready;
        } else {
            slot.state = State::Failed;
            slot.bytes = std::vector<uint8_t>();
        }
        lock.lock();
        ++reads_;
        // The run may have moved past this entry meanwhile.
        if (next() == at) {
            ahead_ += int64_t(slot.bytes.capacity());
            ++held_;
            slots_.push_back(std::move(slot));
        }
        // The run is woken once the lock is given up: woken under it, it
        // would only wait for the lock (a turn more on a busy machine).
        if (waiting_ && runMayGo()) {
            wakeRun();
            lock.unlock();
            changed_.notify_all();
            lock.lock();
        }
    }
    finished_ = true;
    if (waiting_) {
        wakeRun();
        lock.unlock();
        changed_.notify_all();
    }
}

void PackageReadAhead::wakeRun() { ++runWakes_; }
