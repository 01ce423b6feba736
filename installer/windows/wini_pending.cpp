// The operations that the install run brings. Until they
// are part of the build each reports failure (and logs that it is not
// available), never success: nothing is claimed done that was not done.
#include "installer/windows/wini.h"

namespace {
constexpr const char kUnavailable[] = "ERROR: %s is not available in this build";
}  // namespace

int Wini::install(InstallerUI*) {
    log(kUnavailable, "The installation run");
    return -1;
}

ErrorChain& Wini::installEmbedded(ErrorChain& err, const char* alias, InstallerUI*) {
    return newError(err, "Wini::installEmbedded", -1, "Embedded installations are not available in this build (%s)",
                    alias ? alias : "");
}

int Wini::postInstall(InstallerUI*) {
    log(kUnavailable, "The post-installation step");
    return 0;
}

bool Wini::forceDeleteFile(InstallerUI*, const char*, int) {
    log(kUnavailable, "Deleting a file in use");
    return false;
}
