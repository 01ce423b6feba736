// Action lists: the named lists of additional actions of the description
// (open documents and addresses, run programs, copy, remove and create
// files, registry changes), run by runFiles for the install run, the
// post-install step, the uninstallation, triggers and buttons.
//
// Programs start through runProgram (an argument vector, never a shell).
// A text that does not fit its buffer after expansion is an error of the
// action, never a cut text. A file or folder to remove whose path is
// empty, the root, relative or still holds an unexpanded "[" is refused:
// a variable that was never set must not turn into a deletion elsewhere.
// A folder is removed without following links and never left through
// one.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/wini.h"
#include "platform/files.h"
#include "platform/program_wait.h"

namespace {

constexpr int kSubjectSize = Installer::kPathSize;  // 1560
constexpr int kArgumentsSize = 4096;

namespace Details {
constexpr int NoExpansion = 1;
constexpr int NoPathCorrection = 2;
constexpr int Lowercase = 4;
constexpr int Uppercase = 8;
constexpr int LessDebug = 16;
constexpr int Recursive = 32;
}  // namespace Details

struct DetailWord {
    const char* word;
    int bit;
};
constexpr DetailWord kDetailWords[] = {
    {"NoExpansion", Details::NoExpansion}, {"NoPathCorrection", Details::NoPathCorrection},
    {"Lowercase", Details::Lowercase},     {"Uppercase", Details::Uppercase},
    {"LessDebug", Details::LessDebug},     {"Recursive", Details::Recursive},
};

enum class Action { OpenDocument, OpenURL, RunProgram, RunProgramEx, CopyFile, Registry, RemoveFile, RemoveDir,
                    CreateFile, ChangeOwner, Unknown };

Action actionOf(const char* name) {
    static const std::pair<const char*, Action> kNames[] = {
        {"OpenDocument", Action::OpenDocument}, {"OpenURL", Action::OpenURL},
        {"RunProgram", Action::RunProgram},     {"RunProgramEx", Action::RunProgramEx},
        {"CopyFile", Action::CopyFile},         {"Registry", Action::Registry},
        {"RemoveFile", Action::RemoveFile},     {"RemoveDir", Action::RemoveDir},
        {"CreateFile", Action::CreateFile},     {"ChangeOwner", Action::ChangeOwner},
    };
    for (const auto& entry : kNames)
        if (strcasecmp(entry.first, name) == 0) return entry.second;
    return Action::Unknown;
}

// A condition attribute: absent is "not given"; one that fails to
// evaluate counts as true.
bool holds(int evaluated) { return evaluated != 0; }

void convertCase(char* text, bool upper) {
    for (char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) *p = char(upper ? std::toupper(c) : std::tolower(c));
    }
}

}  // namespace

const char* Wini::refusedDestructivePath(const char* path) {
    if (!path || !*path) return "the path is empty";
    if (std::strchr(path, '[')) return "the path holds an unexpanded variable";
    if (std::strcmp(path, "/") == 0) return "the path is the root";
    if (path[0] != '/') return "the path is relative";
    return nullptr;
}

int Wini::runFiles(InstallerUI* ui, const char* tag) {
    if (!tag) return -1;
    log("Running Files for installation tag: <%s>", tag);
    int result = 0;
    bool any = false;
    // Case-sensitive, at any depth, going on after the node found, so a
    // nested list of the same tag is visited too. The children of every
    // list come from one index of the document: asking the document for
    // each list's children made many (or deeply nested) lists quadratic.
    PXMLChildIndex index;
    bool indexed = false;
    for (int node = 0; node < document.count(); ++node) {
        const char* name = document[node].name;
        if (!name || std::strcmp(name, tag) != 0) continue;
        any = true;
        if (evaluateCondition(document.GetAttribute(node, "Condition")) == 0) continue;
        if (!indexed) {
            index.build(document);  // without memory for it, children() scans
            indexed = true;
        }
        Table<int> children;
        index.children(node, children);
        for (int child : children) {
            // A stop request taken while a program ran ends the list: the
            // run ends once this step has.
            if (platform::stopRequestSignal() != 0) break;
            if (runFileAction(ui, tag, child) != 0) result = 1;
        }
        if (ui) ui->addDetail(nullptr, true);
    }
    if (!any) log("WARNING: No <%s> tag found in installation.", tag);
    return result;
}

