// What follows the install run: the post-installation step (its action
// list, the final action log's variables brought up to date, the answer
// file of a console installation) and the complete installation of an
// embedded package (install run, registration, post-installation step,
// closing).
#include <cstring>
#include <memory>
#include <string>

#include "common/failure_reason.h"
#include "common/error.h"
#include "common/file_utils.h"
#include "common/text_utils.h"
#include "installer/core/package_extract.h"
#include "platform/filesystem.h"
#include "platform/normal_path.h"
#include "platform/program_wait.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/wini.h"

int Wini::postInstall(InstallerUI* ui) {
    if (postInstallDone) return 0;
    postInstallDone = 1;
    // Its other failures are its list's own business (shown, not the
    // run's); a registry write that failed is the run's.
    laterRegistryFailures = 0;
    (void)runFiles(ui, "PostInstall");
    // Stopped before the installation was complete (a step before its
    // registration): it stays unfinished, and the run rolls it back.
    if (platform::stopRequestSignal() != 0 && installationInProgress()) return 1;
    // The uninstallation goes by the variables the log keeps: a journal of
    // this run that could not take them stays unfinished, and the next run
    // rolls the installation back.
    std::string variablesFailure;
    try {
        rewriteLogVariables();
    } catch (const GenericError& error) {
        log("%s", error.message());
        char logPath[kPathSize] = {};
        if (getInstallLogFile(logPath, kPathSize) == 0 && logPath[0] && installedLog.holds(logPath))
            variablesFailure = error.message();
    }
    sayJournalMarkLeft(ui);
    if (!variablesFailure.empty()) {
        if (variablesFailure.rfind("ERROR: ", 0) == 0) variablesFailure.erase(0, 7);
        journalUnfinished = variablesFailure;
        const std::string line = withReasonText("FAILED to mark the installation complete", journalUnfinished);
        releaseProductLock();
        if (errorList) errorList->add(line.c_str());
        if (ui) ui->addDetail(line.c_str(), true);
        return 1;
    }
    // A run without a registration step is complete here. One whose
    // journal could not be finished is not: it fails, and the next run
    // rolls it back.
    const bool finished = finishJournal();
    releaseProductLock();
    sayJournalMarkLeft(ui);
    if (!finished) {
        const std::string line = withReasonText("FAILED to mark the installation complete", journalUnfinished);
        if (errorList) errorList->add(line.c_str());
        if (ui) ui->addDetail(line.c_str(), true);
        return 1;
    }
    writePostInstallConfigFile(ui);
    // The installation is complete; the run still fails: what the list was
    // to write is not there.
    return laterRegistryFailures > 0 ? 1 : 0;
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
    const std::string path = std::string(folder) + "config.xml";
    std::string reason;
    // A path too long is refused whole: a cut one would name another file.
    if (path.size() >= size_t(kPathSize)) {
        reason = "its path is " + std::to_string(path.size()) + " bytes long; a path may have at most " +
                 std::to_string(kPathSize - 1);
    }
    if (!reason.empty() || writeConfigFile(path.c_str(), &reason) != 0) {
        const std::string line = withReasonText("The installer could not create configuration file!", reason);
        log("ERROR: %s", line.c_str());
        if (ui) ui->addNotice(line.c_str());
        return;
    }
    if (!ui) return;
    char line[kPathSize + 64];
    formatBounded(line, sizeof line, "Successfully created configuration file:\n\t\"%s\"", path.c_str());
    ui->addDetail(line, false);
    ui->addDetail("You can use the file to install the same product with the same settings on another machine, "
                  "unattended, by running the installer with the following arguments (add -ignoreErrors=1 to go on "
                  "past errors):",
                  false);
    formatBounded(line, sizeof line, " -configFile=\"%s\"", path.c_str());
    ui->addDetail(line, true);
}

void Wini::writeFileFromAlias(RefString& path, const char* alias, const char* folder, bool expandVariables,
                              bool stripExtension, int mode) {
    if (!alias || !*alias || !folder || !*folder)
        throw InstallerError("ERROR: Alias and/or destingation are not specified!");
    int64_t size = 0;
    uint8_t* raw = nullptr;
    FileRecordEntry record;
    ErrorChain err;
    if (decompressManager.decompressFile(err, alias, size, raw, record)) {
        const RefString text = err.toString();
        throw InstallerError("ERROR: Could not decompress alias: %s (%s)", alias, text.c_str());
    }
    const std::unique_ptr<uint8_t[]> content(raw);
    std::string target = platform::normalizePath(folder);
    if (target.empty() || target[0] != '/' || target.find('[') != std::string::npos)
        throw InstallerError("ERROR: Destination directory does NOT exist (%s)!", folder);
    if (!platform::pathExists(target.c_str()))
        throw InstallerError("ERROR: Destination directory does NOT exist (%s)!", folder);

    // The name is the one the alias was packaged under: its last part only,
    // so that a packaged name cannot lead the file out of the folder.
    char name[kPathSize] = {};
    const char* packaged = *record.alias() ? record.alias() : alias;
    for (const char* p = packaged; *p; ++p)
        if (*p == '/' || *p == '\\') packaged = p + 1;
    copyBounded(name, packaged, kPathSize);
    if (stripExtension) InstallerFileUtils::stripExtension(name);
    if (!name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        throw InstallerError("ERROR: Could not create file (%s/%s)!", target.c_str(), name);
    // A path longer than the run carries is refused whole, with its length:
    // a cut one would name another file.
    const size_t length = (target == "/" ? 0 : target.size()) + 1 + std::strlen(name);
    if (length >= size_t(kPathSize))
        throw InstallerError("ERROR: Could not create file (%s/%s)! Its path is %zu bytes long; a path may have at "
                             "most %d.",
                             target.c_str(), name, length, kPathSize - 1);

    const char* data = reinterpret_cast<const char*>(content.get());
    std::string expanded;
    constexpr int64_t kExpandLimit = 1048576;
    if (expandVariables && size < kExpandLimit) {
        const std::string text(data, size_t(size));
        std::unique_ptr<char[]> buffer(new char[kExpandLimit]);
        buffer[0] = 0;
        expandText(text.c_str(), buffer.get(), int(kExpandLimit));
        buffer[kExpandLimit - 1] = 0;
        expanded = buffer.get();
        data = expanded.data();
        size = int64_t(expanded.size());
    }
    const std::string full = (target == "/" ? std::string() : target) + "/" + name;
    writeInstalledFile(err, target.c_str(), name, data, size_t(size), looksExecutable(data, size_t(size)), mode);
    if (err) {
        const RefString text = err.toString();
        log("%s", text.c_str());
        throw InstallerError("ERROR: Could not create file (%s)!", full.c_str());
    }
    path.assign(full.c_str());
}
