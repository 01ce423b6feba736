// Headless drivers of the console front end: a scripted console (typed
// input, captured output, a console size of the test's choosing), an
// installer whose dialogs and packaged texts the test writes, and a dialog
// sequence that walks those dialogs the way the dialog manager does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "installer/ui/console/console_dialog_sequence.h"
#include "installer/ui/console/console_ui.h"
#include "installer/ui/frontend/console_io.h"
#include "tests/installer_core/recording_installer.h"

namespace console_test {

class ScriptedConsole : public ConsoleIO {
public:
    // What the user types, all at once ("\n" ends a line); keys come from
    // the same text.
    std::string input;
    size_t position = 0;
    // The console size; each query takes the next one when several are
    // queued, the last one staying.
    std::deque<std::pair<int, int>> sizes;
    bool hasWindow = false;
    bool terminal = false;
    bool interrupted = false;
    int keySessions = 0;
    bool inKeySession = false;
    std::string output;
    size_t outputAtRead = 0;
    // Output at the moment each read began (what the user saw).
    std::vector<std::string> prompts;

    void setSize(int columns, int rows) {
        hasWindow = true;
        sizes.clear();
        sizes.push_back({columns, rows});
    }

    void write(const char* text, size_t length) override { output.append(text, length); }
    void flush() override {}
    void printColoured(bool colours, const char* text) override {
        if (colours) {
            output += text;
            return;
        }
        for (const char* p = text; *p; ++p) {
            if (*p == '\x1b') {
                while (*p && *p != 'm') ++p;
                if (!*p) break;
                continue;
            }
            output += *p;
        }
    }
    bool windowSize(int& columns, int& rows) override {
        if (!hasWindow || sizes.empty()) return false;
        columns = sizes.front().first;
        rows = sizes.front().second;
        if (sizes.size() > 1) sizes.pop_front();
        return columns > 0;
    }
    bool outputIsTerminal() override { return terminal; }
    // The lines written since the last read (the scripted console breaks
    // no line).
    int rowsSinceInput() override {
        return int(std::count(output.begin() + std::ptrdiff_t(std::min(outputAtRead, output.size())), output.end(), '\n'));
    }
    platform::ConsoleRead readLine(std::string& line, size_t maxBytes) override {
        prompts.push_back(output);
        outputAtRead = output.size();
        line.clear();
        if (interrupted) return platform::ConsoleRead::Interrupted;
        if (position >= input.size()) return platform::ConsoleRead::EndOfInput;
        while (position < input.size()) {
            const char c = input[position++];
            if (c == '\n') break;
            if (line.size() < maxBytes) line.push_back(c);
        }
        return platform::ConsoleRead::Ok;
    }
    void beginKeyInput() override {
        ++keySessions;
        inKeySession = true;
    }
    platform::ConsoleRead readKey(int& key) override {
        outputAtRead = output.size();
        if (interrupted) return platform::ConsoleRead::Interrupted;
        if (position >= input.size()) return platform::ConsoleRead::EndOfInput;
        key = static_cast<unsigned char>(input[position++]);
        return platform::ConsoleRead::Ok;
    }
    void endKeyInput() override { inKeySession = false; }
    void interruptInput() override { interrupted = true; }

    // Unread input.
    std::string rest() const { return input.substr(position); }
};

// An installer with dialogs, packaged texts and variable usage written by
// the test.
class TestInstaller : public installer_test::RecordingInstaller {
public:
    std::map<std::string, std::string> packaged;
    // "name@dialog/sub" -> usage bits.
    std::map<std::string, int> usage;

    ErrorChain& GetAliasData(ErrorChain& err, const char* alias, AliasData& data) override {
        ErrorChain::release(err);
        auto it = packaged.find(alias ? alias : "");
        if (it == packaged.end()) return newError(err, "TestInstaller::GetAliasData", -7, "no alias %s", alias);
        data.size = int64_t(it->second.size());
        data.data = new char[it->second.size() + 1];
        std::memcpy(data.data, it->second.c_str(), it->second.size() + 1);
        return err;
    }
    int getVariableUsage(const char* name, int dialog, int subDialog) override {
        auto it = usage.find(std::string(name) + "@" + std::to_string(dialog) + "/" + std::to_string(subDialog));
        return it == usage.end() ? 0 : it->second;
    }

