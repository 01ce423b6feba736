// Registry key paths as the action log's records hold them: '/' read as
// '\', runs of separators reduced, split into components and joined again.
// The uninstallation's deletions and the saved state of a previous
// installation read the same records, so they split them the same way.
#pragma once

#include <string>
#include <vector>

namespace registry_key_path {

// The components of a key path.
std::vector<std::string> components(const std::string& path);

// The first `n` components (at most all of them) joined with '\'.
std::string join(const std::vector<std::string>& parts, size_t n);

}  // namespace registry_key_path
