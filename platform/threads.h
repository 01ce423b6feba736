// Threads, locks, events, thread-local slots, time and processor topology.
//
// The meaning is that of the Windows facilities the installer was designed
// for (recursive critical sections, auto- and manual-reset events, waits with
// a millisecond timeout, thread priorities, affinity masks per processor
// group); the Linux backend uses pthreads, futex-based mutexes and condition
// variables, sched_setaffinity and sysfs.
//
// There is deliberately no way to kill a thread: a thread killed while it
// holds a lock (the allocator's, a stream's) leaves the process broken.
// Callers that time out on a thread log it and leave it running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error_codes.h"

namespace platform {

// ---- time -------------------------------------------------------------------

// Milliseconds since an arbitrary start, wrapping at 2^32 like a tick count.
std::uint32_t tickCount();
void sleepMs(std::uint32_t ms);

// ---- threads ----------------------------------------------------------------

using ThreadFunction = void (*)(void* arg);
struct Thread;  // opaque; owned by the caller, freed with releaseThread

// Starts a detached thread running fn(arg). `stackSize` 0 means the default.
// Null (with `error` set) when the thread could not be started.
Thread* startThread(ThreadFunction fn, void* arg, std::size_t stackSize, ErrorCode* error = nullptr);
// Frees the handle; the thread itself runs on.
void releaseThread(Thread* thread);

// Thread priorities with their Windows numbers.
namespace priority {
inline constexpr int Idle = -15;
inline constexpr int Lowest = -2;
inline constexpr int BelowNormal = -1;
inline constexpr int Normal = 0;
inline constexpr int AboveNormal = 1;
inline constexpr int Highest = 2;
}  // namespace priority

// Applies the priority once the thread runs (a thread that has not started
// yet takes it as its first step). Raising above normal may be refused for
// an unprivileged process; the result says whether it was applied. A thread
// whose function has returned is left alone (false): its kernel id may
// already name another thread.
bool setThreadPriority(Thread* thread, int winPriority);
// Dynamic priority boost has no Linux counterpart; kept for the interface.
bool setThreadPriorityBoost(Thread* thread, bool disable);

// Binds the thread to the processors of `mask` within processor group
// `group` (group g holds processors 64g .. 64g+63).
bool setThreadGroupAffinity(Thread* thread, std::uint16_t group, std::uint64_t mask);

// The process's affinity mask over processors 0..63 (processor group 0).
bool processAffinityMask(std::uint64_t* mask);
// The calling thread's own affinity mask over processors 0..63.
bool currentThreadAffinityMask(std::uint64_t* mask);

// Numeric id of the calling thread (the kernel's thread id).
std::uint32_t currentThreadId();

// Names the calling thread for debuggers and process listings (cut to the
// 15 bytes Linux keeps).
void setCurrentThreadName(const char* name);

// ---- window messages ------------------------------------------------------------
//
// Waits that must keep a window responsive dispatch the calling thread's
// pending window messages. The front end that owns windows installs the
// dispatcher; without one nothing is dispatched.
using MessagePump = void (*)();
void setMessagePump(MessagePump pump);
// Dispatches one pending message of the calling thread, if a pump is set.
void pumpOneMessage();

// ---- critical sections ------------------------------------------------------------

// A recursive lock. `spinCount` is accepted for the interface (the Linux
// mutex adapts its spinning by itself).
class CriticalSection {
public:
    explicit CriticalSection(unsigned spinCount = 0);
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void enter();
    void leave();
    bool tryEnter();

private:
    alignas(8) unsigned char storage_[64];
};

// ---- events ------------------------------------------------------------------

enum class WaitResult { Signalled, Timeout, Failed };
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

class Event {
public:
    Event(bool manualReset, bool initiallySet);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void set();
    void reset();
    // An auto-reset event is reset by the wait that it releases.
    WaitResult wait(std::uint32_t timeoutMs);

private:
    struct Impl;
    Impl* impl_;
};

// A named auto-reset event shared between processes (a POSIX named
// semaphore kept binary). Names are scoped to the state directory, so
// installers with different state directories never meet.
class NamedEvent {
public:
    // create: make it when missing (and remove it again when this handle,
    // the creator, closes); otherwise open an existing one only.
    static NamedEvent* open(const char* name, bool create, ErrorCode* error = nullptr);
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;
    bool set();
    WaitResult wait(std::uint32_t timeoutMs);

private:
    NamedEvent() = default;
    void* sem_ = nullptr;
    std::string systemName_;
    bool created_ = false;
};

// ---- thread-local slots ---------------------------------------------------------

using TlsIndex = std::uint32_t;
inline constexpr TlsIndex kTlsOutOfIndexes = 0xFFFFFFFFu;
TlsIndex tlsAlloc();
bool tlsFree(TlsIndex index);
bool tlsSetValue(TlsIndex index, void* value);
void* tlsGetValue(TlsIndex index);

// ---- processors -------------------------------------------------------------------

// Logical processors the system has online.
int processorCount();

// One NUMA node: the processor group and the mask of its processors in it.
// A node whose processors span several groups gives one entry per group.
struct NumaNodeProcessors {
    int node;
    std::uint16_t group;
    std::uint64_t mask;
};

// Whether the machine's NUMA layout can be read (sysfs node folders).
bool numaInformationAvailable();
// Highest NUMA node number; false when unavailable.
bool numaHighestNodeNumber(int* highest);
// Processors of one node in processor group 0 (the 64-bit mask form).
bool numaNodeProcessorMask(int node, std::uint64_t* mask);
// Every node's processors per processor group, in node order.
bool numaNodeGroups(std::vector<NumaNodeProcessors>* out);

}  // namespace platform
