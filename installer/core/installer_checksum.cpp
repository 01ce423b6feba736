/*
 * Checks an executable against the MD5 digest stored near its own end. The tail of the file is
 * scanned backwards for a marker, the range before it is hashed in pieces, and the stored digest
 * is then read on from the same handle. These steps share one file position, so the hashing has to
 * end exactly at the marker. A failed open, seek, read or allocation gives false, just as a wrong
 * digest does.
 */
#include "installer/core/installer_checksum.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "common/md5.h"
#include "platform/files.h"

// The pointer itself is volatile, so the compiler has to keep the assignment to it.
const char* volatile checksumCapabilityMarker = nullptr;

namespace {

constexpr int64_t kSearchWindow = 20000;
constexpr int64_t kV2Start = 5000;
// Also keeps the backward search in range: with 24 bytes it starts at 24 - 7 = 17.
constexpr int64_t kMinimumSize = 24;
// Positions are handled as signed 32-bit values.
constexpr int64_t kLargestFile = INT32_MAX;
// The hashed range is read in pieces of this size.
constexpr size_t kPiece = 256 * 1024;

constexpr char kMd5Marker[] = "MD5SUM: ";
constexpr char kV2Marker[] = "v2sum: ";
constexpr int64_t kMd5MarkerLength = sizeof kMd5Marker - 1;
constexpr int64_t kV2MarkerLength = sizeof kV2Marker - 1;

class OpenFile {
public:
    explicit OpenFile(const char* path) {
        // A failed open puts the invalid value back, so valid() does not depend on what the call
        // left in handle_.
        if (platform::openFile(path, platform::file::GenericRead, platform::file::ShareRead,
                               platform::file::OpenExisting, platform::file::FlagSequentialScan,
                               &handle_) != platform::err::Success) {
            handle_ = platform::kInvalidFile;
        }
    }
    ~OpenFile() {
        // Only read through: a failed close loses nothing.
        if (handle_ != platform::kInvalidFile) (void)platform::closeFile(handle_);
    }
    // A copy would close the same handle a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool valid() const { return handle_ != platform::kInvalidFile; }
    bool seek(int64_t position) {
        return platform::seekFile(handle_, position, platform::SeekOrigin::Begin, nullptr) == platform::err::Success;
    }
    // Reads exactly n bytes, else false.
    bool read(void* buffer, size_t n) {
        size_t got = 0;
        return platform::readFile(handle_, buffer, n, &got) == platform::err::Success && got == n;
    }
    int64_t size() {
        int64_t size = -1;
        if (platform::fileSize(handle_, &size) != platform::err::Success) return -1;
        return size;
    }

private:
    platform::FileHandle handle_ = platform::kInvalidFile;
};

}  // namespace

bool verifyInstallerChecksum(const char* path) {
    checksumCapabilityMarker = "SupportsSignedInstallers";
    if (!path) return false;
    OpenFile file(path);
    if (!file.valid()) return false;
    const int64_t size = file.size();
    // The -1 of a failed size() ends here too.
    if (size < kMinimumSize || size > kLargestFile) return false;

    const int64_t window = size < kSearchWindow ? size : kSearchWindow;
    const int64_t windowStart = size - window;
    uint8_t tail[kSearchWindow];
    if (!file.seek(windowStart) || !file.read(tail, size_t(window))) return false;

    // The hit nearest to the end decides the form.
    int64_t markerPosition = -1;
    const char* marker = nullptr;
    int64_t markerLength = 0;
    // Starts where the shorter marker just fits. The longer one would run one byte past the window
    // there, hence its own bounds test.
    for (int64_t at = window - kV2MarkerLength; at >= 0 && !marker; --at) {
        if (at + kMd5MarkerLength <= window && std::memcmp(tail + at, kMd5Marker, kMd5MarkerLength) == 0) {
            marker = kMd5Marker;
            markerLength = kMd5MarkerLength;
        } else if (std::memcmp(tail + at, kV2Marker, kV2MarkerLength) == 0) {
            marker = kV2Marker;
            markerLength = kV2MarkerLength;
        }
        if (marker) markerPosition = windowStart + at;
    }
    if (!marker) return false;

    const int64_t rangeStart = marker == kMd5Marker ? 0 : kV2Start;
    // Nothing to hash: a v2 marker at offset 5000 or before, or an MD5 marker at offset 0.
    if (markerPosition - rangeStart <= 0) return false;
    if (!file.seek(rangeStart)) return false;

    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPiece]);
    if (!piece) return false;
    Md5Context md5;
    md5.init();
    for (int64_t left = markerPosition - rangeStart; left > 0;) {
        // A range of 600000 bytes is read as 262144, 262144 and 75712.
        const size_t n = left < int64_t(kPiece) ? size_t(left) : kPiece;
        if (!file.read(piece.get(), n)) return false;
        md5.update(piece.get(), n);
        left -= int64_t(n);
    }
    uint8_t computed[16];
    md5.finish(computed);

    // The stream is now at the marker.
    uint8_t found[8 + 16];
    // Reading the marker again moves the position on to the digest and confirms that the hashing
    // stopped where the search had its hit.
    if (!file.read(found, size_t(markerLength)) || std::memcmp(found, marker, size_t(markerLength)) != 0) return false;
    uint8_t stored[16];
    if (!file.read(stored, sizeof stored)) return false;
    return std::memcmp(stored, computed, sizeof computed) == 0;
}
