#include "platform/store_file_seam.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

#include "platform/fault_injection.h"

namespace platform::store {

namespace {

thread_local ErrorCode tSeamFailure = err::Success;

sqlite3_vfs* gSystem = nullptr;
sqlite3_vfs gSeamed;

// A file of ours holds the system layer's file right behind it.
struct SeamedFile {
    sqlite3_file base;
    sqlite3_file* inner;
};

sqlite3_file* innerOf(sqlite3_file* file) { return reinterpret_cast<SeamedFile*>(file)->inner; }

int seamClose(sqlite3_file* f) { return innerOf(f)->pMethods->xClose(innerOf(f)); }
int seamRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return innerOf(f)->pMethods->xRead(innerOf(f), buffer, amount, offset);
}
// True when the seam fails this call: the database then hears the code the
// system layer gives for such a failure, and the store, through
// takeSeamFailure, the seam's own.
bool seamFails(faults::Kind kind) {
    if (ErrorCode code = err::Success; faults::shouldFail(kind, &code)) {
        tSeamFailure = code;
        return true;
    }
    return false;
}

int seamWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (seamFails(faults::StoreFileWrite)) return SQLITE_IOERR_WRITE;
    return innerOf(f)->pMethods->xWrite(innerOf(f), buffer, amount, offset);
}
int seamTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (seamFails(faults::StoreFileWrite)) return SQLITE_IOERR_TRUNCATE;
    return innerOf(f)->pMethods->xTruncate(innerOf(f), size);
}
int seamSync(sqlite3_file* f, int flags) {
    if (seamFails(faults::StoreSync)) return SQLITE_IOERR_FSYNC;
    return innerOf(f)->pMethods->xSync(innerOf(f), flags);
}
int seamFileSize(sqlite3_file* f, sqlite3_int64* size) { return innerOf(f)->pMethods->xFileSize(innerOf(f), size); }
int seamLock(sqlite3_file* f, int level) { return innerOf(f)->pMethods->xLock(innerOf(f), level); }
int seamUnlock(sqlite3_file* f, int level) { return innerOf(f)->pMethods->xUnlock(innerOf(f), level); }
int seamCheckReservedLock(sqlite3_file* f, int* out) {
    return innerOf(f)->pMethods->xCheckReservedLock(innerOf(f), out);
}
int seamFileControl(sqlite3_file* f, int op, void* arg) {
    return innerOf(f)->pMethods->xFileControl(innerOf(f), op, arg);
}
int seamSectorSize(sqlite3_file* f) { return innerOf(f)->pMethods->xSectorSize(innerOf(f)); }
int seamDeviceCharacteristics(sqlite3_file* f) {
    return innerOf(f)->pMethods->xDeviceCharacteristics(innerOf(f));
}
// The index is written through memory, but mapping a region the system
// layer may have to make first (the first map of a process, which also
// cuts an index no other process uses, and each growth) writes its file.
int seamShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    if (extend && seamFails(faults::StoreFileWrite)) {
        *out = nullptr;
        return SQLITE_IOERR_SHMSIZE;
    }
    return innerOf(f)->pMethods->xShmMap(innerOf(f), region, size, extend, out);
}
int seamShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return innerOf(f)->pMethods->xShmLock(innerOf(f), offset, n, flags);
}
void seamShmBarrier(sqlite3_file* f) { innerOf(f)->pMethods->xShmBarrier(innerOf(f)); }
int seamShmUnmap(sqlite3_file* f, int deleteFlag) { return innerOf(f)->pMethods->xShmUnmap(innerOf(f), deleteFlag); }
int seamFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return innerOf(f)->pMethods->xFetch(innerOf(f), offset, amount, out);
}
int seamUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return innerOf(f)->pMethods->xUnfetch(innerOf(f), offset, page);
}

const sqlite3_io_methods kSeamedMethods = {
    3,           seamClose,          seamRead,       seamWrite,    seamTruncate,          seamSync,
    seamFileSize, seamLock,          seamUnlock,     seamCheckReservedLock, seamFileControl, seamSectorSize,
    seamDeviceCharacteristics,       seamShmMap,     seamShmLock,  seamShmBarrier,        seamShmUnmap,
    seamFetch,   seamUnfetch,
};

int seamOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* ours = reinterpret_cast<SeamedFile*>(file);
    ours->base.pMethods = nullptr;
    ours->inner = reinterpret_cast<sqlite3_file*>(ours + 1);
    ours->inner->pMethods = nullptr;
    const int rc = gSystem->xOpen(gSystem, name, ours->inner, flags, outFlags);
    if (ours->inner->pMethods) {
        // Every call the database makes is passed on as it is: only the
        // system layer of this version (with its shared-memory and mapping
        // calls) is one it can be passed on to.
        if (ours->inner->pMethods->iVersion < 3) {
            ours->inner->pMethods->xClose(ours->inner);
            return SQLITE_CANTOPEN;
        }
        ours->base.pMethods = &kSeamedMethods;
    }
    return rc;
}

}  // namespace

const char* seamedFileLayer() {
    static std::once_flag once;
    std::call_once(once, [] {
        gSystem = sqlite3_vfs_find(nullptr);
        gSeamed = *gSystem;
        gSeamed.iVersion = gSystem->iVersion;
        gSeamed.szOsFile = int(sizeof(SeamedFile)) + gSystem->szOsFile;
        gSeamed.pNext = nullptr;
        gSeamed.zName = "norda-store";
        gSeamed.xOpen = seamOpen;
        // Not the default: only the stores open their files through it.
        if (sqlite3_vfs_register(&gSeamed, 0) != SQLITE_OK) gSeamed.zName = nullptr;
    });
    return gSeamed.zName;
}

ErrorCode takeSeamFailure() {
    const ErrorCode code = tSeamFailure;
    tSeamFailure = err::Success;
    return code;
}

}  // namespace platform::store
