// Files the installer leaves behind for a later run (the action log, the
// backup file, the saved description, the cleanup log), written so that
// nobody can steer or spoil them.
//
// The installer runs as root in folders that others may be able to write.
// Such a file is therefore first written to a fresh file beside its final
// path, created exclusively and without following links, readable by its
// owner only while it is incomplete; it is then given its final mode and
// renamed over the final name in one step. A reader sees the old file or
// the new one, a failed write leaves the old file as it was, and the old
// file is never deleted first (a failure between a delete and a move would
// lose both).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/error_codes.h"
#include "platform/file_owner.h"
#include "platform/files.h"
#include "platform/sync_ahead.h"

// A name beside `finalPath`: its folder, a dot, its file name, a dot and
// eight random characters. Empty when the path has no file name or the
// random source failed.
std::string nameBeside(const char* finalPath);

// A temporary name of the run: a fresh empty file "tdi<n>.tmp" created
// exclusively (never through a link) in the run's private folder, its path
// in buffer[size]. 0, or -1 when no file could be made or its path does not
// fit (nothing is left behind then). The name now exists: a caller that
// needs to create a file of its own exclusively creates it beside this one
// (nameBeside) or replaces it by a rename.
int makeRunTempFileName(char* buffer, int size);
// The same in another private folder of root's (the state directory's
// folder of a saved previous installation); *why (may be null) gets the
// system's reason when no file can be made there.
int makeTempFileNameIn(const std::string& folder, char* buffer, int size, platform::ErrorCode* why = nullptr);

// Files put in place without a sync each, made durable together: a run
// that writes many files that matter only together (the restore of a saved
// installation, whose saving stays until the restore is durable) would
// otherwise wait on the disk twice per file, for its content and for its
// name. Each file placed with it notes its file system; makeDurable syncs
// each of them (platform::syncFileSystemOf), which puts the contents, the
// names and the folders made meanwhile on the disk. A kill before it loses
// nothing (what was written is in the page cache); a power loss before it
// finds the saving still there, and the next run gives it back again.
//
// The sync of a file system also begins, on a thread of its own
// (platform::FileSystemSyncAhead), when the batch first notes it. What was
// written there before the batch began (the files a stopped copy left,
// which a restore keeps where they hold the saved bytes) then goes to the
// disk while the caller walks on, instead of all of it at makeDurable. That
// early sync is only a head start: it may begin before the batch's last
// file, so makeDurable waits for it and syncs once more, and a failure of
// either is the batch's.
class DurableBatch {
public:
    DurableBatch() = default;
    // Waits for any sync under way and closes what it holds; what was not
    // made durable stays as it is.
    ~DurableBatch();

    // Notes the file system holding the open `handle` (a duplicate of the
    // handle of the first file of each is kept until makeDurable).
    platform::ErrorCode note(platform::FileHandle handle);
    // The same for the file at `path` (opened, never through a link, only
    // to be noted): a file another door wrote (a copy) and left no handle of.
    platform::ErrorCode notePath(const char* path);
    // The sync of each file system noted since the last call, after the one
    // begun when it was noted; the first failure (every one is still tried).
    [[nodiscard]] platform::ErrorCode makeDurable();
    // File systems noted and not yet synced.
    std::size_t pending() const noexcept { return held_.size(); }

private:
    // A noted file system: a file on it, and the sync begun when it was
    // noted.
    struct Held {
        std::uint64_t device = 0;
        platform::FileHandle handle = platform::kInvalidFile;
        platform::FileSystemSyncAhead ahead;
    };

    // It holds handles and threads: one batch, never a copy.
    DurableBatch(const DurableBatch&) = delete;
    DurableBatch& operator=(const DurableBatch&) = delete;

    std::vector<std::unique_ptr<Held>> held_;
    platform::ErrorCode noteFailure_ = platform::err::Success;
};

// Gives the file at `temporaryPath` (opened without following links) the
// permission bits `mode`, and renames it over `finalPath`, replacing what
// is there in one step. Both paths must lie in one folder.
platform::ErrorCode putFileInPlace(const char* temporaryPath, const char* finalPath, unsigned mode);

// Copies the regular file `source` (read without following a link at its
// name, never waiting on a FIFO) to `finalPath` as a PlacedFile: written
// beside it and renamed over it, so a link at `finalPath` is replaced, not
// written through. The file keeps the mode of a regular file it replaces,
// else gets `mode`. With `keep`, the file gets exactly those attributes
// (owner, group, mode, times) instead: a restore gives back what it saved.
// With `batch`, the copy is put in place unsynced, for the batch's one sync.
platform::ErrorCode copyIntoPlace(const char* source, const char* finalPath, unsigned mode,
                                  const platform::FileAttributes* keep = nullptr, DurableBatch* batch = nullptr);
// The same for a file whose content is `text`.
platform::ErrorCode placeText(const std::string& text, const char* finalPath, unsigned mode,
                              const platform::FileAttributes* keep = nullptr, DurableBatch* batch = nullptr);

// One file written beside its final path and put in place by commit; a
// file not committed is deleted when the object goes.
class PlacedFile {
public:
    PlacedFile() = default;
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;
    ~PlacedFile() { abandon(); }

    // Creates the temporary file (mode 0600, exclusively, links not
    // followed) beside the final path.
    platform::ErrorCode create(const char* finalPath);
    // Writes all bytes; an error is remembered and fails the commit.
    platform::ErrorCode write(const void* data, std::size_t size);
    platform::ErrorCode write(const std::string& text) { return write(text.data(), text.size()); }
    // Appends what is left to read of `in` (which stays open).
    platform::ErrorCode writeFrom(platform::FileHandle in);
    // Pushes the content to disk, sets the mode, closes and renames over
    // the final path. Any earlier error fails it and removes the file.
    platform::ErrorCode commit(unsigned mode);
    // The same, the file getting the owner, group, mode and (when held)
    // times of `attributes` before it takes the final name.
    platform::ErrorCode commit(const platform::FileAttributes& attributes);
    // commit(mode), the descriptor staying open for the caller in *kept
    // (read-write, the file now at the final name): a run that goes on
    // appending to what it put in place never opens the name again, where
    // another user may have put something else meanwhile.
    platform::ErrorCode commit(unsigned mode, platform::FileHandle* kept);
    // Closes and deletes the temporary file.
    void abandon();
    // The next commit puts the file in place without its own syncs (of its
    // content and of its folder): `batch` makes it durable with others.
    void makeDurableWith(DurableBatch* batch) noexcept { batch_ = batch; }
    // The next commit syncs the content but leaves the folder's sync to the
    // caller, who puts several files in the same folder and syncs it once
    // after the last (until then a power loss may find the old name).
    void leaveFolderToCaller() noexcept { folderLeft_ = true; }

    const std::string& temporaryPath() const { return temporary_; }

private:
    platform::ErrorCode commitAs(const platform::FileAttributes& attributes, bool owner,
                                 platform::FileHandle* kept = nullptr);

    std::string final_;
    std::string temporary_;
    platform::FileHandle handle_ = platform::kInvalidFile;
    platform::ErrorCode error_ = platform::err::Success;
    DurableBatch* batch_ = nullptr;
    bool folderLeft_ = false;
};
