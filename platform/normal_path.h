// The normal form of a path's text: the one normaliser every part of the
// installer uses, so that two texts naming one path by the same letters
// ("/a/./x", "/a//x", "\a\x", "/a/x/") are one path to every comparison,
// record and walk.
//
// It works on the text alone, as Windows forms a full path: ".." takes back
// the name before it, whatever that name is. The system resolves ".."
// through a link to the link target's parent instead, so the normal form of
// "link/../x" is not always the folder the system reaches. Where that
// matters (a folder a person names for root to fill) the answer is resolved
// through the system first (platform/resolved_folder.h), which leaves no
// link or ".." in it; the install run then walks paths by descriptors
// (platform/safe_path.h) under the same lexical reading of "..".
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The path with backslashes read as '/', every run of separators made one
// (a leading pair too: this system has no network-path pair), "."
// components dropped and each ".." taking back the component before it.
// An absolute path stays absolute ("/.." and "/a/../.." are "/"); a
// relative one keeps the ".." components that climb above its start
// ("a/../../x" is "../x") and the "." it began with ("./tool" names the
// file in the current folder, "tool" one on the search path), and is "."
// when nothing is left. A trailing separator goes (except the root's). An
// empty path stays empty. The result is never longer than the path.
std::string normalizePath(std::string_view path);

// True when `path` is absolute and normalizePath would give it back as it
// is: a caller that holds many such paths skips making a copy of each.
bool isNormalAbsolutePath(std::string_view path) noexcept;

}  // namespace platform
