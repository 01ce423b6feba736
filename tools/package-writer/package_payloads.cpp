#include "tools/package-writer/package_payloads.h"

#include <system_error>

#include "common/md5.h"

namespace pkgwriter {

namespace {

// Files and content bytes queued or made but not yet taken, at most: the
// helpers stay busy while the writer's memory stays bounded.
constexpr size_t kFilesAheadPerThread = 16;
constexpr uint64_t kBytesAhead = uint64_t(64) << 20;

// One file's payload, as deflateContent makes it but into memory; the same
// messages when it fails.
void makePayload(const PackageFile& file, Deflater& deflater, Payload* payload) {
    MemorySink sink(payload->compressed);
    Md5Context md5;
    md5.init();
    bool compressed = deflater.restart(sink);
    const bool read = streamContent(
        {&file.content, file.path},
        [&](const uint8_t* data, size_t length) {
            md5.update(data, length);
            compressed = compressed && deflater.feed(data, length);
            return compressed;
        },
        &payload->size, &payload->error);
    md5.finish(payload->digest);
    if (!read && compressed) return;
    if (!compressed || !deflater.finish()) {
        payload->error = "zlib failed on " + file.alias;
        return;
    }
    payload->ok = true;
}

}  // namespace

PayloadsAhead::PayloadsAhead(const std::vector<PackageFile>& files, std::function<bool(size_t)> wanted, int level,
                             int threads)
    : files_(files), wanted_(std::move(wanted)), level_(level), threads_(threads), whole_(files.size(), -1), sizes_(files.size(), 0) {}

PayloadsAhead::~PayloadsAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    queuedOne_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

bool PayloadsAhead::whole(size_t i) {
    if (whole_[i] < 0) {
        std::string ignored;  // a file that cannot be looked at fails where it is read
        whole_[i] = wanted_(i) && contentSize({&files_[i].content, files_[i].path}, &sizes_[i], &ignored) &&
                    sizes_[i] <= kWholePayload;
    }
    return whole_[i] == 1;
}

// Queues file i and as many after it as the bounds allow.
void PayloadsAhead::queueThrough(size_t i) {
    if (!helpersTried_) {
        helpersTried_ = true;
        for (int started = 0; started < threads_; ++started) {
            try {
                helpers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the ones there do it all
            }
        }
    }
    std::vector<size_t> added;
    const size_t mostFiles = kFilesAheadPerThread * helpers_.size();
    while (next_ < files_.size() && (next_ <= i || (ahead_.size() < mostFiles && bytesAhead_ < kBytesAhead))) {
        const size_t k = next_++;
        if (!whole(k)) continue;
        ahead_[k] = sizes_[k];
        bytesAhead_ += sizes_[k];
        added.push_back(k);
    }
    if (added.empty()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.insert(queue_.end(), added.begin(), added.end());
    }
    queuedOne_.notify_all();
}

Payload PayloadsAhead::take(size_t i) {
    Payload payload;
    if (threads_ <= 1 || (helpersTried_ && helpers_.empty())) {
        if (!own_) own_ = std::make_unique<Deflater>(ownSink_, level_);
        makePayload(files_[i], *own_, &payload);
        return payload;
    }
    queueThrough(i);
    if (helpers_.empty()) return take(i);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        madeOne_.wait(lock, [&] { return made_.count(i) != 0; });
        payload = std::move(made_[i]);
        made_.erase(i);
    }
    bytesAhead_ -= ahead_[i];
    ahead_.erase(i);
    // The next ones start while this one is written.
    queueThrough(i);
    return payload;
}

void PayloadsAhead::work() {
    Bytes unused;
    MemorySink nowhere(unused);
    Deflater deflater(nowhere, level_);
    for (;;) {
        size_t k = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queuedOne_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            k = queue_.front();
            queue_.pop_front();
        }
        Payload payload;
        makePayload(files_[k], deflater, &payload);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            made_.emplace(k, std::move(payload));
        }
        madeOne_.notify_one();
    }
}

}  // namespace pkgwriter
