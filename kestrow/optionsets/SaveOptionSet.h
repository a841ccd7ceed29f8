#pragma once
// Saving an option set: the windows' state and the program-wide option values
// are put into the option table, which still holds what the load read, and the
// whole table is written back to the current set file.

namespace kestrow {

// Never reports a failure: a step that fails is skipped. Always true.
bool SaveOptionSet();

} // namespace kestrow
