// The library's one initialiser and its only export. Registration walks the
// packed catalogue (written at build time from the rows, in position order),
// so the order does not depend on the order in which the linker placed the
// sources.
#include "blankmods/framework/frame.h"

namespace {

constexpr std::int32_t kCatalogueCapacity = 501;

blankmods::DescSlot descriptorSlots[kCatalogueCapacity];

struct LoadedCatalogue {
    blankmods::Library library{descriptorSlots, kCatalogueCapacity};

    LoadedCatalogue() {
        library.load(blankmods::catalogue::packedCatalogue());
    }
};

// Built at load; its destructor runs at unload and tears down the library
// descriptor first, then the descriptors from the last registered.
LoadedCatalogue loaded;

}  // namespace

extern "C" __attribute__((visibility("default"))) PluginLibDesc* getLibDesc() { return loaded.library.libDesc(); }
