// A temporary state directory (and HOME, TMPDIR, XDG folders) for one test,
// so the platform stores of the test never touch the machine's; every
// well-known folder (program files, the common program files folder with
// the machine-wide cleanup log, the menus, /var/lib ...) is redirected into
// it as well, so an installation run by a test writes nothing outside.
// Tests of the folders' defaults ask for none (Folders::Default).
#pragma once

#include <cstdlib>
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
        std::string tmpl = outerTemporaryFolder() + "/norda-test-XXXXXX";
        root_ = ::mkdtemp(tmpl.data());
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
    }
    const std::string& root() const { return root_; }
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
    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
