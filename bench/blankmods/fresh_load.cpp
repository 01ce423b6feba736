// What a host pays the first time it loads the plug-in library: each sample
// is a fresh process (cold relocations, first-touch pages) that loads the
// library, asks for its descriptor and enumerates its types. The empty
// library loaded the same way is the anchor. Run on demand:
//   ./blankmods_fresh_load [samples]
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tindra/plugin_api.h"

namespace {

struct Counter final : PluginDescEnumerator {
    int types = 0;
    int onPluginDesc(PluginDesc*) override {
        ++types;
        return 1;
    }
};

// The child: one load and enumeration, its time in microseconds on stdout.
int child(const char* library) {
    const auto start = std::chrono::steady_clock::now();
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return 2;
    Counter counter;
    if (auto get = reinterpret_cast<PluginLibDesc* (*)()>(dlsym(handle, "getLibDesc")))
        if (PluginLibDesc* lib = get()) lib->enumPluginDescs(&counter);
    const auto loaded = std::chrono::steady_clock::now();
    dlclose(handle);
    std::printf("%.3f %d\n", std::chrono::duration<double, std::micro>(loaded - start).count(), counter.types);
    return 0;
}

// Runs `samples` fresh children on `library`; the sorted times in microseconds.
std::vector<double> sample(const char* self, const char* library, int samples, int* types) {
    std::vector<double> times;
    for (int k = 0; k < samples; ++k) {
        int out[2];
        if (pipe(out) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(self, self, "--child", library, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char text[128] = {};
        const ssize_t got = read(out[0], text, sizeof text - 1);
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        double micros = 0;
        if (got > 0 && std::sscanf(text, "%lf %d", &micros, types) == 2) times.push_back(micros);
    }
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(argv[2]);
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    int emptyTypes = 0, types = 0;
    const std::vector<double> empty = sample(argv[0], EMPTY_LIBRARY, samples, &emptyTypes);
    const std::vector<double> plugins = sample(argv[0], BLANKMODS_LIBRARY, samples, &types);
    if (empty.empty() || plugins.empty()) {
        std::fprintf(stderr, "no sample could be taken\n");
        return 1;
    }
    const double emptyMedian = empty[empty.size() / 2], median = plugins[plugins.size() / 2];
    std::printf("%d fresh processes each; load + enumerate, min / median in microseconds\n", samples);
    std::printf("empty library:  %8.1f / %8.1f\n", empty.front(), emptyMedian);
    std::printf("plug-in library: %8.1f / %8.1f  (%d types)\n", plugins.front(), median, types);
    std::printf("ratio plug-in/empty: %.1f median; goal: plug-in median under 1000 us: %s\n", median / emptyMedian,
                median < 1000.0 ? "met" : "NOT met");
    return 0;
}
