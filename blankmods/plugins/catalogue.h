// The catalogue of plug-in types as data: one row per type in registration
// order, each with its records in the order they are added to the host's
// parameter-list description. Every descriptor of the library is made from
// these rows; nothing else in the library knows a type's parameters. The
// library itself compiles them packed (packed_catalogue.h), as the build's
// packer writes them out.
#pragma once

#include <cstdint>

namespace blankmods::catalogue {

// One value per host add operation (and per overload of the texture forms
// that take no default). Block stands for a shared run of records.
enum class Op : std::uint8_t {
    Int,                      // addParamInt(name, int, count, desc, ui)
    Bool,                     // addParamBool(name, bool, count, desc, ui)
    Float,                    // addParamFloat(name, float, count, desc, ui)
    Double,                   // addParamDouble(name, double, count, desc, ui)
    Color,                    // addParamColor(name, Color&, count, desc, ui)
    AColor,                   // addParamAColor(name, AColor&, count, desc, ui)
    Vector,                   // addParamVector(name, Vector&, count, desc, ui)
    Matrix,                   // addParamMatrix(name, Matrix&, count, desc, ui)
    Transform,                // addParamTransform(name, flag, Transform&, count, desc, ui)
    String,                   // addParamString(name, const char*, count, desc, ui)
    Plugin,                   // addParamPlugin(name, uint64 plug-in type, count, desc, ui)
    List,                     // addParam(name, TindraParameterType 12, count, desc, ui)
    Texture,                  // addParamTexture(name, AColor&, count, desc, ui)
    TextureNoDefault,         // addParamTexture(name, count, desc, ui)
    TextureFloat,             // addParamTextureFloat(name, float, count, desc, ui)
    TextureFloatNoDefault,    // addParamTextureFloat(name, count, desc, ui)
    TextureInt,               // addParamTextureInt(name, int, count, desc, ui)
    TextureIntNoDefault,      // addParamTextureInt(name, count, desc, ui)
    TextureVector,            // addParamTextureVector(name, Vector&, count, desc, ui)
    TextureMatrix,            // addParamTextureMatrix(name, Matrix&, count, desc, ui)
    TextureTransform,         // addParamTextureTransform(name, Transform&, count, desc, ui)
    OutTexture,               // addOutputParamTexture(name, desc, ui)
    OutTextureFloat,          // addOutputParamTextureFloat(name, desc, ui)
    OutTextureInt,            // addOutputParamTextureInt(name, desc, ui)
    OutTextureVector,         // addOutputParamTextureVector(name, desc, ui)
    OutTextureTransform,      // addOutputParamTextureTransform(name, desc, ui)
    Block,                    // the records of `block`, in order
};

struct Record;

// A named run of records that several types add in the same order.
struct Block {
    const Record* records;
    std::int32_t count;
};

struct Record {
    Op op = Op::Int;
    const char* name = nullptr;
    std::int32_t count = -1;      // -1 one value, 0 a list, N exactly N values; unused by outputs
    const char* description = nullptr;  // may be null; null and "" are different values
    const char* uiGuides = nullptr;     // may be null
    std::int32_t i = 0;                 // int / bool / int-texture default, transform flag, list type code (12)
    float v[12] = {};                   // float default in v[0]; colour r,g,b; acolor r,g,b,a; vector x,y,z;
                               // matrix: 9 values (three vectors in storage order);
                               // transform: 9 matrix values then 3 offset values
    double d = 0.0;                     // double default
    const char* s = nullptr;            // string default; may be null
    std::uint64_t plugin = 0;           // plug-in type of a plug-in reference (an interface id, a class id or 0)
    const Block* block = nullptr;       // Op::Block only
};

// Interface sets: the type's own interface ids after IID_TINDRA_PLUGIN, in
// list order, ended by 0. Only these 26 sets occur.
inline constexpr std::uint64_t IID_TINDRA_PLUGIN = 0x7776FFFFull;
inline constexpr std::uint64_t IID_MATERIAL = 0x77770002ull;
inline constexpr std::uint64_t IID_GEOMETRY_SOURCE = 0x77770003ull;
inline constexpr std::uint64_t IID_RENDER_VIEW = 0x77770004ull;
inline constexpr std::uint64_t IID_BRDF = 0x77770020ull;
inline constexpr std::uint64_t IID_COLOR_TEXTURE = 0x77780002ull;
inline constexpr std::uint64_t IID_BITMAP_BUFFER = 0x77780003ull;
inline constexpr std::uint64_t IID_BITMAP_BUFFER_EX = 0x177780003ull;
inline constexpr std::uint64_t IID_LIGHT = 0x77780005ull;
inline constexpr std::uint64_t IID_MAP_CHANNELS = 0x77780010ull;
inline constexpr std::uint64_t IID_NODE = 0x77790001ull;
inline constexpr std::uint64_t IID_FLOAT_TEXTURE = 0x7782F8E5ull;
inline constexpr std::uint64_t IID_VECTOR_TEXTURE = 0x7782F8E6ull;
inline constexpr std::uint64_t IID_MATRIX_TEXTURE = 0x7782F8E7ull;
inline constexpr std::uint64_t IID_TRANSFORM_TEXTURE = 0x7782F8E9ull;
inline constexpr std::uint64_t IID_INT_TEXTURE = 0x7782F8EAull;
inline constexpr std::uint64_t IID_RENDER_CHANNEL = 0x77836B59ull;
inline constexpr std::uint64_t IID_LIGHT_LINKER = 0x77DE86C8ull;
inline constexpr std::uint64_t IID_UVW_GENERATOR = 0x780B88A9ull;
inline constexpr std::uint64_t IID_VOLUME = 0x2005072410ull;

enum class InterfaceSet : std::uint8_t {
    Generic,
    ColorTexture,
    FloatTexture,
    Brdf,
    RenderChannel,
    GeometrySource,
    BrdfMaterial,
    UvwGenerator,
    Light,
    Volume,
    ColorFloatTexture,
    IntTexture,
    Node,
    NodeLight,
    LightUvwGenerator,
    TransformTexture,
    RenderView,
    BitmapBuffer,
    NodeGeometrySource,
    MapChannels,
    MatrixTexture,
    VectorTexture,
    LightLinker,
    NodeGeometrySourceVolume,
    BrdfMaterialColorTexture,
    BrdfMaterialVolume,
};

// Own ids of each set, in list order, ended by 0 (at most four entries).
const std::uint64_t* ownInterfaceIds(InterfaceSet set);

struct TypeEntry {
    std::int32_t position;     // registration position, 1..501
    const char* name;
    std::uint64_t classId;
    InterfaceSet interfaces;
    const Record* records;     // null when the type has none
    std::int32_t recordCount;  // entries of `records` (a Block entry counts once)
};

// A run of consecutive positions, defined in its own source file.
struct Range {
    const TypeEntry* types;
    std::int32_t count;
};

// The ranges in position order (see catalogue_index.cpp).
const Range* ranges(std::int32_t* rangeCount);

// Shared blocks of the texture run (13, 15, 16 and 16 records).
extern const Block kTextureBaseParams;
extern const Block kMappedTextureParams;
extern const Block kMappedTextureParamsWrap;   // `wrap` inserted as second record
extern const Block kMappedTextureParamsTile;   // `tile` inserted as second record
// The same-named blocks as the fluid-simulation textures word them.
extern const Block kFluidTextureBaseParams;
extern const Block kFluidMappedTextureParams;

}  // namespace blankmods::catalogue

