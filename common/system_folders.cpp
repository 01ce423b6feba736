/*
 * Resolves a folder name to its current path in two lookups, name to id and id to shell folder
 * number, and then asks the platform layer for the path. Both maps are filled from one table when
 * the single collection is constructed and are not changed here afterwards. The lookup by name
 * ends in the lookup by id, so both report platform failures alike.
 */
#include "common/system_folders.h"

#include <string>

#include "platform/folders.h"

namespace {

struct FolderRow {
    int id;
    const char* name;
    int shellFolder;
};

const FolderRow kFolders[] = {
    {1, "PROGRAM_FILES", platform::folder::ProgramFiles},
    {2, "PROGRAM_FILES_COMMON", platform::folder::ProgramFilesCommon},
    {3, "APPDATA", platform::folder::AppData},
    {4, "LOCAL_APPDATA", platform::folder::LocalAppData},
    {5, "COMMON_APPDATA", platform::folder::CommonAppData},
    {6, "DOCUMENTS", platform::folder::Documents},
    {7, "COMMON_DOCUMENTS", platform::folder::CommonDocuments},
};

const char* const kOrigin = "SystemDirsCollection::getDirectory";

}  // namespace

SystemDirsCollection::SystemDirsCollection() : idsByName_(10, 0.8f), foldersById_(10, 0.8f) {
    for (const FolderRow& row : kFolders) {
        // Both maps take their entries from the same row, so an id found by name is also present
        // in the second map.
        idsByName_.getOrInsert(row.name, row.id);
        foldersById_.insert(row.id, row.shellFolder);
    }
}

SystemDirsCollection& SystemDirsCollection::instance() {
    // C++ initialises a local static once, even when several threads arrive together.
    static SystemDirsCollection collection;
    return collection;
}

ErrorChain SystemDirsCollection::getDirectory(const char* name, RefString& path, int flags) {
    ErrorChain error;
    if (!name || !*name) return newError(error, kOrigin, -1, "Empty system directory string ID");
    const int* id = idsByName_.lookup(name);
    if (!id) return newError(error, kOrigin, -2, "Unknown system directory string ID: %s", name);
    return getDirectory(*id, path, flags);
}

ErrorChain SystemDirsCollection::getDirectory(int id, RefString& path, int flags) {
    ErrorChain error;
    const int* shellFolder = foldersById_.lookup(id);
    if (!shellFolder) return newError(error, kOrigin, -2, "Unknown system directory ID: %d", id);
    std::string found;
    // Only bit 0 of flags is looked at; other bits do not reach the platform call.
    const int request = *shellFolder | ((flags & 1) ? platform::folder::FlagCreate : 0);
    if (platform::ErrorCode status = platform::shellFolderPath(request, &found); status.failed()) {
        RefString text = win32ErrorText(status);
        return newError(error, kOrigin, int32_t(status), "Failed obtaining system directory: %s",
                        text.empty() ? "<Unknown>" : text.c_str());
    }
    // The output is touched last, so the error returns above leave the caller's path as it was.
    path.assign(found.c_str());
    return error;
}
