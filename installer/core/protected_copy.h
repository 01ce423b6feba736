// The protected copies of an installation's files: its final action log,
// its backup file and its saved description, kept in the state directory
// where only root (or the user who installed) can write.
//
// The copies in the installation folder keep their place and format (the
// registration and other programs read them), but that folder may be one
// that another user can write, and a log there is then rightly refused by
// the trust rules. Every installation therefore also keeps its files in
// "<state directory>/protected/<registration>/" (the folder and every file
// in it readable and writable by their owner alone), keyed by the name the
// product is registered under. The log is written whenever the
// installation folder's copy is: made whole atomically (beside the final
// name, synced, renamed over it) and then, while a run journals, each
// record appended and synced before the installed copy gets it. An install
// run writes its backup file there until it ends. The uninstallation, the
// integrated uninstallation, the revert and the recovery of a killed run
// go by them, and the product's uninstallation removes them.
//
// Where the uninstaller itself lies in a folder that a user other than root
// could change (or below one), that user could put a program of its own at
// its name, and the registered uninstall command would run it as root. Such
// an installation also keeps a copy of its uninstaller here, and the
// registered command starts that copy instead.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

class PConsole;

namespace protected_copy {

enum class Kind { Log, Backup, Description, Uninstaller };

// The file of `kind` for a registration: its path, whether it exists or
// not; empty when the name is empty or no state directory can be used.
std::string pathOf(const std::string& registration, Kind kind);

// True when the registration has a protected action log.
bool hasLog(const std::string& registration);

// The one door by which the action log reaches its protected copy: the
// whole content, written atomically and synced. Every writer of the final
// log (the install run's end, later appends, the variables' rewrite) calls
// it with what it wrote. Without `syncFolder` the copy's content is synced
// but its name is not: the caller puts other copies in the registration's
// folder and syncs it once after the last (syncFolder below).
platform::ErrorCode keepLog(const std::string& registration, std::string_view content, bool syncFolder = true);
// The same with the content in pieces, written one after the other.
platform::ErrorCode keepLog(const std::string& registration, std::initializer_list<std::string_view> pieces,
                            bool syncFolder = true);

// The protected copy of `kind` written from `content` the run holds
// itself (its own description as packaged): whole, atomically and synced,
// never read from a folder another user may control.
platform::ErrorCode keepText(const std::string& registration, Kind kind, std::string_view content);

// The protected copy of `kind` made from the file `source`, read through
// one descriptor opened without following a link at its name and never
// waited on. Only a regular file that the effective user or root owns and
// that nobody else can write is copied (AccessDenied otherwise): one that
// another user put in its place during the run is not taken for ours.
// `syncFolder` as keepLog's.
platform::ErrorCode keepFile(const std::string& registration, Kind kind, const char* source, bool syncFolder = true);

// Syncs the registration's folder: the names of the copies kept there
// without `syncFolder` reach the disk together.
platform::ErrorCode syncFolder(const std::string& registration);

// The protected copy of the uninstaller made from the installed program at
// `source`: read through one descriptor opened without following a link at
// its name and never waited on, only when it is a regular file that root
// (or the effective user) owns and nobody else can write, and kept only
// when its bytes have the MD5 `digest` (what the package holds), so that
// another file put at the name is never taken for the uninstaller. Written
// as a new file in the registration's folder, synced and renamed over the
// copy's name, mode 0700.
platform::ErrorCode keepUninstaller(const std::string& registration, const char* source, const uint8_t digest[16]);

// Where an install run writes its backup file until the run ends: a new
// name beside the protected backup file (its folder made when missing),
// so that every record a killed run synced lies where only root can
// write; empty when no protected folder can be used.
std::string unfinishedBackupPath(const std::string& registration);

// True when `path` is a name unfinishedBackupPath could have given for
// the registration (not whether the file exists).
bool isUnfinishedBackupPath(const std::string& registration, const std::string& path);

// Makes the registration's folder (0700) when it is missing: for a
// restore that puts copies back into it.
platform::ErrorCode makeFolder(const std::string& registration);

// Removes the file of `kind` (a registration whose new installation has
// none); Success when there was none.
platform::ErrorCode forget(const std::string& registration, Kind kind);

// The folder (0700) where an upgrade keeps the registration's previous
// installation as it saved it before removing it (its files' backup, the
// copies of its log, description and backup file, what it set outside its
// files, its registration) until the upgrade's run ends or its revert has
// put it back: beside the protected copies, so that a run killed meanwhile
// leaves it to the next run (a run's temporary folder is deleted by the
// next start). Made when `create`; empty when no state directory can be
// used (*why, when given, then says why).
std::string previousFolder(const std::string& registration, bool create, platform::ErrorCode* why = nullptr);

// Removes every protected file of the registration and its folder.
void removeAll(const std::string& registration);

// Whether the copy at `installedPath` holds exactly `protectedContent`;
// false with *why set when not (its bytes differ, or it cannot be read and
// why). The installed copy is read without following a link at its name,
// never waited on, up to the action log's cap.
bool installedCopyMatches(const char* installedPath, const std::string& protectedContent, std::string* why);
// The same for a protected copy open as a stream, read from where it stands
// to its end, piece by piece (a large log is never held whole).
bool installedCopyMatches(const char* installedPath, std::FILE* protectedCopy, std::string* why);

}  // namespace protected_copy
