#include "tools/package-writer/package_sink.h"

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace pkgwriter {

namespace {

// Large enough that the calls cost little against the compressor, small
// enough that the writer's memory does not depend on what it packs.
constexpr size_t kPiece = size_t(1) << 20;
// 16 of zlib's largest stored blocks, about 1 MiB.
constexpr size_t kStaged = 16 * 65535;

}  // namespace

bool MemorySink::write(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
    return true;
}

bool MemorySink::overwrite(uint64_t at, const void* data, size_t size) {
    if (at > bytes_.size() || size > bytes_.size() - at) return false;
    std::memcpy(bytes_.data() + at, data, size);
    return true;
}

bool MemorySink::readBack(uint64_t at, void* data, size_t size) {
    if (at > bytes_.size() || size > bytes_.size() - at) return false;
    std::memcpy(data, bytes_.data() + at, size);
    return true;
}

bool MemorySink::truncate(uint64_t size) {
    if (size > bytes_.size()) return false;
    bytes_.resize(size);
    return true;
}

FileSink::FileSink(const std::string& path, int64_t leadingZeros) : path_(path) {
    if (leadingZeros < 0) return;
    file_ = std::fopen(path.c_str(), "w+be");
    if (!file_) return;
    std::setvbuf(file_, nullptr, _IOFBF, kPiece);
    // The leading zeros are a hole: a file system that keeps holes sparse
    // stores none of them.
    size_ = uint64_t(leadingZeros);
    failed_ = leadingZeros != 0 && fseeko(file_, off_t(leadingZeros), SEEK_SET) != 0;
}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

bool FileSink::seek(uint64_t at) {
    if (!file_ || failed_ || fseeko(file_, off_t(at), SEEK_SET) != 0) failed_ = true;
    return !failed_;
}

bool FileSink::write(const void* data, size_t size) {
    // Nothing to write (an empty file's bytes may have no storage at all).
    if (size == 0 && file_ && !failed_) return true;
    if (!file_ || failed_ || std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
        return false;
    }
    size_ += size;
    return true;
}

bool FileSink::overwrite(uint64_t at, const void* data, size_t size) {
    if (at > size_ || size > size_ - at || !seek(at)) return false;
    if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
    return seek(size_);
}

bool FileSink::readBack(uint64_t at, void* data, size_t size) {
    if (at > size_ || size > size_ - at || !seek(at)) return false;
    if (std::fread(data, 1, size, file_) != size) failed_ = true;
    return seek(size_);
}

bool FileSink::truncate(uint64_t size) {
    if (!file_ || failed_ || size > size_ || std::fflush(file_) != 0) return false;
    std::error_code ec;
    std::filesystem::resize_file(path_, size, ec);
    if (ec) failed_ = true;
    size_ = size;
    return seek(size_);
}

bool FileSink::close() {
    if (!file_) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && !failed_;
}

Deflater::Deflater(Sink& out, int level, uint64_t restartEvery)
    : out_(&out),
      restartEvery_(restartEvery),
      bufferSize_(compressBound(uLong(kStaged)) + 64) {
    buffer_.reset(new uint8_t[bufferSize_]);
    staged_.reset(new uint8_t[kStaged]);
    // compress2's parameters: deflateInit with the level, all else default.
    made_ = deflateInit(&stream_, level) == Z_OK;
    ready_ = made_;
}

Deflater::~Deflater() {
    if (made_) deflateEnd(&stream_);
}

// deflateReset keeps the level and the memory and starts the stream as
// deflateInit does: the bytes are those of a new Deflater.
bool Deflater::restart(Sink& out) {
    out_ = &out;
    written_ = 0;
    fed_ = 0;
    stagedSize_ = 0;
    ready_ = made_ && deflateReset(&stream_) == Z_OK;
    return ready_;
}

// One call of zlib over `size` bytes. The output room holds all a staged
// piece can make: zlib's stored blocks (level 0) are cut where the room
// ends, and compress2 never runs out of room.
bool Deflater::run(const uint8_t* data, size_t size, int flush) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = uInt(size);
    int status = Z_OK;
    do {
        stream_.next_out = buffer_.get();
        stream_.avail_out = uInt(bufferSize_);
        status = deflate(&stream_, flush);
        if (status == Z_STREAM_ERROR) return false;
        const size_t made = bufferSize_ - stream_.avail_out;
        if (made > 0 && !out_->write(buffer_.get(), made)) return false;
        written_ += made;
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    return stream_.avail_in == 0 && (flush != Z_FINISH || status == Z_STREAM_END);
}

// The input is handed to zlib in pieces of a whole number of stored blocks,
// the last piece with the end of the stream, as compress2 hands it all at
// once: the stream's bytes are then the same at every level. A restart
// point is made only once input follows it, so that a stream never ends
// with one.
bool Deflater::feed(const uint8_t* data, size_t size) {
    if (!ready_) return false;
    while (size > 0) {
        const bool restartDue = restartEvery_ > 0 && fed_ > 0 && fed_ % restartEvery_ == 0;
        if (stagedSize_ == kStaged || (restartDue && stagedSize_ > 0)) {
            if (!run(staged_.get(), stagedSize_, restartDue ? Z_FULL_FLUSH : Z_NO_FLUSH)) return false;
            stagedSize_ = 0;
        }
        size_t take = std::min(size, kStaged - stagedSize_);
        // A piece never runs past the next restart point.
        if (restartEvery_ > 0) take = size_t(std::min<uint64_t>(take, restartEvery_ - fed_ % restartEvery_));
        fed_ += take;
        std::memcpy(staged_.get() + stagedSize_, data, take);
        stagedSize_ += take;
        data += take;
        size -= take;
    }
    return true;
}

bool Deflater::finish() { return ready_ && run(staged_.get(), stagedSize_, Z_FINISH); }

namespace {

// The piece a thread reads files into, made once a thread rather than made
// and zero-filled once a file (which was most of the writer's time for
// small files). A read within a read would get a piece of its own.
struct ThreadPiece {
    std::unique_ptr<uint8_t[]> bytes;
    bool lent = false;
};
thread_local ThreadPiece threadPiece;

class Piece {
public:
    Piece() {
        if (threadPiece.lent) {
            own_.reset(new uint8_t[kPiece]);
            data_ = own_.get();
            return;
        }
        if (!threadPiece.bytes) threadPiece.bytes.reset(new uint8_t[kPiece]);
        threadPiece.lent = true;
        lent_ = true;
        data_ = threadPiece.bytes.get();
    }
    ~Piece() {
        if (lent_) threadPiece.lent = false;
    }
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;
    uint8_t* data() const { return data_; }

private:
    std::unique_ptr<uint8_t[]> own_;
    uint8_t* data_ = nullptr;
    bool lent_ = false;
};

}  // namespace

bool streamContent(const ContentSource& source, const std::function<bool(const uint8_t*, size_t)>& take,
                   uint64_t* size, std::string* error) {
    *size = 0;
    if (source.path.empty()) {
        const Bytes empty;
        const Bytes& bytes = source.bytes ? *source.bytes : empty;
        *size = bytes.size();
        return bytes.empty() || take(bytes.data(), bytes.size());
    }
    FILE* file = std::fopen(source.path.c_str(), "rbe");
    if (!file) {
        *error = "cannot read " + source.path;
        return false;
    }
    const Piece buffer;
    bool ok = true;
    size_t got = 0;
    while (ok && (got = std::fread(buffer.data(), 1, kPiece, file)) > 0) {
        *size += got;
        ok = take(buffer.data(), got);
    }
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed) *error = "cannot read " + source.path;
    return ok && !readFailed;
}

