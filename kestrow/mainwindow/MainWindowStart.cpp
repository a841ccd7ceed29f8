/*
 * Passes single start-up steps on to the main and Advanced windows, so that the caller needs
 * neither window's header. A window is created when first touched, so a call from here may be what
 * builds it.
 */
#include "kestrow/mainwindow/MainWindowStart.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"

#include <QCheckBox>
#include <QTimer>

namespace kestrow {

void SetMainWindowLoadComplete(bool complete) { MainWindow().LoadComplete = complete; }
void FillSourceSpecChoices() { MainWindow().FillSourceSpecList(); }
void ApplyTargetDrive() { MainWindow().ZipDrive_Change(); }
void ShowTargetFreeSpace() { MainWindow().ShowFreeSpace(); }
void RecordMainWindowNormalSize() { MainWindow().RecordNormalSize(); }
void PressActionButton() { MainWindow().PressDoZip(); }
void EnableMailBox() { MainWindow().MailZip->setEnabled(true); }
bool DragAcceptChosen() { return AdvancedWindow().DragAccept->isChecked(); }
void StartDragTimer() { MainWindow().DragTimer->start(); }
// ReadZipRequest heeds this box just while the main window's Advanced box is checked too.
void TurnSystemFilesOn() { AdvancedWindow().SysFiles->setChecked(true); }

} // namespace kestrow
