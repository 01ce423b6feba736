// The built library as the host sees it: its one export, its catalogue in
// enumeration order, the host tool's checks, and the golden dumps.
#include <dlfcn.h>
#include <elf.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame_test_support.h"

namespace {

using namespace blankmods::catalogue;
namespace hc = TUtils::HostControl;

// ---- helpers --------------------------------------------------------------

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are, which both the ELF parsing and the byte-for-byte
    // comparison need. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct RunResult {
    // Stays -1 when the command could not be started, and is set to -1 when it did not exit
    // normally, so it cannot be mistaken for an exit code.
    int status = -1;
    std::string out;
};

// Runs a command through the shell and collects its standard output; error output is not captured
// unless the command redirects it. The output is read to its end before pclose waits, so a tool
// that prints more than the pipe holds does not block forever.
RunResult run(const std::string& command) {
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The names of the symbols a shared object defines for others.
std::vector<std::string> exportedSymbols(const std::string& path) {
    const std::string image = readFile(path);
    std::vector<std::string> names;
    // Too short for an ELF header. The result is an empty list, which fails the comparison with
    // the expected export.
    if (image.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + eh->e_shoff);
    for (int s = 0; s < eh->e_shnum; ++s) {
        if (sections[s].sh_type != SHT_DYNSYM) continue;
        // In a dynamic symbol section sh_link is the index of the section with its strings;
        // st_name below is an offset into that.
        const char* strings = image.data() + sections[sections[s].sh_link].sh_offset;
        const auto* syms = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[s].sh_offset);
        const std::size_t count = sections[s].sh_size / sizeof(Elf64_Sym);
        for (std::size_t k = 0; k < count; ++k) {
            const int binding = ELF64_ST_BIND(syms[k].st_info);
            // Undefined entries are imports, not exports. Weak symbols count along with global
            // ones because other objects can bind to them too; local ones are left out.
            if (syms[k].st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
            names.emplace_back(strings + syms[k].st_name);
        }
    }
    return names;
}

// The catalogue rows packed and registered in-process (no load-time
// initialiser here), with each type's dump lines under its own position.
class InProcessCatalogue {
public:
    // The members are set up in the order they are declared: the packed rows, then the slots, then
    // the library that is given a pointer to the slots. The 501 passed to the library must match
    // the number of slots.
    InProcessCatalogue() : packed_(rows(), rowRangeCount()), slots_(501), library_(slots_.data(), 501) {
        library_.load(packed_.view());
        TUtils::TindraPluginHost host;
        for (std::int32_t k = 0; k < library_.builtCount(); ++k) {
            blankmods::TypeDesc* desc = library_.built(k);
            desc->registerPlugin(&host);
            long records = 0;
            // Keyed by position, while names keeps the order of registration, so one object serves
            // both the dump comparisons and the enumeration test.
            byPosition[desc->row().position] =
                TUtils::Dump::typeLines(desc->row().position, desc, host.parametersOf(desc), &records);
            totalRecords += records;
            names.emplace_back(desc->getName());
        }
    }
    std::map<int, std::string> byPosition;
    std::vector<std::string> names;  // registration order
    long totalRecords = 0;

private:
    // This and the next function split one call into its pointer and its count, so each can be an
    // argument in the initialiser list. They are static because they run before the members exist.
    static const Range* rows() {
        std::int32_t count = 0;
        return ranges(&count);
    }
    static std::int32_t rowRangeCount() {
        std::int32_t count = 0;
        ranges(&count);
        return count;
    }

    // The order of these three is needed: members are destroyed in reverse, so the library goes
    // first, while its slots and the packed rows are still there.
    blankmods::packer::PackedCatalogue packed_;
    std::vector<blankmods::DescSlot> slots_;
    blankmods::Library library_;
};

// ---- dump formatting ------------------------------------------------------

TEST(DumpFormat, TextsAreQuotedWithEscapes) {
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {nullptr, "null"},
        {"", "\"\""},
        {"plain ~ text", "\"plain ~ text\""},
        {"a\\b\"c", "\"a\\\\b\\\"c\""},
        {"\n\t\r", "\"\\n\\t\\r\""},
        {"\x01\x1f\x7f\xff", "\"\\x01\\x1f\\x7f\\xff\""},
    };
    // The last case holds the byte 0xff, which is negative where plain char is signed; it must
    // still come out as two digits, \xff.
    for (const Case& c : cases) EXPECT_EQ(TUtils::Dump::quote(c.text), c.want) << (c.text ? c.text : "null");
}

