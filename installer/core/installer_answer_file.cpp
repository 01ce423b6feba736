// The answer file and the command-line variables: loading the description's
// default values, then an answer file (-configFile), then the VARIABLE_
// options; listing the variables in the debug log; and writing the answer
// file that repeats an installation unattended.
//
// The answer file is read back exactly as it was written. Most values are
// written in the plain form (DataType "value", the value as the element's
// text). The "value" source reads "$name" as a reference and the XML reader
// trims an element's text, so a value holding "$" or beginning or ending
// with white space is written in the literal form instead (DataType "text",
// the value in the Value attribute, which is read as it stands). A value
// holding a run of path separators carries Flags "verbatim", so that it is
// not collapsed on reading. Secrets never reach the file: password-field,
// temporary and excluded variables are left out. The file is written beside
// its final name and renamed over it.
#include <strings.h>

#include <cstring>
#include <string>

#include "common/failure_reason.h"
#include "common/paths.h"
#include "common/streams.h"
#include "common/xml_document.h"
#include "installer/core/installer.h"
#include "installer/core/param_list.h"
#include "installer/core/placed_file.h"

namespace {

constexpr const char* kVariablePrefix = "VARIABLE_";
constexpr size_t kVariablePrefixLength = 9;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True when the plain form would not read back as `value`.
bool needsLiteralForm(const char* value) {
    const size_t n = std::strlen(value);
    if (n == 0) return false;
    return std::strchr(value, '$') != nullptr || isXmlSpace(value[0]) || isXmlSpace(value[n - 1]);
}

// Collects what the XML writer writes, so that the file is written in one
// piece beside its final path and put in place.
class TextSink final : public PStream {
public:
    ErrorChain& Open(ErrorChain& err) override { return ErrorChain::release(err), err; }
    ErrorChain& Close(ErrorChain& err) override { return ErrorChain::release(err), err; }
    ErrorChain& Flush(ErrorChain& err) override { return ErrorChain::release(err), err; }
    ErrorChain& Write(ErrorChain& err, const void* data, int n, int* written) override {
        ErrorChain::release(err);
        if (n > 0) text.append(static_cast<const char*>(data), size_t(n));
        if (written) *written = n > 0 ? n : 0;
        return err;
    }
    ErrorChain& WriteBuffer(ErrorChain& err, const char* value) override {
        return Write(err, value, value ? int(std::strlen(value)) : 0, nullptr);
    }
    ErrorChain& Read(ErrorChain& err, void*, int, int* got) override {
        if (got) *got = 0;
        return newError(err, "TextSink::Read", -1, "Not readable");
    }
    ErrorChain& Seek(ErrorChain& err, int64_t) override { return newError(err, "TextSink::Seek", -1, "Not seekable"); }
    ErrorChain& SeekOff(ErrorChain& err, int64_t) override {
        return newError(err, "TextSink::SeekOff", -1, "Not seekable");
    }
    ErrorChain& SeekEnd(ErrorChain& err, int64_t) override {
        return newError(err, "TextSink::SeekEnd", -1, "Not seekable");
    }
    int64_t Size() override { return int64_t(text.size()); }
    int64_t Tell() override { return int64_t(text.size()); }
    bool IsEOF() override { return true; }
    int OpenCount() override { return 1; }

    std::string text;
};

bool holdsSeparatorRun(const char* value) {
    for (const char* p = value; *p; ++p)
        if (isPathSeparator(p[0]) && isPathSeparator(p[1])) return true;
    return false;
}

// The refusal of a value longer than a variable holds. The value itself is
// not shown: it may be a secret, and its length is what is wrong.
std::string overlongValue(const char* name, size_t bytes, const std::string& where) {
    return shownText("The value given for the variable " + std::string(name) + " " + where + " is " +
                     std::to_string(bytes) + " bytes long; a variable holds at most " +
                     std::to_string(kMaxVariableValueBytes) + " bytes. The installation can not continue.");
}

}  // namespace

std::unordered_set<std::string> Installer::passwordVariableNames() const {
    std::unordered_set<std::string> names;
    auto add = [&names](const DialogDescriptor& dialog) {
        for (const DialogFieldDescriptor& field : dialog.fields)
            if (field.type == FieldType::Password && field.name[0]) names.emplace(field.name);
    };
    for (const DialogDescriptor& dialog : dialogs) {
        add(dialog);
        for (const DialogDescriptor& sub : dialog.subDialogs) add(sub);
    }
    return names;
}

bool Installer::isMaskedInListing(const char* name, int32_t flags,
                                  const std::unordered_set<std::string>& passwords) const {
    if (flags & kVariableTemporary) return true;
    if (!name || !*name) return false;
    return passwords.count(name) != 0 || commandLineVariableNames.count(name) != 0;
}

int Installer::setCommandLineVariables() {
    if (!commandLine || commandLine->count() == 0) return 0;
    // Refused before any is applied, so that none of them half applies.
    for (int32_t i = 0; i < commandLine->count(); ++i) {
        const Param* param = commandLine->at(i);
        if (!param || !param->name || std::strlen(param->name) <= kVariablePrefixLength) continue;
        if (strncasecmp(param->name, kVariablePrefix, kVariablePrefixLength) != 0) continue;
        const size_t bytes = param->value ? std::strlen(param->value) : 0;
        if (bytes <= kMaxVariableValueBytes) continue;
        loadRefusal = overlongValue(param->name + kVariablePrefixLength, bytes, "on the command line");
        log("ERROR: %s", loadRefusal.c_str());
        return -1;
    }
    StringSet seen;
    for (int32_t i = 0; i < commandLine->count(); ++i) {
        const Param* param = commandLine->at(i);
        if (!param || !param->name || std::strlen(param->name) <= kVariablePrefixLength) continue;
        if (strncasecmp(param->name, kVariablePrefix, kVariablePrefixLength) != 0) continue;
        const char* name = param->name + kVariablePrefixLength;
        if (seen.contains(name)) continue;
        seen.insert(name, true);
        // "-VARIABLE_X" alone sets "1"; "-VARIABLE_X=" sets the empty
        // value, as given.
        const char* value = param->value ? param->value : "1";
        const int code = variables.getValue(name, nullptr, 0);
        if (code == kVariablePredefined) continue;
        if (code == kVariableUndefined) {
            // Not declared by the description: the option's value is for
            // this run only.
            excludeVariable(name, 3);
        }
        if (variables.setFromOutside(name, value, nullptr, kVariableKeepFlags, nullptr) == 0)
            commandLineVariableNames.emplace(name);
    }
    return 0;
}