    // A new dialog at the end; returns it for adding fields and elements.
    DialogDescriptor& addDialog(const char* name, uint32_t flags = 0, const char* condition = "") {
        dialogs.append(DialogDescriptor(name, dialogs.count, 760, 520, kColourUnset, kColourUnset, flags, condition,
                                        nullptr, nullptr));
        return dialogs.data[dialogs.count - 1];
    }
    static void addText(DialogDescriptor& dialog, int type, const char* text, const char* details = "",
                        const char* condition = "") {
        ElementDescriptor element;
        element.type = type;
        element.assign("element", condition, details, text);
        dialog.elements.append(element);
    }
    static void addField(DialogDescriptor& dialog, int type, const char* label, const char* variable,
                         const char* content = "", const char* condition = "", const char* description = "",
                         const char* enable = "") {
        DialogFieldDescriptor field;
        field.assign(label, variable, content, condition, description, enable, "", nullptr, nullptr);
        field.type = type;
        dialog.fields.append(field);
    }
    std::string value(const char* name) {
        char buffer[1560] = {};
        if (!VariableManager::isStoredResult(variables.getValue(name, buffer, sizeof buffer))) return "<undefined>";
        return buffer;
    }
    void define(const char* name, const char* value, const char* defaultValue = nullptr) {
        variables.set(name, value, nullptr, 0, defaultValue);
    }
};

// Walks the installer's dialogs one after another as the dialog manager
// does for the console: a dialog whose Condition fails is passed over, the
// last dialog finishes the run.
class WalkingSequence : public ConsoleDialogSequence {
public:
    WalkingSequence(TestInstaller& installer, ConsoleUI& ui) : installer_(installer), ui_(ui) {}

    void showFirstDialog() override {
        position = {0, -1};
        enter();
    }
    int nextDialog(int n) override {
        ++nextCalls;
        int next = position.dialog;
        for (int step = 0; step < n; ++step) {
            ++next;
            while (next < installer_.dialogs.count &&
                   installer_.variables.evaluateCondition(installer_.dialogs.data[next].conditionText) == 0)
                ++next;
        }
        if (next >= installer_.dialogs.count) {
            finished = true;
            return 0;
        }
        position = {next, -1};
        enter();
        return 0;
    }
    int checkDialogCondition() override {
        ++conditionChecks;
        DialogDescriptor* dialog = installer_.getDialog(position.dialog, -1);
        if (!dialog) return 0;
        if (!dialog->condition) return 2;
        return dialog->condition->check(&installer_, &ui_);
    }
    ConsoleDialogPosition currentPosition() override { return position; }
    int operationResult() override { return failed; }
    void evaluateTriggers(int bit, ConsoleDialogPosition at) override {
        triggers.push_back(std::to_string(bit) + "@" + std::to_string(at.dialog) + "/" + std::to_string(at.subDialog));
    }
    bool isCancelled() override { return cancelled; }
    bool isFinished() override { return finished; }

    ConsoleDialogPosition position;
    bool finished = false;
    bool cancelled = false;
    int failed = 0;
    int nextCalls = 0;
    int conditionChecks = 0;
    std::vector<std::string> triggers;

private:
    void enter() {
        // Operation dialogs (named "Install" here) run their step when shown.
        DialogDescriptor* dialog = installer_.getDialog(position.dialog, -1);
        ui_.showDialog(position.dialog);
        if (dialog && std::string(dialog->name) == "Install" && onInstall) onInstall();
    }

public:
    std::function<void()> onInstall;

private:
    TestInstaller& installer_;
    ConsoleUI& ui_;
};

// A console front end on a scripted console.
struct ConsoleRig {
    explicit ConsoleRig(int quiet = 0, bool uninstall = false) : ui(uninstall, 0, quiet), sequence(installer, ui) {
        ui.setConsole(&console);
        ui.setConsoleIO(&console);
        ui.setInstaller(&installer);
        ui.setDialogSequence(&sequence);
    }
    ScriptedConsole console;
    TestInstaller installer;
    ConsoleUI ui;
    WalkingSequence sequence;
};

inline size_t countOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

}  // namespace console_test
