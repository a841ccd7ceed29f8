/*
 * Splits a command-line path at its last separator and adds or strips separators at a folder's
 * end. SplitCommandPath relies on LastSeparator for the cut and on WithTrailingSeparator for the
 * folder's form; ok turns true only once both parts are filled.
 */
#include "common/CommandPath.h"

#include <QDir>

namespace common {

QChar FolderSeparator() { return QDir::separator(); }

QString WithTrailingSeparator(const QString &folder)
{
    if (folder.endsWith(FolderSeparator()) || folder.endsWith(u'/'))
        return folder;
    return folder + FolderSeparator();
}

QString WithoutTrailingSeparator(QString folder)
{
    // Stopping at one character keeps a root "/", while "/tmp//" becomes "/tmp".
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(FolderSeparator())))
        folder.chop(1);
    return folder;
}

static qsizetype LastSeparator(const QString &path)
{
    qsizetype at = path.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    // Windows paths also split at the backslash and after a drive's colon.
    at = std::max({at, path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
#endif
    return at;
}

CommandPath SplitCommandPath(const QString &path)
{
    CommandPath result;
    if (path.isEmpty() || path.contains(QChar(0)))
        return result;
    QString full = path;
    if (full.endsWith(u'/') || full.endsWith(FolderSeparator()))
        full += QStringLiteral("*.*");
    const qsizetype at = LastSeparator(full);
    if (at < 0) {
        const QString current = QDir::currentPath();
        if (current.isEmpty())
            return result;
        result.folder = WithTrailingSeparator(QDir::toNativeSeparators(current));
        result.name = full;
    } else {
        result.folder = WithTrailingSeparator(full.left(at + 1));
        result.name = full.mid(at + 1);
    }
    result.ok = true;
    return result;
}

} // namespace common
