// Writing a packaged file to disk under a target folder.
//
// Names taken from a package are downloaded input: a name that is absolute
// or climbs out of its folder ("..") could make a privileged process write
// anywhere, so it is refused before anything is opened.
#pragma once

#include "common/error.h"
#include "installer/core/decompress_manager.h"
#include "platform/deferred_names.h"
#include "platform/filesystem.h"

// True for a non-empty relative name none of whose parts (split at '/' and
// '\') is "..", that does not start with a separator and has no drive
// prefix ("X:").
bool isContainedRelativePath(const char* name);

// Decompresses `alias` and writes it to folder/relativeName (relativeName
// null: the alias itself). `folder` must exist; the folders below it that
// the name holds are created when missing, and entered without following
// links (a link or file on the way is refused, code 267). The content goes
// to a fresh temporary file beside the name that is then renamed over it:
// an existing file is replaced by a new one of the writing user's, 0644 less
// the umask (never with the owner, group or mode of what it replaces), a
// link at the name is replaced (never written through), and anything else there (a
// folder, a FIFO, a device) is refused (code 222). On any failure the old
// file is left as it was and no temporary file stays. Errors carry the
// origin "extractPackagedFile"; those of the reader are wrapped.
ErrorChain& extractPackagedFile(ErrorChain& err, DecompressManager& manager, const char* alias, const char* folder,
                                const char* relativeName);

// Writes `size` bytes as the file `name` (one component) of `folder`, an
// absolute folder of the caller's choosing that must exist, the same way:
// a fresh temporary file renamed over the name, never written through a
// link; a folder, FIFO or device there is refused (code 222). As with the
// extraction above, the file is always a new one of the writing user's
// (root's), 0644 less the umask: a file it replaces gives it neither its
// owner nor its mode. With
// executable the file gets an execute bit for each read bit. Errors carry
// the origin "writeInstalledFile".
// A non-negative `mode` is given to the file whatever it replaces.
ErrorChain& writeInstalledFile(ErrorChain& err, const char* folder, const char* name, const void* data, size_t size,
                               bool executable, int mode = -1);

// Writes the packaged file `alias` as the file `name` of `folder` the same
// way as writeInstalledFile, its content streamed from the package through
// a bounded buffer, so that a file of any size is never held whole. With
// `executable` false the content decides, as looksExecutable does. The
// reader's failures (a package cut short or changed under the run, a broken
// stream) are wrapped under the origin "writeInstalledFile" and set
// `*readFailed`; nothing is replaced then either.
ErrorChain& writePackagedFile(ErrorChain& err, DecompressManager& manager, const char* alias, const char* folder,
                              const char* name, bool executable, bool* readFailed = nullptr);

// The two writes above into a folder the caller has already walked to and
// holds open (`folder`, shown in messages as `shownFolder`): the look at
// the name and the write then act in that one folder, and the folder is
// not walked again for the write. With `journalled` (the caller has made a
// record of the name durable whose undo deletes it) a new file is written
// in place rather than through a temporary file (platform/file_replace.h);
// with `nameLater` as well it is written unnamed and named later with
// others, once their records are synced (platform/deferred_names.h), its
// failures then reported under "shownFolder/name".
// `nameSeenFree`: the caller has just found nothing at the name
// (platform/file_replace.h). With `journalled` and `onlyIfFree`, a name
// that is taken (by anything, a dangling link too) is left as it is and
// the error's code is FileExists, nothing read from the package: the
// caller creates first and looks only at a taken name.
ErrorChain& writeInstalledFileIn(ErrorChain& err, const platform::DirectoryHandle& folder, const char* shownFolder,
                                 const char* name, const void* data, size_t size, bool executable, bool journalled,
                                 bool onlyIfFree = false, platform::DeferredNames* nameLater = nullptr,
                                 bool nameSeenFree = false);
ErrorChain& writePackagedFileIn(ErrorChain& err, DecompressManager& manager, const char* alias,
                                const platform::DirectoryHandle& folder, const char* shownFolder, const char* name,
                                bool executable, bool journalled, bool* readFailed = nullptr, bool onlyIfFree = false,
                                platform::DeferredNames* nameLater = nullptr, bool nameSeenFree = false);

// True when the bytes begin an ELF executable or a "#!" script.
bool looksExecutable(const void* data, size_t size);
