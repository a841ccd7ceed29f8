// The branches that read one zip file: extract, test, list and view (unzip
// engine) and delete (zip engine's delete action).
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/Lights.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/operations/AfterOperations.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/operations/OperationHelpers.h"
#include "kestrow/app/OperationHooks.h"
#include "kestrow/operations/OperationRun.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/app/ProgramState.h"
#include "common/CommandPath.h"
#include "platform/MessageService.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"
#include "platform/StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrow {

using zipengine::UnzipEngine;
using zipengine::ZipEngine;

namespace {

const QString Title = QStringLiteral("Kestrow");

QString SourceFileName()
{
    return App().SourceNamePattern + u'.' + App().SourceExtPattern;
}

void Extract(OperationRun &run)
{
    ProgramState &app = App();
    frmKestrow &w = run.main;
    frmAdvanced &adv = run.advanced;
    w.DZStat2->setStatusText(QStringLiteral("Expanding ") + SourceFileName());
    run.action = UnzipEngine::Extract;
    if (w.CreateTF->isChecked()) {
        run.tempExtractFolder = PrepareTempExtractFolder(w, &run.unusedTempFolder);
        if (run.tempExtractFolder.isEmpty())
            run.cancelled = true;
        else
            SetUnzip(UnzipEngine::Destination, run.tempExtractFolder);
    } else {
        SetUnzip(UnzipEngine::Destination, run.targetFolder);
    }
    if (app.SourceKind == 2) {
        SetUnzip(UnzipEngine::Entries, app.SelectionString);
        UnzipControl().SetChosenEntries(app.ChosenEntryNames);
        run.zipName.clear();
        w.ApplySourceSpec();
    }
    if (w.RestoreDir->isChecked()) {
        SetUnzip(UnzipEngine::DropFolders, false);
        SetUnzip(UnzipEngine::DropFoldersToo, false);
    }
    if (w.ExtractNewer->isChecked())
        SetUnzip(UnzipEngine::NewerOnly, true);
    if (w.Advanced->isChecked()) {
        if (adv.Freshen->isChecked())
            SetUnzip(UnzipEngine::Freshen, true);
        if (adv.AutoOverwrite->isChecked()) {
            SetUnzip(UnzipEngine::Overwrite, true);
            SetUnzip(UnzipEngine::Quiet, true);
        }
        if (adv.IncPassword->isChecked()) {
            SetUnzip(UnzipEngine::Decrypt, true);
            SetUnzip(UnzipEngine::Password, run.password);
        }
    }
}

void Test(OperationRun &run)
{
    frmKestrow &w = run.main;
    run.action = UnzipEngine::Extract;
    SetUnzip(UnzipEngine::TestOnly, true);
    w.DZStat2->setStatusText(QStringLiteral("Testing ") + SourceFileName());
    SetUnzip(UnzipEngine::Destination, QString(QDir::separator()));
    if (w.Advanced->isChecked() && run.advanced.IncPassword->isChecked()) {
        SetUnzip(UnzipEngine::Decrypt, true);
        SetUnzip(UnzipEngine::Password, run.password);
    }
    w.DZStat2->setStatusText(QStringLiteral("Testing Zip File Integrity"));
}

void ListToFile(OperationRun &run, int count)
{
    const QString listFile = common::WithTrailingSeparator(run.advanced.ListPath->text()) + run.advanced.ListFile->text();
    run.main.DZStat2->setStatusText(QStringLiteral("Listing ") + SourceFileName());
    run.noEngine = true;
    const OperationHooks &hand = OperationHandOver();
    run.resultCode = hand.ListContentsToFile ? hand.ListContentsToFile(run.sourcePath, count, listFile) : NotAvailableResult;
    run.cancelled = run.resultCode == NotAvailableResult;
}

void View(OperationRun &run, int count)
{
    run.main.DZStat2->setStatusText(QStringLiteral("Reading ") + SourceFileName());
    run.noEngine = true;
    const OperationHooks &hand = OperationHandOver();
    run.resultCode = hand.ViewContents ? hand.ViewContents(run.sourcePath, count) : NotAvailableResult;
    run.cancelled = run.resultCode == NotAvailableResult;
}

} // namespace

