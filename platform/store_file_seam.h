// The files of the stores as the database opens them: the system's own
// file layer with the test seam of platform/fault_injection.h between, so
// that a test can fail the syncs the database makes (a commit's sync of its
// log above all) as it fails every other sync the installer makes, and
// each write and cut the database makes of a store's files (the file, its
// log, the log's shared-memory index: faults::StoreFileWrite). Every other
// call goes to the system layer as it is. Unarmed, each such call is one
// relaxed load more.
#pragma once

#include "platform/error_codes.h"

namespace platform::store {

// The name to open a store's database under (sqlite3_open_v2's VFS); made
// on the first call.
const char* seamedFileLayer();

// The code of the failure the seam made of the database's last failed call
// in this thread, and forgets it; Success when the last failure was the
// system's own.
ErrorCode takeSeamFailure();

}  // namespace platform::store
