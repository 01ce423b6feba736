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

// Size of the buffer with its ending zero, so the longest text that fits is 1559 bytes.
constexpr int kSubjectSize = Installer::kPathSize;  // 1560
constexpr int kArgumentsSize = 4096;

namespace Details {
// Powers of two, so that several words of one Details attribute can be held together in an int.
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
// Matched by actionDetails without regard to case; a new detail needs its own free bit above and a
// row here.
constexpr DetailWord kDetailWords[] = {
    {"NoExpansion", Details::NoExpansion}, {"NoPathCorrection", Details::NoPathCorrection},
    {"Lowercase", Details::Lowercase},     {"Uppercase", Details::Uppercase},
    {"LessDebug", Details::LessDebug},     {"Recursive", Details::Recursive},
};

// A condition attribute: absent is "not given"; one that fails to
// evaluate counts as true.
bool holds(int evaluated) { return evaluated != 0; }

// Changes ASCII letters in place. Bytes from 0x80 up stay as they are, so multi-byte UTF-8
// characters survive. The cast to unsigned char is needed because std::toupper and std::tolower
// are undefined for negative char values.
void convertCase(char* text, bool upper) {
    for (char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) *p = char(upper ? std::toupper(c) : std::tolower(c));
    }
}

}  // namespace

// Gives the reason for the refusal as text, or null when removal may go on. The "[" test comes
// before the one for a relative path, so "[Dir]/old" is reported as an unexpanded variable, which
// says more than "relative". A "[" anywhere in the path refuses it.
const char* Wini::refusedDestructivePath(const char* path) {
    if (!path || !*path) return "the path is empty";
    if (std::strchr(path, '[')) return "the path holds an unexpanded variable";
    if (std::strcmp(path, "/") == 0) return "the path is the root";
    if (path[0] != '/') return "the path is relative";
    return nullptr;
}

// Returns -1 without a tag, 1 when at least one action set its result to 1, and otherwise 0, also
// when no list has the tag. Among the steps here that is createFileStep; the others report their
// failures through the notice, the error list or the ResultVariable.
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
    // The index is built at the first list that really runs, so a document without one does not
    // pay for it.
    bool indexed = false;
    for (int node = 0; node < document.count(); ++node) {
        const char* name = document[node].name;
        if (!name || std::strcmp(name, tag) != 0) continue;
        // Set before the condition is looked at: a list that is present but switched off must not
        // cause the "No tag found" warning below.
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
            // A failed action does not end the list; the actions after it still run, and the 1 is
            // kept.
            if (runFileAction(ui, tag, child) != 0) result = 1;
        }
        if (ui) ui->addDetail(nullptr, true);
    }
    if (!any) log("WARNING: No <%s> tag found in installation.", tag);
    return result;
}

// Expands text into buffer and returns 0, or -1 when it does not fit. expandText gives the bytes
// needed with the ending zero: with a size of 1560 and a need of 1601, the message reads "1600
// bytes, at most 1559". The reason goes to why when the caller passed one.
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
        // Whatever part was written is dropped, so a caller can't go on with a cut path or
        // command.
        buffer[0] = 0;
        return -1;
    }
    return 0;
}

// One action of a list as its steps read and run it.
struct Wini::FileAction {
    enum class Kind { OpenDocument, OpenURL, RunProgram, RunProgramEx, CopyFile, Registry, RemoveFile, RemoveDir,
                      CreateFile, ChangeOwner, Unknown };
    // The whole name must match, but not its case, unlike the tag of the list, which runFiles
    // compares exactly.
    static Kind kindOf(const char* name) {
        static const std::pair<const char*, Kind> kNames[] = {
            {"OpenDocument", Kind::OpenDocument}, {"OpenURL", Kind::OpenURL},
            {"RunProgram", Kind::RunProgram},     {"RunProgramEx", Kind::RunProgramEx},
            {"CopyFile", Kind::CopyFile},         {"Registry", Kind::Registry},
            {"RemoveFile", Kind::RemoveFile},     {"RemoveDir", Kind::RemoveDir},
            {"CreateFile", Kind::CreateFile},     {"ChangeOwner", Kind::ChangeOwner},
        };
        for (const auto& entry : kNames)
            if (strcasecmp(entry.first, name) == 0) return entry.second;
        return Kind::Unknown;
    }

