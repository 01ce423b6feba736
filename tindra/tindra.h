// The host library's services that a plug-in library links against: the
// allocator, the value types of parameter defaults, the parameter-list
// description that a plug-in type fills with its records, and the host object
// that plug-in descriptors register with.
//
// This is a stand-in of the renderer's host library: it keeps what it is given
// so that a plug-in library can be loaded, inspected and checked without the
// renderer. Nothing here knows any plug-in type.
#pragma once

#include <cstddef>
#include <cstdint>

#define TINDRA_API __attribute__((visibility("default")))

// The host allocator. Every block a plug-in library uses comes from here.
extern "C" {
TINDRA_API void* vmalloc(std::size_t size);
TINDRA_API void vfree(void* block);
}

class PluginDesc;

namespace TUtils {

struct Color {
    float r, g, b;
};
struct AColor {
    float r, g, b, a;
};
struct Vector {
    float x, y, z;
};
struct Matrix {
    Vector v[3];  // three vectors in storage order
};
struct Transform {
    Matrix m;
    Vector offs;
};

// Parameter types as the host numbers them. A plug-in library names only
// TYPE_LIST (12) directly: a list whose items may be of different types.
enum TindraParameterType : int {
    TYPE_INT = 0,
    TYPE_FLOAT = 1,
    TYPE_DOUBLE = 2,
    TYPE_BOOL = 3,
    TYPE_COLOR = 4,
    TYPE_ACOLOR = 5,
    TYPE_VECTOR = 6,
    TYPE_MATRIX = 7,
    TYPE_TRANSFORM = 8,
    TYPE_STRING = 9,
    TYPE_PLUGIN = 10,
    TYPE_TEXTURE = 11,
    TYPE_LIST = 12,
    TYPE_TEXTURE_FLOAT = 13,
    TYPE_TEXTURE_INT = 14,
    TYPE_TEXTURE_VECTOR = 15,
    TYPE_TEXTURE_MATRIX = 16,
    TYPE_TEXTURE_TRANSFORM = 17,
    TYPE_OUTPUT_TEXTURE = 18,
    TYPE_OUTPUT_TEXTURE_FLOAT = 19,
    TYPE_OUTPUT_TEXTURE_INT = 20,
    TYPE_OUTPUT_TEXTURE_VECTOR = 21,
    TYPE_OUTPUT_TEXTURE_TRANSFORM = 22,
};

class TindraPluginParameter;  // one named value of a parameter list
class TindraParameterList;    // the values of one plug-in instance
class TindraRenderer;         // opaque to plug-ins
class TindraPluginHost;
class TindraPluginDesc;
struct AddCall;               // one recorded add operation (host_support.h)

// The parameter description of one plug-in type. A plug-in holds it by value,
// constructs it in place and adds its records one call per record; the host
// keeps every call. Texts are kept as pointers: they must live as long as the
// description (a plug-in passes literals).
class TINDRA_API TindraParameterListDesc {
public:
    TindraParameterListDesc();
    ~TindraParameterListDesc();
    TindraParameterListDesc(const TindraParameterListDesc&) = delete;
    TindraParameterListDesc& operator=(const TindraParameterListDesc&) = delete;

