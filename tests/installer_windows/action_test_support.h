// Test support for the action suites: a Wini with its variables set up
// that reads its description from a string, and a sandbox folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/temp_state.h"
#include "wini_support.h"

namespace action_test {

class ActionWini : public wini_test::TestWini {
public:
    explicit ActionWini(bool elevated = true) : TestWini(0, 0, 0, elevated) {
        ErrorChain err;
        initVariables(err, "HostInstallation", &console);
    }
    bool logged(const std::string& text) const { return console.contains(text); }
    std::string variable(const char* name) {
        RefString value;
        variables.expandToString((std::string("[") + name + "]").c_str(), value, false);
        return value.c_str() ? value.c_str() : "";
    }
};

inline void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace action_test
