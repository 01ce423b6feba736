// The installer executable: hands its arguments to the start-up steps.
#include "installer/app/standins.h"
#include "installer/core/startup.h"

int main(int argc, char** argv) {
    const StartupServices services = standinStartupServices();
    return installerEntry(argc, argv, services);
}
