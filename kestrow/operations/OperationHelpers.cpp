#include "kestrow/operations/OperationHelpers.h"

#include <QDir>
#include <QFileInfo>

namespace kestrow {

QString QuoteIfNeeded(const QString &text)
{
    if (text.startsWith(u'"'))
        return text;
    if (!text.contains(u' ') && !text.contains(u','))
        return text;
    return u'"' + text + u'"';
}

bool SplitFileSpec(QString &path, QString &folder, bool useCurrentFolder)
{
    const QChar separator = QDir::separator();
    if (path.isEmpty()) {
        folder.clear();
        return false;
    }
    if (path.endsWith(separator))
        path += QStringLiteral("*.*");
    // Places have no drive letters here: the folder is all up to the last separator.
    const qsizetype cut = path.lastIndexOf(separator);
    if (cut >= 0) {
        folder = path.left(cut + 1);
        path = path.mid(cut + 1);
    } else {
        folder = useCurrentFolder ? QDir::toNativeSeparators(QDir::currentPath()) : QString();
    }
    if (!folder.endsWith(separator))
        folder += separator;
    return true;
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace kestrow
