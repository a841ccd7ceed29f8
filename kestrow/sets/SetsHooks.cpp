/*
 * Stores ShowSetsWindow in the shared hook table, where ShowSets is looked up.
 */
#include "kestrow/sets/SetsHooks.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/sets/frmSets.h"

namespace kestrow {

void InstallSetsHooks() { Hooks().ShowSets = ShowSetsWindow; }

} // namespace kestrow
