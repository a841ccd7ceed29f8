// The zip branch ("&Zip"): options into the zip engine, the questions they
// require, and running a zip-engine action with its result.
#include "kestrow/mainwindow/Lights.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/operations/AfterOperations.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/operations/OperationHelpers.h"
#include "kestrow/app/OperationHooks.h"
#include "kestrow/operations/OperationRun.h"
#include "kestrow/operations/frmWarning.h"
#include "kestrow/app/ProgramState.h"
#include "platform/MessageService.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/ZipEngine.h"

#include <QCoreApplication>
#include <QFile>

namespace kestrow {

using zipengine::ZipEngine;

namespace {

const QString Title = QStringLiteral("Kestrow");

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
    frmWarning warning(&MainWindowWidget());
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
    const ProgramState &app = App();
    const ZipRequest &request = run.zip;
    const OperationHooks &hand = OperationHandOver();

    // The settings go first: spanning's set-up below changes some of them.
    ApplyZipRequest(request);
    run.action = ZipEngine::Add;
    if (request.spanning) {
        ShowStatus(QStringLiteral("Creating ") + run.zipName + QStringLiteral(".zip"));
        if (!(hand.SetSpanOptions && hand.SetSpanOptions(run.targetZipPath)))
            run.cancelled = true;
    } else if (FileExists(run.targetZipPath)) {
        if (request.update)
            run.action = ZipEngine::Update;
    } else {
        ShowStatus(QStringLiteral("Creating ") + run.zipName + QStringLiteral(".zip"));
    }
    // Two files of several folders may get one name when folder names are stripped.
    run.nameClash = request.subFolders && !request.keepFolderNames;

    // Every question is asked, even after an earlier one cancelled.
    if (request.freshen) {
        run.action = ZipEngine::Freshen;
        if (!FileExists(run.targetZipPath)) {
            const QString text = QStringLiteral("Target zip file does not exist");
            platform::ShowMessage(platform::MessageIcon::Exclamation, Title, text);
            ShowStatus(text);
            run.cancelled = true;
        }
    }
    if (request.moveFiles) {
        const QString from = request.source == Source::Folder ? request.itemList : QStringLiteral("Selected Files List");
        if (!ConfirmDeletion(QStringLiteral("Move Warning"),
                             QStringLiteral("Moving files to:  ") + run.zipName + QStringLiteral(".zip"), from))
            run.cancelled = true;
    }
    if (request.encrypt && app.PasswordConfirm != 0) {
        const auto answer = platform::ShowMessage(
            platform::MessageIcon::Stop, QStringLiteral("Confirm Password"),
            // The password is never shown in the clear: one "*" per character.
            QStringLiteral("WARNING: Zip file will be encrypted\r\nwith the password:  ")
                + QString(request.password.size(), u'*'),
            platform::MessageButtons::OKCancel);
        if (answer == platform::MessageAnswer::Cancel)
            run.cancelled = true;
    }
    if (request.individualZips && !(app.AccessFlags & 1) && !run.cancelled) {
        run.noEngine = true;
        run.resultCode = hand.MakeIndividualZips ? hand.MakeIndividualZips() : NotAvailableResult;
        run.cancelled = run.resultCode == NotAvailableResult;
    }
    CheckAccessFlags(run);
}

void RunZipAction(OperationRun &run)
{
    SetZip(ZipEngine::Action, run.action);
    run.resultCode = ZipControl().Property(ZipEngine::Result).toInt();
    ClearStatusBars();
    ShowLights(BusyPicture);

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
    if (run.mail && (run.resultCode != 0 || !MailZipFile(run.targetZipPath)))
        run.mail = false;
    if (!run.mail) {
        FocusSourceSpec();
        ShowStatus(text);
    }
}

} // namespace kestrow
