// The Registry action of an installation description: adds and removes
// registry keys and values and records what it created ("REGKEY", "REGVAL")
// so the uninstallation can take it away again: a value at once, the keys
// after everything else, deepest first. A value the action overwrote is
// recorded with its old content (an "OLDSTATE" record before its "REGVAL",
// installer/core/action_log.h), so uninstalling puts it back instead of
// deleting it.
//
// The action reaches the installer through a small context (expansion,
// conditions, the action-log writer, the log), which the installer object
// fills from its variable manager and action log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/error_codes.h"

class InstallerUI;
class PConsole;
class PXML;

struct RegistryActionContext {
    // Expands a text with the installer's variables (non-strict); null:
    // texts are used as written.
    std::function<std::string(const char*)> expand;
    // Evaluates a condition; null: every condition holds.
    std::function<bool(const char*)> condition;
    // Writes action-log records (fields joined by TAB, lines by CR LF,
    // without the last line end) and puts them on the disk; null when no
    // action log is open. A failure (the system's reason) means the
    // change they describe must not be made.
    std::function<platform::ErrorCode(const std::string&)> record;
    // Why no record can be written although the installation keeps an
    // action log (it could not be opened), or empty: the children that
    // would be recorded are then refused with this reason, never carried
    // out unrecorded.
    std::string unrecordable;
    PConsole* log = nullptr;
    int debugLevel = 0;
    // Only looks, before the run changes anything: each AddValue whose
    // record of the value it would replace the log's reader could not take
    // whole (a user's value of a megabyte) goes to failedWrites with why;
    // nothing is written or recorded, and the other children are passed
    // over. The write checks the same again, at its change.
    bool checkOnly = false;
    // Out: the values ("value " and the place, key path and value name
    // joined by '\\') that an AddValue child failed to write, and the keys
    // ("key " and the place and key path) an AddKey child failed to make,
    // each followed by ": " and why.
    std::vector<std::string> failedWrites;
};

// Carries out the children of the `Registry` element at `node`; nothing
// unless that node is one. A failed child is logged and does not stop the
// others.
void processRegistryAction(const PXML& document, int node, RegistryActionContext& context, InstallerUI* ui);
