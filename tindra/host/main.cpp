// tindra-host: loads a plug-in library the way the host does and either
// checks it and prints a summary, or prints its catalogue dump.
//
//   tindra-host LIB          summary; exit status 1 when a check failed
//   tindra-host --dump LIB   the catalogue dump on standard output
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tindra/host_support.h"
#include "tindra/plugin_api.h"

namespace {

using Clock = std::chrono::steady_clock;
using TUtils::HostControl::liveBlocks;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Keeps the descriptors in the order of enumeration. The pointers are borrowed: nothing here
// deletes them, and they must not be used after dlclose.
struct Collector final : PluginDescEnumerator {
    std::vector<PluginDesc*> descs;
    int onPluginDesc(PluginDesc* desc) override {
        descs.push_back(desc);
        return 1;
    }
};

struct Loaded {
    void* handle = nullptr;
    PluginLibDesc* lib = nullptr;
};

// On success the caller owns the handle and has to dlclose it; the failure paths below close it
// themselves. RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a check.
bool load(const char* path, Loaded& out) {
    out.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!out.handle) {
        std::fprintf(stderr, "tindra-host: cannot load %s: %s\n", path, dlerror());
        return false;
    }
    using GetLibDesc = PluginLibDesc* (*)();
    auto get = reinterpret_cast<GetLibDesc>(dlsym(out.handle, "getLibDesc"));
    if (!get) {
        std::fprintf(stderr, "tindra-host: %s has no getLibDesc\n", path);
        dlclose(out.handle);
        return false;
    }
    out.lib = get();
    if (!out.lib) {
        std::fprintf(stderr, "tindra-host: getLibDesc of %s answered null\n", path);
        dlclose(out.handle);
        return false;
    }
    return true;
}

// Collects the whole text before writing, so a library that fails to load leaves standard output
// empty.
int dump(const char* path) {
    Loaded l;
    if (!load(path, l)) return 2;
    Collector all;
    l.lib->enumPluginDescs(&all);

    std::string out = TUtils::Dump::headerLine();
    long records = 0;
    const int n = static_cast<int>(all.descs.size());
    {
        // The inner scope ends the host while the library is still loaded.
        TUtils::TindraPluginHost host;
        // Registration order is the reverse of enumeration; the last
        // enumerated descriptor has position 1.
        for (int k = n - 1; k >= 0; --k) {
            // With three descriptors, k = 2 gets position 1 and k = 0 gets position 3.
            PluginDesc* desc = all.descs[static_cast<std::size_t>(k)];
            desc->registerPlugin(&host);
            // Has to run between register and unregister, as the parameters come from what the
            // host recorded for this descriptor. The recorded texts are only pointers, and
            // typeLines copies their characters into the output before the library goes away.
            out += TUtils::Dump::typeLines(n - k, desc, host.parametersOf(desc), &records);
            desc->unregisterPlugin(&host);
        }
    }
    out += TUtils::Dump::endLine(n, records);
    dlclose(l.handle);
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Output is buffered, so a write error may show only at the flush; it ends in status 2.
    return std::fflush(stdout) == 0 ? 0 : 2;
}

// A value different from `p`'s, of the same name and type.
TUtils::TindraPluginParameter changed(const TUtils::TindraPluginParameter& p) {
    // Every kind of value is changed, so the type need not be looked at except for bool, which has
    // to stay 0 or 1. A null string becomes "changed" and any other string becomes null; of the
    // float components only the first moves.
    TUtils::TindraPluginParameter c = p;
    if (c.getType() == TUtils::TYPE_BOOL)
        c.setInt(c.getInt() ? 0 : 1);
    else
        c.setInt(c.getInt() + 1);
    c.setDouble(c.getDouble() + 0.5);
    c.setFloat(c.getFloat() + 1.0f);
    c.setPlugin(c.getPlugin() + 1);
    c.setString(c.getString().isNull ? "changed" : nullptr);
    return c;
}

// The mismatch, failure, miss and null counts decide the exit status together with the live blocks
// and the two type counts. withoutValues is only reported, since a type may have nothing to set.
struct Summary {
    long types = 0;
    long countAnswer = 0;
    long records = 0;
    long byKind[TUtils::kAddOpCount] = {};
    long nullInstances = 0;
    long interfaceChecks = 0;
    long interfaceMismatches = 0;
    long roundTrips = 0;
    long roundTripFailures = 0;
    long withoutValues = 0;
    long frameBeginMisses = 0;
    long liveAfterUnload = 0;
    long vmallocCalls = 0;
    double loadMs = 0, enumerateMs = 0;
};

