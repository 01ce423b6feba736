// The typed view of the options the installer recognises
// (CommandLineArguments), the usage text and the debug log.
//
// The options are read from the ParamList in two steps: the debug level
// first, so that the log is open before anything else is reported, then
// every other option in command-line order (a later occurrence wins),
// followed by the implications of the override block. An invalid value
// never stops the reading: each one adds a record to the returned chain,
// and the newest record's code (the 1-based position of the last invalid
// option) becomes the process's exit code.
//
// The debug log is written into the shared temporary folder, so it is made
// the way files there must be: created under a fresh name exclusively,
// without following links, readable by its owner only (0600), and then
// renamed over an old log of the same name, never written through it. The
// values of VARIABLE_ options may be secrets (password fields) and are
// never written to it.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "common/log_console.h"
#include "installer/core/installer_ui.h"
#include "installer/core/param_list.h"

inline constexpr int kArgumentTextSize = 1560;

struct CommandLineArguments {
    char bin[kArgumentTextSize] = {};
    uint8_t binGiven = 0;
    char configFile[kArgumentTextSize] = {};
    uint8_t configFileGiven = 0;
    char uninstallLog[kArgumentTextSize] = {};
    uint8_t uninstallLogGiven = 0;
    char uninstallApp[kArgumentTextSize] = {};
    uint8_t uninstallAppGiven = 0;
    int32_t debugLevel = 0;
    int32_t gui = -1;
    int32_t autoMode = 0;
    int32_t quiet = -1;
    int32_t child = 0;
    int32_t help = 0;
    int32_t binaryOffset = 0;
    int32_t backup = 1;
    int32_t ignoreErrors = 0;

    // Sets debugLevel from the first -debug option and the environment and
    // opens the debug log (also when the -debug value is invalid).
    ErrorChain& initDebug(ErrorChain& err, const ParamList& params, PFileConsole& console);
    // Fills the other fields, then applies the override block: the
    // executable's own, or `overrideBlock` (4096 bytes) when given.
    ErrorChain& initArguments(ErrorChain& err, const ParamList& params, PConsole& console,
                              const char* overrideBlock = nullptr);
    // Stores one option; false only for a value that is not a valid integer.
    bool matchOption(const Param& param);
    // Opens the debug log for the larger of the environment's and the
    // command line's level; returns that level limited to 0..4.
    static int openDebugLog(PFileConsole& console, int commandLineLevel);
    // Shows the usage text (level 2 and above add the advanced options).
    static void printUsage(InstallerUI& ui, int level);
};

// The usage text for a level.
RefString usageText(int level);

// The debug log's file name (no folder) for a level at a local time; empty
// for level 0 and below.
RefString debugLogFileName(int level);

// The text logged for an option's value: VARIABLE_ options show "********".
const char* loggedOptionValue(const Param& param);
