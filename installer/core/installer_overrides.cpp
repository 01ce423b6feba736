// The description's command-line rules (the CommandLineOverrides section):
// messages and checks per option, exit codes chosen by a rule, and the
// rejection of options the installation does not know. They run once the
// description is parsed, before anything else depends on the options.
#include "installer/core/installer.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "common/string_builder.h"
#include "common/text_utils.h"
#include "installer/core/installer_ui.h"
#include "installer/core/param_list.h"

namespace {

// Applies the rules in two passes over the section's children. The first reads the active Filter
// elements, which collect known option names and the wording of the rejection. The second runs the
// Argument elements in document order, and each adds its own names to that same set. Only then is
// the command line compared with the set, so the comparison has to stay last. A rule that ends the
// start returns a chain holding code 1, while the process exit code travels separately through the
// user interface; an empty chain lets the start go on.
constexpr const char* kExecuteOrigin = "Installer::executeCommandLineOverrides";
constexpr const char* kSectionPath = "NordaGroupInstallation/CommandLineOverrides";

// The exit code an ExitCode attribute asks for. A text that is no whole
// number must not end the run as a success: it gives -2, the code of an
// option the description's rules reject.
int exitCodeOf(const char* text, PConsole* log) {
    // Trimming works on a local copy, so the warning below can still quote the attribute as
    // written. For example, " 3 " gives 3, while "abc" is logged and gives -2.
    char trimmed[64];
    copyBounded(trimmed, text, sizeof trimmed);
    trimWhitespace(trimmed);
    int32_t value = 0;
    if (parseIntStrict(value, trimmed)) return value;
    if (log) log->Printf("WARNING: Invalid ExitCode in command line override: %s", text);
    return -2;
}

// The "stop the start" result: code 1, no origin, an empty text.
ErrorChain& stopResult(ErrorChain& err) { return newError(err, nullptr, 1, nullptr); }

}  // namespace

// Needs a parsed document and a command line; without either it returns code -1, distinct from the
// code 1 of a deliberate stop. A description without the section leaves the chain empty.
ErrorChain& Installer::executeCommandLineOverrides(ErrorChain& err, InstallerUI* ui) {
    ErrorChain::release(err);
    if (document.count() == 0 || !commandLine) {
        return newError(err, kExecuteOrigin, -1, "Incomplete initialization for command line overrides.");
    }
    const int section = document.FindPathFrom(kSectionPath, -1, nullptr);
    if (section < 0) return err;

    // These three are shared by all active filters. A later non-empty Title or Body replaces an
    // earlier one, and the names add up.
    const char* title = nullptr;
    const char* message = "Unrecognized command line arguments: ";
    bool list = true;
    std::unique_ptr<StringSet> allowed;  // made by the first active filter; lives for this call

    Table<int> children;
    document.GetChildren(section, children);
    // Filters are read ahead of the Argument rules wherever they stand in the section, because the
    // rules need to know whether a set exists to add their names to.
    for (int child : children) {
        const char* name = document[child].name;
        if (!name || std::strcmp(name, "Filter") != 0) continue;
        if (evaluateCondition(document.GetAttribute(child, "Condition")) == 0) continue;
        // Made before any Arg is read, so an active filter without Arg elements still turns the
        // rejection on; then only names from Argument rules are known.
        if (!allowed) allowed = std::make_unique<StringSet>();
        Table<int> parts;
        document.GetChildren(child, parts);
        for (int part : parts) {
            const char* partName = document[part].name;
            const char* text = document[part].text;
            if (!partName) continue;
            if (std::strcmp(partName, "Arg") == 0) {
                if (!text || !*text) {
                    log("WARNING: Empty argument filter passed.");
                } else {
                    allowed->insert(text, true);
                }
            } else if (std::strcmp(partName, "Title") == 0) {
                if (text && *text) title = text;
            } else if (std::strcmp(partName, "Body") == 0) {
                if (text && *text) message = text;
            }
        }
        const PXMLAttributes* attributes = document[child].attributes;
        const char* listCondition = document.GetAttribute(child, "List");
        // The names are listed unless List is present and evaluates to 0. Each active filter sets
        // this afresh: a filter without List after one that switched it off switches it on again.
        list = !attributes || attributes->count() == 0 || !listCondition || evaluateCondition(listCondition) != 0;
    }

    for (int child : children) {
        const char* name = document[child].name ? document[child].name : "";
        if (std::strcmp(name, "Argument") == 0) {
            // Without an active filter the set is null and the rule records no names. The first
            // rule that returns an error ends the loop, so later rules and the check for unknown
            // options don't run.
            runCommandLineOverride(err, ui, child, allowed.get());
            if (err) return err;
        } else if (std::strcmp(name, "Static") != 0 && std::strcmp(name, "Filter") != 0) {
            log("WARNING: Unrecognized tag in <CommandLineOverrides>: %s", name);
        }
    }

    if (!allowed) return err;
    Table<const char*> unrecognised{-1};
    for (int32_t i = 0; i < commandLine->count(); ++i) {
        const char* given = commandLine->at(i)->name;
        // Entries without a name and the option "bin" pass without being declared by the
        // description.
        if (!given || !*given || std::strcmp(given, "bin") == 0 || allowed->contains(given)) continue;
        unrecognised.append(given);
    }
    if (unrecognised.count == 0) return err;
    StringBuilder text;
    text.appendRefString(expandToString(message));
    if (list) {
        text.append("\n  ");
        text.appendTable(unrecognised, ", ");
    }
    RefString caption = title ? expandToString(title) : RefString();
    // Without a user interface there is no message and no exit code, but the stop result is still
    // returned.
    if (ui) {
        ui->showMessage(text.c_str(), caption.c_str(), 2, 0);
        ui->setExitCode(-2);
    }
    return stopResult(err);
}

