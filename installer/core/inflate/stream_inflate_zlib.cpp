// StreamInflate by zlib. zlib's own check value is turned off: it computes
// it byte by byte, and stream_check.h does the same sum faster; the trailer
// is compared here with the last four bytes the stream took.
#include <climits>
#include <cstring>
#include <new>

#include "installer/core/inflate/stream_check.h"
#include "installer/core/stream_inflate.h"

struct StreamInflate::State {
    z_stream zs{};
    uint32_t check = 1;    // the Adler-32 of the output so far
    uint8_t tail[4] = {};  // the last four bytes taken
    uint64_t taken = 0;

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
        if (inflateReset(&state_->zs) != Z_OK) return Z_MEM_ERROR;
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
    setInput(nullptr, 0);
    return Z_OK;
}

int StreamInflate::run(uint8_t* out, size_t room, size_t* produced) {
    *produced = 0;
    if (!state_) return Z_STREAM_ERROR;
    State& s = *state_;
    const uInt given = room < size_t(UINT_MAX) ? uInt(room) : uInt(UINT_MAX);
    s.zs.next_in = const_cast<uint8_t*>(input_);
    s.zs.avail_in = inputLeft_ < size_t(UINT_MAX) ? uInt(inputLeft_) : uInt(UINT_MAX);
    const uInt inputGiven = s.zs.avail_in;
    s.zs.next_out = out;
    s.zs.avail_out = given;
    const int result = inflate(&s.zs, Z_NO_FLUSH);
    // zlib gives back, before it returns, the bytes it drew ahead.
    const size_t taken = inputGiven - s.zs.avail_in;
    if (taken > 0) s.take(input_, taken);
    input_ += taken;
    inputLeft_ -= taken;
    *produced = given - s.zs.avail_out;
    if (*produced > 0) s.check = streamCheck(s.check, out, *produced);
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
    state_ = std::move(copy);
    setInput(nullptr, 0);
    return Z_OK;
}
