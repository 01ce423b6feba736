// Program starts: documents and web addresses opened by the desktop,
// programs started from a command line (waited for or not), programs run
// on a pool thread while the calling thread keeps the front end alive, and
// programs whose output is read through a pipe.
//
// A command line is split into an argument vector by the Windows rules and
// started directly: no shell ever reads it. A working folder is the
// child's only; the installer's own current folder never changes, since
// other threads work with relative paths meanwhile.
#include <atomic>
#include <csignal>
#include <functional>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "installer/core/installer_ui.h"
#include "installer/windows/wini.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/open_document.h"
#include "platform/process.h"
#include "platform/program_wait.h"
#include "platform/search_path.h"
#include "platform/terminal_handover.h"
#include "platform/threads.h"

namespace {

constexpr char kExitCodeText[] = "Created process exit code: ";
constexpr char kSignalEndText[] = "Created process ended by ";
constexpr char kStoppedText[] = "Created process was stopped";
constexpr char kRefusedText[] = "Refused to run the program: ";
constexpr char kOrigin[] = "Wini::createProcess";

// The text of a system code for messages; "<unknown>" when there is none.
RefString codeText(uint32_t code) {
    RefString text = win32ErrorText(code);
    if (text.empty()) text.assign("<unknown>");
    return text;
}

constexpr char kPipeOrigin[] = "Wini::pipeProcess";

bool reportIs(const ErrorChain& err, const char* prefix, size_t length) {
    const ErrorRecord* record = err.newest();
    return record && record->origin &&
           (std::strcmp(record->origin, kOrigin) == 0 || std::strcmp(record->origin, kPipeOrigin) == 0) &&
           std::strncmp(record->text, prefix, length) == 0;
}

// Starts the program named by info.arguments[0] when root may run it
// (platform::startTrustedProcess); a refusal is reported with its reason
// as the text (a negative code, so the reason is what a failure line says).
// A start that failed otherwise is reported as `origin` reports it.
ErrorChain& startChecked(ErrorChain& err, const platform::StartInfo& info, platform::ProcessId* process,
                         const char* origin) {
    std::string refusal;
    const platform::ErrorCode started = platform::startTrustedProcess(info, process, &refusal);
    if (started == platform::err::Success) return err;
    if (!refusal.empty())
        return newError(err, origin, -int32_t(started.value()), "%s%s", kRefusedText, refusal.c_str());
    if (std::strcmp(origin, kPipeOrigin) == 0)
        return newError(err, origin, int32_t(started), "Failed to open process pipe");
    RefString text = codeText(started.value());
    return newError(err, origin, int32_t(started), "CreateProcess(..) failed: (%d) %s", int(started), text.c_str());
}

// What a console does while the run waits for a program: it shows the
// lines it holds and answers Ctrl+C at once. A graphical front end's
// window is kept alive by its own thread.
std::function<void()> frontEndWhileWaiting(InstallerUI* ui) {
    if (!ui || ui->isGraphical()) return {};
    return [ui] { ui->processEvents(); };
}

// What stopped a program the wait then ended, for its line.
std::string stopText(int stoppedBy) {
    if (stoppedBy < 0) return " (a process of its group) and was ended: the run does not wait for a stopped program";
    const std::string by = " by " + platform::signalText(stoppedBy);
    if (stoppedBy == SIGTTIN || stoppedBy == SIGTTOU)
        return by + ": it read or set the terminal, which the run could not give it; it was ended";
    return by + " and was ended: the run does not wait for a stopped program";
}

// Reports how a program ended when that is a failure: a code other than
// 0, or a signal (never a success, whatever it was), or a stop the wait
// ended it for (whatever it then ended with).
ErrorChain& reportProgramEnd(ErrorChain& err, platform::ErrorCode waited, const platform::ProcessEnd& end,
                             const char* origin) {
    if (waited.failed()) {
        RefString text = codeText(waited.value());
        return newError(err, origin, int32_t(waited), "The program could not be waited for: (%d) %s", int(waited),
                        text.c_str());
    }
    if (end.stoppedBy != 0)
        return newError(err, origin, int32_t(end.exitCode), "%s%s", kStoppedText, stopText(end.stoppedBy).c_str());
    if (end.signal != 0)
        return newError(err, origin, int32_t(end.exitCode), "%s%s", kSignalEndText,
                        platform::signalText(end.signal).c_str());
    if (end.exitCode != 0) newError(err, origin, int32_t(end.exitCode), "%s%d", kExitCodeText, int(end.exitCode));
    return err;
}

// Waits for a program and reports how it ended when that is a failure.
ErrorChain& awaitProgram(ErrorChain& err, platform::ProcessId process, const char* origin, InstallerUI* ui = nullptr) {
    platform::ProcessEnd end;
    const platform::ErrorCode waited = platform::waitProgramEnd(process, &end, frontEndWhileWaiting(ui));
    if (ui) ui->programWroteToConsole();
    return reportProgramEnd(err, waited, end, origin);
}


// The command line: the file (quoted unless Unquoted), then a blank and the
// arguments when there are any (`evenEmpty`: also for an empty text).
std::string composeCommandLine(const char* file, const char* arguments, int flags, bool evenEmpty) {
    std::string line;
    const bool quoted = !(flags & RunProgramFlags::Unquoted);
    if (quoted) line += '"';
    line += file;
    if (quoted) line += '"';
    if (arguments && (evenEmpty || *arguments)) {
        line += ' ';
        line += arguments;
    }
    return line;
}

void appendExtraArguments(std::string& line, const RunProgramExDesc* description) {
    if (!description || description->arguments.count <= 0) return;
    for (const RefString& argument : description->arguments) {
        line += ' ';
        if (argument.c_str()) line += argument.c_str();
    }
}

// The work order of an asynchronous program: read by the pool thread while
// the caller waits in runProgram.
struct RunProgramParams {
    RefString file;
    RefString arguments;
    RefString workingDirectory;
    int flags = 0;
    const RunProgramExDesc* description = nullptr;
};

}  // namespace

