// The own interface ids of each interface set, as constant lists ended by 0.
// The order is the order in which a type's ids are compared.
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {

namespace {

// Holds nothing but the terminator, so a walk that stops at 0 ends on the first entry. It stands
// for "no ids" as a real list, which spares callers a null check.
const std::uint64_t kNone[] = {0};
const std::uint64_t kColorTexture[] = {IID_COLOR_TEXTURE, 0};
const std::uint64_t kFloatTexture[] = {IID_FLOAT_TEXTURE, 0};
const std::uint64_t kBrdf[] = {IID_BRDF, 0};
const std::uint64_t kRenderChannel[] = {IID_RENDER_CHANNEL, 0};
const std::uint64_t kGeometrySource[] = {IID_GEOMETRY_SOURCE, 0};
const std::uint64_t kBrdfMaterial[] = {IID_BRDF, IID_MATERIAL, 0};
const std::uint64_t kUvwGenerator[] = {IID_UVW_GENERATOR, 0};
const std::uint64_t kLight[] = {IID_LIGHT, 0};
const std::uint64_t kVolume[] = {IID_VOLUME, 0};
// A catalogue row carries a single InterfaceSet value, so a type with two interfaces needs a list
// of its own holding both ids; the two one-id lists above can't be combined at lookup.
const std::uint64_t kColorFloatTexture[] = {IID_COLOR_TEXTURE, IID_FLOAT_TEXTURE, 0};
const std::uint64_t kIntTexture[] = {IID_INT_TEXTURE, 0};
const std::uint64_t kNode[] = {IID_NODE, 0};
const std::uint64_t kNodeLight[] = {IID_NODE, IID_LIGHT, 0};
const std::uint64_t kLightUvwGenerator[] = {IID_LIGHT, IID_UVW_GENERATOR, 0};
const std::uint64_t kTransformTexture[] = {IID_TRANSFORM_TEXTURE, 0};
const std::uint64_t kRenderView[] = {IID_RENDER_VIEW, 0};
// The one list with more ids than its set's name tells: a BitmapBuffer type answers to the EX id
// as well as the plain one.
const std::uint64_t kBitmapBuffer[] = {IID_BITMAP_BUFFER, IID_BITMAP_BUFFER_EX, 0};
const std::uint64_t kNodeGeometrySource[] = {IID_NODE, IID_GEOMETRY_SOURCE, 0};
const std::uint64_t kMapChannels[] = {IID_MAP_CHANNELS, 0};
const std::uint64_t kMatrixTexture[] = {IID_MATRIX_TEXTURE, 0};
const std::uint64_t kVectorTexture[] = {IID_VECTOR_TEXTURE, 0};
const std::uint64_t kLightLinker[] = {IID_LIGHT_LINKER, 0};
// Three ids and the terminator. A search for IID_VOLUME passes IID_NODE and IID_GEOMETRY_SOURCE
// and matches on the third entry; an unlisted id is given up at the 0.
const std::uint64_t kNodeGeometrySourceVolume[] = {IID_NODE, IID_GEOMETRY_SOURCE, IID_VOLUME, 0};
const std::uint64_t kBrdfMaterialColorTexture[] = {IID_BRDF, IID_MATERIAL, IID_COLOR_TEXTURE, 0};
const std::uint64_t kBrdfMaterialVolume[] = {IID_BRDF, IID_MATERIAL, IID_VOLUME, 0};

}  // namespace

// Returns a pointer into the constant arrays above, valid for the whole run and never to be freed.
// No length comes with it, so the caller must stop at the 0. The result is never null;
// TypeDesc::ownIds() hands it on unchecked.
const std::uint64_t* ownInterfaceIds(InterfaceSet set) {
    // There is no default case, so compilers that warn about unhandled enumerators can point out a
    // new set that has no list here.
    switch (set) {
        case InterfaceSet::Generic: return kNone;
        case InterfaceSet::ColorTexture: return kColorTexture;
        case InterfaceSet::FloatTexture: return kFloatTexture;
        case InterfaceSet::Brdf: return kBrdf;
        case InterfaceSet::RenderChannel: return kRenderChannel;
        case InterfaceSet::GeometrySource: return kGeometrySource;
        case InterfaceSet::BrdfMaterial: return kBrdfMaterial;
        case InterfaceSet::UvwGenerator: return kUvwGenerator;
        case InterfaceSet::Light: return kLight;
        case InterfaceSet::Volume: return kVolume;
        case InterfaceSet::ColorFloatTexture: return kColorFloatTexture;
        case InterfaceSet::IntTexture: return kIntTexture;
        case InterfaceSet::Node: return kNode;
        case InterfaceSet::NodeLight: return kNodeLight;
        case InterfaceSet::LightUvwGenerator: return kLightUvwGenerator;
        case InterfaceSet::TransformTexture: return kTransformTexture;
        case InterfaceSet::RenderView: return kRenderView;
        case InterfaceSet::BitmapBuffer: return kBitmapBuffer;
        case InterfaceSet::NodeGeometrySource: return kNodeGeometrySource;
        case InterfaceSet::MapChannels: return kMapChannels;
        case InterfaceSet::MatrixTexture: return kMatrixTexture;
        case InterfaceSet::VectorTexture: return kVectorTexture;
        case InterfaceSet::LightLinker: return kLightLinker;
        case InterfaceSet::NodeGeometrySourceVolume: return kNodeGeometrySourceVolume;
        case InterfaceSet::BrdfMaterialColorTexture: return kBrdfMaterialColorTexture;
        case InterfaceSet::BrdfMaterialVolume: return kBrdfMaterialVolume;
    }
    // Keeps control from running off the end of a non-void function, which would be undefined
    // behaviour.
    return kNone;  // a value outside the enumeration has no own ids
}

}  // namespace blankmods::catalogue
