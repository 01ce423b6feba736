// libFuzzer target for a large file's stream inflated in parts
// (installer/core/inflate_in_parts.h): the input is one zlib stream. It is
// inflated whole by one thread and in parts on two, and the two must agree:
// the same result, and the same bytes (before a failure, as far as both
// went). Any disagreement aborts. Run by hand, e.g.
//   ./fuzz_inflate_parts -max_total_time=60 corpus/
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/fuzz_scratch.h"
#include "installer/core/inflate_in_parts.h"
#include "installer/core/package_stream.h"

namespace {

class Keep : public ByteSink {
public:
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
        return err;
    }
    std::vector<uint8_t> bytes;
};

int inflateStream(const std::string& path, int64_t limit, bool parts, std::vector<uint8_t>* out) {
    PackageFileReader file;
    ErrorChain err;
    if (file.open(err, path.c_str())) return BoundedInflater::kReadFailed;
    BoundedInflater inflater;
    if (inflater.begin(file, 0, file.size(), limit) != Z_OK) return Z_MEM_ERROR;
    Keep sink;
    const int result = parts ? inflateInParts(err, file, inflater, 0, file.size(), limit, sink, 2)
                             : inflater.inflateAll(err, sink);
    ErrorChain::release(err);
    *out = std::move(sink.bytes);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string* input = fuzz_scratch::writtenInput("fuzz_inflate_parts", data, size);
    if (!input) return 0;
    const std::string& path = *input;
    // A limit the input's first byte chooses, around what small streams make.
    const int64_t limit = int64_t(size > 0 ? data[0] : 0) * 97 + 1;
    for (const int64_t room : {limit, int64_t(1) << 20}) {
        std::vector<uint8_t> whole, parts;
        const int one = inflateStream(path, room, false, &whole);
        const int several = inflateStream(path, room, true, &parts);
        const size_t both = whole.size() < parts.size() ? whole.size() : parts.size();
        if (one != several || (one == Z_STREAM_END && whole != parts) ||
            (both > 0 && std::memcmp(whole.data(), parts.data(), both) != 0)) {
            std::fprintf(stderr, "in parts: %d, %zu bytes; whole: %d, %zu bytes (limit %lld)\n", several,
                         parts.size(), one, whole.size(), (long long)room);
            std::abort();
        }
    }
    return 0;
}
