// The override block: rules that a packaged installer carries in its own
// data, of the form "when these options are given, act as if those options
// were given too".
//
// The packaging step writes the rules over a fixed 4096-byte field of the
// executable (installer/core/image_markers.h). The block is outside input:
// every count and every text is checked against the block's end, so a
// damaged block is an error, never a read past it. Rules change only the
// typed options (CommandLineArguments), never the list of given options.
//
// Layout (little-endian): "ICO1", int32 rule count (1..32), then per rule an
// int32 condition count (0..32), an int32 implication count (1..32) and the
// conditions and implications as non-empty NUL-terminated texts "name" or
// "name=value".
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/error.h"
#include "installer/core/param_list.h"

struct CommandLineOverride {
    static constexpr int kBlockSize = 4096;
    static constexpr int kMaxRules = 32;
    static constexpr int kMaxTexts = 32;

    Table<Param> conditions{100};
    Table<Param> implications{100};

    // True when the executable's block begins with "ICO1".
    static bool hasStaticOverrides();
    // Reads the executable's block into `rules`.
    static ErrorChain& readStaticOverrides(ErrorChain& err, Table<CommandLineOverride>& rules);
    // Reads a block of `length` bytes into `rules` (replacing their content).
    static ErrorChain& readOverrides(ErrorChain& err, Table<CommandLineOverride>& rules, const void* bytes,
                                     int length);
    // Reads `count` NUL-terminated texts from text[0..available) into
    // `params`; *used receives the bytes taken, terminators included. A
    // text that does not end within `available` bytes is an error.
    static ErrorChain& readParamList(ErrorChain& err, Table<Param>& params, const char* text, int64_t available,
                                     int count, int64_t* used);
    // Appends the implications of every rule that applies to `given` to
    // `implied`, rule by rule in order.
    static void applyMatching(const Table<CommandLineOverride>& rules, Table<Param>& implied, const ParamList& given);
};
