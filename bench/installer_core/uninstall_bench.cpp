// Uninstalling 2,000 logged files (in 20 logged folders) against `rm -rf`
// of the same tree, in one run: the undo's own cost over the file system's.
// A plain program, run by hand: bench_uninstall [rounds]
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

class BenchInstaller : public QuietInstaller {
public:
    BenchInstaller() : QuietInstaller(true) {}
};

constexpr int kFolders = 20;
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

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char folder[] = "/tmp/norda-bench-uninstall-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    const std::string root = folder;
    ::setenv("NORDA_INSTALLER_PLATFORM_DIR", (root + "/state").c_str(), 1);
    double uninstallTime = 0, rmTime = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string log;
        makeTree(root, &log);
        { std::ofstream(root + "/install.log", std::ios::binary) << log; }
        ::chmod((root + "/install.log").c_str(), 0644);
        ::sync();
        BenchInstaller installer;
        ErrorChain err;
        installer.initVariables(err, "HostInstallation", nullptr);
        installer.actionLogFile = platform::openCFile((root + "/install.log").c_str(), "rb");
        auto start = std::chrono::steady_clock::now();
        int result = installer.uninstall(nullptr, nullptr);
        uninstallTime += seconds(std::chrono::steady_clock::now() - start);
        installer.closeActionLog();
        if (result != 0 || std::filesystem::exists(root + "/app")) {
            std::fprintf(stderr, "uninstall left files behind (result %d)\n", result);
            return 1;
        }

        makeTree(root, nullptr);
        ::sync();
        const std::string command = "rm -rf '" + root + "/app'";
        start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        rmTime += seconds(std::chrono::steady_clock::now() - start);
        if (status != 0) return 1;
    }
    std::filesystem::remove_all(root);
    std::printf("uninstall of %d logged files: %.2f ms per run\n", kFolders * kFilesPerFolder,
                1000 * uninstallTime / rounds);
    std::printf("rm -rf of the same tree:       %.2f ms per run\n", 1000 * rmTime / rounds);
    std::printf("ratio uninstall / rm -rf:       %.2f (goal: within 1.2)\n", uninstallTime / rmTime);
    return 0;
}
