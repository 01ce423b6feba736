// The package comes with a download: whatever its description and its
// embedded packages hold, initialising an installer from it (description,
// file sets, disk-space account, embedded installations nested in each
// other) must end in a result or an error, never a fault, and the
// packaged-file accessors must keep to their buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/support/fuzz_scratch.h"
#include "bench/support/quiet_installer.h"
#include "installer/core/installer.h"

namespace {

// Answers every system operation with "nothing done"; embedded
// installations become children of the same class, as in the program.
class FuzzInstaller final : public QuietInstaller {
public:
    FuzzInstaller() : QuietInstaller(false) {}
    ErrorChain& createEmbeddedInstaller(ErrorChain& err, const InstallationEntry& entry, bool childElevated) override {
        Installer* child = new FuzzInstaller;
        child->elevated = childElevated ? 1 : 0;
        commonInitEmbeddedInstaller(err, child, entry);
        delete child;
        return err;
    }
    int countMakerInstallations() override { return 1; }
};


// Reports every watched and condition variable changed, then asks for the
// rows of every watched one.
void exerciseDiskSpace(Installer& installer) {
    DiskSpaceEvaluator& evaluator = installer.diskSpaceEvaluator;
    Table<RefString> names;
    evaluator.tracked.forEach([&](const char* name, TrackedVariable&) { names.append(RefString::fromCString(name)); });
    Table<RefString> conditions;
    evaluator.conditionVariables.forEach(
        [&](const char* name, ConditionVariable&) { conditions.append(RefString::fromCString(name)); });
    ErrorChain err;
    for (const RefString& name : names) evaluator.variableChanged(err, name.c_str(), "/tmp/fuzz/dest");
    for (const char* value : {"1", "0", "1"}) {
        for (const RefString& name : conditions) {
            installer.variables.setValue(name.c_str(), value);
            evaluator.variableChanged(err, name.c_str(), value);
        }
    }
    Table<DiskSpaceRequirement> rows;
    evaluator.evaluateDiskSpace(err, names, rows);
}

void exerciseAccessors(Installer& installer) {
    for (const FileDescriptor& file : installer.files) {
        char buffer[48];
        std::memset(buffer, 0x5A, sizeof buffer);
        buffer[0] = 0;
        installer.getAliasDestination(file.alias, buffer, 40);
        if (!std::memchr(buffer, 0, 40)) __builtin_trap();
        for (size_t i = 40; i < sizeof buffer; ++i)
            if (buffer[i] != 0x5A) __builtin_trap();
    }
    for (const Installer* child : installer.embeddedInstallers) {
        if (!child || child->alias.isNull() || child->files.count == 0) continue;
        RefString alias = RefString::concat(child->alias.c_str(), "/", child->files[0].alias);
        AliasData data;
        ErrorChain err;
        if (!installer.GetAliasData(err, alias.c_str(), data)) {
            if (data.size < 0 || (data.size > 0 && !data.data)) __builtin_trap();
        }
        delete[] data.data;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string* input = fuzz_scratch::writtenInput("fuzz_installer_init", data, size);
    if (!input) return 0;
    const std::string& path = *input;

    FuzzInstaller installer;
    installer.elevated = 1;
    ErrorChain err;
    installer.initVariables(err, "HostInstallation", nullptr);
    if (installer.init(err, path.c_str(), 0, 0)) return 0;
    if (installer.loadRemainingPackageData(err)) return 0;
    if (installer.initialize(nullptr) == 0) {
        installer.initEmbeddedInstallations(err);
        exerciseDiskSpace(installer);
        exerciseAccessors(installer);
    }
    installer.closeActionLog();
    return 0;
}
