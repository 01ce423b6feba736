/*
 * Runs cpuFeatureMask and checkRequiredCpu on an imaginary processor, so the outcome does not
 * depend on the machine. A test fills a table of CPUID answers, hands its reader to the function
 * under test and compares the returned mask, or the result code and message buffer. The reader
 * also records the leaves asked for, which lets a test prove that a leaf was left alone. The last
 * test passes no reader and asks the real processor.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <ostream>
#include <string>

#include "common/cpu_check.h"

namespace {

// An imaginary processor: the registers it answers for each leaf (zeros for
// leaves it does not list), and a record of the leaves read.
struct FakeCpu {
    std::map<uint32_t, CpuidRegisters> leaves;
    std::set<uint32_t> read;

    // The reader keeps a pointer to this object, so the FakeCpu must outlive it. The second
    // argument, the sub-leaf, is ignored.
    CpuidReader reader() {
        return [this](uint32_t leaf, uint32_t) {
            read.insert(leaf);
            auto it = leaves.find(leaf);
            return it == leaves.end() ? CpuidRegisters{} : it->second;
        };
    }
};

constexpr uint32_t kSse = 1u << 25, kSse2 = 1u << 26;

FakeCpu cpuWithEdx(uint32_t edx) {
    FakeCpu cpu;
    // Leaf 0 gives the highest basic leaf in its first register, here 7.
    cpu.leaves[0] = {7, 0, 0, 0};
    cpu.leaves[1] = {0, 0, 0, edx};
    return cpu;
}

TEST(CpuCheck, FeaturesAreReadFromTheirLeafAndRegister) {
    FakeCpu cpu;
    cpu.leaves[0] = {7, 0, 0, 0};
    cpu.leaves[1] = {0, 0, 0x1 | 0x200 | 0x80000 | 0x100000 | 0x800000 | 0x10000000, kSse | kSse2};
    cpu.leaves[0x80000000] = {0x80000001, 0, 0, 0};
    cpu.leaves[0x80000001] = {0, 0, 0x40, 0};
    cpu.leaves[7] = {0, 0x20 | 0x108, 0, 0};
    // The eleven bits of 0x7FF come from six bits in the third register of leaf 1, two in its
    // fourth, one in leaf 0x80000001, and two features in leaf 7, where the pair 0x108 counts as
    // one.
    EXPECT_EQ(cpuFeatureMask(0x7FF, cpu.reader()), 0x7FFu);
    // Each feature alone.
    for (unsigned bit = 1; bit <= 0x400; bit <<= 1) EXPECT_EQ(cpuFeatureMask(bit, cpu.reader()), bit) << bit;
}

TEST(CpuCheck, BmiNeedsBothOfItsBits) {
    for (uint32_t ebx : {0x8u, 0x100u}) {
        FakeCpu cpu;
        cpu.leaves[0] = {7, 0, 0, 0};
        cpu.leaves[7] = {0, ebx, 0, 0};
        EXPECT_EQ(cpuFeatureMask(CpuBMI, cpu.reader()), 0u) << ebx;
    }
    FakeCpu both;
    both.leaves[0] = {0xD, 0, 0, 0};
    both.leaves[7] = {0, 0x108, 0, 0};
    EXPECT_EQ(cpuFeatureMask(CpuBMI, both.reader()), unsigned(CpuBMI));
}

TEST(CpuCheck, LeavesAreReadOnlyWhenRequestedAndReported) {
    FakeCpu cpu;
    cpu.leaves[0] = {5, 0, 0, 0};  // no leaf 7
    cpu.leaves[7] = {0, 0xFFFFFFFF, 0, 0};
    cpu.leaves[0x80000000] = {0x80000000, 0, 0, 0};  // no 0x80000001
    cpu.leaves[0x80000001] = {0, 0, 0x40, 0};

    // Both features come from leaf 1, which this processor does not list, so they read as missing.
    // Leaf 0 is not needed for them.
    EXPECT_EQ(cpuFeatureMask(CpuSSE | CpuAVX, cpu.reader()), 0u);
    EXPECT_EQ(cpu.read, (std::set<uint32_t>{1}));

    // Leaf 7 would answer with every bit set, so reading it despite the limit of 5 would show in
    // the mask.
    EXPECT_EQ(cpuFeatureMask(CpuAVX2 | CpuBMI | CpuSSE4a, cpu.reader()), 0u);
    EXPECT_EQ(cpu.read.count(7), 0u);
    EXPECT_EQ(cpu.read.count(0x80000001), 0u);
}

struct CheckCase {
    const char* name;
    uint32_t edx;
    int size;
    const char* message;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class RequiredCpu : public ::testing::TestWithParam<CheckCase> {};

TEST_P(RequiredCpu, ReportsWhatIsMissing) {
    const CheckCase& c = GetParam();
    FakeCpu cpu = cpuWithEdx(c.edx);
    // Larger than the largest size used, 1024, so that buffer[c.size] still lies inside the array.
    char buffer[1100];
    std::memset(buffer, 'x', sizeof buffer);
    const int result = checkRequiredCpu(buffer, c.size, cpu.reader());
    if (!c.message) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(buffer[0], 'x');  // nothing written
        return;
    }
    EXPECT_EQ(result, -2);
    EXPECT_STREQ(buffer, c.message);
    EXPECT_EQ(buffer[c.size], 'x');  // nothing past the given size
}

// The short form has 68 characters, so 69 bytes hold it whole with its terminator. In 60 bytes 59
// characters remain, which ends the text just after "required: ". The long form naming both sets
// has 62 characters and fits in 70 bytes.
INSTANTIATE_TEST_SUITE_P(
    Processors, RequiredCpu,
    ::testing::Values(
        CheckCase{"both", kSse | kSse2, 1024, nullptr},
        CheckCase{"bothAndMore", 0xFFFFFFFF, 1024, nullptr},
        CheckCase{"noSse2", kSse, 1024, "Incompatible CPU detected! Missing instruction sets: SSE2"},
        CheckCase{"noSse", kSse2, 1024, "Incompatible CPU detected! Missing instruction sets: SSE"},
        CheckCase{"neither", 0, 1024, "Incompatible CPU detected! Missing instruction sets: SSE, SSE2"},
        CheckCase{"smallestLongForm", kSse, 70, "Incompatible CPU detected! Missing instruction sets: SSE2"},
        // 69 bytes or fewer: the short form, cut to the buffer and terminated.
        CheckCase{"shortForm", kSse, 69, "Incompatible CPU detected! (supported: 00000001, required: 00000003)"},
        CheckCase{"cutShortForm", kSse, 60, "Incompatible CPU detected! (supported: 00000001, required: "},
        CheckCase{"smallestLongFormBoth", 0, 70, "Incompatible CPU detected! Missing instruction sets: SSE, SSE2"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(CpuCheck, NoBufferStillGivesTheResult) {
    FakeCpu cpu = cpuWithEdx(0);
    EXPECT_EQ(checkRequiredCpu(nullptr, 1024, cpu.reader()), -2);
}

TEST(CpuCheck, ThisMachinePasses) {
    // The tests run on x86-64, which always has SSE and SSE2.
#if defined(__x86_64__)
    char buffer[1024] = "";
    EXPECT_EQ(checkRequiredCpu(buffer, sizeof buffer), 0) << buffer;
    EXPECT_EQ(cpuFeatureMask(kRequiredCpuFeatures), kRequiredCpuFeatures);
#else
    GTEST_SKIP() << "not an x86-64 processor";
#endif
}

}  // namespace
