#include "installer/core/destructive_paths.h"

#include "platform/folders.h"
#include "platform/safe_path.h"

namespace {

// Folders of the system itself and of every user: no installation owns them.
constexpr const char* kSystemFolders[] = {
    "/bin",       "/boot",      "/dev",        "/etc",           "/home",      "/lib",       "/lib32",
    "/lib64",     "/libx32",    "/media",      "/mnt",           "/opt",       "/proc",      "/root",
    "/run",       "/sbin",      "/srv",        "/sys",           "/tmp",       "/usr",       "/usr/bin",
    "/usr/lib",   "/usr/lib64", "/usr/local",  "/usr/local/bin", "/usr/local/lib", "/usr/local/share",
    "/usr/sbin",  "/usr/share", "/var",        "/var/lib",       "/var/log",   "/var/tmp",   "/var/cache",
    "/etc/cron.d", "/etc/cron.daily", "/etc/cron.hourly", "/etc/cron.weekly", "/etc/cron.monthly",
    "/etc/systemd", "/etc/systemd/system",
};

// The well-known folders as this machine has them (settings may move them).
constexpr int kWellKnown[] = {
    platform::folder::Programs,          platform::folder::Documents,     platform::folder::Startup,
    platform::folder::DesktopDirectory,  platform::folder::CommonPrograms, platform::folder::CommonStartup,
    platform::folder::CommonDesktopDirectory, platform::folder::AppData, platform::folder::LocalAppData,
    platform::folder::CommonAppData,     platform::folder::ProgramFiles,  platform::folder::ProgramFilesCommon,
    platform::folder::CommonDocuments,
};

// True when `folder` is `below` or one of its ancestors, by whole components.
bool holds(const std::string& folder, const std::string& below) {
    if (folder == "/") return true;
    return below.size() >= folder.size() && below.compare(0, folder.size(), folder) == 0 &&
           (below.size() == folder.size() || below[folder.size()] == '/');
}

}  // namespace

const char* refusedWildcardFolder(const std::string& folder, const std::vector<std::string>& ownFolders) {
    if (folder.empty() || folder[0] != '/') return "it is not a full path";
    if (folder == "/") return "it is the root";
    // Above all of the installation's folders: a strict ancestor of the
    // deepest folder that holds them all.
    if (!ownFolders.empty()) {
        std::string common = ownFolders.front();
        for (const std::string& own : ownFolders) {
            while (!holds(common, own)) {
                const size_t slash = common.rfind('/');
                common = slash == 0 || slash == std::string::npos ? "/" : common.substr(0, slash);
            }
        }
        if (folder != common && holds(folder, common)) return "it lies above the installation's own folders";
    }
    for (const char* system : kSystemFolders) {
        if (folder == system) return "it is a system folder";
    }
    for (int csidl : kWellKnown) {
        const std::string known = platform::shellFolderLocation(csidl);
        if (known.empty() || known[0] != '/') continue;
        const std::string normal = platform::normalizePath(known);
        if (holds(folder, normal)) return "it is a well-known folder or lies above one";
    }
    return nullptr;
}
