#include "zipengine/SourceFiles.h"

#include "platform/FileAttributes.h"
#include "zipengine/NativePaths.h"
#include "zipengine/SelectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace zipengine {

namespace {

bool IsDotName(const char *n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// The bytes of `path` from `from` on, in its own buffer (no copy): most
// entry names are the end of their file's path.
QByteArray TailOf(const QByteArray &path, qsizetype from)
{
    QByteArray tail = path;
    QByteArray::DataPointer &data = tail.data_ptr();
    data.ptr += from;
    data.size -= from;
    return tail;
}

QByteArray LeafOf(const QByteArray &path) { return TailOf(path, path.lastIndexOf('/') + 1); }

// "folder/name" in a buffer of its size: each file found keeps its path to
// the end of the action.
QByteArray JoinPath(const QByteArray &folder, const QByteArray &name)
{
    QByteArray path(folder.size() + 1 + name.size(), Qt::Uninitialized);
    memcpy(path.data(), folder.constData(), size_t(folder.size()));
    path[folder.size()] = '/';
    memcpy(path.data() + folder.size() + 1, name.constData(), size_t(name.size()));
    return path;
}

// A pattern is text; a name that is not UTF-8 is matched in its shown form
// (each byte that is not UTF-8 stands for one character).
bool NameMatches(const QString &pattern, const QByteArray &name)
{
    // What takes every name needs no text form of it (one per file).
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    return WildcardMatch(pattern, ShownName(name));
}

// Who the walk reads as, for the read rights its mode bits give each file.
struct Reader {
    uid_t user = geteuid();
    QVector<gid_t> groups;
    Reader()
    {
        groups.resize(qMax(0, getgroups(0, nullptr)));
        groups.resize(qMax(0, getgroups(int(groups.size()), groups.data())));
        groups.append(getegid());
    }
    bool MayReadByMode(const struct stat &st) const
    {
        return user == 0 || (st.st_uid == user           ? (st.st_mode & S_IRUSR)
                             : groups.contains(st.st_gid) ? (st.st_mode & S_IRGRP)
                                                          : (st.st_mode & S_IROTH));
    }
};

struct Walker {
    const CollectOptions &options;
    CollectResult &result;
    QHash<QByteArray, QByteArray> namesTaken;  // entry name -> path
    QSet<QByteArray> seen;  // paths already taken
    ShortNameTable shortNames;
    dev_t excludeDev = 0;
    ino_t excludeIno = 0;
    bool haveExclude = false;
    // One item walked with the folder names: each path is met once and
    // gives its own entry name, so neither needs a look-up (two hash inserts
    // per file).
    bool uniqueByWalk = false;
    Reader reader{};

    QByteArray Shortened(const QByteArray &name)
    {
        // Latin-1 carries every byte through the text form; short names are ASCII.
        return ShortEntryName(QString::fromLatin1(name), shortNames).toLatin1();
    }

    // The path below `base`, or the full path without its root.
    QByteArray PathName(const QByteArray &path, const QByteArray &base) const
    {
        if (options.relativeToSource) {
            if (path.startsWith(base) && path.size() > base.size() && (base.endsWith('/') || path[base.size()] == '/'))
                return TailOf(path, base.size() + (base.endsWith('/') ? 0 : 1));
            if (path == base)
                return LeafOf(path);
        }
        return TailOf(path, 1);
    }

    QByteArray EntryName(const QByteArray &path, const QByteArray &base)
    {
        QByteArray name = options.stripFolders ? LeafOf(path) : PathName(path, base);
        if (options.shortNames)
            name = Shortened(name);
        return name;
    }

    void NoteUnreadable(const QByteArray &path)
    {
        if (result.unreadable.isEmpty())
            result.unreadable = path;
    }

    bool Hidden(const QByteArray &path, const struct stat &lst) const
    {
        return !options.includeHiddenSystem && platform::ReadAttributes(path, lst).hidden;
    }

    // `lst`: the path's own lstat when the caller has it (else it is read).
    void AddFile(const QByteArray &path, const QByteArray &base, const struct stat &st, const struct stat *lst = nullptr)
    {
        if (haveExclude && st.st_dev == excludeDev && st.st_ino == excludeIno)
            return;
        // The same path named twice in the list is zipped once. Other names of
        // the same file (hard links, links to it) are zipped each under its own
        // name, as a copy of the file.
        if (!uniqueByWalk && seen.contains(path))
            return;
        struct stat own {};
        if (!lst) {
            if (!StatNativePath(path, &own, false))
                own = st;
            lst = &own;
        }
        const platform::FileAttributes attributes = platform::ReadAttributes(path, *lst);
        if (!options.includeHiddenSystem && (attributes.hidden || attributes.system))
            return;
        if (!uniqueByWalk)
            seen.insert(path);
        SourceFile file;
        file.path = path;
        file.entryName = EntryName(path, base);
        file.size = st.st_size;
        file.mtime = st.st_mtime;
        file.mtimeNs = int32_t(st.st_mtim.tv_nsec);
        file.device = st.st_dev;
        file.inode = st.st_ino;
        file.mode = uint16_t(st.st_mode);
        file.readableByMode = reader.MayReadByMode(st);
        file.readOnly = attributes.readOnly;
        file.hidden = attributes.hidden;
        file.system = attributes.system;
        if (!uniqueByWalk) {
            const auto clash = namesTaken.constFind(file.entryName);
            if (clash != namesTaken.constEnd()) {
                if (result.duplicate.isEmpty()) {
                    result.duplicate = file.entryName;
                    result.duplicatePaths = {clash.value(), path};
                }
                return;
            }
            namesTaken.insert(file.entryName, path);
        }
        result.files.append(std::move(file));
        if (options.found)
            options.found(result.files.back());
    }

    // A link kept as a link: its own stat, the path it holds as its data.
    void AddLink(int folderFd, const char *name, const QByteArray &path, const QByteArray &base, const struct stat &lst)
    {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = readlinkat(folderFd, name, target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size()) {
            if (n >= 0 || errno != ENOENT)
                NoteUnreadable(path);
            return;
        }
        target.truncate(n);
        const qsizetype before = result.files.size();
        AddFile(path, base, lst, &lst);
        if (result.files.size() > before) {
            result.linkTargets.insert(path, target);
            result.files.back().size = n;
        }
    }

    // One folder on the way down: its descriptor while it is being listed or
    // returned to, and its sub-folders still to walk.
    struct Level {
        int fd = -1;
        QByteArray path;
        dev_t device = 0;
        ino_t inode = 0;
        struct stat st {};
        QList<QByteArray> folders;
        qsizetype next = 0;
        qsizetype takenBefore = 0;
    };

    qsizetype Taken() const { return result.files.size() + result.emptyFolders.size(); }

    // Lists the folder open in `level`: its files are taken, its sub-folders
    // kept for the walk. False when it cannot be read to its end.
    bool List(Level &level, const QString &pattern, const QByteArray &base)
    {
        const int copy = fcntl(level.fd, F_DUPFD_CLOEXEC, 0);
        DIR *dir = copy >= 0 ? fdopendir(copy) : nullptr;
        if (!dir) {
            if (copy >= 0)
                close(copy);
            return false;
        }
        QList<QByteArray> names;
        errno = 0;
        while (dirent *entry = readdir(dir)) {
            if (!IsDotName(entry->d_name))
                names << QByteArray(entry->d_name);
            errno = 0;
        }
        const bool complete = errno == 0;
        closedir(dir);
        if (!complete)
            return false;
        std::sort(names.begin(), names.end());
        for (const QByteArray &name : std::as_const(names)) {
            const QByteArray path = JoinPath(level.path, name);
            struct stat lst {}, st {};
            if (fstatat(level.fd, name.constData(), &lst, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)  // gone since the listing: nothing to lose
                    NoteUnreadable(path);
                continue;
            }
            if (S_ISDIR(lst.st_mode)) {
                if (options.subFolders && !Hidden(path, lst))
                    level.folders << name;
                continue;
            }
            // A link to a file is zipped as the file it names; links to
            // folders are not followed, so no walk runs in a circle. Kept as
            // links, they are never followed.
            if (S_ISLNK(lst.st_mode) && options.storeLinks) {
                if (NameMatches(pattern, name))
                    AddLink(level.fd, name.constData(), path, base, lst);
                continue;
            }
            if (S_ISLNK(lst.st_mode)) {
                if (fstatat(level.fd, name.constData(), &st, 0) != 0) {
                    const int error = errno;
                    if (!NameMatches(pattern, name) || Hidden(path, lst))
                        continue;
                    if (error == EACCES)  // a file may be there, but not for us
                        NoteUnreadable(path);
                    else
                        result.danglingLinks << path;
                    continue;
                }
                // Asked for the sub-folders, the user hears of one left out.
                if (S_ISDIR(st.st_mode) && options.subFolders && NameMatches(pattern, name) && !Hidden(path, lst))
                    result.folderLinks << path;
                if (!S_ISREG(st.st_mode))
                    continue;
            } else if (S_ISREG(lst.st_mode)) {
                st = lst;
            } else {
                continue;
            }
            if (NameMatches(pattern, name))
                AddFile(path, base, st, &lst);
        }
        return true;
    }

    // The walk keeps one folder open at a time: a sub-folder is opened from
    // its parent, and the parent again through the sub-folder's "..", checked
    // to be the same folder. Its depth is bounded neither by PATH_MAX nor by
    // the number of open files.
    void Walk(const QByteArray &folder, const QString &pattern, const QByteArray &base)
    {
        Level top;
        top.path = folder;
        top.fd = OpenNativePath(folder, O_RDONLY | O_DIRECTORY);
        if (top.fd < 0) {
            // A folder that is there but cannot be listed would lose its files
            // without a word; one that is not there has none to lose.
            if (errno != ENOENT && errno != ENOTDIR)
                NoteUnreadable(folder);
            return;
        }
        fstat(top.fd, &top.st);
        QList<Level> levels;
        levels << top;
        if (!List(levels.back(), pattern, base)) {
            NoteUnreadable(folder);
            close(levels.back().fd);
            return;
        }
        const bool wholeFolders = !options.stripFolders
                                  && (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"));
        while (!levels.isEmpty()) {
            Level &level = levels.back();
            if (level.next < level.folders.size()) {
                const QByteArray name = level.folders[level.next++];
                Level sub;
                sub.path = level.path + '/' + name;
                sub.fd = openat(level.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub.fd < 0) {
                    if (errno != ENOENT)
                        NoteUnreadable(sub.path);
                    continue;
                }
                fstat(sub.fd, &sub.st);
                sub.takenBefore = Taken();
                if (!List(sub, pattern, base)) {
                    NoteUnreadable(sub.path);
                    close(sub.fd);
                    continue;
                }
                close(level.fd);
                level.fd = -1;
                levels << sub;
                continue;
            }
            Level done = levels.takeLast();
            if (!levels.isEmpty()) {
                Level &parent = levels.back();
                parent.fd = openat(done.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                struct stat back {};
                if (parent.fd < 0 || fstat(parent.fd, &back) != 0 || back.st_dev != parent.st.st_dev
                    || back.st_ino != parent.st.st_ino) {
                    // The folder was moved during the walk: what is left of
                    // it cannot be found again.
                    NoteUnreadable(parent.path);
                    if (parent.fd >= 0)
                        close(parent.fd);
                    close(done.fd);
                    return;
                }
                if (Taken() == done.takenBefore && wholeFolders)
                    AddEmptyFolder(done.path, base, done.st);
            }
            close(done.fd);
        }
    }

    void AddEmptyFolder(const QByteArray &path, const QByteArray &base, const struct stat &st)
    {
        SourceFile folder;
        folder.path = path;
        QByteArray name = PathName(path, base);
        if (options.shortNames)
            name = Shortened(name);
        folder.entryName = name + '/';
        folder.mtime = st.st_mtime;
        folder.mode = uint16_t(st.st_mode);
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

CollectResult CollectSourceFiles(const QList<QByteArray> &items, const CollectOptions &options)
{
    CollectResult result;
    Walker walker{options, result, {}, {}, {}};
    struct stat ex {};
    if (!options.excludePath.isEmpty() && stat(QFile::encodeName(options.excludePath).constData(), &ex) == 0) {
        walker.haveExclude = true;
        walker.excludeDev = ex.st_dev;
        walker.excludeIno = ex.st_ino;
    }
    walker.uniqueByWalk = items.size() == 1 && !options.stripFolders;
    for (const QByteArray &item : items) {
        if (item.isEmpty())
            continue;
        const QByteArray absolute = CleanNativePath(item);
        const qsizetype slash = absolute.lastIndexOf('/');
        const QByteArray folder = slash == 0 ? QByteArray("/") : absolute.left(slash);
        const QString leaf = ShownName(absolute.mid(slash + 1));
        struct stat st {};
        const bool exists = StatNativePath(absolute, &st);
        struct stat lst {};
        // A named link to a file, or one leading nowhere, is kept as a link;
        // a named link to a folder is that folder, walked.
        if (options.storeLinks && (options.existingFilesFirst || !HasWildcards(leaf))
            && StatNativePath(absolute, &lst, false) && S_ISLNK(lst.st_mode) && !(exists && S_ISDIR(st.st_mode))) {
            walker.AddLink(AT_FDCWD, absolute.constData(), absolute, folder, lst);
            continue;
        }
        if (exists && S_ISDIR(st.st_mode)) {
            walker.Walk(absolute, QStringLiteral("*.*"), absolute);
        } else if (exists && S_ISREG(st.st_mode) && (options.existingFilesFirst || !HasWildcards(leaf))) {
            walker.AddFile(absolute, folder, st);
        } else if (HasWildcards(leaf)) {
            walker.Walk(folder, leaf, folder);
        } else if (result.missing.isEmpty()) {
            result.missing = absolute;
        }
    }
    return result;
}

} // namespace zipengine
