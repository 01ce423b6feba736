// Reading a package file piece by piece: the pieces the package reader
// builds on so that neither a blob nor a file in it is ever held whole.
//
// `ByteSink` receives bytes in order (an installed file being written, a
// buffer being filled, a digest). `PackageFileReader` reads ranges of the
// open package with one read-ahead buffer, so that the records and payloads
// of a blob read front to back cost a few large reads. `BoundedInflater`
// inflates one zlib stream stored in the package (by ISA-L or zlib, see
// installer/core/stream_inflate.h) with the outcome of one zlib
// `uncompress` call into a buffer of `limit` bytes: the same bytes, and
// the same result codes when the stream is broken, ends early, or would
// need more room than that.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/error.h"
#include "common/streams.h"
#include "installer/core/stream_inflate.h"

// Receives bytes piece by piece, in order. An error it returns ends the
// read that feeds it and is passed on as it is.
class ByteSink {
public:
    virtual ~ByteSink();
    virtual ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) = 0;
    // Memory the sink's next bytes go to (`*size` bytes of it), for a
    // producer that can make its output there: it then puts them from that
    // very place and the sink takes them without a copy. Null (the
    // default): the producer puts from its own memory.
    virtual uint8_t* room(size_t* size) {
        *size = 0;
        return nullptr;
    }
};

// Passes what it is handed on to another sink (and offers that sink's
// room), noting whether that sink refused a piece: the reader then returns
// the sink's own error rather than one of its own.
class WatchedSink : public ByteSink {
public:
    explicit WatchedSink(ByteSink& inner) : inner_(inner) {}
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        if (inner_.put(err, data, size)) refused_ = true;
        return err;
    }
    uint8_t* room(size_t* size) override { return inner_.room(size); }
    bool refused() const { return refused_; }

private:
    ByteSink& inner_;
    bool refused_ = false;
};

class PackageFileReader {
public:
    static constexpr size_t kBufferSize = size_t(256) << 10;

    PackageFileReader();
    ~PackageFileReader();
    PackageFileReader(const PackageFileReader&) = delete;
    PackageFileReader& operator=(const PackageFileReader&) = delete;

    // Opens the file for reading; a file opened before is closed. A failure
    // is the stream's own (the system's code and text).
    ErrorChain& open(ErrorChain& err, const char* path);
    // Reads the file `other` has open, by position, on a thread of its
    // own: the same file whatever happens to its path meanwhile, and
    // `other`'s reads are not disturbed. `other` must stay open while
    // this reader reads.
    void share(const PackageFileReader& other);
    void close();
    bool isOpen() const { return open_; }
    int64_t size() const { return size_; }
    PStream& stream() { return stream_; }

    // Copies `size` bytes at `position` of the file; a range not wholly in
    // the file is an error (code -3, the file changed under the reader). A
    // range of a buffer's size or more that the buffer does not hold is
    // read straight into `buffer`.
    ErrorChain& read(ErrorChain& err, int64_t position, void* buffer, int64_t size);
    // Hands `size` bytes at `position` to the sink, in pieces of at most
    // the buffer's size.
    ErrorChain& copyTo(ErrorChain& err, int64_t position, int64_t size, ByteSink& sink);

private:
    ErrorChain& fill(ErrorChain& err, int64_t position);
    // Reads up to `wanted` bytes at `position` into `into`; `*got` fewer
    // at the file's end.
    ErrorChain& readAt(ErrorChain& err, int64_t position, uint8_t* into, int64_t wanted, int64_t* got);

    PFileStream stream_;
    platform::FileHandle shared_ = platform::kInvalidFile;  // the other reader's
    bool open_ = false;
    int64_t size_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
    int64_t bufferStart_ = 0;
    int64_t bufferLength_ = 0;
};

class BoundedInflater {
public:
    // What `next` reports beyond zlib's own results: the file could not be
    // read (the error is in `err`).
    static constexpr int kReadFailed = -100;
    // What inflateAll reports when the sink refused a piece (its error is
    // in `err`, as the sink gave it).
    static constexpr int kSinkFailed = -101;
    static constexpr size_t kPiece = size_t(256) << 10;

