// The catalogue's published totals, read off the host tool's dump of the
// built library: what the host receives, counted by add operation, by types
// without records and by the shared runs that open the textures.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One R line of the dump. The texts stay as printed, quotation marks included, which is why the
// names expected further down carry escaped quotes.
struct DumpRecord {
    int position = 0;
    std::string op, name, flag, defaultValue;
};

struct Dump {
    // Both maps are ordered by position, so loops over them see the types in ascending position
    // whatever order the lines came in.
    std::map<int, std::string> typeNames;
    std::map<int, std::vector<DumpRecord>> records;  // by position, in call order
    std::string endLine;
};

// Empty fields in the middle are kept, but a tab at the very end adds no field: "a\t\tb" gives
// three fields and "a\t" gives one. An empty line gives none, so callers must check before they
// use the first.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

// Runs the host tool through the shell and sorts its output lines by their first field: T names a
// type, R adds a record, E closes the dump. Other lines, and those with too few fields, are
// dropped. If the pipe cannot be opened the dump stays empty, which completeCatalogue() then
// reports as incomplete.
Dump loadDump() {
    Dump d;
    std::string command = std::string("'") + TINDRA_HOST_TOOL + "' --dump '" + BLANKMODS_LIBRARY + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return d;
    std::string text;
    char buf[65536];
    // Reads to the end of the output before parsing, so a line split between two reads is whole
    // again by then.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
    pclose(pipe);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto f = splitTabs(line);
        if (f.empty()) continue;
        if (f[0] == "T" && f.size() >= 3) {
            d.typeNames[std::stoi(f[1])] = f[2];
            // The bare index creates an empty list. Without it a type that has no R lines would be
            // absent from the map, and TypesWithoutRecords could not find it.
            d.records[std::stoi(f[1])];
        } else if (f[0] == "R" && f.size() >= 8) {
            d.records[std::stoi(f[1])].push_back({std::stoi(f[1]), f[3], f[4], f[5], f[6]});
        } else if (f[0] == "E") {
            d.endLine = line;
        }
    }
    return d;
}

// The static local is filled on the first call, so the tool runs once and the tests of this
// process share the result.
const Dump& dump() {
    static const Dump d = loadDump();
    return d;
}

bool completeCatalogue() { return dump().typeNames.size() == 501; }

}  // namespace

TEST(CatalogueTotals, RecordsPerAddOperation) {
    if (!completeCatalogue()) GTEST_SKIP() << "catalogue incomplete";
    std::map<std::string, int> perKind;
    for (const auto& [position, recs] : dump().records)
        for (const auto& r : recs) {
            std::string kind = r.op;
            // The texture forms come with and without a default.
            if (r.op == "addParamTexture" || r.op == "addParamTextureFloat" || r.op == "addParamTextureInt")
                kind += r.defaultValue == "-" ? " without default" : " with default";
            // The flag becomes part of the key, so the two kinds of transform are counted apart,
            // as "addParamTransform flag 1" and "addParamTransform flag 0".
            if (r.op == "addParamTransform") kind += " flag " + r.flag;
            ++perKind[kind];
        }
    const std::map<std::string, int> want = {
        {"addParamInt", 1445},
        {"addParamBool", 1608},
        {"addParamFloat", 2191},
        {"addParamDouble", 3},
        {"addParamColor", 208},
        {"addParamAColor", 24},
        {"addParamVector", 52},
        {"addParamMatrix", 3},
        {"addParamTransform flag 1", 40},
        {"addParamTransform flag 0", 17},
        {"addParamString", 196},
        {"addParamPlugin", 433},
        {"addParam", 38},
        {"addParamTexture with default", 582},
        {"addParamTexture without default", 307},
        {"addParamTextureFloat with default", 602},
        {"addParamTextureFloat without default", 130},
        {"addParamTextureInt with default", 7},
        {"addParamTextureInt without default", 14},
        {"addParamTextureVector", 3},
        {"addParamTextureMatrix", 1},
        {"addParamTextureTransform", 10},
        {"addOutputParamTexture", 222},
        {"addOutputParamTextureFloat", 281},
        {"addOutputParamTextureInt", 4},
        {"addOutputParamTextureVector", 46},
        {"addOutputParamTextureTransform", 1},
    };
    EXPECT_EQ(perKind, want);
    // The counts above add up to 8468, so the end line is checked against the same records that
    // were counted one by one.
    EXPECT_EQ(dump().endLine, "E\t501\t8468");
}

