// Embedded installations: complete packages inside this installer's
// package, each brought up as a child installer of the same class with its
// own description, variables and file sets. The host's variables learn the
// child's, so that "alias/name" reaches them from the host's texts.
//
// A child reads its package from the host's file at an offset inside the
// host's installations blob; packages are addressed by 32-bit offsets, so a
// child that starts at 2 GiB or more is an error, never a cut offset.
#include "installer/core/installer.h"

#include <cstring>

namespace {

constexpr const char* kInitOrigin = "Installer::initEmbeddedInstallations";
constexpr const char* kChildOrigin = "Installer::commonInitEmbeddedInstaller";

}  // namespace

int Installer::findEmbeddedInstaller(const char* text) const {
    for (int32_t i = 0; i < embeddedInstallers.count; ++i) {
        const Installer* child = embeddedInstallers[i];
        if (!child) continue;
        if (!text) {
            if (child->alias.isNull()) return i;
        } else if (!child->alias.isNull() && std::strcmp(child->alias.c_str(), text) == 0) {
            return i;
        }
    }
    return -1;
}

ErrorChain& Installer::initEmbeddedInstallations(ErrorChain& err) {
    ErrorChain::release(err);
    for (int node = document.FindNode("InstallationBinary", -1); node >= 0;
         node = document.FindNode("InstallationBinary", node)) {
        const char* fileName = document[node].text;
        if (!fileName || !*fileName) {
            return newError(err, kInitOrigin, -1,
                            "A tag \"InstallationBinary\" has unspecified file name of the installation binary");
        }
        const char* childAlias = document.GetAttribute(node, "Alias");
        if (!childAlias || !*childAlias) {
            return newError(err, kInitOrigin, -1, "A tag \"InstallationBinary\" has unspecified alias of installation");
        }
        bool childElevated = isElevated();
        if (const char* condition = document.GetAttribute(node, "WithElevatedPrivileges"); condition && *condition)
            childElevated = evaluateCondition(condition) != 0;
        if (childElevated && !isElevated()) {
            return newError(err, kInitOrigin, -1,
                            "An embedded installation could not be with elevated privileges if the host installer is "
                            "without privileges");
        }
        if (!decompressManager.hasInstallation(childAlias)) {
            return newError(err, kInitOrigin, -1,
                            "Embedded installation with alias \"%s\" does not exist in the provided binary image file",
                            childAlias);
        }
        int64_t size = 0;
        const uint8_t* data = nullptr;
        InstallationEntry entry;
        if (decompressManager.extractInstallationFile(err, childAlias, size, data, &entry)) {
            return wrapError(err, err, kInitOrigin, -1,
                             "Error occurred during extraction of information about embedded installation");
        }
        if (createEmbeddedInstaller(err, entry, childElevated)) {
            return wrapError(err, err, kInitOrigin, -1,
                             "Error occurred during initialization of embedded installation \"%s\"", childAlias);
        }
    }
    return err;
}

ErrorChain& Installer::commonInitEmbeddedInstaller(ErrorChain& err, Installer*& child, const InstallationEntry& entry) {
    ErrorChain::release(err);
    if (!child) return newError(err, kChildOrigin, -1, "No embedded installer given.");
    const char* childAlias = entry.record.alias;
    if (!child->alias.assign(childAlias)) return newError(err, kChildOrigin, -1, "Out of memory storing the alias.");
    if (child->variables.init(err, childAlias, child, logConsole)) return err;
    child->logConsole = logConsole;
    child->graphical = graphical;

    // The child's package lies in this installer's file, behind the
    // installations header, at the entry's payload.
    const int64_t headerOffset = decompressManager.getBinaryHeader().installationsHeaderOffset;
    const int64_t inBlob = int64_t(sizeof(InstallationsHeader)) + entry.payloadPosition;
    if (headerOffset < 0 || entry.payloadPosition < 0 || packageOffset < 0 || headerOffset > INT32_MAX ||
        inBlob > INT32_MAX || packageOffset + headerOffset + inBlob > INT32_MAX) {
        return newError(err, kChildOrigin, -1,
                        "The package of the embedded installation \"%s\" does not start within the first 2 GiB of "
                        "the installer file",
                        childAlias);
    }
    const int32_t childOffset = int32_t(packageOffset + headerOffset + inBlob);
    if (child->init(err, packageFile, childOffset, 0)) return err;
    if (child->decompressManager.init(err, nullptr, 0,
                                      DecompressManager::LoadBlob2 | DecompressManager::LoadInstallations)) {
        return err;
    }

    log("%s: Start initializing installer", childAlias);
    log("%s: Getting product description", childAlias);
    if (child->readProductDesc() != 0)
        return newError(err, kChildOrigin, -1, "Problem with getting product description");
    log("%s: Getting file sets", childAlias);
    if (child->readFileSets() != 0) return newError(err, kChildOrigin, -1, "Problem with getting file infos");
    log("%s: Getting control variables names", childAlias);
    if (child->readControlVariableNames() != 0)
        log("WARNING: %s: There are no control variable names provided in the installation xml!", childAlias);
    child->readExcludedVariables();
    log("%s: Initializing default values", childAlias);
    if (child->loadConfigurationFile() != 0) {
        return newError(err, kChildOrigin, -1,
                        "Problem with parsing XML Default values (This may indicate wrong configuration file format)");
    }
    // A child package may carry embedded installations of its own; they
    // are brought up the same way, so that "alias/alias/name" reaches them.
    if (child->initEmbeddedInstallations(err)) return err;
    log("%s: End initializing embedded installer", childAlias);

    // The table must be able to take the child before the host's variables
    // point at it: a child left with its creator is deleted.
    if (!embeddedInstallers.reserve(1))
        return newError(err, kChildOrigin, -1, "Out of memory keeping the embedded installer.");
    ErrorChain registered;
    if (variables.addEmbeddedVariableManager(registered, &child->variables)) {
        RefString text = registered.toString();
        log("%s", text.empty() ? "<unknown>" : text.c_str());
    }
    embeddedInstallers.append(child);
    child = nullptr;
    return err;
}
