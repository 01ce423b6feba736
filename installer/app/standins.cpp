#include "installer/app/standins.h"

#include <cstdio>
#include <memory>
#include <string>

#include "installer/core/command_line.h"
#include "installer/core/installer.h"
#include "installer/core/startup_installer.h"
#include "installer/windows/wini.h"

namespace {

// The console stand-in: messages on the standard streams, no dialogue.
class ConsoleStandin final : public StartupFrontEnd {
public:
    explicit ConsoleStandin(const FrontEndRequest& request) : ignoreErrors_(request.ignoreErrors) {}

    int startUI() override { return 0; }
    int finishUI() override { return 0; }
    int showDialog(int) override { return 0; }
    int showSubDialog(int, int) override { return 0; }
    void updateNavigation(int, int) override {}
    int refreshDialog(int, int, int, bool) override { return 0; }
    int updateFieldStates(int, int) override { return 0; }
    void updateElementVisibility() override {}
    void showElements(int, int, bool) override {}
    int leaveDialog(int) override { return 0; }
    int leaveSubDialog(int, int) override { return 0; }
    int storeDialogValues(int) override { return 0; }
    int storeSubDialogValues(int, int) override { return 0; }
    void clearTaskList() override {}
    void destroySubDialog() override {}
    void keepElement(const char*) override {}
    bool confirmCancel() override { return true; }
    void enableButtons(bool) override {}
    bool isThreaded() override { return false; }
    void setDialogManager(DialogManager* manager) override { manager_ = manager; }
    DialogManager* getDialogManager() override { return manager_; }
    void processEvents() override {}
    int setProgress(int) override { return 0; }
    int setStatus(const char* text) override {
        if (text && *text) print(stdout, text);
        return 0;
    }
    void keepAlive() override {}
    int addDetail(const char* text, bool) override {
        if (text && *text) print(stdout, text);
        return 0;
    }
    void clearDetails() override {}
    bool askQuestion(const char*, int) override { return false; }
    int isGraphical() override { return 0; }
    int ignoreErrors() override { return ignoreErrors_; }
    int setTaskState(const char*, const char*, int) override { return 0; }
    void windowAction(int) override {}
    const char* getName() override { return "ConsoleStandin"; }
    void setExitCode(int code) override {
        exitCode_ = code;
        exitCodeSet_ = true;
    }
    void showMessage(const char* text, const char* caption, int kind, int flags) override {
        if (!text || !*text) return;
        FILE* out = kind == MessageInformation ? stdout : stderr;
        if (caption && *caption) print(out, caption);
        else if (!(flags & kMessageUntitled)) print(out, defaultMessageCaption(kind));
        print(out, text);
    }
    int selectInputProvider(const char*) override { return 0; }
    int run(StartupRunCallback callback, StartupContext* context, DialogManager*) override {
        int result = callback(context);
        return exitCodeSet_ ? exitCode_ : result;
    }

private:
    // One line per text line, without the CR of CR LF.
    static void print(FILE* out, const char* text) {
        for (const char* p = text; *p; ++p)
            if (*p != '\r') std::fputc(*p, out);
        std::fputc('\n', out);
        std::fflush(out);
    }

    int ignoreErrors_ = 0;
    DialogManager* manager_ = nullptr;
    int exitCode_ = 0;
    bool exitCodeSet_ = false;
};

class DialogManagerStandin final : public StartupDialogManager {
public:
    DialogManager* dialogManager() override { return nullptr; }
    ErrorChain& start(ErrorChain& err) override {
        return newError(err, "installer", -1, "The dialogs are not part of this build yet.");
    }
};

}  // namespace

StartupServices standinStartupServices() {
    StartupServices services;
    // The installer object with the option values of the command line; the
    // program runs only with administrator rights, so it is elevated.
    services.createInstaller = [](const CommandLineArguments& arguments) -> std::shared_ptr<StartupInstaller> {
        return std::make_shared<StartupInstallerBridge>(
            std::make_unique<Wini>(arguments.debugLevel, arguments.gui, arguments.ignoreErrors, true));
    };
    services.createFrontEnd = [](const FrontEndRequest& request, StartupInstaller&) -> StartupFrontEnd* {
        if (request.graphical) return nullptr;
        return new ConsoleStandin(request);
    };
    services.createDialogManager = [](StartupInstaller&, StartupFrontEnd&, PFileConsole&) -> StartupDialogManager* {
        return new DialogManagerStandin();
    };
    // No graphical front end is built yet: every run is a console run.
    services.graphicalMissingReason = [] { return "this build has no graphical front end yet"; };
    return services;
}
