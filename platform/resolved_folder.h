// The folder a path names as the system reaches it, for an answer that
// names the folder an installation will make and fill as root.
//
// A rule about which folder a person may choose ("not the root folder")
// holds only for the folder that will be written into, not for the text
// typed: "/srv/rootlink" may be a link to "/", and "link/../app" is the
// folder next to the link's target, not next to the link. So the levels of
// the path that exist are walked one at a time by descriptors, as the
// install run walks them (safe_path.h), and a link on the way is replaced by
// what it leads to under the same rule the run follows links by (a link
// owned by root or by the owner of what it leads to, in a folder neither
// its group nor others can write); ".." then means the real parent of the
// folder reached. From the first level that is not there on, the rest is
// normalised by its text (normalizePath), since nothing on disk can change
// its meaning. The result names every existing level by its real name and
// holds no link, so a walk of it later follows none unless a link was put
// there after the answer was checked (and that walk vets it again).
//
// What stops the resolution is reported with the entry in the way: a file
// (or FIFO, device) where a folder is needed, a dangling link, a link the
// rule does not follow, too many links.
#pragma once

#include <cstddef>
#include <string>

#include "platform/error_codes.h"
#include "platform/safe_path.h"

namespace platform {

// The longest name of one folder level, and the longest path, that the
// system takes (NAME_MAX, and PATH_MAX without its terminator).
inline constexpr std::size_t kMaxNameBytes = 255;
inline constexpr std::size_t kMaxPathBytes = 4095;

enum class FolderObstacle {
    None,
    NotAFolder,     // `at` exists and is no folder (its type in `type`)
    DanglingLink,   // `at` is a link to `linkText`, which is not there
    RefusedLink,    // `at` is a link the rule does not follow
    TooManyLinks,   // more than 32 links, or a loop, from `at` on
    Unreadable,     // `at` could not be looked at (`code`)
};

struct ResolvedFolder {
    // The absolute, normalised folder (see above); when an obstacle stopped
    // the resolution, the path normalised by its text only.
    std::string path;
    FolderObstacle obstacle = FolderObstacle::None;
    std::string at;        // the entry in the way, by its real path
    std::string linkText;  // the text of the link at `at`
    EntryType type = EntryType::Missing;
    ErrorCode code = err::Success;
};

// Resolves the absolute `path` (backslashes read as '/'). A relative or
// empty path is only normalised by its text.
ResolvedFolder resolveFolder(const std::string& path);

}  // namespace platform
