/*
 * Takes the process from its arguments to an exit code. installerEntry checks the processor,
 * splits the command line and calls commonMain, which settles the front end, makes installer,
 * front end and dialog manager in that order, and gives the front end installerMainProc to call
 * back. That callback requires administrator rights, prepares the installer and runs the install
 * or the uninstall path. The stages share one StartupContext of plain pointers to commonMain's
 * locals. Failures travel in an ErrorChain, which tests true once it holds a record: negative
 * codes are shown as errors, while the usage text stops the run with code 1.
 */
#include "installer/core/startup.h"

#include <cstdio>
#include <memory>
#include <string>

#include "common/cpu_check.h"
#include "common/file_utils.h"
#include "common/string_builder.h"
#include "installer/core/image_markers.h"
#include "installer/core/installer_checksum.h"
#include "installer/core/startup_message.h"
#include "installer/core/store_failure.h"
#include "platform/process_info.h"
#include "platform/program_wait.h"
#include "platform/run_folder.h"
#include "platform/threads.h"

namespace {

constexpr const char* kInstallOrigin = "installationMain";

// Null means that a graphical front end can be shown; otherwise the text says why not. A function
// set in the services takes the place of the platform's own check.
const char* graphicalMissingReason(const StartupServices& services) {
    return services.graphicalMissingReason ? services.graphicalMissingReason()
                                           : platform::graphicalDisplayMissingReason();
}

bool runsAsAdministrator(const StartupServices& services) {
    return services.isAdministrator ? services.isAdministrator() : platform::isAdministrator();
}

// The usage text as the result of a main path: exit code 0 and a quiet stop.
ErrorChain& showUsageAndStop(ErrorChain& err, StartupContext* context) {
    CommandLineArguments::printUsage(*context->ui, context->arguments->help);
    context->ui->setExitCode(0);
    // The record makes the chain test true, so callers stop as they do on a failure, but its code
    // 1 is not negative, so installerMainProc shows no error for it.
    return newError(err, nullptr, 1, "%s", "");
}

// The texts of every record, newest first, joined by "\r\n".
RefString joinedTexts(const ErrorChain& chain) {
    StringBuilder text;
    // The chain is linked from the newest record to its cause, so the text reads from the
    // outermost failure down to the root.
    for (ErrorRecord* record = chain.newest(); record; record = record->cause) {
        if (record != chain.newest()) text.append("\r\n");
        text.append(record->text);
    }
    return RefString::fromCString(text.c_str());
}

}  // namespace

// Without origins the result equals joinedTexts. With them, a record from installationMain with
// code -2 begins "[installationMain] (-2): ", and its cause follows on the next line.
RefString formatErrorChain(const ErrorChain& chain, bool withOrigins) {
    StringBuilder text;
    for (ErrorRecord* record = chain.newest(); record; record = record->cause) {
        if (record != chain.newest()) text.append("\r\n");
        if (withOrigins) text.appendFormat("[%s] (%d): ", record->origin ? record->origin : "<unknown>", record->code);
        text.append(record->text);
    }
    return RefString::fromCString(text.c_str());
}

void signalUninstallerEnd() {
    // A null event is the ordinary case of a run nobody waits for, so it is passed over without a
    // message.
    std::unique_ptr<platform::NamedEvent> event(platform::NamedEvent::open("TindraUninstallerEnd", false));
    if (event) event->set();
}

int installerEntry(int argc, const char* const* argv, const StartupServices& services) {
    // Comes first because a write to a closed pipe would otherwise end the process by signal, and
    // the run folder's guard below would never run.
    platform::ignoreBrokenPipeSignal();
    // The private folder goes at the end of the run, whichever way it ends.
    platform::RunFolderGuard runFolder;

    // Zeroed so that the box below gets a terminated text even if the check writes nothing.
    char message[1024] = {};
    // Any code but 0 stops the run before the arguments are looked at and becomes the exit code.
    int cpu = services.cpuCheck ? services.cpuCheck(message, sizeof message)
                                : checkRequiredCpu(message, sizeof message);
    if (cpu != 0) {
        showStartupMessageBox(message, true);
        return cpu;
    }

    ParamList params;
    std::string self;
    // A path of 1559 characters is taken, one of 1560 is not. A failure here is not reported: the
    // installer path just stays unset, and installationMain repeats the test where it needs the
    // path.
    if (platform::executablePath(&self) == platform::err::Success && self.size() < 1560)
        InstallerFileUtils::setInstallerPath(self.c_str());

    // Skips the program's name: with argc 2, one argument is handed on from argv[1]. With no
    // arguments an empty text is parsed instead.
    int parsed = argc > 1 ? params.fromArguments(argc - 1, argv + 1) : params.parse("", char(0xAC));
    int result;
    if (parsed != 0) {
        showStartupMessageBox("ERROR: Command line couldn't be parsed. Exiting!", true);
        result = -1;
    } else {
        result = commonMain(params, services);
    }
    // Cleared only after commonMain has returned, since the context in there points at this list
    // until the installer is gone.
    params.clear();
    return result;
}

