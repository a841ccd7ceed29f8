// The zip branch ("&Zip"): options into the zip engine, the questions they
// require, and running a zip-engine action with its result.
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/Lights.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/operations/AfterOperations.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/operations/OperationHelpers.h"
#include "kestrow/app/OperationHooks.h"
#include "kestrow/operations/OperationRun.h"
#include "kestrow/operations/frmWarning.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/app/ProgramState.h"
#include "platform/MessageService.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/ZipEngine.h"
#include "platform/StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace kestrow {

using zipengine::ZipEngine;

namespace {

const QString Title = QStringLiteral("Kestrow");

void AddToNameOptions(int bits)
{
    SetZip(ZipEngine::NameOptions, ZipControl().Property(ZipEngine::NameOptions).toInt() + bits);
}

const QString UniqueNamesHelp = QStringLiteral(
    "\r\n\r\nAll file names in a zip file must be unique.\r\n"
    "You have selected Include Sub-folder Contents,\r\n"
    "and there are files with the same name in the\r\n"
    "folders. You can use the Store Sub-folder Names\r\n"
    "option as well to include all these files.");

// Two chosen files would share an entry name (files of several folders, each
// stored without the folders above it): which ones, and the option that keeps
// them apart.
QString SameEntryNameHelp(const QStringList &clash)
{
    return QStringLiteral("\r\n\r\nAll file names in a zip file must be unique. These files would both be "
                          "stored as ") + clash.value(0) + QStringLiteral(":\r\n") + clash.value(1) +
           QStringLiteral("\r\n") + clash.value(2) +
           QStringLiteral("\r\nYou can use the Store Full Path option instead to include all these files.");
}

} // namespace

bool ConfirmDeletion(const QString &caption, const QString &label, const QString &folder)
{
    frmWarning warning(&MainWindow());
    return warning.Confirm(caption, label, folder);
}

void CheckAccessFlags(OperationRun &run)
{
    if (App().AccessFlags & 1) {
        platform::ShowMessage(platform::MessageIcon::Exclamation, Title,
                              QStringLiteral("Zip Operations Disabled in Access Control Panel"));
        run.cancelled = true;
    }
}

