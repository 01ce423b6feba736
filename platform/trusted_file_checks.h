// The trusted reader's own checks and texts, shared by its files
// (trusted_file.cpp opens and vets, trusted_file_read.cpp reads whole files
// and views): not for callers outside the platform layer.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/error_codes.h"

namespace platform::detail {

// Sets *reason (when given) to `text`.
void say(std::string* reason, const std::string& text);
// "4 MiB" for whole mebibytes, else "N bytes".
std::string sizeText(std::uint64_t bytes);
// A plain file, owned by root or the caller and writable by nobody else,
// with one name (unless `oneName` is false), and at most maxBytes long.
ErrorCode checkStat(const struct stat& st, std::uint64_t maxBytes, std::string* reason, bool oneName = true);

}  // namespace platform::detail