    // Keeps the pointers and a reference to the document without copying, so the document must
    // stay unchanged in place while the action runs. runFileAction holds the object as a local for
    // just that time.
    FileAction(InstallerUI* frontEnd, const char* list, int element, const PXML& xml)
        : ui(frontEnd), tag(list), node(element), document(xml) {}
    const char* attribute(const char* key) const { return document.GetAttribute(node, key); }

    InstallerUI* ui;
    const char* tag;  // the list
    int node;         // the action's element
    const PXML& document;
    const char* name = nullptr;
    Kind action = Kind::Unknown;
    int details = 0;  // Details bits
    int flags = 0;    // RunProgramFlags
    int pollMs = 0;
    // May be null for RunProgramEx and Registry; subject then stays the empty string.
    const char* text = nullptr;
    const char* resultVariable = nullptr;
    bool ignoreErrors = false;
    // The element's text, WorkDir and Arguments, expanded.
    char subject[kSubjectSize] = {};
    // Kept beside the expanded workDir because null means the attribute is absent. The run steps
    // then pass no folder at all, which differs from passing an empty one.
    const char* workDirText = nullptr;
    char workDir[kSubjectSize] = {};
    char arguments[kArgumentsSize] = {};
    // The outcome: the code a ResultVariable gets, the list's result (1
    // when the action fails the install run), the failure as the person
    // reads it, and whether the run's error list holds it already (a
    // failure that fails the install run).
    int code = 0;
    int result = 0;
    std::string failure;
    bool listed = false;
};

// Takes one action through reading, expansion, its step and the finish. An action that
// readFileAction turns down leaves no trace in its ResultVariable. One that fails in expansion
// skips its step but still goes through finishFileAction, so its code and failure are reported.
int Wini::runFileAction(InstallerUI* ui, const char* tag, int node) {
    FileAction act(ui, tag, node, document);
    if (!readFileAction(act)) return 0;
    if (!expandFileAction(act)) return finishFileAction(act);
    using enum FileAction::Kind;
    switch (act.action) {
    case OpenDocument:
    case OpenURL: openDocumentStep(act); break;
    case RunProgram: runProgramStep(act); break;
    case RunProgramEx: runProgramExStep(act); break;
    case CopyFile: copyFileStep(act); break;
    case Registry: registryStep(act); break;
    case RemoveFile: removeFileStep(act); break;
    case RemoveDir: removeFolderStep(act); break;
    case CreateFile: createFileStep(act); break;
    case ChangeOwner:
        log("WARNING: Change file owner is NOT implemented on Windows!");
        // finishFileAction stores the absolute value, so the ResultVariable reads "1" here.
        act.code = -1;
        break;
    case Unknown: break;
    }
    return finishFileAction(act);
}

// Fills act from the element and returns false when there is nothing to run. The order matters:
// the condition comes before the Log text, so a switched-off action shows nothing. The Log text
// comes before the kind is known, so an unknown action still shows its line.
bool Wini::readFileAction(FileAction& act) {
    act.name = document[act.node].name;
    if (!act.name || !*act.name) return false;
    if (evaluateCondition(act.attribute("Condition")) == 0) return false;
    act.details = actionDetails(act.attribute("Details"), act.name);
    if (act.ui) {
        const char* logText = act.attribute("Log");
        if (logText && *logText) act.ui->addDetail(expandToString(logText).c_str(), true);
    }
    act.action = FileAction::kindOf(act.name);
    if (act.action == FileAction::Kind::Unknown) {
        log("WARNING: Unknown action (skipped): %s", act.name);
        return false;
    }
    readActionFlags(act);
    act.text = document[act.node].text;
    // Without text the other actions have no file, address or program to work on and are dropped
    // silently. These two are handed their element instead; RunProgramEx, for one, reads the
    // program from its children.
    if ((!act.text || !*act.text) && act.action != FileAction::Kind::RunProgramEx &&
        act.action != FileAction::Kind::Registry)
        return false;
    act.resultVariable = act.attribute("ResultVariable");
    // The presence of the attribute decides and its value is not read, so IgnoreErrors="0" also
    // ignores errors.
    act.ignoreErrors = act.attribute("IgnoreErrors") != nullptr;
    return true;
}

