// The work-file recovery after a failed zip that used the temporary folder.
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/operations/AfterOperations.h"
#include "kestrow/app/ProgramState.h"
#include "platform/Launcher.h"
#include "platform/MessageService.h"
#include "zipengine/ResultCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrow {

namespace {

const QString Title = QStringLiteral("Error writing zip file");

// The zip engine's work files: "_z" and six characters. The temporary folder
// is shared with every other program, so a wider "_z*" would take their files too.
// A work file that a running zip engine (of this or another program) still
// holds locked, or one of another user, is not ours to touch.
bool LeftOver(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid())
        return false;
    const int fd = open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

QStringList WorkFiles(const QDir &folder)
{
    QStringList files;
    for (const QString &name :
         folder.entryList({QStringLiteral("_z??????")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (LeftOver(folder.filePath(name)))
            files.append(name);
    return files;
}

void RemoveWorkFiles(const QDir &folder)
{
    ShowStatusIfLoaded(QStringLiteral("Removing temporary file"));
    QCoreApplication::processEvents();
    for (const QString &name : WorkFiles(folder))
        QFile::remove(folder.filePath(name));
}

// The zip name, then the zip name with " 001", " 002", ...: the first that is free.
QString FreeZipName(const QDir &folder, const QString &zipName)
{
    QString name = zipName + QStringLiteral(".zip");
    for (int counter = 1; QFileInfo::exists(folder.filePath(name)) && counter <= 999; ++counter)
        name = zipName + QStringLiteral(" %1.zip").arg(counter, 3, 10, QLatin1Char('0'));
    return QFileInfo::exists(folder.filePath(name)) ? QString() : name;
}

bool Ask(const QStringList &lines)
{
    return platform::ShowMessage(platform::MessageIcon::Question, Title, lines.join(QStringLiteral("\r\n")),
                                 platform::MessageButtons::YesNo, 1) == platform::MessageAnswer::Yes;
}

} // namespace

void RecoverTempFiles(int resultCode, const QString &zipName)
{
    const QString tempFolder = App().TempFolder;
    if (tempFolder.isEmpty())
        return;
    const QDir folder(tempFolder);
    if (!folder.exists())
        return;
    if (resultCode != zipengine::ZipResult::DiskFull) {
        RemoveWorkFiles(folder);
        return;
    }
    const QStringList found = WorkFiles(folder);
    if (found.size() == 1) {
        // A zip name with a separator would place the kept file elsewhere.
        const QString freeName = zipName.contains(u'/') ? QString() : FreeZipName(folder, zipName);
        if (freeName.isEmpty() || !QFile::rename(folder.filePath(found.last()), folder.filePath(freeName)))
            return;
        const bool remove = Ask({QStringLiteral("Although an error occurred writing the new zip file, the temporary "),
                                 QStringLiteral("file still exists in your ") + tempFolder + QStringLiteral(" folder."),
                                 QStringLiteral("Select 'No' if you want to keep the file and copy it to another"),
                                 QStringLiteral("disk. Otherwise select 'Yes' and Kestrow will remove it for you."),
                                 QString(),
                                 QStringLiteral("Remove the temporary file  ") + freeName + QStringLiteral(" ?")});
        if (remove)
            QFile::remove(folder.filePath(freeName));
        else
            platform::Programs().openFolder(tempFolder);
        return;
    }
    const bool remove = Ask({QStringLiteral("If you have updated an existing zip file, the new file may"),
                             QStringLiteral("still exist in your temporary directory even though an"),
                             QStringLiteral("error occurred. These temporary files have a name of the"),
                             QStringLiteral(" form '_z------',  and you can re-name this file back to the"),
                             QStringLiteral(" original name if it contains data that you wish to save."),
                             QStringLiteral("If not select 'Yes' and Kestrow will delete any that exist."),
                             QString(),
                             QStringLiteral("Do you want to remove any temporary files ?")});
    if (remove)
        RemoveWorkFiles(folder);
    else
        platform::Programs().openFolder(tempFolder);
}

} // namespace kestrow
