// The program the registered uninstall command starts.
//
// The command runs as root. The uninstaller installed with the product lies
// in the installation's folders; where one of those folders, or one above
// them, can be changed by a user other than root, that user could rename the
// uninstaller's folder away and put a program of its own at its name. Such an
// installation keeps a copy of its uninstaller with its other protected
// copies (installer/core/protected_copy.h), made from the installed file
// right after the file loop and kept only when its bytes are the packaged
// ones, and the registration (and the uninstall shortcut) start that copy.
// Otherwise the command names the installed uninstaller, as the description
// says. A copy that cannot be made fails the run, and the command is then
// refused rather than pointed at the replaceable program; an uninstaller
// the package does not hold cannot be copied, and the run warns about it.
#include <cstring>
#include <string>

#include "common/failure_reason.h"
#include "common/md5.h"
#include "installer/core/installer_ui.h"
#include "installer/core/protected_copy.h"
#include "installer/windows/wini.h"
#include "platform/file_owner.h"
#include "platform/filesystem.h"
#include "platform/safe_path.h"

void Wini::planUninstallerCopy() {
    uninstallerPath.clear();
    uninstallerInstalled = false;
    uninstallerCopyNeeded = false;
    std::memset(uninstallerDigest, 0, sizeof uninstallerDigest);
    char command[kPathSize] = {};
    if (getUninstallCmd(command, kPathSize) == 0 && command[0] == '/')
        uninstallerPath = platform::normalizePath(command);
    // An earlier installation's copy is not this run's: the run makes its
    // own when it needs one (and a registration written meanwhile names the
    // installed uninstaller).
    // A copy that cannot go is replaced when the run keeps its own.
    (void)protected_copy::forget(registrationName(), protected_copy::Kind::Uninstaller);
}

void Wini::noteInstalledFile(const std::string& path, const uint8_t digest[16]) {
    if (uninstallerPath.empty() || platform::normalizePath(path) != uninstallerPath) return;
    std::memcpy(uninstallerDigest, digest, sizeof uninstallerDigest);
    uninstallerInstalled = true;
}

bool Wini::keepUninstallerCopy(InstallerUI* ui) {
    uninstallerCopyNeeded = false;
    if (uninstallerPath.empty()) return true;
    const std::string folder = uninstallerPath.substr(0, uninstallerPath.rfind('/') + 1);
    const std::string changeable = platform::folderOthersCanChange(folder.size() > 1 ? folder.substr(0, folder.size() - 1)
                                                                                       : folder);
    if (changeable.empty()) return true;
    if (!uninstallerInstalled) {
        // Nothing of this installation to copy: the description names a
        // program the package does not hold.
        const std::string text = "WARNING: The uninstall command names " + uninstallerPath +
                                 ", which this installation did not install, and " + changeable +
                                 " can be changed by a user other than root, who can replace it";
        log("%s", text.c_str());
        if (ui) ui->addNotice(text.c_str());
        return true;
    }
    uninstallerCopyNeeded = true;
    const std::string registration = registrationName();
    platform::ErrorCode code = platform::err::InvalidParameter;
    if (!registration.empty())
        code = protected_copy::keepUninstaller(registration, uninstallerPath.c_str(), uninstallerDigest);
    if (code != platform::err::Success) {
        RefString reason = win32ErrorText(uint32_t(code));
        log("ERROR: Could not keep the protected copy of the uninstaller %s (%s); %s can be changed by a user other "
            "than root",
            uninstallerPath.c_str(), reason.c_str() ? reason.c_str() : "unknown error", changeable.c_str());
        // The keeping failed and is reported below.
        (void)protected_copy::forget(registration, protected_copy::Kind::Uninstaller);
        if (errorList)
            errorList->add(withReasonText("FAILED to keep the protected copy of the uninstaller",
                                          registration.empty() ? "the product has no full name to keep it under"
                                                               : systemReason(code))
                               .c_str());
        return false;
    }
    const std::string text = "The uninstall command starts the copy of the uninstaller kept at " +
                             protected_copy::pathOf(registration, protected_copy::Kind::Uninstaller) + ": " +
                             changeable + " can be changed by a user other than root";
    log("%s", text.c_str());
    if (ui) ui->addNotice(text.c_str());
    return true;
}

int Wini::registeredUninstallCmd(char* buffer, int size) {
    if (!buffer || size <= 0) return -1;
    const std::string kept = protected_copy::pathOf(registrationName(), protected_copy::Kind::Uninstaller);
    if (!kept.empty() && platform::pathExists(kept.c_str())) {
        if (kept.size() >= size_t(size)) return -1;
        std::memcpy(buffer, kept.c_str(), kept.size() + 1);
        return 0;
    }
    // Never the installed program of a folder another user can change.
    if (uninstallerCopyNeeded) return -1;
    return getUninstallCmd(buffer, size);
}
