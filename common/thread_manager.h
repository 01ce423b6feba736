// The thread manager: runs work on a pool of threads that it keeps for
// reuse. A caller hands it a procedure and a data pointer; the manager takes
// an idle pool thread (the first in start order) or starts a new one, queues
// the work on it and returns at once. runJob splits one job over several
// pool threads and waits for all of them.
//
// A thread is never killed: one that does not end within 2000 ms of being
// asked to is reported on the debugger output and left running; its record
// stays alive until the thread itself lets go of it, so nothing runs on
// freed memory.
//
// Diagnostics go to the debugger output (debugPrintf), never to the log.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/containers.h"
#include "common/critical_section.h"
#include "common/error.h"
#include "common/parallel_jobs.h"
#include "common/sequence.h"
#include "platform/threads.h"

namespace TUtils {

// Work run on a pool thread. The manager never deletes a procedure; its
// owner does, once run has returned.
class ThreadProcedure {
public:
    virtual ~ThreadProcedure() = default;
    virtual void run(void* data) = 0;
    // A name given to the thread for debuggers while it runs; null for none.
    virtual const char* name() { return nullptr; }
};

// A job split over several threads by runJob. Each thread calls run with the
// job's shared result (0 while the job should go on; anything else is its
// result or an abort code), its own progress counter, its index and the
// number of threads. The waiting caller reads the result and the progress
// counters while the parts run: parts write them through std::atomic_ref.
class ThreadJob {
public:
    virtual void run(int* result, int* progress, int threadIndex, int threadCount) = 0;
    virtual const char* name() { return nullptr; }
    virtual ~ThreadJob() = default;

    int progress = 0;  // the job's own progress count
    int result = 0;
};

// What a caller of runJob may supply to keep its window responsive, show
// progress and abort the job.
class JobProgress {
public:
    virtual void updateProgress(int value) = 0;
    // Non-zero asks the job to stop; the value becomes the job's result.
    virtual int checkAbort() = 0;
    // Whether waits must dispatch window messages (through pumpMessages).
    virtual bool pumpsMessages() = 0;
    virtual void pumpMessages() = 0;
    virtual void print(int a, int b, const char* format, ...) NORDA_PRINTF(4, 5) = 0;
    virtual void beginWork() = 0;
    virtual void endWork() = 0;

protected:
    ~JobProgress() = default;
};

// The tag data of one thread: a lock, a map of tag values and two counters.
// Only a memory tracker would fill it; none is attached in this program.
struct ThreadTagDataProvider {
    platform::CriticalSection lock{criticalSectionInit()};
    Int64Map<int64_t> tags;
    uint64_t counters[2] = {0, 0};
};

// The memory-tracking facet of a manager. With no tracker attached every
// operation leaves no trace and answers 0.
class MemoryTrackerTagDataProvider {
public:
    virtual int mergeTags() = 0;
    virtual int resetTags() = 0;
    virtual int tagsMerged() = 0;
    virtual int trackerActive() = 0;
    virtual int mergeThreadTags(ThreadTagDataProvider* thread) = 0;

protected:
    ~MemoryTrackerTagDataProvider() = default;
};

class MemoryTrackedDefaultImpl : public MemoryTrackerTagDataProvider {
public:
    int mergeTags() override { return 0; }
    int resetTags() override { return 0; }
    int tagsMerged() override { return 0; }
    int trackerActive() override { return 0; }
    int mergeThreadTags(ThreadTagDataProvider*) override { return 0; }

protected:
    ~MemoryTrackedDefaultImpl() = default;
    void* tracker_ = nullptr;  // never attached
};

// The manager's interface. Owners hold the concrete WinThreadManager and
// destroy it through that type.
class ThreadManager {
public:
    virtual void terminateThreads(bool force) = 0;
    virtual int runJob(int threadCount, ThreadJob* job, JobProgress* progress, bool reportProgress) = 0;
    virtual void setPriority(int index) = 0;
    virtual int startProcedureOnThread(ThreadProcedure* procedure, void* data, int threadIndex) = 0;
    virtual int startProcedure(ThreadProcedure* procedure, void* data) = 0;
    virtual void setStackSize(int bytes) = 0;
    virtual int getThreadIndex() = 0;
    virtual MemoryTrackerTagDataProvider* getMemoryTracker() { return nullptr; }

protected:
    ~ThreadManager() = default;
};

// Commands of a pool thread's queue.
enum ThreadCommand {
    kCommandRunJobPart = 4096,
    kCommandExit = 4097,
    kCommandRunProcedure = 4098,
};

// States of a pool thread.
enum ThreadState {
    kThreadIdle = 0,      // waiting for a command; may be taken for new work
    kThreadRunning = 1,   // running a job part or a procedure
    kThreadEnded = 2,
    kThreadTaken = 3,     // taken for new work, nothing running yet
    kThreadStarting = 4,  // record made, thread not yet running
};

class WinThreadManager;

struct CommandNode {
    int command = 0;
    CommandNode* next = nullptr;
};

// One record per pool thread, 128-byte aligned, shared by the pool and the
// thread through an atomic reference count; freed when both let go.
struct ThreadData {
    ThreadTagDataProvider tagData;
    ThreadJob* job = nullptr;
    int* result = nullptr;
    int* progressSlot = nullptr;
    int threadIndex = 0;
    std::atomic<int> state{kThreadIdle};
    platform::Thread* thread = nullptr;
    CountdownCounter* counter = nullptr;
    int threadCount = 0;
    WinThreadManager* manager = nullptr;
    ThreadProcedure* procedure = nullptr;
    void* data = nullptr;
    // The command queue, guarded by queueLock.
    SequenceST<CommandNode, 100> nodes;
    CommandNode* firstCommand = nullptr;
    CommandNode* lastCommand = nullptr;
    CommandNode* freeNodes = nullptr;
    int queuedCommands = 0;
    // Set by the thread when it has taken the exit command and found nothing
    // queued after it: no command is taken any more.
    bool closed = false;
    bool exitRequested = false;  // the thread has taken the exit command
    platform::Event event{false, false};  // auto-reset; set whenever a command is queued
    platform::CriticalSection queueLock{criticalSectionInit()};
    std::atomic<int> refCount{1};  // the pool's reference
    platform::TlsIndex tlsIndex = platform::kTlsOutOfIndexes;  // the manager's slot

