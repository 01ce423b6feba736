// The removal note: what an uninstallation has left to do once its
// registration is gone, written to the state directory before the
// registration goes.
//
// The registered command needs its own files (the saved description, the
// program, the log and the backup file) until the registration is gone, so
// they and the folders that hold them are removed last. A run killed after
// the registration went would leave them with nothing that names them; the
// note names them, and any later run of the installer finishes by it. The
// uninstallation fills it and the journal writes, reads and carries it out
// (Installer::writeRemovalNote, readRemovalNote, finishRemoval), so the
// record has a home of its own that both include.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The last part of an uninstallation, noted in the state directory
// before the registration goes: the uninstaller's own files, the
// wildcards over their folder (run again whole), the log whose
// in-progress mark goes when it is left, and the folder levels that
// hold them. The protected copies go after them.
struct RemovalNote {
    struct Wildcard {
        std::string folder, mask;
        bool deleteDirs = false, deleteParentDirs = false;
    };
    std::vector<std::string> files;
    std::vector<Wildcard> wildcards;
    std::string log;
    std::vector<std::pair<int, std::string>> folders;  // levels, folder
    std::string registration;  // whose protected copies go last
};
// What carrying a note out could not remove, by kind.
struct RemovalFailures {
    int files = 0, directories = 0;
};