void ZipBranch(OperationRun &run)
{
    ProgramState &app = App();
    frmKestrow &w = run.main;
    frmAdvanced &adv = run.advanced;
    const OperationHooks &hand = OperationHandOver();

    run.action = ZipEngine::Add;
    const QString source = QuoteIfNeeded(run.sourcePath);

    if (w.SpanDiscs->isEnabled() && w.SpanDiscs->isChecked()) {
        w.DZStat2->setStatusText(QStringLiteral("Creating ") + run.zipName + QStringLiteral(".zip"));
        if (!(hand.SetSpanOptions && hand.SetSpanOptions(run.targetZipPath)))
            run.cancelled = true;
    } else if (FileExists(run.targetZipPath)) {
        if (w.UpdateZip->isChecked())
            run.action = ZipEngine::Update;
    } else {
        w.DZStat2->setStatusText(QStringLiteral("Creating ") + run.zipName + QStringLiteral(".zip"));
    }

    SetZip(ZipEngine::ZipFile, run.targetZipPath);
    SetZip(ZipEngine::ItemList, (app.SourceKind == 1 || app.SourceKind == 3) ? app.SelectionString : source);
    // A selection reaches the engine as its list of paths: a name holding
    // blanks, quotes, "*" or "?" is then the file it names. The source folder
    // and specification go as one path, whatever its folder's name holds.
    if (app.SourceKind == 1 || app.SourceKind == 3)
        ZipControl().SetItemPaths(app.SelectedPaths);
    else
        ZipControl().SetItemPaths({run.sourceNativePath.isEmpty() ? QFile::encodeName(run.sourcePath)
                                                                   : run.sourceNativePath},
                                  false);
    // "(Changed files)": only what changed since the session began.
    if (app.SourceKind == 0 && app.ChangedSince.isValid())
        SetZip(ZipEngine::ChangedSince, app.ChangedSince.toUTC().toString(Qt::ISODateWithMs));

    run.nameClash = false;
    if (w.SubFiles->isChecked()) {
        SetZip(ZipEngine::SubFolders, true);
        run.nameClash = true;
    }
    if (w.FullPath->isChecked() || w.SubStruct->isChecked()) {
        SetZip(ZipEngine::StripFoldersToo, false);
        SetZip(ZipEngine::StripFolders, false);
        run.nameClash = false;
    }
    if (w.SubStruct->isChecked())
        AddToNameOptions(ZipEngine::RelativeNames);

    if (w.Advanced->isChecked()) {
        // Every question is asked, even after an earlier one cancelled.
        if (adv.Freshen->isChecked()) {
            run.action = ZipEngine::Freshen;
            if (!FileExists(run.targetZipPath)) {
                const QString text = QStringLiteral("Target zip file does not exist");
                platform::ShowMessage(platform::MessageIcon::Exclamation, Title, text);
                w.DZStat2->setStatusText(text);
                run.cancelled = true;
            }
        }
        if (adv.SysFiles->isChecked())
            SetZip(ZipEngine::HiddenSystem, true);
        if (adv.MaxComp->isChecked())
            SetZip(ZipEngine::CompressionLevel, 9);
        if (adv.StoreLinks->isChecked())
            SetZip(ZipEngine::StoreLinks, true);
        if (adv.MoveFiles->isChecked()) {
            SetZip(ZipEngine::MoveFiles, true);
            const QString from = app.SourceKind == 0 ? source : QStringLiteral("Selected Files List");
            if (!ConfirmDeletion(QStringLiteral("Move Warning"),
                                 QStringLiteral("Moving files to:  ") + run.zipName + QStringLiteral(".zip"), from))
                run.cancelled = true;
        }
        if (adv.IncPassword->isChecked()) {
            SetZip(ZipEngine::Encrypt, true);
            SetZip(ZipEngine::Password, run.password);
            SetZip(ZipEngine::UseAes, app.PasswordAes == 1);
            if (app.PasswordConfirm != 0) {
                const auto answer = platform::ShowMessage(
                    platform::MessageIcon::Stop, QStringLiteral("Confirm Password"),
                    // The password is never shown in the clear: one "*" per character.
                    QStringLiteral("WARNING: Zip file will be encrypted\r\nwith the password:  ")
                        + QString(run.password.size(), u'*'),
                    platform::MessageButtons::OKCancel);
                if (answer == platform::MessageAnswer::Cancel)
                    run.cancelled = true;
            }
        }
        if (adv.Mangle->isChecked())
            AddToNameOptions(ZipEngine::ShortNames);
        if (adv.IndivZip->isChecked() && !(app.AccessFlags & 1) && !run.cancelled) {
            run.noEngine = true;
            run.resultCode = hand.MakeIndividualZips ? hand.MakeIndividualZips() : NotAvailableResult;
            run.cancelled = run.resultCode == NotAvailableResult;
        }
    }
    CheckAccessFlags(run);
}

void RunZipAction(OperationRun &run)
{
    frmKestrow &w = run.main;
    SetZip(ZipEngine::Action, run.action);
    run.resultCode = ZipControl().Property(ZipEngine::Result).toInt();
    ClearStatusBars();
    w.picLights->setPixmap(w.picHold[BusyPicture]->pixmap());

    const QString text = zipengine::GetResultText(zipengine::ResultTable::Zip, run.resultCode);
    if (run.resultCode != 0) {
        const QStringList clash = ZipControl().NameClash();
        if (run.nameClash && run.resultCode == zipengine::ZipResult::InvalidParameters) {
            platform::ShowMessage(platform::MessageIcon::Exclamation, Title, text + UniqueNamesHelp);
        } else if (run.resultCode == zipengine::ZipResult::InvalidParameters && clash.size() == 3) {
            platform::ShowMessage(platform::MessageIcon::Exclamation, Title, text + SameEntryNameHelp(clash));
        } else {
            if (ZipControl().Property(ZipEngine::UseTempFolder).toBool())
                RecoverTempFiles(run.resultCode, run.zipName);
            // The input that stopped the engine is named on a line of its own,
            // so the user knows which file to see to.
            const QString failedInput = ZipControl().FailedInput();
            if (ZipControl().Property(ZipEngine::ReportFlag).toBool())
                platform::ShowMessage(platform::MessageIcon::Exclamation, Title,
                                      failedInput.isEmpty() ? text : text + QStringLiteral("\r\n") + failedInput);
        }
    }
    // Only a new zip file is mailed; a failed one shows its result as usual.
    if (run.mail && (run.resultCode != 0 || !MailZipFile(w, run.targetZipPath)))
        run.mail = false;
    if (!run.mail) {
        w.SourceSpec->setFocus();
        w.DZStat2->setStatusText(text);
    }
}

} // namespace kestrow
