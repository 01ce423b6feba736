// The points a sweep tries. A sweep fails or kills a forked run at its Nth
// operation of some kinds, for the Ns from 1 to the run's total, and checks
// what the next run makes of it. Each point costs a few whole runs, so a
// sweep of every point of a realistic run takes minutes, and more on a
// loaded machine of few processors than a test's time limit allows.
//
// In a normal test run a sweep of few points takes every one; one of more
// takes a fixed sample: the first and last few, evenly spread ones between
// and the points where a whole sweep once found a fault. With
// NORDA_FAULT_SWEEP=all every sweep takes every point (long; for a change
// to the journal, the recovery or the platform's writers). A variable the
// sweep names (NORDA_FAULT_AT, NORDA_KILL_AT) set to N takes only that
// point (when debugging).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace install_run_test {

// How many points a sweep takes when it samples.
struct SweepSample {
    std::int64_t everyUpTo;  // every point of a run of at most this many
    std::int64_t ends;       // the first and the last this many
    std::int64_t between;    // evenly spread between them
};

// True when NORDA_FAULT_SWEEP=all asks for every point of every sweep.
inline bool wholeSweeps() {
    const char* all = std::getenv("NORDA_FAULT_SWEEP");
    return all && std::string(all) == "all";
}

// The Ns from 1 to `total` a sweep runs, in order: every one with
// NORDA_FAULT_SWEEP=all or when `total` is small, else the sample (with
// `found`, the points of faults found before, where they are in range);
// only N when the variable `only` is set to N.
inline std::vector<std::int64_t> sweepPoints(std::int64_t total, const SweepSample& sample, const char* only,
                                             std::initializer_list<std::int64_t> found = {}) {
    if (const char* one = only ? std::getenv(only) : nullptr; one && *one) {
        const std::int64_t n = std::strtoll(one, nullptr, 10);
        if (n >= 1 && n <= total) return {n};
        return {};
    }
    std::vector<std::int64_t> out;
    if (wholeSweeps() || total <= sample.everyUpTo) {
        for (std::int64_t n = 1; n <= total; ++n) out.push_back(n);
        return out;
    }
    std::set<std::int64_t> picked;
    for (std::int64_t n = 1; n <= sample.ends; ++n) picked.insert(n);
    for (std::int64_t n = total - sample.ends + 1; n <= total; ++n) picked.insert(n);
    const std::int64_t span = total - 2 * sample.ends;
    for (std::int64_t i = 1; i <= sample.between; ++i) picked.insert(sample.ends + i * span / (sample.between + 1));
    for (const std::int64_t n : found)
        if (n >= 1 && n <= total) picked.insert(n);
    picked.erase(0);
    return {picked.begin(), picked.end()};
}

}  // namespace install_run_test
