/*
 * Finds out which instruction sets the processor has and turns a lack of required ones into a
 * message. The feature table drives both halves: presentIn tests its masks against the registers
 * of one cpuid leaf, and checkRequiredCpu takes the missing names from it. The reader is passed
 * down through the calls, so the same logic runs on real or made-up registers.
 */
#include "common/cpu_check.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

struct FeatureBit {
    unsigned bit;
    const char* name;
    uint32_t leaf;
    int reg;  // 1 ebx, 2 ecx, 3 edx
    // Every bit of the mask must be set for the feature to count; the 0x108 of BMI needs two.
    uint32_t mask;
};

const FeatureBit kFeatures[] = {
    {CpuSSE, "SSE", 1, 3, 0x2000000},
    {CpuSSE2, "SSE2", 1, 3, 0x4000000},
    {CpuSSE3, "SSE3", 1, 2, 0x1},
    {CpuSSSE3, "SSSE3", 1, 2, 0x200},
    {CpuSSE41, "SSE4.1", 1, 2, 0x80000},
    {CpuSSE42, "SSE4.2", 1, 2, 0x100000},
    {CpuPOPCNT, "POPCNT", 1, 2, 0x800000},
    {CpuSSE4a, "SSE4a", 0x80000001, 2, 0x40},
    {CpuAVX, "AVX", 1, 2, 0x10000000},
    {CpuAVX2, "AVX2", 7, 1, 0x20},
    {CpuBMI, "BMI", 7, 1, 0x108},
};

uint32_t registerOf(const CpuidRegisters& r, int reg) {
    switch (reg) {
    case 1: return r.ebx;
    case 2: return r.ecx;
    default: return r.edx;
    }
}

unsigned presentIn(const CpuidRegisters& r, uint32_t leaf, unsigned requested) {
    unsigned found = 0;
    for (const FeatureBit& f : kFeatures) {
        // Rows of other leaves are skipped, because their masks mean nothing in these registers.
        if (f.leaf != leaf || !(requested & f.bit)) continue;
        if ((registerOf(r, f.reg) & f.mask) == f.mask) found |= f.bit;
    }
    return found;
}

}  // namespace

CpuidRegisters readCpuid(uint32_t leaf, uint32_t subleaf) {
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    r.eax = a;
    r.ebx = b;
    r.ecx = c;
    r.edx = d;
#else
    (void)leaf;
    (void)subleaf;
#endif
    return r;
}

unsigned cpuFeatureMask(unsigned requested) { return cpuFeatureMask(requested, readCpuid); }

unsigned cpuFeatureMask(unsigned requested, const CpuidReader& cpuid) {
    unsigned supported = presentIn(cpuid(1, 0), 1, requested);
    if (requested & CpuSSE4a) {
        // The answer is the highest extended leaf, so anything above 0x80000000 means that
        // 0x80000001 exists.
        if (cpuid(0x80000000, 0).eax > 0x80000000u) supported |= presentIn(cpuid(0x80000001, 0), 0x80000001, requested);
    }
    if (requested & (CpuAVX2 | CpuBMI)) {
        // A processor whose highest basic leaf is below 7 answers leaf 7 with
        // the data of its highest leaf, which would read as random features.
        if (cpuid(0, 0).eax >= 7) supported |= presentIn(cpuid(7, 0), 7, requested);
    }
    return supported & requested;
}

int checkRequiredCpu(char* buffer, int size) { return checkRequiredCpu(buffer, size, readCpuid); }

int checkRequiredCpu(char* buffer, int size, const CpuidReader& cpuid) {
    const unsigned supported = cpuFeatureMask(kRequiredCpuFeatures, cpuid);
    if (supported == kRequiredCpuFeatures) return 0;
    if (!buffer || size <= 0) return -2;
    // With both names missing, the named message takes 62 characters and a terminator, so it fits
    // in 70 bytes. The message with the masks takes 68 and a terminator, which just fits in 69.
    if (size > 69) {
        char missing[256] = "";
        for (const FeatureBit& f : kFeatures) {
            if (!(kRequiredCpuFeatures & f.bit) || (supported & f.bit)) continue;
            // strncat adds its terminator beyond the given count, hence the - 1.
            if (missing[0]) std::strncat(missing, ", ", sizeof(missing) - std::strlen(missing) - 1);
            std::strncat(missing, f.name, sizeof(missing) - std::strlen(missing) - 1);
        }
        std::snprintf(buffer, size_t(size), "Incompatible CPU detected! Missing instruction sets: %s", missing);
    } else {
        std::snprintf(buffer, size_t(size), "Incompatible CPU detected! (supported: %08x, required: %08x)", supported,
                      kRequiredCpuFeatures);
    }
    return -2;
}
