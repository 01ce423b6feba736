#include "installer/ui/console/unattended_reasons.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "installer/core/installer.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/frontend/console_io.h"

// Named, not anonymous: the unity build compiles this file with others of
// the folder, whose helpers have such names too.
namespace unattended_text {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A text without its enclosing single quotes ("'1'" is "1").
std::string unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') return text.substr(1, text.size() - 2);
    return text;
}

// A condition of one comparison of one variable with a value, "[ACCEPT] !=
// 1" or "'[MODE]' == 'full'": the only kind whose opposite is one value a
// person can pass.
struct Comparison {
    std::string variable;
    std::string op;
    std::string value;
};

bool oneComparison(const char* condition, Comparison* out) {
    const std::string text = trimmed(condition ? condition : "");
    for (const char* op : {"!=", "=="}) {
        const size_t at = text.find(op);
        if (at == std::string::npos || text.find(op, at + 1) != std::string::npos) continue;
        const std::string left = unquoted(trimmed(text.substr(0, at)));
        const std::string right = unquoted(trimmed(text.substr(at + 2)));
        if (left.size() < 3 || left.front() != '[' || left.back() != ']') return false;
        const std::string name = left.substr(1, left.size() - 2);
        const auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        if (name.empty() || !std::all_of(name.begin(), name.end(), plain)) return false;
        // The value must be one a person can write: no variable, no further
        // test joined to it.
        if (right.find_first_of("[],;()'") != std::string::npos) return false;
        *out = {name, op, right};
        return true;
    }
    return false;
}

// The field of the dialogs that asks for `variable`, or null.
const DialogFieldDescriptor* fieldFor(Installer& installer, const std::string& variable) {
    for (int i = 0; i < installer.getDialogCount(); ++i) {
        const DialogDescriptor* dialog = installer.getDialog(i, -1);
        if (!dialog) continue;
        std::vector<const DialogDescriptor*> parts{dialog};
        for (const DialogDescriptor& sub : dialog->subDialogs) parts.push_back(&sub);
        for (const DialogDescriptor* part : parts)
            for (const DialogFieldDescriptor& field : part->fields)
                if (variable == field.name) return &field;
    }
    return nullptr;
}

// The page's heading as a person reads it: its first text shown, first
// line; the page's name in the description when it shows none.
std::string pageTitle(Installer& installer, const DialogDescriptor& page) {
    VariableManager& variables = *installer.getVariableManager();
    for (const ElementDescriptor& element : page.elements) {
        if (element.type != ElementType::Text || !element.text || !*element.text) continue;
        if (variables.evaluateCondition(element.condition) != 1) continue;
        RefString expanded;
        variables.expandToString(element.text, expanded, false);
        std::string text = expanded.empty() ? std::string() : expanded.c_str();
        // A "\n" written in the description is a line break here.
        for (const char* cut : {"\\n", "\r", "\n"}) {
            const size_t at = text.find(cut);
            if (at != std::string::npos) text.resize(at);
        }
        text = trimmed(text);
        if (!text.empty()) return text;
    }
    return page.name.c_str();
}

std::string valueOf(Installer& installer, const std::string& variable, bool* defined) {
    char value[256] = {};
    *defined = installer.getVariableManager()->getValue(variable.c_str(), value, sizeof value) != kVariableUndefined;
    return value;
}

}  // namespace unattended_text

std::string endedBeforeWorkLine(Installer& installer, const DialogDescriptor& page, bool uninstall) {
    using namespace unattended_text;
    std::string line = std::string(uninstall ? "Nothing was removed" : "Nothing was installed") +
                       ": the run ended on the page " + quoted(pageTitle(installer, page));
    const char* condition = page.conditionText.c_str();
    Comparison test;
    if (oneComparison(condition, &test)) {
        bool defined = false;
        const std::string value = valueOf(installer, test.variable, &defined);
        const DialogFieldDescriptor* field = fieldFor(installer, test.variable);
        const std::string label = field ? withoutMnemonics(field->label) : std::string();
        const std::string given = test.variable + " is " + (defined ? quoted(value) : std::string("not set"));
        // A check box's question answered otherwise than yes ("1").
        const bool notYes = field && field->type == FieldType::CheckBox && test.op == "!=" && test.value == "1";
        if (notYes)
            line += ", because " + quoted(label) + " is not answered yes (" + given + ")";
        else if (!label.empty())
            line += ", because the answer to " + quoted(label) + " leads there (" + given + ")";
        else
            line += ", because " + given;
        line += ".";
        if (test.op == "!=")
            line += std::string(notYes ? " To answer yes" : " To go past it") + ", pass -VARIABLE_" + test.variable +
                    "=" + test.value + " on the command line.";
        else
            line += " To go past it, pass another value with -VARIABLE_" + test.variable + "=... on the command line.";
        return line;
    }
    if (!*condition) return line + ".";
    // A condition of several tests: it is named, with the values it read,
    // and the variables are what a person can pass.
    line += ", which is shown when " + std::string(condition);
    std::vector<std::string> named;
    for (const char* open = std::strchr(condition, '['); open; open = std::strchr(open + 1, '[')) {
        const char* close = std::strchr(open + 1, ']');
        if (!close) break;
        std::string name(open + 1, close);
        if (name.empty() || name[0] == '$' || name[0] == '?' ||
            std::find(named.begin(), named.end(), name) != named.end())
            continue;
        bool defined = false;
        const std::string value = valueOf(installer, name, &defined);
        if (!defined) continue;
        line += named.empty() ? " (" : "; ";
        line += name + " is " + quoted(value);
        named.push_back(std::move(name));
    }
    if (!named.empty()) line += ")";
    line += ". To go past it, pass other values on the command line (-VARIABLE_" +
            (named.empty() ? std::string("NAME") : named.front()) + "=...).";
    return line;
}

std::string unattendedFolderRefusal(const std::string& reason, const char* variable) {
    if (!variable || !*variable) return reason;
    std::string text = reason;
    if (!text.empty() && text.back() != '.') text += '.';
    return text + " To install into another folder, pass its full path on the command line: -VARIABLE_" + variable +
           "=/path/of/the/folder.";
}
