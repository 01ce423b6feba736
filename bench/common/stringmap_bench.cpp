// StringMap lookups against std::unordered_map<std::string, int>, for hits
// and misses at several sizes.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "common/containers.h"

namespace {

// The multiplication scatters the numbers, so keys don't arrive in sorted order: i = 0, 1, 2, 3
// give 0, 427799, 855598, 283394. The modulus is prime and doesn't divide the multiplier, so keys
// stay distinct while n is at most 1000003.
std::vector<std::string> makeKeys(size_t n, const char* prefix) {
    std::vector<std::string> keys;
    keys.reserve(n);
    for (size_t i = 0; i < n; ++i) keys.push_back(prefix + std::to_string(i * 2654435761u % 1000003u));
    return keys;
}

// The map is filled before the loop, so only lookups are timed. They ask for the keys in insertion
// order and start again at the end.
void StringMapHit(benchmark::State& state) {
    const auto keys = makeKeys(size_t(state.range(0)), "VARIABLE_");
    StringMap<int> map;
    for (size_t i = 0; i < keys.size(); ++i) map.getOrInsert(keys[i].c_str(), int(i));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i].c_str()));
        // A compare and reset wraps the index without putting a division into the timed loop.
        if (++i == keys.size()) i = 0;
    }
}

void UnorderedMapHit(benchmark::State& state) {
    const auto keys = makeKeys(size_t(state.range(0)), "VARIABLE_");
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], int(i));
    size_t i = 0;
    for (auto _ : state) {
        // Lookups by C text, as the installer's callers have them.
        benchmark::DoNotOptimize(map.find(keys[i].c_str()));
        // find takes a std::string, so the time of each lookup above includes building a temporary
        // one from the C text.
        if (++i == keys.size()) i = 0;
    }
}

// The missing keys carry the same numbers behind another prefix, so none of them can be in the
// map.
void StringMapMiss(benchmark::State& state) {
    const auto keys = makeKeys(size_t(state.range(0)), "VARIABLE_");
    const auto missing = makeKeys(size_t(state.range(0)), "OTHER_");
    StringMap<int> map;
    for (size_t i = 0; i < keys.size(); ++i) map.getOrInsert(keys[i].c_str(), int(i));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(missing[i].c_str()));
        if (++i == missing.size()) i = 0;
    }
}

void UnorderedMapMiss(benchmark::State& state) {
    const auto keys = makeKeys(size_t(state.range(0)), "VARIABLE_");
    const auto missing = makeKeys(size_t(state.range(0)), "OTHER_");
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], int(i));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(missing[i].c_str()));
        if (++i == missing.size()) i = 0;
    }
}

// The map lives inside the loop body, so each iteration times construction, all insertions and
// destruction. Making the keys stays outside.
void StringMapBuild(benchmark::State& state) {
    const auto keys = makeKeys(size_t(state.range(0)), "VARIABLE_");
    for (auto _ : state) {
        StringMap<int> map;
        for (size_t i = 0; i < keys.size(); ++i) map.getOrInsert(keys[i].c_str(), int(i));
        benchmark::DoNotOptimize(map.count);
    }
}

void UnorderedMapBuild(benchmark::State& state) {
    const auto keys = makeKeys(size_t(state.range(0)), "VARIABLE_");
    for (auto _ : state) {
        std::unordered_map<std::string, int> map;
        // Passing C text makes the map build its own std::string key, and that cost belongs to the
        // time.
        for (size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i].c_str(), int(i));
        benchmark::DoNotOptimize(map.size());
    }
}

}  // namespace

// Each Arg reaches its function as state.range(0), the number of keys. Sizes must stay within the
// range where makeKeys gives distinct keys, or the maps would hold fewer entries than asked for.
BENCHMARK(StringMapHit)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(UnorderedMapHit)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(StringMapMiss)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(UnorderedMapMiss)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(StringMapBuild)->Arg(1000)->Arg(100000);
BENCHMARK(UnorderedMapBuild)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
