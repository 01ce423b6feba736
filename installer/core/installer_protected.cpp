// The installer's side of the protected copies (installer/core/protected_copy.h):
// keeping the final action log there whenever it is written, and choosing
// what an uninstallation or a revert goes by.
#include <cstdio>
#include <string>

#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "platform/file_owner.h"
#include "platform/filesystem.h"

std::string Installer::registrationName() {
    char name[512] = {};
    if (getFullname(name, sizeof name) != 0) return {};
    return name;
}

bool Installer::keepProtectedLog(const std::string& content) {
    const std::string registration = registrationName();
    if (registration.empty()) return false;
    protectedLogText = content;
    const platform::ErrorCode code = protected_copy::keepLog(registration, content);
    if (code == platform::err::Success) return true;
    RefString reason = win32ErrorText(uint32_t(code));
    log("ERROR: Could not keep the protected copy of the action log of \"%s\": %s", registration.c_str(),
        reason.c_str() ? reason.c_str() : "unknown error");
    return false;
}

ErrorChain& Installer::copyLogToUse(ErrorChain& refused, const std::string& registration, const char* installedLog,
                                    const char* copy, InstallerUI* ui, bool* usedProtected,
                                    platform::FileAttributes* attributes) {
    ErrorChain::release(refused);
    if (usedProtected) *usedProtected = false;
    if (!protected_copy::hasLog(registration))
        return copyTrustedLog(refused, installedLog, copy, "action log", ActionLogFormat::kMaxLogBytes, attributes);
    const std::string kept = protected_copy::pathOf(registration, protected_copy::Kind::Log);
    if (copyTrustedLog(refused, kept.c_str(), copy, "action log", ActionLogFormat::kMaxLogBytes, attributes))
        return refused;
    if (usedProtected) *usedProtected = true;
    log("Using the protected copy %s of the action log of \"%s\"", kept.c_str(), registration.c_str());
    std::string content;
    if (readTrustedLog(refused, copy, content, "action log", ActionLogFormat::kMaxLogBytes)) return refused;
    noteInstalledLogDifference(installedLog, content, kept, ui);
    return refused;
}

void Installer::noteInstalledLogDifference(const char* installedLog, const std::string& content,
                                           const std::string& kept, InstallerUI* ui) {
    protectedNoted = true;
    std::string why;
    if (!installedLog || !*installedLog || protected_copy::installedCopyMatches(installedLog, content, &why)) return;
    const std::string text = std::string("WARNING: The action log ") + installedLog +
                             " is not the one the installation wrote (" + why + "); going by its protected copy " +
                             kept;
    log("%s", text.c_str());
    if (ui) ui->addDetail(text.c_str(), true);
}

std::string Installer::protectedOr(protected_copy::Kind kind, const std::string& named) {
    if (protectedRegistration.empty() || named.empty()) return named;
    const std::string kept = protected_copy::pathOf(protectedRegistration, kind);
    if (kept.empty() || !platform::pathExists(kept.c_str())) return named;
    return kept;
}

void Installer::noteRegisteredLogDifference(InstallerUI* ui) {
    if (protectedRegistration.empty() || protectedNoted || !actionLogFile) return;
    // The registered uninstallation's child: its log is a copy of the
    // protected one; the installed copy is the one the registration names.
    char installed[kPathSize] = {};
    std::string content;
    char block[16384];
    const long at = std::ftell(actionLogFile);
    std::fseek(actionLogFile, 0, SEEK_SET);
    for (size_t got; (got = std::fread(block, 1, sizeof block, actionLogFile)) > 0;) content.append(block, got);
    std::clearerr(actionLogFile);
    std::fseek(actionLogFile, at < 0 ? 0 : at, SEEK_SET);
    if (getApplicationActionLog(protectedRegistration.c_str(), installed, kPathSize) && installed[0])
        noteInstalledLogDifference(installed, content,
                                   protected_copy::pathOf(protectedRegistration, protected_copy::Kind::Log), ui);
}

void Installer::markProtectedLogComplete() {
    const std::string registration = registrationName();
    if (!protected_copy::hasLog(registration)) return;
    const std::string kept = protected_copy::pathOf(registration, protected_copy::Kind::Log);
    std::string content;
    ErrorChain refused;
    if (readTrustedLog(refused, kept.c_str(), content, "action log", ActionLogFormat::kMaxLogBytes)) {
        log("%s", refused.newest()->text);
        return;
    }
    // Every line but the in-progress mark, each with its own line end.
    const std::string key = std::string(ActionLogFormat::kJournalKey) + "\t";
    std::string complete;
    for (size_t start = 0; start < content.size();) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        if (content.compare(start, key.size(), key) != 0) complete.append(content, start, end - start);
        start = end;
    }
    if (complete != content) keepProtectedLog(complete);
}
