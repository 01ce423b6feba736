// GenericUI: the part of a front end that the graphical wizard and the
// console dialogue share.
//
// It holds the exit code a flow may force on the whole run, the console
// dialogue's input provider (chosen by name by the start-up flows), the
// uninstall and ignore-errors flags, and the dialog manager and installer
// the front end works for (neither owned). The operations it adds after the
// front-end interface (choosing the input provider, running the front end)
// keep the places start-up knows them by.
#pragma once

#include <memory>

#include "installer/core/installer.h"
#include "installer/core/startup_seams.h"
#include "installer/ui/frontend/input_provider.h"

class ConsoleIO;

class GenericUI : public StartupFrontEnd {
public:
    GenericUI(bool uninstall, int ignoreErrors) noexcept : uninstall_(uninstall ? 1 : 0), ignoreErrors_(ignoreErrors) {}
    ~GenericUI() override;

    void setDialogManager(DialogManager* manager) override { dialogManager_ = manager; }
    DialogManager* getDialogManager() override { return dialogManager_; }
    int ignoreErrors() override { return ignoreErrors_; }
    const char* getName() override { return "GenericUI"; }
    void setExitCode(int code) override {
        exitCode_ = code;
        exitCodeSet_ = true;
    }

    // "uninstall": interactive, for an uninstallation; "autoUninstall" and
    // "autoInstall": automatic without an answer file; another non-empty
    // text: an answer file for the automatic provider (interactive answers
    // when it cannot be opened); empty: interactive. 0 when the provider
    // that ends up installed opened.
    int selectInputProvider(const char* mode) override;

    // The installer the front end reads its dialogs from (not owned).
    void setInstaller(Installer* installer) { installer_ = installer; }
    Installer* getInstaller() const { return installer_; }
    InputProvider* getInputProvider() const { return inputProvider_.get(); }
    // Replaces the held provider (the old one is deleted).
    void setInputProvider(InputProvider* provider) { inputProvider_.reset(provider); }
    // The console the providers use (null: the process's own); for tests.
    void setConsoleIO(ConsoleIO* io) { consoleIO_ = io; }

    bool exitCodeSet() const { return exitCodeSet_; }
    int forcedExitCode() const { return exitCode_; }
    bool isUninstall() const { return uninstall_ != 0; }

protected:
    ConsoleIO* consoleIO_ = nullptr;

private:
    int32_t exitCode_ = 0;
    bool exitCodeSet_ = false;
    std::unique_ptr<InputProvider> inputProvider_;
    int32_t uninstall_;
    int32_t ignoreErrors_;
    DialogManager* dialogManager_ = nullptr;
    Installer* installer_ = nullptr;
};
