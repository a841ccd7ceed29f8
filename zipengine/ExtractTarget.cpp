#include "zipengine/ExtractTarget.h"

#include "zipengine/NativePaths.h"

#include "zipengine/LeftOvers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zipengine {

EntryPath CheckEntryName(const QString &entryName, bool dropFolders, bool unixMade)
{
    EntryPath result;
    // The checks below read "\" as a separator in every name, so that a
    // name that would lead outside the destination where "\" separates
    // folders is refused everywhere.
    if (unixMade) {
        EntryPath asSeparated = CheckEntryName(entryName, dropFolders, false);
        if (!asSeparated.refusal.isEmpty())
            return asSeparated;
    }
    QString name = entryName;
    if (!unixMade)
        name.replace(u'\\', u'/');
    if (name.startsWith(u'/')) {
        result.refusal = QStringLiteral("absolute path");
        return result;
    }
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter()) {
        result.refusal = QStringLiteral("drive path");
        return result;
    }
    QStringList parts;
    for (const QString &part : name.split(u'/')) {
        if (part == QLatin1String("..")) {
            result.refusal = QStringLiteral("path leads outside the destination");
            return result;
        }
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part.contains(QChar(0))) {
            result.refusal = QStringLiteral("invalid name");
            return result;
        }
        // Newlines, tabs and other control characters make names that
        // scripts and listings misread: each becomes "_".
        QString clean = part;
        for (QChar &c : clean)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
                c = u'_';
                result.controlsReplaced = true;
            }
        parts << clean;
    }
    const bool folderEntry = name.endsWith(u'/');
    if (parts.isEmpty()) {
        if (!folderEntry)
            result.refusal = QStringLiteral("empty name");
        return result;
    }
    if (folderEntry) {
        if (!dropFolders)
            result.folders = parts;
        return result;
    }
    result.fileName = parts.takeLast();
    if (!dropFolders)
        result.folders = parts;
    return result;
}

bool LinkStaysInside(int linkFolder, int depth, const QByteArray &linkTarget)
{
    if (linkTarget.isEmpty() || linkTarget.startsWith('/') || linkTarget.contains('\\') || linkTarget.contains('\0'))
        return false;
    const QList<QByteArray> parts = linkTarget.split('/');
    QByteArray walked;  // the target's parts so far, from the link's folder
    bool named = false;
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (named || --depth < 0)
                return false;
        } else {
            named = true;
        }
        walked += walked.isEmpty() ? part : '/' + part;
        struct stat st {};
        if (fstatat(linkFolder, walked.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return false;
    }
    return true;
}

namespace {

// Empty, with errno set, when the path cannot be told: a folder deeper than
// the system's longest path gives ENAMETOOLONG.
QString RealPathOf(int fd)
{
    char buffer[PATH_MAX + 1];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = readlink(link.constData(), buffer, sizeof buffer);
    if (n < 0)
        return {};
    if (n == 0 || size_t(n) == sizeof buffer) {
        errno = ENAMETOOLONG;
        return {};
    }
    return QFile::decodeName(QByteArray(buffer, int(n)));
}

} // namespace

ExtractFolder::ExtractFolder(const QString &destination)
{
    for (QString path = QDir::cleanPath(QDir(destination).absolutePath()); !QFileInfo::exists(path);
         path = QFileInfo(path).absolutePath()) {
        if (QFileInfo(path).isRoot())
            break;
        madeDestination_.prepend(path);
    }
    QDir().mkpath(destination);
    if (!madeDestination_.isEmpty())
        madeHere_.insert(QString());
    root_ = open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_ >= 0)
        rootPath_ = RealPathOf(root_);
    // Without its own path no folder below could be checked to lie inside.
    if (root_ >= 0 && rootPath_.isEmpty()) {
        close(root_);
        root_ = -1;
    }
}

ExtractFolder::~ExtractFolder()
{
    if (root_ >= 0)
        close(root_);
}

int ExtractFolder::OpenFolders(const QStringList &folders, bool *outside)
{
    *outside = false;
    int current = dup(root_);
    QString relative;
    CleanOnce(current, relative);
    for (const QString &folder : folders) {
        const QByteArray name = NameToBytes(folder);
        const QString parent = relative;
        relative += relative.isEmpty() ? folder : u'/' + folder;
        if (mkdirat(current, name.constData(), 0777) == 0) {
            made_ << relative;
            madeHere_.insert(relative);
            NotePlaced(parent, folder);
        } else if (errno != EEXIST) {
            const int saved = errno;
            close(current);
            errno = saved;
            return -1;
        }
        const int next = openat(current, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int saved = errno;
        close(current);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        // A folder that is a link may only lead somewhere inside. One whose
        // path is too long to be told is refused as such.
        const QString real = RealPathOf(next);
        if (real.isEmpty()) {
            const int unknown = errno;
            close(next);
            errno = unknown;
            return -1;
        }
        if (real != rootPath_ && !real.startsWith(rootPath_ == QLatin1String("/") ? rootPath_ : rootPath_ + u'/')) {
            close(next);
            *outside = true;
            errno = EPERM;
            return -1;
        }
        current = next;
        CleanOnce(current, relative);
    }
    return current;
}

void ExtractFolder::CleanOnce(int folderFd, const QString &relative)
{
    if (cleaned_.contains(relative))
        return;
    cleaned_.insert(relative);
    RemoveLeftOvers(folderFd, LeftOverKind::PartialFile);
}

int ExtractFolder::DepthOf(int folderFd) const
{
    const QString real = RealPathOf(folderFd);
    if (real == rootPath_)
        return 0;
    const QString prefix = rootPath_ == QLatin1String("/") ? rootPath_ : rootPath_ + u'/';
    if (rootPath_.isEmpty() || !real.startsWith(prefix))
        return -1;
    return int(real.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts).size());
}

