// MD5 throughput on a 256 MiB file, against md5sum on the same file in the
// same run. Goal: at most 1.1 times md5sum's time.
//
//   bench_common_md5 [size in MiB] [runs]
//
// The file is made in a temporary folder and read once before timing, so
// both sides read it from the page cache. Each side's best run counts.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/md5.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each snprintf call may write three bytes, two digits and a terminator, and the next byte's
// digits overwrite that terminator. Byte 1 with value 0x0a puts "0a" at text[2] and text[3]; the
// last terminator lands at text[32], hence 33 characters.
std::string hex(const uint8_t digest[16]) {
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

// The file is written in chunks of 1 MiB (1 << 17 words of 8 bytes). The generator starts from a
// fixed value, so a given size has the same content in every run.
bool makeFile(const std::string& path, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::vector<uint64_t> chunk(1 << 17);
    uint64_t x = 0x9e3779b97f4a7c15ull;
    for (size_t done = 0; done < size;) {
        for (auto& w : chunk) {
            // x carries over from chunk to chunk, so chunks don't repeat. It must not start at
            // zero: shifts and xors would keep it there.
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        // The last chunk is cut to what remains, so the file has exactly the size asked for.
        const size_t n = std::min(size - done, chunk.size() * sizeof(uint64_t));
        if (std::fwrite(chunk.data(), 1, n, file) != n) {
            std::fclose(file);
            return false;
        }
        done += n;
    }
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    return std::fclose(file) == 0;
}

// Returns an empty text when the file can't be opened. The caller owns the buffer, which keeps its
// allocation out of the timed runs.
std::string ours(const std::string& path, std::vector<char>& buffer) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return "";
    Md5Context context;
    context.init();
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) context.update(buffer.data(), got);
    std::fclose(file);
    uint8_t digest[16];
    context.finish(digest);
    return hex(digest);
}

// The time measured around this includes starting a shell and the tool, and pclose waits until
// they have ended.
std::string md5sum(const std::string& path) {
    const std::string command = "md5sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    char line[256] = "";
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    // The digest is the first 32 characters of the line; strnlen stops earlier if the line is
    // shorter.
    return got ? std::string(line, strnlen(line, 32)) : "";
}

// Keeps the smallest time, but the result of the last run. With zero runs f is not called and
// result stays empty, which main then reports as a failure.
template <class F>
double bestSeconds(int runs, F&& f, std::string& result) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        result = f();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const size_t size = mib << 20;

    std::string base = std::filesystem::temp_directory_path().string() + "/md5_bench_XXXXXX";
    // mkdtemp replaces the X characters inside base itself, so from here on base names the real
    // folder.
    if (!mkdtemp(base.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = base + "/data.bin";
    if (!makeFile(path, size)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::filesystem::remove_all(base);
        return 1;
    }

    std::vector<char> buffer(1 << 20);
    std::string digestOurs, digestTool;
    ours(path, buffer);  // warm the page cache
    const double tool = bestSeconds(runs, [&] { return md5sum(path); }, digestTool);
    const double mine = bestSeconds(runs, [&] { return ours(path, buffer); }, digestOurs);
    std::filesystem::remove_all(base);

    const double megabytes = double(size) / (1 << 20);
    std::printf("file      %zu MiB, best of %d runs\n", mib, runs);
    std::printf("md5sum    %.3f s  %7.1f MiB/s  %s\n", tool, megabytes / tool, digestTool.c_str());
    std::printf("Md5       %.3f s  %7.1f MiB/s  %s\n", mine, megabytes / mine, digestOurs.c_str());
    std::printf("ratio     %.3f (Md5 time / md5sum time; goal <= 1.1)\n", mine / tool);
    // Two failed sides would both give an empty text and compare equal, so the tool's digest is
    // also checked for being empty.
    if (digestTool.empty() || digestOurs != digestTool) {
        std::fprintf(stderr, "digests differ\n");
        return 1;
    }
    return 0;
}
