// What an undo says of the folders its run made that another folder has
// replaced at their names since (a user who can change the folder above
// exchanged it for one of their own). The undo enters none of them
// (platform::HeldFolderWalk::expectFolder), so what the run put in the one
// it made stays there, wherever that folder went: each such folder is kept
// with a detail line, listed once among the failures, and the run's last
// line names it with the count of the installation's files and folders its
// log names there (the ones the undo could not reach: a record may name a
// file a failed run did not write, and the files an uninstall keeps for
// last are not among them), so nothing reads as undone while root's
// entries stay.
#include <string>

#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "platform/normal_path.h"
#include "platform/safe_path.h"

namespace {

std::string entries(int count) {
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

}  // namespace

std::string replacedFolderText(const std::string& folder, int left) {
    return "FAILED to remove " + folder + ": another folder has its name now, not the one the installation made; " +
           entries(left) + " of the installation its log names there stay in the one it made, moved away from there";
}

int Installer::keepReplacedFolder(const char* path, InstallerUI* ui) {
    const std::string replaced = madeFolderWalk ? madeFolderWalk->replacedFolder() : std::string();
    // Counted with the folders below it once all are gone through.
    uninstallCounts.replacedFolders.try_emplace(replaced, 0);
    const bool itself = replaced == platform::normalizePath(path);
    const std::string text = itself ? "Kept folder " + replaced + ": another folder has its name now, not the one "
                                                                  "the installation made, and is not entered"
                                    : "Kept folder " + std::string(path) + ": the folder " + replaced +
                                          " is no longer the one the installation made, and is not entered";
    log("ERROR: %s", text.c_str());
    if (ui) {
        ui->keepAlive();
        ui->addDetail(text.c_str(), false);
    }
    return 1;
}

std::string Installer::whatStays() const {
    std::string text;
    for (const auto& [folder, left] : uninstallCounts.replacedFolders) {
        if (!text.empty()) text += "; ";
        text += "the folder the installation made at " + folder + " stays, moved away from there (another folder has its name " +
                "now), with " + entries(left) + " of the installation its log names there";
    }
    if (!revertRemainder.empty()) text += (text.empty() ? "" : "; ") + revertRemainder;
    return text;
}
