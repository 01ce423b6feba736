// An installation as the graphical front end reads it,
// and a message box that records instead of showing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <wx/defs.h>

#include "installer/core/colour_theme.h"
#include "installer/core/install_exchange_info.h"
#include "installer/ui/gui/gui_seams.h"

// This header stands in for the two things the front end talks to: the installation it asks for
// state, texts and sizes, and the message box it opens. A test sets the installer's public fields
// and hands its address to the front end, whose calls then read those fields back through the
// overridden getters. The recorder hooks itself in on construction, stores each box as UTF-8 text,
// caption and style, and returns the preset answer.
struct FakeInstaller : InstallExchangeInfo {
    int state = 0;
    std::string abortText;  // empty: none
    // This flag alone decides whether getAbortMessages hands out abortText.
    bool hasAbortText = false;
    int skip = 0;
    std::string title = "Demo Product Setup";
    std::string fullname = "Demo Product 1.0";
    std::string helpUrl;  // empty: none
    int width = 480;
    int height = 320;
    bool uninstallation = false;

    int getInstallerState() override { return state; }
    bool isUninstallation() override { return uninstallation; }
    RefString& getAbortMessages(RefString& text, int, int& skipOut) override {
        // The caller's string may hold an earlier text, so it is released first; without an own
        // text it stays that way.
        text.release();
        if (hasAbortText) text.assign(abortText.c_str());
        skipOut = skip;
        return text;
    }
    static int copy(const std::string& from, char* buffer, int length) {
        // An empty value is reported as -1 and leaves the caller's buffer untouched. Otherwise
        // snprintf cuts the text to length - 1 characters and a terminator, and the result is 0
        // even if it was cut.
        if (from.empty()) return -1;
        snprintf(buffer, size_t(length), "%s", from.c_str());
        return 0;
    }
    int getTitle(char* b, int n) override { return copy(title, b, n); }
    int getFullname(char* b, int n) override { return copy(fullname, b, n); }
    int getInstallHelpURL(char* b, int n) override { return copy(helpUrl, b, n); }
    int getDialogWidth(int) override { return width; }
    int getDialogHeight(int) override { return height; }
    UIConfiguration configuration;
    UIConfiguration* getUIConfiguration() override { return &configuration; }
};

struct RecordedBox {
    std::string text;
    std::string caption;
    long style;
};

// Installs itself as the message box for its lifetime; answers `answer`.
struct RecordingMessageBox {
    std::vector<RecordedBox> boxes;
    int answer = wxOK;
    RecordingMessageBox() {
        // The handler captures this object's address, so the recorder must stay where it was
        // built; a copy would not receive the boxes.
        setGuiMessageBox([this](const wxString& text, const wxString& caption, long style) {
            boxes.push_back({text.utf8_string(), caption.utf8_string(), style});
            return answer;
        });
    }
    // Takes the handler out before the object it points to is gone.
    ~RecordingMessageBox() { setGuiMessageBox(nullptr); }
};
