#pragma once
// Loading an option set: the set named by SetFileName becomes the working
// state of the windows and of the program-wide option values.

#include <QString>

namespace kestrow {

// Reads the current set and applies every key; keys that are missing or
// refused leave their controls as they are. Always true.
bool LoadOptionSet();

// At start-up: LoadOptionSet; a named set that has no valid file yet then
// starts from the default set's state (loaded, then the named set made
// current again with an empty table), not from the windows' design.
bool LoadStartingSet();

enum class SetLoading { StartUp, Later };

// LoadOptionSet (LoadStartingSet at start-up), the cursor-key mode of the
// default buttons, the File Selector when the set has a list, and the main
// window shown.
void LoadAndShowSet(SetLoading loading = SetLoading::Later);

} // namespace kestrow
