// The blocking condition of a dialog: an object attached to a dialog record
// that says whether something in the system (a running program, a USB
// device, another installation) still keeps the user on the dialog.
//
// Only the base lives here, because the dialog records share it between
// copies and must be able to delete it; the concrete conditions and the
// code that fills them come with the dialog manager's procedures.
#pragma once

class Installer;
class InstallerUI;

class DlgCondition {
public:
    DlgCondition() noexcept = default;
    DlgCondition(const DlgCondition&) = delete;
    DlgCondition& operator=(const DlgCondition&) = delete;
    virtual ~DlgCondition();

    // 1 when nothing blocks, 0 when the user must be held on the dialog.
    virtual int check(Installer* installer, InstallerUI* ui) = 0;
    // Shows the text as a detail line, flushed at once; nothing unless both
    // are given.
    virtual void report(InstallerUI* ui, const char* text);
};