namespace {
size_t PlacedKey(const QString &relative, const QString &name) { return qHashMulti(0, relative, name); }
} // namespace

bool ExtractFolder::MayExist(const QString &relative, const QString &name) const
{
    // A hash that two names share only makes the check happen.
    return !madeHere_.contains(relative) || placedInMade_.contains(PlacedKey(relative, name));
}

void ExtractFolder::NotePlaced(const QString &relative, const QString &name)
{
    if (madeHere_.contains(relative))
        placedInMade_.insert(PlacedKey(relative, name));
}

void ExtractFolder::KeepFolder(const QStringList &folders)
{
    kept_.insert(folders.join(u'/'));
}

void ExtractFolder::RemoveEmptyMadeFolders()
{
    // Children were made after their parents: the last made goes first. Only
    // an empty folder can be removed; a link put in a folder's place is not
    // a folder and stays.
    for (qsizetype i = made_.size() - 1; i >= 0 && root_ >= 0; --i)
        if (!kept_.contains(made_[i]))
            unlinkat(root_, NameToBytes(made_[i]).constData(), AT_REMOVEDIR);
    made_.clear();
    for (qsizetype i = madeDestination_.size() - 1; i >= 0; --i)
        if (rmdir(QFile::encodeName(madeDestination_[i]).constData()) != 0 && errno != ENOENT)
            break;  // not empty, or not ours to remove
    madeDestination_.clear();
}

OutputFile::OutputFile(int folderFd, const QString &name) : folder_(folderFd), name_(NameToBytes(name)) {}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::OpenTemporary()
{
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = ".~kw" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd_ = openat(folder_, temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        error_ = errno;
        temporary_.clear();
        return false;
    }
    // Held while the file is ours: a later run's clean-up of partial files
    // left by a killed one leaves it alone.
    flock(fd_, LOCK_EX | LOCK_NB);
    return true;
}

bool OutputFile::WriteOut(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = n == 0 ? ENOSPC : errno;
            return false;
        }
        data += n;
        length -= size_t(n);
    }
    return true;
}

bool OutputFile::Write(const char *data, size_t length)
{
    if (fd_ < 0 && size_t(held_.size()) + length <= HeldInMemory) {
        held_.append(data, qsizetype(length));
        return true;
    }
    if (fd_ < 0) {
        if (!OpenTemporary() || !WriteOut(fd_, held_.constData(), size_t(held_.size())))
            return false;
        held_ = QByteArray();
    }
    return WriteOut(fd_, data, length);
}

bool OutputFile::Finish(int fd, mode_t mode, time_t mtime, bool setMode)
{
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    const bool ok = (!setMode || fchmod(fd, mode) == 0) && futimens(fd, times) == 0;
    if (!ok)
        error_ = errno;
    if (close(fd) != 0 && ok) {
        error_ = errno;
        return false;
    }
    return ok;
}

bool OutputFile::Commit(mode_t mode, time_t mtime, mode_t processUmask)
{
    if (fd_ < 0) {
        // A small file under a name that is free: made and written at once,
        // with its mode from the start where the umask leaves it whole.
        const bool modeAtOnce = (mode & processUmask) == 0;
        const int fd = openat(folder_, name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              modeAtOnce ? mode : 0600);
        if (fd >= 0) {
            const bool ok = WriteOut(fd, held_.constData(), size_t(held_.size()));
            if (ok && Finish(fd, mode, mtime, !modeAtOnce))
                return true;
            if (!ok)
                close(fd);
            unlinkat(folder_, name_.constData(), 0);  // ours: made here with O_EXCL
            return false;
        }
        if (errno != EEXIST) {
            error_ = errno;
            return false;
        }
        // The name is taken (by a file allowed to be replaced): the data goes
        // under a temporary name that replaces it.
        if (!OpenTemporary() || !WriteOut(fd_, held_.constData(), size_t(held_.size()))) {
            Abandon();
            return false;
        }
        held_ = QByteArray();
    }
    const int fd = fd_;
    fd_ = -1;
    if (!Finish(fd, mode, mtime)) {
        Abandon();
        return false;
    }
    if (renameat(folder_, temporary_.constData(), folder_, name_.constData()) != 0) {
        error_ = errno;
        Abandon();
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::Abandon()
{
    held_ = QByteArray();
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        unlinkat(folder_, temporary_.constData(), 0);
        temporary_.clear();
    }
}

} // namespace zipengine
