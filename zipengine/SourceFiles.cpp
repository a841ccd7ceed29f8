#include "zipengine/SourceFiles.h"

#include "platform/FileAttributes.h"
#include "zipengine/SelectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace zipengine {

namespace {

struct Walker {
    const CollectOptions &options;
    CollectResult &result;
    QHash<QString, QString> namesTaken;  // entry name -> path
    QSet<QString> seen;  // paths already taken
    ShortNameTable shortNames;
    dev_t excludeDev = 0;
    ino_t excludeIno = 0;
    bool haveExclude = false;

    QString EntryName(const QString &path, const QString &base)
    {
        QString name;
        if (options.stripFolders)
            name = QFileInfo(path).fileName();
        else if (options.relativeToSource)
            name = QDir(base).relativeFilePath(path);
        else
            name = QDir::cleanPath(path).mid(1);  // the full path without its root
        if (options.shortNames)
            name = ShortEntryName(name, shortNames);
        return name;
    }

    // `lst`: the path's own lstat when the caller has it (else it is read).
    void AddFile(const QString &path, const QString &base, const struct stat &st, const struct stat *lst = nullptr)
    {
        if (haveExclude && st.st_dev == excludeDev && st.st_ino == excludeIno)
            return;
        // The same path named twice in the list is zipped once. Other names of
        // the same file (hard links, links to it) are zipped each under its own
        // name, as a copy of the file.
        if (seen.contains(path))
            return;
        const platform::FileAttributes attributes = lst ? platform::ReadAttributes(path, *lst) : platform::ReadAttributes(path);
        if (!options.includeHiddenSystem && (attributes.hidden || attributes.system))
            return;
        seen.insert(path);
        SourceFile file;
        file.path = path;
        file.entryName = EntryName(path, base);
        file.size = st.st_size;
        file.mtime = st.st_mtime;
        file.mode = st.st_mode;
        file.readOnly = attributes.readOnly;
        file.hidden = attributes.hidden;
        file.system = attributes.system;
        const auto clash = namesTaken.constFind(file.entryName);
        if (clash != namesTaken.constEnd()) {
            if (result.duplicate.isEmpty())
                result.duplicate = file.entryName;
            return;
        }
        namesTaken.insert(file.entryName, path);
        result.files.append(file);
    }

