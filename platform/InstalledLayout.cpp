/*
 * Decides where a program's data, helpers and user files lie, starting from the folder of its
 * executables. The installed folders are fixed relative paths from there. Whether the copy is
 * installed and whether the user owns the folder then decide between the program folder and the
 * per-user folders.
 */
#include "platform/InstalledLayout.h"

#include "common/CommandPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace platform {

namespace {
QString FolderBeside(const QString &programFolder, const char *relative)
{
    // cleanPath() resolves ".." in the text alone: "../share/kestrow" from /usr/bin gives
    // /usr/share/kestrow, whether or not it exists.
    return common::WithTrailingSeparator(QDir::cleanPath(QDir(programFolder).filePath(QString::fromUtf8(relative))));
}
} // namespace

QString InstalledDataFolder(const QString &programFolder) { return FolderBeside(programFolder, KESTROW_DATA_FROM_BIN); }

QString InstalledHelperFolder(const QString &programFolder)
{
    return FolderBeside(programFolder, KESTROW_LIBEXEC_FROM_BIN);
}

QString InstalledModuleFolder(const QString &programFolder)
{
    return FolderBeside(programFolder, KESTROW_MODULES_FROM_BIN);
}

bool IsInstalledProgramFolder(const QString &programFolder)
{
    // The empty case must be caught first, as QDir takes an empty path for the current folder.
    if (programFolder.isEmpty() || QFileInfo(QDir(programFolder).filePath(QStringLiteral("help"))).exists())
        return false;
    return QFileInfo(InstalledDataFolder(programFolder)).isDir();
}

bool UserMayWriteFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    const QFile::Permissions mode = info.permissions();
    // The effective user id is compared, so root too passes only for folders of its own.
    if (info.ownerId() == ::geteuid())
        return mode.testFlag(QFile::WriteOwner);
    // Only the owner's own folder counts as writable for a user's files:
    // a folder of root or of another user is shared, whatever its group or
    // other bits say.
    return false;
}

QString UserFilesFolder(const QString &programFolder)
{
    if (!programFolder.isEmpty() && !IsInstalledProgramFolder(programFolder) && UserMayWriteFolder(programFolder))
        return common::WithTrailingSeparator(programFolder);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // mkpath() also succeeds when the folder is already there.
    if (config.isEmpty() || !QDir().mkpath(config))
        return QString();
    return common::WithTrailingSeparator(config);
}

QString DefaultListFolder(const QString &programFolder)
{
    if (!programFolder.isEmpty() && !IsInstalledProgramFolder(programFolder) && UserMayWriteFolder(programFolder))
        return common::WithTrailingSeparator(programFolder);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && UserMayWriteFolder(documents))
        return common::WithTrailingSeparator(documents);
    // The program folder was ruled out above, so this comes down to the configuration folder.
    return UserFilesFolder(programFolder);
}

} // namespace platform
