// The part of a front end that both front ends share: the forced exit
// code, the uninstall and ignore-errors flags, and the dialog manager.
//
// The graphical front end builds on this until the shared front-end base of
// the console front end is part of the build; then it derives from that
// instead and this file goes.
#pragma once

#include "installer/core/startup_seams.h"

class GuiFrontEndBase : public StartupFrontEnd {
public:
    GuiFrontEndBase(int uninstall, int ignoreErrors) : uninstall_(uninstall), ignoreErrors_(ignoreErrors) {}

    void setDialogManager(DialogManager* manager) override { dialogManager_ = manager; }
    DialogManager* getDialogManager() override { return dialogManager_; }
    int ignoreErrors() override { return ignoreErrors_; }
    void setExitCode(int code) override {
        exitCode_ = code;
        exitCodeSet_ = true;
    }
    const char* getName() override { return "GenericUI"; }
    // Graphical runs take no answers from an input provider.
    int selectInputProvider(const char*) override { return 0; }

    bool exitCodeSet() const { return exitCodeSet_; }
    int exitCode() const { return exitCode_; }
    int uninstall() const { return uninstall_; }

protected:
    int exitCode_ = 0;
    bool exitCodeSet_ = false;
    int uninstall_ = 0;
    int ignoreErrors_ = 0;
    DialogManager* dialogManager_ = nullptr;
};
