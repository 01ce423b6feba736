// HeldFolderWalk's folders made and held for a run that may have to take
// them away again before anything records them (safe_path.h: makeHeld).
//
// Such folders lie where another user may own the folder above them, who
// can rename root's new folder and put one of their own at its name the
// moment it is made: a removal by path would then miss root's folders and
// take the user's. So each is made in the folder above it, held open from
// that moment with the identity it had, and taken away through those
// descriptors, wherever in its parent it is by then.
#include <vector>

#include "platform/normal_path.h"
#include "platform/safe_path.h"

namespace platform {

void HeldFolderWalk::makeHeld(const std::string& folder, int levels) {
    std::vector<std::string> names;
    const std::string normal = normalizePath(folder);
    for (std::size_t start = 0; start < normal.size();) {
        std::size_t end = normal.find('/', start);
        if (end == std::string::npos) end = normal.size();
        if (end > start) names.push_back(normal.substr(start, end - start));
        start = end + 1;
    }
    if (levels <= 0 || std::size_t(levels) > names.size()) return;
    std::string above = "/";
    for (std::size_t i = 0; i + std::size_t(levels) < names.size(); ++i) above += (i ? "/" : "") + names[i];
    // Reached as the folders' paths reach it: a link on the way (or at it)
    // followed only under the safe path's rule.
    DirectoryHandle top;
    if (top.openFollowingLinks(above.c_str()).failed()) return;
    heldLevels_.push_back(std::move(top));
    for (std::size_t i = names.size() - std::size_t(levels); i < names.size(); ++i) {
        const std::size_t parent = heldLevels_.size() - 1;
        DirectoryHandle level;
        FileIdentity identity;
        const ErrorCode code = level.createChild(heldLevels_[parent], names[i].c_str(), 0755, &identity);
        if (code == err::AlreadyExists) {
            // Made meanwhile, by an earlier call or by someone else: not
            // this one's to take away.
            if (level.openChild(heldLevels_[parent], names[i].c_str()).failed()) return;
            heldLevels_.push_back(std::move(level));
            continue;
        }
        if (code.failed()) return;
        heldLevels_.push_back(std::move(level));
        std::string path;
        for (std::size_t k = 0; k <= i; ++k) path += "/" + names[k];
        madeHeld_.push_back({parent, heldLevels_.size() - 1, names[i], identity, path});
    }
}

std::vector<HeldFolderWalk::MadeFolder> HeldFolderWalk::heldMadeFolders() const {
    std::vector<MadeFolder> out;
    for (const HeldMade& made : madeHeld_) out.push_back({made.path, made.identity});
    return out;
}

void HeldFolderWalk::removeHeldMadeFolders(const std::function<void(const DirectoryHandle&)>& emptyFirst) {
    for (auto it = madeHeld_.rbegin(); it != madeHeld_.rend(); ++it) {
        if (emptyFirst) emptyFirst(heldLevels_[it->folder]);
        // Only when empty: best effort by design (see the header).
        (void)heldLevels_[it->parent].removeMadeChild(it->name.c_str(), it->identity);
    }
    madeHeld_.clear();
    heldLevels_.clear();
}

}  // namespace platform
