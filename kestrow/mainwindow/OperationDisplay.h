#pragma once
// What an operation shows in the main and Advanced windows while it runs and
// when it ends, for the operation driver and its branches, which reach no
// control themselves.
#include <QString>

namespace kestrow {

// DZStat2's text; ShowStatusNow paints it at once.
void ShowStatus(const QString &text);
void ShowStatusNow(const QString &text);
// DZStat2's text when the main window is loaded (steps that also run
// without it: the repair, the work-file recovery).
void ShowStatusIfLoaded(const QString &text);
// DZStat2 at 0 % without a text, painted at once.
void ClearStatusNow();
// DZStat1's text (the item at work); ShowItemStatusNow paints it at once.
void ShowItemStatus(const QString &text);
void ShowItemStatusNow(const QString &text);
// An engine's progress: DZStat2's text (and its percent), or DZStat1's text
// and percent for the item at work, painted at once only when a paint is due.
void ShowStatusWhenDue(const QString &text);
void ShowProgressWhenDue(const QString &text, int percent);
void ShowItemProgressWhenDue(const QString &text, int percent);
// Both status bars at 0 % without a text, painted at once.
void ClearStatusBarsNow();
// The lights' picture (Lights.h: ReadyPicture, BusyPicture, a frame).
void ShowLights(int picture);
// The focus back on SourceSpec.
void FocusSourceSpec();

// The run has started: Exit becomes Cancel, the action button is disabled.
void ShowOperationBusy();
// The run is over: the action button and Exit are back.
void ShowOperationIdle();
// The end steps of a finished run: the password box off, a delete's caption
// back to "Un-&Zip", the target name greyed and the target folder's free
// space read again.
void ShowOperationEnded(bool wasDelete);
// The displays are stale: the main window is painted again.
void RepaintMainWindow();
// An auto-run ends the program with its run.
void CloseMainWindow();

// The contents window's selection is used up: the source specification
// applies again (source kind back to the folder, the target name "*.*").
void ForgetContentsSelection();
// The Advanced window's password box off (no password was given).
void TurnEncryptionOff();
// The main window's spanning box off (the spanning window was cancelled).
void TurnSpanningOff();
// The mail box off, after the mail helper could not be started.
void UncheckMailBox();

// The interlocks of the operation options (Update off Freshen and spanning,
// Extract Newer off Freshen), connected once per main window.
void ConnectOperationInterlocks();

} // namespace kestrow
