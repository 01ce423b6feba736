// Test support for the variables: a log console that keeps its lines, and a
// stand-in installation that answers the predefined variables.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "installer/core/predefined_variables.h"

class CapturingConsole : public PConsole {
public:
    CapturingConsole() { flags = 0; }
    void Write(const char* data, unsigned length) override {
        std::lock_guard<std::mutex> hold(mutex_);
        std::string line(data, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines_.push_back(line);
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.clear();
    }
    bool contains(const std::string& text) {
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// What an installer object does for its variable manager, reduced to the
// predefined variables.
class StandInInstallation : public PredefinedVariablesCallback {
public:
    int getPredefinedVariable(const char* name, char* buffer, int length) override {
        return answerPredefinedVariable(sources, name, buffer, length);
    }
    virtual ~StandInInstallation() = default;

    PredefinedVariableSources sources;
};
