// Two ratios, each measured in one run against a system tool on the same
// data:
//  - extracting a package of 2,000 files / 256 MiB (half compressible text,
//    half random) to disk, against tar -xzf of the same files
//    (goal: within 1.3 times);
//  - the same files streamed into their files as the install run writes
//    them (goal: at least as fast as tar -xzf, peak memory a few MiB);
//  - verifying the checksum trailer of a 256 MiB executable, against md5sum
//    (goal: within 1.1 times).
// Each side runs in a child process so that its peak memory (maximum
// resident set) is its own. The best of several runs counts.
//
//   bench_package [work folder (default $TMPDIR or /tmp)] [runs (default 3)]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "installer/core/decompress_manager.h"
#include "installer/core/installer_checksum.h"
#include "installer/core/package_extract.h"
#include "bench/support/bench_content.h"
#include "tools/package-writer/package_writer.h"

namespace {

namespace fs = std::filesystem;
using bench::content;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;
constexpr size_t kTotal = size_t(256) << 20;

struct Measure {
    double seconds;
    long peakKiB;
    int status;
};

// Runs `body` in a child process: wall time, the child's peak resident set
// and its exit status.
Measure inChild(const std::function<int()>& body) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

Measure shell(const std::string& command) {
    return inChild([&] {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
}

void reset(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

template <class F>
Measure best(int runs, F run) {
    Measure result{1e30, 0, 0};
    for (int i = 0; i < runs; ++i) {
        const Measure m = run();
        if (m.status != 0) return m;
        if (m.seconds < result.seconds) result.seconds = m.seconds;
        if (m.peakKiB > result.peakKiB) result.peakKiB = m.peakKiB;
    }
    return result;
}

void report(const char* what, const Measure& ours, const char* tool, const Measure& theirs, double goal) {
    const double ratio = ours.seconds / theirs.seconds;
    std::printf("%s: ours %.3f s (peak %ld MiB), %s %.3f s (peak %ld MiB): ratio %.2f (goal <= %.2f) %s\n", what,
                ours.seconds, ours.peakKiB / 1024, tool, theirs.seconds, theirs.peakKiB / 1024, ratio, goal,
                ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = fs::path(argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp")) / "bench_package";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    reset(base);
    const fs::path source = base / "source";
    const fs::path out = base / "out";
    fs::create_directories(source);

    // The data is made in child processes, so that this process stays small
    // and each measured child's peak resident set is its own (a forked
    // child starts with its parent's pages).
    const std::string packagePath = (base / "package.bin").string();
    const std::string archive = (base / "files.tgz").string();
    const std::string installer = (base / "installer").string();
    const Measure made = inChild([&] {
        // The files: alternately text and random, 256 MiB together.
        pkgwriter::PackageLayout pkg;
        pkg.blob1.files.push_back({"install.xml", {'<', 'x', '/', '>'}, {}, {}});
        size_t left = kTotal;
        for (int i = 0; i < kFiles; ++i) {
            const size_t size = i == kFiles - 1 ? left : kTotal / kFiles;
            left -= size;
            char name[32];
            std::snprintf(name, sizeof name, "f%04d.%s", i, i % 2 ? "bin" : "txt");
            pkgwriter::PackageFile file{name, content(size, uint64_t(i), i % 2 == 0), {}, {}};
            if (!pkgwriter::writeFile((source / name).string(), file.content)) return 1;
            pkg.blob2.files.push_back(std::move(file));
        }
        pkgwriter::Bytes package;
        std::string error;
        if (!pkgwriter::buildPackage(pkg, &package, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (!pkgwriter::writeFile(packagePath, package)) return 1;
        // A 256 MiB executable with its trailer.
        pkgwriter::Bytes image = content(kTotal, 99, false);
        const pkgwriter::Bytes trailer =
            pkgwriter::makeTrailer(image, pkgwriter::Trailer::Md5Sum, pkgwriter::Fault::None);
        image.insert(image.end(), trailer.begin(), trailer.end());
        return pkgwriter::writeFile(installer, image) ? 0 : 1;
    });
    if (made.status != 0 || shell("tar -czf " + archive + " -C " + source.string() + " .").status != 0) return 1;
    std::printf("package %.1f MiB, tar.gz %.1f MiB\n", double(fs::file_size(packagePath)) / (1 << 20),
                double(fs::file_size(archive)) / (1 << 20));

    // Each run opens the package in a fresh child and writes every packaged
    // file into `out` with `write`.
    auto writeEveryFile = [&](auto write) {
        return best(runs, [&] {
            reset(out);
            sync();
            return inChild([&] {
                DecompressManager manager;
                ErrorChain err;
                if (manager.init(err, packagePath.c_str(), 0, 3)) return 1;
                const FileRecordBlob& blob = manager.blob2();
                for (int32_t i = 0; i < blob.records.count; ++i) {
                    if (write(err, manager, blob.records[i].alias())) {
                        std::fprintf(stderr, "%s\n", err.toString().c_str());
                        return 1;
                    }
                }
                return 0;
            });
        });
    };
    const Measure ours = writeEveryFile([&](ErrorChain& err, DecompressManager& manager, const char* alias) -> bool {
        return bool(extractPackagedFile(err, manager, alias, out.c_str(), nullptr));
    });
    const Measure tar = best(runs, [&] {
        reset(out);
        sync();
        return shell("tar -xzf " + archive + " -C " + out.string());
    });
    report("extract 2000 files / 256 MiB", ours, "tar -xzf", tar, 1.3);

    // The same files streamed from the package into their files, as the
    // install run writes them: no file and no blob held whole.
    const Measure streamed = writeEveryFile([&](ErrorChain& err, DecompressManager& manager, const char* alias) -> bool {
        return bool(writePackagedFile(err, manager, alias, out.c_str(), alias, false));
    });
    report("stream 2000 files / 256 MiB", streamed, "tar -xzf", tar, 1.0);

    const Measure verify = best(runs, [&] { return inChild([&] { return verifyInstallerChecksum(installer.c_str()) ? 0 : 1; }); });
    const Measure md5sum = best(runs, [&] { return shell("md5sum " + installer + " > /dev/null"); });
    report("verify trailer of 256 MiB", verify, "md5sum", md5sum, 1.1);

    fs::remove_all(base);
    return ours.status == 0 && streamed.status == 0 && verify.status == 0 ? 0 : 1;
}
