/*
 * Holds the run's one state record, built on first use, and rejoins its three paths from folder
 * and names.
 */
#include "kestrow/app/ProgramState.h"

namespace kestrow {

void ProgramState::RecomputePaths()
{
    SetFilePath = SetFolder + SetFileName;
    SelListPath = SetFolder + SelListName;
    ExtractListPath = SetFolder + ExtractListName;
}

ProgramState &App()
{
    static ProgramState state;
    return state;
}

} // namespace kestrow