namespace AsynchronousRunProgram {

// One asynchronous program. The caller and the pool thread each hold a
// reference; the last to let go frees it, so the procedure outlives its
// run even when the installer object goes first. The result moves from the
// pool thread to the caller; no error record is ever shared between them.
class RunProgramThread final : public TUtils::ThreadProcedure {
public:
    void run(void* data) override {
        ErrorChain outcome;
        if (auto* params = static_cast<RunProgramParams*>(data)) {
            std::string line = composeCommandLine(params->file.c_str(), params->arguments.c_str(), params->flags,
                                                  false);
            Wini::createProcess(outcome, line.c_str(), params->workingDirectory.c_str(),
                                params->flags | RunProgramFlags::Wait, params->description);
        }
        {
            // Handed over, not shared: the records' reference counts are
            // not made for two threads.
            CriticalSectionLock hold(lock);
            result = std::move(outcome);
            done = true;
        }
        release();
    }
    const char* name() override { return "InstallerRunProgramThread"; }
    bool isDone() {
        CriticalSectionLock hold(lock);
        return done;
    }
    ErrorChain& waitForResult(ErrorChain& err, int pollMs) {
        while (!isDone()) platform::sleepMs(uint32_t(pollMs > 0 ? pollMs : 1));
        CriticalSectionLock hold(lock);
        err = std::move(result);
        return err;
    }
    void release() {
        if (references.fetch_sub(1) == 1) delete this;
    }

private:
    ~RunProgramThread() override = default;
    bool done = false;
    ErrorChain result;
    platform::CriticalSection lock{criticalSectionInit()};
    std::atomic<int> references{2};
};

}  // namespace AsynchronousRunProgram

