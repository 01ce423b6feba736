/*
 * Keeps failure messages in one owned array of fixed-size text slots and hands them to the front
 * end on request. add() shortens a message, has resize() make room for it and fills the new last
 * slot, while at() and show() only read. Growing replaces the array, so a pointer obtained from
 * at() must not be kept across an add() or resize().
 */
#include "installer/core/error_list.h"

#include <cstring>

#include "common/failure_reason.h"
#include "common/memory.h"
#include "common/strings.h"
#include "installer/core/installer_ui.h"

ErrorList::~ErrorList() { freeOwned(data_); }

const char* ErrorList::at(int i) const noexcept {
    if (i < 0 || i >= count_) return nullptr;
    return data_[i];
}

bool ErrorList::add(const char* text) {
    if (!text) return false;
    // Cut first: the text may be one of this list's own slots, which the
    // resize below moves. Each message is one line, its control characters
    // shown escaped (a refused name's line break would split it).
    char local[kSlotSize];
    copyBounded(local, shownText(text).c_str(), kSlotSize);
    if (!resize(count_ + 1, false)) return false;
    copyBounded(data_[count_ - 1], local, kSlotSize);
    return true;
}

bool ErrorList::resize(int n, bool exact) {
    if (n < 0) return false;
    if (capacity_ >= n) {
        count_ = n;
        return true;
    }
    int64_t newCapacity;
    if (exact) {
        newCapacity = n;
    } else if (step_ > 0) {
        newCapacity = int64_t(n) + step_ - (n % step_);
    } else if (capacity_ <= 0) {
        newCapacity = n;
    } else {
        // With the initial step of -1, messages added one by one take the capacity through 1, 2,
        // 4, 8.
        newCapacity = capacity_;
        while (newCapacity < n) newCapacity *= 2;
    }
    // Held in 64 bits, so the doubling cannot overflow before this limit of 1376592 slots is
    // tested. The list's members are still untouched if this or the allocation fails.
    if (newCapacity > INT32_MAX / kSlotSize) return false;
    Slot* fresh = static_cast<Slot*>(memAlloc(size_t(newCapacity) * sizeof(Slot)));
    if (!fresh) return false;
    for (int64_t i = 0; i < newCapacity; ++i) fresh[i][0] = 0;
    for (int32_t i = 0; i < count_; ++i) copyBounded(fresh[i], data_[i], kSlotSize);
    freeOwned(data_);
    data_ = fresh;
    capacity_ = int32_t(newCapacity);
    count_ = n;
    return true;
}

void ErrorList::show(InstallerUI* ui, const char* title) const {
    if (!ui) return;
    if (title) {
        ui->keepAlive();
        ui->addDetail(title, false);
    }
    for (int32_t i = 0; i < count_; ++i) {
        ui->keepAlive();
        ui->addDetail(data_[i], i % 32 == 0);
    }
    ui->addDetail(nullptr, true);
}
