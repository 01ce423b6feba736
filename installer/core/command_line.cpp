/*
 * Turns the parsed option list into the fields of CommandLineArguments and opens the debug log.
 * initDebug() has to run first: it registers the values to be kept out of the log, then sets
 * debugLevel, which decides how much initArguments() reports. initArguments() passes each option
 * to matchOption() and, if all were valid, does the same with the options implied by the override
 * block. Both methods empty the error chain they are given, so a caller that needs the records of
 * the first must deal with them before passing the same chain to the second.
 */
#include "installer/core/command_line.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <strings.h>

#include "common/paths.h"
#include "common/secret_values.h"
#include "common/string_builder.h"
#include "common/text_utils.h"
#include "installer/core/command_line_override.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/filesystem.h"
#include "platform/folders.h"
#include "platform/process_info.h"

namespace {

const char* const kBasicOptions[] = {
    "    -help - prints this help and exit.",
    "    -configFile - specifies path to a installation configuration file.",
    "    -gui=0/1 - specifies if a Graphic User Interface will be used or a command\r\n"
    "         line one. (default is 1 - use GUI)",
    "    -debug=<level> - specifies level of debug logging by installer. (defaults\r\n"
    "         to 0, and assumes value of 1 if argument is provided with no value",
    "    -auto - specifies if the installation will be automatic and forces -quiet",
    "    -quiet=0/1 - specifies whether the automatic installation will be quiet.\r\n"
    "         (defaults to 1, when -auto is present, 0 otherwise)",
    "    -backup=0/1 - specifies whether the installer will perform backup on\r\n"
    "         previous installations (defaults to 1)",
};

const char* const kAdvancedOptions[] = {
    "    -bin=<filename> - binary image containing compressed installation data\r\n"
    "         to be used for the current installation run.",
    "    -binaryOffset=<offset> - offset in bytes of the binary image - to be\r\n"
    "         used with packed installation executables.",
    "    -log=<filename> or -uninstall=<filename> - filename of an install log\r\n"
    "         to be used for performing uninstallation - no uninstallApp required",
    "    -uninstallApp=<name_of_application> - name of an application to be\r\n"
    "         uninstalled by the installer",
    "    -ignoreErrors=0/1 - the installation process will ignore errors during\r\n"
    "         installation and behave as if the process completed successfully",
};

// False, and the field left as it was, for a value that does not fit:
// these values are paths and a name, and a cut one names another file
// (or product).
bool copyText(char* field, const char* value) {
    size_t n = std::strlen(value);
    if (n > size_t(kArgumentTextSize - 1)) return false;
    std::memcpy(field, value, n);
    field[n] = '\0';
    return true;
}

// "set to 1; a non-empty value is parsed": the flag options.
bool flagOption(const Param& param, int32_t& field) {
    field = 1;
    if (!*param.valueText()) return true;
    return param.getInt(field);
}

// An unset variable counts as 0 and "true" in any case as 1. Other text goes through
// parseIntLoose, and the result is not limited here: openDebugLog() does that.
int environmentDebugLevel() {
    const std::optional<std::string> value = platform::environment::get("NORDA_INSTALLER_DEBUG");
    if (!value) return 0;
    if (::strcasecmp(value->c_str(), "true") == 0) return 1;
    return parseIntLoose(value->c_str());
}

// Creates the log under a fresh name next to `path`, exclusively and
// without following links, then renames it over `path`.
bool createDebugLog(PFileConsole& console, const std::string& path) {
    std::random_device random;
    // Only a name that is already taken leads to another try with a new random suffix. Any other
    // failure to open would most likely repeat, so it ends the search at once.
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.new", unsigned(random()));
        std::string fresh = path + suffix;
        ErrorChain err;
        console.Open(err, fresh.c_str(), PFileStream::CreateNew | PFileStream::NoFollow, 0600);
        if (err) {
            if (err.code() == int32_t(platform::err::FileExists)) continue;
            return false;
        }
        // The console stays open across the rename: an open file follows the file itself and not
        // its name, so later output lands in the log under its final name.
        if (platform::replaceFileByRename(fresh.c_str(), path.c_str()) != platform::err::Success) {
            ErrorChain ignored;
            console.Close(ignored);
            // A debug log that could not be put in place: its temporary name holds nothing of use.
            (void)platform::deleteFile(fresh.c_str());
            return false;
        }
        // No secret of the run reaches the log, at any level.
        console.maskSecrets = true;
        return true;
    }
    return false;
}

}  // namespace

// An empty value is returned as it is, so that the callers leave out the "=" as well. The result
// is either a constant or the option's own text, so it must not be kept longer than the option.
const char* loggedOptionValue(const Param& param) {
    if (param.name && ::strncasecmp(param.name, "VARIABLE_", 9) == 0 && *param.valueText()) return "********";
    return param.valueText();
}

