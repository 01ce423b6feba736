// Whether two folder texts name the same folder, however each is written
// (links, "..", a different spelling of one mount): a probe file made in
// one is looked for through the other. Used so that a folder already listed
// in a search-path variable or an INI section is not added again.
#pragma once

#include <string>

// True when the probe file made in `b` is seen through `a`. False when
// either is not a folder or the probe cannot be made. The probe is made
// exclusively (never through an existing name) and removed again.
bool isSameDirectory(const std::string& a, const std::string& b);

// True when some item of the ';'-separated list names the folder `path`
// (a path in double quotes loses them; quotes inside items are dropped).
bool pathListContains(std::string path, const std::string& list);

// True when some key of the INI section names the folder `folder`.
bool iniSectionHasSameDirectory(const char* file, const char* section, const std::string& folder);
