// The rule by which the platform layer's walks follow a link, shared by the
// walk to a name (safe_path.cpp) and the resolution of a folder answer
// (resolved_folder.cpp), so that both follow exactly the same links. For
// the platform layer's own use; callers see SafePath and resolveFolder.
#pragma once

#include <string>
#include <sys/types.h>

#include "platform/error_codes.h"

namespace platform::detail {

// At most this many links are followed in one walk, so loops end.
inline constexpr int kMaxLinks = 32;

// Reads the link `name` in the folder `dirFd` when the rule allows it to be
// followed: it lies in a folder neither its group nor others can write
// (StoppedOnLink otherwise). The owner and the text come from one handle of
// the link, so they belong to one link even when the name is swapped.
// PathNotFound when the name is not there or is no link. The caller still
// checks that the owner is root or the owner of what the link leads to.
ErrorCode readTrustedLink(int dirFd, const char* name, uid_t* owner, std::string* target);

}  // namespace platform::detail
