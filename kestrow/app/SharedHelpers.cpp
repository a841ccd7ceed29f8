/*
 * Gathers helpers for folders, temporary places, mailing and clean-up after setup. File lookups
 * ignore letter case through platform::FindNameIgnoringCase, and the real name found is what later
 * steps use. The mail check combines two questions, whether the helper file is there and whether
 * the desktop has a route. Failures come back as false or an empty string, except in the setup
 * clean-up, which reports nothing.
 */
#include "kestrow/app/SharedHelpers.h"

#include "kestrow/app/ProgramState.h"
#include "common/CommandPath.h"
#include "platform/FileAttributes.h"
#include "platform/FileLookup.h"
#include "platform/InstalledLayout.h"
#include "platform/Places.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kestrow {

QString ExpandHomeFolder(const QString &typed)
{
    if (typed == QLatin1String("~"))
        return QDir::homePath();
    // mid(1) drops the tilde but keeps the slash, so ~/a becomes the home folder followed by /a.
    if (typed.startsWith(QLatin1String("~/")))
        return QDir::homePath() + typed.mid(1);
    return typed;
}

bool FolderExists(const QString &path)
{
    const platform::FileAttributes attributes = platform::ReadAttributes(path);
    return attributes.exists && attributes.folder && !attributes.hidden && !attributes.system
        && !attributes.archive;
}

bool DeleteIfPresent(const QString &fullPath, const QString &expectedName)
{
    const QFileInfo info(fullPath);
    const QString found = platform::FindNameIgnoringCase(info.path(), info.fileName());
    // Nothing to delete counts as success, so callers may call this without checking first.
    if (found.isEmpty() || found.compare(expectedName, Qt::CaseInsensitive) != 0)
        return true;
    const QString path = info.dir().filePath(found);
    // A real folder is refused, but a link to a folder passes, as remove() takes away the link and
    // not its target.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        return false;
    platform::ClearAttributes(path);
    return QFile::remove(path);
}

QString TemporaryFolderRoot(const QString &placeRoot)
{
    const QFileInfo root(placeRoot);
    return root.isDir() && root.isWritable() ? placeRoot : QDir::tempPath();
}

// Tries the given path, then TEMP, then the program folder. TempFolder is set even when the folder
// does not exist; only when all three are empty is it cleared.
bool FindTempFolder(ProgramState &state, const QString &systemTempPath)
{
    QString folder = systemTempPath;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("TEMP");
    if (folder.isEmpty())
        folder = state.ProgramFolder;
    if (folder.isEmpty()) {
        state.TempFolder.clear();
        return false;
    }
    state.TempFolder = common::WithTrailingSeparator(folder);
    return QFileInfo(state.TempFolder).isDir();
}

bool FindTempFolder(ProgramState &state) { return FindTempFolder(state, QDir::tempPath()); }

QString MailHelperName() { return QStringLiteral("sendarc"); }

QString MailHelperPath(const QString &programFolder)
{
    const QString folder =
        platform::IsInstalledProgramFolder(programFolder) ? platform::InstalledHelperFolder(programFolder) : programFolder;
    // On a case-sensitive file system the helper may be spelled differently, so the path is built
    // from the name found.
    const QString helper = platform::FindNameIgnoringCase(folder, MailHelperName());
    if (helper.isEmpty())
        return QString();
    const QString path = QDir(folder).filePath(helper);
    return QFileInfo(path).isFile() ? path : QString();
}

bool MailAvailable(const QString &programFolder, const std::function<bool()> &mailRouteAvailable)
{
    // The file lookup goes first because it is quick, while the route check may wait seconds for
    // the bus and for xdg-mime. An empty function counts as no route.
    if (MailHelperPath(programFolder).isEmpty())
        return false;
    return mailRouteAvailable && mailRouteAvailable();
}

bool MailAvailable(const QString &programFolder) { return MailAvailable(programFolder, MailRouteAvailable); }

bool MailRouteAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.portal.Email") << QStringLiteral("version");
        // Reading the version property is a cheap way to ask whether the Email interface exists.
        // An error reply or the 3 second timeout is not a ReplyMessage, and the mailto check below
        // decides.
        if (bus.call(get, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage)
            return true;
    }
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    if (!query.waitForFinished(5000)) {
        // After kill() the short wait lets the process end before QProcess is destroyed.
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    // Success alone is not enough: empty output names no mailto program and so means no route.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().isEmpty();
}

void RemoveSetupFolder(const QString &programFolder)
{
    RemoveSetupFolderAt(platform::PlaceOf(programFolder).root);
}

void RemoveSetupFolderAt(const QString &placeRoot)
{
    QDir setup(QDir(placeRoot).filePath(QStringLiteral("VN_SETUP")));
    if (!setup.exists())
        return;
    // Hidden and system files count here, so a folder holding only those passes this test, while
    // an empty folder is left in place.
    const QFileInfoList all = setup.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    if (all.isEmpty())
        return;
    for (const QFileInfo &file : setup.entryInfoList(QDir::Files)) {
        // Hidden files are kept, going by the platform's own attribute as well as by Qt's listing.
        if (!platform::ReadAttributes(file.filePath()).hidden)
            QFile::remove(file.filePath());
    }
    // rmdir() removes only an empty folder, so kept hidden files or subfolders make it fail and
    // the folder stays.
    QDir().rmdir(setup.path());
}

} // namespace kestrow
