// The places of the front-end interface's operations: every front end
// keeps each operation in its place, and the start-up seam adds its two
// after the interface's last one.
//
// A pointer to a virtual member function holds 1 + the byte offset of its
// entry in the table; the virtual destructor takes the first two entries
// (the destroying and the deleting form), so an operation at place n
// (the destructor being place 0) sits in entry n + 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "installer/core/startup_seams.h"

namespace {

template <class M>
long entryOf(M member) {
    struct Rep {
        std::uintptr_t ptr;
        std::ptrdiff_t adjust;
    } rep;
    static_assert(sizeof(M) == sizeof(Rep));
    std::memcpy(&rep, &member, sizeof rep);
    if ((rep.ptr & 1) == 0) return -1;
    return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

struct Slot {
    std::string name;
    long entry;
    long place;
};
#define SLOT(fn, place) Slot{#fn, entryOf(&StartupFrontEnd::fn), place + 1}

}  // namespace

TEST(InstallerUISlots, EveryOperationKeepsItsPlace) {
    const std::vector<Slot> slots = {
        SLOT(startUI, 1), SLOT(finishUI, 2), SLOT(showDialog, 3), SLOT(showSubDialog, 4),
        SLOT(updateNavigation, 5), SLOT(refreshDialog, 6), SLOT(updateFieldStates, 7),
        SLOT(updateElementVisibility, 8), SLOT(exitUI, 9), SLOT(setExitConfirmationDialog, 10),
        SLOT(returnFromExitConfirmationDialog, 11), SLOT(showElements, 12), SLOT(leaveDialog, 13),
        SLOT(leaveSubDialog, 14), SLOT(storeDialogValues, 15), SLOT(storeSubDialogValues, 16),
        SLOT(clearTaskList, 17), SLOT(destroySubDialog, 18), SLOT(keepElement, 19), SLOT(confirmCancel, 20),
        SLOT(enableButtons, 21), SLOT(isThreaded, 22), SLOT(setDialogManager, 23), SLOT(getDialogManager, 24),
        SLOT(processEvents, 25), SLOT(setProgress, 26), SLOT(setStatus, 27), SLOT(keepAlive, 28),
        SLOT(addDetail, 29), SLOT(clearDetails, 30), SLOT(askQuestion, 31), SLOT(beginProgress, 32),
        SLOT(endProgress, 33), SLOT(isGraphical, 34), SLOT(ignoreErrors, 35), SLOT(setTaskState, 36),
        SLOT(windowAction, 37), SLOT(showHelp, 38), SLOT(getName, 39), SLOT(setExitCode, 40),
        SLOT(showMessage, 41), SLOT(showSplashScreen, 42), SLOT(startupNotice, 43), SLOT(endStartupNotice, 44),
        SLOT(startupNoticeCancelled, 45), SLOT(attended, 46), SLOT(sayCancelLine, 47), SLOT(addNotice, 48),
        SLOT(sayCancelRollback, 49), SLOT(sayRunEnding, 50), SLOT(programWroteToConsole, 51),
        SLOT(showLastPageFailures, 52), SLOT(successEnding, 53), SLOT(selectInputProvider, 54), SLOT(run, 55),
    };
    for (const Slot& s : slots) EXPECT_EQ(s.entry, s.place) << s.name;
}
