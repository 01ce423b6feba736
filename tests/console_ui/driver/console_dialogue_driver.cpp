// Runs the sample dialogue on the real console: the console front end with
// the process's own terminal, for the check that answers it through a
// terminal multiplexer. The first argument names the input provider ("" for
// the person at the console). Prints the stored answers at the end.
#include <cstdio>
#include <cstring>

#include "sample_dialogue.h"

int main(int argc, char** argv) {
    using namespace console_test;
    const char* mode = argc > 1 ? argv[1] : "";
    TestInstaller installer;
    ConsoleUI ui(false, 0, 0);
    WalkingSequence sequence(installer, ui);
    ui.setInstaller(&installer);
    ui.setDialogSequence(&sequence);
    describeProduct(installer);
    sequence.onInstall = [&] { installStep(ui); };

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
