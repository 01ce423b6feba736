// libFuzzer target for the override block reader: the input is the block
// (at most 4096 bytes are read, as from the executable), and the rules read
// are matched against a fixed command line.
#include <cstdint>
#include <cstring>

#include "installer/core/command_line_override.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char block[CommandLineOverride::kBlockSize] = {};
    size_t n = size < sizeof block ? size : sizeof block;
    if (n) std::memcpy(block, data, n);
    Table<CommandLineOverride> rules;
    ErrorChain err;
    CommandLineOverride::readOverrides(err, rules, block, int(sizeof block));
    if (!err) {
        const char* argv[] = {"-gui=0", "-auto", "-quiet=1", "-configFile=a.xml"};
        ParamList given;
        given.fromArguments(4, argv);
        Table<Param> implied;
        CommandLineOverride::applyMatching(rules, implied, given);
    }
    // Reading a cut block must stay within the bytes given.
    ErrorChain cut;
    Table<CommandLineOverride> cutRules;
    CommandLineOverride::readOverrides(cut, cutRules, data, int(size > 4096 ? 4096 : size));
    return 0;
}
