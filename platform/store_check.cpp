// The look at every store before a run's first change (store_database.h,
// checkStoreFiles): each is opened and read as a change would open it.
#include <vector>

#include "platform/firewall.h"
#include "platform/registry.h"
#include "platform/shortcuts.h"
#include "platform/store_database.h"

namespace platform::store {

ErrorCode checkStoreFiles() {
    using registry::Root;
    for (Root root : {Root::LocalMachine, Root::CurrentUser, Root::Users}) {
        std::uint32_t keys = 0, values = 0;
        if (ErrorCode e = registry::queryInfoKey(registry::rootKey(root), &keys, &values); e.failed()) return e;
    }
    std::vector<firewall::PortRule> ports;
    if (ErrorCode e = firewall::listPorts(&ports); e.failed()) return e;
    std::vector<shortcuts::Shortcut> links;
    return shortcuts::listShortcuts(&links);
}

}  // namespace platform::store
