#include "kestrow/startup/SendTo.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kestrow {

namespace {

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

} // namespace

QString SendToEntryPath()
{
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    return applications.isEmpty() ? QString() : QDir(applications).filePath(QStringLiteral("kestrow-pro.desktop"));
}

QString SendToEntryText(const QString &programFolder)
{
    const QString program = QDir(programFolder).filePath(QStringLiteral("kestrow"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrow Pro\n"
                          "GenericName=Zip File Manager\n"
                          "Comment=Zip, unzip, test and view zip files\n"
                          "Exec=%1 %f\n"
                          "Icon=package-x-generic\n"
                          "Terminal=false\n"
                          "MimeType=application/zip;inode/directory;application/octet-stream;\n"
                          "Categories=Utility;Archiving;\n")
        .arg(QuotedExecArgument(program));
}

void SetSendTo(const QString &programFolder)
{
    const QString entry = SendToEntryPath();
    if (entry.isEmpty() || QFileInfo::exists(entry))
        return;
    if (!QFileInfo(QDir(programFolder).filePath(QStringLiteral("kestrow"))).isExecutable())
        return;
    if (!QDir().mkpath(QFileInfo(entry).path()))
        return;
    QSaveFile file(entry);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(SendToEntryText(programFolder).toUtf8());
    file.commit();
}

} // namespace kestrow
