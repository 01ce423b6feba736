// The folders an install run makes for its journal (the action log's and
// the backup's), made and held by their descriptors through the walk every
// undo shares (platform::HeldFolderWalk::makeHeld).
//
// They are made before the journal exists, and the journal's head names
// them only once it is placed. A run refused in between must take them
// away again, and the installation folder may lie in a folder of another
// user, who can rename root's new folder and put one of their own at its
// name the moment it is made: a removal by path would then miss root's
// folders and take the user's. So each folder is made in the folder above
// it, held open from that moment with the identity it had, and taken away
// by those descriptors, wherever in its parent it is by then; what stood
// before (the user's folders) stays.
#pragma once

#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "platform/safe_path.h"

class JournalFolders {
public:
    // Makes the deepest `levels` levels of `folder` (the ones found
    // missing), each in the one above it, and holds them with the one above
    // the first. A level that cannot be made ends it: the files placed
    // there fail with their reasons. A level made meanwhile by someone else
    // (or for the other path of this run) is walked through, not taken.
    void make(const std::string& folder, int levels);
    // Takes the folders made away again, deepest first, each emptied of
    // the temporary files the run left in it (only root can write a folder
    // it made, so what is in it is the run's), and only when empty then.
    // Best effort: one that stays holds what another process of root's put
    // there, and stays as an undo keeps such a folder.
    void removeMade();
    // Each folder made so far (the shallowest of a path first): its path
    // and the identity it had when made, for the records that let an undo
    // know it again.
    struct MadeFolder {
        std::string path;
        platform::FileIdentity identity;
    };
    std::vector<MadeFolder> madeFolders() const;

private:
    // Makes and holds them, and takes them away (platform/safe_path.h:
    // makeHeld), as every undo walks: by descriptor, each folder known by
    // its identity.
    platform::HeldFolderWalk walk_;
};
