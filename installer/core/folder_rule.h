// What a Directory field takes as its answer.
//
// A Directory field names a folder the installation will make and fill as
// root. The answer is stored normalised: separators cleaned as every path
// typed by a person is, then "." and ".." resolved by their text, runs of
// "/" taken as one (a leading "//" names the root as well) and no trailing
// "/". So "/.", "//" and "/tmp/.." are all stored as "/", and a rule written
// against the text ("not '/'") holds for every way of writing the same
// folder.
//
// Two refusals hold for every Directory field, whatever the description
// says: a relative path (the installer's working folder is nobody's choice)
// and a path through a plain file (no folder can be made below a file).
// On top of them the description may give a rule of its own on the field:
// `ValidCondition`, a condition evaluated after the normalised answer is
// stored in the field's variable, and `InvalidText`, the line shown when it
// does not hold. Both front ends ask the same: the console refuses the
// answer with that line and asks again; the wizard marks the field invalid,
// which keeps the page's Disableable buttons disabled, and names the reason
// on the field.
#pragma once

#include <cstddef>
#include <string>

class VariableManager;
struct DialogFieldDescriptor;

// The form a Directory field stores: see above. At most `limit` bytes of
// `text` are looked at.
std::string normalisedFolderAnswer(const char* text, std::size_t limit);

// The first level of the absolute `folder` that is there and is no folder
// (a file standing where a folder is needed); empty when there is none.
// Levels are looked at by their status only, never opened.
std::string fileInTheWay(const std::string& folder);

// Empty when the normalised `folder` may stand as the field's answer, else
// the line that says why not. The field's own rule is evaluated on the
// variables as they are: the caller stores the answer first.
std::string refusedFolderAnswer(const DialogFieldDescriptor& field, VariableManager& variables,
                                const std::string& folder);