// Turns a list such as "lowercase;Recursive" into bits, here 4 | 32 = 36. Empty parts between
// semicolons are passed over, and repeating a word changes nothing.
int Wini::actionDetails(const char* text, const char* name) {
    int details = 0;
    Table<RefString> parts;
    splitText(text, ';', parts, 0);
    for (RefString& part : parts) {
        if (!part.c_str() || !*part.c_str()) continue;
        bool known = false;
        for (const DetailWord& word : kDetailWords) {
            if (strcasecmp(word.word, part.c_str()) == 0) {
                details |= word.bit;
                known = true;
            }
        }
        // An unknown word costs only itself; the words around it still count and the action still
        // runs.
        if (!known) log("WARNING: Unrecognized details flag (%s) for tag %s", part.c_str(), name);
    }
    return details;
}

void Wini::readActionFlags(FileAction& act) {
    // Presence is tested first, so that an absent attribute can't set a flag whatever
    // evaluateCondition makes of null. An attribute that is present sets the flag unless it
    // evaluates to 0.
    auto given = [&](const char* key) { return act.attribute(key) && holds(evaluateCondition(act.attribute(key))); };
    if (given("Wait")) act.flags |= RunProgramFlags::Wait;
    if (given("AsRoot")) act.flags |= RunProgramFlags::AsRoot;
    if (given("Asynchronous")) act.flags |= RunProgramFlags::Asynchronous;
    uint32_t progress = 0;
    if (const char* text = act.attribute("ProgressUpdate")) {
        // A value that is no plain number, or is above 100000, turns progress polling off. The
        // limit also keeps the product below far inside an int: at most 1000000. A value of 50
        // gives a pollMs of 500.
        if (!parseUIntStrict(progress, text, 10) || progress > 100000) progress = 0;
    }
    act.pollMs = int(progress) * 10;
    if (act.pollMs != 0) act.flags |= RunProgramFlags::ProgressUpdate;
    // Works the other way round from the flags above: error output stays on unless the attribute
    // is there and evaluates to exactly 0.
    if (act.attribute("ErrorOutput") && evaluateCondition(act.attribute("ErrorOutput")) == 0)
        act.flags |= RunProgramFlags::NoErrorOutput;
}

// Prepares subject, workDir and arguments for the steps. Returns false with failure and code set
// when one of them does not fit; no step may run then, because its texts would be empty or
// incomplete.
bool Wini::expandFileAction(FileAction& act) {
    // "FAILED to <what>" with its reason, for an action that fails before
    // it starts (a text that does not fit).
    auto failedBefore = [&](const std::string& why) {
        act.failure =
            withReasonText(std::string("FAILED to run the ") + act.name + " action of <" + act.tag + ">", why);
        act.code = 1;
        return false;
    };
    if (act.text) {
        if (act.details & Details::NoExpansion) {
            // The ending zero needs a byte too: 1559 bytes fit and 1560 are refused. The strcpy
            // below relies on this test.
            if (std::strlen(act.text) >= sizeof act.subject) {
                log("ERROR: The text of %s is too long (at most %d bytes)", act.name, kSubjectSize - 1);
                return failedBefore("its text is too long (at most " + std::to_string(kSubjectSize - 1) + " bytes)");
            }
            std::strcpy(act.subject, act.text);
        } else if (std::string why;
                   expandInto(act.text, act.subject, sizeof act.subject, "text", act.name, &why) != 0) {
            return failedBefore(why);
        }
    }
    // Runs after the expansion, so that path parts brought in by variables are corrected as well.
    // An address for OpenURL is not a file path and keeps its form.
    if (!(act.details & Details::NoPathCorrection) && act.action != FileAction::Kind::OpenURL)
        normalizeTypedPath(act.subject);
    const bool lower = act.details & Details::Lowercase;
    const bool upper = act.details & Details::Uppercase;
    // Two opposite wishes cancel out: the text keeps its case and the action goes on.
    if (lower && upper) {
        log("WARNING: Encountered Details attribute containing both Lowercase and Uppercase (tag: %s, child: %s)!",
            act.tag, act.name);
    } else if (lower || upper) {
        // Changes the whole expanded subject, including what came from variables. WorkDir,
        // Arguments and Dest are not touched by these details.
        convertCase(act.subject, upper);
    }
    act.workDirText = act.attribute("WorkDir");
    const char* argumentsText = act.attribute("Arguments");
    // NoExpansion covers only the element's text; these two attributes are expanded in any case.
    // The test stops at the first one that fails, so why holds the reason of that one.
    if (std::string why;
        (act.workDirText &&
         expandInto(act.workDirText, act.workDir, sizeof act.workDir, "WorkDir", act.name, &why) != 0) ||
        (argumentsText &&
         expandInto(argumentsText, act.arguments, sizeof act.arguments, "Arguments", act.name, &why) != 0)) {
        return failedBefore(why);
    }
    // Done even with NoPathCorrection, which applies to the subject alone.
    if (act.workDirText) normalizeTypedPath(act.workDir);
    return true;
}

