// The host side of the stand-in host library, for the host tool and for
// tests: what the host recorded of a plug-in library's calls, the parameter
// values of instances, allocator counters, fault injection and the catalogue
// dump. A plug-in library never includes this header.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "tindra/plugin_api.h"
#include "tindra/tindra.h"

namespace TUtils {

// The host's add operations, in the order of their names in addOpName.
enum class AddOp : std::uint8_t {
    Int,
    Bool,
    Float,
    Double,
    Color,
    AColor,
    Vector,
    Matrix,
    Transform,
    String,
    Plugin,
    List,
    Texture,
    TextureFloat,
    TextureInt,
    TextureVector,
    TextureMatrix,
    TextureTransform,
    OutTexture,
    OutTextureFloat,
    OutTextureInt,
    OutTextureVector,
    OutTextureTransform,
};
inline constexpr int kAddOpCount = 23;
TINDRA_API const char* addOpName(AddOp op);

// A text as received: a null pointer and "" are different values. It keeps
// the caller's pointer without copying or measuring the characters: the
// texts of an add operation live as long as the description (a plug-in
// passes literals), and copying some 30,000 of them made up most of the cost
// of loading a plug-in library. Compared by content.
struct Text {
    bool isNull = true;
    const char* chars = nullptr;
    static Text of(const char* p) { return p ? Text{false, p} : Text{}; }
    // The characters ("" for null).
    std::string_view value() const { return chars ? std::string_view(chars) : std::string_view(); }
    // The text as the caller passed it (null stays null).
    const char* c_str() const { return chars; }
    bool operator==(const Text& o) const { return isNull == o.isNull && value() == o.value(); }
};

// What a plug-in passed in one add operation.
struct AddCall {
    AddOp op = AddOp::Int;
    Text name;
    bool hasDefault = false;   // false for outputs, lists, plug-in refs and the forms without default
    bool hasFlag = false;      // addParamTransform only
    bool hasCount = true;      // false for outputs
    int flag = 0;
    int count = -1;
    int i = 0;                 // int, bool, int texture default; list type code
    float v[12] = {};          // float default in v[0]; components
    int componentCount = 0;    // how many of v are the default (1 for floats)
    double d = 0.0;
    Text s;                    // string default
    std::uint64_t plugin = 0;  // plug-in type of a plug-in reference
    Text description;
    Text uiGuides;
};

// One named value of an instance's parameter list, or a value the host hands
// to setParameter.
class TINDRA_API TindraPluginParameter {
public:
    TindraPluginParameter(const char* name, TindraParameterType type);
    const std::string& getName() const { return name_; }
    TindraParameterType getType() const { return type_; }

    int getInt() const { return i_; }
    void setInt(int value) { i_ = value; }
    double getDouble() const { return d_; }
    void setDouble(double value) { d_ = value; }
    float getFloat(int index = 0) const { return v_[index]; }
    void setFloat(float value, int index = 0) { v_[index] = value; }
    std::uint64_t getPlugin() const { return plugin_; }
    void setPlugin(std::uint64_t value) { plugin_ = value; }
    // The string value; a parameter owns its copy, since values come and go
    // while the instance lives.
    Text getString() const { return sNull_ ? Text{} : Text{false, s_.c_str()}; }
    void setString(const char* value) {
        sNull_ = value == nullptr;
        s_ = value ? value : "";
    }

    // Same name, type and value.
    bool sameValue(const TindraPluginParameter& other) const;
    // Takes other's value; false when the types differ.
    bool assign(const TindraPluginParameter& other);

private:
    std::string name_;
    TindraParameterType type_;
    int i_ = 0;
    double d_ = 0.0;
    float v_[12] = {};
    std::uint64_t plugin_ = 0;
    bool sNull_ = true;
    std::string s_;
};

// The parameter type a recorded call describes.
TINDRA_API TindraParameterType parameterTypeOf(const AddCall& call);

// Thrown by the host when a fault is injected.
class TINDRA_API HostFault : public std::exception {
public:
    explicit HostFault(const char* what) : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

// Counters and fault injection of the stand-in host. Process-wide; meant for
// a single test thread at a time.
namespace HostControl {

// Clears every fault and every counter except the live counts.
TINDRA_API void reset();

TINDRA_API long liveBlocks();          // vmalloc blocks not yet given back
TINDRA_API long vmallocCalls();        // since the last reset
TINDRA_API long vfreeCalls();          // since the last reset (null included)
TINDRA_API long liveListDescs();       // constructed and not yet destroyed
TINDRA_API long liveParameterLists();  // made by newParameterList and not yet deleted
TINDRA_API long addCalls();            // add operations since the last reset
TINDRA_API long frameBeginCalls();     // since the last reset

// vmalloc answers null after `n` more successful calls; a negative n never.
TINDRA_API void failVmallocAfter(long n);
// Only the n-th vmalloc call from now (1 = the next) answers null; 0 none.
TINDRA_API void failVmallocAt(long n);

enum class ListMode { Normal, ReturnNull, Throw };
TINDRA_API void setNewParameterListMode(ListMode mode);

// The n-th add operation from now (1 = the next) throws HostFault; 0 never.
TINDRA_API void throwOnAddCall(long n);
// The n-th parameter-list-description construction from now throws; 0 never.
TINDRA_API void throwOnListDescConstruct(long n);

enum class Event {
    ListDescConstructed,
    ListDescDestroyed,
    NewParameterList,
    DeleteParameterList,
    RegisterParameters,
    AddPluginDesc,
    RemovePluginDesc,
    VFree,
};
// Called for every event with the object concerned; null switches it off.
using TraceFn = void (*)(void* context, Event event, const void* object);
TINDRA_API void setTrace(TraceFn fn, void* context);

}  // namespace HostControl

// The catalogue dump, one line per call, LF-terminated lines.
namespace Dump {

TINDRA_API std::string quote(const Text& text);
TINDRA_API std::string quote(const char* text);
TINDRA_API std::string formatFloat(float value);    // %.9g
TINDRA_API std::string formatDouble(double value);  // %.17g
TINDRA_API std::string headerLine();
// The T line of a descriptor and its R lines, given its registered parameters
// (null when it registered none). Adds the number of R lines to *records.
TINDRA_API std::string typeLines(int position, PluginDesc* desc, const TindraParameterListDesc* params,
                                 long* records);
TINDRA_API std::string endLine(long types, long records);

// The 20 interface ids a dump asks every descriptor about, ascending.
TINDRA_API const std::uint64_t* interfaceIds(int* count);

}  // namespace Dump

}  // namespace TUtils
