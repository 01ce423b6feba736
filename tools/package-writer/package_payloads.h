// A plain blob's compressed payloads made ahead of the writer, on helper
// threads. Each file of a plain blob is a zlib stream of its own, so files
// compress apart and the writer puts each one in its place, in order: the
// package is byte for byte the one a single thread writes, whatever the
// number of threads, because every payload is made by the same steps
// (only the thread differs). A payload is made whole in memory only for a
// file of at most kWholePayload bytes, and only so many files and bytes
// ahead of the writer at once, so the writer's memory stays bounded;
// larger files are compressed as they are read (deflateContent).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/package-writer/package_sink.h"
#include "tools/package-writer/package_writer.h"

namespace pkgwriter {

// At most this much content is compressed whole in memory.
constexpr uint64_t kWholePayload = uint64_t(4) << 20;

struct Payload {
    bool ok = false;
    std::string error;  // why not, when not ok
    uint64_t size = 0;  // the content's bytes as read
    uint8_t digest[16] = {};
    Bytes compressed;   // the zlib stream
};

class PayloadsAhead {
public:
    // `wanted(i)`: whether file i is compressed as a payload of its own.
    // With `threads` of 1 or less, take() makes each payload itself.
    PayloadsAhead(const std::vector<PackageFile>& files, std::function<bool(size_t)> wanted, int level, int threads);
    ~PayloadsAhead();
    PayloadsAhead(const PayloadsAhead&) = delete;
    PayloadsAhead& operator=(const PayloadsAhead&) = delete;
    // Whether file i is made here (wanted and small enough); take() then
    // gives its payload. The files are taken in order.
    bool whole(size_t i);
    [[nodiscard]] Payload take(size_t i);

private:
    void queueThrough(size_t i);
    void work();
    const std::vector<PackageFile>& files_;
    std::function<bool(size_t)> wanted_;
    int level_;
    int threads_;
    std::vector<signed char> whole_;  // per file: -1 not yet known, 0 no, 1 yes
    std::vector<uint64_t> sizes_;     // per file made here: its size when looked at
    Bytes ownOut_;
    MemorySink ownSink_{ownOut_};
    std::unique_ptr<Deflater> own_;   // take()'s, without helpers
    // What the writer's thread alone touches: the next file to look at and
    // what is queued or made but not taken.
    size_t next_ = 0;
    std::map<size_t, uint64_t> ahead_;  // file -> its size when queued
    uint64_t bytesAhead_ = 0;
    std::map<size_t, Payload> taken_;   // made, come over, not yet taken
    // Shared with the helpers.
    std::mutex mutex_;
    std::condition_variable queuedOne_;
    std::condition_variable madeOne_;
    std::deque<std::vector<size_t>> queue_;  // runs of files
    std::map<size_t, Payload> made_;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
    bool helpersTried_ = false;
};

}  // namespace pkgwriter
