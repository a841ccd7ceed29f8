#pragma once
// The option boxes of the main and Advanced windows that loading a set, the
// spanning window, the exit backup and the list-file window turn on or off,
// and the action button's mode as the contents window sets it, one step each,
// for the folders above that reach no control.
#include <QString>

namespace kestrow {

// Whether the action button says "&Zip".
bool ZipModeShown();
// The action button's caption: "D&elete" for a delete of the chosen entries;
// back to "Un-&Zip" when it is not "&Zip".
void ShowDeleteMode();
void ShowUnzipUnlessZipMode();
// The List button pressed (the File Selector's list is shown in List mode).
void PressListButton();
// The target name set again as it is, so that its change handling runs.
void ReapplyTargetName();
// The target name box hidden, and emptied through a change (the contents
// window was cancelled).
void DropTargetName();

// Advanced options active (the main window's box); whether the Advanced
// window's "start with Advanced options" box is checked.
void SetAdvancedOptionsActive(bool active);
bool AdvancedOptionsAtStart();

// The exit backup's options: Update and full paths pressed again (their
// change handling runs), spanning on.
void PressBackupOptions();
void TurnSpanningOn();
// What spanning excludes off: Update, Freshen, Individual zips.
void TurnOffWhatSpanningExcludes();
// Whether the spanning box is checked; its toggles go to `handler` (connected once).
bool SpanningChosen();
void ConnectSpanningBox(void (*handler)(bool));

void TurnVirusScanOff();
void TurnMoveFilesOff();
void TurnListToFileOff();
// The password box enabled or disabled.
void EnablePasswordBox(bool enabled);

// The list file's name and folder in the Advanced window; ResetListPath puts
// the default folder there.
QString ListFileText();
QString ListPathText();
void SetListFile(const QString &name, const QString &folder);
void ResetListPath();

// The cursor-key mode in both windows (their default buttons, the folder
// lists' opening rule); ...InLoadedWindows touches only windows already loaded.
void ApplyCursorKeyModes();
void ApplyCursorKeyModesInLoadedWindows();

} // namespace kestrow
