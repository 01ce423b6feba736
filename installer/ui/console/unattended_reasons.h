// What an unattended run says when it ends without doing its work, written
// for the person who started it: nobody saw its pages or its questions, so
// the line names what happened in the pages' own words (the page's heading,
// the question's label) and what to pass on the command line instead
// ("-VARIABLE_ACCEPT=1"), not the description's condition. The lines are
// printed after the run's ending line, where an unattended run gives every
// reason (the licence not accepted, a refused folder alike).
#pragma once

#include <string>

class Installer;
struct DialogDescriptor;

// The line for a run that ended on `page` (a page shown by its condition)
// before it installed (or, with `uninstall`, removed) anything: 'Nothing
// was installed: the run ended on the page "Licence not accepted", because
// "I accept the licence" is not answered yes (ACCEPT is "0"). To answer
// yes, pass -VARIABLE_ACCEPT=1 on the command line.'
std::string endedBeforeWorkLine(Installer& installer, const DialogDescriptor& page, bool uninstall);

// The refusal of a folder answer in a run that cannot ask again: `reason`
// and what to pass instead for the field's variable `variable`.
std::string unattendedFolderRefusal(const std::string& reason, const char* variable);
