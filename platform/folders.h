// Well-known folders. The installer names them by the Windows shell folder
// numbers; on Linux each maps to the usual location (XDG user folders,
// programs under /opt, machine-wide data under /var/lib) and each can be
// redirected by the setting "folder.<name>" in the state directory (tests
// point them into their temporary folder).
#pragma once

#include <string>

#include "platform/error_codes.h"

namespace platform {

namespace folder {
inline constexpr int Programs = 0x02;            // the user's start-menu programs
inline constexpr int Documents = 0x05;           // the user's documents
inline constexpr int Startup = 0x07;
inline constexpr int DesktopDirectory = 0x10;
inline constexpr int CommonPrograms = 0x17;
inline constexpr int CommonStartup = 0x18;
inline constexpr int CommonDesktopDirectory = 0x19;
inline constexpr int AppData = 0x1A;             // roaming application data
inline constexpr int LocalAppData = 0x1C;
inline constexpr int CommonAppData = 0x23;       // machine-wide application data
inline constexpr int ProgramFiles = 0x26;
inline constexpr int ProgramFilesCommon = 0x2B;
inline constexpr int CommonDocuments = 0x2E;
inline constexpr int FlagCreate = 0x8000;        // create the folder when missing
}  // namespace folder

// The folder's path. Standard folders that are missing are created, as they
// exist on a freshly set-up machine; a folder that cannot be made or is not a
// folder is an error (PathNotFound / AccessDenied / ...). InvalidParameter
// for an unknown number.
ErrorCode shellFolderPath(int csidl, std::string* out);

// Where the folder is (its setting, else its usual location), without
// creating it; empty for an unknown number. For guards that only compare
// paths.
std::string shellFolderLocation(int csidl);

// The setting name that redirects a folder ("folder.program_files", ...), or
// null for an unknown number.
const char* shellFolderSettingName(int csidl);

// The folder for temporary files: $TMPDIR when it can be trusted, else the
// default, /tmp. The installer runs as root and makes its private files
// there, so a TMPDIR that someone else could rearrange under it is passed
// over: one that is not a real folder (a link, a file, missing), that
// neither root nor the effective user owns, or that its group or others
// may write without the sticky bit (which keeps them from renaming or
// removing entries they do not own).
std::string tempDirectory();

// Why $TMPDIR is not the temporary folder ("" when it is, or when it is not
// set); logged by the debug log.
std::string tempDirectoryRefusal();

// Tests: the default temporary folder instead of /tmp (null: /tmp again),
// so that a test with an untrusted TMPDIR stays in its sandbox.
void setDefaultTempDirectoryForTesting(const char* path);

}  // namespace platform