int commonMain(ParamList& params, const StartupServices& services) {
    // find gives a position, so 0 counts as found. A test run ends here, before a log, a front end
    // or an installer exists.
    if (params.find("testRun") >= 0) return 0;

    PFileConsole console;
    CommandLineArguments arguments;
    ErrorChain err;
    // Debug options are read ahead of all others so that the console can already log while the
    // rest is parsed.
    arguments.initDebug(err, params, console);
    console.Printf("Running commonMain()");
    if (err) {
        RefString text = joinedTexts(err);
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        return 0;
    }
    console.Printf("Installer build: %s from Jan 13 2020, 19:38:15", InstallerFileUtils::getBuildId());

    if (arguments.initArguments(err, params, console, services.overrideBlock)) {
        RefString text = formatErrorChain(err, arguments.debugLevel > 1);
        // gui may still be -1 (not decided) here, which counts as graphical for this box.
        showStartupMessageBox(text.c_str(), arguments.gui != 0);
        return err.code();
    }

    // The front end.
    if (arguments.configFileGiven || arguments.autoMode) {
        // An answer file or auto mode wins over a graphical front end that was asked for. quiet
        // changes only from -1 (not given) to 1, so an explicit 0 stays 0.
        arguments.gui = 0;
        if (arguments.quiet == -1) arguments.quiet = 1;
    } else {
        if (arguments.quiet == -1) arguments.quiet = 0;
        if (arguments.gui == -1) {
            const char* missing = graphicalMissingReason(services);
            // Only an undecided gui falls back to the console. One that was asked for keeps its
            // value and fails in the check below when no display is there.
            arguments.gui = missing ? 0 : 1;
            if (missing) console.Printf("No graphical display available (%s): using the console front end", missing);
        }
    }
    if (arguments.gui != 0) {
        if (const char* missing = graphicalMissingReason(services)) {
            char text[512];
            formatBounded(text, sizeof text,
                          "ERROR: The graphical front end was asked for (-gui=%d), but it cannot be shown: %s.",
                          arguments.gui, missing);
            console.Printf("%s", text);
            // Passes false because the graphical front end has just been found impossible to show.
            showStartupMessageBox(text, false);
            return -1;
        }
    }

    // A registered uninstallation's first process only copies, starts its
    // child and waits for it: it sets up nothing more when it need not.
    if (int handedCode = 0; handOverFirst(arguments, params, services, console, &handedCode)) {
        console.Printf("(Un)Installation finished (res=%d)", handedCode);
        return handedCode;
    }

    // Must come before createInstaller, so that the installer's own allocations are already
    // covered.
    if (arguments.uninstallLogGiven) keepMemoryForTheUninstallation(arguments);
    std::shared_ptr<StartupInstaller> installer = services.createInstaller(arguments);
    if (!installer) {
        showStartupMessageBox("ERROR: The installer could not be created.", arguments.gui != 0);
        return -1;
    }
    FrontEndRequest request;
    request.graphical = arguments.gui != 0;
    request.uninstall = arguments.uninstallAppGiven != 0;
    request.ignoreErrors = arguments.ignoreErrors;
    request.quiet = arguments.quiet;
    std::unique_ptr<StartupFrontEnd> ui(services.createFrontEnd(request, *installer));
    if (!ui) {
        showStartupMessageBox("ERROR: The front end could not be created.", arguments.gui != 0);
        return -1;
    }
    // Taken from the front end that was really made, not from the request.
    installer->setGraphical(ui->isGraphical());
    std::unique_ptr<StartupDialogManager> dialogManager(services.createDialogManager(*installer, *ui, console));
    if (!dialogManager) {
        showStartupMessageBox("ERROR: The dialog manager could not be created.", arguments.gui != 0);
        return -1;
    }
    // The two need each other: the manager is built on the front end, which can learn of it only
    // afterwards, and must before run.
    ui->setDialogManager(dialogManager->dialogManager());

    // Borrows everything; the owners are locals of this function and outlive the run.
    StartupContext context;
    context.params = &params;
    context.arguments = &arguments;
    context.console = &console;
    context.installer = installer.get();
    context.ui = ui.get();
    context.dialogManager = dialogManager.get();
    context.services = &services;
    int exitCode = 0;
    {
        // From here to the run's end a stop request (SIGTERM, SIGHUP, and
        // SIGINT where no console answers the key) ends the run at its next
        // step with its ending, whatever stage it is in: before the lock,
        // while waiting for another run, on a page, in a step.
        const platform::StopRequestHandling stopRequests;
        exitCode = ui->run(installerMainProc, &context, dialogManager->dialogManager());
        // endRun takes the run's code and may return another, so it comes before the check for a
        // failed operation, which has the last word: 0 from both still ends as -1.
        exitCode = dialogManager->endRun(exitCode);
        // A failed installation or uninstallation stays failed, whatever the
        // dialogs that followed it reported.
        if (dialogManager->operationFailed()) exitCode = -1;
        // One ending per run, the last line on standard output, in every
        // front end.
        const std::string ending = dialogManager->runEnding();
        if (!ending.empty()) ui->sayRunEnding(ending.c_str());
    }
    console.Printf("(Un)Installation finished (res=%d)", exitCode);

    // Closed before the end is signalled, so a process woken by the event does not find this run
    // still writing the log.
    installer->closeActionLog();
    if (arguments.uninstallAppGiven) {
        signalUninstallerEnd();
        // The child's copy of the action log goes; a log named from
        // anywhere else is never deleted.
        if (arguments.child && platform::isInRunFolder(arguments.uninstallLog))
            // Best effort: a copy in the run's folder, which goes with the run.
            (void)InstallerFileUtils::deleteFile(arguments.uninstallLog);
    }

    // The manager was built on the other two and the front end on the installer, so they go in
    // reverse. The early returns above get the same order from the locals' destruction.
    dialogManager.reset();
    ui.reset();
    installer.reset();
    return exitCode;
}

