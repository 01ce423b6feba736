// The package writer against tar -czf of the same tree (bench_install's
// "writer" case): an author waits for the writer on every build of a
// product, as for tar -czf of it.
//  - 50,000 files of 1-4 KiB (text and random alternating) in folders of
//    500, packed with --dir2;
//  - one file of 1 GiB of text, packed with --file2;
// each side `runs` times (at least 3) in interleaved pairs (the order
// alternating), the writer with its default threads (one per processor),
// the median of the pairs' ratios with its spread (goal: at most 1.0x),
// processor time beside it, the load before and after.
#pragma once

#include <filesystem>

// False when a side failed or a goal was missed (what is printed).
bool runWriterCase(const std::filesystem::path& base, int runs);
