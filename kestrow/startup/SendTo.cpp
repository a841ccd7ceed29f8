#include "kestrow/startup/SendTo.h"

#include "platform/InstalledLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace kestrow {

namespace {

// Marks an entry as Kestrow's own, and names the folder it was written for.
const QString FolderKey = QStringLiteral("X-Kestrow-Program-Folder=");
// The entry of earlier versions.
const QString OldEntryName = QStringLiteral("kestrow-pro.desktop");

// Quotes one argument of a desktop entry's Exec line: inside double quotes
// a backslash goes before ", `, $ and \, and the general escapes of the file
// format then double every backslash; a literal % is written %%.
QString QuotedExecArgument(const QString &argument)
{
    QString quoted;
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

// A value of a key-file line: only the general escapes (\\, \n, \s, \t, \r).
QString EscapedValue(const QString &value)
{
    QString escaped;
    for (QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The program folder a Kestrow entry was written for: the escaped value of
// its marker line; a null string for an entry that is not Kestrow's.
QString MarkedFolder(const QString &text)
{
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(FolderKey))
            return line.mid(FolderKey.size());
    }
    return QString();
}

void RemoveOldEntry(const QString &applications)
{
    const QString old = QDir(applications).filePath(OldEntryName);
    const QString text = ReadText(old);
    // Only the entry Kestrow wrote: Kestrow Pro with a kestrow program.
    if (text.contains(QStringLiteral("\nName=Kestrow Pro\n")) && text.contains(QStringLiteral("/kestrow\" %f\n")))
        QFile::remove(old);
}

void RefreshDesktopDatabase(const QString &applications)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (tool.isEmpty())
        return;
    QProcess refresh;
    refresh.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    refresh.setStandardOutputFile(QProcess::nullDevice());
    refresh.start(tool, {applications});
    if (!refresh.waitForFinished(10000))
        refresh.kill();
    refresh.waitForFinished(1000);
}

} // namespace

QString SendToEntryPath()
{
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    return applications.isEmpty()
        ? QString()
        : QDir(applications).filePath(QString::fromLatin1(KestrowDesktopId) + QStringLiteral(".desktop"));
}

QString SendToEntryText(const QString &programFolder)
{
    const QString program = QDir(programFolder).filePath(QStringLiteral("kestrow"));
    const QString id = QString::fromLatin1(KestrowDesktopId);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrow Pro\n"
                          "GenericName=Zip File Manager\n"
                          "Comment=Zip, unzip, test and view zip files\n"
                          "Icon=%2\n"
                          "TryExec=%3\n"
                          "Exec=%1 %f\n"
                          "Terminal=false\n"
                          "StartupWMClass=%6\n"
                          "MimeType=application/zip;application/x-zip;application/x-zip-compressed;\n"
                          "Categories=Utility;Archiving;Compression;Qt;\n"
                          "%4%5\n")
        .arg(QuotedExecArgument(program), id, EscapedValue(program), FolderKey,
             EscapedValue(QDir::cleanPath(programFolder)), QString::fromLatin1(KestrowWindowClass));
}

void SetSendTo(const QString &programFolder)
{
    const QString entry = SendToEntryPath();
    if (entry.isEmpty())
        return;
    const QString applications = QFileInfo(entry).path();
    RemoveOldEntry(applications);
    if (platform::IsInstalledProgramFolder(programFolder))
        return;
    if (!QFileInfo(QDir(programFolder).filePath(QStringLiteral("kestrow"))).isExecutable())
        return;
    const QString text = SendToEntryText(programFolder);
    if (QFileInfo::exists(entry)) {
        const QString present = ReadText(entry);
        const QString folder = MarkedFolder(present);
        // The user's own entry, or Kestrow's for this very folder: kept.
        if (folder.isNull() || present == text)
            return;
    }
    if (!QDir().mkpath(applications))
        return;
    QSaveFile file(entry);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(text.toUtf8());
    if (file.commit())
        RefreshDesktopDatabase(applications);
}

void UpdateSendTo(const QString &programFolder)
{
    const QString entry = SendToEntryPath();
    if (!entry.isEmpty() && !MarkedFolder(ReadText(entry)).isNull())
        SetSendTo(programFolder);
}

} // namespace kestrow
