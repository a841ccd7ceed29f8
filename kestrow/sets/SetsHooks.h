#pragma once
// Installs the main window's " S&ets" hook: the Sets window.

namespace kestrow {

void InstallSetsHooks();

} // namespace kestrow
