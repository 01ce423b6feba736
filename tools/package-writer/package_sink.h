// Where the package writer puts what it writes, and where it takes a file's
// content from, a piece at a time: a package may hold files larger than
// memory, so neither the content nor the compressed payloads are ever held
// whole. A record whose sizes and digest are known only once its payload is
// written is written first as a placeholder and overwritten in place; the
// deliberate defects of test packages are made the same way.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/md5.h"

namespace pkgwriter {

using Bytes = std::vector<uint8_t>;

class Sink {
public:
    virtual ~Sink() = default;
    [[nodiscard]] virtual bool write(const void* data, size_t size) = 0;
    // Replaces bytes already written; false where the sink cannot go back.
    [[nodiscard]] virtual bool overwrite(uint64_t at, const void* data, size_t size) = 0;
    [[nodiscard]] virtual bool readBack(uint64_t at, void* data, size_t size) = 0;
    // Drops what was written from `size` on.
    [[nodiscard]] virtual bool truncate(uint64_t size) = 0;
    virtual uint64_t size() const = 0;
};

class MemorySink : public Sink {
public:
    explicit MemorySink(Bytes& bytes) : bytes_(bytes) {}
    bool write(const void* data, size_t size) override;
    bool overwrite(uint64_t at, const void* data, size_t size) override;
    bool readBack(uint64_t at, void* data, size_t size) override;
    bool truncate(uint64_t size) override;
    uint64_t size() const override { return bytes_.size(); }

private:
    Bytes& bytes_;
};

// A new file at `path`, its first `leadingZeros` bytes left as a hole.
class FileSink : public Sink {
public:
    FileSink(const std::string& path, int64_t leadingZeros);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    bool opened() const { return file_ != nullptr; }
    bool write(const void* data, size_t size) override;
    bool overwrite(uint64_t at, const void* data, size_t size) override;
    bool readBack(uint64_t at, void* data, size_t size) override;
    bool truncate(uint64_t size) override;
    uint64_t size() const override { return size_; }
    bool failed() const { return failed_; }
    // Flushes and closes; false when anything written was lost.
    [[nodiscard]] bool close();

private:
    [[nodiscard]] bool seek(uint64_t at);
    std::string path_;
    FILE* file_ = nullptr;
    uint64_t size_ = 0;
    bool failed_ = false;
};

// The input between two restart points of a file's stream (below).
inline constexpr uint64_t kRestartSpacing = uint64_t(4) << 20;

// One zlib stream written into a sink as its input arrives, with the
// parameters of zlib's one-call compress2, so that its bytes are the same.
// restart() begins the next stream with the same state and buffers: a
// writer of many files makes them once, not once a file.
//
// With `restartEvery` set, the stream gets a restart point after every so
// many bytes of input when more input follows: a full flush (the history
// forgotten, an empty stored block ending on a byte: 00 00 FF FF), after
// which the rest of the stream can be inflated with no knowledge of what
// came before. The reader inflates a large file's parts on several threads
// from there; the stream stays one valid zlib stream that any inflater
// reads whole, a little larger than without them. A stream of no more than
// `restartEvery` bytes of input is what compress2 writes.
class Deflater {
public:
    Deflater(Sink& out, int level, uint64_t restartEvery = 0);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    [[nodiscard]] bool feed(const uint8_t* data, size_t size);
    [[nodiscard]] bool finish();
    // A new stream into `out`, as a new Deflater of the same level writes it.
    [[nodiscard]] bool restart(Sink& out);
    uint64_t written() const { return written_; }

private:
    [[nodiscard]] bool run(const uint8_t* data, size_t size, int flush);
    Sink* out_;
    uint64_t restartEvery_;
    uint64_t fed_ = 0;  // input taken into this stream
    z_stream stream_{};
    bool made_ = false;   // deflateInit succeeded: deflateEnd is owed
    bool ready_ = false;
    uint64_t written_ = 0;
    // Neither is zero-filled: zlib writes the one, feed() the other.
    std::unique_ptr<uint8_t[]> buffer_;
    size_t bufferSize_ = 0;
    std::unique_ptr<uint8_t[]> staged_;
    size_t stagedSize_ = 0;
};

// A file's content as the package holds it: the bytes given, or those of a
// file read a piece at a time.
struct ContentSource {
    const Bytes* bytes = nullptr;
    std::string path;  // read when not empty
};

// Hands `take` the content piece by piece; `size` gets how many bytes it
// had. False with a message when the file cannot be read or `take` fails.
[[nodiscard]] bool streamContent(const ContentSource& source, const std::function<bool(const uint8_t*, size_t)>& take,
                                 uint64_t* size, std::string* error);
// As streamContent, with the reading and `md5` on a helper thread while
// `take` runs on the caller's: a large file's digest and reads overlap its
// compression.
[[nodiscard]] bool streamContentAhead(const ContentSource& source, Md5Context& md5,
                                      const std::function<bool(const uint8_t*, size_t)>& take, uint64_t* size,
                                      std::string* error);
// The content's size as it stands now, without reading it.
[[nodiscard]] bool contentSize(const ContentSource& source, uint64_t* size, std::string* error);
// The content's size and MD5 digest.
[[nodiscard]] bool describeContent(const ContentSource& source, uint64_t* size, uint8_t digest[16],
                                   std::string* error);

}  // namespace pkgwriter
