/*
 * Copies the state of the windows and of the program state into plain request structures, so that
 * an operation works from values and not from controls. ReadOperationStart comes first and yields
 * the mode and paths; from these the driver works out the arguments for ReadZipRequest or
 * ReadUnzipRequest. Options of the Advanced window count for the most part only while the main
 * window's Advanced box is checked. The two repair functions write to the windows instead, to
 * clear or start a repair.
 */
#include "kestrow/mainwindow/RequestReader.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "common/CommandPath.h"
#include "platform/FolderList.h"
#include "zipengine/ZipEngine.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrow {

namespace {

// The comparison is exact, and a caption that matches none of the five counts as UnZip.
OperationMode ModeOf(const QString &caption)
{
    if (caption == Mode::Zip)
        return OperationMode::Zip;
    if (caption == Mode::Test)
        return OperationMode::Test;
    if (caption == Mode::View)
        return OperationMode::View;
    if (caption == Mode::List)
        return OperationMode::List;
    if (caption == Mode::Delete)
        return OperationMode::Delete;
    return OperationMode::UnZip;
}

} // namespace

OperationStart ReadOperationStart()
{
    const frmKestrow &w = MainWindow();
    OperationStart start;
    start.mode = ModeOf(w.Mode());
    start.zipName = w.ZipFile->text().trimmed();
    // With the separator in place, a file name can be appended directly to either folder.
    start.sourceFolder = common::WithTrailingSeparator(w.SourceDir->path());
    if (App().SourceKind == Source::Folder)
        start.takenSourceName = w.TakenSourceName();
    start.targetFolder = common::WithTrailingSeparator(w.ZipDir->path());
    return start;
}

ZipRequest ReadZipRequest(OperationMode mode, const QString &zipPath, const QString &typedItems,
                          const QString &sourcePath, const QByteArray &sourceNativePath)
{
    const ProgramState &app = App();
    const frmKestrow &w = MainWindow();
    const frmAdvanced &adv = AdvancedWindow();
    ZipRequest request;
    request.mode = mode;
    request.source = app.SourceKind;
    request.zipPath = zipPath;
    // Without a usable temporary folder the field keeps the request's default.
    if (app.DisableTempDrive == 0 && !app.TempFolder.isEmpty())
        request.tempFolder = app.TempFolder;
    // 2 every write, 1 those that replace a zip file or move files, 0 none.
    request.verify = app.VerifyNewZips == 1 ? 2 : app.VerifyUpdates == 1 ? 1 : 0;
    request.checkFirst = app.CheckBeforeWriting == 1;
    // SubStruct alone is enough to keep folder names; it also sets relativeNames below, which
    // FullPath does not.
    request.keepFolderNames = w.FullPath->isChecked() || w.SubStruct->isChecked();
    // A delete returns early, so spanning, password and the other options below keep their
    // defaults whatever the boxes show.
    if (mode == OperationMode::Delete) {
        // The entries chosen in the contents window, or the name typed.
        const bool chosen = app.SourceKind == Source::ContentsEntries;
        request.itemList = chosen ? app.SelectionString : typedItems;
        if (chosen)
            request.chosenEntries = app.ChosenEntryNames;
        return request;
    }
    const bool chosen = app.SourceKind == Source::FileSelector || app.SourceKind == Source::SearchResults;
    request.itemList = chosen ? app.SelectionString : typedItems;
    // A selection reaches the engine as its list of paths: a name holding
    // blanks, quotes, "*" or "?" is then the file it names. The source folder
    // and specification go as one path, whatever its folder's name holds.
    request.itemsChosen = chosen;
    // The native bytes are preferred because a file name that is not valid in the local encoding
    // would not survive the way through QString and back.
    request.itemPaths = chosen ? app.SelectedPaths
                               : QList<QByteArray>{sourceNativePath.isEmpty() ? QFile::encodeName(sourcePath)
                                                                              : sourceNativePath};
    if (app.SourceKind == Source::Folder)
        request.changedSince = app.ChangedSince;
    // A disabled box can still be checked, so both states are asked.
    request.spanning = w.SpanDiscs->isEnabled() && w.SpanDiscs->isChecked();
    request.update = w.UpdateZip->isChecked();
    request.subFolders = w.SubFiles->isChecked();
    request.relativeNames = w.SubStruct->isChecked();
    request.mail = w.MailZip->isChecked();
    // With Advanced off, boxes left checked in the Advanced window are ignored and these fields
    // keep their defaults.
    if (w.Advanced->isChecked()) {
        request.freshen = adv.Freshen->isChecked();
        request.hiddenSystem = adv.SysFiles->isChecked();
        if (adv.MaxComp->isChecked())
            request.level = 9;
        request.storeLinks = adv.StoreLinks->isChecked();
        request.moveFiles = adv.MoveFiles->isChecked();
        request.encrypt = adv.IncPassword->isChecked();
        request.shortNames = adv.Mangle->isChecked();
        request.individualZips = adv.IndivZip->isChecked();
    }
    // Filled in whether or not `encrypt` is set, so a password in the request does not mean that
    // encryption was chosen.
    request.password = app.Password;
    request.aes = app.PasswordAes == 1;
    return request;
}