    // A new record (null when memory runs out).
    static ThreadData* create(WinThreadManager* manager, platform::TlsIndex tls);
    // Queues a command and wakes the thread. False when the thread has left
    // its loop (the command would never run).
    bool postCommand(int command);
    // The next command, waiting for one. The exit command is answered only
    // once nothing is queued after it, so work queued by a caller that took
    // the thread just before it was told to end still runs.
    int takeCommand();
    // Drops one reference; the last frees the record.
    void release();
};

// The body of every pool thread.
void threadProc(void* record);

// Names the calling thread for debuggers; nothing happens without one.
void setDebuggerThreadName(const char* name);

class WinThreadManager final : public ThreadManager, public MemoryTrackedDefaultImpl {
public:
    WinThreadManager();
    ~WinThreadManager();
    WinThreadManager(const WinThreadManager&) = delete;
    WinThreadManager& operator=(const WinThreadManager&) = delete;

    // Ends every pool thread and empties the pool: each is asked to end and
    // awaited up to 2000 ms (dispatching the calling thread's window
    // messages meanwhile unless `force`). A thread that does not end in time
    // is reported and left running, also with `force`; it frees its record
    // when it ends. The manager stays usable.
    void terminateThreads(bool force) override;
    int runJob(int threadCount, ThreadJob* job, JobProgress* progress, bool reportProgress) override;
    void setPriority(int index) override { priorityIndex = index; }
    int startProcedureOnThread(ThreadProcedure* procedure, void* data, int threadIndex) override;
    // Runs procedure->run(data) on a pool thread and returns 0 at once; -1
    // when no thread could be had (the procedure then never runs).
    int startProcedure(ThreadProcedure* procedure, void* data) override;
    void setStackSize(int bytes) override { stackSize = bytes; }
    // The index of the calling pool thread's current work; -1 outside the pool.
    int getThreadIndex() override;
    MemoryTrackerTagDataProvider* getMemoryTracker() override { return this; }

    // An idle pool thread (state 0 -> 3), else a newly started one. With a
    // progress object that pumps messages, waits for a new thread to run.
    // Null when no thread could be had. The caller holds a reference on the
    // record (terminateThreads may drop the pool's meanwhile) and lets go of
    // it with release() once its command is posted.
    ThreadData* acquireThread(JobProgress* progress);
    // A free countdown counter set to n.
    CountdownCounter* acquireCounter(int n);

    // Inspection, for diagnostics and tests.
    int poolSize();
    // The state of the pool thread at that position (start order), -1 past
    // the end.
    int poolThreadState(int position);
    const ProcessorTopology& processorTopology() const { return topology; }
    // Puts a given layout in place of the detected one for later jobs (a
    // layout with entryCount -1 is detected again by the next job).
    void useProcessorTopology(const ProcessorTopology& layout);
    // Thread records of every manager not yet freed.
    static int liveThreadRecords();

private:
    friend struct ThreadData;
    void applyPriority(ThreadData* record);

    ProcessorTopology topology;
    SequenceST<ThreadData*, 10> pool;
    SequenceST<CountdownCounter, 10> counters;
    platform::CriticalSection lock{0};
    int priorityIndex = 0;
    int stackSize = 0;
    platform::TlsIndex tlsIndex = platform::kTlsOutOfIndexes;
};

// A new manager with default settings and no memory tracker; null when it
// cannot be made.
WinThreadManager* createThreadManager();

}  // namespace TUtils