// Registers one descriptor, makes an instance, checks it and undoes both steps in reverse order.
// The early return for a null instance has to unregister as well.
void checkType(PluginDesc* desc, TUtils::TindraPluginHost& host, Summary& s) {
    desc->registerPlugin(&host);
    if (const TUtils::TindraParameterListDesc* params = host.parametersOf(desc)) {
        for (int k = 0; k < params->callCount(); ++k) {
            ++s.records;
            ++s.byKind[static_cast<int>(params->call(k).op)];
        }
    }

    Plugin* instance = desc->newPlugin();
    if (!instance) {
        ++s.nullInstances;
        desc->unregisterPlugin(&host);
        return;
    }
    int idCount = 0;
    const std::uint64_t* ids = TUtils::Dump::interfaceIds(&idCount);
    PluginInterface* generic = instance->getInterface(TUtils::IID_TINDRA_PLUGIN);
    auto* ti = static_cast<TUtils::TindraPluginInterface*>(generic);
    for (int k = 0; k < idCount; ++k) {
        ++s.interfaceChecks;
        const bool supported = desc->supportsInterface(ids[k]);
        PluginInterface* got = instance->getInterface(ids[k]);
        // The generic id must yield a real object that reports the same id and leads back to this
        // instance and descriptor. For the other ids getInterface has to answer DUMMY_INTERFACE
        // exactly when supportsInterface says yes, so a yes with null and a no with
        // DUMMY_INTERFACE are both mismatches.
        bool ok;
        if (ids[k] == TUtils::IID_TINDRA_PLUGIN)
            ok = supported && got && got->getInterfaceID() == TUtils::IID_TINDRA_PLUGIN &&
                 got->getPlugin() == instance && instance->getPluginDesc() == desc;
        else
            ok = supported == (reinterpret_cast<std::uintptr_t>(got) == DUMMY_INTERFACE);
        if (!ok) ++s.interfaceMismatches;
    }

    if (ti) {
        // The counter runs on across types, so the difference is taken: the plug-in's frameBegin
        // has to reach the host's exactly once.
        const long before = TUtils::HostControl::frameBeginCalls();
        ti->frameBegin(nullptr);
        if (TUtils::HostControl::frameBeginCalls() != before + 1) ++s.frameBeginMisses;

        // Set and read back the first parameter that carries a value.
        const TUtils::TindraParameterListDesc* params = host.parametersOf(desc);
        const char* name = nullptr;
        // Outputs have no count and are passed over. A null name becomes "", because null in name
        // means that nothing was found yet.
        for (int k = 0; params && k < params->callCount() && !name; ++k)
            if (params->call(k).hasCount) name = params->call(k).name.isNull ? "" : params->call(k).name.c_str();
        if (!name) {
            ++s.withoutValues;
        } else {
            ++s.roundTrips;
            TUtils::TindraPluginParameter* current = ti->getParameter(name);
            bool ok = current != nullptr;
            if (ok) {
                // The new value is built in a copy, so the instance changes only through
                // setParameter. Fetching the parameter again then shows whether the value arrived:
                // a call that answers 1 but stores nothing still fails.
                TUtils::TindraPluginParameter want = changed(*current);
                ok = ti->setParameter(&want) == 1;
                TUtils::TindraPluginParameter* now = ti->getParameter(name);
                ok = ok && now && now->sameValue(want);
            }
            if (!ok) ++s.roundTripFailures;
        }
    } else {
        ++s.interfaceMismatches;
    }
    desc->deletePlugin(instance);
    desc->unregisterPlugin(&host);
}

int summary(const char* path) {
    Summary s;
    // Taken before loading, because reset keeps the live count and the library's static
    // constructors may allocate during dlopen.
    const long liveBefore = liveBlocks();
    TUtils::HostControl::reset();
    Loaded l;
    auto t0 = Clock::now();
    if (!load(path, l)) return 2;
    s.loadMs = msSince(t0);

    // Quoted into strings of our own now, as the library's text is gone by the time it is printed.
    std::string libName = TUtils::Dump::quote(l.lib->getName());
    std::string libDescription = TUtils::Dump::quote(l.lib->getDescription());
    Collector all;
    t0 = Clock::now();
    // Null asks for the number alone; it must equal the answer of the real enumeration below.
    s.countAnswer = l.lib->enumPluginDescs(nullptr);
    s.types = l.lib->enumPluginDescs(&all);
    s.enumerateMs = msSince(t0);
    {
        TUtils::TindraPluginHost host;
        for (PluginDesc* desc : all.descs) checkType(desc, host, s);
    }
    dlclose(l.handle);
    // Read after dlclose, so blocks released by the library's static destructors count as given
    // back. With 5 live blocks before loading and 7 now, 2 are reported and the run fails.
    s.liveAfterUnload = liveBlocks() - liveBefore;
    s.vmallocCalls = TUtils::HostControl::vmallocCalls();

    std::printf("library: %s %s\n", libName.c_str(), libDescription.c_str());
    std::printf("types: %ld (enumPluginDescs(null) = %ld)\n", s.types, s.countAnswer);
    std::printf("records: %ld\n", s.records);
    for (int k = 0; k < TUtils::kAddOpCount; ++k)
        if (s.byKind[k]) std::printf("  %s: %ld\n", TUtils::addOpName(static_cast<TUtils::AddOp>(k)), s.byKind[k]);
    std::printf("instances: %ld made, %ld null\n", s.types - s.nullInstances, s.nullInstances);
    std::printf("interface checks: %ld, mismatches: %ld\n", s.interfaceChecks, s.interfaceMismatches);
    std::printf("parameter round trips: %ld, failed: %ld, types without a value parameter: %ld\n", s.roundTrips,
                s.roundTripFailures, s.withoutValues);
    std::printf("vmalloc calls: %ld, live blocks after unload: %ld\n", s.vmallocCalls, s.liveAfterUnload);
    std::printf("load: %.3f ms, enumerate: %.3f ms\n", s.loadMs, s.enumerateMs);

    const bool ok = s.countAnswer == s.types && s.nullInstances == 0 && s.interfaceMismatches == 0 &&
                    s.roundTripFailures == 0 && s.frameBeginMisses == 0 && s.liveAfterUnload == 0;
    if (!ok) std::printf("FAILED\n");
    return ok ? 0 : 1;
}

int usage() {
    std::fprintf(stderr, "usage: tindra-host LIB\n       tindra-host --dump LIB\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A lone --dump is a missing argument, not a library name, and falls through to the usage
    // text. Status 2 stands for usage and load errors, which keeps 1 for failed checks.
    if (argc == 2 && std::strcmp(argv[1], "--dump") != 0) return summary(argv[1]);
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) return dump(argv[2]);
    return usage();
}
