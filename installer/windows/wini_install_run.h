// What the steps of one install run share (Wini::install, wini_install.cpp):
// the paths the run read, the folders it made for its journal and backup,
// the backup it writes, the journal's text as the run wrote it, and the
// errors the steps met. One record passed to each step, so that a step is a
// function of its own in the file of its concern, with nothing of the run
// kept on the Wini object beyond it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "installer/core/backup_file.h"
#include "installer/windows/journal_folders.h"
#include "installer/windows/wini.h"

// What the steps of one install run share. It lives as long as the run:
// the journal writer mirrors into logText until the end-of-run saving.
struct Wini::InstallRun {
    InstallerUI* ui = nullptr;
    char savedDescription[kPathSize] = {};
    char backupPath[kPathSize] = {};
    char logPath[kPathSize] = {};
    // The protected copies' name (the product's registration).
    std::string registration;
    // The folders made for the log and the backup: their levels, the note
    // that names them in the state directory until the journal does, and
    // the journal's records of them.
    std::vector<std::pair<int, std::string>> missing;
    std::string pendingNote;
    std::string folderRecords;
    // The folders this run made for them, held by their descriptors: a
    // run refused before its journal names them takes them away again
    // wherever another user moved them meanwhile.
    JournalFolders madeFolders;
    // The backup of replaced files, written at backupTemporary (beside
    // its protected copy when backupProtected); empty when none was made.
    BackupFile backup;
    std::string backupTemporary;
    bool backupProtected = false;
    // Why the earlier installation's saved files could not be carried.
    std::string carryFailure;
    // The whole journal as this run wrote it.
    std::string logText;
    // The backup's state when it was closed at the end of the run.
    bool backupFailed = false;
    bool backupEnded = false;
    std::string backupFailure;
    // Copies put in the registration's protected folder at the run's end
    // whose names wait for that folder's one sync.
    bool protectedNamesUnsynced = false;
    int fileError = 0;
    int stepErrors = 0;
    int result = 0;
};
