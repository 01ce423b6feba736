// The small files a product keeps beside its lock in the state directory:
// the lock itself, the list of folders a run is about to make, and the
// removal note. They are named by the product, letter case aside, so that
// every run of one product finds the same ones whatever it was called with.
#pragma once

#include <cstdint>
#include <string>

// A removal note or a list of folders about to be made holds a line per
// path; a larger file is no file this program wrote.
inline constexpr std::uint64_t kMaxNoteBytes = std::uint64_t(64) << 20;

// "locks/<MD5 of the product's name in lower case><ending>" in the state
// directory.
std::string productStateFile(const char* productName, const char* ending);
