// The installer executable with the fault-injection seam armed from the
// environment, for tests that fail one call of a registered uninstallation
// through the executable as it is run: NORDA_FAULT_KINDS (a sum of
// platform::faults::Kind), NORDA_FAULT_CALL (N; 0 counts only) and
// NORDA_FAULT_ERRNO (the system's error the failed call reads as; "no space
// left" when not given); with NORDA_FAULT_ONWARD=1 every later call of
// those kinds fails as well. The
// uninstallation's work is done by a child that a copy of this program runs
// with the same environment, so the seam is armed there: in the process
// given "-child", never in the one that hands over to it; with
// NORDA_FAULT_EVERY_RUN=1 in every run (an installation). When it was
// armed and ends without being killed, the process says on its error
// output how many calls it counted ("fault seam: N calls counted, M opens
// counted, R reads counted": the opens of names, platform::faults::countOpen,
// and the reads and seeks of open files, countRead), so that a
// test can fail each of them in turn. NORDA_PAUSE_AFTER_PROGRAM_START_MS
// holds the installer that long after each program it waits for has
// started, as a loaded machine may (platform/process_spawn.h). Tests only:
// it is the installer's own start-up with the same wiring.
// NORDA_FAULT_EXCHANGE="A:B" with NORDA_FAULT_EXCHANGE_AT=N exchanges the
// folders A and B (as another user who owns the folder above may) just
// before the Nth counted call, the Nth call of NORDA_FAULT_CALL still
// failing (platform::faults::armAction).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>

#include "installer/app/services.h"
#include "installer/core/startup.h"
#include "platform/fault_injection.h"
#include "platform/process_spawn.h"

namespace {

bool armedHere(int argc, char** argv) {
    const char* everyRun = std::getenv("NORDA_FAULT_EVERY_RUN");
    if (everyRun && std::strcmp(everyRun, "1") == 0) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-child") == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const char* kinds = std::getenv("NORDA_FAULT_KINDS");
    const char* call = std::getenv("NORDA_FAULT_CALL");
    const bool armed = kinds && *kinds && armedHere(argc, argv);
    const char* error = std::getenv("NORDA_FAULT_ERRNO");
    const char* onward = std::getenv("NORDA_FAULT_ONWARD");
    if (armed) {
        const unsigned armedKinds = unsigned(std::strtoul(kinds, nullptr, 10));
        const std::int64_t n = call ? std::strtoll(call, nullptr, 10) : 0;
        const platform::ErrorCode code = platform::fromErrno(error && *error ? std::atoi(error) : ENOSPC);
        const char* exchange = std::getenv("NORDA_FAULT_EXCHANGE");
        const char* exchangeAt = std::getenv("NORDA_FAULT_EXCHANGE_AT");
        static std::string folders;
        if (exchange && std::strchr(exchange, ':') && exchangeAt) {
            folders = exchange;
            auto swap = [](void*) {
                const size_t colon = folders.find(':');
                const std::string a = folders.substr(0, colon), b = folders.substr(colon + 1);
                if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
                    std::perror("fault seam: the folders could not be exchanged");
            };
            platform::faults::armAction(armedKinds, std::strtoll(exchangeAt, nullptr, 10), swap, nullptr, n, code);
        } else if (onward && std::strcmp(onward, "1") == 0) {
            platform::faults::armFrom(armedKinds, n, code);
        } else {
            platform::faults::arm(armedKinds, n, code);
        }
    }
    if (const char* pause = std::getenv("NORDA_PAUSE_AFTER_PROGRAM_START_MS"))
        platform::setPauseAfterProgramStart(unsigned(std::strtoul(pause, nullptr, 10)));
    const StartupServices services = installerStartupServices();
    const int result = installerEntry(argc, const_cast<const char**>(argv), services);
    if (armed)
        std::fprintf(stderr, "fault seam: %lld calls counted, %lld opens counted, %lld reads counted\n",
                     static_cast<long long>(platform::faults::counted()),
                     static_cast<long long>(platform::faults::opensCounted()),
                     static_cast<long long>(platform::faults::readsCounted()));
    return result;
}
