// Writing a packaged file to disk under a target folder.
//
// Names taken from a package are downloaded input: a name that is absolute
// or climbs out of its folder ("..") could make a privileged process write
// anywhere, so it is refused before anything is opened.
#pragma once

#include "common/error.h"
#include "installer/core/decompress_manager.h"

// True for a non-empty relative name none of whose parts (split at '/' and
// '\') is "..", that does not start with a separator and has no drive
// prefix ("X:").
bool isContainedRelativePath(const char* name);

// Decompresses `alias` and writes it to folder/relativeName (relativeName
// null: the alias itself). The folders on the way must exist. An existing
// file is replaced. Errors carry the origin "extractPackagedFile"; those of
// the reader are wrapped.
ErrorChain& extractPackagedFile(ErrorChain& err, DecompressManager& manager, const char* alias, const char* folder,
                                const char* relativeName);
