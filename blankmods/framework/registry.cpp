// The registry of descriptors built at load, the library descriptor, and the
// load and unload order.
#include <cstring>
#include <new>

#include "blankmods/framework/frame.h"

namespace blankmods {

void* PluginDescListNode::operator new(std::size_t size) noexcept { return vmalloc(size); }
void PluginDescListNode::operator delete(void* block) noexcept { vfree(block); }

// ---- library descriptor -------------------------------------------------

namespace {
// Frees the list from the head, moving the head to the successor at every
// step so that it ends null; the count is kept.
void freeList(Registry& registry) {
    while (PluginDescListNode* node = registry.pluginDescListHead) {
        registry.pluginDescListHead = node->next;
        delete node;
    }
}
}  // namespace

LibDesc::~LibDesc() { freeList(*registry_); }

const char* LibDesc::getName() const { return "Dummy Library"; }
const char* LibDesc::getDescription() const { return ""; }

int LibDesc::enumPluginDescs(PluginDescEnumerator* enumerator) {
    if (!enumerator) return registry_->pluginDescCount;
    int handed = 0;
    for (PluginDescListNode* node = registry_->pluginDescListHead; node; node = node->next) {
        ++handed;
        if (enumerator->onPluginDesc(node->desc) == 0) break;
    }
    return handed;
}

// ---- load and unload ----------------------------------------------------

void Library::registerType(const catalogue::Packed& catalogue, const catalogue::PackedType& row) {
    DescSlot& slot = slots_[built_];
    std::memset(slot.bytes, 0, sizeof slot.bytes);
    // Nothing of the host is called here: the parameter description is built
    // when it is first needed (TypeDesc::description).
    auto* desc = ::new (slot.bytes) TypeDesc(catalogue, row);
    ++built_;  // from here the descriptor is torn down at unload

    // The node comes first so that the count and the list always agree: a
    // descriptor whose node cannot be had is neither counted nor listed.
    auto* node = new PluginDescListNode{desc, registry_.pluginDescListHead};
    if (!node) return;
    registry_.pluginDescListHead = node;
    ++registry_.pluginDescCount;
}

void Library::load(const catalogue::Packed& catalogue) {
    for (std::int32_t k = 0; k < catalogue.typeCount && built_ < capacity_; ++k)
        registerType(catalogue, catalogue.types[k]);
    ::new (libDescStorage_) LibDesc(&registry_);
    libDescBuilt_ = true;
}

void Library::unload() {
    if (libDescBuilt_) {
        libDescBuilt_ = false;
        reinterpret_cast<LibDesc*>(libDescStorage_)->~LibDesc();
    } else {
        // The library descriptor was never built (the load failed): the list
        // it would have freed is freed here the same way.
        freeList(registry_);
    }
    while (built_ > 0) {
        --built_;
        built(built_)->~TypeDesc();
    }
}

}  // namespace blankmods
