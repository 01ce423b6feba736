// What reaches the host for each kind of record, seen through the dump lines
// of the calls the host recorded.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "frame_test_support.h"

namespace selfref {
// Registers descriptors made from hand-written record tables with a host and compares the dump of
// the calls it recorded with the exact expected text. Each test fills a TypeEntry and hands it to
// OneType, which supplies the descriptor. Where text is compared, dumpOf registers that descriptor
// with a host of its own, formats the host's parameter list and splits the text into lines. The
// tables cover the record kinds with extreme values, a row with no records, and a block that
// contains itself.
extern const blankmods::catalogue::Block kSelfBlock;
// The records name the block and the block names the records, so one must be declared first. It
// needs extern there, because a const object cannot be declared without an initializer.
const blankmods::catalogue::Record kSelfRecords[] = {BM_INT("x", 0, -1, nullptr, nullptr), BM_BLOCK(kSelfBlock)};
const blankmods::catalogue::Block kSelfBlock = {kSelfRecords, 2};
}  // namespace selfref

namespace {

using namespace blankmods::catalogue;
using frame_test::HostTest;
using frame_test::OneType;

// A newline at the end of the text gives no extra empty string, and empty text gives an empty
// vector, so expected lists hold just the real lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Registration must come before parametersOf, since it gives the host the parameter list for this
// descriptor. The position is only printed, in the second column of the lines. The result holds
// copies, so it outlives the local host.
std::vector<std::string> dumpOf(blankmods::TypeDesc* desc, int position) {
    TUtils::TindraPluginHost host;
    desc->registerPlugin(&host);
    long records = 0;
    return lines(TUtils::Dump::typeLines(position, desc, host.parametersOf(desc), &records));
}

// Used as both the first and the last row of kEveryKind, which shows that one block can be
// expanded twice in the same type: as calls 1 and 2, then 31 and 32.
const Record kShared[] = {
    BM_BOOL("shared_a", 1, -1, "first of the block", nullptr),
    BM_OUT_TEXF("shared_b", nullptr, "startRollout=(<EndRollout>)"),
};
const Block kSharedBlock = {kShared, 2};

// Nine different values, so an element that is swapped or dropped shows in the dump.
#define M3 BM_VALUES(1, 2, 3, 4, 5, 6, 7, 8, 9)
#define T12 BM_VALUES(1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30)

// The numbers sit at the limits of their types or need rounding, and the texts cover null, empty,
// and characters the dump must escape. The order of the rows is the order of the expected calls.
const Record kEveryKind[] = {
    BM_BLOCK(kSharedBlock),
    BM_INT("i", INT_MIN, -1, "", ""),
    BM_BOOL("b", 0, 2, nullptr, "minValue(0)"),
    BM_FLOAT("f", 0.785398f, 3, "tab\there", nullptr),
    BM_FLOAT("big", 1e18f, -1, nullptr, nullptr),
    BM_DOUBLE("d", 0.1, -1, nullptr, nullptr),
    BM_COLOR("c", 0.5f, 0.25f, 1, -1, nullptr, nullptr),
    BM_ACOLOR("ac", 0, 0, 0, 1, 0, nullptr, nullptr),
    BM_VECTOR("v", -1, 0, 1e-30f, 4, nullptr, nullptr),
    BM_MATRIX("m", M3, 32, nullptr, nullptr),
    BM_TRANSFORM("t", 1, T12, -1, nullptr, nullptr),
    BM_STRING("s_null", nullptr, -1, "quote \" and \\", nullptr),
    BM_STRING("s_empty", "", 0, "line\nbreak\r", nullptr),
    BM_PLUGIN("p", IID_VOLUME, 0, nullptr, nullptr),
    BM_LIST("l", 12, 0, nullptr, nullptr),
    BM_TEX("tex", 1, 1, 1, 1, -1, nullptr, nullptr),
    BM_TEX_ND("tex_nd", -1, nullptr, nullptr),
    BM_TEXF("texf", -1e30f, -1, nullptr, nullptr),
    BM_TEXF_ND("texf_nd", -1, nullptr, nullptr),
    BM_TEXI("texi", INT_MAX, -1, nullptr, nullptr),
    BM_TEXI_ND("texi_nd", -1, nullptr, nullptr),
    BM_TEXV("texv", 1, 2, 3, -1, nullptr, nullptr),
    BM_TEXM("texm", BM_IDENTITY_M, -1, nullptr, nullptr),
    BM_TEXT("text", BM_IDENTITY_T, -1, nullptr, nullptr),
    BM_OUT_TEX("o_tex", "\x01\x7f\xc3\xa9", nullptr),
    BM_OUT_TEXF("o_texf", nullptr, nullptr),
    BM_OUT_TEXI("o_texi", nullptr, nullptr),
    BM_OUT_TEXV("o_texv", nullptr, nullptr),
    BM_OUT_TEXT("o_text", nullptr, nullptr),
    BM_BLOCK(kSharedBlock),
};

TEST_F(HostTest, EveryKindOfRecordReachesTheHostAsWritten) {
    // The count is of table rows, 30 here. The host sees 32 calls, because each of the two block
    // rows stands for two records: 28 + 2 * 2. The largest 64-bit class ID shows that it is
    // printed unsigned.
    const TypeEntry entry = {42, "Every\"Kind", 0xFFFFFFFFFFFFFFFFull, InterfaceSet::BitmapBuffer, kEveryKind,
                             static_cast<std::int32_t>(sizeof kEveryKind / sizeof kEveryKind[0])};
    OneType type(entry);
    // Tabs separate the columns, and calls are numbered from 1. A dash means the call has no such
    // argument, while null means a null pointer was passed, so tex_nd has a dash for its default
    // but s_null has null. Floats show up to nine significant digits and doubles up to 17, which
    // is why 1e18f reads 9.99999984e+17 and 0.1 reads 0.10000000000000001.
    const std::vector<std::string> want = {
        "T\t42\t\"Every\\\"Kind\"\t18446744073709551615\t2004287487,2004353027,6299320323\t32",
        "R\t42\t1\taddParamBool\t\"shared_a\"\t-\t1\t-1\t\"first of the block\"\tnull",
        "R\t42\t2\taddOutputParamTextureFloat\t\"shared_b\"\t-\t-\t-\tnull\t\"startRollout=(<EndRollout>)\"",
        "R\t42\t3\taddParamInt\t\"i\"\t-\t-2147483648\t-1\t\"\"\t\"\"",
        "R\t42\t4\taddParamBool\t\"b\"\t-\t0\t2\tnull\t\"minValue(0)\"",
        "R\t42\t5\taddParamFloat\t\"f\"\t-\t0.785398006\t3\t\"tab\\there\"\tnull",
        "R\t42\t6\taddParamFloat\t\"big\"\t-\t9.99999984e+17\t-1\tnull\tnull",
        "R\t42\t7\taddParamDouble\t\"d\"\t-\t0.10000000000000001\t-1\tnull\tnull",
        "R\t42\t8\taddParamColor\t\"c\"\t-\t0.5,0.25,1\t-1\tnull\tnull",
        "R\t42\t9\taddParamAColor\t\"ac\"\t-\t0,0,0,1\t0\tnull\tnull",
        "R\t42\t10\taddParamVector\t\"v\"\t-\t-1,0,1e-30\t4\tnull\tnull",
        "R\t42\t11\taddParamMatrix\t\"m\"\t-\t1,2,3,4,5,6,7,8,9\t32\tnull\tnull",
        "R\t42\t12\taddParamTransform\t\"t\"\t1\t1,0,0,0,1,0,0,0,1,10,20,30\t-1\tnull\tnull",
        "R\t42\t13\taddParamString\t\"s_null\"\t-\tnull\t-1\t\"quote \\\" and \\\\\"\tnull",
        "R\t42\t14\taddParamString\t\"s_empty\"\t-\t\"\"\t0\t\"line\\nbreak\\r\"\tnull",
        "R\t42\t15\taddParamPlugin\t\"p\"\t-\t137523307536\t0\tnull\tnull",
        "R\t42\t16\taddParam\t\"l\"\t-\t12\t0\tnull\tnull",
        "R\t42\t17\taddParamTexture\t\"tex\"\t-\t1,1,1,1\t-1\tnull\tnull",
        "R\t42\t18\taddParamTexture\t\"tex_nd\"\t-\t-\t-1\tnull\tnull",
        "R\t42\t19\taddParamTextureFloat\t\"texf\"\t-\t-1.00000002e+30\t-1\tnull\tnull",
        "R\t42\t20\taddParamTextureFloat\t\"texf_nd\"\t-\t-\t-1\tnull\tnull",
        "R\t42\t21\taddParamTextureInt\t\"texi\"\t-\t2147483647\t-1\tnull\tnull",
        "R\t42\t22\taddParamTextureInt\t\"texi_nd\"\t-\t-\t-1\tnull\tnull",
        "R\t42\t23\taddParamTextureVector\t\"texv\"\t-\t1,2,3\t-1\tnull\tnull",
        "R\t42\t24\taddParamTextureMatrix\t\"texm\"\t-\t1,0,0,0,1,0,0,0,1\t-1\tnull\tnull",
        "R\t42\t25\taddParamTextureTransform\t\"text\"\t-\t1,0,0,0,1,0,0,0,1,0,0,0\t-1\tnull\tnull",
        "R\t42\t26\taddOutputParamTexture\t\"o_tex\"\t-\t-\t-\t\"\\x01\\x7f\\xc3\\xa9\"\tnull",
        "R\t42\t27\taddOutputParamTextureFloat\t\"o_texf\"\t-\t-\t-\tnull\tnull",
        "R\t42\t28\taddOutputParamTextureInt\t\"o_texi\"\t-\t-\t-\tnull\tnull",
        "R\t42\t29\taddOutputParamTextureVector\t\"o_texv\"\t-\t-\t-\tnull\tnull",
        "R\t42\t30\taddOutputParamTextureTransform\t\"o_text\"\t-\t-\t-\tnull\tnull",
        "R\t42\t31\taddParamBool\t\"shared_a\"\t-\t1\t-1\t\"first of the block\"\tnull",
        "R\t42\t32\taddOutputParamTextureFloat\t\"shared_b\"\t-\t-\t-\tnull\t\"startRollout=(<EndRollout>)\"",
    };
    // Whole vectors are compared, so a missing, extra or reordered call fails as well as a wrong
    // value.
    EXPECT_EQ(dumpOf(type.desc, 42), want);
}

TEST_F(HostTest, TypeWithoutRecordsHasAnEmptyCompleteDescription) {
    const TypeEntry entry = {3, "FilterNothing", 3, InterfaceSet::Generic, nullptr, 0};
    OneType type(entry);
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(type.desc->paramListDesc, nullptr);
    EXPECT_EQ(type.desc->paramListDesc->callCount(), 0);
    EXPECT_EQ(dumpOf(type.desc, 3), std::vector<std::string>{"T\t3\t\"FilterNothing\"\t3\t2004287487\t0"});
}

TEST_F(HostTest, BlockThatContainsItselfStopsExpanding) {
    // The row points at the records, not at the block, so the first pass is the outer level and
    // does not count as an expansion. Each pass adds "x" once and then meets the block again, so
    // the number of calls equals the number of passes.
    const TypeEntry entry = {4, "Loop", 4, InterfaceSet::Generic, selfref::kSelfRecords, 2};
    OneType type(entry);
    // The outer record plus four nested expansions, then the walk stops.
    EXPECT_EQ(type.desc->paramListDesc->callCount(), 5);
}

}  // namespace