bool Wini::buildEnvironmentBlock(const RunProgramExDesc& description, std::vector<std::string>& block) {
    block.clear();
    if (description.environments.count <= 0) return false;
    for (const RunProgramEnvironment& entry : description.environments) {
        const char* name = entry.name.c_str() ? entry.name.c_str() : "";
        const char* value = entry.value.c_str() ? entry.value.c_str() : "";
        // The installer's value under the name as written; a name written
        // for a system whose environment ignores case still finds it.
        const std::string current = platform::environment::getIgnoringCase(name).value_or("");
        std::string text = std::string(name) + "=";
        if (entry.flags & RunProgramEnvironment::KeepCurrent) text += current;
        else if (entry.flags & RunProgramEnvironment::Append) text += current + value;
        else if (entry.flags & RunProgramEnvironment::Prepend) text += std::string(value) + current;
        else text += value;
        block.push_back(std::move(text));
    }
    return true;
}

ErrorChain& Wini::createProcess(ErrorChain& err, const char* commandLine, const char* workingDirectory, int flags,
                                const RunProgramExDesc* description, InstallerUI* ui) {
    ErrorChain::release(err);
    if (!commandLine || !*commandLine) return newError(err, "Wini::createProcess", -1, "Empty command line!");
    platform::StartInfo info;
    // Files opened for redirection, by stream (1 output, 2 error, 3 input).
    platform::FileHandle slots[4] = {platform::kInvalidFile, platform::kInvalidFile, platform::kInvalidFile,
                                     platform::kInvalidFile};
    bool redirected = false;
    std::string line = commandLine;
    if (description) {
        info.ownEnvironment = buildEnvironmentBlock(*description, info.environment);
        for (const RunProgramPipe& pipe : description->pipes) {
            if (pipe.destination != RunProgramPipe::ToFile || pipe.type < 1 || pipe.type > 3 ||
                slots[pipe.type] != platform::kInvalidFile || pipe.file.empty())
                continue;
            const bool reading = pipe.type == RunProgramPipe::StandardInput;
            platform::FileHandle file = platform::kInvalidFile;
            // A file that does not open leaves its stream as it was.
            if (reading) {
                // The description's choice for the program's stream (a FIFO
                // or a device too): opened without waiting, never read here.
                if (platform::openFile(pipe.file.c_str(), platform::file::GenericRead, platform::file::ShareRead,
                                       platform::file::OpenExisting, platform::file::FlagAnyType,
                                       &file) != platform::err::Success)
                    continue;
            } else if (platform::openFile(pipe.file.c_str(), platform::file::GenericWrite,
                                          platform::file::ShareRead | platform::file::ShareWrite,
                                          platform::file::CreateAlways, platform::file::FlagAnyType,
                                          &file) != platform::err::Success) {
                continue;
            }
            slots[pipe.type] = file;
            redirected = true;
        }
        appendExtraArguments(line, description);
    }
    if (line.size() >= 0x7FFFFFFFu) {
        for (platform::FileHandle file : slots)
            // Only read through here: a failed close loses nothing.
            if (file != platform::kInvalidFile) (void)platform::closeFile(file);
        return newError(err, "Wini::createProcess", -1, "Command line is too long");
    }
    info.arguments = platform::splitCommandLine(line.c_str());
    if (workingDirectory && *workingDirectory) info.workingDirectory = workingDirectory;
    if (redirected) {
        // Streams no file was given for get nothing, as a redirected start
        // hands the child no handle for them.
        info.standardOutput = slots[1] != platform::kInvalidFile ? slots[1] : platform::kNullDevice;
        info.standardError = slots[2] != platform::kInvalidFile ? slots[2] : platform::kNullDevice;
        info.standardInput = slots[3] != platform::kInvalidFile ? slots[3] : platform::kNullDevice;
    }
    // A program waited for leads a group of its own, which the run signals
    // and ends as a whole. The one the run waits for here (not on a pool
    // thread) is the terminal's foreground job while it runs, as a shell's:
    // its prompts read the terminal, and Ctrl+C is its own.
    info.ownProcessGroup = (flags & RunProgramFlags::Wait) != 0;
    info.endsWithCaller = info.ownProcessGroup;
    info.takesTerminal = info.ownProcessGroup && !(flags & RunProgramFlags::Asynchronous);
    platform::ProcessId process = platform::kNoProcess;
    startChecked(err, info, &process, kOrigin);
    for (platform::FileHandle& file : slots) {
        // Only read through here: a failed close loses nothing.
        if (file != platform::kInvalidFile) (void)platform::closeFile(file);
        file = platform::kInvalidFile;
    }
    if (err) return err;
    if (!(flags & RunProgramFlags::Wait)) {
        platform::releaseProcess(process);
        return err;
    }
    return awaitProgram(err, process, kOrigin, ui);
}

