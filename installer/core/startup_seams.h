// What start-up needs of the objects that later parts of the installer
// provide: the installer object, the front end's run loop and the dialog
// manager.
//
// Start-up builds these objects, drives them in a fixed order and tears
// them down, but does not know their insides. Each is seen here through a
// narrow interface, made by a factory in StartupServices, so that the entry
// can be built and tested before those parts exist, with stand-ins in the
// executable and recording doubles in the tests. The operating-system steps
// start-up takes (administrator check, starting the uninstaller's child) go
// through hooks as well, so tests can observe them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/log_console.h"
#include "installer/core/installer_ui.h"
#include "installer/core/param_list.h"
#include "platform/error_codes.h"
#include "platform/state_dir.h"

struct CommandLineArguments;
struct StartupContext;

// The installer object as start-up drives it. The installer object fills
// this.
class StartupInstaller {
public:
    struct InitFlags {
        bool uninstall = false;
        bool backup = true;
        bool loadPackagedFiles = false;
        // An uninstallation that goes by the protected copies of this
        // registration (installer/core/protected_copy.h); "" for none.
        std::string protectedRegistration;
    };

    virtual ~StartupInstaller() = default;
    virtual void setLogging(PConsole* console, int debugLevel) = 0;
    virtual void setConfigFilePath(const char* path) = 0;
    virtual void setCommandLine(const ParamList* params) = 0;
    virtual void setGraphical(int graphical) = 0;
    // Sets up the variable manager under `alias`, logging to `console`.
    virtual ErrorChain& initVariables(ErrorChain& err, const char* alias, PConsole* console) = 0;
    // Opens the package (or, for an uninstallation, the action log) at
    // `path` and reads the installation description.
    virtual ErrorChain& init(ErrorChain& err, const char* path, int32_t offset, const InitFlags& flags) = 0;
    // Runs the description's command-line checks; a result code of 1 ends
    // the start quietly (the exit code is then set on the front end).
    virtual ErrorChain& executeCommandLineOverrides(ErrorChain& err, InstallerUI* ui) = 0;
    virtual void readSplashScreen(InstallerUI* ui) = 0;
    [[nodiscard]] virtual bool copyFile(const char* from, const char* to) = 0;
    virtual void closeActionLog() = 0;
    // An uninstallation of the product registered as `name` waits for a
    // run of the same product to end (saying so through `ui`), then holds
    // the product's lock: 0 go on; 1 the product is gone (not registered,
    // and neither a protected copy nor the description the log `logPath`
    // names is left): nothing to uninstall; 2 the log is the whole log of
    // a run whose saved description is gone (a rolled-back run's, or a
    // complete removal's): everything it names is undone, which is an
    // uninstallation that succeeded; -1 the other run did not end
    // in time; -2 the lock could not be taken at all (lockFailure says why).
    virtual int takeTurnToUninstall(const char* name, const char* logPath, InstallerUI* ui) {
        (void)name, (void)logPath, (void)ui;
        return 0;
    }
    virtual std::string lockFailure() { return {}; }
    // True when the run ended before its work at a person's or a stop
    // request's word (the wait for another run cancelled, a stop after the
    // recovery of a killed run): its one line was said, and no error block
    // follows it.
    virtual bool endedByRequest() { return false; }
    // Such a run's exit code: 128 + the signal of a stop request, -1 for a
    // person's cancel (and a stop while a killed run was recovered).
    virtual int requestExitCode() { return -1; }
    virtual void releaseProductLock() {}
    // The product's lock this object holds, given up to the caller (who
    // hands it to another process); null when it holds none.
    virtual std::unique_ptr<platform::FileLock> takeProductLock() { return nullptr; }
    // A lock handed down by the process that started this one, held from
    // now on as if this object had taken it.
    virtual void adoptProductLock(std::unique_ptr<platform::FileLock> lock) { (void)lock; }
};

// The lock file of the product registered as `name` (in the state
// directory, named by a digest of the name in lower case).
std::string productLockPath(const char* name);

// The dialog manager as start-up drives it. The dialog manager fills this;
// deleting it stops its worker threads first.
class StartupDialogManager {
public:
    virtual ~StartupDialogManager() = default;
    // The object the front end is given (null in stand-ins).
    virtual DialogManager* dialogManager() = 0;
    // Starts the dialog sequence.
    virtual ErrorChain& start(ErrorChain& err) = 0;
    // True when an installation or uninstallation of this run failed: the
    // run then ends with -1 whatever the front end reports.
    virtual bool operationFailed() { return false; }
    // The front end has ended: what the run began and did not finish is
    // finished or undone now (no run that ends leaves an installation in
    // progress). Returns the exit code to end with.
    virtual int endRun(int exitCode) { return exitCode; }
    // The run's last line on standard output, said once after endRun by
    // the front end (sayRunEnding) whichever front end ran: how a stop, a
    // cancel or a failure left the machine. Empty: the run's pages said it.
    virtual std::string runEnding() { return {}; }
};

// The run callback a front end calls once it is up.
using StartupRunCallback = int (*)(StartupContext* context);

// A front end as start-up drives it: the interface and the two operations
// the shared front-end base adds after it (the same places in every front
// end). The front-end base fills this.
class StartupFrontEnd : public InstallerUI {
public:
    // 43: where the console dialogue takes its answers; 0 when ready.
    virtual int selectInputProvider(const char* name) = 0;
    // 44: runs the front end: calls `callback` once with `context`. The
    // result is the exit code set through setExitCode when one was set,
    // else the front end's own result.
    virtual int run(StartupRunCallback callback, StartupContext* context, DialogManager* manager) = 0;
};

// What start-up asks for a front end.
struct FrontEndRequest {
    bool graphical = false;
    bool uninstall = false;  // -uninstallApp was given
    int ignoreErrors = 0;
    int quiet = 0;
};

struct StartupServices {
    // The installer object (owned through the shared pointer).
    std::function<std::shared_ptr<StartupInstaller>(const CommandLineArguments&)> createInstaller;
    // A front end made with new; null when it cannot be made.
    std::function<StartupFrontEnd*(const FrontEndRequest&, StartupInstaller&)> createFrontEnd;
    // The dialog manager made with new.
    std::function<StartupDialogManager*(StartupInstaller&, StartupFrontEnd&, PFileConsole&)> createDialogManager;

    // Null: the platform's answers. Tests set them.
    // Null when a graphical front end can be shown, else why not.
    std::function<const char*()> graphicalMissingReason;
    std::function<bool()> isAdministrator;
    // Starts the uninstaller's child with an argument vector in a working
    // folder, without waiting for it.
    std::function<platform::ErrorCode(const std::vector<std::string>& arguments, const std::string& workingFolder)>
        startChild;
    // The processor check (0 or the code to end with, message in buffer).
    std::function<int(char* buffer, int size)> cpuCheck;
    // A 4096-byte override block to use instead of the executable's own.
    const char* overrideBlock = nullptr;
};
