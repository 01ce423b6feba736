/*
 * Forks the busy loops, lets runCase time the installs and tar among them, and reports the pairs
 * after the loops have ended.
 */
#include "bench/installer_windows/busy_bench.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/installer_windows/bench_timing.h"
#include "bench/installer_windows/install_case.h"

using namespace bench;

bool runBusyCase(const std::filesystem::path& base, int runs, bool* allMet) {
    // sysconf gives -1 on failure, so max keeps at least two loops; 4 processors give 8.
    const long loops = 2 * std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    std::vector<pid_t> busy;
    for (long i = 0; i < loops; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // volatile keeps the compiler from dropping the loop, which the child leaves only when
            // killed.
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
        // A failed fork's -1 must stay out of the list: kill(-1, SIGKILL) would reach every
        // process this user may signal.
        if (pid > 0) busy.push_back(pid);
    }
    std::fflush(stdout);
    shell("uptime | sed 's/^/load before the busy case (" + std::to_string(busy.size()) + " busy loops):/'");
    const Outcome o = runCase(base, Shape{50000, smallSize, [](int i) { return i % 2 == 0; }, 500}, runs, true);
    std::fflush(stdout);
    shell("uptime | sed 's/^/load after the busy case:/'");
    // Comes before the check of o.ok, so that a failed run leaves no loops behind either.
    for (const pid_t pid : busy) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (!o.ok) return false;
    const std::string what = "install 50000 files of 1-4 KiB beside " + std::to_string(busy.size()) + " busy loops";
    *allMet &= reportPairs((what + ", unpinned").c_str(), o.install, "tar -xzf", o.tar, 1.0);
    *allMet &= reportPairs((what + ", pinned to processors " + processorList(pinnedProcessors())).c_str(),
                           o.pinnedInstall, "tar -xzf", o.pinnedTar, 1.0);
    std::printf("%s, processor time: ours median %.3f s, tar -xzf median %.3f s (for information)\n", what.c_str(),
                quantile(o.install.cpuSeconds, 0.5), quantile(o.tar.cpuSeconds, 0.5));
    return true;
}
