#include "tools/package-writer/package_payloads.h"

#include <new>
#include <system_error>

#include "common/md5.h"

namespace pkgwriter {

namespace {

// A helper's run of files: at most this many, or about this many bytes.
constexpr size_t kRunFiles = 32;
constexpr uint64_t kRunBytes = uint64_t(1) << 20;
// Runs (per helper) and content bytes queued or made but not yet taken, at
// most: the helpers stay busy while the writer's memory stays bounded.
constexpr size_t kRunsAheadPerThread = 4;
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

// Queues file i and as many after it as the bounds allow, in runs of
// consecutive files: the helpers and the writer meet once a run, not once
// a file (for files of a few KiB the meetings cost more than the work).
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
    const size_t mostFiles = kRunFiles * kRunsAheadPerThread * helpers_.size();
    // Topped up once half the window is taken, not after every file.
    if (next_ > i && 2 * ahead_.size() > mostFiles) return;
    std::vector<std::vector<size_t>> added;
    std::vector<size_t> run;
    uint64_t runBytes = 0;
    while (next_ < files_.size() && (next_ <= i || (ahead_.size() < mostFiles && bytesAhead_ < kBytesAhead))) {
        const size_t k = next_++;
        if (!whole(k)) continue;
        ahead_[k] = sizes_[k];
        bytesAhead_ += sizes_[k];
        run.push_back(k);
        runBytes += sizes_[k];
        if (run.size() == kRunFiles || runBytes >= kRunBytes) {
            added.push_back(std::move(run));
            run.clear();
            runBytes = 0;
        }
    }
    if (!run.empty()) added.push_back(std::move(run));
    if (added.empty()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::vector<size_t>& one : added) queue_.push_back(std::move(one));
    }
    if (added.size() == 1) queuedOne_.notify_one();
    else queuedOne_.notify_all();
}

Payload PayloadsAhead::take(size_t i) {
    Payload payload;
    if (threads_ <= 1 || (helpersTried_ && helpers_.empty())) {
        if (!own_) own_ = std::make_unique<Deflater>(ownSink_, level_, kRestartSpacing);
        makePayload(files_[i], *own_, &payload);
        return payload;
    }
    queueThrough(i);
    if (helpers_.empty()) return take(i);
    if (taken_.count(i) == 0) {
        // What the helpers made so far comes over at once.
        std::unique_lock<std::mutex> lock(mutex_);
        madeOne_.wait(lock, [&] { return made_.count(i) != 0; });
        taken_.merge(made_);
    }
    const auto at = taken_.find(i);
    payload = std::move(at->second);
    taken_.erase(at);
    bytesAhead_ -= ahead_[i];
    ahead_.erase(i);
    // The next ones start while this one is written.
    queueThrough(i);
    return payload;
}

void PayloadsAhead::work() {
    Bytes unused;
    MemorySink nowhere(unused);
    Deflater deflater(nowhere, level_, kRestartSpacing);
    for (;;) {
        std::vector<size_t> run;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queuedOne_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            run = std::move(queue_.front());
            queue_.pop_front();
        }
        std::map<size_t, Payload> payloads;
        for (const size_t k : run) {
            Payload& payload = payloads[k];
            try {
                makePayload(files_[k], deflater, &payload);
            } catch (const std::bad_alloc&) {
                payload = Payload{};
                payload.error = "out of memory compressing " + files_[k].alias;
            }
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            made_.merge(payloads);
        }
        madeOne_.notify_one();
    }
}

}  // namespace pkgwriter