UnzipRequest ReadUnzipRequest(OperationMode mode, const QString &zipPath, const QString &entries,
                              const QString &targetFolder)
{
    const ProgramState &app = App();
    const frmKestrow &w = MainWindow();
    const frmAdvanced &adv = AdvancedWindow();
    UnzipRequest request;
    request.mode = mode;
    request.source = app.SourceKind;
    request.zipPath = zipPath;
    request.entries = entries;
    request.destination = targetFolder;
    // ViewZip outranks ListToFile. Both off gives Extract, ListToFile alone gives ListToFile, and
    // ViewZip gives View in View mode and Test in any other. Unlike the options further down,
    // these two boxes count even with Advanced off.
    const bool view = adv.ViewZip->isChecked();
    request.action = !view && !adv.ListToFile->isChecked() ? UnzipAction::Extract
                   : !view                                 ? UnzipAction::ListToFile
                   : mode != OperationMode::View           ? UnzipAction::Test
                                                           : UnzipAction::View;
    // Only an extraction takes the entries chosen in the contents window.
    if (request.action == UnzipAction::Extract && app.SourceKind == Source::ContentsEntries) {
        request.entries = app.SelectionString;
        request.chosenEntries = app.ChosenEntryNames;
    }
    // Filled in for every action, not just ListToFile. The separator goes between folder and name:
    // /tmp/lists and out.txt give /tmp/lists/out.txt.
    request.listFile = common::WithTrailingSeparator(ExpandHomeFolder(adv.ListPath->text())) + adv.ListFile->text();
    request.extractToTempFolder = w.CreateTF->isChecked();
    // Depends on `action`, which must be settled above; the setting has no effect on a test, view
    // or list.
    request.checkFirst = request.action == UnzipAction::Extract && app.CheckBeforeWriting == 1;
    request.tempFolderName = w.CTFName->text().trimmed();
    request.virusScan = w.VirusScan->isChecked();
    request.restoreFolders = w.RestoreDir->isChecked();
    request.newerOnly = w.ExtractNewer->isChecked();
    if (w.Advanced->isChecked()) {
        request.freshen = adv.Freshen->isChecked();
        request.overwrite = adv.AutoOverwrite->isChecked();
        request.decrypt = adv.IncPassword->isChecked();
        // Checked and greyed both ask for a repair, so the test is against Unchecked.
        request.repairFirst = adv.TryFixZip->checkState() != Qt::Unchecked;
    }
    request.password = app.Password;
    return request;
}

void ClearRepairRequest() { AdvancedWindow().TryFixZip->setCheckState(Qt::Unchecked); }

void RequestRepairRun()
{
    // Advanced has to be on first: greying the Fix box starts the operation at once, and
    // ReadUnzipRequest would skip repairFirst with Advanced off.
    MainWindow().Advanced->setChecked(true);
    AdvancedWindow().TryFixZip->setCheckState(Qt::PartiallyChecked);
}

} // namespace kestrow
