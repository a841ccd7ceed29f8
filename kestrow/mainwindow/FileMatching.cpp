/*
 * Lists the files of a folder whose names fit a pattern, and carries names through list rows
 * without losing bytes. Both listings split a leading sub-folder off the pattern and return bare
 * names; one works on QString through Qt, the other on raw bytes through readdir. AddNativeNames
 * and NativeNameOf belong together: the first stores the bytes that a row's text cannot reproduce,
 * the second prefers them to the text.
 */
#include "kestrow/mainwindow/FileMatching.h"

#include "kestrow/app/NativePathRole.h"
#include "platform/FileAttributes.h"
#include "platform/NamePattern.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <dirent.h>
#include <sys/stat.h>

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

QList<QByteArray> ListMatchingFileBytes(const QByteArray &folder, const QByteArray &pattern, int mask)
{
    QByteArray base = folder;
    QByteArray namePattern = pattern;
    const qsizetype slash = namePattern.lastIndexOf('/');
    if (slash >= 0) {
        if (!base.endsWith('/'))
            base += '/';
        base += namePattern.left(slash);
        namePattern = namePattern.mid(slash + 1);
    }
    QList<QByteArray> names;
    if (namePattern.isEmpty())
        return names;
    if (!base.endsWith('/'))
        base += '/';
    const bool withHidden = mask != PlainFilesMask;
    const std::string_view patternView(namePattern.constData(), size_t(namePattern.size()));
    DIR *dir = opendir(base.constData());
    // A folder that cannot be opened looks the same to the caller as one without matches.
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir)) {
        // Copies the name, because the next readdir call may overwrite the entry.
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || !platform::MatchesNamePattern(patternView, {name.constData(), size_t(name.size())}))
            continue;
        // Files as QDir::Files takes them: a link counts as what it points to.
        const QByteArray path = base + name;
        struct stat st {};
        if (stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (!withHidden) {
            // Unlike stat above, lstat describes the entry itself, so the attributes are read with
            // a link's own data, not its target's.
            struct stat lst {};
            if (lstat(path.constData(), &lst) != 0)
                continue;
            const platform::FileAttributes attributes = platform::ReadAttributes(path, lst);
            if (attributes.hidden || attributes.system)
                continue;
        }
        names.append(name);
    }
    closedir(dir);
    return names;
}

void AddNativeNames(QListWidget *list, const QList<QByteArray> &names)
{
    for (const QByteArray &name : names) {
        auto *item = new QListWidgetItem(QString::fromUtf8(name));
        // A lone byte FF shows as U+FFFD, which encodes back to EF BF BD; the two differ, so the
        // original bytes are kept with the row.
        if (QFile::encodeName(item->text()) != name)
            item->setData(NativePathRole, name);
        list->addItem(item);
    }
}

QByteArray NativeNameOf(const QListWidgetItem *item)
{
    const QVariant native = item->data(NativePathRole);
    return native.isValid() ? native.toByteArray() : QFile::encodeName(item->text());
}

} // namespace kestrow
