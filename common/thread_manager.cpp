#include "common/thread_manager.h"

#include <new>
#include <vector>

#include "common/memory.h"

namespace TUtils {

namespace {

std::atomic<int> gLiveRecords{0};

// Thread priorities by priority index: normal, below normal, idle.
constexpr int kPriorities[3] = {platform::priority::Normal, platform::priority::BelowNormal,
                                platform::priority::Idle};

constexpr uint32_t kEndWaitMs = 2000;

}  // namespace

// ---------------------------------------------------------------------------
// ThreadData

ThreadData* ThreadData::create(WinThreadManager* manager, platform::TlsIndex tls) {
    void* block = alignedAlloc128(sizeof(ThreadData));
    if (!block) return nullptr;
    ThreadData* record;
    try {
        record = new (block) ThreadData();
    } catch (...) {
        alignedFree128(block);
        return nullptr;
    }
    record->manager = manager;
    record->tlsIndex = tls;
    gLiveRecords.fetch_add(1);
    return record;
}

bool ThreadData::postCommand(int command) {
    {
        CriticalSectionLock hold(queueLock);
        if (closed) return false;
        CommandNode* node = freeNodes;
        if (node)
            freeNodes = node->next;
        else
            node = nodes.append();
        node->command = command;
        node->next = nullptr;
        if (lastCommand)
            lastCommand->next = node;
        else
            firstCommand = node;
        lastCommand = node;
        ++queuedCommands;
    }
    event.set();
    return true;
}

int ThreadData::takeCommand() {
    for (;;) {
        queueLock.enter();
        CommandNode* node = firstCommand;
        if (!node) {
            if (exitRequested) {
                // Closed under the lock: a command posted from now on is
                // refused rather than left in a queue nobody reads.
                closed = true;
                queueLock.leave();
                return kCommandExit;
            }
            // Reset under the lock only when the queue is empty: a command
            // queued after this sets the event again, so none is missed.
            event.reset();
            queueLock.leave();
            event.wait(platform::kInfinite);
            continue;
        }
        firstCommand = node->next;
        if (!firstCommand) lastCommand = nullptr;
        node->next = freeNodes;
        freeNodes = node;
        --queuedCommands;
        const int command = node->command;
        if (command == kCommandExit) {
            exitRequested = true;
            queueLock.leave();
            continue;
        }
        queueLock.leave();
        return command;
    }
}

void ThreadData::release() {
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    procedure = nullptr;
    job = nullptr;
    platform::releaseThread(thread);
    thread = nullptr;
    this->~ThreadData();
    alignedFree128(this);
    gLiveRecords.fetch_sub(1);
}

// ---------------------------------------------------------------------------
// The pool thread

void setDebuggerThreadName(const char* name) {
    if (name) platform::setCurrentThreadName(name);
}

void threadProc(void* argument) {
    // The thread's own reference on its record was taken before it started.
    auto* record = static_cast<ThreadData*>(argument);
    if (record->tlsIndex != platform::kTlsOutOfIndexes) platform::tlsSetValue(record->tlsIndex, record);
    record->state.exchange(kThreadTaken);
    for (;;) {
        const int command = record->takeCommand();
        if (command == kCommandRunJobPart) {
            record->state.exchange(kThreadRunning);
            int* result = record->result;
            if (std::atomic_ref<int>(*result).load() == 0) {
                if (const char* name = record->job->name()) setDebuggerThreadName(name);
                int localProgress = 0;
                record->job->run(result, record->progressSlot ? record->progressSlot : &localProgress,
                                 record->threadIndex, record->threadCount);
            }
            record->progressSlot = nullptr;
            CountdownCounter* counter = record->counter;
            platform::Event* done = counter->event;
            if (counter->remaining.fetch_sub(1) == 1) done->set();
            record->state.exchange(kThreadIdle);
        } else if (command == kCommandRunProcedure) {
            record->state.exchange(kThreadRunning);
            if (const char* name = record->procedure->name()) setDebuggerThreadName(name);
            record->procedure->run(record->data);
            record->state.exchange(kThreadIdle);
        } else if (command == kCommandExit) {
            break;
        }
    }
    debugPrintf("[WinThreadManager] Terminating thread %i\n", record->threadIndex);
    // Said before the thread counts as ended: once it does, the process may
    // be ending and tearing down what debugPrintf reads (the settings store).
    debugPrintf("[WinThreadManager] Thread is terminating\n");
    record->state.exchange(kThreadEnded);
    record->release();
}

// ---------------------------------------------------------------------------
// WinThreadManager

WinThreadManager::WinThreadManager() {
    tlsIndex = platform::tlsAlloc();
    debugPrintf("[WinThreadManager] Constructor.\n");
    topology.functions = processorFunctionsFromEnvironment();
}

WinThreadManager::~WinThreadManager() {
    debugPrintf("[WinThreadManager] Destructor.\n");
    resetTags();
    terminateThreads(false);
    if (tlsIndex != platform::kTlsOutOfIndexes) platform::tlsFree(tlsIndex);
    counters.clear();
    pool.clear();
    topology.clear();
}

WinThreadManager* createThreadManager() {
    try {
        return new (std::nothrow) WinThreadManager();
    } catch (...) {
        return nullptr;
    }
}

int WinThreadManager::liveThreadRecords() { return gLiveRecords.load(); }

int WinThreadManager::poolSize() {
    CriticalSectionLock hold(lock);
    return pool.size();
}

int WinThreadManager::poolThreadState(int position) {
    CriticalSectionLock hold(lock);
    int i = 0;
    for (ThreadData* record : pool) {
        if (i++ == position) return record ? record->state.load() : -1;
    }
    return -1;
}

int WinThreadManager::getThreadIndex() {
    if (tlsIndex == platform::kTlsOutOfIndexes) return -1;
    auto* record = static_cast<ThreadData*>(platform::tlsGetValue(tlsIndex));
    return record ? record->threadIndex : -1;
}

void WinThreadManager::applyPriority(ThreadData* record) {
    const int index = (priorityIndex >= 0 && priorityIndex <= 2) ? priorityIndex : 0;
    platform::setThreadPriority(record->thread, kPriorities[index]);
    platform::setThreadPriorityBoost(record->thread, index == 2);
}

ThreadData* WinThreadManager::acquireThread(JobProgress* progress) {
    ThreadData* record = nullptr;
    {
        CriticalSectionLock hold(lock);
        for (ThreadData* candidate : pool) {
            int idle = kThreadIdle;
            if (candidate && candidate->state.compare_exchange_strong(idle, kThreadTaken)) {
                // The caller's reference, taken while the pool still holds
                // its own.
                candidate->refCount.fetch_add(1);
                return candidate;
            }
        }
        record = ThreadData::create(this, tlsIndex);
        if (!record) {
            debugPrintf("[WinThreadManager] Could not allocate a thread record\n");
            return nullptr;
        }
        try {
            *pool.append() = record;
        } catch (const ExceptionMsg&) {
            record->release();
            debugPrintf("[WinThreadManager] Could not allocate a thread record\n");
            return nullptr;
        }
        record->state.exchange(kThreadStarting);
        record->refCount.fetch_add(1);  // the caller's
    }
    // The thread's own reference, taken before it can run, so the record
    // cannot be freed under a thread that starts late.
    record->refCount.fetch_add(1);
    platform::ErrorCode error = platform::err::Success;
    record->thread = platform::startThread(threadProc, record, size_t(stackSize > 0 ? stackSize : 0), &error);
    if (!record->thread) {
        // The record stays in the pool as ended, so it is never taken again.
        debugPrintf("[WinThreadManager] Could not start a thread (error %u)\n", unsigned(error));
        record->state.exchange(kThreadEnded);
        record->release();  // the thread's
        record->release();  // the caller's
        return nullptr;
    }
    if (progress && progress->pumpsMessages()) {
        while (record->state.load() == kThreadStarting) {
            progress->pumpMessages();
            platform::sleepMs(1);
        }
    }
    return record;
}

int WinThreadManager::startProcedure(ThreadProcedure* procedure, void* data) {
    return startProcedureOnThread(procedure, data, 0);
}

int WinThreadManager::startProcedureOnThread(ThreadProcedure* procedure, void* data, int threadIndex) {
    for (;;) {
        ThreadData* record = acquireThread(nullptr);
        if (!record) return -1;
        bool queued = false;
        {
            // Under the queue lock, so a thread that was told to end
            // meanwhile never sees the fields change under it.
            CriticalSectionLock hold(record->queueLock);
            if (!record->closed) {
                record->procedure = procedure;
                record->data = data;
                record->job = nullptr;
                record->result = nullptr;
                record->progressSlot = nullptr;
                record->counter = nullptr;
                record->threadCount = 1;
                record->threadIndex = threadIndex;
                applyPriority(record);
                uint64_t processMask = 0;
                if (platform::processAffinityMask(&processMask) && processMask != 0)
                    platform::setThreadGroupAffinity(record->thread, 0, processMask);
                queued = record->postCommand(kCommandRunProcedure);
            }
        }
        record->release();
        if (queued) return 0;
        // The thread was ended between being taken and being given the
        // work: take another.
    }
}

void WinThreadManager::terminateThreads(bool force) {
    // The records leave the pool at once, so work started meanwhile goes to
    // new threads and never to one that has been told to end.
    std::vector<ThreadData*> records;
    {
        CriticalSectionLock hold(lock);
        records.reserve(size_t(pool.size()));
        for (ThreadData* record : pool) records.push_back(record);
        pool.clear();
    }
    debugPrintf("[WinThreadManager] Terminating %i threads\n", int(records.size()));
    for (ThreadData* record : records) {
        if (!record) continue;
        record->postCommand(kCommandExit);
        debugPrintf("[WinThreadManager] Waiting for TGL thread to finish...\n");
        const uint32_t start = platform::tickCount();
        while (record->state.load() != kThreadEnded && platform::tickCount() - start < kEndWaitMs) {
            if (!force) platform::pumpOneMessage();
            platform::sleepMs(1);
        }
        if (record->state.load() != kThreadEnded) {
            ThreadProcedure* procedure = nullptr;
            ThreadJob* job = nullptr;
            {
                CriticalSectionLock hold(record->queueLock);
                procedure = record->procedure;
                job = record->job;
            }
            const char* name = nullptr;
            if (procedure)
                name = procedure->name();
            else if (job)
                name = job->name();
            if (name)
                debugPrintf("[WinThreadManager] Thread with name \"%s\" did not terminate for the timeout interval.\n",
                            name);
            else
                debugPrintf("[WinThreadManager] Thread did not terminate for the timeout interval.\n");
            // Not killed, even when forced: a thread killed while it holds a
            // lock would leave the process broken. It ends by itself when it
            // reaches the exit command and frees its record then.
        }
        record->release();
    }
    // The countdown counters stay for reuse until the manager goes: a job
    // part counts its counter down and only then sets its event, so a part
    // that took work after the pool was emptied above may still be setting
    // the event of a job whose caller has already returned.
    debugPrintf("[WinThreadManager] All threads terminated\n");
}

}  // namespace TUtils
