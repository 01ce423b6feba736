// StreamInflate by ISA-L, in its zlib-wrapper mode: it reads the header,
// computes the check value and compares it with the trailer itself. Its
// state holds the history it needs (it does not look back into the
// caller's output), so a copy of the state is a point to go on from.
//
// A stream resumed at a block boundary is raw deflate to ISA-L, the check
// value computed here. ISA-L keeps up to eight bytes of input in its bit
// buffer and, in raw mode, does not give back those it took past the last
// block: the trailer is taken from that buffer first, then from the input.
#include <isa-l/igzip_lib.h>

#include <climits>
#include <new>

#include "installer/core/inflate/resumed_stream.h"
#include "installer/core/stream_inflate.h"

struct StreamInflate::State {
    inflate_state is;
    // ISA-L takes a header whose window is larger than the format allows
    // (more than 32 KiB); zlib refuses it, and so is it refused here.
    bool windowChecked = false;
    ResumedStream resumed;

    // The whole bytes ISA-L took past the last block (the padding bits
    // of the last byte dropped), first of the trailer.
    void takeHeldBytes() {
        int held = is.read_in_length - is.read_in_length % 8;
        uint64_t bits = is.read_in >> (is.read_in_length % 8);
        for (; held >= 8 && resumed.statedCount < 4; held -= 8, bits >>= 8) {
            resumed.stated[resumed.statedCount++] = uint8_t(bits);
        }
        is.read_in_length = 0;
        is.read_in = 0;
    }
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
    state_->resumed.raw = false;
    setInput(nullptr, 0);
    return Z_OK;
}

int StreamInflate::resumeAt(const uint8_t* history, size_t size, uint32_t check, bool trailer) {
    if (!state_) {
        state_.reset(new (std::nothrow) State);
        if (!state_) return Z_MEM_ERROR;
    }
    State& s = *state_;
    isal_inflate_init(&s.is);
    s.is.crc_flag = ISAL_DEFLATE;
    ResumedStream::lastWindow(&history, &size);
    if (size > 0 && isal_inflate_set_dict(&s.is, const_cast<uint8_t*>(history), uint32_t(size)) != COMP_OK) {
        return Z_MEM_ERROR;
    }
    s.windowChecked = true;
    s.resumed.start(check, trailer);
    setInput(nullptr, 0);
    return Z_OK;
}

bool StreamInflate::betweenBlocks() const {
    if (!state_ || !state_->resumed.raw) return false;
    return inputLeft_ == 0 && !state_->resumed.lastBlockDone && state_->resumed.between;
}

bool StreamInflate::endedWithInput() const {
    if (!state_ || !state_->resumed.raw || !state_->resumed.lastBlockDone) return false;
    const inflate_state& is = state_->is;
    return inputLeft_ == 0 && is.read_in_length < 8 && is.tmp_in_size == 0;
}

uint32_t StreamInflate::check() const { return state_ ? state_->resumed.check : 1; }


int StreamInflate::run(uint8_t* out, size_t room, size_t* produced) {
    *produced = 0;
    if (!state_) return Z_STREAM_ERROR;
    State& s = *state_;
    inflate_state& is = s.is;
    ResumedStream& resumed = s.resumed;
    if (resumed.raw && resumed.lastBlockDone) return resumed.takeTrailer(&input_, &inputLeft_);
    if (!resumed.raw && is.block_state == ISAL_BLOCK_FINISH) return Z_STREAM_END;
    if (!s.windowChecked && inputLeft_ > 0) {
        if ((input_[0] >> 4) > 7) return Z_DATA_ERROR;
        s.windowChecked = true;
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
    // A broken block, symbol or distance (one reaching before the history
    // a resumed stream was given among them), a header zlib refuses, and a
    // trailer that disagrees with the output.
    if (result < 0) return Z_DATA_ERROR;
    if (resumed.raw) {
        if (*produced > 0) resumed.check = isal_adler32(resumed.check, out, *produced);
        if (*produced > 0 || is.avail_in != inputBefore) {
            resumed.between = is.block_state == ISAL_BLOCK_NEW_HDR && is.read_in_length == 0 && is.tmp_in_size == 0 &&
                        is.bfinal == 0 && is.tmp_out_processed == is.tmp_out_valid;
        }
        if (is.block_state == ISAL_BLOCK_FINISH) {
            resumed.lastBlockDone = true;
            if (!resumed.trailer) return Z_STREAM_END;
            s.takeHeldBytes();
            // The trailer, or what of it is there, then its verdict.
            const int verdict = resumed.takeTrailer(&input_, &inputLeft_);
            return verdict == Z_BUF_ERROR ? Z_OK : verdict;
        }
    } else if (is.block_state == ISAL_BLOCK_FINISH) {
        return Z_STREAM_END;
    }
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
