// Shared pieces of the action-log, backup, cleanup and uninstallation
// tests: a sandbox folder inside a temporary state directory, file helpers
// and the golden files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../platform/temp_state.h"
#include "common/secret_values.h"

namespace installer_test {

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    ::chmod(path.c_str(), 0644);
}

inline std::string golden(const char* name) { return readBytes(std::string(NORDA_TEST_DATA_DIR) + "/golden/" + name); }

inline bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A temporary state directory (for the registry) with a sandbox folder.
class LogSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox = state.root() + "/sandbox";
        std::filesystem::create_directories(sandbox);
    }
    // The list of secrets is process-wide: what one test's temporary
    // variables made secret would mask another test's log lines.
    void TearDown() override { secret_values::clearForTesting(); }
    std::string at(const std::string& relative) const { return sandbox + "/" + relative; }

    TempState state;
    std::string sandbox;
};

}  // namespace installer_test
