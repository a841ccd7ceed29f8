#include "zipengine/NativePaths.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace zipengine {

namespace {

// The folder that holds the last part of a long path, opened by steps of
// fewer than PATH_MAX bytes; its descriptor, and in `leaf` the last part.
int OpenParentFolder(const QByteArray &path, QByteArray &leaf)
{
    const qsizetype slash = path.lastIndexOf('/');
    leaf = path.mid(slash + 1);
    const QByteArray folder = slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
    int fd = AT_FDCWD;
    qsizetype start = 0;
    while (start < folder.size()) {
        // As many whole parts as fit in one step.
        qsizetype end = folder.size();
        if (end - start >= PATH_MAX - 1) {
            end = folder.lastIndexOf('/', start + PATH_MAX - 2);
            if (end <= start) {
                if (fd != AT_FDCWD)
                    close(fd);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        const QByteArray step = folder.mid(start, end - start);
        const int next = openat(fd, step.isEmpty() ? "/" : step.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (fd != AT_FDCWD)
            close(fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
        start = end + 1;
    }
    return fd;
}

} // namespace

int OpenNativePath(const QByteArray &path, int flags)
{
    const int fd = open(path.constData(), flags | O_CLOEXEC);
    if (fd >= 0 || errno != ENAMETOOLONG)
        return fd;
    QByteArray leaf;
    const int folder = OpenParentFolder(path, leaf);
    if (folder < 0)
        return -1;
    const int opened = openat(folder, leaf.constData(), flags | O_CLOEXEC);
    const int error = errno;
    close(folder);
    errno = error;
    return opened;
}

bool StatNativePath(const QByteArray &path, struct stat *st, bool follow)
{
    if ((follow ? stat(path.constData(), st) : lstat(path.constData(), st)) == 0)
        return true;
    if (errno != ENAMETOOLONG)
        return false;
    QByteArray leaf;
    const int folder = OpenParentFolder(path, leaf);
    if (folder < 0)
        return false;
    const bool ok = fstatat(folder, leaf.constData(), st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    const int error = errno;
    close(folder);
    errno = error;
    return ok;
}

bool RemoveNativePath(const QByteArray &path)
{
    if (unlink(path.constData()) == 0)
        return true;
    if (errno != ENAMETOOLONG)
        return false;
    QByteArray leaf;
    const int folder = OpenParentFolder(path, leaf);
    if (folder < 0)
        return false;
    const bool ok = unlinkat(folder, leaf.constData(), 0) == 0;
    const int error = errno;
    close(folder);
    errno = error;
    return ok;
}

QByteArray CleanNativePath(const QByteArray &path)
{
    QByteArray full = path;
    if (!full.startsWith('/'))
        full = QFile::encodeName(QDir::currentPath()) + '/' + full;
    QList<QByteArray> parts;
    for (const QByteArray &part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    QByteArray clean;
    for (const QByteArray &part : std::as_const(parts))
        clean += '/' + part;
    return clean.isEmpty() ? QByteArray("/") : clean;
}

} // namespace zipengine
