// StreamInflate by ISA-L, in its zlib-wrapper mode: it reads the header,
// computes the check value and compares it with the trailer itself. Its
// state holds the history it needs (it does not look back into the
// caller's output), so a copy of the state is a point to go on from.
#include <isa-l/igzip_lib.h>

#include <climits>
#include <new>

#include "installer/core/stream_inflate.h"

struct StreamInflate::State {
    inflate_state is;
    // ISA-L takes a header whose window is larger than the format allows
    // (more than 32 KiB); zlib refuses it, and so is it refused here.
    bool windowChecked = false;
};

void StreamInflate::Free::operator()(State* state) const { delete state; }

StreamInflate::StreamInflate() = default;
StreamInflate::~StreamInflate() = default;

const char* StreamInflate::backend() { return "ISA-L"; }

int StreamInflate::reset() {
    if (!state_) {
        state_.reset(new (std::nothrow) State);
        if (!state_) return Z_MEM_ERROR;
    }
    isal_inflate_init(&state_->is);
    state_->is.crc_flag = ISAL_ZLIB;
    state_->windowChecked = false;
    setInput(nullptr, 0);
    return Z_OK;
}

int StreamInflate::run(uint8_t* out, size_t room, size_t* produced) {
    *produced = 0;
    if (!state_) return Z_STREAM_ERROR;
    inflate_state& is = state_->is;
    if (is.block_state == ISAL_BLOCK_FINISH) return Z_STREAM_END;
    if (!state_->windowChecked && inputLeft_ > 0) {
        if ((input_[0] >> 4) > 7) return Z_DATA_ERROR;
        state_->windowChecked = true;
    }
    const uint32_t given = room < size_t(UINT_MAX) ? uint32_t(room) : uint32_t(UINT_MAX);
    is.next_in = const_cast<uint8_t*>(input_);
    is.avail_in = inputLeft_ < size_t(UINT_MAX) ? uint32_t(inputLeft_) : uint32_t(UINT_MAX);
    const uint32_t inputBefore = is.avail_in;
    const isal_block_state stateBefore = is.block_state;
    is.next_out = out;
    is.avail_out = given;
    const int result = isal_inflate(&is);
    *produced = given - is.avail_out;
    input_ += inputBefore - is.avail_in;
    inputLeft_ -= inputBefore - is.avail_in;
    if (result == ISAL_NEED_DICT) return Z_NEED_DICT;
    // A broken block, symbol or distance, a header zlib refuses, and a
    // trailer that disagrees with the output.
    if (result < 0) return Z_DATA_ERROR;
    if (is.block_state == ISAL_BLOCK_FINISH) return Z_STREAM_END;
    if (*produced == 0 && is.avail_in == inputBefore && is.block_state == stateBefore) return Z_BUF_ERROR;
    return Z_OK;
}

int StreamInflate::copyFrom(const StreamInflate& other) {
    if (!other.state_) return Z_STREAM_ERROR;
    if (!state_) {
        state_.reset(new (std::nothrow) State);
        if (!state_) return Z_MEM_ERROR;
    }
    // The state is plain data: its tables and history are arrays of its own.
    *state_ = *other.state_;
    state_->is.next_out = nullptr;
    state_->is.avail_out = 0;
    setInput(nullptr, 0);
    return Z_OK;
}
