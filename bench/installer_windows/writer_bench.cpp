/*
 * Builds two source trees in turn below a work folder and times packing each one with the writer
 * program and with tar. The caller fills `source` first; the pair loop then reads it every round
 * and leaves its outputs beside it, outside what tar archives. A failed run ends the case at once,
 * while a missed goal is only remembered, so the second tree is still measured.
 */
#include "bench/installer_windows/writer_bench.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/installer_windows/bench_timing.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// One tree: the writer's package of it and tar -czf of it, in interleaved
// pairs.
bool packPairs(const fs::path& base, const char* what, const std::vector<std::string>& input, int runs) {
    const fs::path source = base / "source";
    const std::string package = (base / "package.bin").string();
    const std::string archive = (base / "files.tgz").string();
    Series writer, tar;
    // Removing the old package makes each run create its output anew, and the sync keeps earlier
    // unwritten data from being flushed during the run.
    const auto ours = [&] {
        fs::remove(package);
        sync();
        std::vector<std::string> arguments = {NORDA_PACKAGE_WRITER_PROGRAM};
        arguments.insert(arguments.end(), input.begin(), input.end());
        arguments.insert(arguments.end(), {"-o", package});
        const Measure m = run({{arguments, {}}});
        if (m.status == 0) writer.add(m);
        return m.status == 0;
    };
    const auto theirs = [&] {
        fs::remove(archive);
        sync();
        const Measure m = run({{{"tar", "-czf", archive, "-C", source.string(), "."}, {}}});
        if (m.status == 0) tar.add(m);
        return m.status == 0;
    };
    // The shell writes to the same output directly, so buffered text must go out first to stay in
    // order.
    std::fflush(stdout);
    shell(std::string("uptime | sed 's/^/load before the writer case (") + what + "):/'");
    for (int i = 0; i < runs; ++i) {
        // Even rounds start with the writer, odd ones with tar. A failure in the first side skips
        // the second.
        const bool done = i % 2 ? theirs() && ours() : ours() && theirs();
        if (!done) {
            std::fprintf(stderr, "%s: a side failed\n", what);
            return false;
        }
    }
    std::fflush(stdout);
    shell(std::string("uptime | sed 's/^/load after the writer case (") + what + "):/'");
    // These are the last round's outputs.
    std::printf("%s: package %.1f MiB, tar.gz %.1f MiB\n", what, double(fs::file_size(package)) / (1 << 20),
                double(fs::file_size(archive)) / (1 << 20));
    const bool met = reportPairs(what, writer, "tar -czf", tar, 1.0);
    std::printf("%s, processor time: writer median %.3f s, tar -czf median %.3f s (for information)\n", what,
                quantile(writer.cpuSeconds, 0.5), quantile(tar.cpuSeconds, 0.5));
    return met;
}

}  // namespace

bool runWriterCase(const fs::path& base, int runs) {
    runs = std::max(runs, 3);
    bool allMet = true;
    {
        fs::remove_all(base);
        const fs::path source = base / "source";
        for (int i = 0; i < 50000; ++i) {
            const fs::path folder = source / ("d" + std::to_string(i / 500));
            if (i % 500 == 0) fs::create_directories(folder);
            char name[32];
            std::snprintf(name, sizeof name, "f%05d.%s", i, i % 2 == 0 ? "txt" : "bin");
            // Sizes spread over 1024 to 4096 bytes and repeat on every run: file 1 gets 1024 +
            // 2945 = 3969. The 64-bit product can't overflow here.
            const size_t size = size_t(1024 + (uint64_t(i) * 2654435761u) % 3073);
            if (!pkgwriter::writeFile((folder / name).string(), content(size, uint64_t(i), i % 2 == 0))) return false;
        }
        // `&=` doesn't short-circuit, so an earlier miss can't skip a measurement.
        allMet &= packPairs(base, "pack 50000 files of 1-4 KiB", {"--dir2", source.string()}, runs);
    }
    {
        fs::remove_all(base);
        const fs::path source = base / "source";
        fs::create_directories(source);
        const std::string big = (source / "big.txt").string();
        if (!pkgwriter::writeFile(big, content(size_t(1) << 30, 1, true))) return false;
        allMet &= packPairs(base, "pack one 1 GiB file", {"--file2", "big=" + big}, runs);
    }
    fs::remove_all(base);
    return allMet;
}