bool Wini::isExitCodeError(const ErrorChain& err) { return reportIs(err, kExitCodeText, sizeof kExitCodeText - 1); }

bool Wini::isSignalEndError(const ErrorChain& err) {
    return reportIs(err, kSignalEndText, sizeof kSignalEndText - 1) ||
           reportIs(err, kStoppedText, sizeof kStoppedText - 1);
}

bool Wini::isRefusedProgramError(const ErrorChain& err) {
    return reportIs(err, kRefusedText, sizeof kRefusedText - 1);
}

std::string Wini::programEndReason(const ErrorChain& err) {
    const ErrorRecord* record = err.newest();
    if (!record) return {};
    if (reportIs(err, kStoppedText, sizeof kStoppedText - 1))
        return std::string("it was stopped") + (record->text + sizeof kStoppedText - 1);
    if (isSignalEndError(err)) return std::string("it ended by ") + (record->text + sizeof kSignalEndText - 1);
    if (isRefusedProgramError(err)) return record->text + sizeof kRefusedText - 1;
    return {};
}

ErrorChain& Wini::pipeProcess(ErrorChain& err, const char* commandLine, RefString& output,
                              const char* workingDirectory) {
    ErrorChain::release(err);
    if (!commandLine || !*commandLine) return newError(err, "Wini::pipeProcess", -1, "Empty command line!");
    platform::StartInfo info;
    info.arguments = platform::splitCommandLine(commandLine);
    if (workingDirectory && *workingDirectory) info.workingDirectory = workingDirectory;
    int fds[2];
    platform::ErrorCode made = platform::createPipe(fds);
    if (made != platform::err::Success)
        return newError(err, "Wini::pipeProcess", int32_t(made), "Failed to open process pipe");
    info.standardOutput = fds[1];
    info.ownProcessGroup = true;
    info.endsWithCaller = true;
    platform::ProcessId process = platform::kNoProcess;
    startChecked(err, info, &process, kPipeOrigin);
    // This end of the pipe is done with; a failed close loses nothing.
    (void)platform::closeDescriptor(fds[1]);
    if (err) {
        // Nothing was read through it: a failed close loses nothing.
        (void)platform::closeDescriptor(fds[0]);
        return err;
    }
    // Read while the wait counts a stop request's grace: a program that
    // ignores the request and goes on writing is killed after it.
    std::string text;
    platform::ProcessEnd end;
    const platform::ErrorCode waited = platform::waitProgramEndReading(process, fds[0], &text, &end);
    // This end of the pipe is done with; a failed close loses nothing.
    (void)platform::closeDescriptor(fds[0]);
    output.assign(text.c_str());
    // Its exit code is not reported; an end by a signal is.
    ErrorChain ended;
    if (reportProgramEnd(ended, waited, end, kPipeOrigin) && !isExitCodeError(ended)) err = std::move(ended);
    return err;
}

