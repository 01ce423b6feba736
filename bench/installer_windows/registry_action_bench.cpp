// The registry action at scale: one `Registry` element of N AddValue
// children (default 1,000) into one new key, carried out with its action-log
// records collected, in a fresh temporary state directory on the disk of
// $TMPDIR. Printed: the whole action and the time per value, next to one
// plain value write of the store (open the key, set the value, close: the
// figure bench_registry reports as "one value write"), taken in the same
// state directory. Each AddValue is one durable transaction of the store,
// so the time per value should stay near the store's own write.
//   bench_registry_action [N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/xml_document.h"
#include "installer/windows/registry_action.h"
#include "platform/registry.h"
#include "platform/store_database.h"

using namespace platform::registry;
using Clock = std::chrono::steady_clock;

namespace {

double usSince(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (n <= 0) n = 1000;
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/norda-bench-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return 1;
    ::setenv("NORDA_INSTALLER_PLATFORM_DIR", (tmpl + "/state").c_str(), 1);

    std::string children;
    for (int i = 0; i < n; ++i)
        children += "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Bench\" Value=\"Value" +
                    std::to_string(i) + "\" Type=\"REG_SZ\">C:/Program Files/Norda/Tindra/plugins/" +
                    std::to_string(i) + "</AddValue>";
    std::string text = "<Registry>" + children + "</Registry>";
    PXML doc;
    ErrorChain err;
    doc.ParseTags(err, text.c_str(), -1, 0);
    if (err) return 1;

    std::vector<std::string> records;
    RegistryActionContext context;
    context.record = [&records](const std::string& r) {
        records.push_back(r);
        return platform::err::Success;
    };
    auto t0 = Clock::now();
    processRegistryAction(doc, 0, context, nullptr);
    double actionUs = usSince(t0);
    if (records.size() != static_cast<size_t>(n) + 1) {
        std::fprintf(stderr, "bench_registry_action: %zu records for %d values\n", records.size(), n);
        return 1;
    }

    // The store's own write, as bench_registry times it.
    const int writes = 200;
    std::vector<double> times;
    KeyHandle* key = nullptr;
    if (createKey(rootKey(Root::LocalMachine), "Software\\Norda\\Plain", access::AllAccess, &key).failed()) return 1;
    closeKey(key);
    for (int i = 0; i < writes; ++i) {
        if (openKey(rootKey(Root::LocalMachine), "Software\\Norda\\Plain", access::AllAccess, &key).failed()) return 1;
        auto w0 = Clock::now();
        const platform::ErrorCode written = setStringValue(key, "Value", "C:/Program Files/Norda/Tindra/plugins/" + std::to_string(i));
        times.push_back(usSince(w0));
        if (written.failed()) return 1;
        closeKey(key);
    }
    std::sort(times.begin(), times.end());
    double mean = 0;
    for (double t : times) mean += t;
    mean /= writes;

    std::printf("registry action: %d values in one action: %.0f ms, %.0f us per value\n", n, actionUs / 1000,
                actionUs / n);
    std::printf("registry store: one value write, mean (median) of %d: %.0f (%.0f) us\n", writes, mean,
                times[times.size() / 2]);
    std::printf("registry action per value / store write = %.2fx\n", actionUs / n / mean);
    platform::store::closeAllStores();
    std::filesystem::remove_all(tmpl);
    return 0;
}
