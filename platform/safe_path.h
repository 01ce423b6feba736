// One way to a path: every name the installer acts on is reached by
// descriptors, never through a path that someone else could redirect.
//
// The installer runs as root in folders that other users may own (an
// installation folder, a folder on its way). A user who can write such a
// folder can swap a component for a link between root's calls, so a path
// that is resolved again at each call writes, deletes or reads wherever the
// user likes. A SafePath therefore walks the folders of a path once, one
// component at a time from "/" (or from the current folder for a relative
// path), opening each as a folder without following links (`openat2` with
// RESOLVE_NO_SYMLINKS where the kernel has it, else `openat` with
// O_NOFOLLOW|O_DIRECTORY per component). A link on the way is followed only
// under the rule the safe rewrite uses for linked INI files: the link is
// owned by root or by the owner of what it leads to, and lies in a folder
// that neither its group nor others can write (so "/bin" -> "usr/bin" is
// followed, a link a user planted in a shared folder is not: StoppedOnLink).
// At most 32 links are followed per walk, so loops end (StoppedOnLink).
//
// The walk ends at the folder that holds the last component (held open, an
// RAII handle) and the last component's name (the leaf); creating,
// replacing, deleting, renaming, reading for a backup and looking at the
// leaf then act relative to that folder's descriptor, so the folder stays
// the one that was vetted even when its path is changed meanwhile. The leaf
// itself is never followed unless the caller asks (LeafLinks::FollowTrusted,
// same rule). Looking at an entry never opens it: a FIFO or device planted
// where a file is expected is reported, never waited on.
//
// Paths are normalised first (platform/normal_path.h): backslashes read as
// '/', "." and empty components dropped, ".." taking back the component
// before it (as Windows resolves a full path; "/.." is "/").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/deletion_batch.h"
#include "platform/error_codes.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/filesystem.h"
#include "platform/normal_path.h"

namespace platform {

// What a name is, seen without opening it.
enum class EntryType { Missing, Regular, Directory, Link, Fifo, Device, Socket };

struct EntryStatus {
    EntryType type = EntryType::Missing;
    std::uint64_t size = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    unsigned mode = 0;  // permission bits (07777)
    FileIdentity identity;
};

// Whether a link at the leaf itself is followed.
enum class LeafLinks {
    Keep,           // the leaf is the name itself (a link is acted on as a link)
    FollowTrusted,  // a link at the leaf leads on when the link rule allows it
};

// Opens the folder `path` itself by the walk above (a link as the last
// component too only under the rule). Directory (267) when it is no folder.
ErrorCode openFolderSafely(const char* path, DirectoryHandle* out);

class SafePath {
public:
    SafePath() noexcept = default;
    SafePath(SafePath&&) noexcept = default;
    SafePath& operator=(SafePath&&) noexcept = default;
    SafePath(const SafePath&) = delete;
    SafePath& operator=(const SafePath&) = delete;

    // Walks to the folder holding the last component of `path`.
    // PathNotFound when a folder on the way is missing or is no folder;
    // StoppedOnLink for a link that the rule refuses, a dangling leaf link
    // that not only root made (FollowTrusted), or too many links;
    // InvalidName for an empty path, the root itself or a path ending in
    // "..". With FollowTrusted, a trusted link at the leaf is replaced by
    // what it names (its folder and name), link by link.
    ErrorCode open(const char* path, LeafLinks leafLinks = LeafLinks::Keep);

    // Points the path at another name of the folder it holds, without a
    // walk: for a caller that acts on many names of one folder in turn
    // (the install run, the uninstallation). The folder stays the one the
    // walk vetted, as it does for one name whose path is changed meanwhile:
    // a folder on the way swapped for a link later is never followed.
    // InvalidName for a name with a '/', "." or "..".
    ErrorCode retarget(std::string_view leaf, std::string_view normalPath);

    bool isOpen() const noexcept { return folder_.isOpen(); }
    const DirectoryHandle& folder() const noexcept { return folder_; }
    const std::string& leaf() const noexcept { return leaf_; }
    // The normalised path that was opened (the leaf's, before any leaf link).
    const std::string& path() const noexcept { return path_; }

    // The leaf's type, size, owner and mode without opening it
    // (`fstatat` without following a link). Missing (and Success) when
    // nothing is there.
    ErrorCode status(EntryStatus* out) const;
    // The same for the folder the walk reached (the one holding the leaf).
    ErrorCode folderStatus(EntryStatus* out) const;

    // Creates the leaf as a new file, read-write, with `mode` exactly; a
    // name already taken (also by a link, dangling or not) is FileExists.
    ErrorCode createExclusive(unsigned mode, FileHandle* out) const;

    // Opens the leaf for reading when it is a regular file: a link at the
    // name is StoppedOnLink, a folder, FIFO, device or socket BadFileType
    // (a FIFO is opened non-blocking and closed again, never waited on);
    // FileNotFound when absent. The handle reads blocking.
    ErrorCode openForRead(FileHandle* out) const;

    // The whole content of the leaf under openForRead's rules; FileTooLarge
    // when it holds more than `cap` bytes.
    ErrorCode readAll(std::string* out, std::uint64_t cap) const;

