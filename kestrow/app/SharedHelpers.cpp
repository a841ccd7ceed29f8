#include "kestrow/app/SharedHelpers.h"

#include "kestrow/app/ProgramState.h"
#include "common/CommandPath.h"
#include "platform/FileAttributes.h"
#include "platform/FileLookup.h"
#include "platform/Places.h"
#include "platform/WindowRaise.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrow {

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
    if (found.isEmpty() || found.compare(expectedName, Qt::CaseInsensitive) != 0)
        return true;
    const QString path = info.dir().filePath(found);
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

bool ActivateAppWindow(const QString &title) { return platform::RaiseRunningWindow(title); }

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

bool MailAvailable(const QString &programFolder, const std::function<bool()> &mailRouteAvailable)
{
    const QString helper = platform::FindNameIgnoringCase(programFolder, MailHelperName());
    if (helper.isEmpty() || !QFileInfo(QDir(programFolder).filePath(helper)).isFile())
        return false;
    return mailRouteAvailable && mailRouteAvailable();
}

bool MailAvailable(const QString &programFolder)
{
    return MailAvailable(programFolder, [] { return !QStandardPaths::findExecutable("xdg-email").isEmpty(); });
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
    const QFileInfoList all = setup.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    if (all.isEmpty())
        return;
    for (const QFileInfo &file : setup.entryInfoList(QDir::Files)) {
        if (!platform::ReadAttributes(file.filePath()).hidden)
            QFile::remove(file.filePath());
    }
    QDir().rmdir(setup.path());
}

} // namespace kestrow
