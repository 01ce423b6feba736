// The plug-in object bases: interface lists, plug-in instances, descriptor
// defaults and the generic plug-in interface.
#include <cstring>
#include <new>

#include "tindra/plugin_api.h"

// ---- allocation through the host ----------------------------------------
// Class-level and noexcept: a failed vmalloc yields a null object from a
// new-expression instead of an exception or a constructor run on null.

void* InterfaceListNode::operator new(std::size_t size) noexcept { return vmalloc(size); }
void InterfaceListNode::operator delete(void* block) noexcept { vfree(block); }
void* PluginInterface::operator new(std::size_t size) noexcept { return vmalloc(size); }
void PluginInterface::operator delete(void* block) noexcept { vfree(block); }
void* PluginBase::operator new(std::size_t size) noexcept { return vmalloc(size); }
void PluginBase::operator delete(void* block) noexcept { vfree(block); }

// ---- PluginInterface ----------------------------------------------------

PluginInterface::~PluginInterface() = default;

const char* PluginInterface::getInterfaceName() const { return nullptr; }

void PluginInterface::release() {
    if (PluginBase* owner = getPlugin()) owner->releaseInterface(this);
}

// ---- PluginBase ---------------------------------------------------------

PluginBase::~PluginBase() {
    // Owned interfaces are released oldest first. The list is newest first,
    // so reverse it and walk it: no recursion, whatever its length. The head
    // is cleared first so that a release calling back into this object sees
    // an empty list.
    InterfaceListNode* oldestFirst = nullptr;
    for (InterfaceListNode* n = interfaceList; n;) {
        InterfaceListNode* next = n->next;
        n->next = oldestFirst;
        oldestFirst = n;
        n = next;
    }
    interfaceList = nullptr;
    while (oldestFirst) {
        InterfaceListNode* next = oldestFirst->next;
        if (oldestFirst->iface && oldestFirst->owned == 1) oldestFirst->iface->release();
        oldestFirst->iface = nullptr;
        delete oldestFirst;
        oldestFirst = next;
    }
}

PluginInterface* PluginBase::getInterface(std::uint64_t id) {
    for (InterfaceListNode* n = interfaceList; n; n = n->next)
        if (n->iface && n->iface->getInterfaceID() == id) return n->iface;
    return nullptr;
}

void PluginBase::releaseInterface(PluginInterface*) {}

bool PluginBase::addInterface(PluginInterface* iface, std::int32_t owned) {
    auto* node = new InterfaceListNode{iface, owned, interfaceList};
    if (!node) return false;  // the list stays as it was
    interfaceList = node;
    return true;
}

bool PluginBase::removeInterface(PluginInterface* iface) {
    for (InterfaceListNode** link = &interfaceList; *link; link = &(*link)->next) {
        InterfaceListNode* n = *link;
        if (n->iface != iface) continue;
        *link = n->next;
        delete n;  // taken out, not released
        return true;
    }
    return false;
}

// ---- Plugin -------------------------------------------------------------

Plugin::~Plugin() {
    if (name) vfree(name);
    name = nullptr;
}

PluginDesc* Plugin::getPluginDesc() { return nullptr; }

void Plugin::setName(const char* text) {
    // Copy first: `text` may lie inside the name being replaced. When the
    // copy cannot be had the name ends up null, never dangling.
    char* copy = nullptr;
    if (text) {
        std::size_t size = std::strlen(text) + 1;
        copy = static_cast<char*>(vmalloc(size));
        if (copy) std::memcpy(copy, text, size);
    }
    if (name) vfree(name);
    name = copy;
}

// ---- PluginDesc and PluginLibDesc ---------------------------------------

PluginDesc::~PluginDesc() = default;
void PluginDesc::registerPlugin(TUtils::TindraPluginHost*) {}
void PluginDesc::unregisterPlugin(TUtils::TindraPluginHost*) {}
void* PluginDesc::extensionQueryA(std::uint64_t, void*) { return nullptr; }
void* PluginDesc::extensionQueryB(std::uint64_t, void*) { return nullptr; }
void* PluginDesc::extensionQueryC(std::uint64_t, void*) { return nullptr; }

PluginLibDesc::~PluginLibDesc() = default;

// ---- the generic plug-in interface and the instance base ----------------

namespace TUtils {

TindraPluginInterface::~TindraPluginInterface() { returnParameterList(); }

void TindraPluginInterface::returnParameterList() {
    if (desc && params && desc->paramListDesc) desc->paramListDesc->deleteParameterList(params);
    params = nullptr;
}

std::uint64_t TindraPluginInterface::getInterfaceID() const { return IID_TINDRA_PLUGIN; }
const char* TindraPluginInterface::getInterfaceName() const { return "EXT_TINDRA_PLUGIN"; }
void TindraPluginInterface::hostHookA(void*) {}
void TindraPluginInterface::hostHookB(void*) {}
void TindraPluginInterface::hostHookC(void*) {}

int TindraPluginInterface::setParameter(TindraPluginParameter* param) {
    return params ? params->setParameter(param) : 0;
}

TindraPluginParameter* TindraPluginInterface::getParameter(const char* paramName) {
    return params ? params->getParam(paramName) : nullptr;
}

TindraPlugin::TindraPlugin(TindraPluginDesc* d) : TindraPluginInterface(d) {
    // May throw; the parts built so far are then destroyed again.
    if (d && d->paramListDesc) params = d->paramListDesc->newParameterList();
}

TindraPlugin::~TindraPlugin() { returnParameterList(); }

PluginInterface* TindraPlugin::getInterface(std::uint64_t id) {
    if (id == IID_TINDRA_PLUGIN) return static_cast<TindraPluginInterface*>(this);
    return PluginBase::getInterface(id);
}

PluginDesc* TindraPlugin::getPluginDesc() { return desc; }

}  // namespace TUtils
