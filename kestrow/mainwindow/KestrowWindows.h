#pragma once
// The main and Advanced windows, each created when first touched and given out
// from here for the whole run.
#include <QString>

namespace kestrow {

class frmKestrow;
class frmAdvanced;

frmKestrow &MainWindow();
frmAdvanced &AdvancedWindow();
bool MainWindowLoaded();
bool AdvancedWindowLoaded();

// True when a loaded window (shown or hidden) has exactly this caption.
bool IsWindowOpen(const QString &caption);

// Unloads every window except the main window and the Advanced window, from
// the last loaded to the first: each is closed (its own closing steps run) and
// then deleted. Windows of the program are to be held through QPointer.
void CloseOtherWindows();

// Deletes both windows (tests start each case afresh with this).
void UnloadKestrowWindows();

} // namespace kestrow
