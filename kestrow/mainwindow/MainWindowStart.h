#pragma once
// The main window's own steps that the program's start-up runs in its order
// (startup/MainWindowLoad.cpp), one step each, without a control of it.

namespace kestrow {

// Until the load is complete the Resize handling does nothing.
void SetMainWindowLoadComplete(bool complete);
// SourceSpec's drop-down filled with the file-type list.
void FillSourceSpecChoices();
// The target drive's change handling, and the target folder's free space shown.
void ApplyTargetDrive();
void ShowTargetFreeSpace();
// The window's present size kept as its normal size.
void RecordMainWindowNormalSize();
// The action button pressed from code (an auto-run's operation).
void PressActionButton();
// The mail box enabled (the mail route exists).
void EnableMailBox();
// The Advanced window accepts dragged files; the timer that starts the drop loop.
bool DragAcceptChosen();
void StartDragTimer();
// The system-files box checked (hidden sources).
void TurnSystemFilesOn();

} // namespace kestrow