    // Writes `data` as the leaf through a fresh file renamed over it
    // (platform/file_replace.h: a link at the name is replaced, never
    // written through; a folder, FIFO or device is BadFileType).
    ErrorCode replace(std::string_view data, const ReplaceOptions& options) const;

    // Deletes the leaf: a file, link, FIFO, device or socket; a folder is
    // AccessDenied, as on Windows. FileNotFound when absent.
    ErrorCode unlink() const;

    // For an undo, which removes only what a run made: InvalidOwner when
    // the leaf belongs to a user other than root (or the running user) and
    // lies in a folder that such a user owns or can write (that user's own
    // entry, or one in a folder swapped in since the run made its entry
    // there); Success otherwise, and when nothing is there.
    ErrorCode checkOwnEntry() const;

    // Removes the leaf when it is an empty folder (DirNotEmpty otherwise;
    // Directory (267) for a link or anything but a folder).
    ErrorCode removeDirectory() const;

    // Renames the leaf to the leaf of `to`. Without `replaceExisting`, a
    // name taken at `to` is FileExists (AlreadyExists for a folder); with
    // it, a file or link there is replaced in one step. Both must be on one
    // file system (NotSameDevice).
    ErrorCode renameTo(const SafePath& to, bool replaceExisting) const;

private:
    friend class HeldFolderWalk;  // holds the folders of one walk after another
    DirectoryHandle folder_;
    std::string leaf_;
    std::string path_;
};

// The SafePath of one name after another, for a run that acts on many
// names: a name in the folder of the one before (by its absolute,
// normalised path) reuses the folder held for that one instead of walking
// to it again, the way one SafePath acts on its name in the folder it
// holds. The folders above the held one stay held too, each vetted once on
// its way down: a name in another folder is walked to from the deepest of
// them that lies on its path, so a run through many sibling folders opens
// one folder per folder rather than every folder from "/" each time. Like
// the held folder, they stay the folders that were vetted when their paths
// change meanwhile; forget() lets go of them all (a run does between its
// batches). A relative path, "/" itself and a folder deeper than
// kMaxHeldDepth are always walked whole (the current folder may change;
// the descriptors held stay few).
class HeldFolderWalk {
public:
    static constexpr int kMaxHeldDepth = 40;

    // The SafePath of `path` (leaf links kept), or the walk's error.
    // `reused` (when given) tells whether a held folder served (the held
    // folder of the name or one above it).
    ErrorCode open(const char* path, SafePath** out, bool* reused = nullptr);
    // As open, but a folder missing on the way is made (as createDirectory
    // makes one: 0755 whatever the umask, a link or another's folder put at
    // its name meanwhile refused) and held; each consults the fault seam as
    // createDirectory does. `made` counts the folders made; when it is not
    // 0 they are the deepest levels of the name's folder, all the caller's.
    // A failure leaves the folders made so far; `makingFailed` tells that
    // the making of a folder failed (the error is its), not the walk: a
    // relative path, "/" or a folder deeper than kMaxHeldDepth is only
    // walked, never made. The deepest `missingLevels` levels of the folder
    // are the ones the caller knows to be missing: each is made first
    // (mkdirat) and opened as any other level only when its name turns out
    // to be taken, so a new folder costs no look for it in vain.
    ErrorCode openMaking(const char* path, SafePath** out, int* made, bool* makingFailed, int missingLevels = 0);
    // After an open that failed at a name on the way that is not there
    // (nothing at all, not even a link): the normalised path of the
    // deepest folder of the path the walk reached, the folders below it
    // all missing. Empty after a success or any other failure.
    const std::string& missingBelow() const noexcept { return missingBelow_; }
    // After an openMaking that made the folder it now holds (the name's
    // own folder): true, and the identity the folder had when it was made.
    // False after any other open.
    bool heldFolderMade(FileIdentity* identity) const noexcept;
    // deleteFile (platform/filesystem.h) by this walk: a name the held
    // folders no longer lead to is looked for again by a fresh walk, so a
    // folder removed and made again meanwhile is found.
    ErrorCode deleteFile(const char* path);
    // deleteFile with the unlink itself left to `batch` (done by its
    // finish()), for an undo: the walk, the fault seam's count and
    // SafePath::checkOwnEntry happen here, in the caller's order. Success when the name was queued at *slot (`reused`
    // as open gives it); any other code is the walk's, and nothing was
    // queued.
    ErrorCode queueDeletion(const char* path, DeletionBatch& batch, std::size_t* slot, bool* reused);
    // After a batch: deleteFile's second try for a name that a held folder
    // no longer led to (FileNotFound or PathNotFound through a reused
    // folder): walked afresh from "/", checked by checkOwnEntry and
    // deleted, the seam not consulted again.
    ErrorCode deleteFileAfresh(const char* path);
    // The next open walks afresh from "/" (after a failure that may mean a
    // held folder is gone, or to see changes made meanwhile).
    void forget() noexcept;

