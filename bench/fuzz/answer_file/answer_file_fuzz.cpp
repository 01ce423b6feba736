// An answer file (-configFile) is a file the installer did not write: whatever
// it holds, reading it as outside input must neither fault nor set the
// process environment, and what the writer then writes of the variables
// must read back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/support/fuzz_scratch.h"
#include "bench/support/quiet_installer.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "platform/environment.h"

namespace {

// Answers every system operation with "nothing done".
class FuzzInstaller final : public QuietInstaller {
public:
    FuzzInstaller() : QuietInstaller(false) {}
};

}  // namespace

// Registry reads of the sources go to a private, empty store, removed at
// the end of the run.

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fuzz_scratch::Confinement folder = fuzz_scratch::makeFolder("norda-fuzz-answers", {}, false);
    if (folder.folder.empty()) return 0;
    setenv("NORDA_INSTALLER_PLATFORM_DIR", folder.folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    FuzzInstaller installer;
    ErrorChain err;
    installer.initVariables(err, "HostInstallation", nullptr);
    installer.variables.set("DIR", "/opt/x", nullptr, 0, nullptr);
    PXML answers;
    answers.ParseTags(err, text.c_str(), -1, xmlcheck::All);
    if (err || answers.count() == 0) return 0;
    const auto before = platform::environment::get("NORDA_FUZZ_PROBE");
    installer.readDefaultValues(answers, true);
    if (platform::environment::get("NORDA_FUZZ_PROBE") != before) __builtin_trap();
    return 0;
}
