// The frame every operation shares: start, busy state, the check point after
// the branch, the end steps and the recovery after an error.
#include "kestrow/operations/OperationDriver.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/Lights.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/operations/AfterOperations.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/app/OperationHooks.h"
#include "kestrow/operations/OperationRun.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/app/ProgramState.h"
#include "common/CommandPath.h"
#include "platform/FileLookup.h"
#include "platform/MessageService.h"
#include "platform/StatusBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrow {

namespace {

const QString Title = QStringLiteral("Kestrow");
const QString ExitCaption = QStringLiteral("E&xit");
const QString CancelCaption = QStringLiteral("&Cancel");
const QColor LightGrey(0xC0, 0xC0, 0xC0);

void LetEventsRun() { QCoreApplication::processEvents(); }

void ShowPicture(frmKestrow &w, int index) { w.picLights->setPixmap(w.picHold[index]->pixmap()); }

void Tell(platform::MessageIcon icon, const QString &text)
{
    platform::ShowMessage(icon, Title, text);
}

// The zip name: ZipFile's text without surrounding blanks. (Names keep the
// case they were typed in: on this system "backup" and "Backup" differ.)
QString ZipNameOf(const frmKestrow &w) { return w.ZipFile->text().trimmed(); }

// The zip file to write: one of that name in any letter case is the one
// written (never a second file beside it); a new one gets an upper-case first
// letter when its name is two or more characters long ("backup" gives Backup.zip).
void NameTargetZip(OperationRun &run)
{
    const QString existing = platform::FindNameIgnoringCase(run.targetFolder, run.zipName + QStringLiteral(".zip"));
    if (!existing.isEmpty()) {
        run.zipName = existing.chopped(4);
        run.zipExtension = existing.right(4);
    } else if (run.zipName.size() >= 2) {
        run.zipName[0] = run.zipName[0].toUpper();
    }
}

bool Start(OperationRun &run)
{
    ProgramState &app = App();
    frmKestrow &w = run.main;
    w.DZStat2->setPercent(0);
    w.DZStat2->setStatusText(QString());
    w.DZStat2->repaintNow();

    run.zipName = ZipNameOf(w);
    // One named file (a zip file to read, a file to zip) is found whatever the
    // case it was typed in, as the source list shows it.
    const QString sourceFolder = common::WithTrailingSeparator(w.SourceDir->path());
    const QString sourceName = app.SourceNamePattern + u'.' + app.SourceExtPattern;
    const bool wildcard = sourceName.contains(u'*') || sourceName.contains(u'?');
    run.sourcePath = wildcard ? sourceFolder + sourceName : platform::PathIgnoringCase(sourceFolder, sourceName);
    // A file taken from the source list is the file it names, whatever its bytes.
    const QByteArray taken = app.SourceKind == 0 ? w.TakenSourceName() : QByteArray();
    run.sourceNativePath = taken.isEmpty() ? QByteArray() : QFile::encodeName(sourceFolder) + taken;
    run.targetFolder = common::WithTrailingSeparator(w.ZipDir->path());
    if (run.mode == Mode::Zip)
        NameTargetZip(run);
    run.targetZipPath = run.targetFolder + run.zipName + run.zipExtension;

    if (app.SourceKind == 1 || app.SourceKind == 2) {
        w.DZStat2->setStatusText(QStringLiteral("Building Selected Files List"));
        const OperationHooks &hand = OperationHandOver();
        app.SelectionCount = hand.BuildSelection ? hand.BuildSelection(app.SourceKind) : -1;
        if (app.SelectionCount < 0) {
            Tell(platform::MessageIcon::Exclamation, QStringLiteral("Cannot write selected files list"));
            return false;
        }
    }
    if (app.SourceKind > 0 && app.SelectionCount == 0) {
        Tell(platform::MessageIcon::Information, QStringLiteral("No files selected"));
        return false;
    }

    app.Busy = true;
    app.CancelRequested = false;
    w.cmdExit->setText(CancelCaption);
    run.password = run.advanced.Password->text();
    w.SourceSpec->setFocus();
    w.cmdDoZip->setEnabled(false);
    w.DZStat1->setStatusText(QStringLiteral("Initialising File List"));
    ShowPicture(w, BusyPicture);
    LetEventsRun();
    return true;
}

void BackToIdle(OperationRun &run)
{
    frmKestrow &w = run.main;
    w.cmdDoZip->setEnabled(true);
    App().Busy = false;
    ResetZipEngine();
    ResetUnzipEngine();
    w.cmdExit->setEnabled(true);
    w.cmdExit->setText(ExitCaption);
    ShowPicture(w, ReadyPicture);
    if (Hooks().UnloadKeyHint)
        Hooks().UnloadKeyHint();
}

void CancelSteps(OperationRun &run)
{
    BackToIdle(run);
    // Nothing is under way any more ("Initialising File List" would say so).
    ClearStatusBars();
    run.main.DZStat2->setStatusText(QStringLiteral("Operation Cancelled"));
    run.main.DZStat2->repaintNow();
}

void MarkDisplaysStale(frmKestrow &w)
{
    App().DisplaysStale = true;
    w.update();
}

void UnloadOperationWindows()
{
    static const QStringList names = {QStringLiteral("frmExpand"), QStringLiteral("frmKeyHint"),
                                      QStringLiteral("frmNewSet")};
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (names.contains(window->objectName())) {
            window->close();
            window->deleteLater();
        }
    }
    LetEventsRun();
}

