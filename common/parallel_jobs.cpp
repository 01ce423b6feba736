/*
 * Runs a job as numbered parts, each on a thread of the manager, and waits until the started parts
 * have finished. The processor layout is detected by the first job that finds it unset, and a
 * cursor spreads the parts over its entries in proportion to their processors. runJob reserves a
 * countdown counter, fills a thread record for each part and posts it, then waits on the counter's
 * event while it reports progress and polls for an abort. The manager's lock covers the search for
 * a counter and the detection of the layout.
 */
#include "common/parallel_jobs.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/thread_manager.h"
#include "platform/environment.h"

namespace TUtils {

namespace {

// How long one wait of runJob lasts before it looks at its progress object.
constexpr uint32_t kJobWaitMs = 200;
// With a progress object that dispatches window messages the wait is cut
// into short slices, so that input is handled while the job runs.
constexpr uint32_t kJobPumpSliceMs = 10;

int bitCount(uint64_t mask) { return std::popcount(mask); }

}  // namespace

// ---------------------------------------------------------------------------
// Processor information

ProcessorFunctions processorFunctionsFor(const char* useAffinity, const char* useGroups, bool available) {
    ProcessorFunctions functions;
    // atoi gives 0 for text without a number, so "off" turns everything off just as "0" does. A
    // null setting turns nothing off.
    if (useAffinity && std::atoi(useAffinity) == 0) return functions;
    functions.numaNodes = available;
    int groups = 0;
    // Here the text must parse as a number equal to 0, such as "0" or "0x0"; "off" does not parse
    // and leaves the groups on when available.
    const bool groupsOff = useGroups && std::sscanf(useGroups, "%i", &groups) == 1 && groups == 0;
    if (!groupsOff) functions.processorGroups = available;
    return functions;
}

ProcessorFunctions processorFunctionsFromEnvironment() {
    const auto affinity = platform::environment::get("TINDRA_USE_THREAD_AFFINITY");
    const auto groups = platform::environment::get("TINDRA_USE_CPU_GROUPS");
    return processorFunctionsFor(affinity ? affinity->c_str() : nullptr, groups ? groups->c_str() : nullptr,
                                 platform::numaInformationAvailable());
}

void ProcessorTopology::clear() {
    entries.clear();
    nonEmptyCount = 0;
    totalProcessors = 0;
    // Zero rather than -1, so runJob does not repeat a detection that found nothing.
    entryCount = 0;
}

// The running total lets the cursor map a processor number to an entry. Nodes with 8, 0 and 4
// processors get totals 8, 8 and 12, and the empty one is never chosen because its total equals
// the one before.
void ProcessorTopology::fromGroups(const std::vector<platform::NumaNodeProcessors>& nodes) {
    clear();
    int cumulative = 0;
    for (const platform::NumaNodeProcessors& node : nodes) {
        cumulative += bitCount(node.mask);
        TopologyEntry entry;
        entry.group = node.group;
        entry.mask = node.mask;
        entry.cumulative = cumulative;
        entries.append(entry);
        if (node.mask) ++nonEmptyCount;
    }
    totalProcessors = cumulative;
    entryCount = int(nodes.size());
}

void ProcessorTopology::fromNumaNodes(const std::vector<std::optional<uint64_t>>& nodeMasks, uint64_t processMask) {
    clear();
    // Counted from the process mask, so it can exceed what the nodes add up to: mask 0xFF with
    // nodes 0x0F and 0x30 gives totals 4 and 6 but 8 processors. The cursor starts again when it
    // runs past the entries.
    totalProcessors = bitCount(processMask);
    int cumulative = 0;
    for (const std::optional<uint64_t>& nodeMask : nodeMasks) {
        // One unknown node voids the whole layout, and without entries the cursor places no
        // thread.
        if (!nodeMask) {
            clear();
            return;
        }
        TopologyEntry entry;
        entry.group = 0;  // node masks are masks of the first processor group
        entry.mask = *nodeMask & processMask;
        cumulative += bitCount(entry.mask);
        entry.cumulative = cumulative;
        entries.append(entry);
        if (entry.mask) ++nonEmptyCount;
    }
    entryCount = int(nodeMasks.size());
}

void ProcessorTopology::detect() {
    clear();
    if (functions.processorGroups) {
        std::vector<platform::NumaNodeProcessors> nodes;
        if (platform::numaNodeGroups(&nodes)) fromGroups(nodes);
    }
    // The group layout wins when it yielded entries; otherwise the node masks are tried. Nodes
    // count from 0, so highest >= 1 asks for at least two.
    if (entries.count > 0) return;
    clear();
    int highest = 0;
    uint64_t processMask = 0;
    if (functions.numaNodes && platform::numaHighestNodeNumber(&highest) && highest >= 1 &&
        platform::processAffinityMask(&processMask)) {
        std::vector<std::optional<uint64_t>> masks;
        for (int node = 0; node <= highest; ++node) {
            uint64_t mask = 0;
            if (platform::numaNodeProcessorMask(node, &mask))
                masks.emplace_back(mask);
            else
                masks.emplace_back(std::nullopt);
        }
        fromNumaNodes(masks, processMask);
    }
}

const TopologyEntry* PlacementCursor::next(const ProcessorTopology& topology) {
    // Null tells runJob to leave the thread's affinity alone, as there is nothing to spread over.
    // With totals 8 and 12, calls 1 to 8 give the first entry, 9 to 12 the second, and call 13
    // starts over.
    if (topology.nonEmptyCount <= 1 || topology.entries.count == 0 || topology.totalProcessors <= 0) return nullptr;
    const auto advance = [&] {
        while (entry_ < topology.entries.count && processor_ >= topology.entries[entry_].cumulative) ++entry_;
    };
    advance();
    if (entry_ >= topology.entries.count) {
        // More processors counted than the entries hold: start again.
        processor_ = 0;
        // At least two entries have processors here, so the second advance stops at a valid one.
        entry_ = 0;
        advance();
    }
    const TopologyEntry* chosen = &topology.entries[entry_];
    if (++processor_ >= topology.totalProcessors) {
        processor_ = 0;
        entry_ = 0;
    }
    return chosen;
}

// ---------------------------------------------------------------------------
// Default thread count

int computeDefaultThreadCount() {
    // A positive number wins; zero, negative or non-numeric text is ignored. Next comes the sum
    // over the nodes of all groups, and processorCount when that is unavailable or 0.
    if (const auto wanted = platform::environment::get("TINDRA_NUM_THREADS"); wanted && std::atoi(wanted->c_str()) > 0)
        return std::atoi(wanted->c_str());
    const auto affinity = platform::environment::get("TINDRA_USE_THREAD_AFFINITY");
    if (!(affinity && std::atoi(affinity->c_str()) == 0) && platform::numaInformationAvailable()) {
        std::vector<platform::NumaNodeProcessors> nodes;
        if (platform::numaNodeGroups(&nodes)) {
            int sum = 0;
            for (const auto& node : nodes) sum += bitCount(node.mask);
            if (sum > 0) return sum;
        }
    }
    return platform::processorCount();
}

int getDefaultThreadCount() {
    // Computed on the first call and kept, so later changes to the environment have no effect.
    static const int count = computeDefaultThreadCount();
    return count;
}

// ---------------------------------------------------------------------------
// Parallel jobs

CountdownCounter* WinThreadManager::acquireCounter(int n) {
    CriticalSectionLock hold(lock);
    CountdownCounter* counter = nullptr;
    for (CountdownCounter& candidate : counters) {
        if (candidate.inUse == 0) {
            counter = &candidate;
            break;
        }
    }
    // runJob uses the pointer after the lock is released, so growing the list must not move the
    // counters already in it.
    if (!counter) counter = counters.append();
    counter->inUse = 1;
    if (counter->remaining.load() < 1) {
        if (!counter->event) counter->event = new platform::Event(true, false);
        // Holds the full number of parts before the first is queued, since a part may finish while
        // others are still being handed out.
        counter->remaining.store(n);
        counter->event->reset();
    }
    return counter;
}

// An entryCount other than -1 keeps runJob from detecting and replacing this layout; with -1 the
// next job detects one using the copied functions.
void WinThreadManager::useProcessorTopology(const ProcessorTopology& layout) {
    CriticalSectionLock hold(lock);
    topology.functions = layout.functions;
    topology.entries = layout.entries;
    topology.nonEmptyCount = layout.nonEmptyCount;
    topology.totalProcessors = layout.totalProcessors;
    topology.entryCount = layout.entryCount;
}

// Blocks until the started parts have counted down, which keeps job and the progress slots alive
// while threads hold pointers to them. A threadCount of 0 means the default.
int WinThreadManager::runJob(int threadCount, ThreadJob* job, JobProgress* progress, bool reportProgress) {
    if (threadCount == 0) threadCount = getDefaultThreadCount();
    std::atomic_ref<int> result(job->result);
    std::atomic_ref<int> jobProgress(job->progress);
    result.store(0);
    jobProgress.store(0);
    if (progress) {
        progress->print(0, 30000, "Setting up %i thread(s)\n", threadCount);
        progress->beginWork();
    }
    {
        CriticalSectionLock hold(lock);
        if (topology.entryCount == -1) topology.detect();
    }
    std::vector<int> progressSlots;
    // Sized once, before threads get pointers to its elements; growing it later would leave them
    // dangling.
    if (reportProgress && progress && threadCount > 0) progressSlots.assign(size_t(threadCount), 0);

    CountdownCounter* counter = acquireCounter(threadCount);
    PlacementCursor cursor;
    int started = 0;
    // m moves on only when a part was queued, so a retry keeps the same index and the started
    // parts are numbered from 0 without gaps.
    for (int m = 0; m < threadCount;) {
        ThreadData* record = acquireThread(progress);
        if (!record) break;
        bool queued = false;
        {
            // Under the queue lock, so a thread that was told to end
            // meanwhile never sees the fields change under it.
            CriticalSectionLock hold(record->queueLock);
            if (!record->closed) {
                record->procedure = nullptr;
                record->data = nullptr;
                record->job = job;
                record->result = &job->result;
                record->progressSlot = progressSlots.empty() ? nullptr : &progressSlots[size_t(m)];
                record->counter = counter;
                record->threadCount = threadCount;
                record->threadIndex = m;
                applyPriority(record);
                // Set before the command is posted, so the part starts on its chosen processors.
                if (const TopologyEntry* entry = cursor.next(topology))
                    platform::setThreadGroupAffinity(
                        record->thread, topology.functions.processorGroups ? entry->group : 0, entry->mask);
                queued = record->postCommand(kCommandRunJobPart);
            }
        }
        record->release();
        // A thread ended between being taken and being given its part:
        // the part goes to another.
        if (!queued) continue;
        ++started;
        ++m;
    }
    if (started < threadCount) {
        // The parts without a thread never run: the job fails, and the wait
        // counts only the threads that did start.
        int running = 0;
        // Replaces only a 0, so a result already stored by a running part is kept.
        result.compare_exchange_strong(running, -1);
        // With 8 parts wanted and 5 started, 3 are taken off. If those 5 have already finished,
        // the count reaches 0 and the loop below does not wait.
        counter->remaining.fetch_sub(threadCount - started);
    }

    while (counter->remaining.load() > 0) {
        const bool pumps = progress && progress->pumpsMessages();
        const platform::WaitResult waited = counter->event->wait(pumps ? kJobPumpSliceMs : kJobWaitMs);
        if (waited == platform::WaitResult::Signalled) {
            // A set meant for an earlier job on this counter may come late:
            // only the count tells that every part has finished.
            if (counter->remaining.load() <= 0) break;
            // If the last part finishes between the check and this reset, its signal is lost, but
            // the loop condition reads the count again before another wait.
            counter->event->reset();
            continue;
        }
        if (progress) {
            if (progress->pumpsMessages()) progress->pumpMessages();
            if (!progressSlots.empty()) {
                // The total is rebuilt each time from the job's own progress and the slots: 100
                // with slots 20 and 30 reports 150.
                int sum = jobProgress.load();
                for (int& slot : progressSlots) sum += std::atomic_ref<int>(slot).load();
                progress->updateProgress(sum);
            }
            // An abort only stores the result. The loop goes on waiting, because the parts still
            // use the job and its slots.
            if (const int abort = progress->checkAbort()) result.store(abort);
        }
    }
    {
        // Given back only once the count is down, under the lock acquireCounter searches with, so
        // another job cannot take it early.
        CriticalSectionLock hold(lock);
        counter->inUse = 0;
    }
    if (progress) {
        progress->endWork();
        progress->print(0, 30000, "Threads completed\n");
        if (progress->pumpsMessages()) progress->pumpMessages();
    }
    return result.load();
}

}  // namespace TUtils
