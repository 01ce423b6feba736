// The state one uninstallation run shares between its stages.
//
// Installer::uninstall (installer_uninstall.cpp) checks what the log names,
// marks the log, restores the backup and finds the uninstaller's own files;
// then it undoes the log's records (installer_uninstall_records.cpp) and
// removes the wildcards, the folders the installation created and the
// registration, with the note of what is left (installer_uninstall_removal.cpp).
// The stages go over the same log and count into the same failures, so they
// take this one record rather than a long list of arguments. It lives as
// long as the run: the folder held for the logged files of one folder and
// the never-opened detail console last until the run ends, as they always
// did.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/containers.h"
#include "common/log_console.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/installer_records.h"
#include "platform/deletion_batch.h"
#include "platform/safe_path.h"

struct Installer::UninstallRun {
    bool failed = false;
    // Never opened: its lines would reach no file, so none is formatted.
    PFileConsole detail;
    // A failure line, to the error list and to the front end.
    std::function<void(const std::string& text, bool flush)> report;
    // The log, read once: the checks, the mark and the two passes of the
    // undo go over it in turn.
    LogText logText;
    // Where the records start: past the header and the variable section
    // (sectionFound), or at the top when the log has none.
    size_t recordsStart = 0;
    bool sectionFound = false;
    // The log at its own path, normalised (empty when it has none).
    char ownLog[kPathSize] = {};
    // Paths with a record in the backup: their content is the backup's
    // business, whatever the restore made of them.
    std::unordered_set<std::string> backedUp;
    // Why the backup the log names could not be read ("the backup file …
    // is missing"); empty when it was read, or when none was made. A file
    // written over that the backup does not name is then kept: it may be
    // the user's file, whose content only the backup held.
    std::string backupUnread;
    // What the registered uninstaller needs (its saved description, its
    // program): deleted only after the registration is gone, and meanwhile
    // gathered in `deferred` as the records name them.
    std::unordered_set<std::string> keptForLast;
    std::vector<std::string> deferred;
    // What undoing the records leaves for the removal: the "DIR" records,
    // the folders the records name (for the wildcard guard), and how many
    // lines were gone over (for the progress).
    Table<DirRecord> dirRecords{100};
    std::vector<std::string> ownFolders;
    int index = 0;
    // The logged files of one folder follow each other: the folder walked
    // to for the first is held for the next ones.
    platform::HeldFolderWalk removals;
    // The disk's commit of the files deleted, begun while the last of them
    // are deleted (platform/deletion_batch.h); its outcome is taken before
    // the note of what is left is written.
    platform::DeletionsSyncAhead deletionsSynced;
    bool environmentChanged = false;
};

// The helpers the stages share.
namespace uninstall_run {
// A logged path as it is acted on: separators made native, "." and ".."
// resolved, so the guards judge the path that is deleted. (Read as a C
// string: a NUL ends it.)
std::string cleanedPath(std::string_view text);
// The same into `path`, whose room is used again: the undo does this for
// every file of the log.
void cleanPathInto(std::string_view text, std::string& path);
// The progress, 0 to 100, of `done` out of `total`.
int percent(double done, double total);
// The detail lines go out to the front end in batches of 32.
bool flushAt(int index);
// True when a folder itself (not a link to one) stands at the cleaned path
// of a logged file: no run of the product made a file there (its record
// goes first, and the write then met the folder), or the folder is
// someone's since. Every undo keeps it ("Kept"), and no later run carries
// its record into its own journal.
bool folderAtLoggedFile(const std::string& path);
}  // namespace uninstall_run
