/*
 * Backs a Windows-shaped threading interface with Linux primitives: ticks, detached pthreads with
 * priority and affinity, recursive locks, events, semaphores as named events, thread-local slots
 * and the processor layout from sysfs. A started thread's record belongs to both the caller's
 * handle and the running thread, and whichever lets go last deletes it. Settings made before the
 * thread has published its kernel id are stored and applied by threadMain; later ones go to the
 * kernel under the same lock. Processor sets are 64-bit masks, and where groups are used, group g
 * covers CPUs g*64 to g*64+63.
 */
#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/filesystem.h"
#include "platform/state_dir.h"

namespace platform {

// ---- time -------------------------------------------------------------------

std::uint32_t tickCount() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // The count wraps after 2^32 ms, about 49.7 days. Compare two ticks by unsigned subtraction,
    // which survives the wrap: 5 - 4294967290 gives 11.
    return static_cast<std::uint32_t>(ms);
}

void sleepMs(std::uint32_t ms) {
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // Interrupted by a signal, nanosleep stores the time left in req, so the retry sleeps the
    // remainder and not the whole span again.
    while (::nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

// ---- threads ----------------------------------------------------------------

struct Thread {
    pthread_t id{};
    std::atomic<pid_t> tid{0};          // kernel thread id, once running
    // INT_MIN stands for "not set", which leaves zero usable as a pending priority.
    std::atomic<int> pendingPriority{INT_MIN};
    std::atomic<bool> hasPendingAffinity{false};
    cpu_set_t pendingAffinity{};
    // Guards the pending settings and `tid` against the thread's start and
    // end: while it is held, a non-zero `tid` names this thread, alive.
    std::mutex startLock;
    ThreadFunction fn = nullptr;
    void* arg = nullptr;
    bool ended = false;                 // the function has returned (under startLock)
    std::atomic<int> refs{2};           // the caller's handle and the running thread
};

namespace {

// fetch_sub returns the count before the decrement, so 1 means this was the last owner. The caller
// must not touch the record afterwards.
void dropThreadRef(Thread* t) {
    if (t->refs.fetch_sub(1) == 1) delete t;
}

// The two lowest steps are ranges and the next three exact matches; whatever matches none of them,
// such as a value above AboveNormal, ends at -10. Lowering a nice value needs privilege or a
// suitable RLIMIT_NICE, without which applyPriority returns false.
int niceForPriority(int winPriority) {
    if (winPriority <= priority::Idle) return 19;
    if (winPriority <= priority::Lowest) return 10;
    if (winPriority == priority::BelowNormal) return 5;
    if (winPriority == priority::Normal) return 0;
    if (winPriority == priority::AboveNormal) return -5;
    return -10;
}

// Linux keeps the nice value per thread and accepts a kernel thread id here. An id of 0 would mean
// the calling thread, so setThreadPriority tests for 0 first.
bool applyPriority(pid_t tid, int winPriority) {
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceForPriority(winPriority)) == 0;
}

void* threadMain(void* p) {
    auto* t = static_cast<Thread*>(p);
    {
        // Publishing the id and applying the stored settings are one locked step. A setter that
        // came earlier has its value picked up here; one that comes later finds the id and applies
        // it itself, so no setting falls between the two.
        std::lock_guard<std::mutex> g(t->startLock);
        t->tid = static_cast<pid_t>(::syscall(SYS_gettid));
        int pr = t->pendingPriority.load();
        // The result is dropped: a refused priority does not keep the thread from running its
        // function.
        if (pr != INT_MIN) applyPriority(t->tid, pr);
        if (t->hasPendingAffinity) ::sched_setaffinity(0, sizeof(cpu_set_t), &t->pendingAffinity);
    }
    t->fn(t->arg);
    {
        // From here on the kernel id may soon name another thread: a later
        // setting is not applied by it.
        std::lock_guard<std::mutex> g(t->startLock);
        t->tid = 0;
        t->ended = true;
    }
    // Done after the guard's scope has closed, since deleting the record destroys startLock, which
    // must not be held then.
    dropThreadRef(t);
    return nullptr;
}

}  // namespace

// The caller owns one reference to the result and gives it up with releaseThread. The thread is
// detached and cannot be joined, so a caller that must know when the work is done needs a signal
// from fn itself.
Thread* startThread(ThreadFunction fn, void* arg, std::size_t stackSize, ErrorCode* error) {
    auto* t = new (std::nothrow) Thread;
    if (!t) {
        if (error) *error = err::NotEnoughMemory;
        return nullptr;
    }
    t->fn = fn;
    t->arg = arg;
    pthread_attr_t attr;
    ::pthread_attr_init(&attr);
    ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0) {
        // pthread_attr_setstacksize refuses a size below the minimum, so a smaller request is
        // raised to it. A stackSize of 0 keeps the default.
        std::size_t minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
        ::pthread_attr_setstacksize(&attr, stackSize < minimum ? minimum : stackSize);
    }
    int rc = ::pthread_create(&t->id, &attr, threadMain, t);
    ::pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread exists to hold the second reference, so the record is deleted outright;
        // dropping one reference would leak it.
        delete t;
        if (error) *error = fromErrno(rc);
        return nullptr;
    }
    if (error) *error = err::Success;
    return t;
}

