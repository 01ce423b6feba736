// A temporary state directory (and HOME, TMPDIR, XDG folders) for one test,
// so the platform stores of the test never touch the machine's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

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
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::string& root() const { return root_; }
    std::string state() const { return root_ + "/state"; }

private:
    static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
    std::string root_;
};
