/*
 * Maps the start-up mode text to an input provider that the front end owns and opens, with
 * interactive questions as the fallback.
 */
#include "installer/ui/frontend/generic_ui.h"

#include <cstring>

GenericUI::~GenericUI() = default;

int GenericUI::selectInputProvider(const char* mode) {
    const char* name = mode ? mode : "";
    InputProvider* provider = nullptr;
    if (std::strcmp(name, "uninstall") == 0) {
        provider = new User(true, consoleIO_);
    } else if (std::strcmp(name, "autoUninstall") == 0) {
        provider = new Automated(nullptr, true, consoleIO_);
    } else if (std::strcmp(name, "autoInstall") == 0) {
        provider = new Automated(nullptr, false, consoleIO_);
    } else if (*name) {
        setInputProvider(new Automated(name, false, consoleIO_));
        if (inputProvider_->open()) return 0;
        // The provider said why; the dialogue goes on interactively.
    }
    // Still null for an empty mode or after a failed answer file; in the latter case
    // setInputProvider below deletes the failed Automated.
    if (!provider) provider = new User(false, consoleIO_);
    setInputProvider(provider);
    return inputProvider_->open() ? 0 : 1;
}
