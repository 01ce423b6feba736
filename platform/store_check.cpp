// The look at every store before a run's first change (store_database.h,
// checkStoreFiles): each that has a file is opened and read as a change
// would open it.
#include "platform/firewall.h"
#include "platform/registry.h"
#include "platform/shortcuts.h"
#include "platform/state_dir.h"
#include "platform/store_database.h"

namespace platform::store {

ErrorCode checkStoreFiles() {
    using registry::Root;
    // The settings first: they say where every folder of the run is.
    if (ErrorCode e = checkSettingsFile(); e.failed()) return e;
    for (Root root : {Root::LocalMachine, Root::CurrentUser, Root::Users})
        if (ErrorCode e = registry::checkHiveFile(root); e.failed()) return e;
    if (ErrorCode e = firewall::checkStoreFile(); e.failed()) return e;
    return shortcuts::checkStoreFile();
}

}  // namespace platform::store
