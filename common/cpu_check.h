// Processor check: the installer is built for SSE and SSE2 and refuses to
// start on a processor without them.
#pragma once

#include <cstdint>
#include <functional>

// Instruction-set extensions, one bit each, in the order of their names in
// messages.
enum CpuFeature : unsigned {
    CpuSSE = 0x1,
    CpuSSE2 = 0x2,
    CpuSSE3 = 0x4,
    CpuSSSE3 = 0x8,
    CpuSSE41 = 0x10,
    CpuSSE42 = 0x20,
    CpuPOPCNT = 0x40,
    CpuSSE4a = 0x80,
    CpuAVX = 0x100,
    CpuAVX2 = 0x200,
    CpuBMI = 0x400,
};

// The features the installer needs: SSE and SSE2.
inline constexpr unsigned kRequiredCpuFeatures = CpuSSE | CpuSSE2;

struct CpuidRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Runs cpuid for a leaf and sub-leaf. The processor's own reader is used
// unless another is given (tests describe imaginary processors this way).
using CpuidReader = std::function<CpuidRegisters(uint32_t leaf, uint32_t subleaf)>;

// The processor's cpuid (all registers zero where there is no such
// instruction).
CpuidRegisters readCpuid(uint32_t leaf, uint32_t subleaf);

// The subset of `requested` that the processor supports. Leaf 1 is always
// read; the extended leaves only when SSE4a is requested (and 0x80000001
// only when 0x80000000 reports it); leaf 7 only when AVX2 or BMI is
// requested and leaf 0 reports it.
unsigned cpuFeatureMask(unsigned requested);
unsigned cpuFeatureMask(unsigned requested, const CpuidReader& cpuid);

// 0 when every required feature is present. Otherwise -2 and, when buffer is
// not null, a message in it (at most size bytes, always terminated):
// "Incompatible CPU detected! Missing instruction sets: SSE, SSE2" style for
// a buffer of more than 69 bytes, the supported and required masks in hex
// for a smaller one.
int checkRequiredCpu(char* buffer, int size);
int checkRequiredCpu(char* buffer, int size, const CpuidReader& cpuid);