bool streamContentAhead(const ContentSource& source, Md5Context& md5,
                        const std::function<bool(const uint8_t*, size_t)>& take, uint64_t* size,
                        std::string* error) {
    const auto both = [&](const uint8_t* data, size_t length) {
        md5.update(data, length);
        return take(data, length);
    };
    if (source.path.empty()) return streamContent(source, both, size, error);
    // A ring of pieces: the reader fills the next free one while the
    // caller takes the oldest full one.
    constexpr size_t kPieces = 4;
    std::unique_ptr<uint8_t[]> pieces[kPieces];
    size_t lengths[kPieces] = {};
    for (auto& piece : pieces) piece.reset(new uint8_t[kPiece]);
    std::mutex mutex;
    std::condition_variable changed;
    size_t filled = 0;    // pieces the reader handed over
    size_t taken = 0;     // pieces the caller is done with
    bool ended = false;   // the reader is done
    bool stopped = false; // the caller wants no more
    bool readOk = true;
    const auto read = [&] {
        FILE* file = std::fopen(source.path.c_str(), "rbe");
        bool failed = file == nullptr;
        for (size_t got = 0; file;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stopped || filled - taken < kPieces; });
                if (stopped) break;
            }
            uint8_t* piece = pieces[filled % kPieces].get();
            if ((got = std::fread(piece, 1, kPiece, file)) == 0) break;
            md5.update(piece, got);
            const std::lock_guard<std::mutex> lock(mutex);
            lengths[filled % kPieces] = got;
            ++filled;
            changed.notify_all();
        }
        if (file) {
            failed = std::ferror(file) != 0;
            std::fclose(file);
        }
        const std::lock_guard<std::mutex> lock(mutex);
        readOk = !failed;
        ended = true;
        changed.notify_all();
    };
    std::thread reader;
    try {
        reader = std::thread(read);
    } catch (const std::system_error&) {
        return streamContent(source, both, size, error);  // no thread to be had: one does both
    }
    *size = 0;
    bool ok = true;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return ended || filled > taken; });
        if (filled == taken) break;
        const size_t slot = taken % kPieces;
        lock.unlock();
        *size += lengths[slot];
        try {
            ok = take(pieces[slot].get(), lengths[slot]);
        } catch (...) {
            // Out of memory in the sink: the reader ends before the message.
            lock.lock();
            stopped = true;
            changed.notify_all();
            lock.unlock();
            reader.join();
            throw;
        }
        lock.lock();
        ++taken;
        if (!ok) stopped = true;
        changed.notify_all();
        if (!ok) break;
    }
    reader.join();
    if (!readOk) *error = "cannot read " + source.path;
    return ok && readOk;
}

bool contentSize(const ContentSource& source, uint64_t* size, std::string* error) {
    if (source.path.empty()) {
        *size = source.bytes ? source.bytes->size() : 0;
        return true;
    }
    std::error_code ec;
    *size = std::filesystem::file_size(source.path, ec);
    if (ec) *error = "cannot read " + source.path + ": " + ec.message();
    return !ec;
}

bool describeContent(const ContentSource& source, uint64_t* size, uint8_t digest[16], std::string* error) {
    Md5Context md5;
    md5.init();
    const bool ok = streamContent(
        source,
        [&](const uint8_t* data, size_t length) {
            md5.update(data, length);
            return true;
        },
        size, error);
    md5.finish(digest);
    return ok;
}

}  // namespace pkgwriter