// Gives up the handle without stopping the thread, which keeps the record alive through its own
// reference until fn returns.
void releaseThread(Thread* thread) {
    if (thread) dropThreadRef(thread);
}

bool setThreadPriority(Thread* t, int winPriority) {
    if (!t) return false;
    std::lock_guard<std::mutex> g(t->startLock);
    if (t->ended) return false;
    t->pendingPriority = winPriority;
    // Applied by kernel id only under the lock the thread takes before it
    // ends: the id cannot belong to another thread meanwhile.
    pid_t tid = t->tid.load();
    // With no id published yet the value is merely stored, and true does not mean that the kernel
    // will accept it. Afterwards the result is the kernel's answer.
    return tid == 0 || applyPriority(tid, winPriority);
}

// Has no effect on the thread; the result tells only whether a thread was given.
bool setThreadPriorityBoost(Thread* t, bool) { return t != nullptr; }

bool setThreadGroupAffinity(Thread* t, std::uint16_t group, std::uint64_t mask) {
    if (!t || mask == 0) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int bit = 0; bit < 64; ++bit) {
        if (mask & (std::uint64_t{1} << bit)) {
            // Group 1 with bit 3 set means CPU 67. CPUs beyond what cpu_set_t can hold are
            // skipped, and if none remain the call fails before any pending setting is changed.
            int cpu = group * 64 + bit;
            if (cpu < CPU_SETSIZE) CPU_SET(cpu, &set);
        }
    }
    if (CPU_COUNT(&set) == 0) return false;
    std::lock_guard<std::mutex> g(t->startLock);
    if (t->ended) return false;
    t->pendingAffinity = set;
    t->hasPendingAffinity = true;
    pid_t tid = t->tid.load();
    return tid == 0 || ::sched_setaffinity(tid, sizeof set, &set) == 0;
}

namespace {
// A `who` of 0 means the calling thread. CPUs from 64 up are left out, so a thread confined to
// those gives a mask of 0 with true; on failure *mask is untouched.
bool affinityOf(pid_t who, std::uint64_t* mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(who, sizeof set, &set) != 0) return false;
    std::uint64_t m = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set)) m |= std::uint64_t{1} << cpu;
    *mask = m;
    return true;
}
}  // namespace

// The main thread's mask stands for the process's: a thread pinned by a
// parallel job must not narrow what later work may use.
bool processAffinityMask(std::uint64_t* mask) { return affinityOf(::getpid(), mask); }

bool currentThreadAffinityMask(std::uint64_t* mask) { return affinityOf(0, mask); }

std::uint32_t currentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

