/*
 * Turns requests from other windows into changes of the check boxes, texts and buttons of the main
 * and Advanced windows. Most setters work through Qt's change signals, so the handlers of those
 * windows carry out the consequences. Because such a signal is sent only when a value really
 * changes, some functions first set a different value to force it.
 */
#include "kestrow/mainwindow/WindowSettings.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrow {

bool ZipModeShown() { return MainWindow().Mode() == Mode::Zip; }

void ShowDeleteMode() { MainWindow().cmdDoZip->setText(Mode::Delete); }

// Any other caption, such as "D&elete", gives way to "Un-&Zip"; a window in Zip mode keeps its
// mode.
void ShowUnzipUnlessZipMode()
{
    frmKestrow &main = MainWindow();
    if (main.cmdDoZip->text() != Mode::Zip)
        main.cmdDoZip->setText(Mode::UnZip);
}

void PressListButton() { MainWindow().cmdList->click(); }

void ReapplyTargetName()
{
    // The text is saved first, since clearing the box is what makes setting it again a change.
    QLineEdit *name = MainWindow().ZipFile;
    const QString former = name->text();
    name->setText(QString());
    name->setText(former);
}

void DropTargetName()
{
    // The current width goes back in as twips, so hiding does not alter it. The "x" makes the
    // final empty text a change even if the box was empty.
    frmKestrow &main = MainWindow();
    main.ShowZipName(false, platform::PixelsToTwipsX(main.ZipFile->width(), &main));
    main.ZipFile->setText(QStringLiteral("x"));
    main.ZipFile->setText(QString());
}

void SetAdvancedOptionsActive(bool active) { MainWindow().Advanced->setChecked(active); }
bool AdvancedOptionsAtStart() { return AdvancedWindow().StartAdvanced->isChecked(); }

void PressBackupOptions()
{
    // A box that is already on sends nothing when checked again; going off and on guarantees one
    // toggled(true) from each, Update before full paths.
    frmKestrow &main = MainWindow();
    main.UpdateZip->setChecked(false);
    main.UpdateZip->setChecked(true);
    main.FullPath->setChecked(false);
    main.FullPath->setChecked(true);
}

void TurnSpanningOn() { MainWindow().SpanDiscs->setChecked(true); }

// FreshenChanged and IndivZipChanged return at once on an uncheck, so this sets off no further
// exclusions there.
void TurnOffWhatSpanningExcludes()
{
    MainWindow().UpdateZip->setChecked(false);
    frmAdvanced &advanced = AdvancedWindow();
    advanced.Freshen->setChecked(false);
    advanced.IndivZip->setChecked(false);
}

bool SpanningChosen() { return MainWindow().SpanDiscs->isChecked(); }

void ConnectSpanningBox(void (*handler)(bool))
{
    // The mark is kept on the window itself, so a newly created main window is connected afresh,
    // while later calls on the same window are ignored, even with another handler.
    frmKestrow &main = MainWindow();
    if (main.property("spanningHooks").toBool())
        return;
    main.setProperty("spanningHooks", true);
    QObject::connect(main.SpanDiscs, &QCheckBox::toggled, &main, handler);
}

void TurnVirusScanOff() { MainWindow().VirusScan->setChecked(false); }
void TurnMoveFilesOff() { AdvancedWindow().MoveFiles->setChecked(false); }
void TurnListToFileOff() { AdvancedWindow().ListToFile->setChecked(false); }
void EnablePasswordBox(bool enabled) { AdvancedWindow().IncPassword->setEnabled(enabled); }

QString ListFileText() { return AdvancedWindow().ListFile->text(); }
QString ListPathText() { return AdvancedWindow().ListPath->text(); }

void SetListFile(const QString &name, const QString &folder)
{
    frmAdvanced &advanced = AdvancedWindow();
    advanced.ListFile->setText(name);
    advanced.ListPath->setText(folder);
}

void ResetListPath() { AdvancedWindow().ListPath->setText(DefaultListPath()); }

void ApplyCursorKeyModes()
{
    frmKestrow &main = MainWindow();
    frmAdvanced &advanced = AdvancedWindow();
    main.ApplyCursorKeyMode();
    advanced.cmdExitAdv->setDefault(App().UseCursorKeys != 1);
}

void ApplyCursorKeyModesInLoadedWindows()
{
    // Each window is tested separately, as either may be loaded without the other.
    if (MainWindowLoaded())
        MainWindow().ApplyCursorKeyMode();
    if (AdvancedWindowLoaded())
        AdvancedWindow().cmdExitAdv->setDefault(App().UseCursorKeys != 1);
}

} // namespace kestrow
