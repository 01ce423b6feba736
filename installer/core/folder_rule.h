// What a Directory field takes as its answer.
//
// A Directory field names a folder the installation will make and fill as
// root, and every rule about it must hold for that folder, not for the
// text typed: "/srv/rootlink" may be a link to "/". So the answer is
// cleaned as every path typed by a person is (blanks trimmed, backslashes
// read as '/'), then resolved as the system resolves it
// (platform/resolved_folder.h: the levels that exist walked by descriptors,
// links on the way replaced by what they lead to under the rule the
// install run follows links by, ".." the real parent; the missing rest
// normalised by its text). The field stores the resolved folder, in both
// front ends and unattended runs alike; the wizard's box shows what is
// typed while it is typed and the stored folder when the page is built. So
// "/.", "//", "/tmp/.." and a link to "/" are all stored as "/", and a rule
// written against the text ("not '/'") holds for every way of naming the
// same folder.
//
// The install run later walks the stored folder by descriptors again and
// follows a link only when it is root's or its target's owner's, in a
// folder nobody else can write (platform/safe_path.h). A link put on the
// stored path after the check by anyone but root therefore leads only
// where its owner could write anyway, never into "/" or a system folder.
//
// Refusals that hold for every Directory field, whatever the description
// says: no answer, a relative path (the installer's working folder is
// nobody's choice), a path longer than the installer carries or than the
// system takes, a name longer than the system takes, anything in the
// way of the folder (a file where a folder is needed, a dangling link, a
// link the run would not follow), and a folder that leaves no room for
// what the run writes below it. The last one because the run carries a
// path of at most kMaxRunPathBytes: a folder just under the folder limit
// would be taken and then every file under it refused as too long, one by
// one, after the copy had begun. So the field knows the folders the run
// writes into below its variable and the longest name in each (the
// package's files and the uninstallation's own, whatever their
// conditions: a later page may still change those), and the answer is
// refused when one of those paths would be too long, with the length a
// folder may have. On top of them the description may give
// a rule of its own on the field: `ValidCondition`, evaluated with the
// references as values (VariableManager::evaluateRule) once the resolved
// answer is stored in the field's variable, and `InvalidText`, the line
// shown when it does not hold. A rule that cannot be evaluated refuses the
// answer with a line naming its fault. Both front ends ask the same: the
// console refuses the answer with that line and asks again (an unattended
// run ends as failed with it); the wizard marks the field invalid, which
// keeps the page's Disableable buttons disabled, and names the reason on
// the field and on the page's line for it (a Text element named as the
// field's ValidationVariable).
#pragma once

#include <cstddef>
#include <string>

#include "installer/core/variable_manager.h"

class VariableManager;
struct DialogFieldDescriptor;

// The longest folder a Directory field takes: what a variable holds, which
// is less than the system's own limit.
inline constexpr std::size_t kMaxFolderBytes = kMaxVariableValueBytes;

// The longest path the install run carries (its path buffers hold 1,560
// bytes with the terminator): of a file it writes, of a folder it makes.
inline constexpr std::size_t kMaxRunPathBytes = 1559;

struct FolderAnswer {
    std::string folder;   // what the field stores: resolved, or cleaned only when refused
    std::string refusal;  // why no Directory field takes it; empty when nothing stands in the way
};

// The answer `typed` as the field stores it, and the refusal that holds
// for every Directory field (see above). Never cut: an answer too long is
// refused.
FolderAnswer resolvedFolderAnswer(const std::string& typed);

// Why the folder the absolute, normalised `folder` names cannot be made
// or entered: a file where a folder is needed ("... is a file, not a
// folder"), a dangling link, a link the install run does not follow.
// Empty when nothing is in the way. For the failure lines of the install
// run as well as the field.
std::string whatIsInTheWay(const std::string& folder);

// Empty when `answer` may stand as the field's answer, else the line that
// says why not: the answer's own refusal, a path below it that would be
// too long (field.pathsUnder), or the field's rule. Those paths and the
// rule are evaluated on the variables as they are: the caller stores
// answer.folder first.
std::string refusedFolderAnswer(const DialogFieldDescriptor& field, VariableManager& variables,
                                const FolderAnswer& answer);
