// One private folder per run of the program.
//
// Temporary files of a run (the uninstaller's copies of itself and of the
// action log, temporary names of later steps) go into a folder that only
// this user can enter: made on first use inside the temporary folder with
// mode 0700, so nobody else can plant a file or a link under a name the run
// is about to use. The folder is made and kept open by descriptor, and the
// files a run must not have swapped under it (the uninstaller's copy of
// itself) are made and opened through that descriptor, exclusively and
// never through a link. The folder and everything in it go when the run ends,
// also after a failure (the removal is registered to run at process exit as
// well). An uninstaller hands its folder to the child process it starts: the
// parent lets go of it and the child adopts it, after checking that it is
// such a folder, and removes it at its own end.
//
// While a run owns its folder it holds a lock on it (flock on the folder
// itself). A run killed outright cannot remove its folder, so each start
// removes the run folders in the temporary folder that belong to the
// effective user, are named like run folders, are held by no run and were
// last changed over a minute ago (a folder being handed from an
// uninstaller to its child is unlocked for a moment).
#pragma once

#include <string>

#include "platform/error_codes.h"
#include "platform/files.h"

namespace platform {

// The beginning of every run folder's name inside the temporary folder.
inline constexpr const char* kRunFolderPrefix = "norda-run-";

// The run's folder (no trailing separator), made on first use.
ErrorCode runFolder(std::string* out);

// Makes `path` this run's folder: it must be a direct entry of the
// temporary folder named like a run folder, a real folder (not a link),
// owned by this user, with mode 0700; AccessDenied otherwise, FileNotFound
// when it is missing. A folder this run already had is removed first.
ErrorCode adoptRunFolder(const char* path);

// Lets go of the folder without removing it: it now belongs to the process
// it was handed to.
void handOverRunFolder();

// Removes the folder and its content, when this run still owns one.
void removeRunFolder();

// Removes the dead run folders described above; the number removed.
int removeDeadRunFolders();

// True when `path` is a direct entry of this run's folder (by name).
bool isInRunFolder(const char* path);

// Makes the file `name` (no separator) in the run's folder: new, never
// through a link, with the permission bits `mode`; *out is open for writing.
ErrorCode createRunFolderFile(const char* name, unsigned mode, FileHandle* out);

// Copies the program at `source` into the run's folder as `name` (made as
// createRunFolderFile does, mode 0700) and opens the copy again read-only:
// *out is then a handle on the very file written (same device and inode,
// this user's, 0700), to be run through StartInfo::programHandle. On
// failure the copy is removed.
ErrorCode copyProgramIntoRunFolder(const char* source, const char* name, FileHandle* out);

// The same for the program this process runs: the very file it was started
// from, also when that file's name was replaced or removed since (a
// reinstallation replaces the registered program).
ErrorCode copyRunningProgramIntoRunFolder(const char* name, FileHandle* out);

// Guard for an entry point: removes the run folder when it goes.
class RunFolderGuard {
public:
    RunFolderGuard() = default;
    ~RunFolderGuard() { removeRunFolder(); }
    RunFolderGuard(const RunFolderGuard&) = delete;
    RunFolderGuard& operator=(const RunFolderGuard&) = delete;
};

}  // namespace platform
