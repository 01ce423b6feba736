#include "installer/ui/console/console_fields.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/file_utils.h"
#include "common/paths.h"
#include "common/string_builder.h"
#include "common/text_utils.h"
#include "installer/core/folder_rule.h"
#include "installer/ui/console/unattended_reasons.h"
#include "installer/ui/frontend/console_io.h"
#include "platform/resolved_folder.h"

namespace ConsoleInterface {

namespace {

constexpr int kTextSize = Installer::kPathSize;  // 1560

// 0 when the field's condition is false (an error counts as true).
bool conditionHolds(const DialogFieldDescriptor& field, Installer& installer) {
    return installer.getVariableManager()->evaluateCondition(field.condition) != 0;
}

// The label put as the question: a window's mnemonic markers mean nothing
// on a console.
std::string question(const DialogFieldDescriptor& field) { return withoutMnemonics(field.label); }

bool scanInt(const char* text, int& value) { return std::sscanf(text, "%d", &value) == 1; }

void storeInt(Installer& installer, const char* name, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    installer.getVariableManager()->setValue(name, text);
}

// A choice's answer. No answer (-1: interrupted, or an unattended run
// given a value that is none of the choices) where the value offered no
// choice either leaves the value as it was given: a refusal that follows
// names what the person gave ("yes"), not a "-1" they never typed.
void storeAnswer(Installer& installer, const char* name, int answer, int defaultIndex) {
    if (answer == -1 && defaultIndex == -1) return;
    storeInt(installer, name, answer);
}

enum class TextKind { Plain, Password };

int runText(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer, TextKind kind) {
    if (!conditionHolds(field, installer)) return 0;
    VariableManager& variables = *installer.getVariableManager();
    char current[kTextSize] = {};
    char fallback[kTextSize] = {};
    char answer[kTextSize] = {};
    variables.getValue(field.name, current, sizeof current);
    variables.getDefaultValue(field.name, fallback, sizeof fallback);
    if (!provider.askText(question(field).c_str(), answer, sizeof answer, current, fallback, kind != TextKind::Password))
        copyBounded(answer, fallback, sizeof answer);
    if (kind == TextKind::Plain) trimWhitespace(answer);
    variables.setValue(field.name, answer);
    return 1;
}

}  // namespace

int DirectoryField::run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) {
    if (!conditionHolds(field, installer)) return 0;
    VariableManager& variables = *installer.getVariableManager();
    char before[kTextSize] = {};
    char fallback[kTextSize] = {};
    variables.getValue(field.name, before, sizeof before);
    variables.getDefaultValue(field.name, fallback, sizeof fallback);
    for (;;) {
        // Room for more than a folder may have: a longer answer arrives
        // too long and is refused, never cut to fit.
        char answer[platform::kMaxPathBytes + 2] = {};
        if (!provider.askText(question(field).c_str(), answer, sizeof answer, before, fallback, true)) {
            // Interrupted (Ctrl+C, a cancel): the run ends; the folder stays
            // what it was.
            variables.setValue(field.name, before);
            return 1;
        }
        const FolderAnswer resolved = resolvedFolderAnswer(answer);
        variables.setValue(field.name, resolved.folder.c_str());
        const std::string refusal = refusedFolderAnswer(field, variables, resolved);
        if (refusal.empty()) return 1;
        // A refused answer is never the one the run goes on with: the
        // variable gets its value back (the question's default again), and
        // the question is put again after the line that says why. Where no
        // other answer can come (an answer file, the end of the input) the
        // run ends as failed.
        variables.setValue(field.name, before);
        // Where nothing can be entered, the line says what to pass instead.
        if (!provider.canAskAgain()) {
            provider.refuseAnswer(unattendedFolderRefusal(refusal, field.name).c_str());
            return -1;
        }
        provider.refuseAnswer(refusal.c_str());
    }
}

int PlainTextField::run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) {
    return runText(field, provider, installer, TextKind::Plain);
}

