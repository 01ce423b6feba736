// What follows the install run: the post-installation step (its action
// list, the final action log's variables brought up to date, the answer
// file of a console installation) and the complete installation of an
// embedded package (install run, registration, post-installation step,
// closing).
#include "common/error.h"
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

void Wini::writePostInstallConfigFile(InstallerUI*) {
    // The answer file of a console installation comes with the answer-file
    // writer; until then none is written.
}
