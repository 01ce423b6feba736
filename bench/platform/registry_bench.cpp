// Registry store throughput: N value writes then N reads through the store,
// in a fresh temporary state directory, reported per operation.
//   bench_registry [N]   (default 10000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"

using namespace platform::registry;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    char tmpl[] = "/tmp/norda-bench-XXXXXX";
    std::string dir = ::mkdtemp(tmpl);
    ::setenv("NORDA_INSTALLER_PLATFORM_DIR", dir.c_str(), 1);
    KeyHandle* key = nullptr;
    if (createKey(rootKey(Root::LocalMachine), "Software\\Norda\\Bench", access::AllAccess, &key)) return 1;
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i)
        if (setDwordValue(key, "value" + std::to_string(i % 100), static_cast<std::uint32_t>(i))) return 1;
    auto t1 = Clock::now();
    std::vector<std::uint8_t> data;
    for (int i = 0; i < n; ++i)
        if (queryValue(key, "value" + std::to_string(i % 100), nullptr, &data)) return 1;
    auto t2 = Clock::now();
    closeKey(key);
    auto us = [](auto a, auto b) { return std::chrono::duration<double, std::micro>(b - a).count(); };
    std::printf("registry: %d writes  %.1f us/op (each an atomic rewrite of the hive under its lock)\n", n, us(t0, t1) / n);
    std::printf("registry: %d reads   %.1f us/op\n", n, us(t1, t2) / n);
    std::filesystem::remove_all(dir);
    return 0;
}
