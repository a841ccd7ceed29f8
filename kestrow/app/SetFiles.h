#pragma once
// Which set file is current, and reading one into the program-wide record.
#include <QString>

namespace kestrow {

struct ProgramState;

// Reads a set file into the state's option table; when the file exists but is
// unreadable, the default set becomes current so that a later save does not
// overwrite the unreadable file.
bool ReadSetFile(ProgramState &state, const QString &fullPath, const QString &expectedName);

// Makes the default set current: UserName + ".INI" with "~SELECT.LST".
void UseDefaultSet(ProgramState &state);

// The default set is current when the set file name contains ".INI".
bool DefaultSetIsCurrent(const ProgramState &state);

} // namespace kestrow
