// The uninstallation main path: the parent's hand-over to its child copy
// and the child's start.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/file_utils.h"
#include "common/paths.h"
#include "common/string_builder.h"
#include "installer/core/action_log.h"
#include "installer/core/protected_copy.h"
#include "installer/core/startup.h"
#include "platform/files.h"
#include "platform/filesystem.h"
#include "platform/folders.h"
#include "platform/heap_reuse.h"
#include "platform/process.h"
#include "platform/process_info.h"
#include "platform/program_wait.h"
#include "platform/console_input.h"
#include "platform/run_folder.h"
#include "platform/state_dir.h"
#include "platform/threads.h"
#include "platform/trusted_file.h"

namespace {

constexpr const char* kOrigin = "uninstallationMain";
constexpr const char* kCopyPrefix = "tindrauninst_";

// A fresh, empty file prefix + 7 characters + suffix in the run's private
// folder; empty when none could be made.
std::string privateCopyName(const char* suffix) {
    std::string folder;
    if (platform::runFolder(&folder) != platform::err::Success) return {};
    RefString name = uniqueFileName((folder + "/" + kCopyPrefix).c_str(), suffix);
    return name.isNull() ? std::string() : std::string(name.c_str());
}

// Starts the child from the handle on its copy: the file run is the one
// just written, whatever the name in the folder names by then. *child is
// the process to wait for when `keep` asks for it (kNoProcess when the test
// seam started it). *refusal says why root may not run the copy.
platform::ErrorCode startChild(const StartupServices& services, const std::vector<std::string>& arguments,
                               const std::string& workingFolder, platform::FileHandle program, int lockHandle,
                               bool keep, platform::ProcessId* child, std::string* refusal) {
    *child = platform::kNoProcess;
    if (services.startChild) return services.startChild(arguments, workingFolder);
    platform::StartInfo info;
    info.arguments = arguments;
    info.workingDirectory = workingFolder;
    info.programHandle = program;
    info.inheritedHandle = lockHandle;
    platform::ProcessId started = platform::kNoProcess;
    // The copy passes the check of any program root runs, by its name in
    // the run's folder, which must still lead to the file just written.
    const platform::ErrorCode code = platform::startTrustedProcess(info, &started, refusal);
    if (code != platform::err::Success) return code;
    // Otherwise the parent ends right after this; the child is not waited for.
    if (keep) *child = started;
    return code;
}

// Whether another installer waits for this uninstallation: it made the
// start event before starting this program, and times it by the events.
bool hostWaits() {
    std::unique_ptr<platform::NamedEvent> started(platform::NamedEvent::open("TindraUninstallerStart", false));
    return started != nullptr;
}

// A logged form of the argument vector (each argument quoted).
std::string describeArguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty()) text += ' ';
        text += '"' + argument + '"';
    }
    return text;
}

// The child runs from the copies its parent put into a private folder: that
// folder becomes this run's, and goes with both copies at the end.
void adoptParentFolder(const char* logCopy) {
    RefString folder = pathDirectory(logCopy);
    RefString name = pathFileName(logCopy);
    if (folder.isNull() || name.isNull()) return;
    if (std::string(name.c_str()).rfind(kCopyPrefix, 0) != 0) return;
    // A folder not adopted is removed by the next start, as a dead run's.
    (void)platform::adoptRunFolder(folder.c_str());
}

// The protected copy of the description, which the uninstallation goes by
// when the installation kept its copies; empty otherwise.
std::string keptDescription(const CommandLineArguments& arguments) {
    if (!protected_copy::hasLog(arguments.uninstallApp)) return {};
    return protected_copy::pathOf(arguments.uninstallApp, protected_copy::Kind::Description);
}

// The log the uninstallation goes by: the protected copy when the
// installation kept one (the installed log may be another user's), else
// the installed log.
std::string logToUndo(const CommandLineArguments& arguments) {
    return protected_copy::hasLog(arguments.uninstallApp)
               ? protected_copy::pathOf(arguments.uninstallApp, protected_copy::Kind::Log)
               : std::string(arguments.uninstallLog);
}

