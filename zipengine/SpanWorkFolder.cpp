#include "zipengine/SpanWorkFolder.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zipengine {

SpanWorkFolder::SpanWorkFolder(const QString &parent)
{
    QByteArray pattern = QFile::encodeName(QDir(parent).filePath(QStringLiteral("kw-span-XXXXXX")));
    if (!mkdtemp(pattern.data()))
        return;
    fd_ = open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Another run's clean-up may have taken an unlocked new folder for a
    // left-over in the moment before the lock: it must still be this one.
    struct stat held {}, named {};
    if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0 || fstat(fd_, &held) != 0
        || lstat(pattern.constData(), &named) != 0 || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        rmdir(pattern.constData());
        return;
    }
    path_ = QFile::decodeName(pattern);
}

SpanWorkFolder::~SpanWorkFolder()
{
    if (fd_ < 0)
        return;
    QDir(path_).removeRecursively();
    close(fd_);  // releases the lock
}

} // namespace zipengine
