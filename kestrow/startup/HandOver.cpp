/*
 * Passes a file or folder from a newly started copy to the window already running, and receives it
 * there. The new copy turns its arguments into one absolute path and offers it under the shared
 * window title; the result decides whether that copy ends or starts normally. In the running copy,
 * ListenForHandOvers sets up a server whose handler, TakeHandedSource, makes the path the current
 * source. Both sides must use the same HandOverTitle to meet.
 */
#include "kestrow/startup/HandOver.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "platform/MessageService.h"
#include "platform/WindowRaise.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace kestrow {

QString HandOverTitle() { return QStringLiteral("Kestrow Pro"); }

QString HandOverPath(const QStringList &arguments)
{
    // Joining with blanks restores an unquoted path that was split: "/data/my" and "files.zip"
    // become "/data/my files.zip".
    const QString line = arguments.join(u' ').trimmed();
    if (line.isEmpty() || !QFileInfo::exists(line))
        return QString();
    // Made absolute here because the running copy may have a different current folder.
    return QFileInfo(line).absoluteFilePath();
}

bool HandedToRunningKestrow(const QStringList &arguments)
{
    const QString path = HandOverPath(arguments);
    if (path.isEmpty())
        return false;
    switch (platform::HandOverToRunningWindow(HandOverTitle(), path)) {
    case platform::HandOverResult::Taken:
        return true;
    case platform::HandOverResult::Refused:
        platform::ShowMessage(platform::MessageIcon::Information, HandOverTitle(),
                              QStringLiteral("Kestrow is busy and cannot open %1 now.\n\nTry again when it has "
                                             "finished.")
                                  .arg(QDir::toNativeSeparators(path)));
        return true;
    case platform::HandOverResult::NoAnswer:
        break;
    }
    return false;
}

bool TakeHandedSource(const QString &path)
{
    ProgramState &state = App();
    // A main window that is still loading refuses too, as its own start-up is still setting the
    // source.
    if (!MainWindowLoadComplete() || state.Busy || QApplication::activeModalWidget())
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // A folder becomes the source folder with every file shown; a file is
    // named in its folder, and a zip file opens for unzipping.
    if (info.isDir()) {
        // The folder changes first, so a failure returns before the patterns and the source text
        // are touched.
        if (!ChangeSourceFolder(info.absoluteFilePath()))
            return false;
        state.SourceNamePattern = state.SourceExtPattern = QStringLiteral("*");
        SetSourceSpecText(QString());
    } else {
        if (!ChangeSourceFolder(info.absolutePath()))
            return false;
        // For "/data/a.zip" the folder becomes "/data" and the source text "a.zip".
        SetSourceSpecText(info.fileName());
    }
    ApplySourceSpecText();
    return true;
}

void ListenForHandOvers()
{
    QWidget &main = MainWindowWidget();
    // The object name marks an existing server, so a second call adds none; it must match the name
    // set below.
    if (main.findChild<platform::WindowRaiseServer *>(QStringLiteral("handOverServer")))
        return;
    // The main window is also the parent, so Qt deletes the server along with it.
    auto *server = new platform::WindowRaiseServer(&main, HandOverTitle(), &main);
    server->setObjectName(QStringLiteral("handOverServer"));
    server->setHandOverHandler(&TakeHandedSource);
}

} // namespace kestrow