int installerMainProc(StartupContext* context) {
    CommandLineArguments& arguments = *context->arguments;
    StartupFrontEnd& ui = *context->ui;
    // Held in a local so that it covers the whole callback, including each early return.
    const StoreWaitsSaid storeWaits(&ui, context->console);
    if (!runsAsAdministrator(*context->services)) {
        ui.showMessage(arguments.child ? "Could not start with administrator access.\n Please restart with elevated rights."
                                       : "This program requires administrator access.\nPlease restart with elevated rights.",
                       nullptr, MessageError, 0);
        ui.setExitCode(-1);
        return -1;
    }

    StartupInstaller& installer = *context->installer;
    installer.setLogging(context->console, arguments.debugLevel);
    if (arguments.configFileGiven) installer.setConfigFilePath(arguments.configFile);
    installer.setCommandLine(context->params);

    ErrorChain err;
    if (installer.initVariables(err, "HostInstallation", context->console)) return err.code();

    // The usage text of an uninstallation needs no package and is printed here. An installation
    // prints its own in installationMain, once the package is loaded. Both stop with code 1 and
    // exit code 0.
    if (arguments.uninstallLogGiven) {
        if (arguments.help > 0) {
            CommandLineArguments::printUsage(ui, arguments.help);
            ui.setExitCode(0);
            return 1;
        }
        uninstallationMain(err, context);
    } else {
        installationMain(err, context);
    }

    // Code 0 (success) and code 1 (usage shown) pass both branches without a message.
    if (err.code() < 0 && (ui.startupNoticeCancelled() || installer.endedByRequest())) {
        // Ended by the person or a stop request before the first page (the
        // wait for another run, or after an interrupted one was undone):
        // its ending says so, and no error follows it.
        ui.setExitCode(installer.endedByRequest() ? installer.requestExitCode() : -1);
    } else if (err.code() < 0) {
        RefString text = err.toString();
        context->console->Printf("ERROR: %s", text.c_str());
        // The log line above gets the chain's own text; the person sees origins and codes only
        // from debug level 2 on.
        RefString shown = formatErrorChain(err, arguments.debugLevel > 1);
        // An unattended run that was refused before its dialogue keeps the
        // fixed ending line its callers look for; the refusal follows it.
        if (arguments.autoMode || arguments.configFileGiven)
            ui.showMessage(arguments.uninstallLogGiven ? "The automatic uninstaller has encountered an ERROR!"
                                                       : "The automatic installer has encountered an ERROR!",
                           nullptr, MessageInformation, kMessageUntitled);
        ui.showMessage(shown.c_str(), nullptr, MessageError, 0);
    }
    return err.code();
}

