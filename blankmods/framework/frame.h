// The frame of the plug-in library: one descriptor class and one instance
// class driven by a packed catalogue row, the registry of descriptors built
// at load, and the library descriptor that the host reaches through
// getLibDesc.
//
// The registry works on any packed table, so the same code serves the
// library's own catalogue and small tables packed in-process.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "blankmods/plugins/packed_catalogue.h"
#include "tindra/plugin_api.h"
#include "tindra/tindra.h"

namespace blankmods {

// True when `id` is one of the entries of `list` before its ending 0.
bool isIdInList(std::uint64_t id, const std::uint64_t* list);

// Adds `count` packed records from index `first` to `desc` in order, one host
// add operation per record; a Block record adds its block's records in their
// order.
void addRecords(TUtils::TindraParameterListDesc& desc, const catalogue::Packed& catalogue, std::uint32_t first,
                std::int32_t count);

// The descriptor of one plug-in type, made from its packed row.
//
// Its parameter description is built the first time it is needed: when the
// host registers the type or asks for an instance, or through description().
// Loading the library therefore asks nothing of the host but a list node per
// type; the texts, values and records of a type are read, and the host's
// description of it built, only for the types the host uses. Until then
// paramListDesc is null, which the object model already reads as "not
// complete yet".
class TypeDesc final : public TUtils::TindraPluginDesc {
public:
    // Calls nothing of the host.
    TypeDesc(const catalogue::Packed& catalogue, const catalogue::PackedType& row);
    // Destroys the parameter description when it was built.
    ~TypeDesc() override;

    std::uint64_t getClassID() const override;
    Plugin* newPlugin() override;
    void deletePlugin(Plugin* instance) override;
    bool supportsInterface(std::uint64_t id) const override;
    const char* getName() const override;
    void registerPlugin(TUtils::TindraPluginHost* host) override;
    void unregisterPlugin(TUtils::TindraPluginHost* host) override;
    const char* getDescription() const override;

    // The complete parameter description, built on the first call. Safe from
    // any number of threads at once: one of them builds it, the others wait
    // for it. Should a host operation throw while it is built, what was built
    // is destroyed again, the exception passes on, paramListDesc stays null
    // and the next call tries again.
    TUtils::TindraParameterListDesc* description();
    bool descriptionBuilt() const { return built_.load(std::memory_order_acquire); }

    const catalogue::PackedType& row() const { return catalogue_->types[index_]; }
    // The type's own interface ids, ended by 0.
    const std::uint64_t* ownIds() const { return catalogue::ownInterfaceIds(row().interfaces); }

private:
    TUtils::TindraParameterListDesc* listDesc() {
        return reinterpret_cast<TUtils::TindraParameterListDesc*>(listDesc_);
    }

    // The host's description, held by value and constructed when it is built.
    alignas(TUtils::TindraParameterListDesc) unsigned char listDesc_[sizeof(TUtils::TindraParameterListDesc)];
    // Nothing of the row is read until asked for: the 501 descriptors are all
    // written at load, and this keeps each to 48 bytes.
    const catalogue::Packed* catalogue_;
    std::uint32_t index_;  // of the row in catalogue_->types
    std::atomic<bool> built_{false};
};

// An instance of a catalogue type.
class TypeInstance final : public TUtils::TindraPlugin {
public:
    explicit TypeInstance(TypeDesc* d) : TindraPlugin(d) {}
    PluginInterface* getInterface(std::uint64_t id) override;
    PluginBase* getPlugin() override;
};

// Registry node: one registered descriptor, newest first.
struct PluginDescListNode {
    PluginDesc* desc;
    PluginDescListNode* next;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

// Storage of one descriptor; descriptors are never allocated.
struct DescSlot {
    alignas(TypeDesc) unsigned char bytes[sizeof(TypeDesc)];
};

// The count and the list of registered descriptors. The list holds the newest
// first, so enumeration yields the types in reverse registration order.
struct Registry {
    std::int32_t pluginDescCount = 0;
    PluginDescListNode* pluginDescListHead = nullptr;
};

// The library descriptor.
class LibDesc final : public PluginLibDesc {
public:
    explicit LibDesc(Registry* registry) : registry_(registry) {}
    // Frees the registry's list, leaving the head null and the count as it is.
    ~LibDesc() override;
    const char* getName() const override;
    const char* getDescription() const override;
    int enumPluginDescs(PluginDescEnumerator* enumerator) override;

private:
    Registry* registry_;
};

// A loaded catalogue: descriptors built in table order into caller-provided
// slots, the registry, and the library descriptor built after them. Unloading
// tears down the library descriptor first, then the descriptors from the last
// built to the first (each with its parameter description, when that was
// built).
class Library {
public:
    Library(DescSlot* slots, std::int32_t capacity) : slots_(slots), capacity_(capacity) {}
    ~Library() { unload(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Registers every type of the catalogue in order, then builds the library
    // descriptor. No parameter description is built here. Types beyond the
    // capacity are not registered. The catalogue must outlive the library.
    void load(const catalogue::Packed& catalogue);
    void unload();

    PluginLibDesc* libDesc() { return libDescBuilt_ ? reinterpret_cast<LibDesc*>(libDescStorage_) : nullptr; }
    const Registry& registry() const { return registry_; }
    // Descriptors built so far, in registration order.
    std::int32_t builtCount() const { return built_; }
    TypeDesc* built(std::int32_t index) { return reinterpret_cast<TypeDesc*>(slots_[index].bytes); }

private:
    void registerType(const catalogue::Packed& catalogue, const catalogue::PackedType& row);

    DescSlot* slots_;
    std::int32_t capacity_;
    std::int32_t built_ = 0;
    Registry registry_;
    alignas(LibDesc) unsigned char libDescStorage_[sizeof(LibDesc)] = {};
    bool libDescBuilt_ = false;
};

}  // namespace blankmods