TEST(DumpFormat, NumbersKeepEveryBit) {
    // Nine significant digits are enough to read any float back unchanged, and seventeen any
    // double. The cases include the sign of negative zero and the smallest positive float, which
    // 1e-45f rounds to.
    EXPECT_EQ(TUtils::Dump::formatFloat(0.785398f), "0.785398006");
    EXPECT_EQ(TUtils::Dump::formatFloat(-0.0f), "-0");
    EXPECT_EQ(TUtils::Dump::formatFloat(1e-45f), "1.40129846e-45");
    EXPECT_EQ(TUtils::Dump::formatDouble(1.0 / 3), "0.33333333333333331");
    EXPECT_EQ(TUtils::Dump::headerLine(), "# blankmods catalogue dump 1\n");
    EXPECT_EQ(TUtils::Dump::endLine(501, 8468), "E\t501\t8468\n");
}

// ---- golden dumps ---------------------------------------------------------

// Each golden file holds the T and R lines of some positions; the library's
// lines for exactly those positions must equal it byte for byte.
TEST(Golden, CatalogueMatchesEveryGoldenDump) {
    const std::filesystem::path dir = BLANKMODS_GOLDEN_DIR;
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".dump") files.push_back(e.path());
    if (files.empty()) GTEST_SKIP() << "no golden dumps";
    // Directory iteration has no fixed order; sorting makes failures appear in the same order on
    // each run.
    std::sort(files.begin(), files.end());

    InProcessCatalogue catalogue;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string golden = readFile(file);
        ASSERT_FALSE(golden.empty());
        // The library's lines are joined with their line ends, so a golden file without the final
        // one could never be equal.
        ASSERT_EQ(golden.back(), '\n');
        std::set<int> positions;
        for (const std::string& line : splitLines(golden)) {
            ASSERT_TRUE(line.rfind("T\t", 0) == 0 || line.rfind("R\t", 0) == 0) << line;
            // Skips the letter and the tab, and stoi stops at the next tab: "R\t12\t..." gives 12.
            // The set folds the many lines of one type into one position.
            positions.insert(std::stoi(line.substr(2)));
        }
        std::string mine;
        for (int p : positions) {
            auto it = catalogue.byPosition.find(p);
            // A position the library lacks adds no text, so the gap shows up as a difference below
            // and not as a crash.
            if (it != catalogue.byPosition.end()) mine += it->second;
        }
        if (mine == golden) continue;
        const auto want = splitLines(golden), got = splitLines(mine);
        // Finds the first differing line for the message. If one side is just the start of the
        // other, the walk ends at the shorter one's length, and that side is reported as "(end)".
        std::size_t k = 0;
        while (k < want.size() && k < got.size() && want[k] == got[k]) ++k;
        // ADD_FAILURE records the failure without leaving the test, so the remaining golden files
        // are still compared.
        ADD_FAILURE() << "first difference at line " << k + 1 << "\n  golden:  "
                      << (k < want.size() ? want[k] : "(end)") << "\n  library: " << (k < got.size() ? got[k] : "(end)");
    }
}

// ---- the built library ----------------------------------------------------

TEST(BuiltLibrary, ExportsOnlyGetLibDesc) {
    // Comparing the whole list fails on an extra export just as on a missing one.
    EXPECT_EQ(exportedSymbols(BLANKMODS_LIBRARY), std::vector<std::string>{"getLibDesc"});
}

struct Collect final : PluginDescEnumerator {
    std::vector<std::string> names;
    int onPluginDesc(PluginDesc* desc) override {
        names.emplace_back(desc->getName());
        // A nonzero result asks for the next description; the enumerator in the following test
        // returns 0 and is called once.
        return 1;
    }
};