int Wini::expandInto(const char* text, char* buffer, int size, const char* what, const char* element,
                     std::string* why) {
    const int needed = expandText(text, buffer, size);
    if (needed > size) {
        log("ERROR: The %s of %s is too long after expansion (%d bytes, at most %d)", what, element, needed - 1,
            size - 1);
        if (why) {
            *why = std::string("its ") + what + " is too long after expansion (" + std::to_string(needed - 1) +
                   " bytes, at most " + std::to_string(size - 1) + ")";
        }
        buffer[0] = 0;
        return -1;
    }
    return 0;
}

int Wini::runFileAction(InstallerUI* ui, const char* tag, int node) {
    const char* name = document[node].name;
    if (!name || !*name) return 0;
    auto attribute = [&](const char* key) { return document.GetAttribute(node, key); };
    if (evaluateCondition(attribute("Condition")) == 0) return 0;

    int details = 0;
    Table<RefString> parts;
    splitText(attribute("Details"), ';', parts, 0);
    for (RefString& part : parts) {
        if (!part.c_str() || !*part.c_str()) continue;
        bool known = false;
        for (const DetailWord& word : kDetailWords) {
            if (strcasecmp(word.word, part.c_str()) == 0) {
                details |= word.bit;
                known = true;
            }
        }
        if (!known) log("WARNING: Unrecognized details flag (%s) for tag %s", part.c_str(), name);
    }
    if (ui) {
        const char* logText = attribute("Log");
        if (logText && *logText) ui->addDetail(expandToString(logText).c_str(), true);
    }
    const Action action = actionOf(name);
    if (action == Action::Unknown) {
        log("WARNING: Unknown action (skipped): %s", name);
        return 0;
    }

    int flags = 0;
    if (attribute("Wait") && holds(evaluateCondition(attribute("Wait")))) flags |= RunProgramFlags::Wait;
    if (attribute("AsRoot") && holds(evaluateCondition(attribute("AsRoot")))) flags |= RunProgramFlags::AsRoot;
    if (attribute("Asynchronous") && holds(evaluateCondition(attribute("Asynchronous"))))
        flags |= RunProgramFlags::Asynchronous;
    uint32_t progress = 0;
    if (const char* text = attribute("ProgressUpdate")) {
        if (!parseUIntStrict(progress, text, 10) || progress > 100000) progress = 0;
    }
    const int pollMs = int(progress) * 10;
    if (pollMs != 0) flags |= RunProgramFlags::ProgressUpdate;
    if (attribute("ErrorOutput") && evaluateCondition(attribute("ErrorOutput")) == 0)
        flags |= RunProgramFlags::NoErrorOutput;

    const char* text = document[node].text;
    if ((!text || !*text) && action != Action::RunProgramEx && action != Action::Registry) return 0;

    int code = 0;
    int result = 0;
    const char* resultVariable = attribute("ResultVariable");
    const bool ignoreErrors = attribute("IgnoreErrors") != nullptr;
    // The action's failure as the person reads it, and whether the run's
    // error list holds it already (a failure that fails the install run).
    std::string failure;
    bool listed = false;
    auto finish = [&]() {
        if (resultVariable && *resultVariable) {
            const int64_t absolute = code < 0 ? -int64_t(code) : int64_t(code);
            variables.setValue(resultVariable, std::to_string(absolute).c_str());
        }
        if (!failure.empty() && !listed && ui) ui->addNotice(failure.c_str());
        return result;
    };
    // "FAILED to <what>" with its reason, for an action that fails before
    // it starts (a text that does not fit).
    auto failedBefore = [&](const std::string& why) {
        failure = withReasonText(std::string("FAILED to run the ") + name + " action of <" + tag + ">", why);
        code = 1;
        return finish();
    };

    char subject[kSubjectSize] = {};
    if (text) {
        if (details & Details::NoExpansion) {
            if (std::strlen(text) >= sizeof subject) {
                log("ERROR: The text of %s is too long (at most %d bytes)", name, kSubjectSize - 1);
                return failedBefore("its text is too long (at most " + std::to_string(kSubjectSize - 1) + " bytes)");
            }
            std::strcpy(subject, text);
        } else if (std::string why; expandInto(text, subject, sizeof subject, "text", name, &why) != 0) {
            return failedBefore(why);
        }
    }
    if (!(details & Details::NoPathCorrection) && action != Action::OpenURL) normalizeTypedPath(subject);
    const bool lower = details & Details::Lowercase;
    const bool upper = details & Details::Uppercase;
    if (lower && upper) {
        log("WARNING: Encountered Details attribute containing both Lowercase and Uppercase (tag: %s, child: %s)!",
            tag, name);
    } else if (lower || upper) {
        convertCase(subject, upper);
    }

    char workDir[kSubjectSize] = {};
    const char* workDirText = attribute("WorkDir");
    char arguments[kArgumentsSize] = {};
    const char* argumentsText = attribute("Arguments");
    if (std::string why;
        (workDirText && expandInto(workDirText, workDir, sizeof workDir, "WorkDir", name, &why) != 0) ||
        (argumentsText && expandInto(argumentsText, arguments, sizeof arguments, "Arguments", name, &why) != 0)) {
        return failedBefore(why);
    }
    if (workDirText) normalizeTypedPath(workDir);

    switch (action) {
    case Action::OpenDocument:
    case Action::OpenURL: {
        ErrorChain err;
        runProgram(err, subject, nullptr, flags | RunProgramFlags::ShellOpen, nullptr, nullptr, 100, nullptr,
                   nullptr);
        code = err.code();
        const bool failed = bool(err);
        log("%s%s was %sopened: (%d%s%s) \"%s\"", failed ? "ERROR: " : "",
            action == Action::OpenURL ? "URL" : "Document", failed ? "NOT " : "", code, failed ? " | " : "",
            failed ? err.toString().c_str() : "", subject);
        if (failed) failure = withReasonText(std::string("FAILED to open ") + subject, failureReason(err));
        break;
    }
    case Action::RunProgram: {
        ErrorChain err;
        runProgramAction(err, subject, arguments, workDirText ? workDir : nullptr, flags, nullptr, ui, pollMs,
                         "RunProgram", (details & Details::LessDebug) != 0);
        listed = noteProgramStart(err, subject, ignoreErrors);
        failure = programFailure(err, subject);
        code = err.code();
        break;
    }
    case Action::RunProgramEx: {
        RunProgramExDesc description;
        RefString file;
        ErrorChain err;
        if (extractRunProgramExParams(err, description, file, node)) {
            log("ERROR: Failed to extract extended run program params: %s", err.toString().c_str());
            listed = noteProgramStart(err, name, ignoreErrors);
            failure = programFailure(err, name);
            code = err.code();
            break;
        }
        runProgramAction(err, file.c_str() ? file.c_str() : "", arguments, workDirText ? workDir : nullptr, flags,
                         &description, ui, pollMs, "RunProgramEx", (details & Details::LessDebug) != 0);
        const char* shown = file.c_str() && *file.c_str() ? file.c_str() : name;
        listed = noteProgramStart(err, shown, ignoreErrors);
        failure = programFailure(err, shown);
        code = err.code();
        break;
    }
    case Action::CopyFile: {
        const char* destText = attribute("Dest");
        char dest[kSubjectSize] = {};
        if (!destText || !*destText) {
            log("ERROR: Copy file without Dest attribute!");
            failure = std::string("FAILED to copy ") + subject + ": the action has no Dest attribute";
            code = 1;
            break;
        }
        if (std::string why; expandInto(destText, dest, sizeof dest, "Dest", name, &why) != 0) {
            failure = withReasonText(std::string("FAILED to copy ") + subject, why);
            code = 1;
            break;
        }
        collapseSlashes(dest);
        platform::ErrorCode why = platform::err::Success;
        const bool copied = copyFile(subject, dest, &why);
        log("%sAdditional copy %s: \"%s\"", copied ? "" : "ERROR: ", copied ? "" : "FAILED ", dest);
        if (!copied) failure = withReasonText(std::string("FAILED to copy ") + subject + " to " + dest, systemReason(why));
        code = copied ? 0 : 1;
        break;
    }
    case Action::Registry:
        failedRegistryWrites.clear();
        processRegistryAction(ui, node);
        // One line for each value, listed or said.
        for (const std::string& value : failedRegistryWrites) {
            const std::string line = "FAILED to write registry " + value;
            if (noteAdditionalInstallFailure(line, ignoreErrors)) continue;
            if (!countingInstallFailures && !ignoreErrors && errorList) {
                // A write that failed is a failure wherever the list runs.
                errorList->add(line.substr(0, 1559).c_str());
                ++laterRegistryFailures;
            } else if (ui) {
                ui->addNotice(line.c_str());
            }
        }
        failedRegistryWrites.clear();
        code = 0;
        break;
    case Action::RemoveFile: {
        if (const char* why = refusedDestructivePath(subject)) {
            log("ERROR: Refusing to remove file \"%s\": %s", subject, why);
            failure = withReasonText(std::string("FAILED to remove ") + subject, why);
            code = 1;
            break;
        }
        const platform::ErrorCode deleted = platform::deleteFile(subject);
        if (!deleted.failed()) {
            log("Additionally removed file : \"%s\"", subject);
        } else if (pathExists(subject)) {
            log("ERROR: Remove file could not remove file \"%s\"!", subject);
            failure = withReasonText(std::string("FAILED to remove ") + subject, systemReason(deleted));
            code = 1;
        } else {
            log("WARNING: Tried to remove a file that doesn't exist \"%s\".", subject);
        }
        break;
    }
    case Action::RemoveDir: {
        if (const char* why = refusedDestructivePath(subject)) {
            log("ERROR: Refusing to remove directory \"%s\": %s", subject, why);
            failure = withReasonText(std::string("FAILED to remove the folder ") + subject, why);
            code = 1;
            break;
        }
        // Both forms walk the folder without following links (a link as
        // the folder itself is refused by the walk).
        const bool existed = pathExists(subject);
        const int count = InstallerFileUtils::removeMatchingFiles(subject, "*", true);
        // A tree of empty folders counts no file but is gone all the same.
        const bool gone = existed && count >= 0 && !pathExists(subject);
        const bool removed = (details & Details::Recursive) ? (count > 0 || gone) : gone;
        if (removed) {
            log("Additionally removed dir : \"%s\"", subject);
        } else if (pathExists(subject)) {
            log("ERROR: Remove dir could not remove directories \"%s\"!", subject);
            failure = withReasonText(std::string("FAILED to remove the folder ") + subject,
                                     "some of what it holds could not be removed");
            code = 1;
        } else {
            log("WARNING: Tried to remove a directory that doesn't exist \"%s\".", subject);
        }
        break;
    }
    case Action::CreateFile: {
        const char* destText = attribute("Dest");
        const std::string created = std::string("FAILED to create a file from ") + subject;
        if (!destText) {
            log("ERROR: Create file without Dest attribute (alias: \"%s\")!", subject);
            failure = created + ": the action has no Dest attribute";
            break;
        }
        char dest[kSubjectSize] = {};
        if (std::string why; expandInto(destText, dest, sizeof dest, "Dest", name, &why) != 0) {
            failure = withReasonText(created, why);
            listed = noteAdditionalInstallFailure(failure, ignoreErrors);
            code = 1;
            result = 1;
            break;
        }
        collapseSlashes(dest);
        const bool strip = holds(evaluateCondition(attribute("StripExeExt"))) && attribute("StripExeExt");
        const bool expand = holds(evaluateCondition(attribute("ExpandVarsInFile"))) && attribute("ExpandVarsInFile");
        uint32_t mode = 0444;
        if (const char* modeText = attribute("FileMod")) {
            if (!parseFileMode(modeText, mode)) {
                log("WARNING: Failed to parse file modification - provided string: %s", modeText);
                mode = 0444;
            }
        }
        try {
            createFileFromAlias(subject, dest, expand, strip, mode);
            log("Created a file from alias(%s) : \"%s\" (0%o)", subject, dest, mode);
        } catch (const GenericError& error) {
            log("%s", error.message());
            std::string why = error.message();
            if (why.rfind("ERROR: ", 0) == 0) why.erase(0, 7);
            failure = withReasonText(created, why);
            // It fails the install run: its reason goes with the run's errors.
            listed = noteAdditionalInstallFailure(failure, ignoreErrors);
            code = 1;
            result = 1;
        }
        break;
    }
    case Action::ChangeOwner:
        log("WARNING: Change file owner is NOT implemented on Windows!");
        code = -1;
        break;
    case Action::Unknown:
        break;
    }
    return finish();
}

