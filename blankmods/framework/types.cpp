// The descriptor and instance classes that every catalogue type is made of,
// and the walk over a type's records.
#include <cstring>
#include <mutex>
#include <new>

#include "blankmods/framework/frame.h"

namespace blankmods {

using catalogue::Op;
using catalogue::Packed;
using catalogue::PackedRecord;

bool isIdInList(std::uint64_t id, const std::uint64_t* list) {
    for (; *list; ++list)
        if (*list == id) return true;
    return false;
}

namespace {

// A record's float components, read from the value pool.
struct Values {
    const Packed& c;
    std::uint32_t at;
    float operator[](int k) const { return c.valueAt(at + static_cast<std::uint32_t>(k)); }
    TUtils::Color color() const { return {(*this)[0], (*this)[1], (*this)[2]}; }
    TUtils::AColor acolor() const { return {(*this)[0], (*this)[1], (*this)[2], (*this)[3]}; }
    TUtils::Vector vector(int k = 0) const { return {(*this)[k], (*this)[k + 1], (*this)[k + 2]}; }
    TUtils::Matrix matrix() const { return {{vector(0), vector(3), vector(6)}}; }
    TUtils::Transform transform() const { return {matrix(), vector(9)}; }
};

// Blocks are runs of plain records; a block inside a block is expanded too,
// up to this depth, so that a table that refers to itself cannot loop.
constexpr int kMaxBlockDepth = 4;

void addRecordsAt(TUtils::TindraParameterListDesc& d, const Packed& c, std::uint32_t first, std::int32_t count,
                  int depth) {
    for (std::int32_t k = 0; k < count; ++k) {
        const PackedRecord& r = c.records[first + static_cast<std::uint32_t>(k)];
        const char* n = c.textAt(r.name);
        const char* ds = c.textAt(r.description);
        const char* ui = c.textAt(r.uiGuides);
        const Values v{c, r.values};
        switch (r.op) {
            case Op::Int: d.addParamInt(n, r.i, r.count, ds, ui); break;
            case Op::Bool: d.addParamBool(n, r.i != 0, r.count, ds, ui); break;
            case Op::Float: d.addParamFloat(n, v[0], r.count, ds, ui); break;
            case Op::Double: d.addParamDouble(n, c.doubleOf(r), r.count, ds, ui); break;
            case Op::Color: d.addParamColor(n, v.color(), r.count, ds, ui); break;
            case Op::AColor: d.addParamAColor(n, v.acolor(), r.count, ds, ui); break;
            case Op::Vector: d.addParamVector(n, v.vector(), r.count, ds, ui); break;
            case Op::Matrix: d.addParamMatrix(n, v.matrix(), r.count, ds, ui); break;
            case Op::Transform: d.addParamTransform(n, r.i, v.transform(), r.count, ds, ui); break;
            case Op::String: d.addParamString(n, c.textAt(r.s), r.count, ds, ui); break;
            case Op::Plugin: d.addParamPlugin(n, r.plugin, r.count, ds, ui); break;
            case Op::List:
                d.addParam(n, static_cast<TUtils::TindraParameterType>(r.i), r.count, ds, ui);
                break;
            case Op::Texture: d.addParamTexture(n, v.acolor(), r.count, ds, ui); break;
            case Op::TextureNoDefault: d.addParamTexture(n, r.count, ds, ui); break;
            case Op::TextureFloat: d.addParamTextureFloat(n, v[0], r.count, ds, ui); break;
            case Op::TextureFloatNoDefault: d.addParamTextureFloat(n, r.count, ds, ui); break;
            case Op::TextureInt: d.addParamTextureInt(n, r.i, r.count, ds, ui); break;
            case Op::TextureIntNoDefault: d.addParamTextureInt(n, r.count, ds, ui); break;
            case Op::TextureVector: d.addParamTextureVector(n, v.vector(), r.count, ds, ui); break;
            case Op::TextureMatrix: d.addParamTextureMatrix(n, v.matrix(), r.count, ds, ui); break;
            case Op::TextureTransform: d.addParamTextureTransform(n, v.transform(), r.count, ds, ui); break;
            case Op::OutTexture: d.addOutputParamTexture(n, ds, ui); break;
            case Op::OutTextureFloat: d.addOutputParamTextureFloat(n, ds, ui); break;
            case Op::OutTextureInt: d.addOutputParamTextureInt(n, ds, ui); break;
            case Op::OutTextureVector: d.addOutputParamTextureVector(n, ds, ui); break;
            case Op::OutTextureTransform: d.addOutputParamTextureTransform(n, ds, ui); break;
            case Op::Block:
                if (r.block != catalogue::kNone && static_cast<std::int32_t>(r.block) < c.blockCount &&
                    depth < kMaxBlockDepth)
                    addRecordsAt(d, c, c.blocks[r.block].first, c.blocks[r.block].count, depth + 1);
                break;
        }
    }
}

// Serialises the building of descriptions. Building is rare (once per type
// at most), so one lock for all types costs nothing worth a lock per type.
std::mutex buildLock;

}  // namespace

void addRecords(TUtils::TindraParameterListDesc& desc, const Packed& catalogue, std::uint32_t first,
                std::int32_t count) {
    addRecordsAt(desc, catalogue, first, count, 0);
}

// ---- descriptor ---------------------------------------------------------

TypeDesc::TypeDesc(const Packed& catalogue, const catalogue::PackedType& row)
    : catalogue_(&catalogue), index_(static_cast<std::uint32_t>(&row - catalogue.types)) {}

TypeDesc::~TypeDesc() {
    if (built_.load(std::memory_order_acquire)) listDesc()->~TindraParameterListDesc();
}

TUtils::TindraParameterListDesc* TypeDesc::description() {
    if (built_.load(std::memory_order_acquire)) return paramListDesc;
    std::lock_guard<std::mutex> hold(buildLock);
    if (built_.load(std::memory_order_relaxed)) return paramListDesc;
    // Should an add operation throw, the host's destructor takes the
    // description apart again before the exception leaves; paramListDesc
    // stays null until the description is complete.
    auto* desc = ::new (listDesc_) TUtils::TindraParameterListDesc();
    try {
        addRecords(*desc, *catalogue_, row().firstRecord, row().recordCount);
    } catch (...) {
        desc->~TindraParameterListDesc();
        throw;
    }
    paramListDesc = desc;
    built_.store(true, std::memory_order_release);
    return paramListDesc;
}

std::uint64_t TypeDesc::getClassID() const { return row().classId; }
const char* TypeDesc::getName() const { return catalogue_->textAt(row().name); }
const char* TypeDesc::getDescription() const { return "Dummy"; }

bool TypeDesc::supportsInterface(std::uint64_t id) const {
    return id == TUtils::IID_TINDRA_PLUGIN || isIdInList(id, ownIds());
}

Plugin* TypeDesc::newPlugin() {
    void* block = TypeInstance::operator new(sizeof(TypeInstance));
    if (!block) return nullptr;
    std::memset(block, 0, sizeof(TypeInstance));
    try {
        description();  // the instance's parameter list is made from it
        return ::new (block) TypeInstance(this);
    } catch (...) {
        TypeInstance::operator delete(block);
        throw;
    }
}

void TypeDesc::deletePlugin(Plugin* instance) { delete instance; }

void TypeDesc::registerPlugin(TUtils::TindraPluginHost* host) {
    if (!host) return;
    // Built before the host hears of the type, so that a failure leaves the
    // host without a descriptor rather than with one lacking its parameters.
    description();
    host->addPluginDesc(this);
    if (paramListDesc) paramListDesc->registerParameters(host, this);
}

void TypeDesc::unregisterPlugin(TUtils::TindraPluginHost* host) {
    if (host) host->removePluginDesc(this);
}

// ---- instance -----------------------------------------------------------

PluginInterface* TypeInstance::getInterface(std::uint64_t id) {
    // The descriptor is always a TypeDesc: only TypeDesc::newPlugin makes
    // these instances.
    const auto* type = static_cast<const TypeDesc*>(desc);
    if (type && isIdInList(id, type->ownIds())) return reinterpret_cast<PluginInterface*>(DUMMY_INTERFACE);
    return TindraPlugin::getInterface(id);
}

PluginBase* TypeInstance::getPlugin() { return this; }

}  // namespace blankmods
