/*
 * Turns the override block into a table of rules and works out which options those rules add to a
 * command line. readStaticOverrides() copies the block out of the executable and passes it to
 * readOverrides(), which reads the counts through a stream and has readParamList() cut the texts
 * straight from the same bytes. applyMatching() then tests the finished rules against the given
 * options. Callers must look at the returned error chain before applying the rules, because a
 * failed read can leave the table partly filled.
 */
#include "installer/core/command_line_override.h"

#include <cstring>
#include <strings.h>

#include "common/streams.h"
#include "installer/core/image_markers.h"

namespace {

constexpr const char* kOrigin = "CommandLineOverride::readOverrides";

ErrorChain& readInt(ErrorChain& err, PBufStream& stream, int32_t& value) {
    uint8_t bytes[4];
    int got = 0;
    if (stream.Read(err, bytes, 4, &got)) return err;
    if (got != 4) return newError(err, kOrigin, -1, "Unexpected end of the override block");
    // Widening to unsigned before shifting keeps a top byte of 0x80 or more from overflowing an
    // int. The bytes 0x20, 0, 0, 0 give 32 on a host of either byte order.
    value = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                    uint32_t(bytes[3]) << 24);
    return err;
}

// The last occurrence of an option decides: with lang=en followed by lang=DE given, the condition
// lang=de holds. A condition without a value asks just for the option's presence, while an option
// given without a value cannot meet a condition that wants one.
bool conditionMatches(const Param& condition, const ParamList& given) {
    int32_t last = given.findLast(condition.name);
    if (last < 0) return false;
    const char* wanted = condition.valueText();
    if (!*wanted) return true;
    const char* value = given.at(last)->valueText();
    return *value && ::strcasecmp(value, wanted) == 0;
}

}  // namespace

bool CommandLineOverride::hasStaticOverrides() {
    char block[kBlockSize];
    copyOverrideBlock(block);
    return std::memcmp(block, "ICO1", 4) == 0;
}

ErrorChain& CommandLineOverride::readStaticOverrides(ErrorChain& err, Table<CommandLineOverride>& rules) {
    char block[kBlockSize];
    copyOverrideBlock(block);
    return readOverrides(err, rules, block, kBlockSize);
}

ErrorChain& CommandLineOverride::readParamList(ErrorChain& err, Table<Param>& params, const char* text,
                                               int64_t available, int count, int64_t* used) {
    ErrorChain::release(err);
    *used = 0;
    int64_t position = 0;
    for (int i = 0; i < count; ++i) {
        if (position >= available) return newError(err, "readParamList", -1, "Override text beyond the block's end");
        const char* start = text + position;
        const void* terminator = std::memchr(start, '\0', size_t(available - position));
        if (!terminator) return newError(err, "readParamList", -1, "Override text not terminated within the block");
        int64_t length = static_cast<const char*>(terminator) - start;
        if (length == 0) return newError(err, "readParamList", -1, "Empty param info read");
        const char* equals = static_cast<const char*>(std::memchr(start, '=', size_t(length)));
        Param param;
        // The first '=' splits the text; later ones belong to the value. For "a=bc" the length is
        // 4, the name takes 1 byte and the value 4 - 2 = 2; position then moves on by 5, past the
        // terminator.
        bool stored = param.setName(start, equals ? equals - start : length);
        if (stored && equals) stored = param.setValue(equals + 1, length - (equals + 1 - start));
        if (!stored || !params.append(param)) return newError(err, "readParamList", 8, "Out of memory");
        position += length + 1;
    }
    *used = position;
    return err;
}

ErrorChain& CommandLineOverride::readOverrides(ErrorChain& err, Table<CommandLineOverride>& rules, const void* bytes,
                                               int length) {
    ErrorChain::release(err);
    rules.clear();
    if (!bytes || length < 0) return newError(err, kOrigin, -1, "No override block");
    Table<char> copy;
    if (!copy.resize(length, true)) return newError(err, kOrigin, 8, "Out of memory");
    if (length > 0) std::memcpy(copy.data, bytes, size_t(length));
    PBufStream stream;
    stream.SetBuffer(copy.data, length);
    stream.Open(err);

    char mark[4];
    int got = 0;
    if (stream.Read(err, mark, 4, &got)) return err;
    if (got != 4) return newError(err, kOrigin, -1, "Unexpected end of the override block");
    int32_t ruleCount = 0;
    if (readInt(err, stream, ruleCount)) return err;
    if (ruleCount < 1 || ruleCount > kMaxRules)
        return newError(err, kOrigin, -3, "Invalid number of overrides read: %d", ruleCount);
    if (!rules.resize(ruleCount)) return newError(err, kOrigin, 8, "Out of memory");

    for (int32_t r = 0; r < ruleCount; ++r) {
        CommandLineOverride& rule = rules.data[r];
        rule.conditions.clear();
        rule.implications.clear();
        int32_t conditionCount = 0, implicationCount = 0;
        if (readInt(err, stream, conditionCount) || readInt(err, stream, implicationCount)) return err;
        // The cast turns a negative condition count into a huge one, so -1 fails the same test as
        // 33. Zero conditions are allowed, zero implications are not.
        if (uint32_t(conditionCount) > uint32_t(kMaxTexts) || implicationCount < 1 || implicationCount > kMaxTexts) {
            return newError(err, kOrigin, -4, "Invalid number of conditions or implications read: conds: %d, imp: %d",
                            conditionCount, implicationCount);
        }
        int64_t position = stream.Tell();
        int64_t used = 0;
        if (readParamList(err, rule.conditions, copy.data + position, length - position, conditionCount, &used))
            return err;
        position += used;
        if (readParamList(err, rule.implications, copy.data + position, length - position, implicationCount, &used))
            return err;
        position += used;
        // readParamList() works on the copy and does not move the stream, so the stream is set
        // past the texts here, where the next rule's counts begin.
        if (stream.Seek(err, position)) return err;
    }
    return err;
}

void CommandLineOverride::applyMatching(const Table<CommandLineOverride>& rules, Table<Param>& implied,
                                        const ParamList& given) {
    for (int32_t r = 0; r < rules.count; ++r) {
        const CommandLineOverride& rule = rules.data[r];
        // One matching condition is enough, and a rule without conditions applies to any command
        // line. Conditions are tested against given, not implied, so one rule's implications
        // cannot set off another rule.
        bool applies = rule.conditions.count == 0;
        for (int32_t c = 0; !applies && c < rule.conditions.count; ++c)
            applies = conditionMatches(rule.conditions.data[c], given);
        if (!applies) continue;
        for (int32_t i = 0; i < rule.implications.count; ++i) implied.append(rule.implications.data[i]);
    }
}