std::string Wini::programFailure(const ErrorChain& err, const char* file) {
    if (!err) return "";
    const std::string shown = file ? file : "";
    // A program that ran and ended with a code other than 0 gives that code;
    // one that never started, the system's reason.
    if (isExitCodeError(err)) return "FAILED to run " + shown + ": it ended with exit code " + std::to_string(err.code());
    if (isSignalEndError(err) || isRefusedProgramError(err))
        return withReasonText("FAILED to run " + shown, programEndReason(err));
    return withReasonText("FAILED to start " + shown, failureReason(err));
}

bool Wini::parseFileMode(const char* text, uint32_t& mode) {
    // The usual notation: "0x" hexadecimal, a leading 0 octal, else decimal.
    return text && parseUIntStrict(mode, text, 0);
}

ErrorChain& Wini::runProgramAction(ErrorChain& err, const char* file, const char* arguments,
                                   const char* workingFolder, int flags, const RunProgramExDesc* description,
                                   InstallerUI* ui, int pollMs, const char* actionName, bool lessDebug) {
    runProgram(err, file, arguments, flags, workingFolder, ui, pollMs, nullptr, description);
    if (!logConsole) return err;
    const bool failed = bool(err);
    if (lessDebug) {
        log("%s%s was %sstarted: (%d)", failed ? "ERROR: " : "", actionName, failed ? "NOT " : "", err.code());
        return err;
    }
    std::string extra;
    if (description) {
        for (RefString& argument : const_cast<RunProgramExDesc*>(description)->arguments) {
            if (!extra.empty()) extra += ' ';
            extra += argument.c_str() ? argument.c_str() : "";
        }
    }
    const bool hasArguments = arguments && *arguments;
    log("%s%s was %sstarted: (%d%s%s) \"%s%s%s%s%s\"", failed ? "ERROR: " : "", actionName, failed ? "NOT " : "",
        err.code(), failed ? " | " : "", failed ? err.toString().c_str() : "", file ? file : "",
        hasArguments ? " " : "", hasArguments ? arguments : "", extra.empty() ? "" : " ", extra.c_str());
    return err;
}

