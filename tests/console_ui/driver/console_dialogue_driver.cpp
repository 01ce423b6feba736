// Runs a description's dialogue on the real console: the console front end
// with the process's own terminal, driving the dialog manager, for the
// check that answers it through a terminal multiplexer. The first argument
// names the input provider ("" for the person at the console). Prints the
// stored answers at the end and ends with the run's result.
#include <cstdio>
#include <cstring>

#include "described_dialogue.h"

int main(int argc, char** argv) {
    using namespace console_test;
    const char* mode = argc > 1 ? argv[1] : "";
    TestInstaller installer;
    ConsoleUI ui(false, 0, 0);
    if (describeDialogue(installer) != 0) return 3;
    ConsoleDialogManager manager(&installer, &ui, &installer.console);
    ui.setInstaller(&installer);
    ui.setDialogManager(&manager);

    ui.showMessage("The sample dialogue starts.", nullptr, MessageInformation, 0);
    if (ui.selectInputProvider(mode) != 0) return 2;
    const int result = ui.startUI();
    ui.finishUI();
    std::printf("NAME=%s ACCEPT=%s KIND=%s INSTALLDIR=%s PASSWORD-LENGTH=%zu\n", installer.value("NAME").c_str(),
                installer.value("ACCEPT").c_str(), installer.value("KIND").c_str(),
                installer.value("INSTALLDIR").c_str(), installer.value("PW").size());
    std::fflush(stdout);
    return result;
}
