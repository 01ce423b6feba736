// What follows the install run: the post-installation step (its action
// list, the final action log's variables brought up to date, the answer
// file of a console installation) and the complete installation of an
// embedded package (install run, registration, post-installation step,
// closing).
#include <string>

#include "common/error.h"
#include "common/text_utils.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/wini.h"

int Wini::postInstall(InstallerUI* ui) {
    if (postInstallDone) return 0;
    postInstallDone = 1;
    runFiles(ui, "PostInstall");
    try {
        rewriteLogVariables();
    } catch (const GenericError& error) {
        log("%s", error.message());
    }
    writePostInstallConfigFile(ui);
    return 0;
}

ErrorChain& Wini::installEmbedded(ErrorChain& err, const char* alias, InstallerUI* ui) {
    constexpr const char* kOrigin = "Installer::installEmbedded";
    ErrorChain::release(err);
    const char* shown = alias ? alias : "";
    const int index = findEmbeddedInstaller(alias);
    if (index < 0) return newError(err, kOrigin, -1, "Could not find embedded installer with alias \"%s\"", shown);
    Installer* child = embeddedInstallers[index];
    if (child->install(ui) != 0) return newError(err, kOrigin, -1, "Problem with installing \"%s\"", shown);
    ErrorChain registration;
    if (child->registerApplication(registration)) {
        return wrapError(err, registration, kOrigin, -1, "Could not register application \"%s\"", shown);
    }
    child->postInstall(ui);
    if (child->closeActionLog() != 0) {
        return newError(err, kOrigin, -1, "Problem with finishing installation \"%s\"", shown);
    }
    return err;
}

void Wini::writePostInstallConfigFile(InstallerUI* ui) {
    if (graphical) return;
    char configFile[kPathSize] = {};
    if (getConfigFilePath(configFile, kPathSize) && configFile[0]) return;
    const RefString setting = getGlobalSetting("CreateConfigFile");
    // A condition that cannot be evaluated counts as "no".
    if (!setting.empty() && evaluateCondition(setting.c_str()) != 1) return;
    char folder[kPathSize] = {};
    getInstallerDirectory(folder, kPathSize);
    std::string path = std::string(folder) + "config.xml";
    if (path.size() > size_t(kPathSize - 1)) path.resize(kPathSize - 1);
    if (writeConfigFile(path.c_str()) != 0) {
        if (ui) ui->addDetail("The installer could not create configuration file!", true);
        return;
    }
    if (!ui) return;
    char line[kPathSize + 64];
    formatBounded(line, sizeof line, "Successfully created configuration file:\n\t\"%s\"", path.c_str());
    ui->addDetail(line, false);
    ui->addDetail("You can use the file to automatically install the same product on different machine with the same "
                  "settings, by running the installer with the following arguments:",
                  false);
    formatBounded(line, sizeof line, " -configFile=\"%s\" {-ignoreErrors=1}", path.c_str());
    ui->addDetail(line, true);
}
