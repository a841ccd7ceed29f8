#include "kestrow/mainwindow/FileMatching.h"

#include "platform/FileAttributes.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace kestrow {

namespace {

// "*" any run of characters, "?" any one character; nothing else is special.
bool WildcardMatch(QStringView name, QStringView pattern)
{
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesFileSpec(const QString &name, const QString &pattern)
{
    if (pattern.endsWith(QLatin1String(".*")))
        return WildcardMatch(name, pattern) || WildcardMatch(name, QStringView(pattern).chopped(2));
    if (pattern.endsWith(u'.') && pattern.size() > 1)
        return !name.contains(u'.') && WildcardMatch(name, QStringView(pattern).chopped(1));
    return WildcardMatch(name, pattern);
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
    QDirIterator it(base, filters);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        if (!MatchesFileSpec(name, namePattern))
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
