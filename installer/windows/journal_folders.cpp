#include "installer/windows/journal_folders.h"

void JournalFolders::make(const std::string& folder, int levels) { walk_.makeHeld(folder, levels); }

std::vector<JournalFolders::MadeFolder> JournalFolders::madeFolders() const {
    std::vector<MadeFolder> out;
    for (const platform::HeldFolderWalk::MadeFolder& made : walk_.heldMadeFolders())
        out.push_back({made.path, made.identity});
    return out;
}

void JournalFolders::removeMade() {
    // The temporary files of the run's journal and backup ("." and their
    // name) go first; a folder among them is refused by the deletion.
    walk_.removeHeldMadeFolders([](const platform::DirectoryHandle& folder) {
        std::vector<platform::DirEntry> entries;
        if (folder.find(".*", &entries) == platform::err::Success)
            for (const platform::DirEntry& entry : entries) (void)folder.deleteFile(entry.name.c_str());
    });
}
