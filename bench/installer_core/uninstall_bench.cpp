// Uninstalling logged files (100 to a logged folder; 2,000 unless told)
// against `rm -rf` of the same tree, in one run: the undo's own cost over
// the file system's, with the minimum and median of the rounds and the
// uninstallation's peak memory (goal at 50,000 files on a tmpfs: within
// 1.5x, under 64 MiB). A plain program, run by hand:
//   bench_uninstall [rounds] [files] [work folder (default /tmp)]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/quiet_installer.h"
#include "installer/core/installer.h"
#include "platform/filesystem.h"
#include "platform/state_dir.h"
#include "tests/platform/temp_state.h"

namespace {

class BenchInstaller : public QuietInstaller {
public:
    BenchInstaller() : QuietInstaller(true) {}
};

int kFolders = 20;
constexpr int kFilesPerFolder = 100;

// The tree below root/app, and the action log that installed it.
void makeTree(const std::string& root, std::string* log) {
    if (log) *log = root + "/desc.xml\r\n" + root + "/backup.bin\r\nNUMVARS\t0\r\n";
    for (int d = 0; d < kFolders; ++d) {
        std::string folder = root + "/app/part" + std::to_string(d);
        std::filesystem::create_directories(folder);
        if (log) *log += "DIR\t" + std::string(d == 0 ? "2" : "1") + "\t" + folder + "/\r\n";
        for (int f = 0; f < kFilesPerFolder; ++f) {
            std::string file = folder + "/file" + std::to_string(f) + ".dat";
            std::FILE* out = std::fopen(file.c_str(), "wb");
            std::fputs("content", out);
            std::fclose(out);
            if (log) *log += "FILE\tCREATE\t" + file + "\r\n";
        }
    }
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (argc > 2) kFolders = std::max(1, std::atoi(argv[2]) / kFilesPerFolder);
    const std::string base = argc > 3 ? argv[3] : "/tmp";
    std::string pattern = base + "/norda-bench-uninstall-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string root = pattern;
    ::setenv("NORDA_INSTALLER_PLATFORM_DIR", (root + "/state").c_str(), 1);
    // Every well-known folder lies in the work folder too: a run writes
    // nothing outside it.
    if (platform::setSettings(TempState::sandboxFolderSettings(root + "/folders")) != 0) return 1;
    std::vector<double> uninstallTimes, rmTimes;
    long peakKiB = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string log;
        makeTree(root, &log);
        { std::ofstream(root + "/install.log", std::ios::binary) << log; }
        log.clear();
        log.shrink_to_fit();
        ::chmod((root + "/install.log").c_str(), 0644);
        ::sync();
        // In a child: its peak memory is the uninstallation's own.
        auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            BenchInstaller installer;
            ErrorChain err;
            installer.initVariables(err, "HostInstallation", nullptr);
            installer.actionLogFile = platform::openCFile((root + "/install.log").c_str(), "rb");
            const int result = installer.uninstall(nullptr, nullptr);
            installer.closeActionLog();
            _exit(result == 0 ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        uninstallTimes.push_back(seconds(std::chrono::steady_clock::now() - start));
        peakKiB = std::max(peakKiB, long(usage.ru_maxrss));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::filesystem::exists(root + "/app")) {
            std::fprintf(stderr, "uninstall left files behind\n");
            return 1;
        }

        makeTree(root, nullptr);
        ::sync();
        const std::string command = "rm -rf '" + root + "/app'";
        start = std::chrono::steady_clock::now();
        const int rmStatus = std::system(command.c_str());
        rmTimes.push_back(seconds(std::chrono::steady_clock::now() - start));
        if (rmStatus != 0) return 1;
    }
    std::filesystem::remove_all(root);
    const int files = kFolders * kFilesPerFolder;
    const double ratio = *std::min_element(uninstallTimes.begin(), uninstallTimes.end()) /
                         *std::min_element(rmTimes.begin(), rmTimes.end());
    std::printf("uninstall of %d logged files: min %.2f ms, median %.2f ms, peak %ld MiB\n", files,
                1000 * *std::min_element(uninstallTimes.begin(), uninstallTimes.end()), 1000 * median(uninstallTimes),
                peakKiB / 1024);
    std::printf("rm -rf of the same tree:       min %.2f ms, median %.2f ms\n",
                1000 * *std::min_element(rmTimes.begin(), rmTimes.end()), 1000 * median(rmTimes));
    std::printf("ratio uninstall / rm -rf:      %.2f (median %.2f; goal: within 1.5) %s\n", ratio,
                median(uninstallTimes) / median(rmTimes), ratio <= 1.5 ? "met" : "MISSED");
    std::printf("peak memory: %ld MiB (goal: under 64 MiB) %s\n", peakKiB / 1024, peakKiB < 64 * 1024 ? "met" : "MISSED");
    return 0;
}