// Handles one Argument element. The chain stays empty when the rule doesn't apply, is satisfied,
// or shows its message without an ExitCode.
ErrorChain& Installer::runCommandLineOverride(ErrorChain& err, InstallerUI* ui, int element, StringSet* allowed) {
    ErrorChain::release(err);
    if (element < 0 || element >= document.count()) return err;
    const PXMLAttributes* attributes = document[element].attributes;
    if (!attributes || attributes->count() == 0) return err;
    if (evaluateCondition(document.GetAttribute(element, "Condition")) == 0) return err;
    const char* name = document.GetAttribute(element, "Name");
    const char* action = document.GetAttribute(element, "Action");
    if (!name || !*name || !action || !*action) return err;
    const char* shortName = document.GetAttribute(element, "ShortName");
    const bool hasShortName = shortName && *shortName;
    // Names are recorded before looking whether the option was given, but after the condition: a
    // rule that is switched off doesn't make its option known.
    if (allowed) {
        allowed->insert(name, true);
        if (hasShortName) allowed->insert(shortName, true);
    }
    // The bits follow the order of the words: "untitled" is 1 and "required" is 2, so
    // "untitled;required" gives 3. showOverrideMessage tests bit 1 by value, so reordering the
    // words would break both places.
    const uint64_t details = listMatchMask(document.GetAttribute(element, "Details"), "untitled;required", ';');
    const bool required = (details & 2) != 0;

    int found = commandLine ? commandLine->find(name) : -1;
    // The short name is tried only when the full name is absent, so the full name's value wins if
    // both are given.
    if (found < 0 && hasShortName && commandLine) found = commandLine->find(shortName);
    if (found < 0 && !required) return err;

    const char* message;
    const char* title = nullptr;
    // A Title counts only beside a Body; without a Body the element's own text is the message and
    // there is no title.
    const int body = document.FindChild(element, "Body", -1);
    if (body >= 0) {
        message = document[body].text;
        const int titleNode = document.FindChild(element, "Title", -1);
        if (titleNode >= 0) title = document[titleNode].text;
    } else {
        message = document[element].text;
    }
    const char* exitCode = document.GetAttribute(element, "ExitCode");

    // A missing required option is reported whatever the action. Past this line `found` is a valid
    // index and the command line is not null.
    if (found < 0) return showOverrideMessage(err, ui, message, title, exitCode, int(details), true);

    if (strcasecmp(action, "print") == 0) {
        if (!message || !*message) {
            log("WARNING: Empty message for command line override with name: %s", name);
            return err;
        }
        return showOverrideMessage(err, ui, message, title, exitCode, int(details), false);
    }
    if (strcasecmp(action, "verify") == 0) {
        const char* values = document.GetAttribute(element, "Values");
        if (!values || !*values) {
            log("WARNING: Argument verification is missing Values attribute!");
            return err;
        }
        const char* value = commandLine->at(found)->valueText();
        // An empty value fails the check. With Values "fast;slow", "slow" gives a non-zero mask
        // and passes, while "medium" gives 0 and shows the message.
        if (value && *value && listMatchMask(value, values, ';') != 0) return err;
        return showOverrideMessage(err, ui, message, title, exitCode, int(details), true);
    }
    log("WARNING: Unknown action was passed to a command line override: %s (arg: %s)", action, name);
    return err;
}

// Shows a rule's message and decides whether the start goes on. Only a non-empty ExitCode stops
// it, so a failed check without one merely informs the user.
ErrorChain& Installer::showOverrideMessage(ErrorChain& err, InstallerUI* ui, const char* message, const char* title,
                                           const char* exitCode, int details, bool error) {
    ErrorChain::release(err);
    const RefString text = expandToString(message);
    const RefString caption = title ? expandToString(title) : RefString();
    if (ui) ui->showMessage(text.c_str(), caption.c_str(), error ? 2 : 0, details & 1);
    if (!exitCode || !*exitCode) return err;
    // Even ExitCode "0" stops the start: the process code becomes 0 while the returned chain still
    // holds 1.
    if (ui) ui->setExitCode(exitCodeOf(exitCode, logConsole));
    return stopResult(err);
}
