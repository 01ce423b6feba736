// Fuzzes what the uninstaller reads from files it did not write itself in
// this run: the action log (its head check, header, variable section,
// every record kind, the whole undo with its registry deletions) and the backup file (every
// record restored). The first input byte chooses: even an action log, odd
// a backup file; the rest is the file.
//
// The undo deletes and restores the files the input names, so the target
// first shuts itself into a fresh folder (fuzz_scratch.h; corpus and
// artifacts named by relative paths, as tools/fuzz.sh names them, stay
// outside; the uninstaller itself never acts on a relative path). The
// registry store is pointed into the folder as well. Without root (or
// without a mount namespace) only the readers run, never the undo.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "bench/support/fuzz_scratch.h"
#include "bench/support/quiet_installer.h"
#include "installer/core/installer.h"

namespace {

bool confined = false;

// Every operation is "done", but the undo answers depend on the input, so
// the failure counts of the uninstallation are reached too.
class FuzzInstaller : public QuietInstaller {
public:
    FuzzInstaller() : QuietInstaller(true) {}
    bool undoEnvironmentChange(const char* entry, InstallerUI*) override { return entry && *entry != 'X'; }
    bool undoIniChange(const char* entry, InstallerUI*) override { return entry && *entry != 'X'; }
    bool undoFileModification(const char* entry, InstallerUI*) override { return entry && *entry; }
    bool removeShortcut(const char* entry, InstallerUI*) override { return entry && *entry; }
    int removeFirewallApplication(const char* path) override { return path && *path ? int(path[0] % 3) : 2; }
    int removeFirewallPort(const char* entry) override { return entry && *entry ? int(entry[0] % 3) : 2; }
};

bool writeInput(const char* path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    ::chmod(path, 0644);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fuzz_scratch::Confinement folder =
        fuzz_scratch::makeFolder("norda-fuzz-uninstall", {"state", "tmp"}, true);
    if (folder.confined) {
        confined = true;
        ::setenv("NORDA_INSTALLER_PLATFORM_DIR", "/state", 1);
        ::setenv("TMPDIR", "/tmp", 1);
        ::setenv("HOME", "/", 1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool backupFile = data[0] & 1;
    static const std::string outside = fuzz_scratch::inputFile("fuzz_uninstall_input");
    const char* path = confined ? "/input" : outside.c_str();
    if (!writeInput(path, data + 1, size - 1)) return 0;
    if (backupFile) {
        BackupFile backup;
        if (backup.openForReading(path) == 0) {
            if (confined) {
                // The target looks for crashes and leaks, not for the result.
                (void)backup.restore(nullptr, nullptr);
            }
        }
        backup.close();
        return 0;
    }
    // The check the uninstaller's parent and child make before anything
    // else.
    ErrorChain head;
    checkActionLogHead(head, path);
    FuzzInstaller installer;
    ErrorChain err;
    installer.initVariables(err, "HostInstallation", nullptr);
    char value[64];
    installer.readLogVariable(path, "INSTALL_DIR", value, sizeof value);
    installer.actionLogFile = std::fopen(path, "rb");
    if (!installer.actionLogFile) return 0;
    try {
        installer.initUninstall(nullptr, nullptr);
    } catch (const GenericError&) {
    }
    if (confined) {
        installer.uninstall(nullptr, nullptr);
    } else {
        try {
            installer.readLogVariables(installer.actionLogFile);
        } catch (const GenericError&) {
        }
    }
    installer.closeActionLog();
    return 0;
}
