// What a stream begun by StreamInflate::resumeAt keeps beside its library's
// state, the same for both inflaters: raw deflate data from a block
// boundary found elsewhere, whose check value the reader computes itself
// and whose trailer, when it has one, follows its last block and is
// compared as a whole stream's is.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

struct ResumedStream {
    bool raw = false;      // a stream begun by resumeAt
    bool trailer = false;  // its check value follows its last block
    uint32_t check = 1;    // of its output so far (the output before it included)
    bool lastBlockDone = false;
    bool done = false;  // its trailer agreed
    // After the last call that took input or gave output: it stopped
    // between two blocks, before the last, with no bit held.
    bool between = false;
    uint8_t stated[4] = {};  // the trailer's bytes taken so far
    int statedCount = 0;

    void start(uint32_t from, bool withTrailer) {
        *this = ResumedStream();
        raw = true;
        trailer = withTrailer;
        check = from;
    }

    // Only the last 32 KiB of the history count (the format's window).
    static void lastWindow(const uint8_t** history, size_t* size) {
        constexpr size_t kWindow = size_t(1) << MAX_WBITS;
        if (*size > kWindow) {
            *history += *size - kWindow;
            *size = kWindow;
        }
    }

    // After the last block: takes the trailer's bytes from the input, then
    // gives its verdict. Z_STREAM_END: it agrees (or there is none);
    // Z_DATA_ERROR: it disagrees; Z_OK: some of it was taken, Z_BUF_ERROR:
    // none, and more input is needed.
    int takeTrailer(const uint8_t** input, size_t* left) {
        if (done || !trailer) return Z_STREAM_END;
        const int before = statedCount;
        while (statedCount < 4 && *left > 0) {
            stated[statedCount++] = **input;
            ++*input;
            --*left;
        }
        if (statedCount < 4) return statedCount > before ? Z_OK : Z_BUF_ERROR;
        const uint32_t value =
            uint32_t(stated[0]) << 24 | uint32_t(stated[1]) << 16 | uint32_t(stated[2]) << 8 | stated[3];
        if (value != check) return Z_DATA_ERROR;
        done = true;
        return Z_STREAM_END;
    }
};
