// The frame every operation shares: start, busy state, the check point after
// the branch, the end steps and the recovery after an error.
#include "kestrow/operations/OperationDriver.h"

#include "kestrow/mainwindow/Lights.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/mainwindow/RequestReader.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/operations/AfterOperations.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/operations/OperationHelpers.h"
#include "kestrow/app/OperationHooks.h"
#include "kestrow/operations/OperationRun.h"
#include "kestrow/app/ProgramState.h"
#include "platform/FileLookup.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace kestrow {

namespace {

const QString Title = QStringLiteral("Kestrow");

void LetEventsRun() { QCoreApplication::processEvents(); }

void Tell(platform::MessageIcon icon, const QString &text)
{
    platform::ShowMessage(icon, Title, text);
}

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

bool Start(OperationRun &run, const OperationStart &start)
{
    ProgramState &app = App();
    ClearStatusNow();

    // (Names keep the case they were typed in: on this system "backup" and
    // "Backup" differ.)
    run.zipName = start.zipName;
    // One named file (a zip file to read, a file to zip) is found whatever the
    // case it was typed in, as the source list shows it.
    const QString &sourceFolder = start.sourceFolder;
    const QString sourceName = app.SourceNamePattern + u'.' + app.SourceExtPattern;
    const bool wildcard = sourceName.contains(u'*') || sourceName.contains(u'?');
    run.sourcePath = wildcard ? sourceFolder + sourceName : platform::PathIgnoringCase(sourceFolder, sourceName);
    // A file taken from the source list is the file it names, whatever its bytes.
    const QByteArray &taken = start.takenSourceName;
    run.sourceNativePath = taken.isEmpty() ? QByteArray() : QFile::encodeName(sourceFolder) + taken;
    run.targetFolder = start.targetFolder;
    if (run.mode == OperationMode::Zip)
        NameTargetZip(run);
    run.targetZipPath = run.targetFolder + run.zipName + run.zipExtension;

    if (app.SourceKind == Source::FileSelector || app.SourceKind == Source::ContentsEntries) {
        ShowStatus(QStringLiteral("Building Selected Files List"));
        const OperationHooks &hand = OperationHandOver();
        app.SelectionCount = hand.BuildSelection ? hand.BuildSelection(app.SourceKind) : -1;
        if (app.SelectionCount < 0) {
            Tell(platform::MessageIcon::Exclamation, QStringLiteral("Cannot write selected files list"));
            return false;
        }
    }
    if (app.SourceKind != Source::Folder && app.SelectionCount == 0) {
        Tell(platform::MessageIcon::Information, QStringLiteral("No files selected"));
        return false;
    }

    app.Busy = true;
    app.CancelRequested = false;
    ShowOperationBusy();
    ShowItemStatus(QStringLiteral("Initialising File List"));
    ShowLights(BusyPicture);
    LetEventsRun();
    return true;
}

// What the windows ask of this run, read once its selection is built.
void ReadRequest(OperationRun &run)
{
    if (run.mode == OperationMode::Zip)
        run.zip = ReadZipRequest(run.mode, run.targetZipPath, QuoteIfNeeded(run.sourcePath), run.sourcePath,
                                 run.sourceNativePath);
    else if (run.mode == OperationMode::Delete)
        run.zip = ReadZipRequest(run.mode, run.sourcePath, QuoteIfNeeded(run.zipName), run.sourcePath, QByteArray());
    else
        run.unzip = ReadUnzipRequest(run.mode, run.sourcePath,
                                     run.zipName.isEmpty() ? QStringLiteral("*.*") : QuoteIfNeeded(run.zipName),
                                     run.targetFolder);
}

void BackToIdle()
{
    App().Busy = false;
    ResetZipEngine();
    ResetUnzipEngine();
    ShowOperationIdle();
    ShowLights(ReadyPicture);
    if (Hooks().UnloadKeyHint)
        Hooks().UnloadKeyHint();
}

void CancelSteps()
{
    BackToIdle();
    // Nothing is under way any more ("Initialising File List" would say so).
    ClearStatusBars();
    ShowStatusNow(QStringLiteral("Operation Cancelled"));
}

void MarkDisplaysStale()
{
    App().DisplaysStale = true;
    RepaintMainWindow();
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
    if (app.PasswordForceNew == 1)
        app.Password.clear();
    UnloadOperationWindows();
    ShowOperationEnded(run.mode == OperationMode::Delete);
    LetEventsRun();

    BackToIdle();
    if (app.AutoRun) {
        // Exit codes run from 0 to 255: a result beyond that still fails.
        app.ExitStatus = run.resultCode == 0 ? 0 : (run.resultCode > 0 && run.resultCode < 256 ? run.resultCode : 1);
        CloseMainWindow();
        return;
    }
    MarkDisplaysStale();
    if (run.resultCode == 0 && !run.tempExtractFolder.isEmpty())
        AfterTempExtract(run.tempExtractFolder, run.unzip.virusScan);
}

void RecoverFromError(OperationRun &run, const EngineError &error)
{
    const QString line = run.executing ? QStringLiteral("Error executing zip engine procedure")
                                       : QStringLiteral("Error setting zip engine parameters");
    Tell(platform::MessageIcon::Exclamation, line + u'\r' + error.description);
    ClearStatusBars();
    BackToIdle();
    MarkDisplaysStale();
}

} // namespace

void InstallOperationHooks()
{
    // A stand-in installed before start-up (tests of the start-up steps) stays.
    if (!Hooks().RunOperation)
        Hooks().RunOperation = RunOperation;
    ConnectOperationInterlocks();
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
    const OperationStart start = ReadOperationStart();
    OperationRun run;
    run.mode = start.mode;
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
        if (!Start(run, start))
            return;
        ReadRequest(run);
        if (run.mode != OperationMode::Zip && run.mode != OperationMode::Delete) {
            UnzipEngineBranch(run);
            if (run.finishedInside)
                return;
        } else {
            run.zipEngine = true;
            run.mail = run.mode == OperationMode::Zip && run.zip.mail;
            ResetZipEngine();
            ShowStatus(QStringLiteral("Updating ") + run.zipName + QStringLiteral(".zip"));
            if (run.mode == OperationMode::Delete)
                DeleteBranch(run);
            else
                ZipBranch(run);
        }

        if (run.cancelled) {
            CancelSteps();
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
