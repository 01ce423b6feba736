// Fuzzes what the uninstaller reads from files it did not write itself in
// this run: the action log (its head check, header, variable section,
// every record kind, the whole undo with its registry deletions) and the backup file (every
// record restored). The first input byte chooses: even an action log, odd
// a backup file; the rest is the file.
//
// The undo deletes and restores the files the input names, so the target
// first shuts itself into a fresh folder (chroot, which needs root): every
// absolute path then lands in that folder. The working folder stays
// outside, so libFuzzer's corpus and artifacts still work when they are
// named by relative paths (as tools/fuzz.sh names them; an absolute one
// would be looked for inside the folder); the uninstaller itself never acts on a relative path. The
// registry store is pointed into the folder as well, and the system's
// /proc is bound in read-only for the sanitizers. Without root (or without
// a mount namespace) only the readers run, never the undo.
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

// The folder sees the system's /proc (read-only, in a mount namespace of
// this process only): the sanitizers read their own process there.
static bool bindProc(const std::string& folder) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string proc = folder + "/proc";
    ::mkdir(proc.c_str(), 0555);
    if (::mount("/proc", proc.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
    return ::mount(nullptr, proc.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/norda-fuzz-uninstall-XXXXXX";
    if (!::mkdtemp(folder)) return 0;
    ::mkdir((std::string(folder) + "/state").c_str(), 0700);
    ::mkdir((std::string(folder) + "/tmp").c_str(), 0700);
    if (::geteuid() == 0 && bindProc(folder) && ::chroot(folder) == 0) {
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
    const char* path = confined ? "/input" : "/tmp/norda-fuzz-uninstall-input";
    if (!writeInput(path, data + 1, size - 1)) return 0;
    if (backupFile) {
        BackupFile backup;
        if (backup.openForReading(path) == 0) {
            if (confined) {
                backup.restore(nullptr, nullptr);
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