// The common end of an action: stores the code, says the failure once and hands back the list's
// result. A step has to set code, failure and listed before it returns.
int Wini::finishFileAction(FileAction& act) {
    if (act.resultVariable && *act.resultVariable) {
        // Widened before the sign is changed, because negating the smallest int would overflow:
        // -2147483648 becomes 2147483648. A code of -1 is stored as "1".
        const int64_t absolute = act.code < 0 ? -int64_t(act.code) : int64_t(act.code);
        variables.setValue(act.resultVariable, std::to_string(absolute).c_str());
    }
    // A failure that is already in the run's error list is not shown a second time as a notice.
    if (!act.failure.empty() && !act.listed && act.ui) act.ui->addNotice(act.failure.c_str());
    return act.result;
}

// Serves both documents and addresses; they differ in the word used in the log and in the path
// correction done earlier. WorkDir and Arguments are not passed on, and the ShellOpen flag is
// added to those the action asked for.
void Wini::openDocumentStep(FileAction& act) {
    ErrorChain err;
    runProgram(err, act.subject, nullptr, act.flags | RunProgramFlags::ShellOpen, nullptr, nullptr, 100, nullptr,
               nullptr);
    act.code = err.code();
    const bool failed = bool(err);
    const char* what = act.action == FileAction::Kind::OpenURL ? "URL" : "Document";
    log("%s%s was %sopened: (%d%s%s) \"%s\"", failed ? "ERROR: " : "", what, failed ? "NOT " : "", act.code,
        failed ? " | " : "", failed ? err.toString().c_str() : "", act.subject);
    if (failed) act.failure = withReasonText(std::string("FAILED to open ") + act.subject, failureReason(err));
}

void Wini::runProgramStep(FileAction& act) {
    ErrorChain err;
    runProgramAction(err, act.subject, act.arguments, act.workDirText ? act.workDir : nullptr, act.flags, nullptr,
                     act.ui, act.pollMs, "RunProgram", (act.details & Details::LessDebug) != 0);
    noteProgramOutcome(act, err, act.subject);
}

// The program comes from the FileName child and not from the element's text. The Arguments
// attribute is still passed, next to the Argument children held in the description.
void Wini::runProgramExStep(FileAction& act) {
    RunProgramExDesc description;
    RefString file;
    ErrorChain err;
    if (extractRunProgramExParams(err, description, file, act.node)) {
        log("ERROR: Failed to extract extended run program params: %s", err.toString().c_str());
        // Nothing was started and the file may not be known yet, so the failure goes under the
        // action's own name.
        noteProgramOutcome(act, err, act.name);
        return;
    }
    runProgramAction(err, file.c_str() ? file.c_str() : "", act.arguments, act.workDirText ? act.workDir : nullptr,
                     act.flags, &description, act.ui, act.pollMs, "RunProgramEx",
                     (act.details & Details::LessDebug) != 0);
    noteProgramOutcome(act, err, file.c_str() && *file.c_str() ? file.c_str() : act.name);
}

// Shared by both program actions. A program that ended with a code other than 0 arrives here as an
// error with that code, so the ResultVariable gets the exit code. After a success programFailure
// gives an empty text and finishFileAction says nothing.
void Wini::noteProgramOutcome(FileAction& act, const ErrorChain& err, const char* shown) {
    act.listed = noteProgramStart(err, shown, act.ignoreErrors);
    act.failure = programFailure(err, shown);
    act.code = err.code();
}

