// A test seam that makes the Nth call of chosen operating-system operations
// fail, so that every step of an installation can be failed in a test and
// the state after the failure (and after its revert) checked.
//
// The operations that consult it: writes of file content (writeFile, the
// content of a replaced file, a copy of a file), renames
// (replaceFileByRename, renameNoReplace, the rename of a replaced file),
// registry writes (createKey, setValue), process starts (startProcess),
// write transactions of the other stores (firewall, shortcuts, settings)
// and file and folder deletions and folder creations (deleteFile,
// removeDirectory, createDirectory, and the deletions in a held folder:
// DirectoryHandle::deleteFile and removeDirectory) and syncs to the disk (flushFile: the
// journal's records, the backup's; the sync of a replaced file and of a
// copy; the sync of a folder after a name in it changed; the sync of a
// file system, also one begun ahead on a thread) and the stores'
// own syncs (a commit's sync of the store's log, a checkpoint's of its
// file: platform/store_file_seam.h) and the database's own writes of a
// store's files (its file, its log, the log's shared-memory index; a write,
// a cut or a growth of the index), and hand-overs of the terminal to a
// program (a kind of its own, outside AllKinds). Each kind can
// be failed at every N in turn: a run counted once with `arm(kind, 0)`
// says how many there are. Unarmed (the default, and in the product) a
// check is one relaxed atomic load.
//
// Besides failing a call, the seam can run a test's own action just before
// the Nth call (armAction).
//
// It can also end the whole process with SIGKILL
// just before the Nth counted call runs (armKill): a forked run killed at
// every N in turn shows what a power loss or the OOM killer leaves behind
// at each step, for the next run to finish or roll back.
#pragma once

#include <cstdint>

#include "platform/error_codes.h"

namespace platform::faults {

enum Kind : unsigned {
    FileWrite = 1,
    Rename = 2,
    RegistryWrite = 4,
    ProcessStart = 8,
    StoreWrite = 16,
    FileDelete = 32,
    DirectoryCreate = 64,
    FileSync = 128,
    StoreSync = 256,
    // Every kind above: a sweep that kills a run at each of them. The
    // database makes many writes of its own files for one change, so they
    // are a kind of their own that such a sweep leaves out.
    AllKinds = 511,
    StoreFileWrite = 512,
    // A hand-over of the terminal to a program's group (tcsetpgrp:
    // platform/terminal_handover.h); it fails as a group the terminal
    // refuses does, with "Operation not permitted".
    TerminalHandover = 1024,
};

// From now on counts the calls of the kinds in `kinds`; the `failAt`-th of
// them (1-based; 0: none) fails with `code`. The counter starts at 0.
void arm(unsigned kinds, std::int64_t failAt, ErrorCode code = err::DiskFull);
// The same, but the `failFrom`-th call and every later one fail: a disk
// that goes on failing once it has begun.
void armFrom(unsigned kinds, std::int64_t failFrom, ErrorCode code = err::DiskFull);
// From now on counts the calls of the kinds in `kinds`; just before the
// `killAt`-th of them runs (1-based; 0: none) the process is killed with
// SIGKILL. Meant for a forked child.
void armKill(unsigned kinds, std::int64_t killAt);
// As arm, and once that call failed, the process is killed with SIGKILL
// just before the `killAfter`-th call of `killKinds` after it: a run killed
// a few steps after a failure it went on from. Meant for a forked child.
void armFailThenKill(unsigned kinds, std::int64_t failAt, unsigned killKinds, std::int64_t killAfter,
                     ErrorCode code = err::DiskFull);
// As arm, and just before the `actAt`-th counted call (1-based) runs,
// `action(context)` is called once, in the thread that makes the call: a
// test that changes the machine at a chosen step of a run (another user
// who swaps a folder while the copy is under way), then fails a later
// call (`failAt`; 0: none) so that the run rolls back.
void armAction(unsigned kinds, std::int64_t actAt, void (*action)(void* context), void* context, std::int64_t failAt,
               ErrorCode code = err::DiskFull);
// Stops counting and failing.
void disarm();
// The calls counted since arm.
std::int64_t counted();
// True when the fault has fired since arm.
bool fired();

// Tests that kill a process, not the machine, may skip the syncs to disk
// (file syncs and the stores' synchronous commits): what a killed process
// wrote is in the page cache either way, and the syncs are most of such a
// test's time. Never set in the product.
void skipSyncs(bool skip);
bool syncsSkipped();

// Called by the platform just before it syncs a file to the disk: counts
// the sync and says whether to make it (false while syncs are skipped).
// The count is what the benchmarks hold a run's syncs to.
bool countSync();
// The syncs counted in this process (made or skipped).
std::int64_t syncsCounted();

// Called by the platform's looks at a name (its stat-family calls:
// platform/status_calls.h) when one fails, mostly because nothing is
// there: a look a run that creates first and looks only when the name is
// taken does not make. The count is what a test holds the install run's
// failed looks to.
void countFailedLook();
// The failed looks counted in this process.
std::int64_t failedLooksCounted();

// Called by the platform when it opens a name: a folder on a walk's way
// (platform/safe_path.h, one call of the system's walk or one component)
// and a file opened to be read. The count is what a test holds a run's
// opens to (a file read twice is opened twice).
void countOpen();
// The opens counted in this process.
std::int64_t opensCounted();

// Called by the platform when it reads an open file or moves its position
// (readFile, readFileAt, seekFile). The count is what a test holds a run's
// reads to (a file read through a window costs a read per window, one read
// field by field a few per record).
void countRead();
// The reads counted in this process.
std::int64_t readsCounted();

// Called by the platform when it asks the system to begin writing a range
// of a file to the disk ahead of its sync (startWriteBack): no sync, and
// not failed here. The count is what a test holds a large saving to (its
// sync then has only the last part left to write).
void countWriteBackStart();
// The requests counted in this process.
std::int64_t writeBackStartsCounted();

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
