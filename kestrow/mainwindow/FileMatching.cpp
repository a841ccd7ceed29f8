#include "kestrow/mainwindow/FileMatching.h"

#include "platform/FileAttributes.h"
#include "platform/NamePattern.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kestrow {

bool MatchesFileSpec(const QString &name, const QString &pattern)
{
    const QByteArray p = pattern.toUtf8(), n = QFile::encodeName(name);
    return platform::MatchesNamePattern({p.constData(), size_t(p.size())}, {n.constData(), size_t(n.size())});
}

QStringList ListMatchingFiles(const QString &folder, const QString &pattern, int mask)
{
    QString base = folder;
    QString namePattern = pattern;
    const qsizetype slash = namePattern.lastIndexOf(u'/');
    if (slash >= 0) {
        base = QDir(folder).filePath(namePattern.left(slash));
        namePattern = namePattern.mid(slash + 1);
    }
    QStringList names;
    if (namePattern.isEmpty())
        return names;
    const bool withHidden = mask != PlainFilesMask;
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (withHidden)
        filters |= QDir::Hidden;
    const QByteArray patternBytes = namePattern.toUtf8();
    const std::string_view patternView(patternBytes.constData(), size_t(patternBytes.size()));
    QDirIterator it(base, filters);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        const QByteArray nameBytes = QFile::encodeName(name);
        if (!platform::MatchesNamePattern(patternView, {nameBytes.constData(), size_t(nameBytes.size())}))
            continue;
        if (!withHidden) {
            const platform::FileAttributes attributes = platform::ReadAttributes(info.filePath());
            if (attributes.hidden || attributes.system)
                continue;
        }
        names.append(name);
    }
    return names;
}

} // namespace kestrow
