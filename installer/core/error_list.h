// The error list: the user-facing texts of everything that failed during an
// installer operation (a file not written, a backup that failed, an item
// the uninstallation could not remove), collected so that they can be shown
// together after the operation's detail lines.
//
// Every installer owns one; an integrated uninstallation lends its host's
// list to its temporary installer so that both report into one place. The
// list is not locked: operations do not overlap, and it is shown by the
// thread that ran the operation or after it has finished.
#pragma once

#include <cstdint>

class InstallerUI;

class ErrorList {
public:
    // Size of one message slot; a message keeps at most kSlotSize - 1 bytes.
    static constexpr int kSlotSize = 1560;
    using Slot = char[kSlotSize];

    ErrorList() noexcept = default;
    ErrorList(const ErrorList&) = delete;
    ErrorList& operator=(const ErrorList&) = delete;
    ~ErrorList();

    // Appends a copy of the text, its control characters shown escaped
    // (shownText, common/failure_reason.h: a message is one line), cut to
    // 1559 bytes; a null text is ignored.
    // When no room can be allocated the message is dropped and false
    // returned: losing one line of a failure summary is better than
    // failing the operation that reports it.
    bool add(const char* text);
    int count() const noexcept { return count_; }
    // The i-th message; null outside 0..count-1.
    const char* at(int i) const noexcept;

    // Makes room for n messages and sets the count to n. With exact the
    // capacity becomes n; else, with a positive step, the next multiple of
    // the step above n; else n when empty, or the capacity doubled until it
    // holds n. New slots hold the empty text. False (list unchanged) for a
    // negative n or when memory ran out.
    bool resize(int n, bool exact);

    // Sends the list to the front end's detail lines: the title (when
    // given), then every message, flushing after messages 0, 32, 64, ...,
    // and a final flush. Nothing without a front end; the list stays.
    void show(InstallerUI* ui, const char* title) const;

    int32_t step() const noexcept { return step_; }
    int32_t capacity() const noexcept { return capacity_; }

private:
    int32_t count_ = 0;
    int32_t step_ = -1;  // the capacity doubles
    int32_t capacity_ = 0;
    Slot* data_ = nullptr;
};