void Wini::sayDroppedSearchFolders(const RunProgramExDesc* description) {
    std::vector<platform::DroppedSearchFolder> dropped = platform::newlyDroppedSearchFolders();
    std::vector<std::string> block;
    if (description && buildEnvironmentBlock(*description, block)) {
        for (const std::string& entry : block) {
            if (entry.rfind("PATH=", 0) != 0) continue;
            const std::string path = entry.substr(5);
            for (platform::DroppedSearchFolder& folder : platform::newlyDroppedSearchFolders(&path))
                dropped.push_back(std::move(folder));
        }
    }
    for (const platform::DroppedSearchFolder& folder : dropped)
        log("The folder %s of PATH is not searched for programs: %s", folder.folder.c_str(), folder.reason.c_str());
}

ErrorChain& Wini::runProgram(ErrorChain& err, const char* file, const char* arguments, int flags,
                             const char* workingFolder, InstallerUI* ui, int pollIntervalMs, RefString* output,
                             const RunProgramExDesc* description) {
    ErrorChain::release(err);
    if (!file || !*file) return newError(err, "Wini::runProgram", -1, "No file to run was supplied!");
    const bool piped = (flags & RunProgramFlags::PipeOutput) && output;
    sayDroppedSearchFolders(description);

    if (flags & RunProgramFlags::ShellOpen) {
        std::string refusal;
        const platform::ErrorCode opened = platform::openDocument(file, &refusal);
        if (opened == platform::err::Success) return err;
        if (!refusal.empty())
            return newError(err, "Wini::runProgram", -int32_t(opened.value()),
                            "the document opener xdg-open is refused: %s", refusal.c_str());
        if (opened == platform::err::AccessDenied && platform::isRefusedAddress(file))
            log("WARNING: Refused to open \"%s\": only http and https addresses and documents are opened", file);
        RefString text = codeText(opened.value());
        return newError(err, "Wini::runProgram", int32_t(opened), "Could not start ShellExecute: (%u) %s",
                        unsigned(opened), text.c_str());
    }

    if ((flags & RunProgramFlags::Asynchronous) && !piped) {
        RunProgramParams params;
        params.file.assign(file);
        params.arguments.assign(arguments);
        params.workingDirectory.assign(workingFolder);
        params.flags = flags;
        params.description = description;
        if (!threadManager) threadManager = TUtils::createThreadManager();
        auto* thread = new AsynchronousRunProgram::RunProgramThread;
        if (!threadManager || threadManager->startProcedure(thread, &params) != 0) {
            // No pool thread to be had: the program runs here instead.
            thread->run(&params);
        }
        // From here on only locals are used: the caller's front end is kept
        // alive while the program runs.
        int step = 0;
        while (!thread->isDone()) {
            if (ui) {
                ui->processEvents();
                if (flags & RunProgramFlags::ProgressUpdate) {
                    ui->setProgress(step);
                    if (step < 100) ++step;
                }
            }
            // Without an interval each poll still naps for a moment: a
            // loop that never sleeps would take a whole processor for as
            // long as the program runs.
            platform::sleepMs(uint32_t(pollIntervalMs > 0 ? pollIntervalMs : 1));
        }
        thread->waitForResult(err, 100);
        thread->release();
        return err;
    }

    std::string line = composeCommandLine(file, arguments, flags, true);
    if (piped) {
        // Read to its end first: the console's lines so far are shown
        // before that.
        if (ui && !ui->isGraphical()) ui->processEvents();
        if (description) {
            log("WARNING: Extended RunProgram params are not supported for piped programs");
            appendExtraArguments(line, description);
        }
        return pipeProcess(err, line.c_str(), *output, workingFolder);
    }
    createProcess(err, line.c_str(), workingFolder, flags, description, ui);
    // A program the terminal could not be given to ran as from the
    // background: whatever came of it, the log says why.
    for (const std::string& failure : platform::takeTerminalHandoverFailures()) log("%s", failure.c_str());
    return err;
}
