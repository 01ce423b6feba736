// The well-known folders that installation descriptions name (the SHELL
// predefined variables): seven names, each mapped to an id and to a shell
// folder number, resolved to the folder's current path.
#pragma once

#include "common/containers.h"
#include "common/error.h"
#include "common/strings.h"

class SystemDirsCollection {
public:
    // The process-wide collection, built on first use (safe when several
    // threads ask at once); afterwards it is only read.
    static SystemDirsCollection& instance();

    // The path of the folder with that name ("PROGRAM_FILES", ...; exact,
    // case-sensitive). Errors: -1 for a null or empty name, -2 for an
    // unknown one, else as by id. `path` changes only on success.
    ErrorChain getDirectory(const char* name, RefString& path, int flags);

    // The path of the folder with that id (1..7). Flag bit 0 creates the
    // folder when it is missing. Errors: -2 for an unknown id, else the
    // system's code for a folder that cannot be had.
    ErrorChain getDirectory(int id, RefString& path, int flags);

    SystemDirsCollection(const SystemDirsCollection&) = delete;
    SystemDirsCollection& operator=(const SystemDirsCollection&) = delete;

private:
    SystemDirsCollection();
    ~SystemDirsCollection() = default;

    StringMap<int> idsByName_;
    IntMap<int> foldersById_;
};
