/*
 * Finds a folder entry by name, trying the exact spelling before scanning the folder without
 * regard to case.
 */
#include "platform/FileLookup.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString FindNameIgnoringCase(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return QString();
    QDir dir(folder);
    // exists() follows links, so a link whose target is gone needs the second test to count as an
    // entry.
    if (QFileInfo(dir.filePath(name)).exists() || QFileInfo(dir.filePath(name)).isSymLink())
        return name;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return QString();
}

QString PathIgnoringCase(const QString &folder, const QString &name)
{
    const QString found = FindNameIgnoringCase(folder, name);
    return QDir(folder).filePath(found.isEmpty() ? name : found);
}

} // namespace platform
