// What the host pays for the plug-in library: load it, enumerate its types,
// register each with a host object, make and delete one instance per type,
// unload it. Each iteration loads afresh; an empty library loaded and
// unloaded the same way is the baseline. The counters give the host
// allocator calls per iteration.
#include <dlfcn.h>

#include <benchmark/benchmark.h>

#include <vector>

#include "tindra/host_support.h"
#include "tindra/plugin_api.h"

namespace {

namespace hc = TUtils::HostControl;

struct Collector final : PluginDescEnumerator {
    std::vector<PluginDesc*> descs;
    int onPluginDesc(PluginDesc* desc) override {
        descs.push_back(desc);
        return 1;
    }
};

void* open(benchmark::State& state, const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) state.SkipWithError(dlerror());
    return handle;
}

void BM_LoadEmptyLibrary(benchmark::State& state) {
    for (auto _ : state) {
        void* handle = open(state, EMPTY_LIBRARY);
        if (!handle) break;
        dlclose(handle);
    }
}
BENCHMARK(BM_LoadEmptyLibrary)->Unit(benchmark::kMicrosecond);

void BM_LoadPluginLibrary(benchmark::State& state) {
    const long calls = hc::vmallocCalls();
    for (auto _ : state) {
        void* handle = open(state, BLANKMODS_LIBRARY);
        if (!handle) break;
        dlclose(handle);
    }
    state.counters["vmalloc/iter"] = benchmark::Counter(static_cast<double>(hc::vmallocCalls() - calls),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadPluginLibrary)->Unit(benchmark::kMicrosecond);

void BM_LoadEnumerateRegisterInstantiate(benchmark::State& state) {
    const long calls = hc::vmallocCalls();
    double types = 0;
    for (auto _ : state) {
        void* handle = open(state, BLANKMODS_LIBRARY);
        if (!handle) break;
        auto get = reinterpret_cast<PluginLibDesc* (*)()>(dlsym(handle, "getLibDesc"));
        PluginLibDesc* lib = get ? get() : nullptr;
        if (!lib) {
            state.SkipWithError("no library descriptor");
            dlclose(handle);
            break;
        }
        Collector all;
        lib->enumPluginDescs(&all);
        {
            TUtils::TindraPluginHost host;
            for (PluginDesc* desc : all.descs) {
                desc->registerPlugin(&host);
                Plugin* instance = desc->newPlugin();
                benchmark::DoNotOptimize(instance);
                desc->deletePlugin(instance);
                desc->unregisterPlugin(&host);
            }
        }
        types = static_cast<double>(all.descs.size());
        dlclose(handle);
    }
    state.counters["types"] = types;
    state.counters["vmalloc/iter"] = benchmark::Counter(static_cast<double>(hc::vmallocCalls() - calls),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadEnumerateRegisterInstantiate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