void setCurrentThreadName(const char* name) {
    if (!name) return;
    // Linux takes at most 15 characters and the terminator and refuses a longer name whole, so it
    // is cut to fit first.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s", name);
    ::pthread_setname_np(::pthread_self(), buf);
}

// ---- window messages ----------------------------------------------------------------

namespace {
std::atomic<MessagePump> gPump{nullptr};
}

void setMessagePump(MessagePump pump) { gPump = pump; }

void pumpOneMessage() {
    // Loaded once into p, so that clearing the pump from another thread between the test and the
    // call cannot lead to a null call.
    if (MessagePump p = gPump.load()) p();
}

// ---- critical sections ----------------------------------------------------------------

static_assert(sizeof(std::recursive_mutex) <= 64, "storage too small");

// The mutex is built in place inside storage_, with no allocation, and the argument is ignored.
// Being recursive, it lets its holder enter again, and each enter needs its own leave.
CriticalSection::CriticalSection(unsigned) { new (storage_) std::recursive_mutex(); }
CriticalSection::~CriticalSection() { std::launder(reinterpret_cast<std::recursive_mutex*>(storage_))->~recursive_mutex(); }
void CriticalSection::enter() { std::launder(reinterpret_cast<std::recursive_mutex*>(storage_))->lock(); }
void CriticalSection::leave() { std::launder(reinterpret_cast<std::recursive_mutex*>(storage_))->unlock(); }
bool CriticalSection::tryEnter() { return std::launder(reinterpret_cast<std::recursive_mutex*>(storage_))->try_lock(); }

// ---- events ------------------------------------------------------------------------

struct Event::Impl {
    std::mutex m;
    std::condition_variable cv;
    // When true, a set stays in force until reset() and lets all waiters through; when false, the
    // first wait to see it uses it up.
    bool manual;
    bool signalled;
};

Event::Event(bool manualReset, bool initiallySet) : impl_(new Impl{{}, {}, manualReset, initiallySet}) {}
Event::~Event() { delete impl_; }

void Event::set() {
    // Woken under the lock: a waiter that returns may destroy the event at
    // once, so nothing of it may be touched after the lock is left.
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->signalled = true;
    // Without manual reset one waiter at most can use the signal, so waking one is enough. Two
    // sets with no wait between them count as one, because signalled is a flag.
    if (impl_->manual)
        impl_->cv.notify_all();
    else
        impl_->cv.notify_one();
}

void Event::reset() {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->signalled = false;
}

WaitResult Event::wait(std::uint32_t timeoutMs) {
    std::unique_lock<std::mutex> g(impl_->m);
    // Checked before sleeping and after each wake-up, so a set that came before the wait is not
    // missed and a spurious wake-up does not end it. A timeout of 0 thus simply polls.
    auto ready = [&] { return impl_->signalled; };
    if (timeoutMs == kInfinite) {
        impl_->cv.wait(g, ready);
    } else if (!impl_->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), ready)) {
        return WaitResult::Timeout;
    }
    // Cleared under the lock that covered the check, so two waiters cannot both take the same set.
    if (!impl_->manual) impl_->signalled = false;
    return WaitResult::Signalled;
}

namespace {

// POSIX semaphore names: one leading slash, no further slash, at most 251
// characters. The state directory's path is folded into a hash so that
// installers with different state directories never share an event.
std::string semaphoreName(const char* name) {
    // Each byte is mixed in by xor and then multiply, wrapping modulo 2^64. Processes meet at an
    // event only if they compute the same name, so changing these constants cuts them off from
    // processes still using the old ones.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : stateDirectory()) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "/norda-%016llx-", static_cast<unsigned long long>(h));
    std::string out = prefix;
    // The prefix takes 24 characters, which leaves 176 for the name; the rest is cut. Replaced
    // characters become '_', so "a/b" and "a_b" reach the same event.
    for (const char* p = name; *p && out.size() < 200; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        out += (c == '/' || c < 0x21 || c > 0x7E) ? '_' : static_cast<char>(c);
    }
    return out;
}

}  // namespace

