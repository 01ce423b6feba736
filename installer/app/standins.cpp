#include "installer/app/standins.h"

#include <cstdio>
#include <memory>
#include <string>

#include "common/streams.h"
#include "installer/ui/console/console_ui.h"

namespace {

class InstallerStandin final : public StartupInstaller {
public:
    void setLogging(PConsole* console, int) override { console_ = console; }
    void setConfigFilePath(const char*) override {}
    void setCommandLine(const ParamList*) override {}
    void setGraphical(int) override {}
    ErrorChain& initVariables(ErrorChain& err, const char*, PConsole*) override {
        ErrorChain::release(err);
        return err;
    }
    ErrorChain& init(ErrorChain& err, const char*, int32_t, const InitFlags&) override {
        return newError(err, "installer", -1, "Installing and uninstalling are not part of this build yet.");
    }
    ErrorChain& executeCommandLineOverrides(ErrorChain& err, InstallerUI*) override {
        ErrorChain::release(err);
        return err;
    }
    void readSplashScreen(InstallerUI*) override {}
    bool copyFile(const char* from, const char* to) override {
        ErrorChain err;
        PFileStream source, target;
        if (source.OpenFile(err, from, platform::file::GenericRead, platform::file::ShareRead, 0)) return false;
        if (target.Create(err, to, PFileStream::CreateAlways | PFileStream::NoFollow, 0600)) return false;
        char buffer[65536];
        for (;;) {
            int got = 0, put = 0;
            if (source.Read(err, buffer, sizeof buffer, &got)) return false;
            if (got <= 0) break;
            if (target.Write(err, buffer, got, &put) || put != got) return false;
        }
        return !target.Close(err);
    }
    void closeActionLog() override {}

private:
    PConsole* console_ = nullptr;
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
    services.createInstaller = [](const CommandLineArguments&) { return std::make_shared<InstallerStandin>(); };
    services.createFrontEnd = [](const FrontEndRequest& request, StartupInstaller&) -> StartupFrontEnd* {
        if (request.graphical) return nullptr;
        return new ConsoleUI(request.uninstall, request.ignoreErrors, request.quiet);
    };
    services.createDialogManager = [](StartupInstaller&, StartupFrontEnd&, PFileConsole&) -> StartupDialogManager* {
        return new DialogManagerStandin();
    };
    // No graphical front end is built yet: every run is a console run.
    services.graphicalMissingReason = [] { return "this build has no graphical front end yet"; };
    return services;
}
