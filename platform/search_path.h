// The PATH programs are looked up in, and the PATH handed to the programs
// this process starts.
//
// A bare program name ("xdg-open", the "sh" of a script's
// "#!/usr/bin/env sh") runs from the first PATH folder that holds it, so
// whoever can add a file to a folder before the right one chooses what
// runs; a program started with a PATH does the same with its own lookups.
// Run as root, PATH therefore holds only folders that root trusts for
// programs (platform/trusted_file.h, checkTrustedFolder): the folder given
// by a full path, root's and writable by root alone (a sticky folder
// counts as writable by others here: they could add a name to it), every
// folder above it passing the rule for a trusted file's folders. Every
// other entry (an empty or relative one, a folder that is missing, another
// user's or writable by others) is dropped, from the lookups and from the
// PATH the started programs get, in its place in the order. A PATH none of
// whose folders passes is never handed on empty (an empty PATH, or an
// empty entry, is the current folder to a shell, env and execvp): it
// becomes the system's program folders (kSystemSearchPath), each checked
// the same way. A PATH value is checked once per run; later lookups and
// starts reuse the answer (only root can change what passed). Another user
// running the installer keeps PATH as it is: it can only run what that
// user may run anyway.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace platform {

// A folder of PATH that is not searched, and why (one sentence: "it belongs
// to user 65534, not to root").
struct DroppedSearchFolder {
    std::string folder;
    std::string reason;
};

// The PATH this process looks programs up in when it has none: the
// system's usual program folders.
inline constexpr char kDefaultSearchPath[] = "/usr/local/bin:/usr/bin:/bin";

// The system's program folders, which root's PATH becomes when none of its
// own folders passes the check.
inline constexpr char kSystemSearchPath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// What a PATH becomes when not even one of the system's folders passes: a
// path that is no folder, in which no program is ever found (never an empty
// PATH).
inline constexpr char kNoSearchPath[] = "/dev/null";

// `path` (a PATH value) as this process searches it and hands it on: run
// as root, only the folders checkTrustedFolder passes, in their order, or,
// when none does, those of kSystemSearchPath that pass (kNoSearchPath when
// none of them does either); otherwise `path` itself. `dropped` (may be
// null) receives the folders left out, the system's ones among them.
// Checks the folders at each call.
std::string checkedSearchPath(std::string_view path, std::vector<DroppedSearchFolder>* dropped = nullptr);

// This process's own PATH (kDefaultSearchPath when it has none), checked
// (once for each value it has had; so are the PATHs of the calls below).
std::string processSearchPath();

// The folders that checking `path` (null: this process's PATH) drops now
// and that no earlier call returned: a caller that keeps a log names each
// once, however often PATH is searched.
std::vector<DroppedSearchFolder> newlyDroppedSearchFolders(const std::string* path = nullptr);

// The PATH a program with `environment` ("NAME=value" entries) looks its
// programs up in: the checked value of its PATH entry, or the lookup's
// default where it has none ("/bin:/usr/bin", checked).
std::string searchPathOf(const std::vector<std::string>& environment);

// `environment` ("NAME=value" entries) with the value of its PATH entry
// checked; without such an entry it is left as it is.
void checkSearchPathEntry(std::vector<std::string>& environment);

// The file a bare `name` names in `searchPath`: the first folder holding a
// plain file of that name that may be executed. An empty entry (the
// current folder) is never searched: what runs must not depend on where the
// installer happens to stand. FileNotFound when no folder holds one;
// AccessDenied when one was found but may not be executed and nothing
// runnable came later (as the shell reports it).
ErrorCode findInSearchPath(const std::string& name, std::string_view searchPath, std::string* found);

}  // namespace platform
