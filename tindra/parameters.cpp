// Parameter-list descriptions (recording every add call), parameter lists
// with real values, and the host object's registration records.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "tindra/host_internal.h"
#include "tindra/host_support.h"
#include "tindra/plugin_api.h"

namespace TUtils {

namespace hc = HostControl::detail;

// Turns each add operation into one AddCall record and later builds live parameter lists from
// those records. An add method calls begin to append a record, then a small setter fills the slot
// that holds its default. The TindraParameterList constructor walks the records and picks each
// type through parameterTypeOf. The host object keeps plain pointers to descriptors and
// descriptions and owns neither, so both must outlive their registration. Most entry points also
// update the shared HostControl counters, trace and fault switches, which is why counting,
// throwing and allocating happen in a fixed order.
const char* addOpName(AddOp op) {
    // Indexed by the numeric value of AddOp, so the entries must stay in enumerator order. A new
    // operation needs its name at the matching position: a list shorter than kAddOpCount still
    // compiles and leaves null pointers at the end.
    static const char* const names[kAddOpCount] = {
        "addParamInt",          "addParamBool",
        "addParamFloat",        "addParamDouble",
        "addParamColor",        "addParamAColor",
        "addParamVector",       "addParamMatrix",
        "addParamTransform",    "addParamString",
        "addParamPlugin",       "addParam",
        "addParamTexture",      "addParamTextureFloat",
        "addParamTextureInt",   "addParamTextureVector",
        "addParamTextureMatrix", "addParamTextureTransform",
        "addOutputParamTexture", "addOutputParamTextureFloat",
        "addOutputParamTextureInt", "addOutputParamTextureVector",
        "addOutputParamTextureTransform",
    };
    auto index = static_cast<int>(op);
    return index >= 0 && index < kAddOpCount ? names[index] : "?";
}

// A switch is needed because operations and types are numbered differently: Bool is the second
// name in the table above, while TYPE_BOOL is 3. Both overloads of a texture add share one
// operation, so they give the same type with or without a default.
TindraParameterType parameterTypeOf(const AddCall& call) {
    switch (call.op) {
        case AddOp::Int: return TYPE_INT;
        case AddOp::Bool: return TYPE_BOOL;
        case AddOp::Float: return TYPE_FLOAT;
        case AddOp::Double: return TYPE_DOUBLE;
        case AddOp::Color: return TYPE_COLOR;
        case AddOp::AColor: return TYPE_ACOLOR;
        case AddOp::Vector: return TYPE_VECTOR;
        case AddOp::Matrix: return TYPE_MATRIX;
        case AddOp::Transform: return TYPE_TRANSFORM;
        case AddOp::String: return TYPE_STRING;
        case AddOp::Plugin: return TYPE_PLUGIN;
        // The item type passed to addParam does not show up here; it travels in the record's
        // integer slot.
        case AddOp::List: return TYPE_LIST;
        case AddOp::Texture: return TYPE_TEXTURE;
        case AddOp::TextureFloat: return TYPE_TEXTURE_FLOAT;
        case AddOp::TextureInt: return TYPE_TEXTURE_INT;
        case AddOp::TextureVector: return TYPE_TEXTURE_VECTOR;
        case AddOp::TextureMatrix: return TYPE_TEXTURE_MATRIX;
        case AddOp::TextureTransform: return TYPE_TEXTURE_TRANSFORM;
        case AddOp::OutTexture: return TYPE_OUTPUT_TEXTURE;
        case AddOp::OutTextureFloat: return TYPE_OUTPUT_TEXTURE_FLOAT;
        case AddOp::OutTextureInt: return TYPE_OUTPUT_TEXTURE_INT;
        case AddOp::OutTextureVector: return TYPE_OUTPUT_TEXTURE_VECTOR;
        case AddOp::OutTextureTransform: return TYPE_OUTPUT_TEXTURE_TRANSFORM;
    }
    // Reached only when op holds a value outside the cases above. With no default label, compilers
    // that check enum switches can still warn about a forgotten enumerator.
    return TYPE_INT;
}

// ---- the parameter-list description ------------------------------------

struct TindraParameterListDesc::Impl {
    // In call order. Growing the vector may move the records, so a reference to one is good only
    // until the next add.
    std::vector<AddCall> calls;
};

TindraParameterListDesc::TindraParameterListDesc() : impl_(nullptr) {
    // The fault comes before the allocation and the count. A constructor that throws gets no
    // destructor call, so anything done earlier would leave a leaked Impl or a live count that
    // never comes back down.
    if (hc::countdown(hc::throwOnListDesc)) throw HostFault("parameter-list description construction failed");
    impl_ = new Impl;
    ++hc::liveListDescs;
    hc::trace(HostControl::Event::ListDescConstructed, this);
}

TindraParameterListDesc::~TindraParameterListDesc() {
    hc::trace(HostControl::Event::ListDescDestroyed, this);
    --hc::liveListDescs;
    delete impl_;
    impl_ = nullptr;
}

int TindraParameterListDesc::callCount() const { return static_cast<int>(impl_->calls.size()); }
const AddCall& TindraParameterListDesc::call(int index) const {
    // A negative index converts to a huge unsigned value, so at() throws std::out_of_range for it
    // just as it does for an index past the end.
    return impl_->calls.at(static_cast<std::size_t>(index));
}

namespace {

// Each add operation builds its record in place at the end of the list: the
// records are large, and copying each several times on its way in cost more
// than everything else the host does at load.
AddCall& begin(std::vector<AddCall>& calls, AddOp op, const char* name, int count, const char* desc,
               const char* ui) {
    // Counted before the fault check, so an add that is made to fail still shows in addCalls,
    // while the record list stays as it was.
    ++hc::addCalls;
    if (hc::countdown(hc::throwOnAdd)) throw HostFault("add operation failed");
    // The returned reference points into the vector. Callers fill it at once and must not keep it
    // across another begin.
    AddCall& c = calls.emplace_back();
    c.op = op;
    c.name = Text::of(name);
    c.count = count;
    c.description = Text::of(desc);
    c.uiGuides = Text::of(ui);
    return c;
}

// Copies n components into the record's fixed array and notes how many are meaningful. The caller
// keeps n within that array; the largest use here is 12, for a transform. Because the values are
// copied, callers may pass a local array or the address of a parameter.
void setFloats(AddCall& c, const float* values, int n) {
    c.hasDefault = true;
    c.componentCount = n;
    std::copy(values, values + n, c.v);
}

void setMatrix(AddCall& c, const Matrix& m) {
    // Flattened vector by vector, so component c of vector r lands at index 3 * r + c; v[1].z, for
    // example, goes to index 5.
    const float values[9] = {m.v[0].x, m.v[0].y, m.v[0].z, m.v[1].x, m.v[1].y,
                             m.v[1].z, m.v[2].x, m.v[2].y, m.v[2].z};
    setFloats(c, values, 9);
}

void setTransform(AddCall& c, const Transform& t) {
    const Matrix& m = t.m;
    // The nine matrix components come first, in the same order as setMatrix, and the offset
    // follows at indexes 9 to 11.
    const float values[12] = {m.v[0].x, m.v[0].y, m.v[0].z, m.v[1].x, m.v[1].y, m.v[1].z,
                              m.v[2].x, m.v[2].y, m.v[2].z, t.offs.x,  t.offs.y,  t.offs.z};
    setFloats(c, values, 12);
}

void setInt(AddCall& c, int value) {
    c.hasDefault = true;
    c.i = value;
}

void output(std::vector<AddCall>& calls, AddOp op, const char* name, const char* desc, const char* ui) {
    // Outputs take no count. Clearing hasCount is what makes the TindraParameterList constructor
    // skip the record, and the -1 is only a filler.
    begin(calls, op, name, -1, desc, ui).hasCount = false;
}

}  // namespace

#define CALLS impl_->calls

int TindraParameterListDesc::addParamInt(const char* name, int def, int count, const char* desc,
                                         const char* ui) {
    setInt(begin(CALLS, AddOp::Int, name, count, desc, ui), def);
    return 1;
}
int TindraParameterListDesc::addParamBool(const char* name, bool def, int count, const char* desc,
                                          const char* ui) {
    // Booleans share the integer slot as 1 or 0; only the operation tells them apart from an int
    // parameter.
    setInt(begin(CALLS, AddOp::Bool, name, count, desc, ui), def ? 1 : 0);
    return 1;
}
int TindraParameterListDesc::addParamFloat(const char* name, float def, int count, const char* desc,
                                           const char* ui) {
    setFloats(begin(CALLS, AddOp::Float, name, count, desc, ui), &def, 1);
    return 1;
}
int TindraParameterListDesc::addParamDouble(const char* name, double def, int count, const char* desc,
                                            const char* ui) {
    // Doubles have their own slot, so the default keeps full precision instead of passing through
    // the float array.
    AddCall& c = begin(CALLS, AddOp::Double, name, count, desc, ui);
    c.hasDefault = true;
    c.d = def;
    return 1;
}
int TindraParameterListDesc::addParamColor(const char* name, const Color& def, int count, const char* desc,
                                           const char* ui) {
    const float v[3] = {def.r, def.g, def.b};
    setFloats(begin(CALLS, AddOp::Color, name, count, desc, ui), v, 3);
    return 1;
}
int TindraParameterListDesc::addParamAColor(const char* name, const AColor& def, int count, const char* desc,
                                            const char* ui) {
    const float v[4] = {def.r, def.g, def.b, def.a};
    setFloats(begin(CALLS, AddOp::AColor, name, count, desc, ui), v, 4);
    return 1;
}
int TindraParameterListDesc::addParamVector(const char* name, const Vector& def, int count, const char* desc,
                                            const char* ui) {
    const float v[3] = {def.x, def.y, def.z};
    setFloats(begin(CALLS, AddOp::Vector, name, count, desc, ui), v, 3);
    return 1;
}
int TindraParameterListDesc::addParamMatrix(const char* name, const Matrix& def, int count, const char* desc,
                                            const char* ui) {
    setMatrix(begin(CALLS, AddOp::Matrix, name, count, desc, ui), def);
    return 1;
}
int TindraParameterListDesc::addParamTransform(const char* name, int flag, const Transform& def, int count,
                                               const char* desc, const char* ui) {
    AddCall& c = begin(CALLS, AddOp::Transform, name, count, desc, ui);
    setTransform(c, def);
    // The flag is kept in the record only; the parameter list built from it does not read it.
    c.hasFlag = true;
    c.flag = flag;
    return 1;
}
int TindraParameterListDesc::addParamString(const char* name, const char* def, int count, const char* desc,
                                            const char* ui) {
    AddCall& c = begin(CALLS, AddOp::String, name, count, desc, ui);
    c.hasDefault = true;
    c.s = Text::of(def);
    return 1;
}
int TindraParameterListDesc::addParamPlugin(const char* name, std::uint64_t pluginType, int count,
                                            const char* desc, const char* ui) {
    AddCall& c = begin(CALLS, AddOp::Plugin, name, count, desc, ui);
    c.hasDefault = true;
    c.plugin = pluginType;
    return 1;
}
int TindraParameterListDesc::addParam(const char* name, TindraParameterType type, int count, const char* desc,
                                      const char* ui) {
    // The type is stored as if it were an integer default, so addParam with TYPE_LIST leaves 12 in
    // the integer slot, and a new list's parameter starts with that number.
    setInt(begin(CALLS, AddOp::List, name, count, desc, ui), static_cast<int>(type));
    return 1;
}
int TindraParameterListDesc::addParamTexture(const char* name, const AColor& def, int count, const char* desc,
                                             const char* ui) {
    const float v[4] = {def.r, def.g, def.b, def.a};
    setFloats(begin(CALLS, AddOp::Texture, name, count, desc, ui), v, 4);
    return 1;
}
int TindraParameterListDesc::addParamTexture(const char* name, int count, const char* desc, const char* ui) {
    // No setter runs, so this overload does not mark a default. The record still has a count and
    // therefore still yields a parameter in new lists.
    begin(CALLS, AddOp::Texture, name, count, desc, ui);
    return 1;
}
int TindraParameterListDesc::addParamTextureFloat(const char* name, float def, int count, const char* desc,
                                                  const char* ui) {
    setFloats(begin(CALLS, AddOp::TextureFloat, name, count, desc, ui), &def, 1);
    return 1;
}
int TindraParameterListDesc::addParamTextureFloat(const char* name, int count, const char* desc,
                                                  const char* ui) {
    begin(CALLS, AddOp::TextureFloat, name, count, desc, ui);
    return 1;
}
int TindraParameterListDesc::addParamTextureInt(const char* name, int def, int count, const char* desc,
                                                const char* ui) {
    setInt(begin(CALLS, AddOp::TextureInt, name, count, desc, ui), def);
    return 1;
}
int TindraParameterListDesc::addParamTextureInt(const char* name, int count, const char* desc, const char* ui) {
    begin(CALLS, AddOp::TextureInt, name, count, desc, ui);
    return 1;
}
int TindraParameterListDesc::addParamTextureVector(const char* name, const Vector& def, int count,
                                                   const char* desc, const char* ui) {
    const float v[3] = {def.x, def.y, def.z};
    setFloats(begin(CALLS, AddOp::TextureVector, name, count, desc, ui), v, 3);
    return 1;
}
int TindraParameterListDesc::addParamTextureMatrix(const char* name, const Matrix& def, int count,
                                                   const char* desc, const char* ui) {
    setMatrix(begin(CALLS, AddOp::TextureMatrix, name, count, desc, ui), def);
    return 1;
}
int TindraParameterListDesc::addParamTextureTransform(const char* name, const Transform& def, int count,
                                                      const char* desc, const char* ui) {
    setTransform(begin(CALLS, AddOp::TextureTransform, name, count, desc, ui), def);
    return 1;
}
int TindraParameterListDesc::addOutputParamTexture(const char* name, const char* desc, const char* ui) {
    output(CALLS, AddOp::OutTexture, name, desc, ui);
    return 1;
}
int TindraParameterListDesc::addOutputParamTextureFloat(const char* name, const char* desc, const char* ui) {
    output(CALLS, AddOp::OutTextureFloat, name, desc, ui);
    return 1;
}
int TindraParameterListDesc::addOutputParamTextureInt(const char* name, const char* desc, const char* ui) {
    output(CALLS, AddOp::OutTextureInt, name, desc, ui);
    return 1;
}
int TindraParameterListDesc::addOutputParamTextureVector(const char* name, const char* desc, const char* ui) {
    output(CALLS, AddOp::OutTextureVector, name, desc, ui);
    return 1;
}
int TindraParameterListDesc::addOutputParamTextureTransform(const char* name, const char* desc,
                                                            const char* ui) {
    output(CALLS, AddOp::OutTextureTransform, name, desc, ui);
    return 1;
}

#undef CALLS

int TindraParameterListDesc::registerParameters(TindraPluginHost* host, TindraPluginDesc* desc) {
    hc::trace(HostControl::Event::RegisterParameters, desc);
    if (!host) return 0;
    // Only the address of this description is handed over, so records added after registration are
    // visible to the host too, and the description must stay alive while the host may look it up.
    host->noteParameters(desc, this);
    return 1;
}

TindraParameterList* TindraParameterListDesc::newParameterList() {
    // The mode is read afresh on each call. Both failing modes leave before anything is allocated
    // or counted, and a mode that matches no case builds a list as Normal does.
    switch (static_cast<HostControl::ListMode>(hc::listMode.load())) {
        case HostControl::ListMode::ReturnNull: return nullptr;
        case HostControl::ListMode::Throw: throw HostFault("parameter list could not be made");
        case HostControl::ListMode::Normal: break;
    }
    auto* list = new TindraParameterList(*this);
    // Counted only after construction has succeeded, so a constructor that throws leaves the live
    // count unchanged.
    ++hc::liveParameterLists;
    hc::trace(HostControl::Event::NewParameterList, list);
    return list;
}

void TindraParameterListDesc::deleteParameterList(TindraParameterList* list) {
    hc::trace(HostControl::Event::DeleteParameterList, list);
    // A null list is traced but not counted, which keeps liveParameterLists in step with
    // newParameterList. Lists constructed directly were never counted and should not be given back
    // here.
    if (!list) return;
    --hc::liveParameterLists;
    delete list;
}

// ---- parameter values ---------------------------------------------------

TindraPluginParameter::TindraPluginParameter(const char* name, TindraParameterType type)
    : name_(name ? name : ""), type_(type) {}

// Compares the name, the type and every value slot, not just the slot the type uses. Floats are
// compared exactly, so a NaN component makes a parameter differ even from itself.
bool TindraPluginParameter::sameValue(const TindraPluginParameter& o) const {
    return name_ == o.name_ && type_ == o.type_ && i_ == o.i_ && d_ == o.d_ && plugin_ == o.plugin_ &&
           sNull_ == o.sNull_ && s_ == o.s_ && std::equal(v_, v_ + 12, o.v_);
}

bool TindraPluginParameter::assign(const TindraPluginParameter& o) {
    // Checked before any slot is written, so a mismatch leaves the target untouched. On success
    // all the slots are copied, but the name stays.
    if (type_ != o.type_) return false;
    i_ = o.i_;
    d_ = o.d_;
    std::copy(o.v_, o.v_ + 12, v_);
    plugin_ = o.plugin_;
    sNull_ = o.sNull_;
    s_ = o.s_;
    return true;
}

struct TindraParameterList::Impl {
    // Filled by the constructor and never resized afterwards, so pointers from at and getParam
    // stay valid until the list is destroyed.
    std::vector<TindraPluginParameter> params;
};

// One parameter per recorded call that carries a value (outputs carry none),
// each at its default.
TindraParameterList::TindraParameterList(const TindraParameterListDesc& desc) : impl_(new Impl) {
    for (int k = 0; k < desc.callCount(); ++k) {
        const AddCall& c = desc.call(k);
        // Skipping outputs makes parameter indexes differ from call indexes: after an int, an
        // output and a float, the float is call 2 but parameter 1.
        if (!c.hasCount) continue;
        TindraPluginParameter p(c.name.c_str(), parameterTypeOf(c));
        // Each slot is loaded whatever the type, so sameValue sees the record's values even in
        // slots the type does not use.
        p.setInt(c.i);
        p.setDouble(c.d);
        // Only the recorded components are written: three for a color, none for a texture added
        // without a default.
        for (int n = 0; n < c.componentCount; ++n) p.setFloat(c.v[n], n);
        p.setPlugin(c.plugin);
        p.setString(c.s.c_str());
        impl_->params.push_back(std::move(p));
    }
}

TindraParameterList::~TindraParameterList() { delete impl_; }

int TindraParameterList::size() const { return static_cast<int>(impl_->params.size()); }

TindraPluginParameter* TindraParameterList::at(int index) {
    if (index < 0 || index >= size()) return nullptr;
    return &impl_->params[static_cast<std::size_t>(index)];
}

// A linear search in record order. If two parameters share a name, the later one can be reached
// only through at.
TindraPluginParameter* TindraParameterList::getParam(const char* name) {
    if (!name) return nullptr;
    for (auto& p : impl_->params)
        if (p.getName() == name) return &p;
    return nullptr;
}

int TindraParameterList::setParameter(TindraPluginParameter* param) {
    if (!param) return 0;
    TindraPluginParameter* target = getParam(param->getName().c_str());
    // Gives 0 both for an unknown name and for a type mismatch; in either case the list is
    // unchanged.
    return target && target->assign(*param) ? 1 : 0;
}

// ---- the host object ----------------------------------------------------

struct TindraPluginHost::Impl {
    // In registration order and not owned: destroying the host frees the vector but no descriptor.
    std::vector<PluginDesc*> descs;
    // At most one entry per descriptor, because noteParameters replaces an existing one.
    std::vector<std::pair<const PluginDesc*, const TindraParameterListDesc*>> params;
};

TindraPluginHost::TindraPluginHost() : impl_(new Impl) {}
TindraPluginHost::~TindraPluginHost() { delete impl_; }

// Asks each descriptor through its virtual getClassID, so every registered descriptor must still
// be alive. The earliest registered match wins.
PluginDesc* TindraPluginHost::findPluginDesc(std::uint64_t classId) {
    for (PluginDesc* d : impl_->descs)
        if (d->getClassID() == classId) return d;
    return nullptr;
}

PluginDesc* TindraPluginHost::findPluginDescByName(const char* name) {
    if (!name) return nullptr;
    for (PluginDesc* d : impl_->descs)
        if (const char* n = d->getName(); n && std::strcmp(n, name) == 0) return d;
    return nullptr;
}

int TindraPluginHost::getPluginDescCount() { return static_cast<int>(impl_->descs.size()); }

PluginDesc* TindraPluginHost::getPluginDescAt(int index) {
    if (index < 0 || index >= getPluginDescCount()) return nullptr;
    return impl_->descs[static_cast<std::size_t>(index)];
}

int TindraPluginHost::addPluginDesc(PluginDesc* desc) {
    hc::trace(HostControl::Event::AddPluginDesc, desc);
    if (!desc) return 0;
    // Duplicates are not filtered: a descriptor added twice takes two entries and needs two
    // removals.
    impl_->descs.push_back(desc);
    return 1;
}

int TindraPluginHost::removePluginDesc(PluginDesc* desc) {
    hc::trace(HostControl::Event::RemovePluginDesc, desc);
    auto& v = impl_->descs;
    auto it = std::find(v.begin(), v.end(), desc);
    // An unregistered descriptor, null included, returns here, and any description noted for it is
    // kept.
    if (it == v.end()) return 0;
    v.erase(it);
    auto& p = impl_->params;
    // Drops the description pointer along with the descriptor, so a later descriptor at the same
    // address cannot pick up the old one.
    p.erase(std::remove_if(p.begin(), p.end(), [desc](const auto& e) { return e.first == desc; }), p.end());
    return 1;
}

void TindraPluginHost::noteParameters(const TindraPluginDesc* desc, const TindraParameterListDesc* params) {
    // Converted to the base pointer so that keys compare equal to the PluginDesc pointers used by
    // parametersOf and removePluginDesc. The descriptor need not have been added first.
    const PluginDesc* key = desc;
    for (auto& e : impl_->params)
        if (e.first == key) {
            e.second = params;
            return;
        }
    impl_->params.emplace_back(key, params);
}

const TindraParameterListDesc* TindraPluginHost::parametersOf(const PluginDesc* desc) const {
    for (const auto& e : impl_->params)
        if (e.first == desc) return e.second;
    return nullptr;
}

// The host's body of the plug-in interface's frame hook: plug-ins only carry
// it in their tables.
void TindraPluginInterface::frameBegin(TindraRenderer*) { ++hc::frameBeginCalls; }

}  // namespace TUtils