std::string Installer::overlongAnswer(PXML& answers, const char* path) {
    const int section = answers.FindNode("DefValues", -1);
    if (section < 0) return {};
    Table<int> children;
    answers.GetChildren(section, children);
    for (int node : children) {
        const char* name = answers.GetAttribute(node, "Name");
        const char* texts[] = {answers[node].text, answers.GetAttribute(node, "Value"),
                               answers.GetAttribute(node, "Default")};
        for (const char* text : texts) {
            const size_t bytes = text ? std::strlen(text) : 0;
            if (bytes > kMaxVariableValueBytes)
                return overlongValue(name ? name : "(without a name)", bytes,
                                     "in the answer file \"" + std::string(path) + "\"");
        }
    }
    return {};
}

int Installer::loadConfigurationFile() {
    int result = readDefaultValues(document, false);
    if (!actionLogFile && result == 0) {
        char path[kPathSize] = {};
        getConfigFilePath(path, kPathSize);
        if (path[0]) {
            PXML answers;
            ErrorChain err;
            answers.ParseFileStrict(err, path, xmlcheck::All);
            if (err) {
                RefString text = ErrorChain::toString(err);
                log("ERROR: Error loading configuration file \"%s\" (%s). Installation can not continue.", path,
                    text.empty() ? "unknown" : text.c_str());
                ErrorChain::release(err);
                result = -1;
            } else if (answers.count() == 0) {
                // The reader takes an empty or cut-off file for an empty
                // document: that is no set of answers.
                log("ERROR: Error loading configuration file \"%s\" (the file holds no XML element). Installation "
                    "can not continue.",
                    path);
                result = -1;
            } else if (std::string refusal = overlongAnswer(answers, path); !refusal.empty()) {
                loadRefusal = refusal;
                log("ERROR: %s", loadRefusal.c_str());
                result = -1;
            } else if (readDefaultValues(answers, true) != 0) {
                log("ERROR: Error loading configuration file \"%s\" (it has no <DefValues> element). Installation "
                    "can not continue.",
                    path);
                result = -1;
            }
        }
    }

    if (setCommandLineVariables() != 0) result = -1;
    markPasswordVariables();

    if (logConsole && debugLevel >= 2) {
        VariableSnapshot copy;
        variables.copyVariables(copy);
        const std::unordered_set<std::string> passwords = passwordVariableNames();
        log("Installation variables used (%d):", int(copy.size()));
        for (const VariableEntry& entry : copy) {
            const char* name = entry.name.c_str();
            const char* value = entry.value.c_str();
            if (isMaskedInListing(name, entry.flags, passwords))
                log("  [%s] = <hidden>", name);
            else if (strcasecmp(value, entry.defaultValue.c_str()) != 0)
                log("  [%s] = \"%s\" (%s)", name, value, entry.defaultValue.c_str());
            else
                log("  [%s] = \"%s\"", name, value);
        }
    }
    return result;
}

int Installer::writeConfigFile(const char* path, std::string* reason) {
    std::string ignored;
    std::string& why = reason ? *reason : ignored;
    why.clear();
    if (!path) {
        why = "no path for it";
        return -1;
    }
    PXML answers;
    const int root = answers.AddNode(-1, "DefValues", nullptr);
    if (root < 0) {
        why = "the answers could not be put into XML";
        return 1;
    }
    VariableSnapshot copy;
    variables.copyVariables(copy);
    const std::unordered_set<std::string> passwords = passwordVariableNames();
    bool failed = false;
    for (const VariableEntry& entry : copy) {
        const char* name = entry.name.c_str();
        const char* value = entry.value.c_str();
        if (failed || !isVariableIncluded(name, 2) || (entry.flags & kVariableTemporary) || passwords.count(name))
            continue;
        const bool literal = needsLiteralForm(value);
        const int node = answers.AddNode(root, "Value", literal ? nullptr : value);
        if (node < 0 || answers.SetAttribute(node, "Name", name) != 0 ||
            answers.SetAttribute(node, "DataType", literal ? "text" : "value") != 0 ||
            (literal && answers.SetAttribute(node, "Value", value) != 0) ||
            (((entry.flags & kVariableVerbatim) || holdsSeparatorRun(value)) &&
             answers.SetAttribute(node, "Flags", "verbatim") != 0))
            failed = true;
    }
    TextSink sink;
    if (failed || answers.WriteNode(root, &sink, 0) != 0) {
        why = "the answers could not be put into XML";
        return -1;
    }
    // Written beside the final name and renamed over it: a failed write
    // leaves an earlier file whole, and no link at the name is followed.
    PlacedFile out;
    platform::ErrorCode code = out.create(path);
    if (code == platform::err::Success) code = out.write(sink.text);
    if (code == platform::err::Success) code = out.commit(0644);
    if (code == platform::err::Success) return 0;
    why = systemReason(uint32_t(code));
    return -1;
}
