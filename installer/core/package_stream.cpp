/*
 * Reads ranges of one package file through a single read-ahead window and inflates zlib streams
 * lying in it, under a limit on their output. A request enters at read or copyTo, which checks it
 * against the size taken at opening, moves the window through fill and readAt when needed, and
 * hands the pieces to a ByteSink. The inflater draws its compressed input through read, so it
 * shares the window with other reads of the same reader. begin, resumeAt or restore must place a
 * stream before next, nextInto or inflateAll can yield anything.
 */
#include "installer/core/package_stream.h"

#include <cstring>

#include "platform/files.h"

namespace {
// Errors raised in readAt and copyTo carry this name too, so the reported origin does not tell
// which entry point was called.
constexpr const char* kReader = "PackageFileReader::read";
}  // namespace

ByteSink::~ByteSink() = default;

// ---------------------------------------------------------------------------
// PackageFileReader

PackageFileReader::PackageFileReader() = default;

PackageFileReader::~PackageFileReader() { close(); }

// The old file is closed before the new one is tried, so after a failure the reader is closed with
// size 0 and copyTo refuses every range.
ErrorChain& PackageFileReader::open(ErrorChain& err, const char* path) {
    ErrorChain::release(err);
    close();
    // The stream's own error (the system's code and text): the reader's
    // caller says which file it was and what it was for.
    if (stream_.OpenFile(err, path, platform::file::GenericRead, platform::file::ShareRead, 0)) return err;
    open_ = true;
    // Range checks use this size from now on; a file that shrinks later shows up as a read that
    // ends before its stated size.
    size_ = stream_.Size();
    if (!buffer_) buffer_.reset(new uint8_t[kBufferSize]);
    return err;
}

void PackageFileReader::share(const PackageFileReader& other) {
    close();
    // A reader that itself shares passes on its borrowed handle, so a chain of sharers reads
    // through the one handle that was opened, and depends on the reader that opened it.
    shared_ = other.open_ ? (other.shared_ != platform::kInvalidFile ? other.shared_ : other.stream_.Handle())
                          : platform::kInvalidFile;
    open_ = shared_ != platform::kInvalidFile;
    size_ = open_ ? other.size_ : 0;
    if (open_ && !buffer_) buffer_.reset(new uint8_t[kBufferSize]);
}

void PackageFileReader::close() {
    // A borrowed handle is only forgotten: closing it would end the reads of the reader that owns
    // it.
    if (shared_ != platform::kInvalidFile) {
        shared_ = platform::kInvalidFile;
    } else if (open_) {
        ErrorChain ignored;
        stream_.Close(ignored);
    }
    open_ = false;
    size_ = 0;
    // The window must be emptied with the file, or the next file's reads at the same positions
    // would be served the old bytes. The buffer itself is kept for reuse.
    bufferStart_ = 0;
    bufferLength_ = 0;
}

ErrorChain& PackageFileReader::fill(ErrorChain& err, int64_t position) {
    // Reads that walk the file backwards (the install run takes the files
    // last to first) get the window that ends where the last one began, so
    // that they too cost one read per buffer and not one per file.
    if (bufferLength_ > 0 && position < bufferStart_ && bufferStart_ - position <= int64_t(kBufferSize)) {
        // With the window at 1,000,000 and a read at 990,000, the new window starts at 737,856 and
        // ends just before 1,000,000. The distance test above guarantees that the wanted position
        // still lies inside it.
        position = bufferStart_ > int64_t(kBufferSize) ? bufferStart_ - int64_t(kBufferSize) : 0;
    }
    bufferStart_ = position;
    // Until readAt has counted the new bytes the window counts as empty, so old bytes are never
    // taken for those at the new position.
    bufferLength_ = 0;
    // The last window is cut at the file's end: in a file of 300,000 bytes, a fill at 262,144 asks
    // for 37,856.
    const int64_t wanted = size_ - position < int64_t(kBufferSize) ? size_ - position : int64_t(kBufferSize);
    return readAt(err, position, buffer_.get(), wanted, &bufferLength_);
}

