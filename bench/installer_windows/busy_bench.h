// The install run on a busy machine (bench_install's "busy" case): the
// small case's 50,000 files against tar -xzf beside 2 x nproc busy loops
// this process starts and ends itself, unpinned and pinned to the
// processors of BENCH_PIN (goal: the median of the pairs at most 1.0x
// both ways). A busy machine must not turn each hand-over between the
// run's threads into a wait behind every runnable task.
#pragma once

#include <filesystem>

// `runs` interleaved pairs each way; false when a side failed (what failed
// is printed). A missed goal clears `allMet`.
bool runBusyCase(const std::filesystem::path& base, int runs, bool* allMet);
