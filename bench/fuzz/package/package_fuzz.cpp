// libFuzzer target for the package reader: the input is a whole package
// file. Every blob is loaded, every file read, every embedded installation
// looked up and opened (two levels deep), and the checksum trailer checked. Run by hand, e.g.
//   ./fuzz_package -max_total_time=60 corpus/
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/support/fuzz_scratch.h"
#include "installer/core/decompress_manager.h"
#include "installer/core/installer_checksum.h"

namespace {


// Takes streamed content; with `stopAfter` at 0 or more it refuses the
// piece that passes that many bytes, as a full disk would.
class CountingSink : public ByteSink {
public:
    explicit CountingSink(int64_t stopAfter) : stopAfter_(stopAfter) {}
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        if (size > 0) checksum_ = uint8_t(checksum_ ^ data[0] ^ data[size - 1]);
        total_ += int64_t(size);
        if (stopAfter_ >= 0 && total_ > stopAfter_) return newError(err, "CountingSink", -1, "Stopped");
        return err;
    }

private:
    int64_t stopAfter_;
    int64_t total_ = 0;
    volatile uint8_t checksum_ = 0;
};

void readAll(DecompressManager& manager, const FileRecordBlob& blob) {
    for (int32_t i = 0; i < blob.records.count; ++i) {
        const FileRecordEntry& entry = blob.records[i];
        int64_t size = 0;
        uint8_t* buffer = nullptr;
        FileRecordEntry out;
        ErrorChain err;
        manager.decompressFile(err, entry.alias(), size, buffer, out);
        ErrorChain::release(err);
        manager.decompressFile(err, entry.targetAlias(), size, buffer, out);
        ErrorChain::release(err);
        delete[] buffer;
        // The streamed reads, whole and stopped by the sink, in turn: a
        // stopped read must leave the reader able to serve the next one.
        CountingSink sink(i % 2 ? int64_t(i) : -1);
        manager.streamFile(err, entry.alias(), sink, &out);
        ErrorChain::release(err);
    }
}

// Loads the package at `offset` in stages, as the installer does, reads
// every file, and opens each embedded installation where it lies in the same
// file, as an installation with embedded ones does.
void readPackage(const std::string& path, int64_t offset, int depth) {
    DecompressManager manager;
    ErrorChain err;
    manager.init(err, path.c_str(), offset, DecompressManager::LoadBlob1);
    ErrorChain::release(err);
    manager.init(err, nullptr, -1, DecompressManager::LoadBlob2 | DecompressManager::LoadInstallations);
    ErrorChain::release(err);
    readAll(manager, manager.blob1());
    readAll(manager, manager.blob2());
    const bool loaded = (manager.loadedBits() & DecompressManager::InstallationsLoaded) != 0;
    for (int32_t i = 0; i < manager.installations().records.count; ++i) {
        const InstallationEntry& entry = manager.installations().records[i];
        int64_t payloadSize = 0;
        const uint8_t* payload = nullptr;
        if (!manager.extractInstallationFile(err, entry.record.alias, payloadSize, payload, nullptr)) {
            // Touch both ends of the payload: it must lie in the blob.
            volatile uint8_t sink = 0;
            if (payloadSize > 0) sink = payload[0] ^ payload[payloadSize - 1];
            (void)sink;
        }
        ErrorChain::release(err);
        // A loaded blob lies inside the file, so the sum cannot overflow.
        if (loaded && depth < 2) {
            readPackage(path,
                        offset + manager.getBinaryHeader().installationsHeaderOffset +
                            int64_t(sizeof(InstallationsHeader)) + entry.payloadPosition,
                        depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string* input = fuzz_scratch::writtenInput("fuzz_package", data, size);
    if (!input) return 0;
    const std::string& path = *input;

    readPackage(path, 0, 0);
    verifyInstallerChecksum(path.c_str());
    return 0;
}