int PasswordField::run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) {
    return runText(field, provider, installer, TextKind::Password);
}

int CheckboxField::run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) {
    if (!conditionHolds(field, installer)) return 0;
    char value[16] = {};
    installer.getVariableManager()->getValue(field.name, value, sizeof value);
    int parsed = 0;
    const int defaultIndex = scanInt(value, parsed) && parsed >= -1 && parsed <= 1 ? parsed : -1;
    const int answer = provider.askYesNo(question(field).c_str(), defaultIndex, "no", "yes", 0, 1);
    storeAnswer(installer, field.name, answer, defaultIndex);
    return 1;
}

int RadioField::run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) {
    if (!conditionHolds(field, installer)) return 0;
    VariableManager& variables = *installer.getVariableManager();
    char value[512] = {};
    variables.getValue(field.name, value, sizeof value);

    Table<RefString> labels(100), descriptions(100);
    splitText(field.content, ';', labels, 0);
    // The items are radio buttons' labels in a window, with their mnemonics.
    for (int i = 0; i < labels.count; ++i)
        labels.data[i] = RefString::fromCString(withoutMnemonics(labels.data[i].c_str()).c_str());
    splitText(field.description, ';', descriptions, 0);
    if (labels.count >= descriptions.count) {
        for (int i = 0; i < descriptions.count; ++i) {
            RefString item = RefString::concat(labels.data[i].c_str() ? labels.data[i].c_str() : "", ": ",
                                               descriptions.data[i].c_str());
            labels.data[i] = item;
        }
    }

    Table<uint8_t> enabled(100);
    enabled.resize(labels.count);
    Table<RefString> conditions(100);
    if (field.enable[0]) splitText(field.enable, '|', conditions, 0);
    for (int i = 0; i < labels.count; ++i)
        enabled.data[i] = i >= conditions.count || variables.evaluateCondition(conditions.data[i].c_str()) != 0;

    int parsed = 0;
    const int defaultIndex = scanInt(value, parsed) && parsed >= 0 && parsed < labels.count ? parsed : -1;
    const int answer = provider.askChoice(question(field).c_str(), defaultIndex, labels, enabled.data);
    storeAnswer(installer, field.name, answer, defaultIndex);
    return 1;
}

int DiskSpaceField::run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) {
    Table<RefString> names(100);
    splitText(field.content, ';', names, 0);
    if (!conditionHolds(field, installer) || names.count == 0) return 0;
    Table<DiskSpaceRequirement> rows(100);
    if (DiskSpaceEvaluator* evaluator = installer.getDiskSpaceEvaluator()) {
        ErrorChain err;
        // A failed evaluation still shows the rows it gave.
        evaluator->evaluateDiskSpace(err, names, rows);
    }
    StringBuilder lines(512);
    for (int i = 0; i < rows.count; ++i) {
        if (i) lines.append("\n");
        RefString freeText = InstallerFileUtils::formatSize(rows.data[i].freeBytes);
        RefString requiredText = InstallerFileUtils::formatSize(rows.data[i].requiredBytes);
        lines.appendFormat("%s : Free space %s, Required space %s",
                           rows.data[i].directory.c_str() ? rows.data[i].directory.c_str() : "", freeText.c_str(),
                           requiredText.c_str());
    }
    provider.showMessage(lines.c_str());
    return 1;
}

ConsoleField* makeConsoleField(int type) {
    switch (type) {
        case FieldType::Directory:
            return new DirectoryField();
        case FieldType::CheckBox:
            return new CheckboxField();
        case FieldType::RadioButtons:
            return new RadioField();
        case FieldType::EditBox:
            return new PlainTextField();
        case FieldType::Password:
            return new PasswordField();
        case FieldType::DiskSpace:
            return new DiskSpaceField();
        default:
            return nullptr;
    }
}

}  // namespace ConsoleInterface
