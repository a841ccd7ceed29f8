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
#include "kestrow/app/SharedHelpers.h"
#include "common/CommandPath.h"
#include "platform/MessageService.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/Spanning.h"
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"
#include "platform/StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrow {

using zipengine::UnzipEngine;
using zipengine::ZipEngine;

namespace {

// Prepares and runs the operations that read or change one existing zip file. UnzipEngineBranch
// optionally repairs the file, counts its entries and then picks extract, test, list or view,
// while DeleteBranch sets up the zip engine instead. Extract, Test and DeleteBranch only set
// properties and store run.action; RunUnzipAction later starts the unzip engine and reports its
// result. Listing and viewing go through hooks that finish within the call. The steps share the
// OperationRun, where cancelled marks a run that must not go on, and a property the engine refuses
// leaves them by an EngineError exception.
const QString Title = QStringLiteral("Kestrow");

// Why a zip file the count could not read cannot be read at all, when that is
// the reason: it is not there (nor a part of its split set), or it may not be
// opened. Empty when the file is there and opens: then it is damaged, and the
// repair may help.
QString UnreadableReason(const QString &zipPath, int countResult)
{
    // The checks go from the file itself to the parts of its set, and the first that fails gives
    // the reason. countResult is the engine's result from the failed count, so it has to be read
    // before another action replaces it.
    const QByteArray native = QFile::encodeName(zipPath);
    struct stat st {};
    // stat follows links, so a link to a plain file passes, while a folder or a dangling link is
    // reported as not found.
    if (stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("File not found\r\n") + zipPath;
    const int fd = open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("Error opening archive\r\n") + zipPath + QStringLiteral("\r\n")
             + QString::fromLocal8Bit(std::strerror(errno));
    close(fd);
    // Only these two results point to a file that would not open. With any other result the parts
    // are not probed and the reason stays empty, which leads the caller to offer the repair.
    const bool partFailed =
        countResult == zipengine::UnzipResult::FileNotFound || countResult == zipengine::UnzipResult::OpenError;
    if (partFailed && zipengine::IsLastPartOfSplitSet(zipPath)) {
        // The engine opens the parts in order and stops at the first that fails.
        for (int number = 1; number < 65536; ++number) {
            const QString part = zipengine::SplitPartPath(zipPath, number, false);
            const int partFd = open(QFile::encodeName(part).constData(), O_RDONLY | O_CLOEXEC);
            if (partFd >= 0) {
                close(partFd);
                continue;
            }
            // Kept at once, because building the message strings below may change errno.
            const int error = errno;
            if (error == ENOENT)
                return QStringLiteral("A part of the split zip file is missing:\r\n") + part;
            return QStringLiteral("A part of the split zip file cannot be read:\r\n") + part + QStringLiteral("\r\n")
                 + QString::fromLocal8Bit(std::strerror(error));
        }
    }
    return {};
}

QString SourceFileName()
{
    return App().SourceNamePattern + u'.' + App().SourceExtPattern;
}

// Turns the window's choices into engine properties on top of those UnzipEngineBranch has just
// reset, so an option whose box is off keeps its reset value.
void Extract(OperationRun &run)
{
    ProgramState &app = App();
    frmKestrow &w = run.main;
    frmAdvanced &adv = run.advanced;
    w.DZStat2->setStatusText(QStringLiteral("Expanding ") + SourceFileName());
    run.action = UnzipEngine::Extract;
    SetUnzip(UnzipEngine::CheckFirst, app.CheckBeforeWriting == 1);
    if (w.CreateTF->isChecked()) {
        // The helper also sets unusedTempFolder through the pointer. An empty path means there is
        // no folder to extract into, so the run is cancelled and Destination is left alone.
        run.tempExtractFolder = PrepareTempExtractFolder(w, &run.unusedTempFolder);
        if (run.tempExtractFolder.isEmpty())
            run.cancelled = true;
        else
            SetUnzip(UnzipEngine::Destination, run.tempExtractFolder);
    } else {
        SetUnzip(UnzipEngine::Destination, run.targetFolder);
    }
    // With this source kind the chosen entries replace the Entries value the caller set from
    // zipName, so this has to come after it.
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
    // The advanced window's boxes count only while Advanced is checked, whatever state they were
    // left in.
    if (w.Advanced->isChecked()) {
        if (adv.Freshen->isChecked())
            SetUnzip(UnzipEngine::Freshen, true);
        if (adv.AutoOverwrite->isChecked()) {
            SetUnzip(UnzipEngine::Overwrite, true);
            // RunUnzipAction reads Quiet back: with it on, a failed action gets a message box that
            // lists the failed entries.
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
    // A test is the Extract action with TestOnly set. RunUnzipAction reads the same property to
    // decide whether to show the "No errors detected" message.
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
    const QString listFile =
        common::WithTrailingSeparator(ExpandHomeFolder(run.advanced.ListPath->text())) + run.advanced.ListFile->text();
    run.main.DZStat2->setStatusText(QStringLiteral("Listing ") + SourceFileName());
    // The hook does the work during this call and its return value is the result code, so
    // run.action is not set here.
    run.noEngine = true;
    const OperationHooks &hand = OperationHandOver();
    run.resultCode = hand.ListContentsToFile ? hand.ListContentsToFile(run.sourcePath, count, listFile) : NotAvailableResult;
    // A hook that is not installed gives NotAvailableResult, which cancels the run just as when
    // the hook returns that value itself.
    run.cancelled = run.resultCode == NotAvailableResult;
    // The result says where the list went.
    if (run.resultCode == 0)
        run.main.DZStat2->setStatusText(zipengine::GetResultText(zipengine::ResultTable::Unzip, 0) +
                                        QStringLiteral(" - list written to ") + QDir::toNativeSeparators(listFile));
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

    // The repair is offered once per operation: after one, an archive that
    // still does not read is reported, not offered again.
    bool repaired = false;
    // Both the checked and the greyed state ask for a repair; the greyed one is set further down
    // when the user accepts the offer.
    if (w.Advanced->isChecked() && adv.TryFixZip->checkState() != Qt::Unchecked) {
        adv.TryFixZip->setCheckState(Qt::Unchecked);
        const OperationHooks &hand = OperationHandOver();
        // The hook takes the path by reference and may change it: a repaired split set becomes a
        // new file, and run.sourcePath then names that file for the count and everything after it.
        if (!(hand.RepairZip && hand.RepairZip(run.sourcePath)))
            run.cancelled = true;
        repaired = true;
    }
    // A repair that did not succeed leaves nothing to count.
    if (!run.cancelled) {
        const int count = CountZipEntries(run.sourcePath);
        if (count > 0) {
            // The reset comes before every SetUnzip of this run, since it would wipe properties
            // set earlier.
            ResetUnzipEngine();
            SetUnzip(UnzipEngine::ZipFile, run.sourcePath);
            // No name means all entries. A name with a blank or comma is quoted to stay one item:
            // my file.txt becomes "my file.txt".
            SetUnzip(UnzipEngine::Entries, run.zipName.isEmpty() ? QStringLiteral("*.*") : QuoteIfNeeded(run.zipName));
            // With ViewZip off, ListToFile chooses between listing and extracting. With it on, the
            // run's mode decides: View shows the contents, any other mode tests the file.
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
        } else if (const QString reason = UnreadableReason(run.sourcePath, UnzipControl().Property(UnzipEngine::Result).toInt());
                   !reason.isEmpty()) {
            // Nothing to repair: the file is not there or may not be read.
            w.DZStat2->setStatusText(reason.section(QStringLiteral("\r\n"), 0, 0));
            platform::ShowMessage(platform::MessageIcon::Exclamation, Title, reason);
            run.cancelled = true;
        } else if (repaired) {
            w.DZStat2->setStatusText(QStringLiteral("Error in Zip File Structure"));
            platform::ShowMessage(platform::MessageIcon::Exclamation, Title,
                                  QStringLiteral("Error reading ") + run.sourcePath);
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
                // Advanced had to be checked first, because the nested run looks at TryFixZip only
                // while it is.
                adv.TryFixZip->setCheckState(Qt::PartiallyChecked);
                // The nested run is over by now, so this one returns without touching anything
                // more.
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
    // SelectionString goes in as it is; only a typed name passes through QuoteIfNeeded.
    SetZip(ZipEngine::ItemList, App().SourceKind == 2 ? App().SelectionString : QuoteIfNeeded(run.zipName));
    if (App().SourceKind == 2)
        ZipControl().SetChosenEntries(App().ChosenEntryNames);
    if (w.FullPath->isChecked() || w.SubStruct->isChecked()) {
        SetZip(ZipEngine::StripFoldersToo, false);
        SetZip(ZipEngine::StripFolders, false);
    }
    // A refusal only sets the flag. The steps below still run, so the access check can add its own
    // message.
    if (!ConfirmDeletion(QStringLiteral("Delete Warning"), QStringLiteral("DELETING FILE(S): ") + run.zipName,
                         run.sourcePath))
        run.cancelled = true;
    w.DZStat2->setStatusText(QStringLiteral("Deleting Files, please wait..."));
    QCoreApplication::processEvents();
    // RunZipAction reads both flags: nameClash would add the advice on unique names to an
    // invalid-parameter result, and mail would send the zip file off after the delete.
    run.nameClash = false;
    run.mail = false;
    CheckAccessFlags(run);
}

void RunUnzipAction(OperationRun &run)
{
    frmKestrow &w = run.main;
    // Setting Action runs the whole job and returns when it has ended, so Result is valid on the
    // next line.
    SetUnzip(UnzipEngine::Action, run.action);
    run.resultCode = UnzipControl().Property(UnzipEngine::Result).toInt();
    ClearStatusBars();
    w.picLights->setPixmap(w.picHold[BusyPicture]->pixmap());
    QCoreApplication::processEvents();

    // After a success the temporary folder is in use and must stay. After a failure the flag keeps
    // its value, so a folder made for this run can still be removed if empty.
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
        // With 13 failed entries the message shows ten of them and then "... and 3 more".
        if (failed.size() > 10)
            shown += QStringLiteral("\r\n... and %1 more").arg(failed.size() - 10);
        platform::ShowMessage(platform::MessageIcon::Exclamation, Title, shown);
    }
    if (run.resultCode == 0 && UnzipControl().Property(UnzipEngine::TestOnly).toBool())
        platform::ShowMessage(platform::MessageIcon::Information, QStringLiteral("Kestrow Zipfile Test"),
                              QStringLiteral("No errors detected in zip file\r\n") + run.sourcePath);
    w.SourceSpec->setFocus();
    // Set last, because ClearStatusBars above has emptied the status text.
    w.DZStat2->setStatusText(text);
}

} // namespace kestrow