void Wini::copyFileStep(FileAction& act) {
    const char* destText = act.attribute("Dest");
    char dest[kSubjectSize] = {};
    // Checked before anything is copied; an empty Dest counts as a missing one.
    if (!destText || !*destText) {
        log("ERROR: Copy file without Dest attribute!");
        act.failure = std::string("FAILED to copy ") + act.subject + ": the action has no Dest attribute";
        act.code = 1;
        return;
    }
    if (std::string why; expandInto(destText, dest, sizeof dest, "Dest", act.name, &why) != 0) {
        act.failure = withReasonText(std::string("FAILED to copy ") + act.subject, why);
        act.code = 1;
        return;
    }
    // Dest gets only its slashes collapsed; the fuller correction and the case change were for the
    // subject.
    collapseSlashes(dest);
    platform::ErrorCode why = platform::err::Success;
    const bool copied = copyFile(act.subject, dest, &why);
    log("%sAdditional copy %s: \"%s\"", copied ? "" : "ERROR: ", copied ? "" : "FAILED ", dest);
    if (!copied)
        act.failure = withReasonText(std::string("FAILED to copy ") + act.subject + " to " + dest, systemReason(why));
    act.code = copied ? 0 : 1;
}

void Wini::registryStep(FileAction& act) {
    // The list is a member that is read after the registry action has run. Entries left from
    // before would be reported as failures of this action.
    failedRegistryWrites.clear();
    processRegistryAction(act.ui, act.node);
    // One line for each value, listed or said.
    for (const std::string& value : failedRegistryWrites) {
        const std::string line = "FAILED to write registry " + value;
        // True means that the install run's error list has taken the line, so it needs no further
        // report.
        if (noteAdditionalInstallFailure(line, act.ignoreErrors)) continue;
        // Three conditions lead to the error list here: the run is not counting install failures,
        // the action does not ignore errors, and there is a list. Otherwise the line becomes a
        // notice, provided there is a user interface.
        if (!countingInstallFailures && !act.ignoreErrors && errorList) {
            // A write that failed is a failure wherever the list runs.
            errorList->add(line.substr(0, 1559).c_str());
            ++laterRegistryFailures;
        } else if (act.ui) {
            act.ui->addNotice(line.c_str());
        }
    }
    failedRegistryWrites.clear();
    // act.failure stays empty, since each failed value has had its own line above.
    act.code = 0;
}

// Returns true when the path is refused, with the failure and code already set, so the caller just
// returns. Both removal steps must ask this before they touch the disk.
bool Wini::refuseRemoval(FileAction& act, const char* kind, const std::string& failed) {
    const char* why = refusedDestructivePath(act.subject);
    if (!why) return false;
    log("ERROR: Refusing to remove %s \"%s\": %s", kind, act.subject, why);
    act.failure = withReasonText(failed, why);
    act.code = 1;
    return true;
}

void Wini::removeFileStep(FileAction& act) {
    const char* subject = act.subject;
    if (refuseRemoval(act, "file", std::string("FAILED to remove ") + subject)) return;
    // Deletes first and looks for the file only after a failure. That tells a file that could not
    // be removed, which is an error, from one that was not there, which is a warning and leaves
    // the code at 0.
    const platform::ErrorCode deleted = platform::deleteFile(subject);
    if (!deleted.failed()) {
        log("Additionally removed file : \"%s\"", subject);
    } else if (pathExists(subject)) {
        log("ERROR: Remove file could not remove file \"%s\"!", subject);
        act.failure = withReasonText(std::string("FAILED to remove ") + subject, systemReason(deleted));
        act.code = 1;
    } else {
        log("WARNING: Tried to remove a file that doesn't exist \"%s\".", subject);
    }
}

void Wini::removeFolderStep(FileAction& act) {
    const char* subject = act.subject;
    if (refuseRemoval(act, "directory", std::string("FAILED to remove the folder ") + subject)) return;
    // Both forms walk the folder without following links (a link as the
    // folder itself is refused by the walk).
    const bool existed = pathExists(subject);
    // A negative count is treated as a failed walk. Existence was noted before this call, because
    // afterwards a removed folder and one that was never there look the same.
    const int count = InstallerFileUtils::removeMatchingFiles(subject, "*", true);
    // A tree of empty folders counts no file but is gone all the same.
    const bool gone = existed && count >= 0 && !pathExists(subject);
    // With Recursive, one removed file or the vanished folder is enough; without it the folder
    // itself must be gone. For a tree of two empty folders count is 0 and gone is true, so it
    // counts as removed in both forms.
    const bool removed = (act.details & Details::Recursive) ? (count > 0 || gone) : gone;
    if (removed) {
        log("Additionally removed dir : \"%s\"", subject);
    } else if (pathExists(subject)) {
        log("ERROR: Remove dir could not remove directories \"%s\"!", subject);
        act.failure = withReasonText(std::string("FAILED to remove the folder ") + subject,
                                     "some of what it holds could not be removed");
        act.code = 1;
    } else {
        log("WARNING: Tried to remove a directory that doesn't exist \"%s\".", subject);
    }
}