void UnzipEngineBranch(OperationRun &run)
{
    frmKestrow &w = run.main;
    frmAdvanced &adv = run.advanced;

    if (w.Advanced->isChecked() && adv.TryFixZip->checkState() != Qt::Unchecked) {
        adv.TryFixZip->setCheckState(Qt::Unchecked);
        const OperationHooks &hand = OperationHandOver();
        if (!(hand.RepairZip && hand.RepairZip(run.sourcePath)))
            run.cancelled = true;
    }
    // A repair that did not succeed leaves nothing to count.
    if (!run.cancelled) {
        const int count = CountZipEntries(run.sourcePath);
        if (count > 0) {
            ResetUnzipEngine();
            SetUnzip(UnzipEngine::ZipFile, run.sourcePath);
            SetUnzip(UnzipEngine::Entries, run.zipName.isEmpty() ? QStringLiteral("*.*") : QuoteIfNeeded(run.zipName));
            const bool view = adv.ViewZip->isChecked();
            if (!view && !adv.ListToFile->isChecked())
                Extract(run);
            else if (!view)
                ListToFile(run, count);
            else if (run.mode != Mode::View)
                Test(run);
            else
                View(run, count);
        } else if (count == 0) {
            w.DZStat2->setStatusText(QStringLiteral("Zip File is Empty"));
            platform::ShowMessage(platform::MessageIcon::Information, Title,
                                  QStringLiteral("There are no files stored in\r\n") + run.sourcePath);
            run.cancelled = true;
        } else {
            w.DZStat2->setStatusText(QStringLiteral("Error in Zip File Structure"));
            const auto answer = platform::ShowMessage(
                platform::MessageIcon::Stop, Title,
                QStringLiteral("Error reading ") + run.sourcePath
                    + QStringLiteral("\r\n\r\nThe 'Fix' option in the Advanced\r\nwindow may be able to repair it."
                                     "\r\n\r\nDo you want to try this now ?"),
                platform::MessageButtons::YesNo);
            if (answer == platform::MessageAnswer::Yes) {
                // Greying the box presses cmdDoZip: the operation runs again
                // at once, as a repair, and finishes this run from inside.
                w.Advanced->setChecked(true);
                adv.TryFixZip->setCheckState(Qt::PartiallyChecked);
                run.finishedInside = true;
                return;
            }
            run.cancelled = true;
        }
    }
    run.mail = false;
}

void DeleteBranch(OperationRun &run)
{
    frmKestrow &w = run.main;
    run.action = ZipEngine::Delete;
    SetZip(ZipEngine::ZipFile, run.sourcePath);
    SetZip(ZipEngine::ItemList, App().SourceKind == 2 ? App().SelectionString : QuoteIfNeeded(run.zipName));
    if (App().SourceKind == 2)
        ZipControl().SetChosenEntries(App().ChosenEntryNames);
    if (w.FullPath->isChecked() || w.SubStruct->isChecked()) {
        SetZip(ZipEngine::StripFoldersToo, false);
        SetZip(ZipEngine::StripFolders, false);
    }
    if (!ConfirmDeletion(QStringLiteral("Delete Warning"), QStringLiteral("DELETING FILE(S): ") + run.zipName,
                         run.sourcePath))
        run.cancelled = true;
    w.DZStat2->setStatusText(QStringLiteral("Deleting Files, please wait..."));
    QCoreApplication::processEvents();
    run.nameClash = false;
    run.mail = false;
    CheckAccessFlags(run);
}

void RunUnzipAction(OperationRun &run)
{
    frmKestrow &w = run.main;
    SetUnzip(UnzipEngine::Action, run.action);
    run.resultCode = UnzipControl().Property(UnzipEngine::Result).toInt();
    ClearStatusBars();
    w.picLights->setPixmap(w.picHold[BusyPicture]->pixmap());
    QCoreApplication::processEvents();

    if (run.resultCode == 0)
        run.unusedTempFolder = false;
    const QString text = zipengine::GetResultText(zipengine::ResultTable::Unzip, run.resultCode);
    if (run.resultCode != 0 && UnzipControl().Property(UnzipEngine::Quiet).toBool()) {
        // The entries that failed, each with why, on lines after the text
        // (the first ten; the status notices name every one).
        const QStringList failed = UnzipControl().FailedEntries();
        QString shown = text;
        for (qsizetype i = 0; i < failed.size() && i < 10; ++i)
            shown += QStringLiteral("\r\n") + failed[i];
        if (failed.size() > 10)
            shown += QStringLiteral("\r\n... and %1 more").arg(failed.size() - 10);
        platform::ShowMessage(platform::MessageIcon::Exclamation, Title, shown);
    }
    if (run.resultCode == 0 && UnzipControl().Property(UnzipEngine::TestOnly).toBool())
        platform::ShowMessage(platform::MessageIcon::Information, QStringLiteral("Kestrow Zipfile Test"),
                              QStringLiteral("No errors detected in zip file\r\n") + run.sourcePath);
    w.SourceSpec->setFocus();
    w.DZStat2->setStatusText(text);
}

} // namespace kestrow