    void Walk(const QString &folder, const QString &pattern, const QString &base)
    {
        const QByteArray native = QFile::encodeName(folder);
        DIR *dir = opendir(native.constData());
        if (!dir) {
            // A folder that is there but cannot be listed would lose its files
            // without a word; one that is not there has none to lose.
            if (errno != ENOENT && errno != ENOTDIR && result.unreadable.isEmpty())
                result.unreadable = folder;
            return;
        }
        QStringList names, folders;
        while (dirent *entry = readdir(dir)) {
            const char *n = entry->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            names << QFile::decodeName(n);
        }
        closedir(dir);
        names.sort();
        for (const QString &name : std::as_const(names)) {
            const QString path = folder + u'/' + name;
            struct stat lst {}, st {};
            if (lstat(QFile::encodeName(path).constData(), &lst) != 0)
                continue;
            if (S_ISDIR(lst.st_mode)) {
                if (options.subFolders) {
                    if (!options.includeHiddenSystem && platform::ReadAttributes(path, lst).hidden)
                        continue;
                    folders << path;
                }
                continue;
            }
            // A link to a file is zipped as the file it names; links to
            // folders are not followed, so no walk runs in a circle.
            if (S_ISLNK(lst.st_mode)) {
                if (stat(QFile::encodeName(path).constData(), &st) != 0) {
                    const int error = errno;
                    if (!WildcardMatch(pattern, name)
                        || (!options.includeHiddenSystem && platform::ReadAttributes(path).hidden))
                        continue;
                    if (error == EACCES) {  // a file may be there, but not for us
                        if (result.unreadable.isEmpty())
                            result.unreadable = path;
                    } else {
                        result.danglingLinks << path;
                    }
                    continue;
                }
                if (!S_ISREG(st.st_mode))
                    continue;
            } else if (S_ISREG(lst.st_mode)) {
                st = lst;
            } else {
                continue;
            }
            if (WildcardMatch(pattern, name))
                AddFile(path, base, st, &lst);
        }
        for (const QString &sub : std::as_const(folders)) {
            const qsizetype before = result.files.size() + result.emptyFolders.size();
            Walk(sub, pattern, base);
            if (result.files.size() + result.emptyFolders.size() == before && !options.stripFolders
                && (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")))
                AddEmptyFolder(sub, base);
        }
    }

    void AddEmptyFolder(const QString &path, const QString &base)
    {
        struct stat st {};
        if (stat(QFile::encodeName(path).constData(), &st) != 0)
            return;
        SourceFile folder;
        folder.path = path;
        QString name;
        if (options.relativeToSource)
            name = QDir(base).relativeFilePath(path);
        else
            name = QDir::cleanPath(path).mid(1);
        if (options.shortNames)
            name = ShortEntryName(name, shortNames);
        folder.entryName = name + u'/';
        folder.mtime = st.st_mtime;
        folder.mode = st.st_mode;
        result.emptyFolders.append(folder);
    }
};

QString CleanPart(const QString &part)
{
    QString out;
    for (const QChar c : part) {
        const ushort u = c.unicode();
        if (u <= 32 || u >= 127 || QStringLiteral("\"*+,/:;<=>?[\\]|.").contains(c))
            continue;
        out += c.toUpper();
    }
    return out;
}

} // namespace

QString ShortEntryName(const QString &entryName, ShortNameTable &table)
{
    QString longPrefix, shortPrefix;
    for (const QString &part : entryName.split(u'/')) {
        const QString longKey = longPrefix + part;
        QString shortKey = table.shortOf.value(longKey);
        if (shortKey.isEmpty()) {
            const qsizetype dot = part.lastIndexOf(u'.');
            QString stem = CleanPart(dot > 0 ? part.left(dot) : part);
            const QString ext = CleanPart(dot > 0 ? part.mid(dot + 1) : QString()).left(3);
            if (stem.isEmpty())
                stem = QStringLiteral("_");
            auto join = [&](const QString &s) { return shortPrefix + (ext.isEmpty() ? s : s + u'.' + ext); };
            const bool fits = stem.size() <= 8 && part.toUpper() == (ext.isEmpty() ? stem : stem + u'.' + ext);
            shortKey = join(stem);
            if (!fits || table.taken.contains(shortKey)) {
                for (int n = 1; n < 10000000; ++n) {
                    const QString tail = u'~' + QString::number(n);
                    shortKey = join(stem.left(8 - tail.size()) + tail);
                    if (!table.taken.contains(shortKey))
                        break;
                }
            }
            table.taken.insert(shortKey);
            table.shortOf.insert(longKey, shortKey);
        }
        longPrefix = longKey + u'/';
        shortPrefix = shortKey + u'/';
    }
    return shortPrefix.chopped(1);
}

CollectResult CollectSourceFiles(const QString &items, const CollectOptions &options)
{
    CollectResult result;
    Walker walker{options, result, {}, {}, {}};
    struct stat ex {};
    if (!options.excludePath.isEmpty() && stat(QFile::encodeName(options.excludePath).constData(), &ex) == 0) {
        walker.haveExclude = true;
        walker.excludeDev = ex.st_dev;
        walker.excludeIno = ex.st_ino;
    }
    for (QString item : SplitSelection(items)) {
        item.replace(u'\\', u'/');
        const QFileInfo info(item);
        const QString absolute = QDir::cleanPath(info.absoluteFilePath());
        struct stat st {};
        const bool exists = stat(QFile::encodeName(absolute).constData(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode)) {
            walker.Walk(absolute, QStringLiteral("*.*"), absolute);
        } else if (HasWildcards(info.fileName())) {
            const QString folder = QDir::cleanPath(info.absolutePath());
            walker.Walk(folder, info.fileName(), folder);
        } else if (exists && S_ISREG(st.st_mode)) {
            walker.AddFile(absolute, QDir::cleanPath(info.absolutePath()), st);
        } else if (result.missing.isEmpty()) {
            result.missing = absolute;
        }
    }
    return result;
}

} // namespace zipengine