    // For an undo, which enters only the folders its run made: from now on
    // a walk through the folder `normalPath` (absolute, normalised) goes on
    // only when the folder it opens there has `identity` (the one it had
    // when the run made it); any other folder at that name (swapped in by
    // someone who can change the folder above) is never entered, and the
    // walk ends with FolderReplaced, replacedFolder() naming it, whoever
    // owns it: in a folder another user can change, that user can put any
    // folder there, root's own ones included. (Into a folder only root can
    // change no one else can have put anything: another identity there is
    // root's own doing, a folder made again, and it is entered.) Unless
    // `keepHeld` (the walk itself just made the folder), folders
    // held already are let go when they lie at or below that name. A later
    // call for the same name replaces the identity expected.
    void expectFolder(const std::string& normalPath, FileIdentity identity, bool keepHeld = false);
    // How many folders expectFolder named below `normalPath`.
    int expectedBelow(const std::string& normalPath) const;
    // Whether expectFolder named any folder.
    bool expectsFolders() const noexcept { return !expected_.empty(); }
    // After a walk that ended with FolderReplaced: the name of the folder
    // that is not the one expected. Empty otherwise.
    const std::string& replacedFolder() const noexcept { return replaced_; }
    // Removes the folder `path` when it is empty and, when expectFolder
    // named it, is the folder expected (FolderReplaced otherwise, nothing
    // removed; in a folder only root can change, another identity there is
    // root's own doing, as for a walk); walked to as open walks, so a
    // folder replaced on the way is never entered. A folder not named goes
    // only when it passes SafePath::checkOwnEntry. Judged and removed as
    // detail::removeFolderKnownBy does (platform/directory_access.h): on a
    // descriptor of what is at the name, the fault seam consulted as a
    // deletion just before the removal, and a folder exchanged in at the
    // name in between told by FolderReplaced, never by Success.
    ErrorCode removeMadeFolder(const char* path);
    // After an openMaking: each folder it made (the shallowest first), with
    // the identity it had when made, for the records that let an undo know
    // it again.
    struct MadeFolder {
        std::string path;
        FileIdentity identity;
    };
    const std::vector<MadeFolder>& madeFolders() const noexcept { return madeFolders_; }

    // For a run that has to take away the folders it made before anything
    // records them (one refused before its journal's head is placed): makes
    // the deepest `levels` levels of the folder `folder`, each in the one
    // above it, and holds each with the one above it from its making, so
    // that removeHeldMadeFolders finds them wherever in that folder another
    // user has moved them since. A level made meanwhile by someone else (or
    // by an earlier call) is walked through, not taken; one that cannot be
    // made ends the call (what is placed in it then fails with its reason).
    // Any depth: the folders of one such run are few.
    void makeHeld(const std::string& folder, int levels);
    // Each folder makeHeld made (the shallowest of a path first).
    std::vector<MadeFolder> heldMadeFolders() const;
    // Takes them away again, deepest first: `emptyFirst` gets each folder's
    // handle (to delete what the run itself left in it), then the folder
    // goes when it is empty and is still the folder made, found by its
    // identity in the folder above, and by detail::removeFolderKnownBy
    // (platform/directory_access.h); a folder exchanged in at its name
    // meanwhile never counts as it. Best effort: one that stays holds what
    // another process of root's put there. The folders are let go.
    void removeHeldMadeFolders(const std::function<void(const DirectoryHandle&)>& emptyFirst);

private:
    struct HeldMade {
        std::size_t parent = 0;
        std::size_t folder = 0;
        std::string name;
        FileIdentity identity;
        std::string path;
    };
    // makeHeld's folders: for each call the one above its missing levels,
    // then each level below it.
    std::vector<DirectoryHandle> heldLevels_;
    std::vector<HeldMade> madeHeld_;

    ErrorCode walkTo(const char* path, bool make, int missingLevels, SafePath** out, bool* reused, int* made,
                     bool* makingFailed);
    ErrorCode deleteByWalk(const char* path, int attempts, bool onlyOwn = false);

    SafePath held_;
    std::string folder_;  // the held folder's normalised path; "" for none
    // "/" and then one folder per level down, each the parent of the next,
    // the last the parent of the held folder when heldBelowAncestors_.
    struct Ancestor {
        std::string path;
        DirectoryHandle folder;
    };
    std::vector<Ancestor> ancestors_;
    bool heldBelowAncestors_ = false;
    std::string missingBelow_;
    bool heldMade_ = false;
    FileIdentity madeIdentity_;
    std::vector<MadeFolder> madeFolders_;
    // The folders an undo may enter only as their run made them, by name.
    std::unordered_map<std::string, FileIdentity> expected_;
    std::string replaced_;
    // FolderReplaced when the folder `fd` opened at `normalPath` is not the
    // one expected there and the folder above (`parentFd`; -1: not known)
    // is one another user can change.
    ErrorCode checkExpected(std::string_view normalPath, int fd, int parentFd);
    // Counts the folders held one after another: a batch shares one
    // descriptor among the names of one held folder.
    std::uint64_t heldGeneration_ = 0;
    // The generation whose folder only root or the running user can
    // change (queueDeletion's check, made once a folder).
    std::uint64_t ownFolderGeneration_ = UINT64_MAX;
};

}  // namespace platform
