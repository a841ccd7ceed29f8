/*
 * Reads sets into the program's record and decides which set file is current. A missing file
 * leaves the current names alone; only an unreadable one switches to the default set.
 */
#include "kestrow/app/SetFiles.h"

#include "kestrow/app/ProgramState.h"

namespace kestrow {

bool ReadSetFile(ProgramState &state, const QString &fullPath, const QString &expectedName)
{
    const bool read = state.Options.ReadSetFile(fullPath, expectedName);
    if (!read && state.Options.lastReadFailure() == OptionTable::ReadFailure::Unreadable)
        UseDefaultSet(state);
    return read;
}

void UseDefaultSet(ProgramState &state)
{
    state.SetFileName = state.UserName + QStringLiteral(".INI");
    state.SelListName = QStringLiteral("~SELECT.LST");
    // The paths are derived from the names, so this must follow both assignments.
    state.RecomputePaths();
}

bool DefaultSetIsCurrent(const ProgramState &state)
{
    return state.SetFileName.contains(QLatin1String(".INI"));
}

} // namespace kestrow