    BoundedInflater();
    ~BoundedInflater();
    BoundedInflater(const BoundedInflater&) = delete;
    BoundedInflater& operator=(const BoundedInflater&) = delete;

    // Starts the stream of `compressedSize` bytes at `position` of the file,
    // which may yield at most `limit` bytes. Returns Z_OK or Z_MEM_ERROR.
    int begin(PackageFileReader& file, int64_t position, int64_t compressedSize, int64_t limit);
    // The next piece of output in `data`/`size` (valid until the next
    // call), of at most `want` bytes (and kPiece). Z_OK: a piece, more may follow; Z_STREAM_END: the stream ended
    // (`size` may still be non-zero); otherwise the result `uncompress`
    // gives for such a stream (Z_DATA_ERROR: broken or cut short;
    // Z_BUF_ERROR: it yields more than `limit`), or kReadFailed.
    int next(ErrorChain& err, const uint8_t** data, size_t* size, size_t want = kPiece);
    // The same into the caller's memory: at most `room` bytes at `out`
    // (which may be more than kPiece), `*size` of them made.
    int nextInto(ErrorChain& err, uint8_t* out, size_t room, size_t* size);
    int64_t produced() const { return produced_; }
    bool ended() const { return ended_; }
    // Hands the rest of the stream to the sink, made in the sink's room
    // where it offers some: Z_STREAM_END when all of it was handed over,
    // otherwise what `next` reported, or kSinkFailed.
    int inflateAll(ErrorChain& err, ByteSink& sink);

    // Goes on with the stream of `compressedSize` bytes at `position` of
    // the file, which may yield at most `limit` bytes in all, from a block
    // boundary `consumed` bytes into it, found elsewhere: `produced` bytes
    // came before it, `history` holds the last of them (up to 32 KiB) and
    // `check` is their Adler-32. The stream's trailer is compared as when
    // it was read whole. Z_OK or Z_MEM_ERROR.
    int resumeAt(PackageFileReader& file, int64_t position, int64_t compressedSize, int64_t limit, int64_t consumed,
                 int64_t produced, const uint8_t* history, size_t historySize, uint32_t check);

    // A point of the running stream to go on from later: the inflater's
    // whole state (its 32 KiB history among it) at `produced()` bytes of
    // output, taken between `next` calls. About 40 KiB each with zlib, 85
    // KiB with ISA-L.
    class Mark {
    public:
        Mark() = default;
        ~Mark();
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
        int64_t produced() const { return produced_; }

    private:
        friend class BoundedInflater;
        StreamInflate state_;
        int64_t position_ = 0;
        int64_t compressedSize_ = 0;
        int64_t consumed_ = 0;  // input taken in by the state
        int64_t limit_ = 0;
        int64_t produced_ = 0;
    };
    // Copies the running stream's state into `mark`; Z_MEM_ERROR when
    // memory runs out, Z_STREAM_ERROR when no stream runs or it ended.
    int save(Mark& mark) const;
    // Goes on from `mark` as the stream was there: the next piece is the
    // output that followed it. Z_OK or Z_MEM_ERROR.
    int restore(PackageFileReader& file, const Mark& mark);

private:
    // Where the stream lies and how far it went, as begin and resumeAt set it.
    void place(PackageFileReader& file, int64_t position, int64_t compressedSize, int64_t limit, int64_t consumed,
               int64_t produced);
    // What next and nextInto share: output into `out`, at most `most`.
    int inflateInto(ErrorChain& err, uint8_t* out, size_t most, size_t* size);
    // The stream ended and its trailer agreed.
    int end() {
        ended_ = true;
        return Z_STREAM_END;
    }

    PackageFileReader* file_ = nullptr;
    int64_t position_ = 0;
    int64_t compressedSize_ = 0;
    int64_t consumed_ = 0;
    int64_t limit_ = 0;
    int64_t produced_ = 0;
    bool ended_ = false;
    StreamInflate inflate_;
    std::unique_ptr<uint8_t[]> in_;
    std::unique_ptr<uint8_t[]> out_;
};
