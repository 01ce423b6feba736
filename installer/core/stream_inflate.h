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

    // Goes on with a stream from a block boundary found elsewhere, as raw
    // deflate data (its header lies behind). `history`: the output before
    // that point (its last 32 KiB count; none: a part inflated on its own,
    // in which a reference to what came before is a broken stream).
    // `check`: the Adler-32 of the output before it. With `trailer`, the
    // stream's check value follows its last block and is compared as a
    // whole stream's is (Z_STREAM_END only when it agrees); without, the
    // stream ends with its last block (Z_STREAM_END) and nothing after it
    // is taken. Z_OK or Z_MEM_ERROR.
    int resumeAt(const uint8_t* history, size_t size, uint32_t check, bool trailer);
    // For a stream begun by resumeAt, once `run` took all the input given:
    // true when it stands between two blocks, the last block not seen, with
    // no bit of that input left over. The input then ended on a block
    // boundary, wherever its first byte was.
    bool betweenBlocks() const;
    // For a stream begun by resumeAt without trailer, after Z_STREAM_END:
    // true when its last block ended in the last byte of the input given
    // (nothing taken beyond it but the padding bits of that byte).
    bool endedWithInput() const;
    // The Adler-32 of what a stream begun by resumeAt gave (its `check`
    // followed by its output).
    uint32_t check() const;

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