// `err` must be clear on entry: success returns it untouched, and the callers take a set chain for
// a failure. Reaching the file's end is no error here; the callers compare `*got` with what they
// need.
ErrorChain& PackageFileReader::readAt(ErrorChain& err, int64_t position, uint8_t* into, int64_t wanted,
                                      int64_t* got) {
    *got = 0;
    ErrorChain cause;
    if (shared_ != platform::kInvalidFile) {
        size_t read = 0;
        if (const platform::ErrorCode code =
                platform::readFileAt(shared_, position, into, size_t(wanted > 0 ? wanted : 0), &read);
            code.failed()) {
            return newError(err, kReader, -3, "Failed to read the package at %lld (error %u)", (long long)position,
                            unsigned(code));
        }
        *got = int64_t(read);
        return err;
    }
    if (stream_.Seek(cause, position)) {
        return wrapError(err, cause, kReader, -3, "Failed to seek the package to %lld", (long long)position);
    }
    while (*got < wanted) {
        // The stream's reads take an int count.
        const int64_t left = wanted - *got;
        int read = 0;
        // A count above 1 GiB is split so that the cast to int cannot overflow: 3 GiB become at
        // least three reads. A short read just goes round the loop again.
        if (stream_.Read(cause, into + *got, int(left < int64_t(1) << 30 ? left : int64_t(1) << 30), &read)) {
            return wrapError(err, cause, kReader, -3, "Failed to read the package at %lld",
                             (long long)(position + *got));
        }
        if (read <= 0) break;
        *got += read;
    }
    return err;
}

namespace {
// Copies into a caller's buffer, so that read() shares copyTo()'s walk.
class BufferSink : public ByteSink {
public:
    explicit BufferSink(void* buffer) : out_(static_cast<uint8_t*>(buffer)) {}
    // Nothing is checked against the buffer's end: copyTo hands over exactly the size asked of
    // read, which the caller's buffer must hold.
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        ErrorChain::release(err);
        std::memcpy(out_, data, size);
        out_ += size;
        return err;
    }

private:
    uint8_t* out_;
};
}  // namespace

ErrorChain& PackageFileReader::read(ErrorChain& err, int64_t position, void* buffer, int64_t size) {
    // A large read (a large file's compressed stream, piece by piece) goes
    // straight to the caller: the buffer would only add a copy.
    if (open_ && size >= int64_t(kBufferSize) && position >= 0 && position <= size_ && size <= size_ - position &&
        (position < bufferStart_ || position >= bufferStart_ + bufferLength_)) {
        // The direct path leaves the window as it was. Ranges that fail the test above go on to
        // copyTo, which reports the bad ones and serves those that begin inside the window.
        ErrorChain::release(err);
        int64_t got = 0;
        if (readAt(err, position, static_cast<uint8_t*>(buffer), size, &got)) return err;
        if (got < size) {
            return newError(err, kReader, -3, "The package ended at %lld, before its stated size %lld",
                            (long long)(position + got), (long long)size_);
        }
        return err;
    }
    BufferSink sink(buffer);
    return copyTo(err, position, size, sink);
}

ErrorChain& PackageFileReader::copyTo(ErrorChain& err, int64_t position, int64_t size, ByteSink& sink) {
    ErrorChain::release(err);
    // Comparing with size_ - position avoids the overflow that position + size could bring. An
    // empty range at the very end passes, and the sink is then not called.
    if (!open_ || position < 0 || size < 0 || position > size_ || size > size_ - position) {
        return newError(err, kReader, -3, "The range at %lld of %lld bytes is not in the package (size %lld)",
                        (long long)position, (long long)size, (long long)size_);
    }
    while (size > 0) {
        if (position < bufferStart_ || position >= bufferStart_ + bufferLength_) {
            if (fill(err, position)) return err;
            // A fill can succeed and still not reach the position when the file has become
            // shorter; without this second test the piece size below would be zero or negative.
            if (position < bufferStart_ || position >= bufferStart_ + bufferLength_) {
                return newError(err, kReader, -3, "The package ended at %lld, before its stated size %lld",
                                (long long)position, (long long)size_);
            }
        }
        const int64_t offset = position - bufferStart_;
        // With a window of 0 to 262,144, a request for 1,000 bytes at 262,000 gives a piece of
        // 144, then a refill and a piece of 856.
        const int64_t piece = bufferLength_ - offset < size ? bufferLength_ - offset : size;
        // The sink must use or copy the bytes before it returns, since the next fill overwrites
        // them. Pieces already put are not taken back when a later one fails.
        if (sink.put(err, buffer_.get() + offset, size_t(piece))) return err;
        position += piece;
        size -= piece;
    }
    return err;
}