// A parent's option for its child, or "" when not given.
std::string childOption(const ParamList& params, const char* name) {
    const int32_t index = params.find(name);
    const Param* param = index >= 0 ? params.at(index) : nullptr;
    return param ? std::string(param->valueText()) : std::string();
}

// What the parent's hand-over needs, from either of its two starts.
struct HandOverInput {
    const CommandLineArguments& arguments;
    const ParamList& params;
    const StartupServices& services;
    PFileConsole& console;
    bool graphical;
};

// After a stop request, the parent's last line: what became of the child it
// passed the request to (its exit code is the parent's), or that its
// ending is not known.
void sayChildEnding(platform::ErrorCode waited, const platform::ProcessEnd& end, platform::ProcessId child) {
    const int signal = platform::stopRequestSignal();
    if (signal == 0 && waited == platform::err::Success) return;
    std::string line = signal != 0 ? "Stopped by " + platform::signalText(signal) + ": passed on to the uninstallation (process " +
                                         std::to_string(child) + "), which "
                                   : "The uninstallation (process " + std::to_string(child) + ") ";
    if (waited != platform::err::Success)
        line += std::string("ended in a way this process cannot learn (") + win32ErrorText(waited.value()).c_str() +
                "); exit code 255";
    else if (end.signal != 0)
        line += "ended by " + platform::signalText(end.signal) + "; exit code " + std::to_string(end.exitCode);
    else
        line += "ended with exit code " + std::to_string(end.exitCode);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The parent's part, under the product's lock `lock` (null when the
// installer object does not give it up; the child then takes it itself): the checked copy of
// the log, the copy of this program, and the child's start from that copy,
// to which the lock passes without being released. A parent that waits for
// its child gets its exit code in *childCode. Errors name the step; the
// copies of a failed hand-over stay in the run's folder, which goes with
// the run.
ErrorChain& handOverToChild(ErrorChain& err, const HandOverInput& in, std::unique_ptr<platform::FileLock>& lock,
                            std::uint32_t* childCode) {
    ErrorChain::release(err);
    *childCode = 0;
    const CommandLineArguments& arguments = in.arguments;
    // The child reads only this copy, so the original is checked here and
    // the copy taken from the descriptor that passed. It is not synced:
    // only the child reads it, while the page cache holds it, and a power
    // loss takes the run's folder with it; the original, which the child
    // marks (durably) before its first change, is what another try reads.
    std::string logCopy = privateCopyName(".log");
    ErrorChain refused;
    const std::string source = logToUndo(arguments);
    if (source != arguments.uninstallLog)
        in.console.Printf("Uninstalling by the protected copy %s of the action log", source.c_str());
    if (logCopy.empty() || copyTrustedLog(refused, source.c_str(), logCopy.c_str(), "action log",
                                            ActionLogFormat::kMaxLogBytes, nullptr, false)) {
        // Why the log was refused is the cause, a record of its own: the
        // two paths can fill this message's bounded text, and the reason
        // is what the person needs to know.
        return wrapError(err, refused, kOrigin, -2, "Unable to copy uninstaller log file (%s -> %s).",
                         arguments.uninstallLog, logCopy.c_str());
    }
    // A log whose head is damaged names nothing to undo: the user is told,
    // and the run ends as failed, before a child is started (the child
    // checks its copy again). The head is read from the checked copy, never
    // from the original, which could be a FIFO by now.
    if (checkActionLogHead(err, logCopy.c_str(), arguments.uninstallLog, keptDescription(arguments).c_str())) {
        // A private copy in the run's folder, which goes with the run.
        (void)platform::deleteFile(logCopy.c_str());
        return err;
    }
    std::string self;
    if (platform::executablePath(&self) != platform::err::Success || self.size() >= 1560)
        return newError(err, kOrigin, -3, "Unable to obtain module file name!");
    // The copy is written and opened again through the private folder's
    // handle, never by a path someone could have swapped.
    std::string selfCopy = privateCopyName(".dll");
    platform::FileHandle program = platform::kInvalidFile;
    // The name only reserves a fresh one; the copy is made exclusively below.
    if (!selfCopy.empty()) (void)platform::deleteFile(selfCopy.c_str());
    RefString copyName = pathFileName(selfCopy.c_str());
    if (selfCopy.empty() || copyName.isNull() ||
        platform::copyRunningProgramIntoRunFolder(copyName.c_str(), &program) != platform::err::Success) {
        return newError(err, kOrigin, -4, "Unable to copy installer executable (%s -> %s).", self.c_str(),
                        selfCopy.c_str());
    }

    // The lock goes to the child with its descriptor, named on its command
    // line: a run of the product that waits for it cannot come in between
    // the copies above and the child's removal. A test's stand-in for the
    // start gets no descriptor; the lock is held until it has returned.
    const bool handLock = lock && lock->locked() && !in.services.startChild;
    std::vector<std::string> child =
        uninstallChildArguments(arguments, in.params, selfCopy.c_str(), logCopy.c_str(), source.c_str(),
                                handLock ? lock->handle() : -1);
    in.console.Printf("Calling uninstaller process. Command line: %s", describeArguments(child).c_str());
    ErrorChain ignored;
    in.console.Close(ignored);

    // Typed at a shell with the console front end, the command holds the
    // terminal until the child has ended: the prompt comes back after the
    // child's last line, and the child's exit code is the command's. A
    // graphical hand-over and one another installer times by the named
    // events end at once.
    const bool waitForChild = !in.graphical && !hostWaits();
    std::string workingFolder = platform::tempDirectory();
    platform::ProcessId started = platform::kNoProcess;
    std::string refusal;
    platform::ErrorCode code = startChild(in.services, child, workingFolder, program,
                                          handLock ? lock->handle() : -1, waitForChild, &started, &refusal);
    // Only read through here: a failed close loses nothing.
    (void)platform::closeFile(program);
    if (code != platform::err::Success) {
        RefString reason = win32ErrorText(code);
        return newError(err, kOrigin, -5, "Unable to create uninstall process! (%s)",
                        !refusal.empty()  ? refusal.c_str()
                        : reason.isNull() ? "<unknown>"
                                          : reason.c_str());
    }
    // The child holds the lock now through its copy of the descriptor.
    if (handLock) lock->handedOver();
    // The copies now belong to the child, which removes them. A parent that
    // waits takes the folder back when the child has ended, however it
    // ended (a child killed at a question cannot clean up), and Ctrl+C
    // meant for the child's question does not end the parent first.
    std::string handedFolder;
    // Without the folder's name the child's copies are left to the next start, as a dead run's.
    if (started != platform::kNoProcess) (void)platform::runFolder(&handedFolder);
    platform::handOverRunFolder();
    if (started != platform::kNoProcess) {
        platform::CancelKeyIgnored keepWaiting;
        // A stop request to this process goes on to the child, which ends
        // as a cancel there would; its ending is this command's.
        platform::ProcessEnd end;
        const platform::ErrorCode waited = platform::waitProgramEnd(started, &end, {});
        *childCode = waited == platform::err::Success ? end.exitCode : std::uint32_t(-1);
        sayChildEnding(waited, end, started);
        if (!handedFolder.empty() && platform::adoptRunFolder(handedFolder.c_str()) == platform::err::Success)
            platform::removeRunFolder();
    }
    return err;
}

// The child's lock: the one its parent handed down with the descriptor
// its command line names, when that still holds the product's lock file;
// otherwise the child takes the lock itself, as any run does. True when
// the lock was handed over: it was then held without a break from before
// the parent's copies until now.
bool adoptHandedLock(const CommandLineArguments& arguments, const ParamList& params, StartupInstaller& installer,
                     PFileConsole& console) {
    const std::string named = childOption(params, "handedLock");
    if (named.empty()) return false;
    char* end = nullptr;
    const long handle = std::strtol(named.c_str(), &end, 10);
    if (end == named.c_str() || *end != 0 || handle < 0 || handle > 1 << 20) return false;
    std::unique_ptr<platform::FileLock> lock =
        platform::FileLock::adopt(productLockPath(arguments.uninstallApp), int(handle));
    if (!lock->locked()) {
        console.Printf("The lock of %s was not handed over (%d); taking it", arguments.uninstallApp,
                       int(lock->error().value()));
        return false;
    }
    console.Printf("Holding the lock of %s as the parent handed it over", arguments.uninstallApp);
    installer.adoptProductLock(std::move(lock));
    return true;
}

// The child undoes the log its parent copied only while that is still the
// product's: a run of the product that came in between (a reinstallation)
// wrote another, and undoing the older copy would remove what that run
// made by records that no longer describe it. Asked only when the lock
// was not handed over with the copies.
ErrorChain& checkLogStillCurrent(ErrorChain& err, const CommandLineArguments& arguments, const ParamList& params) {
    ErrorChain::release(err);
    const std::string source = childOption(params, "copiedLog");
    if (source.empty()) return err;
    // The copy is viewed where it lies and the original compared with it
    // piece by piece: neither is read whole into fresh memory (megabytes
    // for a large product, each page a trap on a virtual machine).
    platform::TrustedFileView copied;
    std::string why;
    if (platform::viewTrustedFile(arguments.uninstallLog, ActionLogFormat::kMaxLogBytes, &copied, &why) !=
        platform::err::Success)
        return err;  // the head check that follows says why
    bool same = false;
    const platform::ErrorCode read =
        platform::trustedFileEquals(source.c_str(), ActionLogFormat::kMaxLogBytes, copied.bytes(), &same, &why);
    if (read == platform::err::Success && same) return err;
    // Why the original cannot be read again is the cause, a record of its
    // own: it names paths itself, and with the paths of this message it
    // could fill the message's bounded text and cut off the reason.
    ErrorChain cause;
    if (read != platform::err::Success) newError(cause, kOrigin, -1, "%s", why.c_str());
    return wrapError(err, cause, kOrigin, -1,
                     "The action log %s changed after this uninstallation copied it (%s): another run of %s came in "
                     "between. Nothing was changed; start the uninstallation again.",
                     source.c_str(), read == platform::err::Success ? "its content differs" : "it cannot be read again",
                     arguments.uninstallApp);
}

}  // namespace

void keepMemoryForTheUninstallation(const CommandLineArguments& arguments) {
    // The child sees its log and its description where they lie (not
    // copied); what it keeps of the log's records while it undoes them
    // (the paths kept for last, the folders) grows with the log, to about a
    // quarter of its size for a log of many small files. Whatever the log,
    // it opens its stores, makes its installer object and reads its
    // description: about a megabyte, however small the product.
    constexpr std::int64_t kEveryRun = std::int64_t(1) << 20;
    std::int64_t logBytes = 0;
    if (!arguments.child || platform::pathFileSize(arguments.uninstallLog, &logBytes) != platform::err::Success)
        logBytes = -1;
    platform::keepFreedMemoryForReuse(logBytes < 0 ? 0 : std::size_t(kEveryRun + logBytes / 4));
}

bool handOverFirst(const CommandLineArguments& arguments, const ParamList& params, const StartupServices& services,
                   PFileConsole& console, int* exitCode) {
    *exitCode = 0;
    if (arguments.child || !arguments.uninstallLogGiven || !arguments.uninstallAppGiven || !arguments.uninstallApp[0] ||
        arguments.help > 0)
        return false;
    if (!(services.isAdministrator ? services.isAdministrator() : platform::isAdministrator())) return false;
    // Only a lock that is free at once: a wait is shown to the person, with
    // the front end this start leaves out.
    auto lock = std::make_unique<platform::FileLock>(productLockPath(arguments.uninstallApp), true, false);
    if (!lock->locked()) return false;
    // Naming the holder only helps a waiting run say whom it waits for.
    (void)lock->noteHolder();
    console.Printf("Uninstalling. Uninstall file: %s", arguments.uninstallLog);
    const HandOverInput in{arguments, params, services, console, arguments.gui != 0};
    // From the copies to the child's end, a stop request is the child's to
    // answer (platform/program_wait.h).
    const platform::StopRequestHandling stopRequests;
    ErrorChain err;
    std::uint32_t childCode = 0;
    if (handOverToChild(err, in, lock, &childCode)) {
        // The full start tries again and says why it fails.
        console.Printf("The uninstallation's light start failed (%s); starting in full", err.toString().c_str());
        return false;
    }
    signalUninstallerEnd();
    *exitCode = int(childCode);
    return true;
}

std::vector<std::string> uninstallChildArguments(const CommandLineArguments& arguments, const ParamList& params,
                                                 const char* executableCopy, const char* logCopy,
                                                 const char* copiedFrom, int lockHandle) {
    std::vector<std::string> child;
    child.push_back(executableCopy);
    // Each value travels in one argument of its own; the enclosing quotes
    // keep it exactly as it is (the option reader removes one pair).
    child.push_back(std::string("-uninstall=\"") + logCopy + "\"");
    child.push_back(std::string("-uninstallApp=\"") + arguments.uninstallApp + "\"");
    child.push_back("-child");
    if (copiedFrom && *copiedFrom) child.push_back(std::string("-copiedLog=\"") + copiedFrom + "\"");
    if (lockHandle >= 0) child.push_back("-handedLock=" + std::to_string(lockHandle));
    if (arguments.gui == 0) child.push_back("-gui=0");
    if (arguments.quiet != -1) {
        child.push_back("-quiet=" + std::to_string(arguments.quiet));
    } else {
        child.push_back(params.find("quiet") >= 0 ? "-quiet=1" : "-quiet=");
    }
    if (arguments.autoMode) child.push_back("-auto");
    if (arguments.debugLevel != 0) child.push_back("-debug=" + std::to_string(arguments.debugLevel));
    return child;
}

// The lines an uninstallation that succeeded ends with, for one that finds
// nothing left to do (no description to show its pages from): the status
// line of its progress, then the front end's own ending.
namespace {
void sayUninstalled(const CommandLineArguments& arguments, StartupFrontEnd& ui) {
    constexpr const char* kDone = "The uninstall was successful.";
    if (ui.isGraphical()) {
        ui.showMessage(kDone, nullptr, MessageInformation, 0);
        return;
    }
    if (ui.selectInputProvider(arguments.autoMode ? "autoUninstall" : "uninstall") != 0) {
        ui.showMessage(kDone, nullptr, MessageInformation, 0);
        return;
    }
    ui.setStatus(kDone);
    ui.finishUI();
}
}  // namespace

ErrorChain& uninstallationMain(ErrorChain& err, StartupContext* context) {
    ErrorChain::release(err);
    CommandLineArguments& arguments = *context->arguments;
    StartupInstaller& installer = *context->installer;
    StartupFrontEnd& ui = *context->ui;
    PFileConsole& console = *context->console;

    if (!arguments.uninstallLogGiven || !arguments.uninstallAppGiven)
        return newError(err, kOrigin, -1, "Action log and uninstall app name are required, but were not specified.");
    console.Printf("Uninstalling. Uninstall file: %s", arguments.uninstallLog);

    // One run per product: a removal or installation of it that runs now
    // is waited for; a product gone by then leaves nothing to uninstall,
    // which for its registered command is success. 0: go on.
    auto takeTurn = [&]() -> int {
        const int turn = installer.takeTurnToUninstall(arguments.uninstallApp, arguments.uninstallLog, &ui);
        if (turn == 0) return 0;
        signalUninstallerEnd();
        if (turn == -2) {
            const std::string failure = installer.lockFailure();
            newError(err, kOrigin, -1, "%s", failure.c_str());
            return -1;
        }
        if (turn < 0 && installer.endedByRequest()) {
            // The wait was cancelled, and said so: no error follows.
            newError(err, kOrigin, -1, "The wait for the other run of %s was cancelled", arguments.uninstallApp);
            return -1;
        }
        if (turn < 0) {
            newError(err, kOrigin, -1,
                     "Another installation or uninstallation of %s is still running; nothing was changed. Try again "
                     "when it has finished.",
                     arguments.uninstallApp);
            return -1;
        }
        if (turn == 2) {
            // Everything the log names is undone already: the run ends as
            // an uninstallation that succeeded ends, with its usual lines.
            sayUninstalled(arguments, ui);
            ui.setExitCode(0);
            newError(err, nullptr, 1, "Everything the log names is undone");
            return 1;
        }
        char text[1024];
        formatBounded(text, sizeof text, "%s is not installed (any more): there is nothing to uninstall.",
                      arguments.uninstallApp);
        ui.showMessage(text, nullptr, MessageInformation, 0);
        ui.setExitCode(0);
        newError(err, nullptr, 1, "Nothing to uninstall");
        return 1;
    };

    if (!arguments.child) {
        if (takeTurn() != 0) return err;
        // The copies are made under the product's lock, which passes to the
        // child: a reinstallation that replaces the registered program and
        // log waits until the child has ended.
        std::unique_ptr<platform::FileLock> lock = installer.takeProductLock();
        const HandOverInput in{arguments, *context->params, *context->services, console, ui.isGraphical() != 0};
        std::uint32_t childCode = 0;
        if (handOverToChild(err, in, lock, &childCode)) {
            signalUninstallerEnd();
            return err;
        }
        ui.setExitCode(int(childCode));
        return newError(err, nullptr, 1, "All fine");
    }

    adoptParentFolder(arguments.uninstallLog);
    {
        std::unique_ptr<platform::NamedEvent> started(platform::NamedEvent::open("TindraUninstallerStart", false));
        if (started) started->set();
    }
    const bool heldThroughout = adoptHandedLock(arguments, *context->params, installer, console);
    if (takeTurn() != 0) return err;
    // Under a lock held since before the copy no run of the product can
    // have come in between: only a child that had to take the lock itself
    // looks at the original again.
    if (!heldThroughout && checkLogStillCurrent(err, arguments, *context->params)) {
        signalUninstallerEnd();
        return err;
    }
    if (checkActionLogHead(err, arguments.uninstallLog, nullptr, keptDescription(arguments).c_str())) return err;
    StartupInstaller::InitFlags flags;
    flags.uninstall = true;
    if (protected_copy::hasLog(arguments.uninstallApp)) flags.protectedRegistration = arguments.uninstallApp;
    flags.backup = false;
    flags.loadPackagedFiles = false;
    if (installer.init(err, arguments.uninstallLog, 0, flags))
        return wrapError(err, err, kOrigin, -1, "Uninstallation initialization failed.");

    if (arguments.gui != 0) return context->dialogManager->start(err);
    if (arguments.quiet != 0 && !arguments.autoMode) {
        ui.showMessage("Using '-quiet' option, without '-auto'. Uninstallation may block for input.", nullptr,
                       MessageWarning, 0);
    }
    if (int r = ui.selectInputProvider(arguments.autoMode ? "autoUninstall" : "uninstall"))
        return newError(err, kOrigin, r, "Initialization of input provider failed.");
    return context->dialogManager->start(err);
}
