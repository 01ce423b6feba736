// The plug-in object model shared by the host and a plug-in library. The
// order of the virtual operations of every class below is the binary
// interface between them: the host calls each operation through the class's
// table, so declarations must not be reordered, inserted or removed.
//
// A plug-in library defines these classes' bodies; the host library supplies
// only TUtils::TindraPluginInterface::frameBegin.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tindra/tindra.h"

class PluginBase;
class PluginDesc;

// Returned by an instance's getInterface for the ids of its type's own
// interfaces, in place of an interface object: it says "answered" and is never
// an object, so nobody may dereference it.
inline constexpr std::uintptr_t DUMMY_INTERFACE = 0xDEAD;

namespace TUtils {
// The id of the generic plug-in interface TindraPluginInterface.
inline constexpr std::uint64_t IID_TINDRA_PLUGIN = 0x7776FFFFull;
}  // namespace TUtils

// Root of every interface that a plug-in hands out by interface id.
class PluginInterface {
public:
    virtual ~PluginInterface();                                  // 1
    virtual std::uint64_t getInterfaceID() const = 0;            // 2
    virtual PluginBase* getPlugin() = 0;                         // 3
    virtual const char* getInterfaceName() const;                // 4: null here
    virtual void release();                                      // 5

    // An interface made by a plug-in library lives in host memory too.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

// One entry of an object's list of additional interfaces.
struct InterfaceListNode {
    PluginInterface* iface;
    std::int32_t owned;  // exactly 1: released when the list is destroyed
    InterfaceListNode* next;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

// Base of plug-in instances and descriptors: a list of additional interfaces
// looked up by id. Instances are allocated through the host allocator; a
// failed allocation gives a null pointer, never an exception.
class PluginBase {
public:
    PluginBase() = default;
    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;

    virtual ~PluginBase();                                                 // 1
    virtual PluginInterface* getInterface(std::uint64_t id);              // 2
    virtual void releaseInterface(PluginInterface* iface);                // 3
    virtual bool addInterface(PluginInterface* iface, std::int32_t owned);  // 4
    virtual bool removeInterface(PluginInterface* iface);                 // 5

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

protected:
    InterfaceListNode* interfaceList = nullptr;  // newest first
};

// A plug-in instance: a host tag and an optional name, both for the host.
class Plugin : public PluginBase {
public:
    Plugin() = default;
    ~Plugin() override;
    virtual PluginDesc* getPluginDesc();        // 6: null here
    virtual void setName(const char* text);    // 7

    std::int64_t hostTag = -1;
    char* name = nullptr;
};

// The descriptor of one plug-in type.
class PluginDesc : public PluginBase {
public:
    ~PluginDesc() override;
    virtual std::uint64_t getClassID() const = 0;                      // 6
    virtual Plugin* newPlugin() = 0;                                   // 7
    virtual void deletePlugin(Plugin* instance) = 0;                   // 8
    virtual bool supportsInterface(std::uint64_t id) const = 0;        // 9
    virtual const char* getName() const = 0;                           // 10
    virtual void registerPlugin(TUtils::TindraPluginHost* host);       // 11: nothing here
    virtual void unregisterPlugin(TUtils::TindraPluginHost* host);     // 12: nothing here
    virtual void* extensionQueryA(std::uint64_t what, void* arg);      // 13: 0
    virtual const char* getDescription() const = 0;                    // 14
    virtual void* extensionQueryB(std::uint64_t what, void* arg);      // 15: 0
    virtual void* extensionQueryC(std::uint64_t what, void* arg);      // 16: 0
};

// The host's callback for enumerating descriptors: non-zero means go on.
class PluginDescEnumerator {
public:
    virtual int onPluginDesc(PluginDesc* desc) = 0;  // 1

protected:
    ~PluginDescEnumerator() = default;
};

// The descriptor of a whole plug-in library.
class PluginLibDesc : public PluginBase {
public:
    ~PluginLibDesc() override;
    virtual const char* getName() const = 0;                                   // 6
    virtual const char* getDescription() const = 0;                            // 7
    virtual int enumPluginDescs(PluginDescEnumerator* enumerator) = 0;         // 8

    std::uint64_t spare = 0;  // never written
};

namespace TUtils {

class TindraPluginDesc : public PluginDesc {
public:
    // The type's parameter description once it is complete, else null.
    TindraParameterListDesc* paramListDesc = nullptr;
};

// The generic plug-in interface: the host reaches an instance's parameters
// through it.
class TindraPluginInterface : public PluginInterface {
public:
    explicit TindraPluginInterface(TindraPluginDesc* d) : desc(d) {}
    TindraPluginInterface(const TindraPluginInterface&) = delete;
    TindraPluginInterface& operator=(const TindraPluginInterface&) = delete;

    ~TindraPluginInterface() override;                                     // 1
    std::uint64_t getInterfaceID() const override;                         // 2
    const char* getInterfaceName() const override;                         // 4
    virtual void hostHookA(void* arg);                                     // 6
    virtual void hostHookB(void* arg);                                     // 7
    TINDRA_API virtual void frameBegin(TindraRenderer* renderer);          // 8: the host's body
    virtual void hostHookC(void* arg);                                     // 9
    virtual int setParameter(TindraPluginParameter* param);                // 10
    virtual TindraPluginParameter* getParameter(const char* paramName);    // 11

    TindraPluginDesc* desc;
    TindraParameterList* params = nullptr;

protected:
    // Gives the parameter list back through the descriptor, at most once.
    void returnParameterList();
};

// Base of every plug-in instance: the Plugin part first, the interface part
// second, in one block.
class TindraPlugin : public Plugin, public TindraPluginInterface {
public:
    explicit TindraPlugin(TindraPluginDesc* d);
    ~TindraPlugin() override;
    PluginInterface* getInterface(std::uint64_t id) override;  // 2
    PluginDesc* getPluginDesc() override;                       // 6

    using PluginBase::operator new;
    using PluginBase::operator delete;
};

}  // namespace TUtils