// ---------------------------------------------------------------------------
// BoundedInflater

BoundedInflater::BoundedInflater() = default;

BoundedInflater::~BoundedInflater() = default;

int BoundedInflater::begin(PackageFileReader& file, int64_t position, int64_t compressedSize, int64_t limit) {
    place(file, position, compressedSize, limit, 0, 0);
    return inflate_.reset() == Z_OK ? Z_OK : Z_MEM_ERROR;
}

// `position` remains the start of the whole stream: at 5,000 with 1,200 consumed, the next input
// is read at 6,200. Likewise `produced` already counts against `limit`.
int BoundedInflater::resumeAt(PackageFileReader& file, int64_t position, int64_t compressedSize, int64_t limit,
                              int64_t consumed, int64_t produced, const uint8_t* history, size_t historySize,
                              uint32_t check) {
    place(file, position, compressedSize, limit, consumed, produced);
    return inflate_.resumeAt(history, historySize, check, true) == Z_OK ? Z_OK : Z_MEM_ERROR;
}

void BoundedInflater::place(PackageFileReader& file, int64_t position, int64_t compressedSize, int64_t limit,
                            int64_t consumed, int64_t produced) {
    // Only the pointer is kept, so the reader must outlive the stream's use of it.
    file_ = &file;
    position_ = position;
    compressedSize_ = compressedSize;
    consumed_ = consumed;
    limit_ = limit;
    produced_ = produced;
    ended_ = false;
    if (!in_) in_.reset(new uint8_t[kPiece]);
    if (!out_) out_.reset(new uint8_t[kPiece]);
}

int BoundedInflater::inflateAll(ErrorChain& err, ByteSink& sink) {
    for (;;) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        // Into the sink's own memory where it offers some (the hand-over
        // of a large file's chunks): a copy less per byte.
        size_t room = 0;
        uint8_t* const direct = sink.room(&room);
        const int result = direct && room > 0 ? nextInto(err, direct, room, &size) : next(err, &data, &size);
        if (direct && room > 0) data = direct;
        // Output made by the very call that fails is not handed to the sink.
        if (result != Z_OK && result != Z_STREAM_END) return result;
        // The last bytes can come together with Z_STREAM_END, so they are put before the end is
        // reported.
        if (size > 0 && sink.put(err, data, size)) return kSinkFailed;
        if (result == Z_STREAM_END) return result;
    }
}

BoundedInflater::Mark::~Mark() = default;

int BoundedInflater::save(Mark& mark) const {
    if (!inflate_.started() || !file_ || ended_) return Z_STREAM_ERROR;
    if (mark.state_.copyFrom(inflate_) != Z_OK) return Z_MEM_ERROR;
    mark.position_ = position_;
    mark.compressedSize_ = compressedSize_;
    // The input read into the buffer but not yet taken is read again.
    mark.consumed_ = consumed_ - int64_t(inflate_.inputLeft());
    mark.limit_ = limit_;
    mark.produced_ = produced_;
    return Z_OK;
}

