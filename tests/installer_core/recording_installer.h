// A stand-in for the system-specific installer in the core's tests: every
// abstract operation records its call ("name(arg,arg)") and gives a fixed,
// harmless answer; the description is loaded from an XML string.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "installer/core/installer.h"

namespace installer_test {

// A console that keeps every logged text (without the line prefixes).
class RecordingConsole : public PConsole {
public:
    RecordingConsole() { flags = 0; }
    // One entry is made for each call, whatever it holds: "done\r\n" is kept as "done", a bare
    // "\r\n" as an empty line, and a break inside the text stays where it is. The length is passed
    // on because the data need not end with a NUL.
    void Write(const char* data, unsigned length) override {
        std::string line(data, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
        if (timeline) timeline->push_back(line);
    }
    // Looks inside one entry at a time, so a text that was logged in two calls is not found. An
    // empty text matches as soon as anything was logged.
    bool contains(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
    // When set, every line also goes here (beside the installer's steps).
    std::vector<std::string>* timeline = nullptr;
};

// Keeps two records: `calls` takes the system operations with their arguments, `timeline` the log
// lines mixed with the initialisation's steps. The console points into this very object, so a copy
// of the installer would go on logging into the original's timeline.
class RecordingInstaller : public Installer {
public:
    RecordingInstaller() {
        setLogging(&console, 0);
        // Connected before initVariables, so whatever that logs is already in the timeline when a
        // test starts. A test that compares the whole timeline has to reckon with it.
        console.timeline = &timeline;
        ErrorChain err;
        initVariables(err, "HostInstallation", &console);
        // EXPECT, not ASSERT: the fatal form returns from its function, which a constructor does
        // not allow.
        EXPECT_FALSE(err);
    }

    // Parses the description text into the document; fails the test on a
    // parse error.
    void load(const char* xml) {
        ErrorChain err;
        document.ParseTags(err, xml, -1, 0x7F);
        // A failure leaves only this method. The calling test goes on unless it checks
        // HasFatalFailure() itself.
        ASSERT_FALSE(err) << ErrorChain::toString(err).c_str();
    }

    ErrorChain& createEmbeddedInstaller(ErrorChain& err, const InstallationEntry&, bool elevated) override {
        record("createEmbeddedInstaller", elevated ? "1" : "0");
        ErrorChain::release(err);
        return err;
    }
    // The one operation noted in both records, so that a test can also check its place among the
    // initialisation's steps.
    int countMakerInstallations() override {
        record("countMakerInstallations");
        step("countMakerInstallations");
        return makerInstallations;
    }
    bool isAppRunning(const char* name, const char* directory) override {
        record("isAppRunning", name, directory);
        return false;
    }
    bool isUsbDeviceAttached(uint16_t vendor, uint16_t product) override {
        // Numbers are recorded in decimal: vendor 0x10 appears as "16". The temporary strings live
        // until record() returns, and it copies them.
        record("isUsbDeviceAttached", std::to_string(vendor).c_str(), std::to_string(product).c_str());
        return false;
    }
    int stopApplication(const char* name, bool service, const char* directory) override {
        // With no directory the call reads "stopApplication(name,service)", since record() leaves
        // a null out.
        record("stopApplication", name, service ? "service" : "process", directory);
        return 0;
    }
    bool applyEnvironmentChange(const char* variable, const char* value, int type, RefString*, InstallerUI*,
                                int) override {
        record("applyEnvironmentChange", variable, value, std::to_string(type).c_str());
        return true;
    }
    bool undoEnvironmentChange(const char* entry, InstallerUI*) override {
        record("undoEnvironmentChange", entry);
        return true;
    }
    bool broadcastEnvironmentChange() override {
        record("broadcastEnvironmentChange");
        return true;
    }
    bool writeIniValue(const char* file, const char* section, const char* key, const char* value, int,
                       const char*) override {
        record("writeIniValue", file, section, key, value);
        return true;
    }
    bool applyIniChange(const char* file, const char* section, const char* key, const char* value, int, char* entry,
                        int entrySize, InstallerUI*, bool, const char*) override {
        record("applyIniChange", file, section, key, value);
        // The caller gets an empty C string instead of whatever its buffer held before. A null or
        // zero-sized buffer is left alone.
        if (entry && entrySize > 0) entry[0] = 0;
        return true;
    }
    bool undoIniChange(const char* entry, InstallerUI*) override {
        record("undoIniChange", entry);
        return true;
    }
    bool createShortcut(int, const char* path, const char* target, const char*, const char*, const char*,
                        const char*, char* entry, int entrySize, bool, InstallerUI*) override {
        // Only the path and the target are recorded; a test cannot see the other texts here.
        record("createShortcut", path, target);
        if (entry && entrySize > 0) entry[0] = 0;
        return true;
    }
    bool removeShortcut(const char* entry, InstallerUI*) override {
        record("removeShortcut", entry);
        return true;
    }
    ErrorChain& runProgram(ErrorChain& err, const char* file, const char* arguments, int flags, const char*,
                           InstallerUI*, int, RefString*, const RunProgramExDesc*) override {
        record("runProgram", file, arguments, std::to_string(flags).c_str());
        ErrorChain::release(err);
        return err;
    }
    void setConfigFilePath(const char* path) override {
        record("setConfigFilePath", path);
        // A null is recorded but keeps the earlier path, which getConfigFilePath goes on giving.
        if (path) configFilePath = path;
    }
    // Not recorded, and true even when no path was set or no buffer given.
    bool getConfigFilePath(char* buffer, int size) override {
        if (buffer && size > 0) copyBounded(buffer, configFilePath.c_str(), size);
        return true;
    }
    int addFirewallApplication(const char* path, const char* rule) override {
        record("addFirewallApplication", path, rule);
        return 0;
    }
    int removeFirewallApplication(const char* path) override {
        record("removeFirewallApplication", path);
        return 0;
    }
    int addFirewallPort(const char* rule) override {
        record("addFirewallPort", rule);
        return 0;
    }
    int removeFirewallPort(const char* entry) override {
        record("removeFirewallPort", entry);
        return 0;
    }

    int install(InstallerUI*) override {
        record("install");
        return 0;
    }
    ErrorChain& installEmbedded(ErrorChain& err, const char* alias, InstallerUI*) override {
        record("installEmbedded", alias);
        ErrorChain::release(err);
        return err;
    }
    int runFiles(InstallerUI*, const char* tag) override {
        record("runFiles", tag);
        // A null tag is the one input answered with -1; it is recorded as "runFiles()".
        return tag ? 0 : -1;
    }
    int postInstall(InstallerUI*) override {
        record("postInstall");
        return 0;
    }
    void initRunningAppsCondition(RunningAppsCondition&, DialogDescriptor& dialog, InstallerUI*) override {
        record("initRunningAppsCondition", dialog.name);
    }
    void initAttachedUsbCondition(AttachedUsbCondition&, DialogDescriptor& dialog) override {
        record("initAttachedUsbCondition", dialog.name);
    }
    bool forceDeleteFile(InstallerUI*, const char* path, int timeoutMs) override {
        // Nothing is deleted: the file is still there after this answer.
        record("forceDeleteFile", path, std::to_string(timeoutMs).c_str());
        return true;
    }

    // ---- the initialisation's steps that other parts build: each is
    // recorded in the timeline (beside the log lines) and then runs, unless
    // the test forces its answer ----
    int readDialogs(bool uninstall) override {
        step(std::string("readDialogs(") + (uninstall ? "1" : "0") + ")");
        // A forced answer replaces the real step altogether, so nothing the base method would have
        // read or set is there afterwards. The step is in the timeline either way.
        return forcedDialogs ? *forcedDialogs : Installer::readDialogs(uninstall);
    }
    int readControlVariableNames() override {
        step("readControlVariableNames");
        return forcedControlNames ? *forcedControlNames : Installer::readControlVariableNames();
    }
    void readExcludedVariables() override {
        step("readExcludedVariables");
        Installer::readExcludedVariables();
    }
    int loadConfigurationFile() override {
        step("loadConfigurationFile");
        return forcedConfiguration ? *forcedConfiguration : Installer::loadConfigurationFile();
    }
    int readOpenLogVariables() override {
        step("readOpenLogVariables");
        return forcedOpenLog ? *forcedOpenLog : Installer::readOpenLogVariables();
    }
    void readPreviousLogVariables(const char* path) override {
        step(std::string("readPreviousLogVariables(") + (path ? path : "null") + ")");
        // Thrown after the step was noted and in place of the real reading. The text goes through
        // "%s" so that a percent sign in it is not taken as a format. Even an empty text throws,
        // as long as it is set.
        if (previousLogFailure) throw InstallerError("%s", previousLogFailure->c_str());
        Installer::readPreviousLogVariables(path);
    }
    int findLegacyApplications(bool skip) override {
        step(std::string("findLegacyApplications(") + (skip ? "1" : "0") + ")");
        const int result = Installer::findLegacyApplications(skip);
        // Forced values are written after the real search, which would otherwise overwrite them.
        // The returned result remains the search's own and may not match a forced count.
        if (forcedPreviousType) previousInstallationType = *forcedPreviousType;
        if (forcedLegacyApplications) legacyApplicationCount = *forcedLegacyApplications;
        return result;
    }
    bool findPreviousInstallation(bool skip) override {
        step(std::string("findPreviousInstallation(") + (skip ? "1" : "0") + ")");
        const bool result = Installer::findPreviousInstallation(skip);
        // Set after the search for the same reason as in findLegacyApplications; the result is
        // again the real one.
        if (forcedLegacyLogs) legacyLogCount = *forcedLegacyLogs;
        return result;
    }
    int findExternalLegacyApplications() override {
        step("findExternalLegacyApplications");
        return Installer::findExternalLegacyApplications();
    }

    int makerInstallations = 0;
    // Unset means that the real step runs. Zero is a forced answer like any other: forcedDialogs =
    // 0 makes readDialogs return 0 without reading.
    std::optional<int> forcedDialogs, forcedControlNames, forcedConfiguration, forcedOpenLog;
    // Unlike the answers above, these do not skip the real step but overwrite the member it leaves
    // behind.
    std::optional<int> forcedPreviousType, forcedLegacyApplications, forcedLegacyLogs;
    std::optional<std::string> previousLogFailure;
    // The log lines and the recorded steps ("<name>") in the order they
    // happened.
    std::vector<std::string> timeline;

    // Declared after the timeline and so destroyed before it: the console's pointer stays valid as
    // long as the console lives.
    RecordingConsole console;
    // In the order of the calls, but apart from the timeline: how a call stood to a log line
    // cannot be told from here.
    std::vector<std::string> calls;
    std::string configFilePath;

private:
    // The angle brackets tell a step from a log line with the same words.
    void step(const std::string& name) { timeline.push_back("<" + name + ">"); }
    // Takes up to four arguments and skips the null ones, so later ones move up: ("f", "a",
    // nullptr, "c") gives "f(a,c)". An empty text keeps its place, as in "f(a,,c)", but as the
    // only argument it looks like a null: "f()".
    void record(const char* name, const char* a = nullptr, const char* b = nullptr, const char* c = nullptr,
                const char* d = nullptr) {
        std::string call = std::string(name) + "(";
        bool first = true;
        for (const char* arg : {a, b, c, d}) {
            if (!arg) continue;
            // The comma depends on what was already written, not on the position, because the
            // first argument may itself be null.
            if (!first) call += ",";
            call += arg;
            first = false;
        }
        calls.push_back(call + ")");
    }
};

}  // namespace installer_test