    int addParamInt(const char* name, int def, int count, const char* desc, const char* ui);
    int addParamBool(const char* name, bool def, int count, const char* desc, const char* ui);
    int addParamFloat(const char* name, float def, int count, const char* desc, const char* ui);
    int addParamDouble(const char* name, double def, int count, const char* desc, const char* ui);
    int addParamColor(const char* name, const Color& def, int count, const char* desc, const char* ui);
    int addParamAColor(const char* name, const AColor& def, int count, const char* desc, const char* ui);
    int addParamVector(const char* name, const Vector& def, int count, const char* desc, const char* ui);
    int addParamMatrix(const char* name, const Matrix& def, int count, const char* desc, const char* ui);
    int addParamTransform(const char* name, int flag, const Transform& def, int count, const char* desc,
                          const char* ui);
    int addParamString(const char* name, const char* def, int count, const char* desc, const char* ui);
    int addParamPlugin(const char* name, std::uint64_t pluginType, int count, const char* desc, const char* ui);
    int addParam(const char* name, TindraParameterType type, int count, const char* desc, const char* ui);
    int addParamTexture(const char* name, const AColor& def, int count, const char* desc, const char* ui);
    int addParamTexture(const char* name, int count, const char* desc, const char* ui);
    int addParamTextureFloat(const char* name, float def, int count, const char* desc, const char* ui);
    int addParamTextureFloat(const char* name, int count, const char* desc, const char* ui);
    int addParamTextureInt(const char* name, int def, int count, const char* desc, const char* ui);
    int addParamTextureInt(const char* name, int count, const char* desc, const char* ui);
    int addParamTextureVector(const char* name, const Vector& def, int count, const char* desc, const char* ui);
    int addParamTextureMatrix(const char* name, const Matrix& def, int count, const char* desc, const char* ui);
    int addParamTextureTransform(const char* name, const Transform& def, int count, const char* desc,
                                 const char* ui);
    int addOutputParamTexture(const char* name, const char* desc, const char* ui);
    int addOutputParamTextureFloat(const char* name, const char* desc, const char* ui);
    int addOutputParamTextureInt(const char* name, const char* desc, const char* ui);
    int addOutputParamTextureVector(const char* name, const char* desc, const char* ui);
    int addOutputParamTextureTransform(const char* name, const char* desc, const char* ui);

    // Hands the finished description to the host object for `desc`.
    int registerParameters(TindraPluginHost* host, TindraPluginDesc* desc);

    // A new list of values, each at its record's default; null when the host
    // cannot make one. Given back with deleteParameterList.
    TindraParameterList* newParameterList();
    void deleteParameterList(TindraParameterList* list);

    // The recorded add calls, in call order.
    int callCount() const;
    const AddCall& call(int index) const;

private:
    struct Impl;
    Impl* impl_;
};

// The parameter values of one plug-in instance, made from a description.
class TINDRA_API TindraParameterList {
public:
    explicit TindraParameterList(const TindraParameterListDesc& desc);
    ~TindraParameterList();
    TindraParameterList(const TindraParameterList&) = delete;
    TindraParameterList& operator=(const TindraParameterList&) = delete;

    // The first parameter of that name, or null.
    TindraPluginParameter* getParam(const char* name);
    // Copies `param`'s value into the parameter of the same name: 1 when done,
    // 0 when there is no such parameter or its type differs.
    int setParameter(TindraPluginParameter* param);
    int size() const;
    TindraPluginParameter* at(int index);

private:
    struct Impl;
    Impl* impl_;
};

// The host object that plug-in descriptors register with. Its sixth and
// seventh virtual operations are addPluginDesc and removePluginDesc; the
// others are the host's own.
class TINDRA_API TindraPluginHost {
public:
    TindraPluginHost();
    virtual ~TindraPluginHost();
    virtual PluginDesc* findPluginDesc(std::uint64_t classId);
    virtual PluginDesc* findPluginDescByName(const char* name);
    virtual int getPluginDescCount();
    virtual PluginDesc* getPluginDescAt(int index);
    virtual int addPluginDesc(PluginDesc* desc);
    virtual int removePluginDesc(PluginDesc* desc);

    TindraPluginHost(const TindraPluginHost&) = delete;
    TindraPluginHost& operator=(const TindraPluginHost&) = delete;

    // Called by registerParameters: the description registered for `desc`.
    void noteParameters(const TindraPluginDesc* desc, const TindraParameterListDesc* params);
    // The description last registered for `desc`, or null.
    const TindraParameterListDesc* parametersOf(const PluginDesc* desc) const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace TUtils
