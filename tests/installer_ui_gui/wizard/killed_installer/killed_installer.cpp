// The installer executable with the fault-injection seam armed to kill it:
// the first argument is N, the rest are the installer's own arguments. The
// process ends with SIGKILL just before its Nth counted operation (file
// write, rename, store write, deletion, folder creation, process start),
// leaving what a power loss or the OOM killer leaves at that step. Tests
// only: it is the installer's own start-up with the same wiring.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "installer/app/services.h"
#include "installer/core/startup.h"
#include "platform/fault_injection.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const long long killAt = std::strtoll(argv[1], nullptr, 10);
    std::vector<const char*> arguments = {argv[0]};
    for (int i = 2; i < argc; ++i) arguments.push_back(argv[i]);
    platform::faults::skipSyncs(true);
    platform::faults::armKill(platform::faults::AllKinds, killAt);
    const StartupServices services = installerStartupServices();
    const int result = installerEntry(int(arguments.size()), arguments.data(), services);
    // Not killed: how many operations the run counted (a test picks its N
    // from it).
    std::fprintf(stderr, "operations counted: %lld\n", static_cast<long long>(platform::faults::counted()));
    return result;
}
