// The install run and its uninstallation at scale, each against a system
// tool on the same files in the same run:
//  - installing a package of 2,000 files / 256 MiB (half compressible text,
//    half random) with the install run (action log, backup file, safe
//    replacement of every file), against tar -xzf of the same files
//    (goal: at least as fast);
//  - uninstalling it through its action log, against rm -rf of the tree.
// Each side runs in a child process so that its peak memory (maximum
// resident set) is its own. The best of several runs counts.
//
//   bench_install [work folder (default $TMPDIR or /tmp)] [runs (default 3)]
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

#include "platform/run_folder.h"
#include "installer/windows/wini.h"
#include "tools/package-writer/package_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;
constexpr size_t kTotal = size_t(256) << 20;

struct Measure {
    double seconds;
    long peakKiB;
    int status;
};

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

pkgwriter::Bytes content(size_t size, uint64_t seed, bool text) {
    static const char* const words[] = {"installer", "package", "archive", "the",    "of",     "folder",
                                        "target",    "alias",   "record",  "stripe", "digest", "and",
                                        "a",         "file",    "to",      "is",     "with",   "extraction"};
    pkgwriter::Bytes out;
    out.reserve(size + 16);
    uint64_t x = seed * 0x9e3779b97f4a7c15ull + 1;
    while (out.size() < size) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        if (!text) {
            for (int i = 0; i < 8 && out.size() < size; ++i) out.push_back(uint8_t(x >> (8 * i)));
            continue;
        }
        const char* word = words[(x >> 20) % (sizeof words / sizeof *words)];
        out.insert(out.end(), word, word + std::strlen(word));
        out.push_back((x >> 40) % 12 == 0 ? '\n' : ' ');
    }
    out.resize(size);
    return out;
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

// The installer of one run: bound to the package, initialised, quiet.
int installOnce(const std::string& packagePath) {
    platform::RunFolderGuard runFolder;
    Wini wini(0, 0, 0, true);
    ErrorChain err;
    if (wini.init(err, packagePath.c_str(), 0, InstallerMode::LoadFiles) || wini.loadRemainingPackageData(err)) {
        std::fprintf(stderr, "%s\n", err.toString().c_str());
        return 1;
    }
    if (wini.initialize(nullptr) != 0) return 1;
    return wini.install(nullptr) == 0 ? 0 : 1;
}

int uninstallOnce(const std::string& logPath) {
    platform::RunFolderGuard runFolder;
    Wini wini(0, 0, 0, true);
    ErrorChain err;
    if (wini.init(err, logPath.c_str(), 0, InstallerMode::Uninstall)) {
        std::fprintf(stderr, "%s\n", err.toString().c_str());
        return 1;
    }
    try {
        wini.initUninstall(nullptr, nullptr);
    } catch (const GenericError& error) {
        std::fprintf(stderr, "%s\n", error.message());
        return 1;
    }
    return wini.uninstall(nullptr, nullptr) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = fs::path(argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp")) / "bench_install";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    fs::remove_all(base);
    const fs::path source = base / "source";
    const fs::path out = base / "out";
    fs::create_directories(source);
    fs::create_directories(base / "state");
    fs::permissions(base / "state", fs::perms::owner_all);
    setenv("NORDA_INSTALLER_PLATFORM_DIR", (base / "state").c_str(), 1);

    const std::string packagePath = (base / "package.bin").string();
    const std::string archive = (base / "files.tgz").string();
    const std::string logPath = (out / "uninstall" / "install.log").string();
    const Measure made = inChild([&] {
        std::string xml = "<NordaGroupInstallation><ProductDesc><Fullname>Bench</Fullname></ProductDesc>"
                          "<DefValues/><Installation><Uninstall><InstallLogFile>" +
                          logPath + "</InstallLogFile><InstallBackupFile>" + (out / "uninstall" / "backup.bin").string() +
                          "</InstallBackupFile><UninstallXmlFile>" + (out / "uninstall" / "install.xml").string() +
                          "</UninstallXmlFile></Uninstall></Installation><FileSet Name=\"all\">"
                          "<FN Alias=\"install.xml\" Dest=\"" +
                          (out / "uninstall").string() + "\">install.xml</FN>";
        pkgwriter::PackageLayout pkg;
        size_t left = kTotal;
        for (int i = 0; i < kFiles; ++i) {
            const size_t size = i == kFiles - 1 ? left : kTotal / kFiles;
            left -= size;
            char name[32];
            std::snprintf(name, sizeof name, "f%04d.%s", i, i % 2 ? "bin" : "txt");
            // Twenty folders of a hundred files each.
            std::string folder(1, 'd');
            folder += std::to_string(i / 100);
            pkgwriter::PackageFile file{name, content(size, uint64_t(i), i % 2 == 0), {}, {}};
            fs::create_directories(source / folder);
            if (!pkgwriter::writeFile((source / folder / name).string(), file.content)) return 1;
            pkg.blob1.files.push_back(std::move(file));
            xml += std::string("<FN Alias=\"") + name + "\" Dest=\"" + (out / folder).string() + "\">" + name + "</FN>";
        }
        xml += "</FileSet><UninstallWildcards><Files Dest=\"" + (out / "uninstall").string() +
               "\">*</Files></UninstallWildcards><Dialogs/></NordaGroupInstallation>";
        pkg.blob1.files.insert(pkg.blob1.files.begin(),
                               pkgwriter::PackageFile{"install.xml", pkgwriter::Bytes(xml.begin(), xml.end()), {}, {}});
        pkgwriter::Bytes package;
        std::string error;
        if (!pkgwriter::buildPackage(pkg, &package, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return pkgwriter::writeFile(packagePath, package) ? 0 : 1;
    });
    if (made.status != 0 || shell("tar -czf " + archive + " -C " + source.string() + " .").status != 0) return 1;
    std::printf("package %.1f MiB, tar.gz %.1f MiB\n", double(fs::file_size(packagePath)) / (1 << 20),
                double(fs::file_size(archive)) / (1 << 20));

    Measure install{1e30, 0, 0}, uninstall{1e30, 0, 0};
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(out);
        sync();
        const Measure in = inChild([&] { return installOnce(packagePath); });
        if (in.status != 0) {
            std::fprintf(stderr, "the install run failed\n");
            return 1;
        }
        install.seconds = std::min(install.seconds, in.seconds);
        install.peakKiB = std::max(install.peakKiB, in.peakKiB);
        sync();
        const Measure un = inChild([&] { return uninstallOnce(logPath); });
        if (un.status != 0 || fs::exists(out / "d0")) {
            std::fprintf(stderr, "the uninstallation failed\n");
            return 1;
        }
        uninstall.seconds = std::min(uninstall.seconds, un.seconds);
        uninstall.peakKiB = std::max(uninstall.peakKiB, un.peakKiB);
    }
    const Measure tar = best(runs, [&] {
        fs::remove_all(out);
        fs::create_directories(out);
        sync();
        return shell("tar -xzf " + archive + " -C " + out.string());
    });
    Measure rm{1e30, 0, 0};
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(out);
        fs::create_directories(out);
        if (shell("tar -xzf " + archive + " -C " + out.string()).status != 0) return 1;
        sync();
        const Measure m = shell("rm -rf " + out.string());
        rm.seconds = std::min(rm.seconds, m.seconds);
        rm.peakKiB = std::max(rm.peakKiB, m.peakKiB);
    }
    report("install 2000 files / 256 MiB", install, "tar -xzf", tar, 1.0);
    report("uninstall 2000 files", uninstall, "rm -rf", rm, 1.0);
    fs::remove_all(base);
    return 0;
}
