// Which folders a wildcard deletion of the uninstall may reach.
//
// The uninstaller runs as root and deletes, below a wildcard entry's `Dest`,
// every name that matches its mask. The destination comes from the saved
// description after variable expansion, so it may hold "." and ".."
// components ("victim/sub/..") or be a folder far above what the
// installation made. It is therefore normalised first and then refused
// when it is the root, a folder above all of the installation's own
// folders (what its folder and file records name), or a well-known system
// or user folder: deleting there would reach what other programs and users
// keep.
#pragma once

#include <string>
#include <vector>

// Null when a wildcard deletion may run in the normalised destination
// `folder`; else the reason it may not. `ownFolders` are the installation's
// folders (normalised, absolute).
const char* refusedWildcardFolder(const std::string& folder, const std::vector<std::string>& ownFolders);
