/*
 * Answers drag and drop events on the source file list and turns the dropped paths into a source
 * selection. DropLoop hands a DropReceiver to the list. Its event filter asks DropsAccepted,
 * extracts the paths with DroppedPaths and passes a real drop to HandleDrop. A failed drop clears
 * the receiver's handling flag, so later drags are ignored until DropLoop gets past its guard
 * again.
 */
#include "kestrow/selection/DropHandling.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/selection/frmZipList.h"
#include "platform/MessageService.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>

namespace kestrow {

namespace {

// Takes the drag and drop events of the source file list's surface.
class DropReceiver : public QObject {
public:
    using QObject::QObject;
    // False after a failed drop: drops are refused until handling is switched on again.
    bool handling = true;

protected:
    // Returning true keeps the event from the watched widget, so its own drop code doesn't run as
    // well.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so this cast holds for both event
            // types.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (DropsAccepted() && !DroppedPaths(drag->mimeData()).isEmpty()) {
                // Copy is reported whatever the drag source proposed; a source told "move" might
                // delete its files afterwards.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QList<QByteArray> paths = DroppedPaths(drop->mimeData());
            if (!DropsAccepted() || paths.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            HandleDrop(paths);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

QPointer<DropReceiver> receiver;
bool registered = false;

void Tell(const QString &text) { platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"), text); }

} // namespace

void DropLoop()
{
    ProgramState &app = App();
    // While DropLoopRunning is set this does nothing, so a refusal after a failed drop or
    // StopAcceptingDrops lasts until that flag has been cleared and DropLoop runs again.
    if (app.DropLoopRunning)
        return;
    app.DropLoopRunning = true;
    if (!receiver) {
        receiver = new DropReceiver;
        FilterSourceFileDrops(receiver);
    }
    receiver->handling = true;
    AcceptSourceFileDrops(true);
    registered = true;
}

void StopAcceptingDrops()
{
    registered = false;
    if (MainWindowLoaded())
        AcceptSourceFileDrops(false);
}

bool DropsAccepted() { return registered && App().DropLoopRunning && receiver && receiver->handling; }

QList<QByteArray> DroppedPaths(const QMimeData *data)
{
    QList<QByteArray> paths;
    if (!data || !data->hasUrls())
        return paths;
    // The URL keeps the bytes of a name that is not UTF-8 percent-encoded;
    // toLocalFile() would turn them into U+FFFD.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return paths;
}

bool HandleDrop(const QList<QByteArray> &paths)
{
    // An empty list counts as a failed drop and ends in the error message.
    bool ok = !paths.isEmpty();
    // Paths are taken whole and in their own case: a shorter or lower-cased
    // path would name another file here.
    if (ok && paths.size() == 1) {
        const QFileInfo item(QFile::decodeName(paths.front()));
        if (!item.exists()) {
            ok = false;
        } else if (item.isDir()) {
            ok = ChangeSourceFolder(item.absoluteFilePath());
            if (ok)
                SetSourceSpecText(QString());
        } else {
            // For /home/a/x.txt the folder becomes /home/a and the specification x.txt. The
            // specification is set only once the folder change has succeeded.
            ok = ChangeSourceFolder(item.absolutePath());
            if (ok)
                SetSourceSpecText(item.fileName());
        }
    } else if (ok) {
        frmZipList &selector = FileSelector();
        for (const QByteArray &path : paths)
            selector.AddDropped(path);
        ShowFileSelector();
        selector.SetSpec(QStringLiteral("{ Selected Files }"));
    }
    if (!ok) {
        // There is no receiver if DropLoop has not run yet. Handling goes off before the message,
        // so a drop made while it is up is already refused.
        if (receiver)
            receiver->handling = false;
        Tell(QStringLiteral("Drag and Drop Error"));
    }
    return ok;
}

} // namespace kestrow
