#pragma once
// Installs what the contents window answers: the main window's Browse in
// Un-Zip mode and the unloading when the target text changes, and the
// operation driver's selection list of source kind 2.
namespace kestrow {

void InstallContentsHooks();

} // namespace kestrow
