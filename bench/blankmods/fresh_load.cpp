// What a host pays the first time it loads the plug-in library: each sample
// is a fresh process (cold relocations, first-touch pages) that loads the
// library, asks for its descriptor and enumerates its types. The empty
// library loaded the same way is the anchor. Run on demand:
//   ./blankmods_fresh_load [samples [library]]
//
// The host library is loaded and running in each fresh process before the
// clock starts, as it is in any host: the plug-in library is loaded into the
// host, not the host into it. The child calls the host's allocator for that
// reason: a program that links the host library but calls nothing of it
// loses it at link time (--as-needed), and the plug-in library's load then
// loads and relocates the host library too, inside the time.
//
// For information it also times a load that goes on to register every type
// with a host object, which builds every type's parameter description: what
// a host pays that registers everything up front.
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
#include "tindra/tindra.h"

namespace {

struct Counter final : PluginDescEnumerator {
    int types = 0;
    int onPluginDesc(PluginDesc*) override {
        ++types;
        return 1;
    }
};

struct Collector final : PluginDescEnumerator {
    std::vector<PluginDesc*> descs;
    int onPluginDesc(PluginDesc* desc) override {
        descs.push_back(desc);
        return 1;
    }
};

// The child: one load and enumeration (and, when `registerAll`, the
// registration of every type), its time in microseconds on stdout.
int child(const char* library, bool registerAll) {
    vfree(vmalloc(1));  // the host library is up before the plug-in library comes
    TUtils::TindraPluginHost host;
    Collector all;
    all.descs.reserve(1024);
    const auto start = std::chrono::steady_clock::now();
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return 2;
    Counter counter;
    PluginDescEnumerator* enumerator = registerAll ? static_cast<PluginDescEnumerator*>(&all) : &counter;
    if (auto get = reinterpret_cast<PluginLibDesc* (*)()>(dlsym(handle, "getLibDesc")))
        if (PluginLibDesc* lib = get()) lib->enumPluginDescs(enumerator);
    if (registerAll) {
        counter.types = static_cast<int>(all.descs.size());
        for (PluginDesc* desc : all.descs) desc->registerPlugin(&host);
    }
    const auto loaded = std::chrono::steady_clock::now();
    for (PluginDesc* desc : all.descs) desc->unregisterPlugin(&host);
    dlclose(handle);
    std::printf("%.3f %d\n", std::chrono::duration<double, std::micro>(loaded - start).count(), counter.types);
    return 0;
}

// Runs `samples` fresh children on `library`; the sorted times in microseconds.
std::vector<double> sample(const char* self, const char* mode, const char* library, int samples, int* types) {
    std::vector<double> times;
    for (int k = 0; k < samples; ++k) {
        int out[2];
        if (pipe(out) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(self, self, mode, library, static_cast<char*>(nullptr));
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
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--child-register") == 0) return child(argv[2], true);
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    const char* library = argc > 2 ? argv[2] : BLANKMODS_LIBRARY;
    int emptyTypes = 0, types = 0, registered = 0;
    const std::vector<double> empty = sample(argv[0], "--child", EMPTY_LIBRARY, samples, &emptyTypes);
    const std::vector<double> plugins = sample(argv[0], "--child", library, samples, &types);
    const std::vector<double> all = sample(argv[0], "--child-register", library, samples, &registered);
    if (empty.empty() || plugins.empty() || all.empty()) {
        std::fprintf(stderr, "no sample could be taken\n");
        return 1;
    }
    const double emptyMedian = empty[empty.size() / 2], median = plugins[plugins.size() / 2];
    std::printf("%d fresh processes each; min / median in microseconds\n", samples);
    std::printf("empty library, load:                    %8.1f / %8.1f\n", empty.front(), emptyMedian);
    std::printf("plug-in library, load + enumerate:      %8.1f / %8.1f  (%d types)\n", plugins.front(), median,
                types);
    std::printf("  ... + register every type (for information): %8.1f / %8.1f  (%d types)\n", all.front(),
                all[all.size() / 2], registered);
    std::printf("ratio plug-in/empty: %.1f median; goal: plug-in median under 1000 us: %s\n", median / emptyMedian,
                median < 1000.0 ? "met" : "NOT met");
    return 0;
}