ErrorChain& Wini::extractRunProgramExParams(ErrorChain& err, RunProgramExDesc& description, RefString& file,
                                            int node) {
    ErrorChain::release(err);
    if (node < 0 || node >= document.count())
        return newError(err, "RunProgramEx", -1, "Invalid input node index");
    Table<int> children;
    document.GetChildren(node, children);
    for (int child : children) {
        if (evaluateCondition(document.GetAttribute(child, "Condition")) == 0) continue;
        const char* name = document[child].name ? document[child].name : "";
        const char* text = document[child].text;
        if (strcasecmp(name, "FileName") == 0) {
            RefString expanded;
            if (text) variables.expandToString(text, expanded, true);
            if (!expanded.c_str() || !*expanded.c_str())
                return newError(err, "RunProgramEx", -3, "Could not expand the FileName tag data (missing variables?)");
            std::string path = expanded.c_str();
            if (path.size() >= size_t(kPathSize))
                return newError(err, "RunProgramEx", -3, "The FileName is too long after expansion");
            char buffer[kPathSize];
            std::strcpy(buffer, path.c_str());
            normalizeTypedPath(buffer);
            file.assign(buffer);
            continue;
        }
        ErrorChain entryError;
        if (strcasecmp(name, "Environment") == 0) {
            RunProgramEnvironment entry;
            if (!readRunProgramEnvironment(entryError, entry, child)) description.environments.append(entry);
        } else if (strcasecmp(name, "Pipe") == 0) {
            RunProgramPipe entry;
            if (!readRunProgramPipe(entryError, entry, child)) description.pipes.append(entry);
        } else if (strcasecmp(name, "Argument") == 0) {
            RefString entry;
            if (!readRunProgramArgument(entryError, entry, child) && !entry.isNull())
                description.arguments.append(entry);
        } else if (strcasecmp(name, "SystemErrorHandling") == 0) {
            uint32_t mode = 0;
            if (!text || !*text) {
                log("WARNING: SystemErrorHandling requires node data");
            } else {
                const char* digits = (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? text + 2 : text;
                if (parseUIntStrict(mode, digits, 16)) {
                    description.errorMode = int(mode);
                    description.errorModeSet = true;
                } else {
                    log("WARNING: SystemErrorHandling data must be a number");
                }
            }
        } else {
            log("WARNING: Unrecognized child tag in %s encountered (%s)", "RunProgramEx", name);
        }
        if (entryError) {
            const RefString why = entryError.toString();
            log("WARNING: [%s] %s", "RunProgramEx", why.c_str() && *why.c_str() ? why.c_str() : "<unknown>");
        }
    }
    return err;
}

ErrorChain& Wini::readRunProgramArgument(ErrorChain& err, RefString& entry, int node) {
    ErrorChain::release(err);
    const char* text = document[node].text;
    if (text && *text) entry = expandToString(text);
    return err;
}

ErrorChain& Wini::readRunProgramEnvironment(ErrorChain& err, RunProgramEnvironment& entry, int node) {
    ErrorChain::release(err);
    const char* nameText = document.GetAttribute(node, "Name");
    RefString name;
    if (nameText) variables.expandToString(nameText, name, true);
    if (!name.c_str() || !*name.c_str())
        return newError(err, "Environment", -1, "Could not expand environment variable name: %s",
                        nameText ? nameText : "<unknown>");
    entry.name = name;
    entry.flags = int(listMatchMask(document.GetAttribute(node, "Flags"), "KeepCurrent;Append;Prepend", ';'));
    if (!(entry.flags & RunProgramEnvironment::KeepCurrent)) {
        const char* text = document[node].text;
        if (!text) return newError(err, "Environment", -1, "Environment variable tag is missing a value");
        entry.value = expandToString(text);
    }
    return err;
}

ErrorChain& Wini::readRunProgramPipe(ErrorChain& err, RunProgramPipe& entry, int node) {
    ErrorChain::release(err);
    const char* type = document.GetAttribute(node, "Type");
    if (!type) return newError(err, "Pipe", -1, "Pipes require \"Type\" attribute");
    if (strcasecmp(type, "stdout") == 0) entry.type = RunProgramPipe::StandardOutput;
    else if (strcasecmp(type, "stderr") == 0) entry.type = RunProgramPipe::StandardError;
    else if (strcasecmp(type, "stdin") == 0) entry.type = RunProgramPipe::StandardInput;
    else return newError(err, "Pipe", -1, "Unknown pipe type %s", type);
    const char* dest = document.GetAttribute(node, "Dest");
    if (dest && strcasecmp(dest, "void") == 0) {
        entry.destination = RunProgramPipe::ToVoid;
        return err;
    }
    if (dest && *dest && strcasecmp(dest, "file") != 0)
        return newError(err, "Pipe", -1, "Specified pipe destination is not supported: %s", dest);
    entry.destination = RunProgramPipe::ToFile;
    const char* text = document[node].text;
    if (text) entry.file = expandToString(text);
    if (!entry.file.c_str() || !*entry.file.c_str())
        return newError(err, "Pipe", -1, "Invalid or no pipe destination file name provided");
    return err;
}

void Wini::createFileFromAlias(const char* alias, const char* destination, bool expandVariables,
                               bool stripExeExtension, uint32_t mode) {
    RefString written;
    writeFileFromAlias(written, alias, destination, expandVariables, stripExeExtension, int(mode & 07777));
}
