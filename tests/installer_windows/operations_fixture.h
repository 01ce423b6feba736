// A temporary state directory and a SystemOperations on it with the texts of
// a product, a log console that keeps its lines, and a front end that keeps
// its detail lines.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/log_console.h"
#include "installer/core/error_list.h"
#include "installer/windows/system_operations.h"
#include "platform/store_database.h"
#include "tests/installer_core/recording_ui.h"
#include "tests/platform/temp_state.h"

// Wires a SystemOperations to an in-memory log, an error list and fixed product texts, so a test
// can read back what an operation reported. The constructor sets the pointers and text getters
// before the test body runs, and a test may replace any of them.
class LinesConsole : public PConsole {
public:
    std::string text;
    // Takes exactly length bytes and adds no line break, so successive writes run together in
    // text.
    void Write(const char* data, unsigned length) override { text.append(data, length); }
};

// Null text gives a getter that returns -1 and leaves the buffer untouched. Otherwise the text is
// cut to fit and 0 is still returned: "6.2.1" with size 4 yields "6.2".
inline SystemOperations::TextGetter fixedText(const char* text) {
    if (!text) return [](char*, int) { return -1; };
    std::string copy = text;
    return [copy](char* buffer, int size) {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", copy.c_str());
        return 0;
    };
}

class OperationsTest : public ::testing::Test {
protected:
    OperationsTest() {
        ops.errors = &errors;
        ops.log = &console;
        ops.fullname = fixedText("Tindra 6 for Studio");
        ops.version = fixedText("6.2.1");
        ops.website = fixedText("https://example.invalid/tindra");
        ops.installLogFile = fixedText("/opt/tindra/install.log");
        ops.uninstallCmd = fixedText("/opt/tindra/uninstall");
    }
    // Runs before the members are destroyed, so the stores close while state still exists.
    ~OperationsTest() override { platform::store::closeAllStores(); }

    std::string tempFolder(const char* name) {
        std::string path = state.root() + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }

    // Declared before ops, which points to errors and console, so ops is destroyed first.
    TempState state;
    ErrorList errors;
    LinesConsole console;
    RecordingUI ui;
    SystemOperations ops;
};
