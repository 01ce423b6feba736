// Test support for the Wini suites: a Wini that logs into a recording
// console and reads its description from a string, and a front end that
// counts how often it was kept alive.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "installer/windows/wini.h"
#include "tests/installer_core/recording_installer.h"
#include "tests/installer_core/recording_ui.h"

namespace wini_test {

class TestWini : public Wini {
public:
    TestWini(int debugLevel = 0, int graphical = 0, int ignoreErrors = 0, bool elevated = true)
        : Wini(debugLevel, graphical, ignoreErrors, elevated) {
        setLogging(&console, 0);
    }
    void load(const char* xml) {
        ErrorChain err;
        document.ParseTags(err, xml, -1, 0x7F);
        ASSERT_FALSE(err) << ErrorChain::toString(err).c_str();
    }
    installer_test::RecordingConsole console;
};

// A front end whose processEvents is counted (from the polling thread).
class AliveUI : public RecordingUI {
public:
    void processEvents() override { ++events; }
    std::atomic<int> events{0};
};

inline std::string readText(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return "<missing>";
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

}  // namespace wini_test