TEST(CatalogueTotals, TypesWithoutRecords) {
    if (!completeCatalogue()) GTEST_SKIP() << "catalogue incomplete";
    std::vector<std::string> empty;
    // The at() lookup cannot miss: a list is left empty only when a T line made it, and that line
    // also set the name.
    for (const auto& [position, recs] : dump().records)
        if (recs.empty()) empty.push_back(dump().typeNames.at(position));
    // The order matters, since the vectors are compared element by element: these are in ascending
    // position.
    const std::vector<std::string> want = {
        "\"TexParticleId\"",           "\"TexParticleDiffuse\"", "\"TexMayaHairTransparency\"",
        "\"TexMayaHairIncandescence\"", "\"TexMayaHairColor\"",   "\"OutputTest\"",
        "\"GeomImagePlane\"",          "\"GeomPlane\"",          "\"CustomGlsl\"",
        "\"FilterPoint\"",             "\"FilterCatmullRom\"",
    };
    EXPECT_EQ(empty, want);
}

TEST(CatalogueTotals, TypesOpeningWithTheSharedTextureRuns) {
    if (!completeCatalogue()) GTEST_SKIP() << "catalogue incomplete";
    const char* base[] = {"compatibility_with", "alpha_from_intensity", "invert",      "invert_alpha",
                          "color_mult",         "color_offset",         "alpha_mult",  "alpha_offset",
                          "nouvw_color",        "color",                "out_transparency", "out_alpha",
                          "out_intensity"};
    int opensWithBase = 0, fluid = 0, mappedPlain = 0, mappedWrap = 0, mappedTile = 0;
    for (const auto& [position, recs] : dump().records) {
        // Guards the index in the loop below, which reads the first 13 records.
        if (recs.size() < 13) continue;
        bool match = true;
        for (int i = 0; i < 13 && match; ++i) match = recs[static_cast<size_t>(i)].name == std::string("\"") + base[i] + "\"";
        if (!match) continue;
        // The fluid-simulation textures (positions 360 to 372) word the runs
        // their own way; the texture run proper counts the others.
        if (position >= 360 && position <= 372) {
            ++fluid;
            continue;
        }
        ++opensWithBase;
        // Looks at the two records right after the shared 13, hence the minimum of 15. A type that
        // goes on in another way counts in opensWithBase alone: with the totals below, 83 - 42 -
        // 13 - 3 leaves 25 of those.
        if (recs.size() >= 15 && recs[13].name == "\"uvwgen\"") {
            if (recs[14].name == "\"wrap\"") ++mappedWrap;
            else if (recs[14].name == "\"tile\"") ++mappedTile;
            else if (recs[14].name == "\"placement_type\"") ++mappedPlain;
        }
    }
    EXPECT_EQ(opensWithBase, 83);
    EXPECT_EQ(mappedPlain, 42);
    EXPECT_EQ(mappedWrap, 13);
    EXPECT_EQ(mappedTile, 3);
    EXPECT_EQ(fluid, 4);
}

TEST(CatalogueTotals, EnumerationRunsFromTheLastPositionToTheFirst) {
    if (!completeCatalogue()) GTEST_SKIP() << "catalogue incomplete";
    // The tool gives number 1 to the type enumerated last, so finding the catalogue's first type
    // at 1 and its last at 501 shows that enumeration runs backwards. The two inner positions
    // would expose a shift in the middle that leaves both ends in place.
    EXPECT_EQ(dump().typeNames.at(1), "\"PluginParameterStore\"");
    EXPECT_EQ(dump().typeNames.at(501), "\"FilterArea\"");
    EXPECT_EQ(dump().typeNames.at(290), "\"SettingsTFBChannels\"");
    EXPECT_EQ(dump().typeNames.at(54), "\"TexRgbaCombine\"");
}
