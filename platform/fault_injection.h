// A test seam that makes the Nth call of chosen operating-system operations
// fail, so that every step of an installation can be failed in a test and
// the state after the failure (and after its revert) checked.
//
// The operations that consult it: writes of file content (writeFile, and
// the content of a replaced file), renames (replaceFileByRename,
// renameNoReplace, the rename of a replaced file), registry writes
// (createKey, setValue) and process starts (startProcess). Unarmed (the
// default, and in the product) a check is one relaxed atomic load.
#pragma once

#include <cstdint>

#include "platform/error_codes.h"

namespace platform::faults {

enum Kind : unsigned {
    FileWrite = 1,
    Rename = 2,
    RegistryWrite = 4,
    ProcessStart = 8,
    AllKinds = 15,
};

// From now on counts the calls of the kinds in `kinds`; the `failAt`-th of
// them (1-based; 0: none) fails with `code`. The counter starts at 0.
void arm(unsigned kinds, std::int64_t failAt, ErrorCode code = err::DiskFull);
// Stops counting and failing.
void disarm();
// The calls counted since arm.
std::int64_t counted();
// True when the fault has fired since arm.
bool fired();

// Called by the operations above: true (with the code) when this call is
// the one to fail.
bool shouldFail(Kind kind, ErrorCode* code);

// Arms on construction, disarms when it goes.
class ScopedFault {
public:
    ScopedFault(unsigned kinds, std::int64_t failAt, ErrorCode code = err::DiskFull) { arm(kinds, failAt, code); }
    ~ScopedFault() { disarm(); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
};

}  // namespace platform::faults