ErrorChain& installationMain(ErrorChain& err, StartupContext* context) {
    // Empties the chain first, because the tests below take any record in it as a failure.
    ErrorChain::release(err);
    CommandLineArguments& arguments = *context->arguments;
    StartupInstaller& installer = *context->installer;
    StartupFrontEnd& ui = *context->ui;

    std::string path;
    int32_t offset = 0;
    bool havePackage = true;
    // The package comes from the file named on the command line with its offset, or else from the
    // running executable when an offset was patched into it. With neither, only the usage text can
    // still be given.
    if (arguments.binGiven) {
        path = arguments.bin;
        offset = arguments.binaryOffset;
    } else if (!isBinaryOffsetPatched()) {
        havePackage = false;
    } else {
        if (platform::executablePath(&path) != platform::err::Success || path.size() >= 1560)
            return newError(err, kInstallOrigin, -1, "Fatal installer error - obtaining installation file name.");
        offset = patchedPackageOffset();
    }
    // The empty path also catches a bin option given without a value.
    if (!havePackage || path.empty()) {
        if (arguments.help > 0) return showUsageAndStop(err, context);
        return newError(err, kInstallOrigin, -2,
                        "The installer is missing the installer binary and has none specified on the command line.");
    }

    context->console->Printf("Early initialization installation with file: %s and offset: %d", path.c_str(), offset);
    StartupInstaller::InitFlags flags;
    flags.uninstall = false;
    flags.backup = arguments.backup != 0;
    flags.loadPackagedFiles = false;
    if (installer.init(err, path.c_str(), offset, flags)) return err;
    if (installer.executeCommandLineOverrides(err, &ui)) return err;
    // Asked only after init and the overrides, so with a package at hand a failure in either is
    // reported instead of the usage text.
    if (arguments.help > 0) return showUsageAndStop(err, context);
    installer.readSplashScreen(&ui);

    // Applies to a package carried in the running executable; one named by the bin option is not
    // compared here.
    if (!arguments.binGiven && isBinaryOffsetPatched()) {
        if (!verifyInstallerChecksum(path.c_str())) {
            return newError(err, kInstallOrigin, -3,
                            "The checksum of the installation does not match. This could indicate a broken download.");
        }
        context->console->Printf("Checksum successfully verified.");
    }

    // The graphical front end needs no input provider, so the choice below concerns the console
    // alone.
    if (arguments.gui != 0) return context->dialogManager->start(err);

    // Stays empty for an interactive console run. An answer file goes before auto mode when both
    // are given.
    const char* provider = "";
    if (arguments.configFileGiven) {
        provider = arguments.configFile;
    } else if (arguments.autoMode) {
        provider = "autoInstall";
    } else if (arguments.quiet != 0) {
        // commonMain turned an absent quiet into 0 for such a run, so a value other than 0 was
        // given explicitly.
        ui.showMessage("Using '-quiet' option, without '-auto' or '-configFile'. Installation may block for input.",
                       nullptr, MessageWarning, 0);
    }
    // Anything but 0 is a failure and is passed on as the record's code.
    if (int r = ui.selectInputProvider(provider))
        return newError(err, kInstallOrigin, r, "Initialization of input provider failed!");
    return context->dialogManager->start(err);
}