// Row helpers. Every text argument is a literal or nullptr (null and "" are
// different values to the host). Floats are written as the table gives them
// and rounded to the nearest 32-bit float by the compiler.
#define BM_INT(n, def, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::Int, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .i = (def)}
#define BM_BOOL(n, def, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::Bool, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .i = (def)}
#define BM_FLOAT(n, def, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::Float, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .v = {(def)}}
#define BM_DOUBLE(n, def, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::Double, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .d = (def)}
#define BM_COLOR(n, r, g, b, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::Color, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .v = {r, g, b}}
#define BM_ACOLOR(n, r, g, b, a, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::AColor, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .v = {r, g, b, a}}
#define BM_VECTOR(n, x, y, z, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::Vector, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .v = {x, y, z}}
// Matrix and transform: the nine matrix values (three vectors in storage
// order), then for transforms the three offset values.
#define BM_MATRIX(n, m, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::Matrix, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .v = m}
#define BM_TRANSFORM(n, flag, t, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::Transform, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .i = (flag), .v = t}
#define BM_STRING(n, def, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::String, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .s = (def)}
#define BM_PLUGIN(n, type, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::Plugin, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .plugin = (type)}
#define BM_LIST(n, code, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::List, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .i = (code)}
#define BM_TEX(n, r, g, b, a, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::Texture, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .v = {r, g, b, a}}
#define BM_TEX_ND(n, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::TextureNoDefault, .name = n, .count = cnt, .description = desc, .uiGuides = ui}
#define BM_TEXF(n, def, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::TextureFloat, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .v = {(def)}}
#define BM_TEXF_ND(n, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::TextureFloatNoDefault, .name = n, .count = cnt, .description = desc, .uiGuides = ui}
#define BM_TEXI(n, def, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::TextureInt, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .i = (def)}
#define BM_TEXI_ND(n, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::TextureIntNoDefault, .name = n, .count = cnt, .description = desc, .uiGuides = ui}
#define BM_TEXV(n, x, y, z, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::TextureVector, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .v = {x, y, z}}
#define BM_TEXM(n, m, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::TextureMatrix, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .v = m}
#define BM_TEXT(n, t, cnt, desc, ui) \
    {.op = ::blankmods::catalogue::Op::TextureTransform, .name = n, .count = cnt, .description = desc, .uiGuides = ui, .v = t}
#define BM_OUT_TEX(n, desc, ui) \
    {.op = ::blankmods::catalogue::Op::OutTexture, .name = n, .count = -1, .description = desc, .uiGuides = ui}
#define BM_OUT_TEXF(n, desc, ui) \
    {.op = ::blankmods::catalogue::Op::OutTextureFloat, .name = n, .count = -1, .description = desc, .uiGuides = ui}
#define BM_OUT_TEXI(n, desc, ui) \
    {.op = ::blankmods::catalogue::Op::OutTextureInt, .name = n, .count = -1, .description = desc, .uiGuides = ui}
#define BM_OUT_TEXV(n, desc, ui) \
    {.op = ::blankmods::catalogue::Op::OutTextureVector, .name = n, .count = -1, .description = desc, .uiGuides = ui}
#define BM_OUT_TEXT(n, desc, ui) \
    {.op = ::blankmods::catalogue::Op::OutTextureTransform, .name = n, .count = -1, .description = desc, .uiGuides = ui}
#define BM_BLOCK(b) \
    {.op = ::blankmods::catalogue::Op::Block, .name = nullptr, .count = 0, .description = nullptr, .uiGuides = nullptr, .block = &(b)}

// Matrix and transform values for BM_MATRIX / BM_TRANSFORM / BM_TEXM / BM_TEXT:
// BM_VALUES(1, 0, 0, ...) keeps the commas out of the outer macro's arguments.
#define BM_VALUES(...) {__VA_ARGS__}
#define BM_IDENTITY_M {1, 0, 0, 0, 1, 0, 0, 0, 1}
#define BM_IDENTITY_T {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}