// The subject is the alias whose content is written to Dest. Failures reach the person by two
// ways: the error list when noteAdditionalInstallFailure takes them, else the notice in
// finishFileAction.
void Wini::createFileStep(FileAction& act) {
    const char* destText = act.attribute("Dest");
    const std::string created = std::string("FAILED to create a file from ") + act.subject;
    if (!destText) {
        log("ERROR: Create file without Dest attribute (alias: \"%s\")!", act.subject);
        act.failure = created + ": the action has no Dest attribute";
        return;
    }
    // It fails the install run: its reason goes with the run's errors.
    auto failed = [&](const std::string& why) {
        act.failure = withReasonText(created, why);
        act.listed = noteAdditionalInstallFailure(act.failure, act.ignoreErrors);
        act.code = 1;
        // Makes runFiles return 1 for the whole list, even though its other actions still run.
        act.result = 1;
    };
    char dest[kSubjectSize] = {};
    if (std::string why; expandInto(destText, dest, sizeof dest, "Dest", act.name, &why) != 0) return failed(why);
    collapseSlashes(dest);
    auto given = [&](const char* key) { return holds(evaluateCondition(act.attribute(key))) && act.attribute(key); };
    const bool strip = given("StripExeExt");
    const bool expand = given("ExpandVarsInFile");
    // Read permission for everybody and write permission for nobody, unless FileMod says
    // otherwise.
    uint32_t mode = 0444;
    if (const char* modeText = act.attribute("FileMod")) {
        if (!parseFileMode(modeText, mode)) {
            log("WARNING: Failed to parse file modification - provided string: %s", modeText);
            // Set again so that the default holds whatever the failed parse left in mode.
            mode = 0444;
        }
    }
    // createFileFromAlias has no return value; a failure comes as a GenericError, which must end
    // here so that the rest of the list can run.
    try {
        createFileFromAlias(act.subject, dest, expand, strip, mode);
        log("Created a file from alias(%s) : \"%s\" (0%o)", act.subject, dest, mode);
    } catch (const GenericError& error) {
        log("%s", error.message());
        std::string why = error.message();
        // The text is placed after "FAILED to create a file from ...", so a leading "ERROR: " of 7
        // characters is cut: "ERROR: no such alias" becomes "no such alias".
        if (why.rfind("ERROR: ", 0) == 0) why.erase(0, 7);
        failed(why);
    }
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

// Returns false for null or for text that is not a number. The leading zero matters: "0644" is
// octal 644, while "644" is read as decimal and gives octal 1204.
bool Wini::parseFileMode(const char* text, uint32_t& mode) {
    // The usual notation: "0x" hexadecimal, a leading 0 octal, else decimal.
    return text && parseUIntStrict(mode, text, 0);
}

// Starts the program and writes one log line about the outcome; err is passed through unchanged
// for the caller to judge.
ErrorChain& Wini::runProgramAction(ErrorChain& err, const char* file, const char* arguments,
                                   const char* workingFolder, int flags, const RunProgramExDesc* description,
                                   InstallerUI* ui, int pollMs, const char* actionName, bool lessDebug) {
    runProgram(err, file, arguments, flags, workingFolder, ui, pollMs, nullptr, description);
    if (!logConsole) return err;
    const bool failed = bool(err);
    // Leaves the path, the arguments and the error text out of the log and keeps just the code.
    if (lessDebug) {
        log("%s%s was %sstarted: (%d)", failed ? "ERROR: " : "", actionName, failed ? "NOT " : "", err.code());
        return err;
    }
    std::string extra;
    if (description) {
        // The loop takes its elements by non-const reference, hence the cast; the description is
        // only read.
        for (RefString& argument : const_cast<RunProgramExDesc*>(description)->arguments) {
            if (!extra.empty()) extra += ' ';
            extra += argument.c_str() ? argument.c_str() : "";
        }
    }
    const bool hasArguments = arguments && *arguments;
    // The arguments are joined with single spaces and without quotes, so an argument that holds a
    // space can't be told from two in the log.
    log("%s%s was %sstarted: (%d%s%s) \"%s%s%s%s%s\"", failed ? "ERROR: " : "", actionName, failed ? "NOT " : "",
        err.code(), failed ? " | " : "", failed ? err.toString().c_str() : "", file ? file : "",
        hasArguments ? " " : "", hasArguments ? arguments : "", extra.empty() ? "" : " ", extra.c_str());
    return err;
}

// Fills description and file from the children of the element. A bad index or a FileName that is
// empty or too long ends the reading with an error and the program is not started. A fault in
// another child is logged, and that child is left out.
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
            // Leaves room for the ending zero, which the strcpy into the fixed buffer depends on.
            if (path.size() >= size_t(kPathSize))
                return newError(err, "RunProgramEx", -3, "The FileName is too long after expansion");
            char buffer[kPathSize];
            std::strcpy(buffer, path.c_str());
            normalizeTypedPath(buffer);
            // When several FileName children apply, the last one wins.
            file.assign(buffer);
            continue;
        }
        // A new chain for each child keeps its error apart from err, so one bad entry can't stop
        // the program from being run.
        ErrorChain entryError;
        if (strcasecmp(name, "Environment") == 0) {
            RunProgramEnvironment entry;
            if (!readRunProgramEnvironment(entryError, entry, child)) description.environments.append(entry);
        } else if (strcasecmp(name, "Pipe") == 0) {
            RunProgramPipe entry;
            if (!readRunProgramPipe(entryError, entry, child)) description.pipes.append(entry);
        } else if (strcasecmp(name, "Argument") == 0) {
            RefString entry;
            // An Argument without text leaves entry null and adds nothing to the vector. The
            // others keep the order they have in the document.
            if (!readRunProgramArgument(entryError, entry, child) && !entry.isNull())
                description.arguments.append(entry);
        } else if (strcasecmp(name, "SystemErrorHandling") == 0) {
            uint32_t mode = 0;
            if (!text || !*text) {
                log("WARNING: SystemErrorHandling requires node data");
            } else {
                // The number is hexadecimal with or without its prefix: "0x10" and "10" both give
                // 16. The prefix is skipped here before the digits are parsed in base 16.
                const char* digits = (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? text + 2 : text;
                if (parseUIntStrict(mode, digits, 16)) {
                    description.errorMode = int(mode);
                    // Tells a given mode of 0 from no mode at all.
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

// Sets no error itself; an element without text is shown by entry staying null, which the caller
// tests.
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
    // The mask is used directly as RunProgramEnvironment flags, so the words in this list and the
    // flag bits must stay in step.
    entry.flags = int(listMatchMask(document.GetAttribute(node, "Flags"), "KeepCurrent;Append;Prepend", ';'));
    // With KeepCurrent the element's text is not read. Otherwise a text must be present, and its
    // expansion becomes the value.
    if (!(entry.flags & RunProgramEnvironment::KeepCurrent)) {
        const char* text = document[node].text;
        if (!text) return newError(err, "Environment", -1, "Environment variable tag is missing a value");
        entry.value = expandToString(text);
    }
    return err;
}

// Type is required. A Dest of "void" needs no file; an absent or empty Dest means the same as
// "file", and the element's text then has to expand to a file name.
ErrorChain& Wini::readRunProgramPipe(ErrorChain& err, RunProgramPipe& entry, int node) {
    ErrorChain::release(err);
    const char* type = document.GetAttribute(node, "Type");
    if (!type) return newError(err, "Pipe", -1, "Pipes require \"Type\" attribute");
    if (strcasecmp(type, "stdout") == 0) entry.type = RunProgramPipe::StandardOutput;
    else if (strcasecmp(type, "stderr") == 0) entry.type = RunProgramPipe::StandardError;
    else if (strcasecmp(type, "stdin") == 0) entry.type = RunProgramPipe::StandardInput;
    else return newError(err, "Pipe", -1, "Unknown pipe type %s", type);
    const char* dest = document.GetAttribute(node, "Dest");
    // Returns before the file name is looked at, so any text in the element is ignored.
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
    // The mask keeps the permission bits with setuid, setgid and sticky and drops anything higher:
    // 0100644 becomes 0644.
    writeFileFromAlias(written, alias, destination, expandVariables, stripExeExtension, int(mode & 07777));
}
