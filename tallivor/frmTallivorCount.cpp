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
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>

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

// The folder the walk entered last, written by the walk's thread and read
// by the window's.
class WalkPosition {
public:
    void Enter(const QString &folder)
    {
        const QMutexLocker lock(&mutex_);
        folder_ = folder;
    }
    QString Folder() const
    {
        const QMutexLocker lock(&mutex_);
        return folder_;
    }

private:
    mutable QMutex mutex_;
    QString folder_;
};

// Runs `walk` on a thread of its own and waits for it in a local event loop.
// Should the loop end early (the program quits), the walk is told to stop
// and a call it waits on this thread for still runs, so neither waits for
// the other.
void RunWalk(const std::function<void()> &walk, const std::function<void()> &stop, QObject *window)
{
    bool ended = false;
    QEventLoop waiting;
    const std::unique_ptr<QThread> thread(QThread::create(walk));
    QObject::connect(thread.get(), &QThread::finished, &waiting, [&] {
        ended = true;
        waiting.quit();
    });
    thread->start();
    waiting.exec();
    if (!ended) {
        stop();
        while (!thread->wait(QDeadlineTimer(20)))
            QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    }
    thread->wait();
}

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

    // The walk runs on a thread of its own into a table of its own, while
    // this thread keeps the window painting and Stop answering. Outside
    // Quiet mode each new extension is listed as the walk finds it (the walk
    // waits the moment that takes: extensions are few beside files), and the
    // folder at work is shown on a timer.
    ExtensionTable counted;
    WalkPosition position;
    ScanHooks hooks;
    hooks.counting = &counting_;
    hooks.folderEntered = [&position](const QString &folder) { position.Enter(folder); };
    if (!quiet)
        hooks.rowStored = [this, &counted](int row) {
            const QString extension = counted.row(row).extension;
            QMetaObject::invokeMethod(this, [this, extension] {
                if (counting_)
                    static_cast<ExtensionList *>(lstFiles)->addExtension(extension);
            }, Qt::BlockingQueuedConnection);
        };
    QTimer shown;
    if (!quiet) {
        connect(&shown, &QTimer::timeout, this, [this, &position] {
            const QString folder = position.Folder();
            if (counting_ && !folder.isEmpty())
                lblSearchDir->setText(folder);
        });
        shown.start(DisplayGapMs);
    }
    const QString start = lblStartDir->text();
    const bool subs = chkSubs->isChecked();
    ScanOutcome outcome;
    RunWalk(
        [&] { outcome = ScanFolder(counted, start, subs, hooks); }, [this] { counting_ = false; }, this);
    shown.stop();
    lastOutcome_ = outcome;
    // A Stop (or a new folder) emptied the window already; anything else
    // leaves what was counted, complete or not.
    if (counting_ || outcome.end == ScanEnd::ReadError || outcome.end == ScanEnd::TableFull) {
        table_ = std::move(counted);
        if (quiet)
            for (int row = 1; row < table_.nextFreeRow(); ++row)
                addListEntry(lstFiles, row);
    }
    if (lastOutcome_.end != ScanEnd::Completed)
        lblSearchDir->setText(position.Folder());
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
