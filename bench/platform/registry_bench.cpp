// Registry store: what an installer's uninstall scan and its registrations
// cost, in a fresh temporary state directory on the disk of $TMPDIR.
//   1. N keys (default 2,000) with one value each, written one by one, the
//      way registrations are made (create, set, close);
//   2. those keys enumerated recursively through handles (open, enumerate
//      sub-keys and values), first with the hive not yet open in this
//      process (opening checks it), then again; and read in one pass
//      (readTree);
//   3. the cost of one value write (a key's value replaced) in a hive of 10
//      keys and in one of N keys, against a bare write + fdatasync of the
//      same bytes, taken in turns.
// Goals: the enumeration under 50 ms; a write at N keys at most 1.5x a write
// at 10 keys and at most 4x the bare synced write.
//   bench_registry [N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/registry.h"
#include "platform/store_database.h"

using namespace platform;
using namespace platform::registry;
using Clock = std::chrono::steady_clock;

namespace {

const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::string productName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Product%05d", i);
    return name;
}

bool writeKeys(Root root, int first, int count) {
    for (int i = first; i < first + count; ++i) {
        KeyHandle* k = nullptr;
        if (createKey(rootKey(root), std::string(kUninstall) + "\\" + productName(i), access::AllAccess,
                      &k).failed())
            return false;
        ErrorCode e = setStringValue(k, "DisplayName", "Norda Product " + std::to_string(i));
        closeKey(k);
        if (e.failed()) return false;
    }
    return true;
}

// Every key below `key` through handles, as an uninstall scan does; returns
// the number of keys and values seen.
long enumerate(KeyHandle* key) {
    long seen = 0;
    std::vector<KeyHandle*> stack{key};
    while (!stack.empty()) {
        KeyHandle* k = stack.back();
        stack.pop_back();
        std::string name;
        ValueType type{};
        std::vector<std::uint8_t> data;
        for (std::uint32_t i = 0; enumValue(k, i, &name, &type, &data) == err::Success; ++i) ++seen;
        for (std::uint32_t i = 0; enumKey(k, i, &name) == err::Success; ++i) {
            KeyHandle* sub = nullptr;
            if (openKey(k, name, access::Read, &sub) == err::Success) stack.push_back(sub);
            ++seen;
        }
        if (k != key) closeKey(k);
    }
    return seen;
}

// One value write (a key of the hive opened, its value replaced, the key
// closed: only the write is timed), in microseconds; negative on failure.
double timedWrite(Root root, int key, int round) {
    KeyHandle* k = nullptr;
    if (openKey(rootKey(root), std::string(kUninstall) + "\\" + productName(key), access::AllAccess, &k).failed()) return -1;
    const std::string text = "Norda Product, round " + std::to_string(round);
    auto t0 = Clock::now();
    ErrorCode e = setStringValue(k, "DisplayName", text);
    double us = msSince(t0) * 1000;
    closeKey(k);
    return e.failed() ? -1 : us;
}

// The same bytes written to a file and made durable: as cheap as a durable
// write gets.
double timedBareWrite(int fd, int round) {
    auto bytes = toUtf16Value("Norda Product, round " + std::to_string(round));
    auto t0 = Clock::now();
    if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) || ::fdatasync(fd) != 0)
        return -1;
    return msSince(t0) * 1000;
}

std::string freshState(const std::string& base, const char* name) {
    std::string dir = base + "/" + name;
    std::filesystem::create_directories(dir);
    ::setenv("NORDA_INSTALLER_PLATFORM_DIR", dir.c_str(), 1);
    store::closeAllStores();
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int rounds = 400;
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/norda-bench-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) return 1;
    const std::string base = buf.data();

    // 1. N keys written one by one.
    freshState(base, "big");
    auto t0 = Clock::now();
    if (!writeKeys(Root::LocalMachine, 0, n)) return 1;
    double writeMs = msSince(t0);
    std::printf("registry: %d keys with one value written one by one: %.0f ms (%.2f ms per key)\n", n, writeMs,
                writeMs / n);

    // 2. Enumerated recursively.
    store::closeAllStores();
    KeyHandle* top = nullptr;
    t0 = Clock::now();
    if (openKey(rootKey(Root::LocalMachine), kUninstall, access::Read, &top).failed()) return 1;
    long seen = enumerate(top);
    double coldMs = msSince(t0);
    closeKey(top);
    t0 = Clock::now();
    if (openKey(rootKey(Root::LocalMachine), kUninstall, access::Read, &top).failed()) return 1;
    enumerate(top);
    double warmMs = msSince(t0);
    std::vector<TreeKey> tree;
    t0 = Clock::now();
    if (readTree(top, &tree).failed()) return 1;
    double treeMs = msSince(t0);
    closeKey(top);
    std::printf(
        "registry: enumerated recursively through handles (%ld keys and values): %.1f ms with the hive "
        "opened and checked first, %.1f ms open (goal: under 50 ms)\n",
        seen, coldMs, warmMs);
    std::printf("registry: read in one pass (readTree, %zu keys): %.1f ms\n", tree.size(), treeMs);

    // 3. One write at N keys (the machine hive above), at 10 keys (the user
    // hive) and a bare synced write, taken in turns so that all three meet
    // the same disk.
    if (!writeKeys(Root::CurrentUser, 0, 10)) return 1;
    const std::string barePath = base + "/bare";
    int fd = ::open(barePath.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 1;
    std::vector<double> atN, at10, bare;
    for (int r = 0; r < rounds; ++r) {
        atN.push_back(timedWrite(Root::LocalMachine, r % n, r));
        at10.push_back(timedWrite(Root::CurrentUser, r % 10, r));
        bare.push_back(timedBareWrite(fd, r));
        if (atN.back() < 0 || at10.back() < 0 || bare.back() < 0) return 1;
    }
    ::close(fd);
    // Means (which carry the checkpoints a store does now and then) decide;
    // medians show a typical single write.
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return sum / static_cast<double>(v.size());
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("registry: one value write, mean (median) of %d: %.0f (%.0f) us at 10 keys, %.0f (%.0f) us at %d "
                "keys; bare write + fdatasync of the same bytes %.0f (%.0f) us\n",
                rounds, mean(at10), median(at10), mean(atN), median(atN), n, mean(bare), median(bare));
    const double ratioSize = mean(atN) / mean(at10), ratioBare = mean(atN) / mean(bare);
    std::printf("registry: write at %d keys / at 10 keys = %.2fx (goal: at most 1.5x); / bare synced write = %.2fx "
                "(goal: at most 4x)\n",
                n, ratioSize, ratioBare);
    store::closeAllStores();
    std::filesystem::remove_all(base);
    return 0;
}
