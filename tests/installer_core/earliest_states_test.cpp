// The earliest state of an environment variable or INI key over the
// records of several runs: a record's fields are read as its undo reads
// them, split at each TAB, so an empty field never moves the next one into
// its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/core/earliest_states.h"

namespace {

TEST(EarliestStates, TheUndoGetsTheFirstRunsRecordOfTheSameObjectAsItsUndoNamesIt) {
    struct Case {
        const char* label;
        std::vector<std::string> earlier;  // records of the log, first run first
        std::string fields;                // a later record's fields
        std::string undone;                // what the undo is given for it
    } cases[] = {
        {"the first run's value", {"ENV\tREPLACE\tHOME_DIR\t/old"}, "REPLACE\tHOME_DIR\t/new", "REPLACE\tHOME_DIR\t/old"},
        {"a variable created by the first run", {"ENV\tCREATE\tHOME_DIR"}, "REPLACE\tHOME_DIR\t/new",
         "CREATE\tHOME_DIR"},
        // Read at each TAB this names no variable (its undo does nothing):
        // it is not taken for the record of the value that follows it.
        {"an empty name", {"ENV\tREPLACE\tHOME_DIR\t/old"}, "REPLACE\t\tHOME_DIR", "REPLACE\t\tHOME_DIR"},
        {"an empty value", {"ENV\tREPLACE\tHOME_DIR"}, "REPLACE\tHOME_DIR\t/new", "REPLACE\tHOME_DIR"},
        {"an INI key of the unnamed section", {"INI\tREPLACE\t/etc/a.ini\t\tkey\told"},
         "REPLACE\t/etc/a.ini\t\tkey\tnew", "REPLACE\t/etc/a.ini\t\tkey\told"},
        {"an INI key's empty value", {"INI\tREPLACE\t/etc/a.ini\tS\tkey"}, "CREATE\t/etc/a.ini\ts\tkey\tnew",
         "REPLACE\t/etc/a.ini\tS\tkey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EarliestStates states;
        for (const std::string& line : c.earlier) states.note(line);
        const bool ini = c.earlier.front().rfind("INI", 0) == 0;
        EXPECT_EQ(ini ? states.iniUndo(c.fields) : states.environmentUndo(c.fields), c.undone);
    }
}

}  // namespace
