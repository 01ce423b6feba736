// A temporary state directory (and HOME, TMPDIR, XDG folders) for one test,
// so the platform stores of the test never touch the machine's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TempState {
public:
    TempState() {
        char tmpl[] = "/tmp/norda-test-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        set("NORDA_INSTALLER_PLATFORM_DIR", root_ + "/state");
        set("HOME", root_ + "/home");
        set("TMPDIR", root_ + "/tmp");
        set("XDG_STATE_HOME", root_ + "/home/.local/state");
        set("XDG_CONFIG_HOME", root_ + "/home/.config");
        set("XDG_DATA_HOME", root_ + "/home/.local/share");
        std::filesystem::create_directories(root_ + "/home");
        std::filesystem::create_directories(root_ + "/tmp");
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
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
