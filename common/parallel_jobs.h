// What the thread manager needs to split one job over several pool threads:
// the machine's processor layout (NUMA nodes and processor groups), the
// placement of each job thread on one part of it, the countdown counters on
// which a caller waits for the job's threads, and the default thread count.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/containers.h"
#include "platform/threads.h"

namespace TUtils {

// Which processor information is there to be used. Both come from the
// machine's NUMA layout; the environment can switch them off (see
// processorFunctionsFor).
struct ProcessorFunctions {
    bool numaNodes = false;        // node count and per-node processor masks
    bool processorGroups = false;  // per-node masks by processor group, and binding within a group
};

// The rules of the environment variables: TINDRA_USE_THREAD_AFFINITY set
// and reading as 0 with atoi (any text that is no number included) switches
// both off; otherwise TINDRA_USE_CPU_GROUPS set, reading as an integer with
// "%i" and being 0 switches the groups off (text that is no number leaves
// them on). `available` tells whether the machine offers the information.
// A null value stands for a variable that is not set.
ProcessorFunctions processorFunctionsFor(const char* useAffinity, const char* useGroups, bool available);
// The same with the process environment and the machine.
ProcessorFunctions processorFunctionsFromEnvironment();

struct TopologyEntry {
    uint16_t group = 0;
    uint64_t mask = 0;    // the entry's processors within its group
    int cumulative = 0;   // processors in this entry and all entries before it
};

struct ProcessorTopology {
    ProcessorFunctions functions;
    Table<TopologyEntry> entries{100};
    int nonEmptyCount = 0;    // entries whose mask is not 0
    int totalProcessors = 0;
    int entryCount = -1;      // -1 until detected

    // Detects the layout of this machine with the functions allowed.
    void detect();

    // Fills the table from per-node masks by processor group, one entry per
    // record in record order.
    void fromGroups(const std::vector<platform::NumaNodeProcessors>& nodes);
    // Fills the table from the masks of NUMA nodes 0..n-1 ANDed with the
    // process's mask (group 0); a node whose mask could not be read
    // (nullopt) empties the table and switches placement off.
    void fromNumaNodes(const std::vector<std::optional<uint64_t>>& nodeMasks, uint64_t processMask);

    void clear();
};

// Walks the topology for the threads of one job: threads fill the entries
// in order, as many per entry as it has processors, and start again at the
// first entry when there are more threads than processors.
class PlacementCursor {
public:
    // The entry the next thread is bound to; null when there is no placement
    // (fewer than two non-empty entries).
    const TopologyEntry* next(const ProcessorTopology& topology);

private:
    int processor_ = 0;
    int entry_ = 0;
};

// The counter on which runJob waits: each job thread counts it down once,
// and the one that brings it to 0 sets the event.
struct CountdownCounter {
    CountdownCounter() = default;
    CountdownCounter(const CountdownCounter&) = delete;
    CountdownCounter& operator=(const CountdownCounter&) = delete;
    ~CountdownCounter() { delete event; }

    std::atomic<int> remaining{0};
    platform::Event* event = nullptr;  // manual-reset, made on first use
    int inUse = 0;
};

// The default number of job threads, computed once per process: a positive
// TINDRA_NUM_THREADS; else, unless thread affinity is switched off, the
// processors of every NUMA node; else the processors online.
int getDefaultThreadCount();
// The same computation, made anew at each call.
int computeDefaultThreadCount();

}  // namespace TUtils
