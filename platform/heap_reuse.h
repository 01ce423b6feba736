// Keeping memory the process freed for its own reuse.
//
// A run that reads several files of megabytes one after the other (an
// uninstallation reads its saved description, its log and the protected
// copy of the log) would by default get each large buffer as fresh pages
// from the system and give them back when it is freed. On a virtual machine
// each first touch of a fresh page can cost a trap into the host, tens of
// microseconds each, which for a few megabytes is more than the reading
// itself. Asked for, the allocator keeps large blocks in the process's heap
// and hands the same pages out again, and the pages a run expects to need
// can be made present in one call instead of one trap each. The price is
// memory that stays with the process until it ends, so only short runs with
// a known, bounded appetite ask for it.
#pragma once

#include <cstddef>

namespace platform {

// From now on, large blocks (up to 32 MiB) come from the heap and freed
// memory stays there (up to 64 MiB) for the next ones; `expected` bytes
// (at most 31 MiB are taken) are made present at once in the heap the
// calling thread allocates from.
// Best effort: an allocator or a system that does not take the advice
// allocates as before.
void keepFreedMemoryForReuse(std::size_t expected = 0);

}  // namespace platform
