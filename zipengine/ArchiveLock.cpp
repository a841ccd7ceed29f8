/*
 * Polls for an exclusive flock on the archive's folder instead of blocking, so a waiting caller
 * can still give up; failures only leave Held() false.
 */
#include "zipengine/ArchiveLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace zipengine {

ArchiveLock::ArchiveLock(const QString &archivePath, const std::function<bool()> &stillWanted)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(archivePath).absolutePath());
    fd_ = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        waited_ = true;
        // Asked only after a failed try: a free lock is taken without calling it.
        if (!stillWanted())
            return;
        const struct timespec pause {0, 50'000'000};
        nanosleep(&pause, nullptr);
    }
}

ArchiveLock::~ArchiveLock()
{
    // Tests fd_, not held_: a wait given up leaves the folder open too.
    if (fd_ >= 0)
        close(fd_);  // releases the lock
}

} // namespace zipengine