int BoundedInflater::restore(PackageFileReader& file, const Mark& mark) {
    if (!mark.state_.started()) return Z_STREAM_ERROR;
    // The buffers may not exist yet, since restore can be the first call on this object.
    if (!in_) in_.reset(new uint8_t[kPiece]);
    if (!out_) out_.reset(new uint8_t[kPiece]);
    if (inflate_.copyFrom(mark.state_) != Z_OK) return Z_MEM_ERROR;
    file_ = &file;
    position_ = mark.position_;
    compressedSize_ = mark.compressedSize_;
    consumed_ = mark.consumed_;
    limit_ = mark.limit_;
    produced_ = mark.produced_;
    ended_ = false;
    return Z_OK;
}

int BoundedInflater::next(ErrorChain& err, const uint8_t** data, size_t* size, size_t want) {
    *data = out_.get();
    // A `want` of 0 is treated as no wish at all and gives a full kPiece.
    return inflateInto(err, out_.get(), want > 0 && want < kPiece ? want : kPiece, size);
}

int BoundedInflater::nextInto(ErrorChain& err, uint8_t* out, size_t room, size_t* size) {
    // Refused even when the stream has ended, where inflateInto would report Z_STREAM_END.
    if (room == 0) {
        *size = 0;
        return Z_STREAM_ERROR;
    }
    return inflateInto(err, out, room, size);
}

int BoundedInflater::inflateInto(ErrorChain& err, uint8_t* out, size_t most, size_t* size) {
    *size = 0;
    if (ended_) return Z_STREAM_END;
    if (!inflate_.started() || !file_) return Z_STREAM_ERROR;
    for (;;) {
        if (inflate_.inputLeft() == 0 && consumed_ < compressedSize_) {
            const int64_t left = compressedSize_ - consumed_;
            const int64_t piece = left < int64_t(kPiece) ? left : int64_t(kPiece);
            if (file_->read(err, position_ + consumed_, in_.get(), piece)) return kReadFailed;
            // Advanced only after a successful read, so consumed_ never counts input that did not
            // arrive.
            consumed_ += piece;
            inflate_.setInput(in_.get(), size_t(piece));
        }
        const bool inputLeft = inflate_.inputLeft() > 0 || consumed_ < compressedSize_;
        if (produced_ >= limit_) {
            // The room is used up: the stream may still end (its last
            // block and check value yield nothing), but a byte more is
            // the buffer error of a call with this much room.
            uint8_t probe = 0;
            // With a limit of 100, a stream of exactly 100 bytes yields nothing more here and ends
            // well, while one of 101 fills the probe and fails. A limit of 0 comes straight here
            // and accepts only an empty stream.
            size_t got = 0;
            const int result = inflate_.run(&probe, 1, &got);
            if (got > 0) return Z_BUF_ERROR;
            if (result == Z_STREAM_END) return end();
            if (result == Z_OK) continue;
            if (result == Z_BUF_ERROR && inflate_.inputLeft() == 0 && consumed_ < compressedSize_) continue;
            // At the limit, input that is cut short counts as Z_BUF_ERROR; with room left the same
            // cut gives Z_DATA_ERROR below.
            if (result == Z_BUF_ERROR || result == Z_NEED_DICT) return Z_BUF_ERROR;
            return result;
        }
        const int64_t room64 = limit_ - produced_;
        // With a limit of 300,000 and 262,144 produced, a full piece shrinks to 37,856, so output
        // never passes the limit.
        const size_t room = room64 < int64_t(most) ? size_t(room64) : most;
        size_t got = 0;
        const int result = inflate_.run(out, room, &got);
        produced_ += int64_t(got);
        *size = got;
        if (result == Z_STREAM_END) return end();
        if (result == Z_NEED_DICT) return Z_DATA_ERROR;
        if (result == Z_OK) {
            if (got > 0) return Z_OK;
            continue;
        }
        if (result == Z_BUF_ERROR) {
            if (got > 0) return Z_OK;
            // inputLeft was taken before the run: input was there and has now been used up, so
            // another round may refill it. If nothing remains to refill, that round finds
            // inputLeft false and reports the cut.
            if (inputLeft && inflate_.inputLeft() == 0) continue;
            // No input left and the stream has not ended: cut short.
            return Z_DATA_ERROR;
        }
        return result;
    }
}
