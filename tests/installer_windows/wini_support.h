// Test support for the Wini suites: a Wini that logs into a recording
// console and reads its description from a string, and a front end that
// counts how often it was kept alive.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "installer/windows/wini.h"
#include "platform/environment.h"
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

// Puts a fake xdg-open alone in PATH; it appends its arguments, one per
// line, to a file in `folder`.
class FakeOpener {
public:
    explicit FakeOpener(const std::string& folder) : record_(folder + "/opened") {
        const std::string bin = folder + "/bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> '" << record_ << "'\n";
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        saved_ = platform::environment::get("PATH");
        // Test set-up: a failure shows in what the test checks next.
        (void)platform::environment::set("PATH", bin.c_str());
    }
    ~FakeOpener() { (void)platform::environment::set("PATH", saved_ ? saved_->c_str() : nullptr); }
    // What the opener was given, once it has written that many lines (it is
    // not waited for).
    std::string opened(int lines) const {
        std::string all;
        for (int i = 0; i < 2000; ++i) {
            all = readText(record_);
            if (std::count(all.begin(), all.end(), '\n') >= lines) return all;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return all;
    }

private:
    std::string record_;
    std::optional<std::string> saved_;
};

}  // namespace wini_test
