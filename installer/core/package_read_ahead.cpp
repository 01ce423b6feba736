#include "installer/core/package_read_ahead.h"

#include <algorithm>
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
        // The buffer serves a later read: freeing it here, on the run's
        // thread, memory the other thread took, costs more than the read.
        if (room > 0 && spareRoom_ + room <= budget_ / 4) {
            spareRoom_ += room;
            spare_.push_back(std::move(bytes));
        }
        slots_.pop_front();
        ++base_;
    }
    if (slots_.empty() && base_ < position) base_ = position;
}

void PackageReadAhead::moveTo(size_t position) {
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (position < position_) return;
        position_ = position;
        dropBefore(position);
        // Waking the thread costs the run more than a file's write: it is
        // woken once half the budget is free, not for every file.
        if (threadWaits_ && threadMayGo()) {
            threadWaits_ = false;  // from now on the thread is on its way
            wake = true;
        }
    }
    if (wake) changed_.notify_all();
}

bool PackageReadAhead::hasRoomFor(const Item& item) const {
    if (item.capacity > largest_) return false;
    return slots_.size() < kFewestSlots || (slots_.size() < kMostSlots && ahead_ + item.capacity <= budget_);
}

bool PackageReadAhead::threadMayGo() const {
    if (stop_ || next() != waitAt_) return true;
    // A file the run reads itself: the thread waits until the run is past
    // it. Otherwise it goes on once half the budget is free and there is
    // room for the read it waits to make (a file of more than half the
    // budget would else wake it to find no room, over and over).
    return hasRoomFor(order_[waitAt_]) &&
           (slots_.size() < kFewestSlots || (ahead_ <= budget_ / 2 && slots_.size() <= kMostSlots / 2));
}

bool PackageReadAhead::runMayGo() const {
    // The thread stopped, done, or waiting (for room, or for the run to
    // pass a file it reads itself): nothing more comes without the run.
    if (stop_ || finished_ || threadWaits_) return true;
    return next() > position_ && (next() - position_ >= kHandOverEntries || ahead_ >= budget_ / 4);
}

bool PackageReadAhead::take(const void* blob, int32_t index, const uint8_t** data, size_t* size) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable() || position_ >= order_.size()) return false;
    const Item& item = order_[position_];
    if (item.blob != blob || item.index != index || !item.blob || item.capacity > largest_) return false;
    if (next() <= position_) {
        // The thread is at this entry (reading it, or about to: nothing
        // lies ahead of the run, so no budget holds it back).
        waiting_ = true;
        changed_.wait(lock, [&] { return runMayGo(); });
        waiting_ = false;
        if (next() <= position_) return false;
    }
    Slot& slot = slots_[position_ - base_];
    if (slot.state != State::Ready) return false;
    *data = slot.bytes.data();
    *size = slot.bytes.size();
    return true;
}

bool PackageReadAhead::current(Item* item) const {
    // The run's own position, which only the run's thread changes (moveTo,
    // under the lock, for the thread's sake) and only it asks for here: no
    // lock to take, and none to wait for while the thread hands over a read.
    if (position_ >= order_.size()) return false;
    *item = order_[position_];
    return true;
}

bool PackageReadAhead::idle() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return threadWaits_ || finished_ || !thread_.joinable();
}

int64_t PackageReadAhead::roomWaits() const { return roomWaits_.load(std::memory_order_relaxed); }

int64_t PackageReadAhead::roomSleeps() const { return roomSleeps_.load(std::memory_order_relaxed); }

int64_t PackageReadAhead::runWakes() const { return runWakes_.load(std::memory_order_relaxed); }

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
            threadWaits_ = true;
            ++roomWaits_;
            // A run waiting for a batch takes what there is.
            if (waiting_) wakeRun();
            while (!threadMayGo()) {
                ++roomSleeps_;
                changed_.wait(lock);
            }
            threadWaits_ = false;
            continue;
        }
        if (!item.blob) {
            slots_.emplace_back();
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
            slots_.push_back(std::move(slot));
        }
        if (waiting_ && runMayGo()) wakeRun();
    }
    finished_ = true;
    if (waiting_) wakeRun();
}

void PackageReadAhead::wakeRun() {
    ++runWakes_;
    changed_.notify_all();
}
