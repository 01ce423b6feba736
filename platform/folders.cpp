/*
 * Turns folder numbers into paths and picks the folder for temporary files. For a folder number, a
 * non-empty setting wins; otherwise the path comes from the XDG variables, the user-dirs file or a
 * fixed system location, and shellFolderPath also makes the folder when it is not there. For
 * temporary files, TMPDIR is used only when its type, owner and mode pass a check, else a default
 * that a mutex guards because it can be replaced at run time.
 */
#include "platform/folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/state_dir.h"
#include "platform/status_calls.h"

namespace platform {

namespace {

struct FolderRow {
    int csidl;
    const char* setting;
};

// A new folder needs a row here and a case in defaultPath: without the row its number is refused
// as unknown, without the case its location is empty unless the setting supplies one.
const FolderRow kFolders[] = {
    {folder::Programs, "folder.programs"},
    {folder::Documents, "folder.documents"},
    {folder::Startup, "folder.startup"},
    {folder::DesktopDirectory, "folder.desktop"},
    {folder::CommonPrograms, "folder.common_programs"},
    {folder::CommonStartup, "folder.common_startup"},
    {folder::CommonDesktopDirectory, "folder.common_desktop"},
    {folder::AppData, "folder.appdata"},
    {folder::LocalAppData, "folder.local_appdata"},
    {folder::CommonAppData, "folder.common_appdata"},
    {folder::ProgramFiles, "folder.program_files"},
    {folder::ProgramFilesCommon, "folder.program_files_common"},
    {folder::CommonDocuments, "folder.common_documents"},
};

std::string env(const char* name) { return environment::getOrEmpty(name); }

std::string home() {
    std::string h = env("HOME");
    return h.empty() ? std::string("/root") : h;
}

// An empty variable counts as unset. With HOME=/home/a and no XDG_DATA_HOME, the fallback
// ".local/share" gives /home/a/.local/share.
std::string xdg(const char* var, const char* fallbackBelowHome) {
    std::string v = env(var);
    return v.empty() ? home() + "/" + fallbackBelowHome : v;
}

// More than any user-dirs file holds.
constexpr std::uint64_t kMaxUserDirsBytes = 1 << 20;

// A user folder from the XDG user-dirs file ("XDG_DOCUMENTS_DIR="$HOME/Documents"").
std::string userDir(const char* key, const char* fallback) {
    std::string text;
    // The user's own file, read by root: bounded, never waited on.
    if (readRegularFile((xdg("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs").c_str(), kMaxUserDirsBytes, &text) ==
        err::Success) {
        // The "=" belongs to the prefix so that a longer key beginning with the same text does not
        // match.
        std::string prefix = std::string(key) + "=";
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            // A last line without a newline runs to the end of the text; `pos` then lands past the
            // end and stops the loop.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            std::string v = line.substr(prefix.size());
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            // With HOME=/home/a, the value "$HOME/Papers" loses its quotes above and becomes
            // /home/a/Papers here.
            if (v.compare(0, 5, "$HOME") == 0) v = home() + v.substr(5);
            // The first absolute value wins; a line whose value is empty or relative is passed
            // over and the search goes on.
            if (!v.empty() && v[0] == '/') return v;
        }
    }
    // Reached when the file is missing, unreadable or too large, as well as when it has no usable
    // line for the key.
    return home() + "/" + fallback;
}

// Expects the number with FlagCreate already cleared; with the flag still set no case would match.
std::string defaultPath(int csidl) {
    switch (csidl) {
    case folder::Programs: return xdg("XDG_DATA_HOME", ".local/share") + "/applications";
    case folder::Documents: return userDir("XDG_DOCUMENTS_DIR", "Documents");
    case folder::Startup: return xdg("XDG_CONFIG_HOME", ".config") + "/autostart";
    case folder::DesktopDirectory: return userDir("XDG_DESKTOP_DIR", "Desktop");
    case folder::CommonPrograms: return "/usr/local/share/applications";
    case folder::CommonStartup: return "/etc/xdg/autostart";
    case folder::CommonDesktopDirectory: return "/usr/local/share/norda-desktop";
    case folder::AppData: return xdg("XDG_CONFIG_HOME", ".config");
    case folder::LocalAppData: return xdg("XDG_DATA_HOME", ".local/share");
    case folder::CommonAppData: return "/var/lib";
    case folder::ProgramFiles: return "/opt";
    case folder::ProgramFilesCommon: return "/opt/common";
    case folder::CommonDocuments: return "/srv/documents";
    }
    return {};
}

}  // namespace

// Null means an unknown folder, and the two functions below use it as their test of the number.
// The flag is cleared first, so a number gives the same name with or without it.
const char* shellFolderSettingName(int csidl) {
    csidl &= ~folder::FlagCreate;
    for (const auto& row : kFolders)
        if (row.csidl == csidl) return row.setting;
    return nullptr;
}

// Trailing slashes are cut from redirected and default paths alike: "/data//" becomes "/data",
// while "/" stays.
std::string shellFolderLocation(int csidl) {
    const char* settingName = shellFolderSettingName(csidl);
    if (!settingName) return {};
    std::string path;
    if (auto redirected = setting(settingName); redirected && !redirected->empty())
        path = *redirected;
    else
        path = defaultPath(csidl & ~folder::FlagCreate);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// `out` is written only on success, once the folder exists or has been made. Something other than
// a folder at the path is PathNotFound and is left as it is.
ErrorCode shellFolderPath(int csidl, std::string* out) {
    if (!shellFolderSettingName(csidl)) return err::InvalidParameter;
    std::string path = shellFolderLocation(csidl);
    struct stat st{};
    if (detail::statPath(path.c_str(), &st) != 0) {
        if (ErrorCode e = makeDirectories(path, 0755); e.failed()) return e;
    } else if (!S_ISDIR(st.st_mode)) {
        return err::PathNotFound;
    }
    *out = path;
    return err::Success;
}

namespace {

std::mutex& defaultTempLock() {
    static std::mutex lock;
    return lock;
}
std::string& defaultTempOverride() {
    static std::string path;
    return path;
}

// Returns a copy made under the lock, so no caller holds a reference to a string that the setter
// may be changing.
std::string defaultTempDirectory() {
    std::lock_guard<std::mutex> guard(defaultTempLock());
    return defaultTempOverride().empty() ? std::string("/tmp") : defaultTempOverride();
}

// "" when the folder may hold this run's private files, else the reason.
std::string untrustedTempFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return "it is not an absolute path";
    struct stat st{};
    // Looks at the entry itself; following a link would judge its target and the link test below
    // could never apply.
    if (detail::statLink(path.c_str(), &st) != 0) return std::string("it cannot be examined (") + std::strerror(errno) + ")";
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return "it belongs to user " + std::to_string(st.st_uid) + ", not to root or this user";
    // In a sticky folder, users cannot rename or delete entries that belong to others. So mode
    // 1777 passes, as does 0755, but 0777 is refused.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        return "others can write it and it has no sticky bit";
    return {};
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string tempDirectory() {
    // The slashes must go before the check: with one at the end, the system would resolve a link
    // and examine the folder behind it.
    std::string t = withoutTrailingSlashes(env("TMPDIR"));
    if (t.empty() || !untrustedTempFolder(t).empty()) return withoutTrailingSlashes(defaultTempDirectory());
    return t;
}

// Repeats the decision of tempDirectory to explain it, so the two must use the same test. Empty
// means that TMPDIR is unset or accepted.
std::string tempDirectoryRefusal() {
    std::string t = withoutTrailingSlashes(env("TMPDIR"));
    if (t.empty()) return {};
    std::string why = untrustedTempFolder(t);
    if (why.empty()) return {};
    return "TMPDIR \"" + t + "\" is not used for temporary files: " + why + "; using " +
           withoutTrailingSlashes(defaultTempDirectory());
}

// Null or an empty text brings back "/tmp".
void setDefaultTempDirectoryForTesting(const char* path) {
    std::lock_guard<std::mutex> guard(defaultTempLock());
    defaultTempOverride() = path ? path : "";
}

}  // namespace platform
