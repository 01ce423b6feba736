// A temporary state directory (and HOME, TMPDIR, XDG folders) for one test,
// so the platform stores of the test never touch the machine's; every
// well-known folder (program files, the common program files folder with
// the machine-wide cleanup log, the menus, /var/lib ...) is redirected into
// it as well, so an installation run by a test writes nothing outside.
// Tests of the folders' defaults ask for none (Folders::Default).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/folders.h"
#include "platform/state_dir.h"

class TempState {
public:
    enum class Folders { Sandbox, Default };

    explicit TempState(Folders folders = Folders::Sandbox) {
        removeSandboxesOfEndedTests();
        std::string tmpl = outerTemporaryFolder() + "/" + kPrefix + "XXXXXX";
        root_ = ::mkdtemp(tmpl.data());
        // Held while this process (or a child it forked) lives: a test
        // killed at its time limit cannot remove its sandbox, and a later
        // one that finds it unheld does. Its first folder is made only
        // once it is held: an unheld sandbox with one is no new one. A
        // sandbox without the mark (a checkout's that holds none) is
        // never taken for an ended one.
        owner_ = ::open((root_ + "/" + kHeldMark).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (owner_ < 0 || ::flock(owner_, LOCK_EX) != 0) std::abort();
        set("NORDA_INSTALLER_PLATFORM_DIR", root_ + "/state");
        set("HOME", root_ + "/home");
        set("TMPDIR", root_ + "/tmp");
        set("XDG_STATE_HOME", root_ + "/home/.local/state");
        set("XDG_CONFIG_HOME", root_ + "/home/.config");
        set("XDG_DATA_HOME", root_ + "/home/.local/share");
        std::filesystem::create_directories(root_ + "/home");
        std::filesystem::create_directories(root_ + "/tmp");
        if (folders == Folders::Sandbox && platform::setSettings(sandboxFolderSettings(root_ + "/folders")) != 0)
            std::abort();
    }

    // The settings that put every well-known folder below `base`, one
    // folder each (also for tests whose programs get a state directory of
    // their own).
    static std::vector<std::pair<std::string, std::string>> sandboxFolderSettings(const std::string& base) {
        static const int kAll[] = {
            platform::folder::Programs,         platform::folder::Documents,
            platform::folder::Startup,          platform::folder::DesktopDirectory,
            platform::folder::CommonPrograms,   platform::folder::CommonStartup,
            platform::folder::CommonDesktopDirectory, platform::folder::AppData,
            platform::folder::LocalAppData,     platform::folder::CommonAppData,
            platform::folder::ProgramFiles,     platform::folder::ProgramFilesCommon,
            platform::folder::CommonDocuments};
        std::vector<std::pair<std::string, std::string>> settings;
        for (int csidl : kAll) {
            const std::string name = platform::shellFolderSettingName(csidl);
            settings.emplace_back(name, base + "/" + name.substr(name.find('.') + 1));
        }
        return settings;
    }
    ~TempState() {
        // Put the environment back, so later tests in the same process do
        // not point at the removed folder.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        ::close(owner_);
    }
    TempState(const TempState&) = delete;
    TempState& operator=(const TempState&) = delete;
    const std::string& root() const { return root_; }

    // Removes the sandboxes in the temporary folder that no living test
    // holds (their test was killed before its clean-up: a time limit sends
    // SIGKILL); one being made (not yet holding its home folder) stays.
    static void removeSandboxesOfEndedTests() {
        const std::string outer = outerTemporaryFolder();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(outer, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(kPrefix, 0) != 0 || name.size() != std::strlen(kPrefix) + 6) continue;
            const int folder = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folder < 0) continue;
            const int mark = ::openat(folder, kHeldMark, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st {};
            const bool ended = mark >= 0 && ::fstat(folder, &st) == 0 && st.st_uid == ::geteuid() &&
                               ::flock(mark, LOCK_EX | LOCK_NB) == 0 &&
                               ::fstatat(folder, "home", &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (mark >= 0) ::close(mark);
            if (ended) {
                std::error_code removing;
                std::filesystem::remove_all(entry.path(), removing);
            }
            ::close(folder);
        }
    }
    std::string state() const { return root_ + "/state"; }

private:
    // The temporary folder the test process was given (the test command
    // gives its tests one of their own), as it was before any TempState
    // pointed TMPDIR into itself.
    static const std::string& outerTemporaryFolder() {
        static const std::string folder = [] {
            const char* given = std::getenv("TMPDIR");
            return std::string(given && *given ? given : "/tmp");
        }();
        return folder;
    }
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    static constexpr const char* kPrefix = "norda-test-";
    // The file whose lock says the sandbox's test lives.
    static constexpr const char* kHeldMark = ".held";
    std::string root_;
    int owner_ = -1;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
