#include "installer/windows/journal_folders.h"

#include "platform/normal_path.h"

void JournalFolders::make(const std::string& folder, int levels) {
    std::vector<std::string> names;
    const std::string normal = platform::normalizePath(folder);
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
    platform::DirectoryHandle top;
    if (top.openFollowingLinks(above.c_str()).failed()) return;
    held_.push_back(std::move(top));
    for (std::size_t i = names.size() - std::size_t(levels); i < names.size(); ++i) {
        const std::size_t parent = held_.size() - 1;
        platform::DirectoryHandle level;
        platform::FileIdentity identity;
        const platform::ErrorCode code = level.createChild(held_[parent], names[i].c_str(), 0755, &identity);
        if (code == platform::err::AlreadyExists) {
            // Made meanwhile, for the other path of this run or by someone
            // else: not this one's to take away.
            if (level.openChild(held_[parent], names[i].c_str()).failed()) return;
            held_.push_back(std::move(level));
            continue;
        }
        if (code.failed()) return;
        held_.push_back(std::move(level));
        std::string path;
        for (std::size_t k = 0; k <= i; ++k) path += "/" + names[k];
        made_.push_back({parent, held_.size() - 1, names[i], identity, path});
    }
}

std::vector<JournalFolders::MadeFolder> JournalFolders::madeFolders() const {
    std::vector<MadeFolder> out;
    for (const Made& made : made_) out.push_back({made.path, made.identity});
    return out;
}

void JournalFolders::removeMade() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        const platform::DirectoryHandle& folder = held_[it->folder];
        // The temporary files of the run's journal and backup ("." and
        // their name); a folder among them is refused by the deletion.
        std::vector<platform::DirEntry> entries;
        if (folder.find(".*", &entries) == platform::err::Success)
            for (const platform::DirEntry& entry : entries) (void)folder.deleteFile(entry.name.c_str());
        // Only when empty: best effort by design (see the header).
        (void)held_[it->parent].removeMadeChild(it->name.c_str(), it->identity);
    }
    made_.clear();
    held_.clear();
}