NamedEvent* NamedEvent::open(const char* name, bool create, ErrorCode* error) {
    if (!name || !*name) {
        if (error) *error = err::InvalidParameter;
        return nullptr;
    }
    std::string sys = semaphoreName(name);
    bool created = false;
    sem_t* s = SEM_FAILED;
    if (create) {
        // O_EXCL tells the creator from a later opener, which matters because the creator's
        // destructor removes the name. An existing semaphore is opened with whatever count it has.
        s = ::sem_open(sys.c_str(), O_CREAT | O_EXCL, 0600, 0);
        if (s != SEM_FAILED) created = true;
        else if (errno == EEXIST) s = ::sem_open(sys.c_str(), 0);
    } else {
        s = ::sem_open(sys.c_str(), 0);
    }
    if (s == SEM_FAILED) {
        if (error) *error = fromErrno(errno);
        return nullptr;
    }
    auto* ev = new NamedEvent;
    ev->sem_ = s;
    ev->systemName_ = sys;
    ev->created_ = created;
    if (error) *error = err::Success;
    return ev;
}

NamedEvent::~NamedEvent() {
    if (sem_) ::sem_close(static_cast<sem_t*>(sem_));
    // The name goes with its creator, as a Windows event goes with its last
    // handle; handles already open keep working.
    if (created_) ::sem_unlink(systemName_.c_str());
}

bool NamedEvent::set() {
    auto* s = static_cast<sem_t*>(sem_);
    int value = 0;
    if (::sem_getvalue(s, &value) == 0 && value > 0) return true;  // already set: stays binary
    return ::sem_post(s) == 0;
}

// A successful wait lowers the count by one, so the event resets itself: one set lets one waiter
// through.
WaitResult NamedEvent::wait(std::uint32_t timeoutMs) {
    auto* s = static_cast<sem_t*>(sem_);
    if (timeoutMs == kInfinite) {
        while (::sem_wait(s) != 0) {
            if (errno != EINTR) return WaitResult::Failed;
        }
        return WaitResult::Signalled;
    }
    // sem_timedwait takes an absolute time on the realtime clock. The deadline is computed once,
    // so a retry after a signal does not lengthen the wait.
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    // Both parts are below one second, so one carry is enough: 1500 ms from x.7 s gives 1200000000
    // ns, which becomes one more second and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (::sem_timedwait(s, &deadline) != 0) {
        if (errno == EINTR) continue;
        return errno == ETIMEDOUT ? WaitResult::Timeout : WaitResult::Failed;
    }
    return WaitResult::Signalled;
}

// ---- thread-local slots --------------------------------------------------------------

TlsIndex tlsAlloc() {
    pthread_key_t key;
    // No destructor is registered, so what a slot points to is not freed when a thread ends or the
    // slot is freed; that stays with the code that set it.
    if (::pthread_key_create(&key, nullptr) != 0) return kTlsOutOfIndexes;
    return static_cast<TlsIndex>(key);
}

bool tlsFree(TlsIndex index) { return ::pthread_key_delete(static_cast<pthread_key_t>(index)) == 0; }

bool tlsSetValue(TlsIndex index, void* value) {
    return ::pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0;
}

// Null both for a thread that has not set the slot and for one that stored null.
void* tlsGetValue(TlsIndex index) { return ::pthread_getspecific(static_cast<pthread_key_t>(index)); }

// ---- processors ---------------------------------------------------------------------

