// The temporary extraction folder: checked or made before the extraction,
// opened (and handed to the virus scanner) after it.
#include "kestrow/operations/AfterOperations.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "platform/Launcher.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace kestrow {

namespace {

const QString Title = QStringLiteral("Kestrow");

// A full path that stays where it says: no "." or ".." part can move it.
bool SafeFolderName(const QString &path)
{
    if (!QDir::isAbsolutePath(path))
        return false;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return !parts.contains(QStringLiteral("..")) && !parts.contains(QStringLiteral("."));
}

bool MakeTempFolder(const QString &path)
{
    if (SafeFolderName(path) && QDir().mkdir(path) && QFileInfo(path).isDir())
        return true;
    platform::ShowMessage(platform::MessageIcon::Exclamation, Title,
                          QStringLiteral("Cannot create the temporary folder ") + path +
                              QStringLiteral("\r\nfor the unzipped files. Operation cancelled."));
    return false;
}

} // namespace

QString PrepareTempExtractFolder(const QString &typed, bool *made)
{
    *made = false;
    // The name is used as typed, without quotes: nothing here goes through a
    // shell, so quotes would only become part of the folder's name.
    const QString folder = ExpandHomeFolder(typed.trimmed());
    if (SafeFolderName(folder) && FolderExists(folder)) {
        const auto answer = platform::ShowMessage(
            platform::MessageIcon::Question, QStringLiteral("Create Temporary Folder"),
            QStringLiteral("The temporary folder you have chosen for the\r\nunzipped files already exists.  Continue ?"),
            platform::MessageButtons::YesNo);
        return answer == platform::MessageAnswer::Yes ? folder : QString();
    }
    *made = MakeTempFolder(folder);
    return *made ? folder : QString();
}

void AfterTempExtract(const QString &folder, bool virusScan)
{
    platform::Programs().openFolder(folder);
    QCoreApplication::processEvents();
    const ProgramState &app = App();
    if (!virusScan || app.VirusScanPath.isEmpty())
        return;
    // Scanner, folder, switches: the folder is one argument, the switches are
    // split into theirs.
    const QStringList arguments = QStringList{folder} + QProcess::splitCommand(app.VirusScanSwitches);
    if (platform::Programs().startProgram(app.VirusScanPath, arguments))
        return;
    platform::ShowMessage(platform::MessageIcon::Exclamation, Title,
                          QStringLiteral("Error starting your Virus Scanner application\r\n\r\n"
                                         "Open the 'About' tab and click Options. In the Virus Scan\r\n"
                                         "page check that you have set the path to your virus\r\n"
                                         "scanning application correctly."));
}

} // namespace kestrow
