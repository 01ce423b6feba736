// The recovery's count of what it undid: the records of an interrupted
// run's action log, counted by kind, said in one line once they are undone
// ("Undone: 2 files, 5 folders").
//
// An unattended run prints no detail lines, and whoever started it learns
// from this one line what the recovery took away; the wizard's recovery
// window shows the same line in its list. The count goes by the records
// the killed run wrote (each synced before its change), read as the
// recovery reads them, so it names what the undo was asked to take back.
// A folder record counts the folders it made (its levels); records of
// other kinds (the log's head, its variables, the journal mark) are not
// counted.
#pragma once

#include <string>

class UndoneChanges {
public:
    // A record line of the log (its key, a TAB, its fields); lines of other
    // kinds are passed over.
    void count(const std::string& line);
    // The line that says what was undone, the kinds in a fixed order; one
    // that says nothing was, for a run that had changed nothing yet.
    std::string line() const;

private:
    // A "DIR" record is "DIR" TAB levels TAB folder: the folder and the
    // levels above it that the run made, levels in all.
    static int madeFolders(const std::string& line);

    int files_ = 0, folders_ = 0, registry_ = 0, environment_ = 0, ini_ = 0, shortcuts_ = 0, firewall_ = 0;
};
