// The descriptor and instance classes that every catalogue type is made of,
// and the walk over a type's records.
#include <cstring>
#include <new>

#include "blankmods/framework/frame.h"

namespace blankmods {

using catalogue::Op;
using catalogue::Record;

bool isIdInList(std::uint64_t id, const std::uint64_t* list) {
    for (; *list; ++list)
        if (*list == id) return true;
    return false;
}

namespace {

TUtils::Color colorOf(const Record& r) { return {r.v[0], r.v[1], r.v[2]}; }
TUtils::AColor acolorOf(const Record& r) { return {r.v[0], r.v[1], r.v[2], r.v[3]}; }
TUtils::Vector vectorOf(const Record& r, int at = 0) { return {r.v[at], r.v[at + 1], r.v[at + 2]}; }
TUtils::Matrix matrixOf(const Record& r) { return {{vectorOf(r, 0), vectorOf(r, 3), vectorOf(r, 6)}}; }
TUtils::Transform transformOf(const Record& r) { return {matrixOf(r), vectorOf(r, 9)}; }

// Blocks are runs of plain records; a block inside a block is expanded too,
// up to this depth, so that a table that refers to itself cannot loop.
constexpr int kMaxBlockDepth = 4;

void addRecordsAt(TUtils::TindraParameterListDesc& d, const Record* records, std::int32_t count, int depth) {
    for (std::int32_t k = 0; k < count; ++k) {
        const Record& r = records[k];
        const char* n = r.name;
        const char* ds = r.description;
        const char* ui = r.uiGuides;
        switch (r.op) {
            case Op::Int: d.addParamInt(n, r.i, r.count, ds, ui); break;
            case Op::Bool: d.addParamBool(n, r.i != 0, r.count, ds, ui); break;
            case Op::Float: d.addParamFloat(n, r.v[0], r.count, ds, ui); break;
            case Op::Double: d.addParamDouble(n, r.d, r.count, ds, ui); break;
            case Op::Color: d.addParamColor(n, colorOf(r), r.count, ds, ui); break;
            case Op::AColor: d.addParamAColor(n, acolorOf(r), r.count, ds, ui); break;
            case Op::Vector: d.addParamVector(n, vectorOf(r), r.count, ds, ui); break;
            case Op::Matrix: d.addParamMatrix(n, matrixOf(r), r.count, ds, ui); break;
            case Op::Transform: d.addParamTransform(n, r.i, transformOf(r), r.count, ds, ui); break;
            case Op::String: d.addParamString(n, r.s, r.count, ds, ui); break;
            case Op::Plugin: d.addParamPlugin(n, r.plugin, r.count, ds, ui); break;
            case Op::List:
                d.addParam(n, static_cast<TUtils::TindraParameterType>(r.i), r.count, ds, ui);
                break;
            case Op::Texture: d.addParamTexture(n, acolorOf(r), r.count, ds, ui); break;
            case Op::TextureNoDefault: d.addParamTexture(n, r.count, ds, ui); break;
            case Op::TextureFloat: d.addParamTextureFloat(n, r.v[0], r.count, ds, ui); break;
            case Op::TextureFloatNoDefault: d.addParamTextureFloat(n, r.count, ds, ui); break;
            case Op::TextureInt: d.addParamTextureInt(n, r.i, r.count, ds, ui); break;
            case Op::TextureIntNoDefault: d.addParamTextureInt(n, r.count, ds, ui); break;
            case Op::TextureVector: d.addParamTextureVector(n, vectorOf(r), r.count, ds, ui); break;
            case Op::TextureMatrix: d.addParamTextureMatrix(n, matrixOf(r), r.count, ds, ui); break;
            case Op::TextureTransform: d.addParamTextureTransform(n, transformOf(r), r.count, ds, ui); break;
            case Op::OutTexture: d.addOutputParamTexture(n, ds, ui); break;
            case Op::OutTextureFloat: d.addOutputParamTextureFloat(n, ds, ui); break;
            case Op::OutTextureInt: d.addOutputParamTextureInt(n, ds, ui); break;
            case Op::OutTextureVector: d.addOutputParamTextureVector(n, ds, ui); break;
            case Op::OutTextureTransform: d.addOutputParamTextureTransform(n, ds, ui); break;
            case Op::Block:
                if (r.block && depth < kMaxBlockDepth)
                    addRecordsAt(d, r.block->records, r.block->count, depth + 1);
                break;
        }
    }
}

}  // namespace

void addRecords(TUtils::TindraParameterListDesc& desc, const Record* records, std::int32_t count) {
    if (records) addRecordsAt(desc, records, count, 0);
}

// ---- descriptor ---------------------------------------------------------

TypeDesc::TypeDesc(const catalogue::TypeEntry& row)
    : row_(&row), ownIds_(catalogue::ownInterfaceIds(row.interfaces)) {
    // listDesc is constructed by now; should an add operation throw, it is
    // destroyed with the host's destructor and then the bases, before the
    // exception leaves. paramListDesc stays null until the description is
    // complete.
    addRecords(listDesc, row.records, row.recordCount);
    paramListDesc = &listDesc;
}

TypeDesc::~TypeDesc() = default;

std::uint64_t TypeDesc::getClassID() const { return row_->classId; }
const char* TypeDesc::getName() const { return row_->name; }
const char* TypeDesc::getDescription() const { return "Dummy"; }

bool TypeDesc::supportsInterface(std::uint64_t id) const {
    return id == TUtils::IID_TINDRA_PLUGIN || isIdInList(id, ownIds_);
}

Plugin* TypeDesc::newPlugin() {
    void* block = TypeInstance::operator new(sizeof(TypeInstance));
    if (!block) return nullptr;
    std::memset(block, 0, sizeof(TypeInstance));
    try {
        return ::new (block) TypeInstance(this);
    } catch (...) {
        TypeInstance::operator delete(block);
        throw;
    }
}

void TypeDesc::deletePlugin(Plugin* instance) { delete instance; }

void TypeDesc::registerPlugin(TUtils::TindraPluginHost* host) {
    if (!host) return;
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
