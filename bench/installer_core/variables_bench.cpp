// Variables throughput, per operation: expanding a 4 KB text that holds 100
// references, evaluating conditions, setting a variable among 40,000 (with
// none or 10 recalculated variables to update), and a wildcard registry read
// over 1,000 sub-keys (in a fresh temporary state directory).
//   bench_variables [rounds]   (default 2000 expansions)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/core/registry_value_source.h"
#include "installer/core/variable_manager.h"
#include "platform/environment.h"
#include "platform/registry.h"

using Clock = std::chrono::steady_clock;

namespace {

double microseconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// "V17" for ("V", 17).
std::string numbered(const char* prefix, int i) {
    std::string name = prefix;
    name += std::to_string(i);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    char tmpl[] = "/tmp/norda-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    // Has to precede the first use of the registry, so that the keys created below land in the
    // temporary folder.
    if (platform::environment::set("NORDA_INSTALLER_PLATFORM_DIR", dir.c_str()).failed()) return 1;

    VariableManager manager;
    ErrorChain err;
    manager.init(err, "HostInstallation", nullptr, nullptr);
    // Var0 to Var99 hold value-0 to value-99; the text and the conditions below both refer to
    // them.
    for (int i = 0; i < 100; ++i)
        manager.setValue(("Var" + std::to_string(i)).c_str(), ("value-" + std::to_string(i)).c_str());

    // 100 references spread over about 4 KB of text.
    std::string text;
    for (int i = 0; i < 100; ++i) text += std::string(30, 'x') + "[Var" + std::to_string(i) + "]";
    // The loop above gives 3,000 filler characters and 690 of references (10 of six characters, 90
    // of seven); 405 more bring the text to 4,095, or 4,096 with its terminating NUL.
    text.resize(4096 - 1, 'y');
    // With each reference replaced by its value the text grows from 4,095 to 4,195 characters, so
    // twice the input size leaves ample room.
    std::vector<char> buffer(8192);
    auto t0 = Clock::now();
    size_t sink = 0;
    // The results are summed and printed below, which keeps the calls from being optimised away
    // and shows the size of one expansion.
    for (int r = 0; r < rounds; ++r) sink += size_t(manager.expand(text.c_str(), buffer.data(), int(buffer.size()), false));
    auto t1 = Clock::now();
    std::printf("expand: 4 KB text, 100 references: %.2f us/op (%d ops, %zu bytes)\n", microseconds(t0, t1) / rounds,
                rounds, sink / size_t(rounds));

    const char* conditions[] = {
        "'[Var1]' == 'value-1' , '[Var2]' != '' ; [?Var3] == 1",
        "0x10 == 16 , (010 == 8 ; 'a' =~ 'A')",
        "'[Var50]' < '[Var51]'",
        "[?Missing] == 0",
    };
    const int evaluations = 10000;
    int held = 0;
    t0 = Clock::now();
    // The four conditions take turns, 2,500 evaluations each, so the time printed is a mean over
    // all of them. The held count shows how many came out true: 10,000 when all four do.
    for (int i = 0; i < evaluations; ++i) held += manager.evaluateCondition(conditions[i % 4]);
    t1 = Clock::now();
    std::printf("evaluateCondition: %.2f us/op (%d conditions, %d held)\n", microseconds(t0, t1) / evaluations,
                evaluations, held);

    // Every set updates the recalculated variables: its cost should follow
    // them, not the number of variables the table holds.
    VariableManager large;
    // A manager of its own, so the 100 variables above do not add to the 40,000 counted here.
    large.init(err, "Large", nullptr, nullptr);
    const int declared = 40000;
    for (int i = 0; i < declared; ++i) large.setValue(numbered("V", i).c_str(), "default");
    // Both passes share one table, so the pass with none must come first: the variables the second
    // pass adds are not taken out again.
    for (int recalculated : {0, 10}) {
        for (int i = 0; i < recalculated; ++i) {
            // Gives R0 the expression "$V0+", R1 "$V1+" and so on up to R9, so each recalculated
            // variable refers to a different one of the first ten.
            const std::string expression = numbered("$V", i) + "+";
            large.set(numbered("R", i).c_str(), "", expression.c_str(), kVariableRecalculate, nullptr);
        }
        const int sets = 4000;
        t0 = Clock::now();
        // Steps of 7 spread the sets over the table instead of hitting neighbours. The last index
        // is 3,999 * 7 = 27,993, below 40,000, so no variable is set twice within a pass.
        for (int i = 0; i < sets; ++i) large.setValue(numbered("V", i * 7 % declared).c_str(), "changed");
        t1 = Clock::now();
        std::printf("set among %d variables, %d recalculated: %.2f us/op (%d sets)\n", declared, recalculated,
                    microseconds(t0, t1) / sets, sets);
    }

    namespace reg = platform::registry;
    reg::KeyHandle* vendor = nullptr;
    if (reg::createKey(reg::rootKey(reg::Root::LocalMachine), "SOFTWARE\\BenchVendor", reg::access::AllAccess,
                       &vendor).failed())
        return 1;
    for (int i = 0; i < 1000; ++i) {
        char name[64];
        // The number is padded to four digits, so App0999 is last by name as well as by order of
        // creation.
        std::snprintf(name, sizeof name, "App%04d\\Settings", i);
        reg::KeyHandle* key = nullptr;
        if (reg::createKey(vendor, name, reg::access::AllAccess, &key).failed()) return 1;
        // Only the last key gets a Path value. A search that goes through the keys in order has to
        // pass 999 without one before it finds the answer.
        if (i == 999 && reg::setStringValue(key, "Path", "found").failed()) return 1;
        reg::closeKey(key);
    }
    reg::closeKey(vendor);
    const int reads = 5;
    char value[256];
    int failures = 0;
    t0 = Clock::now();
    // A failed read is counted and not fatal; a count other than 0 in the printed line means the
    // time does not stand for successful reads.
    for (int i = 0; i < reads; ++i)
        failures += readRegistryStringPreferred("HKEY_LOCAL_MACHINE", "SOFTWARE\\BenchVendor\\App*\\Settings", "Path",
                                                value, sizeof value, nullptr, '*', false) != 0;
    t1 = Clock::now();
    std::printf("wildcard read over 1,000 sub-keys (value in the last): %.2f ms/op (%d reads, %d failed)\n",
                microseconds(t0, t1) / 1000.0 / reads, reads, failures);

    RegistryKeyEntry entry;
    // The same pattern as in the full read above, so that the two times can be compared.
    entry.assign("SOFTWARE\\BenchVendor\\App*\\Settings", "");
    t0 = Clock::now();
    size_t expanded = 0;
    for (int i = 0; i < reads; ++i) {
        // A new table for each round keeps the candidates of one round out of the next; building
        // and freeing it is part of the time measured.
        Table<RegistryKeyEntry> out(-1);
        enumerateRegistrySubkeys(reg::Root::LocalMachine, entry, out, '*', false);
        // Summed over the rounds and divided by them when printed, so the line shows the
        // candidates of a single expansion.
        expanded += size_t(out.size());
    }
    t1 = Clock::now();
    std::printf("  of which the wildcard step (1,000 candidates): %.2f ms/op (%zu candidates)\n",
                microseconds(t0, t1) / 1000.0 / reads, expanded / reads);
    // Takes the registry keys created above with it, so the next run starts from an empty state.
    std::filesystem::remove_all(dir);
    return 0;
}
