// frmTallivor: the start folder, the command line and the count.
#include "tallivor/frmTallivor.h"

#include "tallivor/CommandLine.h"
#include "tallivor/ExtensionList.h"
#include "tallivor/frmHelp.h"

#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/MessageService.h"
#include "platform/Places.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace tallivor {

namespace {

const QString MessageTitle = QStringLiteral("Tallivor");

void Exclaim(const QString &text)
{
    platform::ShowMessage(platform::MessageIcon::Exclamation, MessageTitle, text);
}

// Restores the normal pointer on every way out of a count.
class WaitPointer {
public:
    explicit WaitPointer(bool show) : shown_(show)
    {
        if (shown_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitPointer()
    {
        if (shown_)
            QApplication::restoreOverrideCursor();
    }
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;

private:
    bool shown_;
};

} // namespace

void frmTallivor::fillDriveList()
{
    // The current drive: the place of the current folder; its folder opens once.
    fillingDrives_ = true;
    drvStart->setPlaces(platform::ListPlaces());
    drvStart->setDrive(QDir::currentPath());
    fillingDrives_ = false;
    driveChanged();
}

void frmTallivor::driveChanged()
{
    if (fillingDrives_ || drvStart->currentIndex() < 0)
        return;
    const platform::Place place = drvStart->place();
    const QString folder = driveFolders_.value(place.root, place.root);
    if (!platform::PlaceIsReady(place) || !dirStart->setPath(folder)) {
        // Back to the drive of the program's own folder (that change opens its folder).
        const int chosen = drvStart->currentIndex();
        drvStart->setDrive(programFolder_);
        if (drvStart->currentIndex() != chosen)
            return;
    }
    stopAndClear();
}

void frmTallivor::folderChanged(const QString &folder)
{
    lblStartDir->setText(folder);
    if (drvStart->currentIndex() >= 0)
        driveFolders_.insert(drvStart->drive(), folder);
    stopAndClear();
}

void frmTallivor::folderRefused(const QString &, const QString &reason)
{
    // The list keeps its folder, and with it the results of any count.
    Exclaim(QStringLiteral("File Read Error: ") + reason);
}

void frmTallivor::stopAndClear()
{
    counting_ = false;
    ClearResults();
}

void frmTallivor::runCommandLine(const QString &commandLine)
{
    QApplication::processEvents();
    const TallivorCommandLine line = ParseCommandLine(commandLine);
    if (line.cursorKeys)
        setCursorKeys(true);
    if (!line.hasFolder)
        return;
    const QString folder = QDir::cleanPath(QDir(line.folder).absolutePath());
    const QFileInfo info(folder);
    if (!line.valid || !info.isDir()) {
        Exclaim(QStringLiteral("Command Line Error"));
        return;
    }
    drvStart->setDrive(folder);
    if (!dirStart->setPath(folder)) {
        Exclaim(QStringLiteral("Command Line Error"));
        return;
    }
    QApplication::processEvents();
    cmdCount->click();
}

void frmTallivor::Count()
{
    if (counting_ || !cmdCount->isEnabled())
        return;
    const bool quiet = chkQuiet->isChecked();
    WaitPointer pointer(quiet);
    counting_ = true;
    ClearResults();
    cmdStop->setEnabled(true);
    cmdCount->setEnabled(false);
    lstFiles->clear();
    lstUnsort->clear();
    lstFiles->show();
    lstUnsort->hide();
    picAbout->hide();
    QApplication::processEvents();

    ScanHooks hooks;
    hooks.counting = &counting_;
    hooks.rowStored = [this](int row) { rowStored(row); };
    // The folder last entered is kept to be shown should the count fail there.
    QString lastFolder;
    if (quiet) {
        // No events run in Quiet mode, so nothing would repaint.
        hooks.folderEntered = [&lastFolder](const QString &folder) { lastFolder = folder; };
        lstFiles->setUpdatesEnabled(false);
    } else {
        displayed_.invalidate();
        hooks.folderEntered = [this, &lastFolder](const QString &folder) {
            lastFolder = folder;
            folderEntered(folder);
        };
    }
    lastOutcome_ = ScanFolder(table_, lblStartDir->text(), chkSubs->isChecked(), hooks);
    if (quiet)
        lstFiles->setUpdatesEnabled(true);
    if (lastOutcome_.end != ScanEnd::Completed)
        lblSearchDir->setText(lastFolder);
    switch (lastOutcome_.end) {
    case ScanEnd::ReadError:
        counting_ = false;
        Exclaim(QStringLiteral("Directory Read Error"));
        break;
    case ScanEnd::TableFull:
        counting_ = false;
        Exclaim(QStringLiteral("Out of storage space, List incomplete"));
        break;
    case ScanEnd::Stopped:
    case ScanEnd::Completed:
        break;
    }

    cmdStop->setEnabled(false);
    cmdCount->setEnabled(true);
    table_.formGrandTotals();
    lblSearchDir->setAlignment(Qt::AlignCenter);
    if (counting_) {
        counting_ = false;
        lblSearchDir->setText(FinishedText(lastOutcome_.skippedFolders));
        if (lstFiles->count() > 0)
            EnableResults();
        ShowClassTotals();
        cmdTypeSort->setEnabled(false);
    } else {
        lblSearchDir->setText(QStringLiteral("** Stopped **"));
    }
}

void frmTallivor::showCountOf(const ExtensionTable &counted)
{
    counting_ = false;
    ClearResults();
    table_ = counted;
    table_.formGrandTotals();
    lstFiles->show();
    lstUnsort->hide();
    picAbout->hide();
    for (int row = 1; row < table_.nextFreeRow(); ++row)
        addListEntry(lstFiles, row);
    setStatus(FinishedText(0), Qt::AlignCenter);
    if (lstFiles->count() > 0)
        EnableResults();
    ShowClassTotals();
    cmdTypeSort->setEnabled(false);
}

void frmTallivor::folderEntered(const QString &folder)
{
    // Repainting and running events for every folder made a count many times
    // slower than in Quiet mode; about 20 times a second keeps the folder
    // moving on screen and Stop answering. The gap is measured from the start
    // of the last round, so a long round of events is followed by another
    // look at the next folder.
    if (displayed_.isValid() && !displayed_.hasExpired(DisplayGapMs))
        return;
    displayed_.start();
    lblSearchDir->setText(folder);
    QApplication::processEvents();
}

void frmTallivor::rowStored(int row) { addListEntry(lstFiles, row); }

void frmTallivor::Stop()
{
    counting_ = false;
    ClearResults();
}

void frmTallivor::ClearResults()
{
    table_.clear();
    lstFiles->clear();
    lstUnsort->clear();
    setStatus(QString(), Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *label : {lblSelExt, lblFilSelect, lblTotSelect, lblKSelect, lblPCSelect, lblTotNum, lblTotBytes,
                          lblTotKB, lblTotPC})
        label->clear();
    for (QWidget *control : std::initializer_list<QWidget *>{optAll, optArchive, optReadOnly, optSysHidden, optNormal,
                                                             cmdTypeSort, cmdSizeSort, cmdNumSort, cmdList, cmdPrint,
                                                             cmdFile})
        control->setEnabled(false);
}

void frmTallivor::Exit()
{
    counting_ = false;
    QApplication::processEvents();
    close();
}

void frmTallivor::showHelp()
{
    if (!help_) {
        help_ = new frmHelp(CKeys);
        help_->setAttribute(Qt::WA_DeleteOnClose);
    }
    help_->showPlaced();
}

} // namespace tallivor
