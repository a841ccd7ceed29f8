#pragma once
// Ending a run: the Exit button and every other way of closing the main
// window go through one closing step that refuses to close during an
// operation and then ends the program.

namespace kestrow {

// Connects the main window's Exit button and closing to the steps below.
void InstallClosingHooks();

// " E&xit": while an operation runs it asks the operation to stop; otherwise
// the main window is closed.
void ExitClicked();

// The main window is asked to close; false keeps it open.
bool MainWindowClosing();

} // namespace kestrow
