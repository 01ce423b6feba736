// StreamInflate by zlib. zlib's own check value is turned off: it computes
// it byte by byte, and stream_check.h does the same sum faster; the trailer
// is compared here with the last four bytes the stream took. A stream
// resumed at a block boundary is raw deflate to zlib, stopped at each
// block's end (Z_BLOCK) so that its state tells whether its input ended
// between two blocks; zlib gives back the bytes it took past the last
// block, so its trailer is the next four bytes of the input.
#include <climits>
#include <cstring>
#include <new>

#include "installer/core/inflate/resumed_stream.h"
#include "installer/core/inflate/stream_check.h"
#include "installer/core/stream_inflate.h"

struct StreamInflate::State {
    z_stream zs{};
    uint32_t check = 1;    // the Adler-32 of the output so far
    uint8_t tail[4] = {};  // the last four bytes taken
    uint64_t taken = 0;
    ResumedStream resumed;

    ~State() { inflateEnd(&zs); }
    void take(const uint8_t* from, size_t count) {
        if (count >= 4) {
            std::memcpy(tail, from + count - 4, 4);
        } else if (count > 0) {
            std::memmove(tail, tail + count, 4 - count);
            std::memcpy(tail + 4 - count, from, count);
        }
        taken += count;
    }
};

void StreamInflate::Free::operator()(State* state) const { delete state; }

StreamInflate::StreamInflate() = default;
StreamInflate::~StreamInflate() = default;

const char* StreamInflate::backend() { return "zlib"; }

int StreamInflate::reset() {
    if (state_) {
        if (inflateReset2(&state_->zs, MAX_WBITS) != Z_OK) return Z_MEM_ERROR;
    } else {
        std::unique_ptr<State, Free> fresh(new (std::nothrow) State);
        if (!fresh) return Z_MEM_ERROR;
        // (A state whose init failed is one inflateEnd leaves alone.)
        if (inflateInit(&fresh->zs) != Z_OK) return Z_MEM_ERROR;
        state_ = std::move(fresh);
    }
    // zlib still reads the header and the trailer; the check is ours.
    if (inflateValidate(&state_->zs, 0) != Z_OK) return Z_MEM_ERROR;
    state_->check = 1;
    state_->taken = 0;
    state_->resumed.raw = false;
    setInput(nullptr, 0);
    return Z_OK;
}

int StreamInflate::resumeAt(const uint8_t* history, size_t size, uint32_t check, bool trailer) {
    if (state_) {
        if (inflateReset2(&state_->zs, -MAX_WBITS) != Z_OK) return Z_MEM_ERROR;
    } else {
        std::unique_ptr<State, Free> fresh(new (std::nothrow) State);
        if (!fresh) return Z_MEM_ERROR;
        if (inflateInit2(&fresh->zs, -MAX_WBITS) != Z_OK) return Z_MEM_ERROR;
        state_ = std::move(fresh);
    }
    State& s = *state_;
    ResumedStream::lastWindow(&history, &size);
    if (size > 0 && inflateSetDictionary(&s.zs, history, uInt(size)) != Z_OK) return Z_MEM_ERROR;
    s.check = check;
    s.taken = 0;
    s.resumed.start(check, trailer);
    setInput(nullptr, 0);
    return Z_OK;
}

bool StreamInflate::betweenBlocks() const {
    return state_ && state_->resumed.raw && !state_->resumed.lastBlockDone && inputLeft_ == 0 &&
           state_->resumed.between;
}

bool StreamInflate::endedWithInput() const {
    return state_ && state_->resumed.raw && state_->resumed.lastBlockDone && inputLeft_ == 0;
}

uint32_t StreamInflate::check() const { return state_ ? state_->resumed.check : 1; }

int StreamInflate::run(uint8_t* out, size_t room, size_t* produced) {
    *produced = 0;
    if (!state_) return Z_STREAM_ERROR;
    State& s = *state_;
    ResumedStream& resumed = s.resumed;
    if (resumed.raw && resumed.lastBlockDone) return resumed.takeTrailer(&input_, &inputLeft_);
    const uInt given = room < size_t(UINT_MAX) ? uInt(room) : uInt(UINT_MAX);
    s.zs.next_in = const_cast<uint8_t*>(input_);
    s.zs.avail_in = inputLeft_ < size_t(UINT_MAX) ? uInt(inputLeft_) : uInt(UINT_MAX);
    const uInt inputGiven = s.zs.avail_in;
    s.zs.next_out = out;
    s.zs.avail_out = given;
    const int result = inflate(&s.zs, resumed.raw ? Z_BLOCK : Z_NO_FLUSH);
    // zlib gives back, before it returns, the bytes it drew ahead.
    const size_t taken = inputGiven - s.zs.avail_in;
    if (taken > 0) s.take(input_, taken);
    input_ += taken;
    inputLeft_ -= taken;
    *produced = given - s.zs.avail_out;
    if (*produced > 0) s.check = streamCheck(s.check, out, *produced);
    if (resumed.raw && (taken > 0 || *produced > 0)) {
        // zlib's data_type: the bits held, 64 once the last block's header
        // was read, 128 when it stopped at a block's start. (A call with
        // nothing to do leaves zlib past the point where it can tell.)
        const int type = s.zs.data_type;
        resumed.between = (type & 128) != 0 && (type & 64) == 0 && (type & 63) == 0;
    }
    if (resumed.raw) {
        resumed.check = s.check;
        if (result != Z_STREAM_END) return result;
        resumed.lastBlockDone = true;
        const int verdict = resumed.takeTrailer(&input_, &inputLeft_);
        return verdict == Z_BUF_ERROR ? Z_OK : verdict;
    }
    if (result != Z_STREAM_END) return result;
    if (s.taken < 4) return Z_DATA_ERROR;
    const uint32_t stated =
        uint32_t(s.tail[0]) << 24 | uint32_t(s.tail[1]) << 16 | uint32_t(s.tail[2]) << 8 | s.tail[3];
    return stated == s.check ? Z_STREAM_END : Z_DATA_ERROR;
}

int StreamInflate::copyFrom(const StreamInflate& other) {
    if (!other.state_) return Z_STREAM_ERROR;
    std::unique_ptr<State, Free> copy(new (std::nothrow) State);
    if (!copy) return Z_MEM_ERROR;
    // inflateCopy only reads the source; its signature is not const.
    // (A state it could not copy is one inflateEnd leaves alone.)
    if (inflateCopy(&copy->zs, &other.state_->zs) != Z_OK) return Z_MEM_ERROR;
    copy->check = other.state_->check;
    std::memcpy(copy->tail, other.state_->tail, 4);
    copy->taken = other.state_->taken;
    copy->resumed = other.state_->resumed;
    state_ = std::move(copy);
    setInput(nullptr, 0);
    return Z_OK;
}