// Levels up to 1 list the basic options only; from 2 on the advanced ones follow. Each entry ends
// with a blank line.
RefString usageText(int level) {
    StringBuilder text;
    text.append(
        "Usage:\r\n    <installation_file> {<option>}\r\nwhere option (case-insensitive) is one of the following:");
    text.append("\r\n\r\n");
    for (const char* option : kBasicOptions) text.append(option).append("\r\n\r\n");
    if (level > 1) {
        for (const char* option : kAdvancedOptions) text.append(option).append("\r\n\r\n");
    }
    return RefString::fromCString(text.c_str());
}

void CommandLineArguments::printUsage(InstallerUI& ui, int level) {
    RefString text = usageText(level);
    ui.showMessage(text.c_str(), nullptr, MessageInformation, 0);
}

// Level 1 gives the fixed name installer_debug.log, so the next run at that level replaces the
// log. Level 2 adds the local time down to the minute, as in installer_debug_YYYY_MMDDhhmm.log,
// and higher levels add the seconds, so that runs started at different times keep separate logs.
RefString debugLogFileName(int level) {
    if (level <= 0) return RefString::fromCString("");
    StringBuilder name;
    name.append("installer_debug");
    if (level > 1) {
        platform::LocalTime now;
        // Without a local time a default-valued one is used, so a name is still made.
        if (!platform::localTime(&now)) now = platform::LocalTime{};
        name.appendFormat("_%d_%02d%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute);
        if (level > 2) name.appendFormat("_%02d", now.second);
    }
    name.append(".log");
    return RefString::fromCString(name.c_str());
}

int CommandLineArguments::openDebugLog(PFileConsole& console, int commandLineLevel) {
    int level = environmentDebugLevel();
    // The command line can raise the environment's level but not lower it: with 2 in the
    // environment, -debug=0 still gives 2.
    if (commandLineLevel > level) level = commandLineLevel;
    if (level > 0) {
        char path[kArgumentTextSize];
        // Read now, not cached: the folder is the one this run was started with.
        std::string folder = platform::tempDirectory();
        if (folder.empty() || folder.size() >= sizeof path) {
            std::printf("ERROR: Failed to obtain temp directory for Installer debug log\n");
        } else {
            copyBounded(path, folder.c_str(), sizeof path);
            RefString name = debugLogFileName(level);
            pathJoin(path, name.c_str(), sizeof path);
            if (createDebugLog(console, path)) {
                std::printf("Installer debug log file:\n\t%s\n", path);
                const std::string refusal = platform::tempDirectoryRefusal();
                if (!refusal.empty()) console.Printf("WARNING: %s", refusal.c_str());
            } else {
                std::printf("ERROR: Failed to create installer debug log file:\n\t%s\n", path);
            }
            std::fflush(stdout);
        }
    }
    // The limit is applied only here, after the unlimited level has chosen the file name. A log
    // that could not be opened does not lower the result: the failure is printed and the run goes
    // on at the same level.
    return level < 0 ? 0 : level > 4 ? 4 : level;
}

ErrorChain& CommandLineArguments::initDebug(ErrorChain& err, const ParamList& params, PFileConsole& console) {
    ErrorChain::release(err);
    // A VARIABLE_ option's value may be a secret: it is kept out of the
    // debug log wherever an expanded text would carry it.
    for (int32_t i = 0; i < params.count(); ++i) {
        const Param* param = params.at(i);
        if (param && param->name && ::strncasecmp(param->name, "VARIABLE_", 9) == 0)
            secret_values::addCommandLineValue(param->valueText());
    }
    int commandLineLevel = 0;
    int32_t index = params.find("debug");
    if (index >= 0) {
        commandLineLevel = 1;
        const Param* debug = params.at(index);
        if (*debug->valueText()) {
            // Parsed into a copy, so that a bad value such as "-debug=abc" leaves the level at 1,
            // as if no value had been given, and the log is still opened below.
            int32_t parsed = commandLineLevel;
            if (debug->getInt(parsed)) {
                commandLineLevel = parsed;
            } else {
                newError(err, "CommandLineArguments::initDebug", index + 1,
                         "Invalid value set to argument -debug parameter");
            }
        }
    }
    debugLevel = openDebugLog(console, commandLineLevel);
    return err;
}

// Serves command-line and implied options alike, and a later call overwrites what an earlier one
// stored. A name without a branch here, such as debug or a VARIABLE_ option, is accepted and
// changes nothing. For the text options, a refused value returns before the "given" mark is set,
// so an earlier valid value stays in force.
bool CommandLineArguments::matchOption(const Param& param) {
    const char* value = param.valueText();
    if (param.isNamed("bin")) {
        if (!copyText(bin, value)) return false;
        binGiven = 1;
    } else if (param.isNamed("configFile")) {
        if (!copyText(configFile, value)) return false;
        configFileGiven = 1;
    } else if (param.isNamed("uninstallApp")) {
        if (!copyText(uninstallApp, value)) return false;
        uninstallAppGiven = 1;
    } else if (param.isNamed("log") || param.isNamed("uninstall")) {
        if (!copyText(uninstallLog, value)) return false;
        uninstallLogGiven = 1;
    } else if (param.isNamed("gui")) {
        return flagOption(param, gui);
    } else if (param.isNamed("auto")) {
        // The value is not looked at: the option's presence alone switches the mode on. The same
        // holds for child.
        autoMode = 1;
    } else if (param.isNamed("quiet")) {
        return flagOption(param, quiet);
    } else if (param.isNamed("child")) {
        child = 1;
    } else if (param.isNamed("testRun")) {
        // Looked for in the option list by the entry itself.
    } else if (param.isNamed("help") || param.isNamed("h")) {
        return flagOption(param, help);
    } else if (param.isNamed("binaryOffset")) {
        // Unlike the flag options, this one and backup have no implied 1: even an empty value goes
        // to getInt(), which decides whether it is valid.
        return param.getInt(binaryOffset);
    } else if (param.isNamed("backup")) {
        return param.getInt(backup);
    } else if (param.isNamed("ignoreErrors")) {
        return flagOption(param, ignoreErrors);
    }
    return true;
}

ErrorChain& CommandLineArguments::initArguments(ErrorChain& err, const ParamList& params, PConsole& console,
                                                const char* overrideBlock) {
    ErrorChain::release(err);
    console.Printf("Parsing command line arguments");
    if (debugLevel >= 1 && params.count() > 0) console.Printf("Installation command line arguments (%d):", params.count());
    for (int32_t i = 0; i < params.count(); ++i) {
        const Param* param = params.at(i);
        if (debugLevel >= 1) {
            const char* value = loggedOptionValue(*param);
            console.Printf("  [ARG %02d] -%s%s%s", i, param->name ? param->name : "", *value ? "=" : "", value);
        }
        if (!matchOption(*param)) {
            // Wraps the chain in itself, so earlier records are kept and the newest carries the
            // position of the latest bad option. With bad options at indexes 1 and 3, the final
            // code is 4.
            wrapError(err, err, "CommandLineArguments::initArguments", i + 1, "Invalid value set to parameter %d (%s)",
                      i + 1, param->name ? param->name : "");
        }
    }
    // The overrides are applied only to a command line that was valid throughout.
    if (err) return err;

    // A block passed in is used only if it starts with this four-byte marker. If it does not, the
    // executable's own block is not tried instead, and the method returns without overrides.
    bool haveBlock = overrideBlock ? std::memcmp(overrideBlock, "ICO1", 4) == 0
                                   : CommandLineOverride::hasStaticOverrides();
    if (!haveBlock) return err;
    Table<CommandLineOverride> rules;
    ErrorChain readError;
    if (overrideBlock) {
        CommandLineOverride::readOverrides(readError, rules, overrideBlock, CommandLineOverride::kBlockSize);
    } else {
        CommandLineOverride::readStaticOverrides(readError, rules);
    }
    if (readError) {
        return wrapError(err, readError, "CommandLineArguments::initArguments", -1,
                         "Error reading command line overrides");
    }
    Table<Param> implied;
    // Runs after all the command-line options are stored, so an implied option replaces what the
    // user gave: -gui=1 with an implied gui=0 ends as 0.
    CommandLineOverride::applyMatching(rules, implied, params);
    if (debugLevel >= 1 && implied.count > 0)
        console.Printf("Evaluating command line overrides (count: %d)", implied.count);
    for (int32_t i = 0; i < implied.count; ++i) {
        const Param& param = implied.data[i];
        if (debugLevel > 1) {
            const char* value = loggedOptionValue(param);
            console.Printf("  [Override]: -%s%s%s", param.name ? param.name : "", *value ? "=" : "", value);
        }
        if (!matchOption(param)) {
            // An implied option has no place on the command line, so the code is -2 rather than a
            // position; -1 above stands for a block that could not be read. The loop goes on, so
            // each bad implied option adds its record.
            wrapError(err, err, "CommandLineArguments::initArguments", -2,
                      "Invalid value set to parameter %s from override (value: %s)", param.name ? param.name : "",
                      param.value ? param.value : "<null>");
        }
    }
    return err;
}