TEST(BuiltLibrary, LoadsEnumeratesNewestFirstAndUnloadsEverything) {
    InProcessCatalogue catalogue;
    // Taken after the in-process catalogue is built, so blocks held by that copy are part of the
    // baseline and do not disturb the counts below.
    const long before = hc::liveBlocks();
    // RTLD_NOW resolves function symbols at load, so a missing one fails here with a message and
    // not in the middle of the test. RTLD_LOCAL keeps the library's symbols from being used to
    // resolve those of libraries loaded later.
    void* handle = dlopen(BLANKMODS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto get = reinterpret_cast<PluginLibDesc* (*)()>(dlsym(handle, "getLibDesc"));
    ASSERT_NE(get, nullptr);
    PluginLibDesc* lib = get();
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(get(), lib);
    Collect all;
    // A null enumerator just counts; the count must be the same as with a real one.
    EXPECT_EQ(lib->enumPluginDescs(nullptr), static_cast<int>(catalogue.names.size()));
    EXPECT_EQ(lib->enumPluginDescs(&all), static_cast<int>(catalogue.names.size()));
    std::vector<std::string> newestFirst(catalogue.names.rbegin(), catalogue.names.rend());
    EXPECT_EQ(all.names, newestFirst);
    EXPECT_EQ(hc::liveBlocks(), before + static_cast<long>(catalogue.names.size()));  // one node each
    ASSERT_EQ(dlclose(handle), 0);
    // From here on lib points to nothing usable. The collected names remain valid because Collect
    // copied them into strings.
    EXPECT_EQ(hc::liveBlocks(), before);
}

// Loading and enumerating asks the host for no description; the first
// registration of a type builds that type's alone, and the unload destroys it.
TEST(BuiltLibrary, BuildsADescriptionOnlyWhenTheHostAsksForIt) {
    hc::reset();
    const long descriptions = hc::liveListDescs();
    void* handle = dlopen(BLANKMODS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto get = reinterpret_cast<PluginLibDesc* (*)()>(dlsym(handle, "getLibDesc"));
    ASSERT_NE(get, nullptr);
    struct First final : PluginDescEnumerator {
        PluginDesc* desc = nullptr;
        int onPluginDesc(PluginDesc* d) override {
            desc = d;
            return 0;
        }
    } first;
    // The count is of descriptions handed out, not of those in the library: the enumerator stopped
    // after one.
    ASSERT_EQ(get()->enumPluginDescs(&first), 1);
    EXPECT_EQ(hc::liveListDescs(), descriptions);
    EXPECT_EQ(hc::addCalls(), 0);
    EXPECT_EQ(static_cast<TUtils::TindraPluginDesc*>(first.desc)->paramListDesc, nullptr);

    {
        // The inner scope ends the host's life before dlclose, while the description registered
        // with it is still loaded.
        TUtils::TindraPluginHost host;
        first.desc->registerPlugin(&host);
        ASSERT_NE(host.parametersOf(first.desc), nullptr);
        // Exactly one more, although the library holds many types: registering one must not build
        // the others. The next check ties the add calls to that type's own list.
        EXPECT_EQ(hc::liveListDescs(), descriptions + 1);
        EXPECT_EQ(hc::addCalls(), host.parametersOf(first.desc)->callCount());
        first.desc->unregisterPlugin(&host);
    }
    ASSERT_EQ(dlclose(handle), 0);
    EXPECT_EQ(hc::liveListDescs(), descriptions);
}

TEST(HostTool, ChecksEveryTypeAndFindsNothingLeft) {
    // The single quotes keep a path with spaces as one shell argument. The output goes into each
    // failure message, since the exit status alone does not tell which check failed.
    const RunResult r = run(std::string("'") + TINDRA_HOST_TOOL + "' '" + BLANKMODS_LIBRARY + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("interface checks: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", mismatches: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("live blocks after unload: 0\n"), std::string::npos) << r.out;
}

TEST(HostTool, DumpOfTheLoadedLibraryEqualsTheCatalogue) {
    InProcessCatalogue catalogue;
    // The tool numbers types by enumeration (the last enumerated is 1), which
    // is their own position only while no range is missing.
    int expected = 1;
    for (const auto& [position, lines] : catalogue.byPosition)
        if (position != expected++) GTEST_SKIP() << "catalogue has missing positions";

    std::string want = TUtils::Dump::headerLine();
    for (const auto& [position, lines] : catalogue.byPosition) want += lines;
    want += TUtils::Dump::endLine(static_cast<long>(catalogue.byPosition.size()), catalogue.totalRecords);

    const RunResult r = run(std::string("'") + TINDRA_HOST_TOOL + "' --dump '" + BLANKMODS_LIBRARY + "'");
    ASSERT_EQ(r.status, 0);
    // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print both dumps in
    // full. The sizes give a first hint of what differs.
    EXPECT_TRUE(r.out == want) << "dump differs from the in-process catalogue (" << r.out.size() << " vs "
                               << want.size() << " bytes)";
}

TEST(HostTool, RefusesBadArguments) {
    const std::string tool = std::string("'") + TINDRA_HOST_TOOL + "'";
    // Three refusals share exit code 2: no argument, --dump without a library, and a path that
    // does not exist. Error output is discarded to keep the test log readable.
    EXPECT_EQ(run(tool + " 2>/dev/null").status, 2);
    EXPECT_EQ(run(tool + " --dump 2>/dev/null").status, 2);
    EXPECT_EQ(run(tool + " /nonexistent/library.so 2>/dev/null").status, 2);
}

}  // namespace
