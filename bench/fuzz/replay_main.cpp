// The driver a fuzz target is linked with outside a libFuzzer build: it
// feeds the target's seed inputs (files, or folders of them, named on the
// command line as libFuzzer's corpus folders are) to LLVMFuzzerTestOneInput
// once each, so the test build keeps every target compiling and passing
// its seeds. A failing check aborts, as under libFuzzer.
//
// Every input is read before the target's LLVMFuzzerInitialize runs: some
// targets shut themselves into a folder of their own there, after which the
// names given here no longer resolve.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

struct SeedInput {
    std::string name;
    std::string bytes;
};

bool readSeed(const std::filesystem::path& path, std::vector<SeedInput>& inputs) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::fprintf(stderr, "cannot read the seed %s\n", path.c_str());
        return false;
    }
    inputs.push_back({path.string(), std::move(bytes)});
    return true;
}

// The regular files named, and those below the folders named, each
// folder's in the order of their names.
bool collectSeeds(const char* argument, std::vector<SeedInput>& inputs) {
    const std::filesystem::path path(argument);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return readSeed(path, inputs);
    if (!std::filesystem::is_directory(path, error)) {
        std::fprintf(stderr, "no seed file or folder at %s\n", argument);
        return false;
    }
    std::vector<std::filesystem::path> files;
    for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) files.push_back(it->path());
    if (error) {
        std::fprintf(stderr, "cannot list the seed folder %s: %s\n", argument, error.message().c_str());
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        if (!readSeed(file, inputs)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<SeedInput> inputs;
    for (int i = 1; i < argc; ++i)
        if (!collectSeeds(argv[i], inputs)) return 2;
    // A target without seeds would pass without running anything.
    if (inputs.empty()) {
        std::fprintf(stderr, "no seed inputs given\n");
        return 2;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    for (const SeedInput& input : inputs) {
        std::fprintf(stderr, "seed %s (%zu bytes)\n", input.name.c_str(), input.bytes.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.bytes.data()), input.bytes.size());
    }
    std::fprintf(stderr, "replayed %zu seed inputs\n", inputs.size());
    return 0;
}
