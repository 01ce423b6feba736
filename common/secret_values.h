// Values that must not be written down: the texts a run was given as
// secrets (what a password field holds, the values of temporary variables)
// and the values of VARIABLE_ options on the command line, which may be
// either.
//
// The list is process-wide: a value is a secret in every log of the run,
// whichever installer (parent, embedded child) or thread writes the line.
// The debug log replaces every occurrence of every value listed with
// "********" (PConsole::maskSecrets), whatever expanded text carries it (a
// program's start line, an error naming a value). The action log keeps
// the shape of its records and writes "********" for a value field that
// holds a secret; the values of VARIABLE_ options that are not secrets stay
// there, because the uninstallation needs them (the installation folder).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace secret_values {

inline constexpr const char* kMask = "********";

// A secret: hidden from the debug log and from the action log's value
// fields. The empty text is ignored.
void addSecret(std::string_view value);

// A value given on the command line: hidden from the debug log only. A
// value shorter than kShortestMaskedValue is not listed: it is no secret
// of its own ("1", "yes"), and masking every "1" would leave nothing of the
// log to read; a VARIABLE_ option that sets a password field or a
// temporary variable is a secret through addSecret at any length.
inline constexpr size_t kShortestMaskedValue = 4;
void addCommandLineValue(std::string_view value);

// The text with every occurrence of every listed value (secrets and
// command-line values, longest first) replaced by kMask.
std::string mask(std::string_view text);

// True when the text holds a secret (command-line values not counted).
bool holdsSecret(std::string_view text);

// The text itself, or kMask when it holds a secret.
std::string forActionLog(std::string_view text);

// Tests: forget every listed value.
void clearForTesting();

}  // namespace secret_values
