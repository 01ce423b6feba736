// The package reader's one door to an inflater: one zlib stream (RFC 1950)
// inflated piece by piece, by one of two libraries chosen when the program
// is built.
//
// ISA-L's inflate (`isal_inflate`, its zlib-wrapper mode) is about three
// times as fast as zlib's on the streams packages hold, so a large file's
// install is not spent in inflating; zlib is the same door where ISA-L is
// not installed or the build turns it off (NORDA_INFLATE, see
// installer/core/inflate/CMakeLists.txt). Callers see only this class and
// zlib's result codes, the same for both: the same streams are accepted and
// refused, the stream's check value (Adler-32) is compared with its trailer
// by both, and a trailer that disagrees is a broken stream.
//
// Memory is bounded: the state holds the 32 KiB of history the format
// needs (ISA-L about 85 KiB in all, zlib about 40 KiB), never the output.
#pragma once

#include <zlib.h>  // the result codes

#include <cstddef>
#include <cstdint>
#include <memory>

class StreamInflate {
public:
    // The library this build inflates with: "ISA-L" or "zlib".
    static const char* backend();

    StreamInflate();
    ~StreamInflate();
    StreamInflate(const StreamInflate&) = delete;
    StreamInflate& operator=(const StreamInflate&) = delete;

    // Starts a new stream (the input given before is forgotten). Z_OK, or
    // Z_MEM_ERROR when the state cannot be made.
    int reset();
    // The next input: read from `data` by the following calls to `run`
    // until `inputLeft()` is 0. The bytes must stay there meanwhile.
    void setInput(const uint8_t* data, size_t size) {
        input_ = data;
        inputLeft_ = size;
    }
    size_t inputLeft() const { return inputLeft_; }
    // Inflates into `out` (room for `room` bytes); `*produced` is what it
    // wrote. Z_OK: some input was taken or output given; Z_STREAM_END: the
    // stream ended and its trailer agrees with what it gave (nothing more
    // follows); Z_BUF_ERROR: nothing could be done (it needs more input or
    // room); Z_NEED_DICT: the stream asks for a preset dictionary;
    // Z_DATA_ERROR: the stream is broken (its header, its data or its
    // trailer); Z_STREAM_ERROR: no stream was started.
    int run(uint8_t* out, size_t room, size_t* produced);

    // Becomes a copy of `other`'s running stream (its history among it), to
    // go on from there with input given anew. Z_OK, Z_MEM_ERROR, or
    // Z_STREAM_ERROR when `other` runs no stream.
    int copyFrom(const StreamInflate& other);
    bool started() const { return state_ != nullptr; }

private:
    struct State;  // the library's, defined by the backend
    struct Free {
        void operator()(State* state) const;
    };
    std::unique_ptr<State, Free> state_;
    // The input not yet taken, handed to the library at each `run`.
    const uint8_t* input_ = nullptr;
    size_t inputLeft_ = 0;
};