void EndSteps(OperationRun &run)
{
    ProgramState &app = App();
    frmKestrow &w = run.main;
    run.advanced.IncPassword->setChecked(false);
    if (app.PasswordForceNew == 1)
        run.advanced.Password->setText(QString());
    UnloadOperationWindows();
    if (run.mode == Mode::Delete)
        w.cmdDoZip->setText(Mode::UnZip);

    QPalette palette = w.ZipFile->palette();
    palette.setColor(QPalette::Text, LightGrey);
    w.ZipFile->setPalette(palette);
    w.ZipDrive_Change();
    LetEventsRun();

    BackToIdle(run);
    if (app.AutoRun) {
        // Exit codes run from 0 to 255: a result beyond that still fails.
        app.ExitStatus = run.resultCode == 0 ? 0 : (run.resultCode > 0 && run.resultCode < 256 ? run.resultCode : 1);
        w.close();
        return;
    }
    MarkDisplaysStale(w);
    if (run.resultCode == 0 && !run.tempExtractFolder.isEmpty())
        AfterTempExtract(w, run.tempExtractFolder);
}

void RecoverFromError(OperationRun &run, const EngineError &error)
{
    const QString line = run.executing ? QStringLiteral("Error executing zip engine procedure")
                                       : QStringLiteral("Error setting zip engine parameters");
    Tell(platform::MessageIcon::Exclamation, line + u'\r' + error.description);
    frmKestrow &w = run.main;
    ClearStatusBars();
    BackToIdle(run);
    MarkDisplaysStale(w);
}

void Interlocks(frmKestrow &w)
{
    if (w.property("operationInterlocks").toBool())
        return;
    w.setProperty("operationInterlocks", true);
    QObject::connect(w.UpdateZip, &QCheckBox::toggled, &w, [&w](bool checked) {
        if (!checked)
            return;
        AdvancedWindow().Freshen->setChecked(false);
        w.SpanDiscs->setChecked(false);
    });
    QObject::connect(w.ExtractNewer, &QCheckBox::toggled, &w, [](bool checked) {
        if (checked)
            AdvancedWindow().Freshen->setChecked(false);
    });
}

} // namespace

void InstallOperationHooks()
{
    // A stand-in installed before start-up (tests of the start-up steps) stays.
    if (!Hooks().RunOperation)
        Hooks().RunOperation = RunOperation;
    Interlocks(MainWindow());
}

void RunOperation()
{
    // The engine's events let window events through; a press that arrives
    // then (the repair box greyed by a click) must not start a second
    // operation on top of the running action.
    if (EngineActionRunning())
        return;
    // An auto-run counts as failed until it has come to its end steps.
    if (App().AutoRun)
        App().ExitStatus = 1;
    OperationRun run{MainWindow(), AdvancedWindow()};
    run.mode = run.main.Mode();
    // However the run ends, a temporary extraction folder made for it that
    // was not extracted into goes again (rmdir: only while it is empty).
    struct TempFolderTidy {
        const OperationRun &run;
        ~TempFolderTidy()
        {
            if (run.unusedTempFolder)
                QDir().rmdir(run.tempExtractFolder);
        }
    } tidy{run};
    try {
        if (!Start(run))
            return;
        if (run.mode != Mode::Zip && run.mode != Mode::Delete) {
            UnzipEngineBranch(run);
            if (run.finishedInside)
                return;
        } else {
            run.zipEngine = true;
            run.mail = run.mode == Mode::Zip && run.main.MailZip->isChecked();
            ResetZipEngine();
            run.main.DZStat2->setStatusText(QStringLiteral("Updating ") + run.zipName + QStringLiteral(".zip"));
            const ProgramState &app = App();
            if (app.DisableTempDrive == 0 && !app.TempFolder.isEmpty()) {
                SetZip(10, true);
                SetZip(11, app.TempFolder);
            }
            // Property 42: 2 every write, 1 those that replace a zip file or move files, 0 none.
            SetZip(42, app.VerifyNewZips == 1 ? 2 : app.VerifyUpdates == 1 ? 1 : 0);
            // Property 43: the plan checked, and its problems asked about, before anything is written.
            SetZip(43, app.CheckBeforeWriting == 1);
            if (run.mode == Mode::Delete)
                DeleteBranch(run);
            else
                ZipBranch(run);
        }

        if (run.cancelled) {
            CancelSteps(run);
            return;
        }
        if (!run.noEngine) {
            run.executing = true;
            if (run.zipEngine)
                RunZipAction(run);
            else
                RunUnzipAction(run);
            run.executing = false;
        }
        EndSteps(run);
    } catch (const EngineError &error) {
        RecoverFromError(run, error);
    }
}

} // namespace kestrow
