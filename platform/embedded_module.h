// A shared module that the program carries inside itself, loaded only when
// a run needs it.
//
// The graphical front end pulls in the toolkit and its ~90 system
// libraries; binding them costs every start (a console run and the
// uninstaller's copy of the program too) a large share of its processor
// time. So the front end is built as a module whose image sits in the
// program's own read-only data, and a graphical run loads it from there.
// The program stays one file: nothing ships beside it.
//
// The image is written into an anonymous memory file of this process
// (never a path in a folder), sealed against any change, and loaded from
// that descriptor: root runs only bytes of its own executable, which no
// other user can touch, and the libraries the module needs are found as
// the program's own are. A module is never unloaded.
#pragma once

#include <cstddef>
#include <string>

#include "platform/error_codes.h"

namespace platform {

// Loads the module whose image is `size` bytes at `image`; `name` names it
// in the system's listings and in messages. On success *handle is the
// module; on failure *why says what went wrong (the loader's own text where
// it has one).
ErrorCode loadEmbeddedModule(const void* image, std::size_t size, const char* name, void** handle, std::string* why);

// The address of the exported symbol `name` in a loaded module; null when
// it has none.
void* embeddedModuleSymbol(void* handle, const char* name);

}  // namespace platform