int processorCount() {
    // Counts the processors online in the system, whatever the caller's affinity allows; an
    // unknown count becomes 1.
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

namespace {

const char kNodeRoot[] = "/sys/devices/system/node";
// A CPU list is a line of ranges; the kernel's pages hold at most 4 KiB.
constexpr std::uint64_t kMaxCpuListBytes = 1 << 16;

// Parses a sysfs CPU list such as "0-3,8,10-11".
std::vector<int> parseCpuList(const std::string& text) {
    std::vector<int> cpus;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || text[i] == ' ' || text[i] == '\n')) ++i;
        if (i >= text.size()) break;
        char* end = nullptr;
        long a = std::strtol(text.c_str() + i, &end, 10);
        // Text that is no number ends the parsing, and the CPUs read so far are kept.
        if (end == text.c_str() + i) break;
        i = static_cast<size_t>(end - text.c_str());
        long b = a;
        if (i < text.size() && text[i] == '-') {
            ++i;
            b = std::strtol(text.c_str() + i, &end, 10);
            i = static_cast<size_t>(end - text.c_str());
        }
        // "0-3,8" gives 0, 1, 2, 3 and 8. A reversed range adds nothing, and the 65536 limit
        // bounds the list whatever the text claims.
        for (long c = a; c <= b && c >= 0 && c < 65536; ++c) cpus.push_back(static_cast<int>(c));
    }
    return cpus;
}

std::vector<int> nodeNumbers() {
    std::vector<int> nodes;
    DIR* d = ::opendir(kNodeRoot);
    if (!d) return nodes;
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (std::strncmp(n, "node", 4) != 0) continue;
        char* end = nullptr;
        long v = std::strtol(n + 4, &end, 10);
        // Digits must follow "node" up to the end of the name, so other entries with that prefix
        // are passed over.
        if (end != n + 4 && *end == '\0' && v >= 0) nodes.push_back(static_cast<int>(v));
    }
    ::closedir(d);
    // readdir gives no useful order, and numaHighestNodeNumber relies on the largest number being
    // last.
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

bool nodeCpus(int node, std::vector<int>* cpus) {
    std::string text;
    const std::string path = std::string(kNodeRoot) + "/node" + std::to_string(node) + "/cpulist";
    if (readRegularFile(path.c_str(), kMaxCpuListBytes, &text).failed()) return false;
    *cpus = parseCpuList(text);
    return true;
}

}  // namespace

bool numaInformationAvailable() { return !nodeNumbers().empty(); }

// The highest number is not a count: nodes 0 and 2 alone give 2.
bool numaHighestNodeNumber(int* highest) {
    auto nodes = nodeNumbers();
    if (nodes.empty()) return false;
    *highest = nodes.back();
    return true;
}

bool numaNodeProcessorMask(int node, std::uint64_t* mask) {
    std::vector<int> cpus;
    if (!nodeCpus(node, &cpus)) return false;
    std::uint64_t m = 0;
    // CPUs from 64 up do not fit the mask and are left out; numaNodeGroups reports those too.
    for (int c : cpus)
        if (c < 64) m |= std::uint64_t{1} << c;
    *mask = m;
    return true;
}

bool numaNodeGroups(std::vector<NumaNodeProcessors>* out) {
    out->clear();
    auto nodes = nodeNumbers();
    if (nodes.empty()) return false;
    for (int node : nodes) {
        std::vector<int> cpus;
        // Entries of earlier nodes may already be in *out by now, so its content means nothing
        // after a false.
        if (!nodeCpus(node, &cpus)) return false;
        std::vector<NumaNodeProcessors> perGroup;
        for (int c : cpus) {
            // CPU 70 falls in group 1 as bit 6, the same numbering setThreadGroupAffinity takes.
            auto group = static_cast<std::uint16_t>(c / 64);
            auto it = std::find_if(perGroup.begin(), perGroup.end(),
                                   [&](const NumaNodeProcessors& e) { return e.group == group; });
            if (it == perGroup.end()) {
                perGroup.push_back({node, group, 0});
                // push_back may move the elements, so the iterator is taken afresh before it is
                // used.
                it = perGroup.end() - 1;
            }
            it->mask |= std::uint64_t{1} << (c % 64);
        }
        if (perGroup.empty()) perGroup.push_back({node, 0, 0});  // a node without processors
        out->insert(out->end(), perGroup.begin(), perGroup.end());
    }
    return true;
}

}  // namespace platform
